// Reload on Save: the File menu's check item, its setting, and the reload
// that a save of the running program's file brings.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "base/run_state.h"
#include "base/settings.h"
#include "driver/driver.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/save_watch.h"
#include "shell_support.h"

// A hang fails the test instead of stalling the suite.
enum { HANG_MS = 60000 };

static void write_file(const QString &path, const QByteArray &text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

static void save_by_rename(const QString &path, const QByteArray &text) {
  write_file(path + ".new", text);
  QVERIFY(std::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0);
}

static QByteArray ends_with(int v) { return "int v = " + QByteArray::number(v) + ";\nmain()\n{\n}\n"; }

class ReloadOnSaveTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  QTemporaryDir dir;

  QString ini() const { return dir.filePath("orvanta.ini"); }

  // Waits as the idle loop does until `done` holds.
  template <class F> bool idle_until(F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > HANG_MS) return false;
      shell_host().wait_message();
      shell_host().run_commands();
    }
    return true;
  }

 private slots:
  void init() {
    QFile::remove(ini());
    settings_load(ini().toUtf8().constData());
    w = fresh_window();
  }

  // On unless the settings say otherwise; a toggle is written back with the
  // rest of the file left as it was.
  void the_item_and_its_setting() {
    QAction *a = w->action(CMD_RELOAD_ON_SAVE);
    QVERIFY(a);
    QCOMPARE(a->text(), QString("Reload on Save"));
    QVERIFY(a->isCheckable());
    QVERIFY(a->isChecked());
    QList<QAction *> file_menu = w->menuBar()->actions().first()->menu()->actions();
    QCOMPARE(file_menu.indexOf(a), file_menu.indexOf(w->action(CMD_RELOAD)) + 1);

    write_file(ini(), "; mine\n[Orvanta]\nAllowLocalAccess=1\n");
    settings_load(ini().toUtf8().constData());
    a->trigger();
    QVERIFY(!a->isChecked());
    QFile f(ini());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("; mine\n[Orvanta]\nAllowLocalAccess=1\nReloadOnSave=0\n"));

    settings_load(ini().toUtf8().constData());
    w = fresh_window();
    QVERIFY(!w->action(CMD_RELOAD_ON_SAVE)->isChecked());
    QCOMPARE(setting("AllowLocalAccess"), 1);
  }

  // A save while the program runs reloads it; a save after it has ended
  // (in place or by rename) runs it again. Each says "Reloaded" once.
  void a_save_reloads_the_running_program() {
    QString file = dir.filePath("edit.oxa");
    write_file(file, "int v = 1;\nmain()\n{\n  while (1) wait(10);\n}\n");
    status_log log(w);
    when_status(w, "Starting simulation", [file] { write_file(file, ends_with(2)); });
    w->open_later(file_url(file));
    w->run_commands();   // returns when the reloaded program has ended
    QCOMPARE(log.count("Starting simulation"), 2);
    QCOMPARE(log.count("Reloaded"), 1);
    QCOMPARE(log.texts.indexOf("Reloaded"), log.texts.lastIndexOf("Starting simulation") + 1);
    QVERIFY(!current_sim);

    for (int kind = 0; kind < 2; kind++) {
      int runs = log.count("Starting simulation");
      if (kind) write_file(file, ends_with(4));
      else save_by_rename(file, ends_with(3));
      QVERIFY(idle_until([&] { return !current_sim && log.count("Starting simulation") == runs + 1; }));
      QCOMPARE(log.count("Reloaded"), 2 + kind);
    }
  }

  // Unchecked, a save that settles asks for nothing.
  void unchecked_a_save_does_nothing() {
    QString file = dir.filePath("idle.oxa");
    write_file(file, ends_with(1));
    w->save_watch()->watch(file);
    w->action(CMD_RELOAD_ON_SAVE)->setChecked(false);
    emit w->save_watch()->saved();
    QVERIFY(!w->has_commands());
    w->action(CMD_RELOAD_ON_SAVE)->setChecked(true);
    emit w->save_watch()->saved();
    QVERIFY(w->has_commands());
  }
};

QTEST_MAIN(ReloadOnSaveTest)
#include "reload_on_save_test.moc"
