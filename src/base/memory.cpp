/*
 * Wraps the C allocator so that running out of memory ends the process instead of reaching the
 * caller.
 */
#include "base/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/messages.h"

void out_of_memory() {
  static bool inside;
  if (inside) std::_Exit(1);  // the report itself could not allocate
  inside = true;
  report(MSG_FATAL, load_message(4097, nullptr));
  std::_Exit(1);
}

void memory_init() { std::set_new_handler([] { out_of_memory(); }); }

void *xmalloc(size_t n) {
  // A size of 0 still asks for one byte, so NULL can only mean failure.
  void *p = std::calloc(n ? n : 1, 1);
  if (!p) out_of_memory();
  return p;
}

void *xrealloc(void *p, size_t n) {
  void *q = std::realloc(p, n ? n : 1);
  if (!q) out_of_memory();
  return q;
}

char *xstrndup(const char *s, size_t n) {
  if (!s) return nullptr;
  // The zero fill already supplies the terminator at d[n].
  char *d = static_cast<char *>(xmalloc(n + 1));
  std::memcpy(d, s, n);
  return d;
}

char *xstrdup(const char *s) { return s ? xstrndup(s, std::strlen(s)) : nullptr; }
