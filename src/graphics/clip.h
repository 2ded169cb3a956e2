// A clip rectangle: left and top inclusive, right and bottom exclusive, in
// 64 bits so that no corner sum overflows.
#pragma once

#include <algorithm>
#include <cstdint>

struct clip_rect {
  int64_t left, top, right, bottom;

  static clip_rect of(int64_t x, int64_t y, int64_t w, int64_t h) { return {x, y, x + w, y + h}; }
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
