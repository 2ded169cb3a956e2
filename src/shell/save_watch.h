// Reload on Save: watches the local file of the running program and says
// when a save of it has settled.
//
// Its folder is watched too, so an editor that saves by renaming a new copy
// over the file is seen; a change counts only when the file itself changed
// (its inode, size or modification time), so other files written beside it
// (an editor's swap file) are not saves.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <ctime>

class SaveWatch : public QObject {
  Q_OBJECT
 public:
  explicit SaveWatch(QObject *parent);
  // Watches `path` (absolute), or nothing when it is empty.
  void watch(const QString &path);
  const QString &file() const { return file_; }

 signals:
  // Once per save, after its writes have settled.
  void saved();

 private:
  struct stamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const stamp &o) const;
  };
  static stamp stamp_of(const QString &path);
  void changed();
  void settled();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QString file_;
  stamp last_;
};
