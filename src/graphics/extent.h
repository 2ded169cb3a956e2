// The extent of a graphic object: the rectangle the renderer redraws and
// tests for visibility, from the object's kind, points, line width, fill,
// picture size or text layout, and parent window.
#pragma once

#include <cstdint>

#include "base/rect.h"

struct text_layout;

struct extent_input {
  uint8_t kind;              // the item kind codes: 5 arc, 13 box, 42 image, ...
  int32_t *points;           // x, y pairs; an image's p1 may be rewritten
  int npoints;
  bool inactive;             // an active attribute whose applied value is 0
  bool has_linewidth;
  int32_t linewidth;
  bool filled;               // a fill attribute with a non-zero value
  int32_t picture_w, picture_h;        // image objects
  const text_layout *layout;           // textobj objects
  const rect *window;           // the parent window's extent, or none
  int32_t window_x, window_y;          // and its origin, its first point
};

// Updates `e`; an inactive object only gets width 0. Width and height may
// come out negative. An unknown kind reports 4161 and leaves `e` alone.
// Coordinates beyond 2^29 from the origin are kept at that distance, so
// that an extent meets the buffers as the true one does and its width fits.
void object_extent(const extent_input *in, rect *e);
// An image's second point level with its first stands for the picture's
// size: the point plus the size, saturated, since it is stored as a point.
int32_t sat_add32(int32_t a, int32_t b);
// The extent from left, top to right, bottom, kept so.
rect extent_of_corners(int64_t l, int64_t t, int64_t r, int64_t b);
