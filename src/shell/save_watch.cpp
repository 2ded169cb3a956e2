/*
 * Turns activity on one file into a saved() signal per settled save. The socket notifier and the
 * single-shot timer both lead to take(), which emits or starts the timer again for the time left.
 */
#include "shell/save_watch.h"

#include <QFile>
#include <QSocketNotifier>

#include <chrono>

#include "base/watch.h"

static uint32_t now_ms() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SaveWatch::SaveWatch(QObject *parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setTimerType(Qt::PreciseTimer);
  connect(&settle_, &QTimer::timeout, this, &SaveWatch::take);
}

SaveWatch::~SaveWatch() = default;

void SaveWatch::watch(const QString &path) {
  if (path == file_) return;
  // The notifier goes before the watch, since it listens on the handle the watch holds.
  delete notifier_;
  notifier_ = nullptr;
  watch_.reset();
  settle_.stop();
  file_ = path;
  if (path.isEmpty()) return;
  watch_ = std::make_unique<file_watch>(QFile::encodeName(path).constData());
  // On failure file() still gives the path, and take() returns at its null check.
  if (!watch_->ok()) return watch_.reset();
  notifier_ = new QSocketNotifier(watch_->handle(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SaveWatch::take);
}

// Events in; a save out once they have settled, else a look again then.
void SaveWatch::take() {
  if (!watch_) return;
  uint32_t now = now_ms();
  if (watch_->saved(now)) emit saved();
  else if (int left = watch_->settle_left(now); left > 0) settle_.start(left);
}
