#include "base/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

// Every way an editor finishes a save: writing in place, creating the file
// anew, renaming a finished copy over it, touching it.
enum : uint32_t {
  DIR_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB,
  FILE_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB,
};

file_watch::file_watch(const char *p) : path(p ? p : "") {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  if (inotify_add_watch(fd, dir.c_str(), DIR_EVENTS) < 0) {
    close(fd);
    fd = -1;
    return;
  }
  rewatch_file();
}

file_watch::~file_watch() {
  if (fd >= 0) close(fd);
}

// The file's own watch follows its inode, which a rename over it replaces;
// it is taken again after each save. A missing file simply has none.
void file_watch::rewatch_file() {
  file_wd = inotify_add_watch(fd, path.c_str(), FILE_EVENTS);
}

bool file_watch::saved(uint32_t now) {
  if (fd < 0) return false;
  alignas(inotify_event) char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    for (char *p = buf; p < buf + n;) {
      auto *e = reinterpret_cast<inotify_event *>(p);
      bool ours = e->wd == file_wd ? (e->mask & FILE_EVENTS) != 0
                                   : e->len && (e->mask & DIR_EVENTS) && name == e->name;
      if (ours) {
        dirty = true;
        last = now;
      }
      p += sizeof *e + e->len;
    }
  }
  if (!dirty || now - last < WATCH_SETTLE_MS) return false;
  dirty = false;
  rewatch_file();
  return access(path.c_str(), F_OK) == 0;
}

int file_watch::settle_left(uint32_t now) const {
  if (!dirty) return 0;
  uint32_t gone = now - last;
  return gone >= WATCH_SETTLE_MS ? 1 : int(WATCH_SETTLE_MS - gone);
}

void file_watch::wait(int ms) const {
  if (fd < 0) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, ms);
}
