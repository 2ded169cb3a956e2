#include "graphics/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/pixmap.h"
#include "graphics/raster_path.h"

void dc_init(raster_dc *dc, pixmap *target) {
  *dc = raster_dc{};
  dc->target = target;
  dc->pen.style = PS_NULL;
  dc->brush.null = true;
  dc->text_index = 255;
}

void dc_set_clip(raster_dc *dc, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  dc->clipped = true;
  dc->clip = clip_rect{left, top, right, bottom};
}

void dc_clear_clip(raster_dc *dc) { dc->clipped = false; }

clip_rect dc_extent(const raster_dc *dc) {
  clip_rect r = clip_rect::sized(dc->target->width, dc->target->height);
  return dc->clipped ? r.intersect(dc->clip) : r;
}

// The round footprint of a wide pen: the filled ring of a box `width` pixels
// square whose middle pixel (for an even width the one below and right of
// the middle) is the pen's pixel.
struct footprint {
  int width = -1;
  std::vector<int> lo, hi;
};

static const footprint &footprint_of(int width) {
  static footprint f;
  if (f.width == width) return f;
  f.width = width;
  ring_spans(width, width, f.lo, f.hi);
  for (int k = 0; k < width; k++) {
    f.lo[size_t(k)] -= width / 2;
    f.hi[size_t(k)] -= width / 2;
  }
  return f;
}

bool stroke_begin(stroke *s, raster_dc *dc) {
  *s = stroke{};
  s->dc = dc;
  if (dc->pen.style == PS_NULL) return false;
  s->clip = dc_extent(dc);
  if (s->clip.empty()) return false;
  int w = std::clamp(dc->pen.width, 1, int(PEN_MAX_WIDTH));
  s->index = dc->pen.index;
  s->wide = w > 1;
  s->style = s->wide ? PS_SOLID : dc->pen.style;
  s->plain = !s->wide && s->style == PS_SOLID;
  s->up = w / 2;
  s->rows = w;
  if (s->wide) {
    const footprint &f = footprint_of(w);
    s->lo = f.lo.data();
    s->hi = f.hi.data();
  }
  int reach = s->wide ? w : 0;
  s->rx0 = s->clip.left - reach;
  s->ry0 = s->clip.top - reach;
  s->rx1 = s->clip.right + reach;
  s->ry1 = s->clip.bottom + reach;
  return true;
}

static bool pattern_on(int style, uint32_t ph) {
  switch (style) {
    case PS_DASH: return ph % 24 < 18;
    case PS_DOT: return ph % 6 < 3;
    case PS_DASHDOT: {
      uint32_t p = ph % 24;
      return p < 9 || (p >= 15 && p < 18);
    }
    default: return true;
  }
}

void fill_span(raster_dc *dc, int y, int64_t a, int64_t b, uint8_t index) {
  clip_rect c = dc_extent(dc);
  if (c.empty() || y < c.top || y >= c.bottom) return;
  a = std::max<int64_t>(a, c.left);
  b = std::min<int64_t>(b, c.right - 1);
  if (a > b) return;
  std::memset(pixmap_at(dc->target, int(a), y), index, size_t(b - a + 1));
}

static void span(stroke *s, uint8_t *row, int64_t a, int64_t b) {
  a = std::max<int64_t>(a, s->clip.left);
  b = std::min<int64_t>(b, s->clip.right - 1);
  if (a <= b) std::memset(row + a, s->index, size_t(b - a + 1));
}

