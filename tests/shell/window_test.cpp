// The main window: menus and their commands with and without a program,
// the location bar, the status line, drops, message boxes.
#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QHeaderView>
#include <QtTest>

#include "base/run_state.h"
#include "http_server.h"
#include "base/settings.h"
#include "driver/driver.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell_support.h"

// A program that runs until it is stopped.
static const char busy[] = "int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n";

// A test that runs a program hooks its callbacks to status texts first, queues the program with
// open_later or a command, then calls run(), which returns once the program has ended. The checks
// after run() therefore see the finished state, and the callbacks may hold the test's locals by
// reference. The `busy` program never ends by itself, so a Back, a close or a like command has to
// be hooked before run(), or run() would not come back.
class WindowTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

  // Runs what the commands queued, as the idle loop does.
  void run() { w->run_commands(); }

 private slots:
  // Qt Test calls this before every test function, so no queued command or status text of one
  // test's window reaches the next. The settings belong to no window: tests that load an ini file
  // load a path without a file before they go on or end.
  void init() { w = fresh_window(); }

  void menus_hold_the_commands() {
    // The key lists are compared in order, so F5 has to stand before Ctrl+R for Reload. An empty
    // list demands that the command has no shortcut at all.
    struct { int id; const char *text; QList<QKeySequence> keys; } items[] = {
        {CMD_OPEN_URL, "Open &Url...", {}},
        {CMD_OPEN_FILE, "Open &File...", {QKeySequence("Ctrl+O")}},
        {CMD_LOCATION, "&Location", {QKeySequence("Ctrl+L")}},
        {CMD_BACK, "&Back", {QKeySequence("Alt+Left")}},
        {CMD_RELOAD, "&Reload", {QKeySequence("F5"), QKeySequence("Ctrl+R")}},
        {CMD_VIEW_SOURCE, "&View Source", {QKeySequence("Ctrl+U")}},
        {CMD_PRINT, "&Print...", {QKeySequence("Ctrl+P")}},
        {CMD_EXIT, "E&xit", {QKeySequence("Ctrl+Q")}},
        {CMD_FULL_SCREEN, "&Full Screen", {QKeySequence("F11")}},
        {1012, "&Oxa-logo", {}}, {1013, "&Space-menu", {}}, {1014, "Ob&jects", {}},
        {1015, "&Http", {}}, {1016, "&Math game", {}}, {1017, "&Breakout", {}},
        {CMD_ABOUT, "&About...", {}}, {CMD_ACKNOWLEDGMENT, "Ac&knowledgments", {}},
    };
    for (auto &i : items) {
      QAction *a = w->action(i.id);
      QVERIFY2(a, i.text);
      QCOMPARE(a->text(), QString(i.text));
      QCOMPARE(a->shortcuts(), i.keys);
    }
    // One style of ellipsis: three full stops, never two.
    for (QAction *a : w->findChildren<QAction *>()) {
      // "Open &Url..." passes, as it ends in exactly three stops. "Open.." would fail the first
      // endsWith and "Open...." the second. Actions without text, such as separators, pass because
      // they hold no two stops in a row.
      QString t = a->text();
      QVERIFY2(!t.contains("..") || (t.endsWith("...") && !t.endsWith("....")), qPrintable(t));
    }
    QStringList menus;
    // The separator is written as "|" so that its place, just before Help, is compared along with
    // the menu names.
    for (QAction *a : w->menuBar()->actions()) menus << (a->isSeparator() ? "|" : a->text());
    QCOMPARE(menus, QStringList({"&File", "&View", "&Demos", "|", "&Help"}));
    // Help at the right end of the one bar.
    QAction *help = w->menuBar()->actions().last();
    QRect at = w->menuBar()->actionGeometry(help);
    // The geometry is in the bar's own coordinates: in a bar 800 pixels wide, Help's right edge
    // has to lie at 781 or beyond.
    QVERIFY2(at.right() > w->menuBar()->width() - 20, qPrintable(QString::number(at.right())));
  }

  // The arrow keys walk the menu bar round to Help and back.
  void left_and_right_in_the_menu_bar_reach_help() {
    QVERIFY(QTest::qWaitForWindowActive(w));
    QMenuBar *bar = w->menuBar();
    QList<QAction *> menus = bar->actions();
    QAction *file = menus.first(), *help = nullptr;
    for (QAction *a : menus)
      if (a->text() == "&Help") help = a;
    QVERIFY(help);
    bar->setActiveAction(file);
    // An open popup takes the keys, so the test waits for it before sending any. The popup is
    // asked for anew before each key because every menu has its own.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left);
    // Left from the first menu wraps round to the last, and the separator before Help is not a
    // stop on the way. Right from Help wraps to File again.
    QTRY_COMPARE(bar->activeAction(), help);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    QTRY_COMPARE(bar->activeAction(), file);
    QApplication::activePopupWidget()->close();
  }

  // The keys act from the picture; Back, Reload, Print and View Source only
  // while a program runs.
  void shortcuts_act_and_the_commands_that_cannot_act_are_greyed() {
    // Qt gives a window's shortcuts effect only while that window is active, so keys sent earlier
    // would be lost.
    QVERIFY(QTest::qWaitForWindowActive(w));
    ClientWindow *c = w->client();
    w->location_bar()->setText("http://example.org/a.oxa");
    QTest::keyClick(c, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->location_bar()));
    QCOMPARE(w->location_bar()->selectedText(), QString("http://example.org/a.oxa"));
    // Ctrl+L left the focus in the location bar. It goes back to the picture so that F11 is tried
    // from there.
    c->setFocus();
    QTest::keyClick(c, Qt::Key_F11);
    QVERIFY(w->isFullScreen());
    QVERIFY(w->action(CMD_FULL_SCREEN)->isChecked());
    QVERIFY(!w->location_bar()->isVisible() && !w->status_line()->isVisible());
    QTest::keyClick(c, Qt::Key_F11);
    QVERIFY(!w->isFullScreen());
    QVERIFY(w->location_bar()->isVisible() && w->status_line()->isVisible());
    bool dialog = false;
    // The answer has to be set before the key is sent: the dialog runs its own event loop, and
    // keyClick returns only after the dialog has closed.
    on_modal([&](QWidget *m) {
      dialog = qobject_cast<QFileDialog *>(m) != nullptr;
      static_cast<QDialog *>(m)->reject();
    });
    QTest::keyClick(c, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(dialog);
    // The offscreen platform gives the activation back only when asked.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    for (int id : {CMD_BACK, CMD_RELOAD, CMD_PRINT, CMD_VIEW_SOURCE}) QVERIFY(!w->action(id)->isEnabled());

    // A run: F5 reloads it, Ctrl+R the second, Alt+Left ends the third.
    program_file p(busy);
    bool enabled = true;
    // Wraps a key press in a check that the four commands are enabled. `key` is taken by value
    // because the returned function outlives this call. `enabled` is and-ed over the runs, so one
    // greyed command in one run leaves it false to the end.
    auto during = [&](std::function<void()> key) {
      return [&, key] {
        for (int id : {CMD_BACK, CMD_RELOAD, CMD_PRINT, CMD_VIEW_SOURCE})
          enabled = enabled && w->action(id)->isEnabled();
        key();
      };
    };
    // The three callbacks wait for the first, second and third showing of the same text. Both
    // reload keys start the program again, which shows the text once more and so sets off the next
    // callback. The third ends the run, without which run() would not return.
    when_status(w, "Starting simulation", during([c] { QTest::keyClick(c, Qt::Key_F5); }), 1);
    when_status(w, "Starting simulation",
                during([c] { QTest::keyClick(c, Qt::Key_R, Qt::ControlModifier); }), 2);
    when_status(w, "Starting simulation",
                during([c] { QTest::keyClick(c, Qt::Key_Left, Qt::AltModifier); }), 3);
    status_log log(w);
    w->open_later(p.url());
    run();
    QVERIFY(enabled);
    // F5 and Ctrl+R give the two reloads, Alt+Left the one Back: the first start and the two
    // reloads make three starts.
    QCOMPARE(log.count("Reload"), 2);
    QCOMPARE(log.count("Back"), 1);
    QCOMPARE(log.count("Starting simulation"), 3);
    QVERIFY(!current_sim);
    for (int id : {CMD_BACK, CMD_RELOAD, CMD_PRINT, CMD_VIEW_SOURCE}) QVERIFY(!w->action(id)->isEnabled());
    QTest::keyClick(c, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(w->closed());
  }

  // Without a program these only write their status texts.
  void commands_without_a_program_only_write_status() {
    // Back has to stay the last case. run_state is cleared at the top of each pass, so the check
    // for RS_EXIT after the loop sees only what the last command left.
    struct { int id; const char *status; } cases[] = {
        {CMD_RELOAD, "Reload"}, {CMD_PRINT, "Print"}, {CMD_VIEW_SOURCE, "View"}, {CMD_BACK, "Back"},
    };
    fake_xdg_open xdg("exit 0");
    for (auto &c : cases) {
      run_state = 0;
      box_seen box;
      catch_box(&box);
      // The menu item is greyed; the command itself still only writes its text.
      QVERIFY(!w->action(c.id)->isEnabled());
      // The command is called directly because a disabled QAction ignores trigger().
      w->command(c.id);
      QCOMPARE(w->status_line()->text(), QString(c.status));
      QVERIFY(!w->has_commands());
      // A box that was put off to the event loop would come up here, before the two checks that
      // there is none.
      QCoreApplication::processEvents();
      QVERIFY(!QApplication::activeModalWidget());
      QVERIFY(!box.shown);
      // RS_EXIT is masked out because Back sets it; any other bit left by one of the four commands
      // fails the test.
      QCOMPARE(run_state & ~uint32_t(RS_EXIT), 0u);
    }
    QVERIFY(xdg.calls().isEmpty());
    // Back sets its bit even so: a program started later clears it.
    QVERIFY(run_state & RS_EXIT);
  }

  void about_shows_the_version() {
    QString title, texts;
    // The dialog's texts are copied out while it is open, as trigger() returns only after accept()
    // has closed it.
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
      // The texts of all the panes are joined, so the test holds however the notices are shared
      // out among them.
      for (QTextBrowser *b : m->findChildren<QTextBrowser *>()) texts += b->toPlainText() + "\n";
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

  // Every notice whole, to its last sentence, in a pane that scrolls to its end.
  void acknowledgments_show_every_notice_whole() {
    QString text;
    bool reaches_end = false;
    on_modal([&](QWidget *m) {
      auto *pane = m->findChild<QTextBrowser *>();
      // Without a pane the text stays empty and reaches_end false, so the checks below fail. The
      // dialog is accepted in either case, since trigger() waits for it to close.
      if (pane) {
        text = pane->toPlainText();
        QScrollBar *bar = pane->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QTextCursor end(pane->document());
        end.movePosition(QTextCursor::End);
        // cursorRect is in the viewport's coordinates. Once the bar is at its maximum, the middle
        // of the last cursor position has to lie inside the visible area, or the end of the text
        // could not be scrolled to.
        reaches_end = pane->viewport()->rect().contains(pane->cursorRect(end).center());
      }
      static_cast<QDialog *>(m)->accept();
    });
    w->action(CMD_ACKNOWLEDGMENT)->trigger();
    for (const char *s : {"Permission to use, copy, modify, and distribute this software for any purpose",
                          "IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE",
                          "without prior written authorization of the copyright holder.",
                          "KEITH PACKARD DISCLAIMS ALL WARRANTIES",
                          "GIF pictures are decoded by Orvanta's own decoder."})
      QVERIFY2(text.contains(s), s);
    QVERIFY(reaches_end);
  }

  // The About box: every text on one line of its own, none cut.
  void about_is_not_cramped() {
    // Holds pointers to the dialog's labels, so after the dialog has closed only whether the list
    // is empty may be asked.
    QList<QLabel *> cut;
    int texts = 0;
    on_modal([&](QWidget *m) {
      for (QLabel *l : m->findChildren<QLabel *>()) {
        if (l->text().isEmpty()) continue;
        texts++;
        QFontMetrics fm(l->font());
        // The advance is that of the whole text set on one line. A text 120 pixels wide in a label
        // of 119 counts as cut, and so does a text wrapped to fit a narrower label.
        if (l->width() < fm.horizontalAdvance(l->text()) || l->height() < fm.height()) cut << l;
      }
      static_cast<QDialog *>(m)->accept();
    });
    w->action(CMD_ABOUT)->trigger();
    // The exact count keeps the test from passing on a dialog without labels. A line added to the
    // About box has to be counted here too.
    QCOMPARE(texts, 4);
    QVERIFY(cut.isEmpty());
  }

  void open_url_opens_what_was_typed() {
    program_file p(busy);
    // Open with a URL queues it, Cancel drops the same URL, and Open on an empty field queues
    // nothing. The status text "Open URL" is expected in all three cases, Cancel included.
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
        // The list is cut at "Back", so what ran before does not matter, but after it nothing
        // other than "Simulation is done" may follow.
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
      // The whole path typed into the name field: selectFile depends on the
      // dialog's folder having been read, which under load comes late.
      auto *name = d->findChild<QLineEdit *>("fileNameEdit");
      QVERIFY(name);
      name->setText(p.path);
      // QFileDialog declares accept() protected, while it is public in QDialog. The call is
      // virtual, so through the cast the file dialog's own accept() still runs and takes the typed
      // name.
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

  // Qt's own dialog, where the desktop gives none (as on the offscreen
  // platform), shows its columns whole: sizes, kinds and dates not cut short.
  void open_file_shows_its_columns_whole() {
    bool own = false, whole = false;
    QStringList cut;
    on_modal([&](QWidget *m) {
      auto *d = qobject_cast<QFileDialog *>(m);
      auto *tree = d ? d->findChild<QTreeView *>() : nullptr;
      own = tree != nullptr;
      // Tried again and again until the folder has been read and the columns have been sized.
      // Column 0, the name, is left out. More than three rows are asked for, since an empty list
      // would have nothing to cut. `cut` is emptied on each try, so a failure names the columns of
      // the last one.
      auto fits = [&] {
        cut.clear();
        int rows = tree->model()->rowCount(tree->rootIndex());
        for (int c = 1; c < tree->header()->count(); c++)
          if (tree->columnWidth(c) < static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(c))
            cut << tree->model()->headerData(c, Qt::Horizontal).toString();
        return rows > 3 && cut.isEmpty();
      };
      if (own) whole = QTest::qWaitFor(fits, 20000);
      static_cast<QDialog *>(m)->reject();
    });
    w->action(CMD_OPEN_FILE)->trigger();
    QVERIFY(own);
    QVERIFY2(whole, qPrintable("cut short: " + cut.join(", ")));
  }

  // The desktop's dialog where it has one, in the running program's folder,
  // else in the demos' folder.
  void open_file_starts_in_the_programs_folder_with_the_desktops_dialog() {
    QStringList folders;
    bool native = true;
    // Opens the dialog, notes its folder and rejects it. It is used twice, before any program runs
    // and from inside a run, so `folders` ends with two entries in that order.
    auto look = [&] {
      on_modal([&](QWidget *m) {
        auto *d = qobject_cast<QFileDialog *>(m);
        if (d) {
          // Canonical paths are compared because the temporary or the demos' folder may be reached
          // through a symbolic link.
          folders << QFileInfo(d->directory().absolutePath()).canonicalFilePath();
          native = native && !d->testOption(QFileDialog::DontUseNativeDialog);
        }
        static_cast<QDialog *>(m)->reject();
      });
      w->action(CMD_OPEN_FILE)->trigger();
    };
    look();
    QTemporaryDir dir;
    QFile f(dir.filePath("mine.oxa"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(busy);
    // Closing writes out what QFile still buffers, so the program is whole on disk before it is
    // opened.
    f.close();
    when_status(w, "Starting simulation", [&] {
      look();
      w->action(CMD_BACK)->trigger();
    });
    w->open_later(file_url(f.fileName()));
    run();
    QCOMPARE(folders, QStringList({QFileInfo(demos_dir()).canonicalFilePath(),
                                   QFileInfo(dir.path()).canonicalFilePath()}));
    QVERIFY(native);
  }

  // One menu while both would open the same programs; two when the settings
  // send one of them elsewhere.
  void one_demos_menu_unless_the_settings_give_other_urls() {
    auto menus = [this] {
      QStringList m;
      for (QAction *a : w->menuBar()->actions())
        if (a->menu() && a->text().contains("Demos")) m << a->text();
      return m;
    };
    QCOMPARE(menus(), QStringList({"&Demos"}));
    QVERIFY(w->action(1012) && !w->action(1018));
    // The second menu's numbers lie six above the first's: 1014 and 1020 are both Objects. Giving
    // 1020 alone a URL makes the pair differ, which is enough for two menus.
    program_file ini("[Orvanta]\nDemo1020=http://127.0.0.1:1/objects.oxa\n", ".ini");
    settings_load(ini.path.toUtf8().constData());
    w->apply_settings();
    QCOMPARE(menus(), QStringList({"Demos in &Europe", "Demos in &North America"}));
    QCOMPARE(w->action(1020)->text(), QString("Ob&jects"));
    QCOMPARE(w->action(1023)->text(), QString("&Breakout"));
    QCOMPARE(w->menuBar()->actions().last()->text(), QString("&Help"));
    // The same URL in both places gives one menu again.
    program_file same("[Orvanta]\nDemo1012=http://127.0.0.1:1/a.oxa\nDemo1018=http://127.0.0.1:1/a.oxa\n",
                      ".ini");
    settings_load(same.path.toUtf8().constData());
    w->apply_settings();
    QCOMPARE(menus(), QStringList({"&Demos"}));
    settings_load("/nonexistent.ini");
    w->apply_settings();
  }

  void open_file_cancel_shows_nothing() {
    box_seen box;
    on_modal([&](QWidget *m) {
      static_cast<QDialog *>(m)->reject();
      // Set only after the file dialog has been rejected. The catcher takes the next modal widget,
      // so set any earlier it could take the file dialog itself.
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
    // The setting for 1014 does not touch its counterpart 1020, which keeps the bundled file.
    QCOMPARE(w->demo_url(1020), file_url(demos_dir() + "/objects.oxa"));
    settings_load("/nonexistent.ini");
    // Only the queuing is checked: run() is not called, so the demo does not start.
    w->action(1012)->trigger();
    QCOMPARE(w->status_line()->text(), QString("Open URL"));
    QVERIFY(w->has_commands());
  }

  void back_reload_and_view_source_act_on_a_running_program() {
    program_file p(busy);
    fake_xdg_open xdg("exit 0");
    // First run: View Source, then Reload; the second run is ended by Back.
    when_status(w, "Starting simulation", [this] {
      w->action(CMD_VIEW_SOURCE)->trigger();
      w->action(CMD_RELOAD)->trigger();
    });
    when_status(w, "Starting simulation", [this] { w->action(CMD_BACK)->trigger(); }, 2);
    status_log log(w);
    w->open_later(p.url());
    run();
    // xdg-open is a process of its own and may note the file only after run() has returned, so its
    // list is polled.
    QTRY_COMPARE_WITH_TIMEOUT(xdg.calls(), QStringList{p.path}, 20000);
    QCOMPARE(log.count("Parsing vesk-file"), 2);
    QCOMPARE(log.count("Starting simulation"), 2);
    // A parse after the Reload text shows that the second run read the file again.
    QVERIFY(log.texts.indexOf("Reload") < log.texts.lastIndexOf("Parsing vesk-file"));
    QVERIFY(!current_sim);
  }

  // A program opened while another runs goes on top of it; the one below
  // continues when it ends.
  void a_program_opened_during_a_run_runs_on_top() {
    // The program below waits 200 times 5 ms, at least a second in all, so it is still running
    // when the one on top is opened. It does not reach its own end in this test: Back stops it as
    // soon as it continues.
    program_file below("int n;\nmain()\n{\n  while (n < 200) { wait(5); n = n + 1; }\n}\n");
    program_file top("int x;\nmain()\n{\n  x = 1;\n}\n");
    when_status(w, "Starting simulation", [&] { w->open_later(top.url()); });
    when_status(w, "Continuing simulation", [&] { w->action(CMD_BACK)->trigger(); });
    status_log log(w);
    w->open_later(below.url());
    run();
    QCOMPARE(log.count("Starting simulation"), 2);
    QCOMPARE(log.count("Continuing simulation"), 1);
    // One end is that of the program on top, which finishes by itself, the other that of the
    // program below after Back.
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

  // A transfer that trickles for ever gives way to Back and to closing.
  void back_and_closing_end_a_waited_transfer() {
    http_server server;
    QVERIFY(server.port);
    std::string u = server.url("/trickle?ms=1000");
    program_file p("int after;\nmain()\n{\n  call(\"" + u + "\");\n  after = 1;\n}\n");
    QString loading = QString::fromStdString("Loading URL " + u);
    status_log log(w);
    // The loading text shows while call() waits for the transfer, so Back falls into the middle of
    // that wait. The same program is then run a second time, with the window closed at the same
    // point.
    when_status(w, loading, [this] { w->action(CMD_BACK)->trigger(); });
    w->open_later(p.url());
    run();
    QCOMPARE(log.count("Simulation is done"), 1);
    QVERIFY(!current_sim);
    when_status(w, loading, [this] { w->close(); });
    w->open_later(p.url());
    run();
    QVERIFY(w->closed());
    QVERIFY(!current_sim);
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
    // The focus is moved away first, so that the last check can pass only if the menu command
    // brought it back to the client.
    w->location_bar()->setFocus();
    w->action(1013)->trigger();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->client()));
  }

  void location_bar_opens_when_full() {
    LocationBar *bar = w->location_bar();
    bar->setFocus();
    // The prefix is 19 characters long and LOCATION_LIMIT more follow, so left(LOCATION_LIMIT) is
    // a full bar whatever the limit is.
    QString url = "http://127.0.0.1:1/" + QString(LOCATION_LIMIT, 'a');
    QString opened;
    connect(bar, &LocationBar::open, this, [&](const QString &u) { opened = u; });
    QTest::keyClicks(bar, url.left(LOCATION_LIMIT));
    QVERIFY(opened.isEmpty());
    QCOMPARE(bar->text().size(), int(LOCATION_LIMIT));
    // The key that finds the bar full sets off the opening and is not part of the URL: the 'b'
    // does not appear in `opened`.
    QTest::keyClick(bar, 'b');
    QCOMPARE(opened, url.left(LOCATION_LIMIT));
  }

  void status_line_clears_two_seconds_after_the_last_text() {
    StatusLine *s = w->status_line();
    // A text goes once more than 2000 ms have passed. At 3000 "one" is exactly 2000 old and stays.
    // "two", shown at 2500, starts the count afresh: at 3001 it is 501 old and stays, at 4501 it
    // is 2001 old and goes.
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
    // Sends the enter event and then the drop straight to the client, as a drag would. Both events
    // only point to `data`, so they have to be delivered before it goes out of scope.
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
    // `shown` is kept apart from `text` because the line break that ends the first text is not
    // expected in the box.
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
      // Returns only when the box has been closed, so the catcher has to be set before the call.
      host_message_box(c.caption, c.text);
      QVERIFY(box.shown);
      QCOMPARE(box.caption, QString(c.caption));
      QCOMPARE(box.text, c.shown);
      QCOMPARE(box.icon, c.icon);
    }
  }
};

// Makes the QApplication and runs the private slots in the order they are declared. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
