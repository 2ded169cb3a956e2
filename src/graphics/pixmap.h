// 8-bit palette-indexed off-screen bitmaps. Rows are stored bottom-up.
#pragma once

#include <cstdint>

struct pixmap {
  int width, height;
  int stride;       // bytes per row, a multiple of 4
  uint8_t *bits;    // row 0 is the bottom row
};

pixmap *pixmap_create(int width, int height);  // cleared to index 0
void pixmap_free(pixmap *p);

// Address of pixel (x, y), y counted from the top.
inline uint8_t *pixmap_at(const pixmap *p, int x, int y) {
  return p->bits + (p->height - 1 - y) * p->stride + x;
}
