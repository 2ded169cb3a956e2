// The location bar and the title name the program that runs, however it was
// opened, and the last one after it ended.
#include <QFileInfo>
#include <QTimer>
#include <QtTest>

#include "driver/driver.h"
#include "net/url.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell_support.h"

namespace {

// What the bar and the title said at a moment.
struct shown {
  QString bar, title;
  bool operator==(const shown &o) const { return bar == o.bar && title == o.title; }
};

shown now(MainWindow *w) { return {w->location_bar()->text(), w->windowTitle()}; }

shown of(const program_file &p) {
  return {p.url(), QFileInfo(p.path).fileName() + " \u2013 Orvanta"};
}

char *toString(const shown &s) {
  return QTest::toString(s.bar + " | " + s.title);
}

}  // namespace

class LocationTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

 private slots:
  void init() { w = fresh_window(); }

  void before_any_program_the_bar_is_empty() {
    QCOMPARE(now(w), (shown{"", "Orvanta"}));
  }

  void the_command_line_program_is_named_by_its_file_url() {
    program_file p("int x;\nmain() { wait(20); x = 1; }\n");
    shown running;
    when_status(w, "Starting simulation", [&] { running = now(w); });
    command_line_program(p.path.toUtf8().constData());
    show_location(localFileURL(p.path.toUtf8().constData()));
    run_program_file();
    sim_dispose();
    QCOMPARE(running, of(p));
    QCOMPARE(w->program_url(), p.url());   // Print's heading
    // Ended: the last program's name stays with its picture.
    QCOMPARE(now(w), of(p));
  }

  void a_called_program_is_named_while_it_runs_and_its_caller_after() {
    program_file inner("int y;\nmain() { wait(20); y = 1; }\n");
    program_file outer("int x;\nmain() { call(\"" + inner.url().toStdString() +
                       "\"); wait(20); x = 1; }\n");
    QList<shown> seen;
    connect(w, &QWidget::windowTitleChanged, this, [&] { seen << now(w); });
    w->open_later(outer.url());
    w->run_commands();
    QCOMPARE(seen, (QList<shown>{of(outer), of(inner), of(outer)}));
    QCOMPARE(now(w), of(outer));
  }

  void back_returns_the_name_of_the_program_below() {
    program_file below("int n;\nmain() { while (n < 100000) { wait(5); n = n + 1; } }\n");
    program_file top("int n;\nmain() { while (1) n = n + 1; }\n");
    shown after_back;
    when_status(w, "Starting simulation", [&] { w->open_later(top.url()); }, 1);
    when_status(w, "Starting simulation", [&] { w->action(CMD_BACK)->trigger(); }, 2);
    when_status(w, "Continuing simulation", [&] {
      after_back = now(w);
      w->action(CMD_BACK)->trigger();
    });
    w->open_later(below.url());
    w->run_commands();
    QCOMPARE(after_back, of(below));
  }

  void a_url_that_does_not_open_leaves_the_running_program_named() {
    program_file p("int n;\nmain() { while (n < 100000) { wait(5); n = n + 1; } }\n");
    shown after;
    box_seen box;
    when_status(w, "Starting simulation", [&] {
      catch_box(&box);
      LocationBar *bar = w->location_bar();
      bar->setFocus();
      bar->selectAll();
      QTest::keyClicks(bar, "file:///nonexistent/dead.oxa");
      QTest::keyClick(bar, Qt::Key_Return);
    });
    // The failed open shows its box; then the bar is looked at.
    QObject::connect(w->status_line(), &QLineEdit::textChanged, w, [&](const QString &t) {
      if (box.shown && after.bar.isEmpty() && t != "Starting simulation") {
        after = now(w);
        // The program below goes on after the failed open; Back ends it
        // once the open is over.
        QTimer::singleShot(0, w, [this] { w->action(CMD_BACK)->trigger(); });
      }
    });
    w->open_later(p.url());
    w->run_commands();
    QVERIFY(box.shown);
    QCOMPARE(now(w), of(p));
  }
};

QTEST_MAIN(LocationTest)
#include "location_test.moc"
