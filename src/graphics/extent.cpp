/*
 * Computes the rectangle a graphic object covers. object_extent finds the corners by kind, moves
 * them by the parent window's origin and cuts them at its right and bottom edges, all in 64 bits;
 * extent_of_corners then narrows the result to 32.
 */
#include "graphics/extent.h"

#include <algorithm>

#include "base/messages.h"
#include "graphics/text.h"

enum : uint8_t { ARC = 5, BOX = 13, IMAGE = 42, LINE = 49, POINT = 65, POLYGON = 67, TEXTOBJ = 81 };

// Corners are computed in 64 bits and kept within FAR of the origin: every
// buffer lies well inside, so a kept extent meets a buffer where the true
// one does, and its width and height (up to 2 FAR) fit in 32 bits.
enum : int64_t { FAR = int64_t(1) << 29 };
static int64_t keep(int64_t v) { return std::clamp<int64_t>(v, -FAR, FAR); }

// Clamping comes before the subtraction: corners at -2^30 and 2^30 become -2^29 and 2^29, a width
// of 2^30.
rect extent_of_corners(int64_t l, int64_t t, int64_t r, int64_t b) {
  l = keep(l), t = keep(t), r = keep(r), b = keep(b);
  return {int32_t(l), int32_t(t), int32_t(r - l), int32_t(b - t)};
}

int32_t sat_add32(int32_t a, int32_t b) {
  return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// A point the object lacks reads as 0 instead of past the array.
static int32_t px(const extent_input *in, int i) { return i < in->npoints ? in->points[2 * i] : 0; }
static int32_t py(const extent_input *in, int i) { return i < in->npoints ? in->points[2 * i + 1] : 0; }

void object_extent(const extent_input *in, rect *e) {
  if (in->inactive) {
    e->w = 0;
    return;
  }
  // Half the line width rounded up, so 5 gives 3; a filled object, or one without a line width,
  // gets the 1 below.
  int64_t m = in->has_linewidth && !in->filled ? (int64_t(in->linewidth) + 1) / 2 : 0;
  if (m == 0) m = 1;
  int64_t l, t, r, b;
  switch (in->kind) {
    case ARC:
    case BOX: {
      int64_t x0 = px(in, 0), y0 = py(in, 0), x1 = px(in, 1), y1 = py(in, 1);
      // The margin goes outwards whichever way the points run: 10 to 20 with margin 1 gives 9 to
      // 21, and 20 to 10 gives 21 to 9, width -12.
      if (x0 < x1) l = x0 - m, r = x1 + m;
      else l = x0 + m, r = x1 - m;
      if (y0 < y1) t = y0 - m, b = y1 + m;
      else t = y0 + m, b = y1 - m;
      break;
    }
    case IMAGE:
      l = px(in, 0);
      t = py(in, 0);
      if (in->npoints < 2) {
        r = l + in->picture_w;
        b = t + in->picture_h;
      } else {
        // Written back into the caller's points, each axis on its own: x 10 twice with a picture
        // 32 wide makes the second x 42.
        if (in->points[2] == l) in->points[2] = sat_add32(int32_t(l), in->picture_w);
        if (in->points[3] == t) in->points[3] = sat_add32(int32_t(t), in->picture_h);
        r = in->points[2];
        b = in->points[3];
      }
      break;
    case LINE:
    case POINT:
    case POLYGON: {
      l = r = px(in, 0);
      t = b = py(in, 0);
      for (int i = 1; i < in->npoints; i++) {
        l = std::min<int64_t>(l, in->points[2 * i]);
        r = std::max<int64_t>(r, in->points[2 * i]);
        t = std::min<int64_t>(t, in->points[2 * i + 1]);
        b = std::max<int64_t>(b, in->points[2 * i + 1]);
      }
      l -= m;
      t -= m;
      r += m;
      b += m;
      break;
    }
    case TEXTOBJ: {
      if (!in->layout) return;
      layout_extent(in->layout, px(in, 0), py(in, 0), &l, &t, &r, &b);
      break;
    }
    default:
      report(MSG_ERROR, msg(4161));
      return;
  }
  if (in->window) {
    l += in->window_x;
    t += in->window_y;
    r += in->window_x;
    b += in->window_y;
    const rect &w = *in->window;
    // Left and top are not cut, so an object starting at 120 in a window ending at 100 gets width
    // -20.
    r = std::min(r, int64_t(w.x) + w.w);
    b = std::min(b, int64_t(w.y) + w.h);
  }
  *e = extent_of_corners(l, t, r, b);
}
