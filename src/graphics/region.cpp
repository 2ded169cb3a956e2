/*
 * Builds, tests and frees the regions that decide whether a pixel lies in an input area. Both
 * constructors keep x0..y1 as an ordered box, which is the whole test for a rectangle and a quick
 * refusal for a polygon.
 */
#include "graphics/region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

region *region_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  region *r = alloc_zeroed<region>();
  r->x0 = std::min(x0, x1);
  r->y0 = std::min(y0, y1);
  r->x1 = std::max(x0, x1);
  r->y1 = std::max(y0, y1);
  return r;
}

region *region_polygon(const int32_t *xy, int32_t npoints) {
  region *r = alloc_zeroed<region>();
  // With npoints 0 and a zero box this counts as an empty rectangle, which contains no pixel.
  if (npoints <= 0) return r;
  r->npoints = npoints;
  size_t bytes = sizeof(int32_t) * 2 * size_t(npoints);
  r->xy = static_cast<int32_t *>(xmalloc(bytes));
  std::memcpy(r->xy, xy, bytes);
  r->x0 = r->x1 = xy[0];
  r->y0 = r->y1 = xy[1];
  for (int32_t i = 1; i < npoints; i++) {
    r->x0 = std::min(r->x0, xy[2 * i]);
    r->x1 = std::max(r->x1, xy[2 * i]);
    r->y0 = std::min(r->y0, xy[2 * i + 1]);
    r->y1 = std::max(r->y1, xy[2 * i + 1]);
  }
  return r;
}

void region_free(region *r) {
  if (!r) return;
  std::free(r->xy);
  delete r;
}

// The pixel (x, y) is inside when its centre is, counting edge crossings.
bool region_contains(const region *r, int32_t x, int32_t y) {
  if (!r) return false;
  if (!r->npoints) return x >= r->x0 && x < r->x1 && y >= r->y0 && y < r->y1;
  if (r->npoints < 3 || x < r->x0 || x >= r->x1 || y < r->y0 || y >= r->y1) return false;
  // Vertices are whole numbers and the centre lies at a half, so no vertex is level with it and
  // the division below never meets yj == yi.
  double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (int32_t i = 0, j = r->npoints - 1; i < r->npoints; j = i++) {
    double xi = r->xy[2 * i], yi = r->xy[2 * i + 1];
    double xj = r->xy[2 * j], yj = r->xy[2 * j + 1];
    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}
