// View Source: the program's file goes to xdg-open, which may start and still
// open nothing; a failure gives a box with the path, and an editor that
// opened lives on without the player, never waited for.
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/run_state.h"
#include "records/model.h"
#include "shell_support.h"

namespace {

// A program that runs until it is stopped.
const char busy[] = "int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n";

// The editor the long-lived stand-in starts: it notes its process id and
// runs until it is killed, as xdg-open waits for an editor on a bare window
// manager.
const char editor[] = "sleep 600 &\necho $! > \"$(dirname \"$0\")/editor.pid\"\nwait\nexit 0";

pid_t read_pid(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

// Children of this process that ended and were never reaped.
int zombies() {
  int n = 0;
  for (const QString &e : QDir("/proc").entryList(QDir::Dirs)) {
    QFile f("/proc/" + e + "/stat");
    if (!e.toInt() || !f.open(QIODevice::ReadOnly)) continue;
    QByteArray s = f.readAll();
    int end = int(s.lastIndexOf(')'));
    QList<QByteArray> fields = s.mid(end + 2).split(' ');
    if (fields.size() > 1 && fields[0] == "Z" && fields[1].toInt() == getpid()) n++;
  }
  return n;
}

pid_t parent_of(pid_t pid) {
  QFile f("/proc/" + QString::number(pid) + "/stat");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  QByteArray s = f.readAll();
  return pid_t(s.mid(s.lastIndexOf(')') + 2).split(' ').value(1).toInt());
}

}  // namespace

class ViewSourceTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

  // Opens `p`, chooses View Source once it runs and Back `back_ms` later.
  void view(const program_file &p, int back_ms) {
    when_status(w, "Starting simulation", [this, back_ms] {
      w->action(CMD_VIEW_SOURCE)->trigger();
      QTimer::singleShot(back_ms, w, [this] { w->action(CMD_BACK)->trigger(); });
    });
    w->open_later(p.url());
    w->run_commands();
  }

 private slots:
  void init() { w = fresh_window(); }

  void view_source_of_a_vanished_file_reports_it() {
    program_file p(busy);
    box_seen box;
    when_status(w, "Starting simulation", [&] {
      QFile::remove(p.path);
      catch_box(&box);
      w->action(CMD_VIEW_SOURCE)->trigger();
    });
    w->open_later(p.url());
    w->run_commands();
    QVERIFY(box.shown);
    QCOMPARE(box.caption, QString("Error"));
    QCOMPARE(box.text, "Could not open file " + p.path + ".");
  }

  // xdg-open starts and fails (no application for the file, no terminal
  // for a terminal editor), or is not there: a box says so and names the
  // file; the program goes on meanwhile.
  void a_failed_open_says_so() {
    struct { const char *why, *body; } cases[] = {
        {"no tool", "exit 3"}, {"the action failed", "exit 4"}, {"no xdg-open", nullptr}};
    for (auto &c : cases) {
      fake_xdg_open xdg(c.body);
      program_file p(busy);
      box_seen box;
      catch_box(&box);
      status_log log(w);
      view(p, 50);
      QVERIFY2(log.texts.contains("Back"), c.why);
      QTRY_VERIFY_WITH_TIMEOUT(box.shown, 20000);
      QCOMPARE(box.caption, QString("View Source"));
      QCOMPARE(box.text, "No application could open " + p.path + ".");
      QCOMPARE(box.icon, QMessageBox::Warning);
      if (c.body) QCOMPARE(xdg.calls(), QStringList{p.path});
      QTRY_COMPARE_WITH_TIMEOUT(zombies(), 0, 20000);
    }
  }

  // An editor that stays open: no box, the program runs on and ends by
  // Back, the editor is none of the player's children and has a session of
  // its own, and nothing is left unreaped.
  void an_editor_that_stays_is_not_waited_for() {
    fake_xdg_open xdg(editor);
    program_file p(busy);
    box_seen box;
    catch_box(&box);
    status_log log(w);
    view(p, 200);
    QVERIFY(log.texts.contains("Simulation is done"));
    QVERIFY(!current_sim);
    QString pid_file = xdg.dir + "/editor.pid";
    QTRY_VERIFY_WITH_TIMEOUT(read_pid(pid_file) > 0, 20000);
    pid_t pid = read_pid(pid_file);
    QCOMPARE(kill(pid, 0), 0);
    QVERIFY(parent_of(pid) != getpid());
    QVERIFY(getsid(pid) != getsid(0));
    QCOMPARE(xdg.calls(), QStringList{p.path});
    QTRY_COMPARE_WITH_TIMEOUT(zombies(), 0, 20000);
    QCoreApplication::processEvents();
    QVERIFY(!box.shown);
    kill(pid, SIGTERM);
  }

  // The editor outlives the player: this test's own binary, as the player,
  // opens the source and ends through app_exit while the editor runs.
  void the_editor_outlives_the_player() {
    fake_xdg_open xdg(editor);
    program_file p(busy);
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIEW_SOURCE_THEN_EXIT", p.path);
    player.setProcessEnvironment(env);
    player.start(QCoreApplication::applicationFilePath(), {"view_source_then_exit"});
    QVERIFY(player.waitForFinished(60000));
    pid_t pid = read_pid(xdg.dir + "/editor.pid");
    QVERIFY2(pid > 0, player.readAllStandardError().constData());
    QCOMPARE(kill(pid, 0), 0);
    kill(pid, SIGTERM);
  }

  // The player of the test above.
  void view_source_then_exit() {
    QString program = QString::fromUtf8(qgetenv("VIEW_SOURCE_THEN_EXIT"));
    if (program.isEmpty()) QSKIP("run by the_editor_outlives_the_player");
    QString pid_file = QString::fromUtf8(qgetenv("PATH")).section(':', 0, 0) + "/editor.pid";
    when_status(w, "Starting simulation", [&] {
      w->action(CMD_VIEW_SOURCE)->trigger();
      auto *t = new QTimer(w);
      QObject::connect(t, &QTimer::timeout, [&] {
        if (read_pid(pid_file) > 0) app_exit(0);
      });
      t->start(10);
    });
    w->open_later(file_url(program));
    w->run_commands();
  }
};

QTEST_MAIN(ViewSourceTest)
#include "view_source_test.moc"
