#include "shell/save_watch.h"

#include <QFileInfo>

#include <sys/stat.h>

#include "base/watch.h"

bool SaveWatch::stamp::operator==(const stamp &o) const {
  return exists == o.exists && inode == o.inode && size == o.size &&
         modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

SaveWatch::SaveWatch(QObject *parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(WATCH_SETTLE_MS);
  connect(&settle_, &QTimer::timeout, this, &SaveWatch::settled);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SaveWatch::changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SaveWatch::changed);
}

SaveWatch::stamp SaveWatch::stamp_of(const QString &path) {
  stamp s;
  struct stat st;
  if (stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  return s;
}

void SaveWatch::watch(const QString &path) {
  if (path == file_) return;
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  settle_.stop();
  file_ = path;
  if (path.isEmpty()) return;
  watcher_.addPath(QFileInfo(path).absolutePath());
  if (QFileInfo::exists(path)) watcher_.addPath(path);
  last_ = stamp_of(path);
}

// A rename over the file ends the file's own watch: it is taken again.
void SaveWatch::changed() {
  if (file_.isEmpty()) return;
  if (!watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
  stamp now = stamp_of(file_);
  if (now == last_) return;
  last_ = now;
  settle_.start();
}

// A file still missing (between an editor's delete and its new copy) waits
// for its next change.
void SaveWatch::settled() {
  if (QFileInfo::exists(file_)) emit saved();
}
