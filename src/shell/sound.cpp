/*
 * Plays each wave through a QSoundEffect of its own and drops the missing-device warnings from the
 * process's Qt messages.
 */
#include "shell/sound.h"

#include <QSoundEffect>
#include <QUrl>

#include <cstdio>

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

void play_wave_file(const char *path) {
  static bool installed;
  // Once only: a second install would return quiet_sound as the earlier handler, and it would then
  // call itself without end.
  if (!installed) {
    installed = true;
    earlier = qInstallMessageHandler(quiet_sound);
  }
  auto *effect = new QSoundEffect;
  // This runs inside the effect's own signals, so the effect is deleted later from the event loop.
  auto done = [effect] {
    if (effect->status() == QSoundEffect::Error ||
        (effect->status() == QSoundEffect::Ready && !effect->isPlaying()))
      effect->deleteLater();
  };
  QObject::connect(effect, &QSoundEffect::statusChanged, effect, done);
  QObject::connect(effect, &QSoundEffect::playingChanged, effect, done);
  effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(path)));
  effect->play();
}
