#include "shell/sound.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

static QtMessageHandler earlier;

// Without a sound device Qt Multimedia says so on every sound; the player
// stays quiet about it.
static void quiet_sound(QtMsgType type, const QMessageLogContext &where, const QString &text) {
  if (type == QtWarningMsg &&
      (text.startsWith("PulseAudioService:") || text.startsWith("No audio device detected")))
    return;
  if (earlier) earlier(type, where, text);
  else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, where, text)));
}

namespace {

enum {
  RATE = 44100,       // the stream's frames a second, two channels of 16 bits
  VOICES = 16,        // sounds at once; the oldest gives way
  LOADED = 32,        // decoded files kept
  BUFFER_MS = 120,    // of the stream
  IDLE_MS = 3000,     // of silence before the stream stops
};

// A decoded file in the stream's format.
struct samples {
  QString path;
  qint64 stamp;
  std::vector<int16_t> frames;   // left, right, left, right ...
};

// PCM wave data (8 or 16 bits, one or two channels, any rate) in the
// stream's format; none for anything else.
std::shared_ptr<samples> decode(const QString &path, qint64 stamp) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray d = f.readAll();
  auto u16 = [&](qsizetype at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
  auto u32 = [&](qsizetype at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE") return nullptr;
  int channels = 0, rate = 0, bits = 0;
  const char *pcm = nullptr;
  qsizetype bytes = 0;
  for (qsizetype at = 12; at + 8 <= d.size();) {
    QByteArray id = d.mid(at, 4);
    qsizetype size = u32(at + 4), body = at + 8;
    size = std::min(size, d.size() - body);
    if (id == "fmt " && size >= 16) {
      if (u16(body) != 1) return nullptr;   // PCM only
      channels = u16(body + 2);
      rate = int(u32(body + 4));
      bits = u16(body + 14);
    } else if (id == "data") {
      pcm = d.constData() + body;
      bytes = size;
    }
    at = body + size + (size & 1);
  }
  if (!pcm || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 ||
      rate > 192000)
    return nullptr;
  int step = channels * bits / 8;
  qsizetype in = bytes / step;
  auto sample = [&](qsizetype frame, int channel) -> int16_t {
    const char *p = pcm + frame * step + channel * bits / 8;
    if (bits == 8) return int16_t((uint8_t(*p) - 128) << 8);
    return int16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
  };
  auto s = std::make_shared<samples>();
  s->path = path;
  s->stamp = stamp;
  qsizetype out = qsizetype(double(in) * RATE / rate);
  s->frames.resize(size_t(out) * 2);
  for (qsizetype i = 0; i < out; i++) {
    qsizetype from = std::min(in - 1, qsizetype(double(i) * rate / RATE));
    s->frames[2 * i] = sample(from, 0);
    s->frames[2 * i + 1] = sample(from, channels - 1);
  }
  return s;
}

struct voice {
  std::shared_ptr<samples> sound;
  int64_t start;   // the stream's frame where it begins
  size_t at = 0;   // its next frame
};

// The sounds that play, mixed into one stream that the sink pulls: sounds
// start and end inside the stream, which runs on with silence, so nothing
// is cut off or lost at a start or a stop.
class mixer : public QIODevice {
 public:
  std::list<voice> voices;   // oldest first
  qint64 silent_ms = 0;
  int64_t produced = 0;      // frames handed to the sink

  // Sounds keep the spacing with which they were asked for (nine tenths of
  // it, so that a lag caught while the stream stalled wears off), instead of
  // piling up when the stream pulls late.
  void add(std::shared_ptr<samples> s) {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    int64_t now = clock.elapsed();
    int64_t start = produced;
    if (asked_ms >= 0) start = std::max(start, last_start + (now - asked_ms) * RATE / 1000 * 9 / 10);
    asked_ms = now;
    last_start = start;
    if (voices.size() >= VOICES) voices.pop_front();
    voices.push_back({std::move(s), start});
  }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }

 protected:
  qint64 writeData(const char *, qint64) override { return -1; }
  int64_t asked_ms = -1, last_start = 0;

  qint64 readData(char *data, qint64 max) override {
    qint64 frames = max / 4;
    auto *out = reinterpret_cast<int16_t *>(data);
    std::vector<int32_t> sum(size_t(frames) * 2, 0);
    for (voice &v : voices) {
      int64_t begin = std::max<int64_t>(0, v.start - produced);
      if (begin >= frames) continue;
      size_t n = std::min(size_t(frames - begin), v.sound->frames.size() / 2 - v.at);
      const int16_t *in = v.sound->frames.data() + 2 * v.at;
      for (size_t i = 0; i < 2 * n; i++) sum[2 * size_t(begin) + i] += in[i];
      v.at += n;
    }
    produced += frames;
    voices.remove_if([](const voice &v) { return v.at * 2 >= v.sound->frames.size(); });
    for (size_t i = 0; i < sum.size(); i++) out[i] = int16_t(std::clamp(sum[i], -32768, 32767));
    silent_ms = voices.empty() ? silent_ms + frames * 1000 / RATE : 0;
    return frames * 4;
  }
};

struct player {
  mixer mix;
  QAudioSink *sink = nullptr;
  QTimer idle;
  std::list<std::shared_ptr<samples>> loaded;   // most recently used last
  bool failed = false;                           // no device takes the stream

  player() {
    mix.open(QIODevice::ReadOnly);
    idle.setInterval(500);
    QObject::connect(&idle, &QTimer::timeout, [this] {
      if (sink && mix.voices.empty() && mix.silent_ms > IDLE_MS) {
        sink->stop();
        idle.stop();
      }
    });
  }

  bool running() {
    if (failed) return false;
    if (!sink) {
      QAudioFormat format;
      format.setSampleRate(RATE);
      format.setChannelCount(2);
      format.setSampleFormat(QAudioFormat::Int16);
      QAudioDevice device = QMediaDevices::defaultAudioOutput();
      if (device.isNull() || !device.isFormatSupported(format)) return !(failed = true);
      sink = new QAudioSink(device, format);
      sink->setBufferSize(RATE * 4 * BUFFER_MS / 1000);
    }
    if (sink->state() == QAudio::StoppedState || sink->state() == QAudio::IdleState) {
      mix.silent_ms = 0;
      sink->start(&mix);
      if (sink->error() != QAudio::NoError) return !(failed = true);
    }
    idle.start();
    return true;
  }

  std::shared_ptr<samples> load(const QString &path) {
    qint64 stamp = QFileInfo(path).size() ^ (QFileInfo(path).lastModified().toMSecsSinceEpoch() << 20);
    for (auto i = loaded.begin(); i != loaded.end(); ++i)
      if ((*i)->path == path && (*i)->stamp == stamp) {
        loaded.splice(loaded.end(), loaded, i);
        return loaded.back();
      }
    std::shared_ptr<samples> s = decode(path, stamp);
    if (!s) return nullptr;
    loaded.push_back(s);
    if (loaded.size() > LOADED) loaded.pop_front();
    return s;
  }
};

}  // namespace

void play_wave_file(const char *path) {
  static bool installed;
  if (!installed) {
    installed = true;
    earlier = qInstallMessageHandler(quiet_sound);
  }
  static player *p = new player;   // lives as long as the process
  std::shared_ptr<samples> s = p->load(QFileInfo(QString::fromUtf8(path)).absoluteFilePath());
  if (!s || s->frames.empty() || !p->running()) return;
  p->mix.add(std::move(s));
}
