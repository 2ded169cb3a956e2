/*
 * Makes one private directory on the first request, remembers its name in a static pointer, and
 * creates each file inside it.
 */
#include "base/tempfile.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/memory.h"

static char *dir;

static const char *make_dir() {
  if (dir) return dir;
  const char *base = std::getenv("TMPDIR");
  std::string t = std::string(base && *base ? base : "/tmp") + "/orvanta-XXXXXX";
  if (!mkdtemp(t.data())) return nullptr;
  dir = xstrdup(t.c_str());
  return dir;
}

char *temp_create() {
  const char *d = make_dir();
  if (!d) return nullptr;
  std::string t = std::string(d) + "/OXAXXXXXX";
  int fd = mkstemp(t.data());
  if (fd < 0) return nullptr;
  // The caller gets only a name, so the descriptor is closed here; the empty file stays.
  close(fd);
  return xstrdup(t.c_str());
}

const char *temp_dir() { return dir; }

void temp_dir_remove() {
  if (dir) rmdir(dir);
  std::free(dir);
  dir = nullptr;
}