void stroke_put_styled(stroke *s, int x, int y) {
  if (!s->wide) {
    if (!pattern_on(s->style, s->phase++)) return;
    if (s->clip.contains(x, y))
      *pixmap_at(s->dc->target, x, y) = s->index;
    return;
  }
  if (x < s->rx0 || x >= s->rx1 || y < s->ry0 || y >= s->ry1) {
    s->have_prev = false;
    return;
  }
  // Only what the previous footprint did not cover is written, so a wide
  // pen costs its width per pixel rather than its area.
  int64_t top = int64_t(y) - s->up;
  int k0 = int(std::max<int64_t>(0, s->clip.top - top));
  int k1 = int(std::min<int64_t>(s->rows, s->clip.bottom - top));
  for (int k = k0; k < k1; k++) {
    int yy = int(top + k);
    uint8_t *row = pixmap_row(s->dc->target, yy);
    int64_t a = int64_t(x) + s->lo[k], b = int64_t(x) + s->hi[k];
    int64_t k2 = s->have_prev ? int64_t(yy) - s->py + s->up : -1;
    if (k2 < 0 || k2 >= s->rows) {
      span(s, row, a, b);
      continue;
    }
    int64_t oa = int64_t(s->px) + s->lo[k2], ob = int64_t(s->px) + s->hi[k2];
    if (ob < a || oa > b) {
      span(s, row, a, b);
      continue;
    }
    if (a < oa) span(s, row, a, oa - 1);
    if (b > ob) span(s, row, ob + 1, b);
  }
  s->have_prev = true;
  s->px = x;
  s->py = y;
}

void stroke_skip(stroke *s, uint64_t n) {
  if (n == 0) return;
  s->phase += uint32_t(n);
  s->have_prev = false;
}

static int64_t floor_div(__int128 a, int64_t b) {  // b > 0
  if (a == int64_t(a)) {   // the common case, without a 128-bit division
    int64_t n = int64_t(a), q = n / b;
    return n % b < 0 ? q - 1 : q;
  }
  __int128 q = a / b;
  if ((a % b) < 0) q--;
  return int64_t(q);
}

static void sort_small(int64_t *v, size_t n) {
  for (size_t i = 1; i < n; i++)
    for (size_t j = i; j > 0 && v[j - 1] > v[j]; j--) std::swap(v[j - 1], v[j]);
}

// The line steps along its major axis; the minor coordinate is the exact one
// rounded to the nearest pixel, a half going to the smaller coordinate:
// floor((2 d i + n - 1) / 2n), kept as quotient and remainder.
void line_path(stroke *s, int x0, int y0, int x1, int y1, bool last) {
  int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  bool xmajor = std::llabs(dx) >= std::llabs(dy);
  int64_t n = xmajor ? std::llabs(dx) : std::llabs(dy);
  int64_t count = n + (last ? 1 : 0);
  if (count == 0) return;
  int64_t m0 = xmajor ? x0 : y0, q0 = xmajor ? y0 : x0;
  int64_t d = xmajor ? dy : dx;
  int sm = (xmajor ? dx : dy) < 0 ? -1 : 1;
  // A level or upright line of a plain pen beside the clip puts nothing
  // (a clip cut down to a strip meets the sides of a box it runs along).
  if (s->plain && d == 0 && (q0 < (xmajor ? s->clip.top : s->clip.left) ||
                             q0 >= (xmajor ? s->clip.bottom : s->clip.right))) {
    stroke_skip(s, uint64_t(count));
    return;
  }
  int64_t lo = xmajor ? s->rx0 : s->ry0, hi = xmajor ? s->rx1 : s->ry1;
  if (!s->wide) {
    lo = xmajor ? s->clip.left : s->clip.top;
    hi = xmajor ? s->clip.right : s->clip.bottom;
  }
  int64_t i_lo, i_hi;
  if (sm > 0) {
    i_lo = lo - m0;
    i_hi = hi - m0;
  } else {
    i_lo = m0 - hi + 1;
    i_hi = m0 - lo + 1;
  }
  i_lo = std::max<int64_t>(i_lo, 0);
  i_hi = std::min<int64_t>(i_hi, count);
  if (i_lo >= i_hi) {
    stroke_skip(s, uint64_t(count));
    return;
  }
  stroke_skip(s, uint64_t(i_lo));
  int64_t den = 2 * std::max<int64_t>(n, 1);
  __int128 num = __int128(2) * d * i_lo + (n > 0 ? n - 1 : 0);
  int64_t q = floor_div(num, den);
  int64_t r = int64_t(num - __int128(q) * den);
  auto walk = [&](auto put) {
    for (int64_t i = i_lo; i < i_hi; i++) {
      int64_t m = m0 + sm * i, minor = q0 + q;
      if (xmajor) put(int(m), int(minor));
      else put(int(minor), int(m));
      r += 2 * d;
      if (r >= den) {
        r -= den;
        q++;
      } else if (r < 0) {
        r += den;
        q--;
      }
    }
  };
  if (s->plain) walk([p = plot_of(s)](int x, int y) { p.put(x, y); });
  else walk([s](int x, int y) { stroke_put_styled(s, x, y); });
  stroke_skip(s, uint64_t(count - i_hi));
}

