// The main window: menus and their commands with and without a program,
// the location bar, the status line, drops, message boxes.
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include "base/run_state.h"
#include "base/settings.h"
#include "driver/driver.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell_support.h"

// Records what QDesktopServices was asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl &u) { urls << u; }
};

// A program that runs until it is stopped.
static const char busy[] = "int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n";

class WindowTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

  // Runs what the commands queued, as the idle loop does.
  void run() { w->run_commands(); }

 private slots:
  void init() { w = fresh_window(); }

  void menus_hold_the_commands() {
    struct { int id; const char *text; } items[] = {
        {CMD_OPEN_URL, "Open &Url.."}, {CMD_OPEN_FILE, "Open &File.."}, {CMD_BACK, "&Back"},
        {CMD_RELOAD, "&Reload"}, {CMD_VIEW_SOURCE, "&View Source"}, {CMD_PRINT, "&Print"},
        {CMD_EXIT, "E&xit"}, {1012, "Oxa-logo"}, {1013, "Space-menu"}, {1014, "Objects"},
        {1015, "Http"}, {1016, "Math game"}, {1017, "Breakout"}, {1018, "Oxa-logo"},
        {1023, "Breakout"}, {CMD_ABOUT, "&About..."}, {CMD_ACKNOWLEDGMENT, "Ac&knowledgments"},
    };
    for (auto &i : items) {
      QAction *a = w->action(i.id);
      QVERIFY2(a, i.text);
      QCOMPARE(a->text(), QString(i.text));
    }
    QStringList menus;
    for (QAction *a : w->menuBar()->actions()) menus << a->text();
    QCOMPARE(menus, QStringList({"&File", "Demos in &Europe", "Demos in &North America"}));
    auto *right = qobject_cast<QMenuBar *>(w->menuBar()->cornerWidget(Qt::TopRightCorner));
    QVERIFY(right);
    QCOMPARE(right->actions().first()->text(), QString("&Help"));
  }

  // Without a program these only write their status texts.
  void commands_without_a_program_only_write_status() {
    struct { int id; const char *status; } cases[] = {
        {CMD_RELOAD, "Reload"}, {CMD_PRINT, "Print"}, {CMD_VIEW_SOURCE, "View"}, {CMD_BACK, "Back"},
    };
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    for (auto &c : cases) {
      run_state = 0;
      box_seen box;
      catch_box(&box);
      w->action(c.id)->trigger();
      QCOMPARE(w->status_line()->text(), QString(c.status));
      QVERIFY(!w->has_commands());
      QCoreApplication::processEvents();
      QVERIFY(!QApplication::activeModalWidget());
      QVERIFY(!box.shown);
      QCOMPARE(run_state & ~uint32_t(RS_EXIT), 0u);
    }
    QVERIFY(catcher.urls.isEmpty());
    QDesktopServices::unsetUrlHandler("file");
    // Back sets its bit even so: a program started later clears it.
    QVERIFY(run_state & RS_EXIT);
  }

  void about_shows_the_version() {
    QString title, texts;
    on_modal([&](QWidget *m) {
      title = m->windowTitle();
      for (QLabel *l : m->findChildren<QLabel *>()) texts += l->text() + "\n";
      static_cast<QDialog *>(m)->accept();
    });
    w->action(CMD_ABOUT)->trigger();
    QCOMPARE(title, QString("About Orvanta"));
    QVERIFY(texts.contains(QString("Version ") + ORVANTA_VERSION));
    QCOMPARE(w->status_line()->text(), QString("About"));
  }

  void acknowledgments_name_the_libraries() {
    QString title, texts;
    on_modal([&](QWidget *m) {
      title = m->windowTitle();
      for (QLabel *l : m->findChildren<QLabel *>()) texts += l->text() + "\n";
      static_cast<QDialog *>(m)->accept();
    });
    w->action(CMD_ACKNOWLEDGMENT)->trigger();
    QCOMPARE(title, QString("Acknowledgment"));
    QCOMPARE(w->status_line()->text(), QString("Acknowledgment"));
    for (const char *s : {"libcurl", "based in part on the work of the Independent JPEG Group",
                          "The FreeType Project (www.freetype.org)", "fontconfig", "libpng",
                          "Qt "})
      QVERIFY2(texts.contains(s), s);
  }

  void open_url_opens_what_was_typed() {
    program_file p(busy);
    struct { bool open; QString text; bool queued; } cases[] = {
        {true, p.url(), true}, {false, p.url(), false}, {true, "", false},
    };
    for (auto &c : cases) {
      on_modal([&](QWidget *m) {
        QCOMPARE(m->windowTitle(), QString("Open Location"));
        m->findChild<QLineEdit *>()->setText(c.text);
        for (QPushButton *b : m->findChildren<QPushButton *>())
          if (b->text() == (c.open ? "Open" : "Cancel")) b->click();
      });
      w->action(CMD_OPEN_URL)->trigger();
      QCOMPARE(w->status_line()->text(), QString("Open URL"));
      QCOMPARE(w->has_commands(), c.queued);
      if (c.queued) {
        // The program runs when the queue is served; Back from inside its run ends it.
        when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); });
        status_log log(w);
        run();
        QCOMPARE(log.texts.mid(log.texts.indexOf("Back")), QStringList({"Back", "Simulation is done"}));
        QVERIFY(!current_sim);
      }
    }
  }

  void open_file_takes_the_chosen_file() {
    program_file p(busy);
    on_modal([&](QWidget *m) {
      auto *d = qobject_cast<QFileDialog *>(m);
      QVERIFY(d);
      QCOMPARE(d->nameFilters(), QStringList({"Vesk programs (*.oxa)", "All files (*)"}));
      d->selectFile(p.path);
      static_cast<QDialog *>(d)->accept();
    });
    w->action(CMD_OPEN_FILE)->trigger();
    QCOMPARE(w->status_line()->text(), QString("Open File"));
    QVERIFY(w->has_commands());
    when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); });
    status_log log(w);
    run();
    QVERIFY(log.count("Simulation is done") == 1);
    QCOMPARE(w->location_bar()->text(), file_url(p.path));
  }

  void open_file_cancel_shows_nothing() {
    box_seen box;
    on_modal([&](QWidget *m) {
      static_cast<QDialog *>(m)->reject();
      catch_box(&box);
    });
    w->action(CMD_OPEN_FILE)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!w->has_commands());
    QVERIFY(!box.shown);
  }

  void demo_items_open_the_bundled_demos_or_the_settings() {
    QCOMPARE(w->demo_url(1013), file_url(demos_dir() + "/space-menu.oxa"));
    QCOMPARE(w->demo_url(1023), file_url(demos_dir() + "/breakout.oxa"));
    program_file ini("[Orvanta]\nDemo1014=http://127.0.0.1:1/objects.oxa\n", ".ini");
    settings_load(ini.path.toUtf8().constData());
    QCOMPARE(w->demo_url(1014), QString("http://127.0.0.1:1/objects.oxa"));
    QCOMPARE(w->demo_url(1020), file_url(demos_dir() + "/objects.oxa"));
    settings_load("/nonexistent.ini");
    w->action(1012)->trigger();
    QCOMPARE(w->status_line()->text(), QString("Open URL"));
    QVERIFY(w->has_commands());
  }

  void back_reload_and_view_source_act_on_a_running_program() {
    program_file p(busy);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // First run: View Source, then Reload; the second run is ended by Back.
    when_status(w, "Starting simulation", [this] {
      w->action(CMD_VIEW_SOURCE)->trigger();
      w->action(CMD_RELOAD)->trigger();
    });
    when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); }, 2);
    status_log log(w);
    w->open_later(p.url());
    run();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl::fromLocalFile(p.path)}));
    QCOMPARE(log.count("Parsing vesk-file"), 2);
    QCOMPARE(log.count("Starting simulation"), 2);
    QVERIFY(log.texts.indexOf("Reload") < log.texts.lastIndexOf("Parsing vesk-file"));
    QVERIFY(!current_sim);
  }

  void view_source_of_a_vanished_file_reports_it() {
    program_file p(busy);
    box_seen box;
    when_status(w, "Starting simulation", [&] {
      QFile::remove(p.path);
      catch_box(&box);
      w->action(CMD_VIEW_SOURCE)->trigger();
    });
    w->open_later(p.url());
    run();
    QVERIFY(box.shown);
    QCOMPARE(box.caption, QString("Error"));
    QCOMPARE(box.text, "Could not open file " + p.path + ".");
  }

  // With no application for the file the desktop opens nothing: a box says
  // so and names the file; the program goes on.
  void view_source_without_an_application_says_so() {
    program_file p(busy);
    box_seen box;
    when_status(w, "Starting simulation", [&] {
      catch_box(&box);
      w->action(CMD_VIEW_SOURCE)->trigger();
      QTimer::singleShot(50, w, [this] { w->action(CMD_BACK)->trigger(); });
    });
    status_log log(w);
    w->open_later(p.url());
    run();
    QVERIFY(box.shown);
    QCOMPARE(box.caption, QString("View Source"));
    QCOMPARE(box.text, "No application is set up to open " + p.path + ".");
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(log.texts.contains("Back"));
  }

  // A program opened while another runs goes on top of it; the one below
  // continues when it ends.
  void a_program_opened_during_a_run_runs_on_top() {
    program_file below("int n;\nmain()\n{\n  while (n < 200) { wait(5); n = n + 1; }\n}\n");
    program_file top("int x;\nmain()\n{\n  x = 1;\n}\n");
    when_status(w, "Starting simulation", [&] { w->open_later(top.url()); });
    when_status(w, "Continuing simulation", [&] { w->action(CMD_BACK)->trigger(); });
    status_log log(w);
    w->open_later(below.url());
    run();
    QCOMPARE(log.count("Starting simulation"), 2);
    QCOMPARE(log.count("Continuing simulation"), 1);
    QCOMPARE(log.count("Simulation is done"), 2);
  }

  void closing_the_window_stops_the_program() {
    program_file p(busy);
    when_status(w, "Starting simulation", [this] { w->close(); });
    w->open_later(p.url());
    run();
    QVERIFY(w->closed());
    QVERIFY(run_state & RS_QUIT);
    QVERIFY(!current_sim);
    // The status line is gone with the window: texts are dropped.
    show_status("after");
    QVERIFY(!w->status_line());
  }

  void exit_closes_the_window() {
    w->action(CMD_EXIT)->trigger();
    QVERIFY(w->closed());
    QVERIFY(run_state & RS_QUIT);
  }

  void location_bar_opens_on_enter_only() {
    program_file p(busy);
    LocationBar *bar = w->location_bar();
    bar->setFocus();
    QTest::keyClicks(bar, p.url());
    QVERIFY(!w->has_commands());
    QTest::keyClick(bar, Qt::Key_Return);
    QVERIFY(w->has_commands());
    QVERIFY(w->client()->hasFocus() || QApplication::focusWidget() == w->client());
    when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); });
    status_log log(w);
    run();
    QCOMPARE(log.count("Starting simulation"), 1);
  }

  void location_bar_enter_on_nothing_opens_nothing() {
    LocationBar *bar = w->location_bar();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    QVERIFY(!w->has_commands());
  }

  void keys_go_to_the_client_from_the_start_and_after_a_menu_opens_a_program() {
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->client()));
    w->location_bar()->setFocus();
    w->action(1013)->trigger();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->client()));
  }

  void location_bar_opens_when_full() {
    LocationBar *bar = w->location_bar();
    bar->setFocus();
    QString url = "http://127.0.0.1:1/" + QString(LOCATION_LIMIT, 'a');
    QString opened;
    connect(bar, &LocationBar::open, this, [&](const QString &u) { opened = u; });
    QTest::keyClicks(bar, url.left(LOCATION_LIMIT));
    QVERIFY(opened.isEmpty());
    QCOMPARE(bar->text().size(), int(LOCATION_LIMIT));
    QTest::keyClick(bar, 'b');
    QCOMPARE(opened, url.left(LOCATION_LIMIT));
  }

  void status_line_clears_two_seconds_after_the_last_text() {
    StatusLine *s = w->status_line();
    s->show_text("one", 1000);
    s->tick(3000);
    QCOMPARE(s->text(), QString("one"));
    s->show_text("two", 2500);
    s->tick(3001);
    QCOMPARE(s->text(), QString("two"));
    s->tick(4501);
    QCOMPARE(s->text(), QString());
    // The timer is running and clears through the host's tick.
    show_status("three");
    QCOMPARE(s->text(), QString("three"));
    QTRY_COMPARE_WITH_TIMEOUT(s->text(), QString(), 5000);
  }

  void a_drop_of_one_file_opens_it_two_show_a_box() {
    program_file a(busy), b(busy);
    auto drop = [this](QList<QUrl> urls) {
      QMimeData data;
      data.setUrls(urls);
      QPoint at(10, 10);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w->client(), &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent ev(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w->client(), &ev);
    };
    box_seen box;
    catch_box(&box);
    drop({QUrl::fromLocalFile(a.path), QUrl::fromLocalFile(b.path)});
    QVERIFY(box.shown);
    QCOMPARE(box.text, QString("One file at a time, please."));
    QVERIFY(!w->has_commands());
    drop({QUrl::fromLocalFile(a.path)});
    QVERIFY(w->has_commands());
    when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); });
    status_log log(w);
    run();
    QCOMPARE(log.count("Starting simulation"), 1);
  }

  void message_boxes_show_caption_text_and_icon() {
    struct { const char *caption, *text; QString shown; QMessageBox::Icon icon; } cases[] = {
        {"Error", "Error: Could not open file x.oxa.\n", "Error: Could not open file x.oxa.",
         QMessageBox::Warning},
        {"Parameter error", "Line 3: note", "Line 3: note", QMessageBox::Information},
        {"Printer Error", "TermPrinting:  EndDoc FAILED", "TermPrinting:  EndDoc FAILED",
         QMessageBox::Critical},
    };
    for (auto &c : cases) {
      box_seen box;
      catch_box(&box);
      host_message_box(c.caption, c.text);
      QVERIFY(box.shown);
      QCOMPARE(box.caption, QString(c.caption));
      QCOMPARE(box.text, c.shown);
      QCOMPARE(box.icon, c.icon);
    }
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
