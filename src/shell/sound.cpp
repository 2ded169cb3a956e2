#include "shell/sound.h"

#include <QSoundEffect>
#include <QUrl>

void play_wave_file(const char *path) {
  auto *effect = new QSoundEffect;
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