// The smallest k with k * |len| > w * |c|, |len| the segment's length: the
// pen's width across the segment on one axis, one more than its whole part.
static int64_t width_part(int64_t w, int64_t c, __int128 len2) {
  __int128 want = __int128(w) * w * c * c;
  double est = double(w) * double(c < 0 ? -c : c) / std::sqrt(double(len2));
  int64_t k = std::max<int64_t>(0, int64_t(est) - 1);
  while (__int128(k) * k * len2 <= want) k++;
  while (k > 1 && __int128(k - 1) * (k - 1) * len2 > want) k--;
  return k;
}

// The body of a wide segment: a parallelogram along it whose two sides stand
// off by the pen's width across the segment (exactly the width for a level or
// upright segment), split with the larger half on the side of positive x
// (for a level segment, of positive y); filled like a polygon.
void wide_body(stroke *s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  int64_t dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  int64_t px = dy, py = -dx;
  if (px < 0 || (px == 0 && py < 0)) {
    px = -px;
    py = -py;
  }
  __int128 len2 = __int128(dx) * dx + __int128(dy) * dy;
  int64_t w = s->rows;
  int64_t wx = 0, wy = 0;
  if (px == 0) wy = w;
  else if (py == 0) wx = w;
  else {
    wx = width_part(w, px, len2);
    wy = width_part(w, py, len2);
  }
  int64_t sy = py < 0 ? -1 : 1;
  int64_t ax = (wx + 1) / 2, ay = sy * ((wy + 1) / 2), bx = -(wx / 2), by = -sy * (wy / 2);
  int64_t pt[4][2] = {{x0 + ax, y0 + ay}, {x1 + ax, y1 + ay}, {x1 + bx, y1 + by}, {x0 + bx, y0 + by}};
  int64_t top = pt[0][1], bottom = pt[0][1];
  for (auto &p : pt) {
    top = std::min(top, p[1]);
    bottom = std::max(bottom, p[1]);
  }
  top = std::max<int64_t>(top, s->clip.top);
  bottom = std::min<int64_t>(bottom, s->clip.bottom);
  for (int64_t y = top; y < bottom; y++) {
    int64_t cross[4];
    int n = 0;
    for (int i = 0; i < 4; i++) {
      int64_t ax_ = pt[i][0], ay_ = pt[i][1], bx_ = pt[(i + 1) % 4][0], by_ = pt[(i + 1) % 4][1];
      if (ay_ == by_) continue;
      if (ay_ > by_) {
        std::swap(ax_, bx_);
        std::swap(ay_, by_);
      }
      if (y < ay_ || y >= by_) continue;
      __int128 num = __int128(y - ay_) * (bx_ - ax_);
      cross[n++] = ax_ - floor_div(-num, by_ - ay_);
    }
    sort_small(cross, size_t(n));
    uint8_t *row = pixmap_row(s->dc->target, int(y));
    for (int k = 0; k + 1 < n; k += 2) span(s, row, cross[k], cross[k + 1] - 1);
  }
}

// A line of the pen: one pixel wide, the pixels from the start up to the
// end; wide, the body with a round cap at each end.
void stroke_line(stroke *s, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (!s->wide) {
    line_path(s, int(x0), int(y0), int(x1), int(y1), false);
    return;
  }
  stroke_put(s, int(x0), int(y0));
  stroke_put(s, int(x1), int(y1));
  wide_body(s, x0, y0, x1, y1);
}

void r_move_to(raster_dc *dc, int x, int y) {
  dc->cur_x = x;
  dc->cur_y = y;
}

void r_line_to(raster_dc *dc, int x, int y) {
  stroke s;
  if (stroke_begin(&s, dc)) stroke_line(&s, dc->cur_x, dc->cur_y, x, y);
  dc->cur_x = x;
  dc->cur_y = y;
}

