// Inside the rasteriser: a stroke walks a pixel path in order and puts each
// pixel with the pen (the dash pattern for one-pixel pens, a round footprint
// for wide ones), cut to the clip rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixmap.h"
#include "graphics/raster.h"

struct stroke {
  raster_dc *dc;
  int style;
  bool wide;
  bool plain;                     // one pixel wide and solid
  uint8_t index;
  int up, rows;                   // footprint rows run from -up to rows - up - 1
  const int *lo, *hi;             // footprint columns of each row (one cached
                                  // table: one stroke at a time)
  uint32_t phase;                 // pixels of the pattern gone by
  bool have_prev;
  int px, py;
  clip_rect clip;                 // the clip cut to the pixmap
  int64_t rx0, ry0, rx1, ry1;     // where a path pixel can still touch it
};

// False when nothing can be drawn (null pen or empty clip).
bool stroke_begin(stroke *s, raster_dc *dc);
// A plain pen's pixels, cut to the clip. Held by value in a loop it keeps
// its fields in registers, where a pixel store could alias the stroke's.
struct plot {
  uint8_t *top;            // row 0
  int64_t down;            // from a row to the next one down (rows are stored bottom-up)
  clip_rect clip;
  uint8_t index;
  void put(int x, int y) const {
    if (clip.contains(x, y)) top[int64_t(y) * down + x] = index;
  }
};
inline plot plot_of(const stroke *s) {
  const pixmap *p = s->dc->target;
  return plot{pixmap_row(p, 0), -int64_t(p->stride), s->clip, s->index};
}
// Puts one path pixel: a plain pen's here, the others' out of line.
void stroke_put_styled(stroke *s, int x, int y);
inline void stroke_put(stroke *s, int x, int y) {
  if (s->plain) plot_of(s).put(x, y);
  else stroke_put_styled(s, x, y);
}
void stroke_skip(stroke *s, uint64_t n);
// A line with the pen: one pixel wide it leaves out the end point; wide it
// is the body of wide_body with a round cap at each end.
void stroke_line(stroke *s, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
void wide_body(stroke *s, int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The pixels from (x0, y0) towards (x1, y1), the end point only when `last`.
void line_path(stroke *s, int x0, int y0, int x1, int y1, bool last);
// The first and last column of the ellipse's ring in each row of a w by h
// box, relative to the box (its cost grows with w + h).
void ring_spans(int w, int h, std::vector<int> &lo, std::vector<int> &hi);
// Whether arcs and pies of small boxes drawn in one index with a plain pen
// reuse the kept pixels of their size and rays (else each is stroked pixel
// by pixel, as the kept pixels are made).
extern bool keep_arc_shapes;
// The clip rectangle cut to the pixmap.
clip_rect dc_extent(const raster_dc *dc);
void fill_span(raster_dc *dc, int y, int64_t a, int64_t b, uint8_t index);  // a..b inclusive
// Even-odd fill of a polygon of n points (x, y pairs) with the brush's rule.
void fill_even_odd(raster_dc *dc, const int *xy, int n, uint8_t index);
// The same fill as the pixels a..b of rows y, for rows y0 to y1 - 1 and not
// cut across; moved by whole pixels it is the fill of the moved polygon.
struct row_span {
  int64_t y, a, b;
};
void even_odd_spans(const int *xy, int n, int64_t y0, int64_t y1, std::vector<row_span> &out);
// Puts the spans moved by (dx, dy), cut to the clip. Spans known to lie in
// the w by h box at (0, 0) are not cut one by one when the moved box is
// inside the clip.
void fill_spans(raster_dc *dc, const std::vector<row_span> &v, int64_t dx, int64_t dy, uint8_t index,
                int64_t w = -1, int64_t h = -1);
