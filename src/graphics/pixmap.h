// 8-bit palette-indexed off-screen bitmaps. Rows are stored bottom-up: the
// row y pixels from the top starts at (height - 1 - y) * stride.
#pragma once

#include <cstdint>

struct raster_dc;

struct pixmap {
  int stride;          // width raised to a multiple of 4
  int width, height;
  raster_dc *dc;       // the drawing context the bitmap is selected into
  uint8_t *bits;       // row 0 is the bottom row
  void *old_bitmap;    // kept for the record's shape; nothing is selected before
};

// A pixmap cleared to index 0; none for a negative size.
pixmap *pixmap_create(int width, int height);
// With source rows (top-down, `width` bytes apart): row r of the source fills
// row r from the top. A NULL source gives a cleared pixmap.
pixmap *pixmap_create(const uint8_t *rows, int width, int height);
void pixmap_free(pixmap *p);

// Address of pixel (x, y), y counted from the top.
inline uint8_t *pixmap_at(const pixmap *p, int x, int y) {
  return p->bits + (p->height - 1 - y) * p->stride + x;
}
// Row y from the top.
inline uint8_t *pixmap_row(const pixmap *p, int y) {
  return p->bits + (p->height - 1 - y) * p->stride;
}
