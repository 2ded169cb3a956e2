// The one hash of names, for the lexer's identifier table and the lookups of
// declarations by name: FNV-1a over every byte.
#pragma once

#include <cstddef>
#include <cstring>

inline size_t name_hash(const char *s, size_t n) {
  size_t h = static_cast<size_t>(14695981039346656037ull);
  for (size_t i = 0; i < n; i++)
    h = (h ^ static_cast<unsigned char>(s[i])) * static_cast<size_t>(1099511628211ull);
  return h;
}

inline size_t name_hash(const char *s) { return name_hash(s, std::strlen(s)); }