void r_set_pixel(raster_dc *dc, int x, int y, uint8_t index) {
  if (dc_extent(dc).contains(x, y)) *pixmap_at(dc->target, x, y) = index;
}

static void fill_rect(raster_dc *dc, int64_t l, int64_t t, int64_t r, int64_t b, uint8_t index) {
  clip_rect c = dc_extent(dc);
  if (c.empty()) return;
  t = std::max<int64_t>(t, c.top);
  b = std::min<int64_t>(b, c.bottom);
  l = std::max<int64_t>(l, c.left);
  r = std::min<int64_t>(r, c.right);
  if (l >= r) return;
  for (int64_t y = t; y < b; y++) std::memset(pixmap_at(dc->target, int(l), int(y)), index, size_t(r - l));
}

void r_rectangle(raster_dc *dc, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return;
  bool pen = dc->pen.style != PS_NULL;
  if (!dc->brush.null) {
    if (pen) fill_rect(dc, int64_t(l) + 1, int64_t(t) + 1, int64_t(r) - 1, int64_t(b) - 1, dc->brush.index);
    else fill_rect(dc, l, t, int64_t(r) - 1, int64_t(b) - 1, dc->brush.index);
  }
  stroke s;
  if (!stroke_begin(&s, dc)) return;
  int R = r - 1, B = b - 1;
  if (l == R && t == B && !s.wide) return;  // one pixel: no length to draw
  // One pattern all the way round, from the top-right corner leftwards; a box
  // one pixel wide or high is gone over there and back.
  stroke_line(&s, R, t, l, t);
  stroke_line(&s, l, t, l, B);
  stroke_line(&s, l, B, R, B);
  stroke_line(&s, R, B, R, t);
}

namespace {

struct edge {
  int ax, ay, bx, by;   // ay < by
};

// An edge of fill_even_odd from the row it starts on, crossing row y at
// x = ax + ceil((y - ay) (bx - ax) / (by - ay)): kept as the crossing and a
// remainder, stepped a row at a time without a division.
struct walk {
  int64_t by, height;
  int64_t x, rem;       // rem = (x - ax) height - (y - ay) (bx - ax), in [0, height)
  int64_t step, carry;  // bx - ax = step height + carry, 0 <= carry < height
};

walk walk_from(const edge &e, int64_t y) {
  int64_t dx = int64_t(e.bx) - e.ax, dy = int64_t(e.by) - e.ay;
  walk w{e.by, dy, e.ax, 0, 0, 0};
  if (y > e.ay) {   // started above the clip
    __int128 num = __int128(y - e.ay) * dx;
    int64_t q = -floor_div(-num, dy);
    w.x += q;
    w.rem = int64_t(__int128(q) * dy - num);
  }
  if (dy > 1) {   // most edges of a ring end on their first row
    w.step = floor_div(dx, dy);
    w.carry = dx - w.step * dy;
  }
  return w;
}

void walk_next(walk &w) {
  w.x += w.step;
  w.rem -= w.carry;
  if (w.rem < 0) {
    w.rem += w.height;
    w.x++;
  }
}

// Crossings of a row: few but for odd polygons.
void sort_crossings(std::vector<int64_t> &c) {
  if (c.size() == 2) {
    int64_t a = c[0], b = c[1];
    c[0] = std::min(a, b);
    c[1] = std::max(a, b);
  } else if (c.size() > 16) {
    std::sort(c.begin(), c.end());
  } else {
    sort_small(c.data(), c.size());
  }
}

}  // namespace

