// Rectangles. A `rect` is the stored form: a corner and a size in 32 bits, as
// program values give them (the size may be negative). A `clip_rect` is the
// form rectangles are cut with: left and top inclusive, right and bottom
// exclusive, in 64 bits so that no corner sum overflows.
#pragma once

#include <algorithm>
#include <cstdint>

struct rect {
  int32_t x, y, w, h;
};

struct clip_rect {
  int64_t left, top, right, bottom;

  static clip_rect of(int64_t x, int64_t y, int64_t w, int64_t h) { return {x, y, x + w, y + h}; }
  static clip_rect of(const rect &r) { return of(r.x, r.y, r.w, r.h); }
  static clip_rect sized(int64_t w, int64_t h) { return {0, 0, w, h}; }

  clip_rect intersect(const clip_rect &o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  int64_t width() const { return right - left; }
  int64_t height() const { return bottom - top; }
};
