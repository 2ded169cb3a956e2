// Free lists for the records that every call makes and releases: frames,
// saved bindings, run-time variables and the records of instantiated code.
//
// A record type opts in with POOLED(T) among its members; `new T{}` then
// takes a released record of the same type when there is one (and still
// zero-fills it), `delete` puts it back. Released records are kept for the
// life of the process. Sanitizer builds use the plain allocator, so that
// use after release and leaks are still found.
#pragma once

#include <cstddef>
#include <new>

template <class T> struct record_pool {
  static inline void *spare;
  static void *take() {
    if (void *p = spare) {
      spare = *static_cast<void **>(p);
      return p;
    }
    return ::operator new(sizeof(T) < sizeof(void *) ? sizeof(void *) : sizeof(T));
  }
  static void give(void *p) {
    if (!p) return;
    *static_cast<void **>(p) = spare;
    spare = p;
  }
};

// Clears n bytes through the C library. For records larger than a few
// cache words the compiler expands an inline clear into a string
// instruction that costs several times as much; the call keeps it a call.
void *zero_fill(void *p, std::size_t n);

// A zero-filled record of a pooled type, for the hottest allocations.
template <class T> T *pool_zeroed() {
#ifdef ORVANTA_ASAN
  return new T{};
#else
  return ::new (zero_fill(record_pool<T>::take(), sizeof(T))) T;
#endif
}

// The same with only the first n bytes cleared, for a record whose later
// members are written before they are read.
template <class T> T *pool_zeroed_head(std::size_t n) {
#ifdef ORVANTA_ASAN
  (void)n;
  return new T{};
#else
  return ::new (zero_fill(record_pool<T>::take(), n)) T;
#endif
}

#ifdef ORVANTA_ASAN
#define POOLED(T)
#else
#define POOLED(T)                                                  \
  static void *operator new(std::size_t) { return record_pool<T>::take(); } \
  static void operator delete(void *p) { record_pool<T>::give(p); }
#endif
