// Sounds in the window, heard on a real sound server: a PulseAudio of the
// test's own with a null sink, whose monitor is recorded and the bursts in
// it counted. Short sounds are all heard, the same file again and again too;
// and playing many sounds keeps no memory.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shell/sound.h"
#include "shell_support.h"

namespace {

enum { RATE = 22050, LISTEN_RATE = 8000, WINDOW = LISTEN_RATE / 100 };

// A mono 16-bit wave of a tone, `ms` long.
QByteArray tone(int ms, double hz) {
  int n = RATE * ms / 1000;
  QByteArray pcm;
  for (int i = 0; i < n; i++) {
    auto v = int16_t(12000 * std::sin(2 * M_PI * hz * i / RATE));
    pcm.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
  }
  auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
  return "RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(RATE) +
         u32(RATE * 2) + u16(2) + u16(16) + "data" + u32(pcm.size()) + pcm;
}

// The bursts of sound in 16-bit mono samples: runs of loud 10 ms windows
// apart by at least 40 ms of quiet.
int bursts(const QByteArray &raw) {
  auto *s = reinterpret_cast<const int16_t *>(raw.constData());
  int n = int(raw.size() / 2), count = 0, quiet = 1000;
  for (int at = 0; at + WINDOW <= n; at += WINDOW) {
    double sum = 0;
    for (int i = 0; i < WINDOW; i++) sum += double(s[at + i]) * s[at + i];
    bool loud = std::sqrt(sum / WINDOW) > 800;
    if (loud && quiet >= 4) count++;
    quiet = loud ? 0 : quiet + 1;
  }
  return count;
}


}  // namespace

class SoundTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  QProcess server;
  QString socket, why;   // why there is no server

  bool pactl_ok() {
    QProcess p;
    p.start("pactl", {"-s", socket, "info"});
    return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  // Records the monitor of the null sink while `play` runs, then what came.
  QByteArray listen(const std::function<void()> &play) {
    QProcess rec;
    rec.start("parec", {"-s", socket, "-d", "rec.monitor", "--raw", "--format=s16le",
                        "--rate=" + QString::number(LISTEN_RATE), "--channels=1",
                        "--latency-msec=20"});
    if (!rec.waitForStarted(5000)) return QByteArray();
    // The recording runs once its first bytes come.
    QByteArray heard;
    QTest::qWaitFor([&] { return !(heard += rec.readAllStandardOutput()).isEmpty(); }, 10000);
    play();
    QTest::qWait(600);   // the last sound ends
    rec.terminate();
    rec.waitForFinished(5000);
    return heard + rec.readAllStandardOutput();
  }

  QString clip(const QString &name, int ms, double hz) {
    QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(tone(ms, hz));
    return path;
  }

 private slots:
  void initTestCase() {
    socket = "unix:" + dir.filePath("native");
    QStringList args = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                        "--disable-shm", "--log-target=stderr",
                        "-L", "module-null-sink sink_name=rec",
                        "-L", "module-native-protocol-unix auth-anonymous=1 socket=" +
                                  dir.filePath("native")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_RUNTIME_DIR", dir.path());
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start("pulseaudio", args);
    if (!server.waitForStarted(5000)) {
      why = "pulseaudio cannot be started: " + server.errorString();
      return;
    }
    for (int i = 0; i < 100 && !pactl_ok(); i++) QTest::qWait(100);
    if (!pactl_ok()) why = "pulseaudio did not answer on " + socket;
    // Qt Multimedia connects on its first sound, to this server.
    qputenv("PULSE_SERVER", socket.toUtf8());
  }

  void cleanupTestCase() {
    server.terminate();
    if (!server.waitForFinished(5000)) server.kill();
  }

  // Ten clips of 40 to 90 ms, one after another.
  void short_sounds_are_all_heard() {
    if (!why.isEmpty()) QSKIP(qPrintable("no sound server: " + why));
    QStringList clips;
    for (int i = 0; i < 10; i++)
      clips << clip(QString("short%1.wav").arg(i), 40 + 5 * i, 440 + 40 * i);
    QByteArray heard = listen([&] {
      for (const QString &c : clips) {
        play_wave_file(c.toUtf8().constData());
        QTest::qWait(250);
      }
    });
    QVERIFY(!heard.isEmpty());
    QCOMPARE(bursts(heard), 10);
  }

  // The same file again and again, its first play included.
  void one_file_again_and_again_is_heard_each_time() {
    if (!why.isEmpty()) QSKIP(qPrintable("no sound server: " + why));
    QString c = clip("again.wav", 60, 660);
    QByteArray heard = listen([&] {
      for (int i = 0; i < 8; i++) {
        play_wave_file(c.toUtf8().constData());
        QTest::qWait(200);
      }
    });
    QCOMPARE(bursts(heard), 8);
  }

  // Each sound used to keep about 2 kB: thousands of them now keep nothing.
  void many_sounds_keep_no_memory() {
    if (under_sanitizer) QSKIP("the sanitizers keep freed memory aside: resident memory says nothing here");
    QString a = clip("a.wav", 20, 500), b = clip("b.wav", 20, 700);
    auto play = [&](int n) {
      for (int i = 0; i < n; i++) {
        play_wave_file((i % 2 ? a : b).toUtf8().constData());
        if (i % 20 == 0) QTest::qWait(1);
      }
      QTest::qWait(100);
    };
    play(600);
    long before = resident_kb();
    play(4000);
    long grown = resident_kb() - before;
    QVERIFY2(grown < 1024, qPrintable(QString("grew by %1 kB").arg(grown)));
  }
};

// Ends without the static destructors, as the player does: Qt's sample
// cache can deadlock in its destructor while a sound is loading.
int main(int argc, char **argv) {
  QApplication app(argc, argv);
  SoundTest test;
  int rc = QTest::qExec(&test, argc, argv);
  std::fflush(stdout);
  std::_Exit(rc);
}

#include "sound_test.moc"
