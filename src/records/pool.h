// Free lists for the records that every call makes and releases: frames,
// saved bindings, run-time variables and the records of instantiated code.
//
// A record type opts in with POOLED(T) among its members; `new T{}` then
// takes a released record of the same type when there is one (and still
// zero-fills it), `delete` puts it back. New records are cut from blocks of
// many, so that each costs its own size and no allocator header; blocks and
// released records are kept for the life of the process. Sanitizer builds
// use the plain allocator, so that use after release and leaks are still
// found.
#pragma once

#include <cstddef>
#include <new>

// A block of n bytes for record_pool, never given back.
void *pool_block(std::size_t n);

template <class T> struct record_pool {
  static constexpr std::size_t size = sizeof(T) < sizeof(void *) ? sizeof(void *) : sizeof(T);
  static constexpr std::size_t per_block = 65536 / size;
  static inline void *spare;
  static inline char *fresh, *fresh_end;
  static void *take() {
    if (void *p = spare) {
      spare = *static_cast<void **>(p);
      return p;
    }
    if (fresh == fresh_end) {
      fresh = static_cast<char *>(pool_block(per_block * size));
      fresh_end = fresh + per_block * size;
    }
    void *p = fresh;
    fresh += size;
    return p;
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