// Even-odd fill: pixel (x, y) is set when the integer point is inside. Edges
// enter a short active list at their top row and leave it at their bottom,
// so a ring of many tiny edges costs little per row.
void even_odd_spans(const int *xy, int n, int64_t y0, int64_t y1, std::vector<row_span> &out) {
  out.clear();
  if (n < 3) return;
  static thread_local std::vector<edge> edges;
  static thread_local std::vector<walk> active;
  static thread_local std::vector<int64_t> cross;
  edges.clear();
  for (int i = 0; i < n; i++) {
    int j = i + 1 == n ? 0 : i + 1;
    int ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
    if (ay == by) continue;
    if (ay > by) {
      std::swap(ax, bx);
      std::swap(ay, by);
    }
    if (by <= y0 || ay >= y1) continue;
    edges.push_back({ax, ay, bx, by});
  }
  std::sort(edges.begin(), edges.end(), [](const edge &a, const edge &b) { return a.ay < b.ay; });
  active.clear();
  size_t next = 0;
  int64_t y = edges.empty() ? y1 : std::max<int64_t>(edges[0].ay, y0);
  for (; y < y1 && (next < edges.size() || !active.empty()); y++) {
    while (next < edges.size() && edges[next].ay <= y) active.push_back(walk_from(edges[next++], y));
    cross.clear();
    size_t keep = 0;
    for (size_t k = 0; k < active.size(); k++) {
      walk &w = active[k];
      if (w.by <= y) continue;
      cross.push_back(w.x);
      walk_next(w);
      if (keep != k) active[keep] = w;
      keep++;
    }
    active.resize(keep);
    sort_crossings(cross);
    for (size_t k = 0; k + 1 < cross.size(); k += 2)
      if (cross[k] < cross[k + 1]) out.push_back({y, cross[k], cross[k + 1] - 1});
    if (active.empty() && next < edges.size()) y = std::max<int64_t>(y, edges[next].ay - 1);
  }
}

// n bytes at d: the short runs of outlines as two overlapping stores, not a
// call.
static inline void put_run(uint8_t *d, int64_t n, uint8_t index) {
  if (n >= 4 && n <= 8) {
    uint32_t v = 0x01010101u * index;
    std::memcpy(d, &v, 4);
    std::memcpy(d + n - 4, &v, 4);
  } else if (n >= 2 && n < 4) {
    uint16_t v = uint16_t(0x0101u * index);
    std::memcpy(d, &v, 2);
    std::memcpy(d + n - 2, &v, 2);
  } else if (n == 1) {
    *d = index;
  } else {
    std::memset(d, index, size_t(n));
  }
}

void fill_spans(raster_dc *dc, const std::vector<row_span> &v, int64_t dx, int64_t dy, uint8_t index,
                int64_t w, int64_t h) {
  clip_rect c = dc_extent(dc);
  if (c.empty()) return;
  const pixmap *t = dc->target;
  uint8_t *top = pixmap_row(t, 0);
  int64_t down = -int64_t(t->stride);
  if (w >= 0 && dx >= c.left && dy >= c.top && dx + w <= c.right && dy + h <= c.bottom) {
    for (const row_span &p : v) put_run(top + (p.y + dy) * down + p.a + dx, p.b - p.a + 1, index);
    return;
  }
  for (const row_span &p : v) {
    int64_t y = p.y + dy;
    if (y < c.top || y >= c.bottom) continue;
    int64_t a = std::max<int64_t>(p.a + dx, c.left), b = std::min<int64_t>(p.b + dx, c.right - 1);
    if (a <= b) put_run(top + y * down + a, b - a + 1, index);
  }
}

void fill_even_odd(raster_dc *dc, const int *xy, int n, uint8_t index) {
  clip_rect c = dc_extent(dc);
  if (n < 3 || c.empty()) return;
  static thread_local std::vector<row_span> spans;
  even_odd_spans(xy, n, c.top, c.bottom, spans);
  fill_spans(dc, spans, 0, 0, index);
}

void r_polygon(raster_dc *dc, const int *xy, int npoints) {
  if (npoints < 2) return;
  if (!dc->brush.null) fill_even_odd(dc, xy, npoints, dc->brush.index);
  stroke s;
  if (!stroke_begin(&s, dc)) return;
  for (int i = 0; i < npoints; i++) {
    int j = (i + 1) % npoints;
    stroke_line(&s, xy[2 * i], xy[2 * i + 1], xy[2 * j], xy[2 * j + 1]);
  }
}

