// The region of an input area: the rectangle from p0 (inclusive) to p1
// (exclusive) with two points, otherwise the polygon through all points,
// in order, filled by the alternate (even-odd) rule. Coordinates are those
// of the area's points: relative to the parent window's p0 when the area
// belongs to a window.
#pragma once

#include <cstdint>

struct region {
  int32_t npoints;        // 0 for a rectangle
  int32_t *xy;            // polygon: x, y pairs
  int32_t x0, y0, x1, y1; // the rectangle, or the polygon's bounding box
};

region *region_rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
region *region_polygon(const int32_t *xy, int32_t npoints);
void region_free(region *r);
bool region_contains(const region *r, int32_t x, int32_t y);
