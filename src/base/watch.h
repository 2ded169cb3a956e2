// Watching one local file for saves, through inotify.
//
// The file's folder is watched as well as the file, so a save that writes a
// new file and renames it over the old one is seen, and so is a write through
// a symbolic link; other files written beside it (an editor's swap file) are
// not. A save counts once its writes have settled: WATCH_SETTLE_MS without a
// further event, with the file there (between an editor's delete and its new
// copy it waits for the next change).
#pragma once

#include <cstdint>
#include <string>

enum { WATCH_SETTLE_MS = 200 };

struct file_watch {
  // Starts watching `path`; ok() is false when the folder cannot be watched.
  explicit file_watch(const char *path);
  ~file_watch();
  file_watch(const file_watch &) = delete;
  file_watch &operator=(const file_watch &) = delete;

  bool ok() const { return fd >= 0; }
  // Takes in the events that arrived. True once per settled save, when the
  // last event is at least WATCH_SETTLE_MS older than `now` (milliseconds).
  bool saved(uint32_t now);
  // Milliseconds until events taken in settle, or 0 when none are waiting.
  int settle_left(uint32_t now) const;
  int handle() const { return fd; }   // readable when events arrived
  // Blocks until an event arrives or `ms` milliseconds have passed; a signal
  // ends the wait early.
  void wait(int ms) const;

 private:
  void rewatch_file();
  int fd = -1;
  int file_wd = -1;
  std::string path, name;
  bool dirty = false;
  uint32_t last = 0;
};
