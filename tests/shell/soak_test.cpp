// Breakout's autopilot in the window for a minute: after the first ten
// seconds the player's resident memory stays within 1 MB.
#include <QTimer>
#include <QtTest>

#include "shell/client.h"
#include "shell_support.h"

enum { WARM_MS = 10000, PLAY_MS = 60000, SERVE_MS = 5000, LIMIT_KB = 1024 };

class SoakTest : public QObject {
  Q_OBJECT

 private slots:
  void breakout_keeps_its_memory_for_a_minute() {
    if (under_sanitizer) QSKIP("the sanitizers keep freed memory aside: resident memory says nothing here");
    MainWindow *w = fresh_window();
    long warm = 0, end = 0;
    // The autopilot plays; a space serves whenever a game is over.
    when_status(w, "Starting simulation", [&] {
      QTest::keyClick(w->client(), 'a');
      QTest::keyClick(w->client(), ' ');
      auto *serve = new QTimer(w);
      QObject::connect(serve, &QTimer::timeout, [w] { QTest::keyClick(w->client(), ' '); });
      serve->start(SERVE_MS);
      QTimer::singleShot(WARM_MS, w, [&] { warm = resident_kb(); });
      QTimer::singleShot(PLAY_MS, w, [&, w] {
        end = resident_kb();
        w->action(CMD_BACK)->trigger();
      });
    });
    w->open_later(file_url(SOURCE_DIR "/demos/breakout.oxa"));
    w->run_commands();
    QVERIFY2(warm > 0 && end > 0, "the game ended before the minute was over");
    qInfo("resident memory: %ld kB after 10 s, %ld kB after 60 s", warm, end);
    QVERIFY2(end - warm <= LIMIT_KB, qPrintable(QString("grew by %1 kB").arg(end - warm)));
  }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