// Ternary raster operations without a pattern: bit k of the operation's index
// byte, k = 2 S + D, is the result for source bit S and destination bit D.
static inline uint8_t rop_apply(uint8_t code, uint8_t s, uint8_t d) {
  uint8_t out = 0;
  if (code & 1) out |= uint8_t(~s & ~d);
  if (code & 2) out |= uint8_t(~s & d);
  if (code & 4) out |= uint8_t(s & ~d);
  if (code & 8) out |= uint8_t(s & d);
  return out;
}

// memmove of one row; a short one as two overlapping fixed-size moves, each
// a single load and store, both loads first.
static inline void row_move(uint8_t *d, const uint8_t *s, size_t n) {
  if (n > 32) {
    std::memmove(d, s, n);
  } else if (n >= 16) {
    uint8_t a[16], b[16];
    std::memcpy(a, s, 16);
    std::memcpy(b, s + n - 16, 16);
    std::memcpy(d, a, 16);
    std::memcpy(d + n - 16, b, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    uint8_t a[3];
    for (size_t j = 0; j < n; j++) a[j] = s[j];
    for (size_t j = 0; j < n; j++) d[j] = a[j];
  }
}

void r_bit_blt(pixmap *dst, int x, int y, int w, int h, const pixmap *src, int sx, int sy,
               uint32_t rop) {
  if (!dst || !src) return;
  int64_t X = x, Y = y, W = w, H = h, SX = sx, SY = sy;
  if (X < 0) { SX -= X; W += X; X = 0; }
  if (Y < 0) { SY -= Y; H += Y; Y = 0; }
  if (SX < 0) { X -= SX; W += SX; SX = 0; }
  if (SY < 0) { Y -= SY; H += SY; SY = 0; }
  W = std::min({W, dst->width - X, src->width - SX});
  H = std::min({H, dst->height - Y, src->height - SY});
  if (W <= 0 || H <= 0) return;
  uint8_t code = uint8_t(rop >> 16);
  // Rows of one pixmap copied onto itself go in the order that reads each
  // source row before it is overwritten.
  bool down = !(dst == src && Y > SY);
  if (code == 0xCC) {
    int64_t first = down ? 0 : H - 1;
    uint8_t *d = pixmap_at(dst, int(X), int(Y + first));
    const uint8_t *s = pixmap_at(src, int(SX), int(SY + first));
    // Rows from the top lie downwards in memory.
    ptrdiff_t dstep = down ? -ptrdiff_t(dst->stride) : dst->stride;
    ptrdiff_t sstep = down ? -ptrdiff_t(src->stride) : src->stride;
    for (int64_t k = 0; k < H; k++, d += dstep, s += sstep) row_move(d, s, size_t(W));
    return;
  }
  for (int64_t k = 0; k < H; k++) {
    int64_t i = down ? k : H - 1 - k;
    uint8_t *d = pixmap_at(dst, int(X), int(Y + i));
    const uint8_t *s = pixmap_at(src, int(SX), int(SY + i));
    switch (code) {
      case 0x88: for (int64_t j = 0; j < W; j++) d[j] &= s[j]; break;
      case 0xEE: for (int64_t j = 0; j < W; j++) d[j] |= s[j]; break;
      case 0x22: for (int64_t j = 0; j < W; j++) d[j] &= uint8_t(~s[j]); break;
      default:
        if (dst == src && X > SX) {
          for (int64_t j = W - 1; j >= 0; j--) d[j] = rop_apply(code, s[j], d[j]);
        } else {
          for (int64_t j = 0; j < W; j++) d[j] = rop_apply(code, s[j], d[j]);
        }
    }
  }
}

void r_pat_blt(pixmap *dst, int x, int y, int w, int h, uint32_t rop) {
  if (!dst) return;
  int64_t X0 = std::max<int64_t>(x, 0), Y0 = std::max<int64_t>(y, 0);
  int64_t X1 = std::min<int64_t>(int64_t(x) + w, dst->width);
  int64_t Y1 = std::min<int64_t>(int64_t(y) + h, dst->height);
  if (X0 >= X1) return;
  uint8_t v = rop == WHITENESS ? 255 : 0;
  for (int64_t yy = Y0; yy < Y1; yy++)
    std::memset(pixmap_at(dst, int(X0), int(yy)), v, size_t(X1 - X0));
}
