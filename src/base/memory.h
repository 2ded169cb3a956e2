// Allocation that never returns NULL: running out of memory is message 4097
// at level 2, which ends the process with code 1.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

void memory_init();                        // installs the new-handler
[[noreturn]] void out_of_memory();

void *xmalloc(size_t n);                   // zero-filled
void *xrealloc(void *p, size_t n);
char *xstrdup(const char *s);              // NULL gives NULL
char *xstrndup(const char *s, size_t n);

// Records are allocated zero-filled; `delete` frees them.
template <class T> T *alloc_zeroed() { return new T{}; }

// A heap text owned across several exits (the edges only: records keep
// their pools and lists).
struct free_deleter {
  void operator()(void *p) const { std::free(p); }
};
using owned_text = std::unique_ptr<char, free_deleter>;
