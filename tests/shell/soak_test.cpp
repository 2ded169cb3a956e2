// Breakout's autopilot in the window: for a minute, after the first ten
// seconds the player's resident memory stays within 1 MB; and over an hour
// of the game's own time, played as fast as it goes, within 1 MB too. The
// hour is for the leaks that grow with what the game does (a few kB a
// sound) and stay under 1 MB in a minute.
#include <QTimer>
#include <QtTest>

#include "base/host.h"
#include "shell/client.h"
#include "shell_support.h"

enum { WARM_MS = 10000, PLAY_MS = 60000, SERVE_MS = 5000, LIMIT_KB = 1024 };
// Game time under the virtual clock; a serve is asked for every
// FAST_SERVE_MS of the test's time, as the game goes fast.
enum { FAST_WARM_MS = 60000, FAST_PLAY_MS = 3600000, FAST_SERVE_MS = 100, POLL_MS = 10 };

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

  // The same game under the virtual clock, which moves only when the game
  // waits: an hour of play, as many sounds as an hour has, measured at
  // points of the game's time. Last, since the clock stays virtual. (A sound
  // that kept 2 kB grew this by 17 MB; three hours grow as one does.)
  void breakout_keeps_its_memory_for_an_hour_of_play() {
    if (under_sanitizer) QSKIP("the sanitizers keep freed memory aside: resident memory says nothing here");
    clock_make_virtual();
    MainWindow *w = fresh_window();
    long warm = 0, end = 0;
    uint32_t warm_at = 0;
    when_status(w, "Starting simulation", [&] {
      QTest::keyClick(w->client(), 'a');
      QTest::keyClick(w->client(), ' ');
      warm_at = host_tick() + FAST_WARM_MS;
      auto *serve = new QTimer(w);
      QObject::connect(serve, &QTimer::timeout, [w] { QTest::keyClick(w->client(), ' '); });
      serve->start(FAST_SERVE_MS);
      auto *poll = new QTimer(w);
      QObject::connect(poll, &QTimer::timeout, [&, w] {
        uint32_t now = host_tick();
        if (!warm && now >= warm_at) warm = resident_kb();
        if (warm && !end && now >= warm_at + FAST_PLAY_MS) {
          end = resident_kb();
          w->action(CMD_BACK)->trigger();
        }
      });
      poll->start(POLL_MS);
    });
    w->open_later(file_url(SOURCE_DIR "/demos/breakout.oxa"));
    w->run_commands();
    QVERIFY2(warm > 0 && end > 0, "the game ended before the hour was over");
    qInfo("resident memory: %ld kB after a minute of play, %ld kB after an hour", warm, end);
    QVERIFY2(end - warm <= LIMIT_KB, qPrintable(QString("grew by %1 kB").arg(end - warm)));
  }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
