// The level list of the rendering cycle: one node per declaration level,
// level 0 first, each with an optional coverage mask.
#pragma once

#include <cstdint>

struct level {
  level *prev, *next;
  uint8_t listid;
  int number;
  uint8_t *mask;      // coverage mask, owned; level 0 has none
};
