// Arcs and pies: the ring of pixels of the ellipse inscribed in the box
// (normalised like Rectangle's, so it touches the box's first and last
// columns and rows), walked counter-clockwise on screen from the first ray
// to the second. Boxes too large to step through pixel by pixel are sampled
// near the clip instead.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "graphics/pixmap.h"
#include "graphics/raster.h"
#include "graphics/raster_path.h"

namespace {

// Angles are pseudo-angles in [0, 4): monotone in the true angle, a half
// turn apart for opposite directions, and far cheaper than atan2.
constexpr double TURN = 4.0;

double pseudo_angle(double x, double y) {
  double s = std::fabs(x) + std::fabs(y);
  if (s == 0) return 0;
  if (y >= 0) return x >= 0 ? y / s : 1 - x / s;
  return x < 0 ? 2 - y / s : 3 + x / s;
}

struct ring_pixel {
  double angle;  // from the first ray, counter-clockwise, in [0, TURN)
  int x, y;
};

// The ellipse in doubled coordinates: centre (cx2, cy2) / 2, half axes
// a2 / 2 and b2 / 2.
struct ellipse {
  int64_t l, t, r, b;        // inclusive pixel box
  int64_t cx2, cy2, a2, b2;
  bool flat;                 // one pixel wide or high
};

ellipse make_ellipse(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  ellipse e{};
  e.l = l;
  e.t = t;
  e.r = int64_t(r) - 1;
  e.b = int64_t(b) - 1;
  e.cx2 = e.l + e.r;
  e.cy2 = e.t + e.b;
  e.a2 = e.r - e.l;
  e.b2 = e.b - e.t;
  e.flat = e.a2 == 0 || e.b2 == 0;
  return e;
}

// The parametric angle of a point (doubled offsets from the centre); a point
// at the centre counts as east.
double param(const ellipse &e, double dx2, double dy2) {
  double a = e.flat ? 1 : double(e.a2), b = e.flat ? 1 : double(e.b2);
  return pseudo_angle(dx2 * b, -dy2 * a);
}

// Rounding away from the centre on an exact half keeps the ring symmetric.
int64_t round_low(double v) { return int64_t(std::ceil(v - 0.5)); }
int64_t round_high(double v) { return int64_t(std::floor(v + 0.5)); }

// The ring's pixels: sampled by column where the curve is flatter than 45
// degrees and by row where it is steeper. `lim` bounds the work for boxes far
// larger than the clip (the dash phase then counts only pixels near it).
void ring(const ellipse &e, const int64_t lim[4], std::vector<ring_pixel> &out) {
  double a = e.a2 / 2.0, b = e.b2 / 2.0, cx = e.cx2 / 2.0, cy = e.cy2 / 2.0;
  double diag = std::sqrt(a * a + b * b);
  double xs = diag > 0 ? a * a / diag + 0.5 : 0, ys = diag > 0 ? b * b / diag + 0.5 : 0;
  int64_t c0 = std::max<int64_t>({e.l, int64_t(std::floor(cx - xs)), lim[0]});
  int64_t c1 = std::min<int64_t>({e.r, int64_t(std::ceil(cx + xs)), lim[2] - 1});
  for (int64_t x = c0; x <= c1; x++) {
    double u = a > 0 ? (x - cx) / a : 0;
    double v = std::sqrt(std::max(0.0, 1 - u * u));
    out.push_back({0, int(x), int(round_low(cy - b * v))});
    out.push_back({0, int(x), int(round_high(cy + b * v))});
  }
  int64_t r0 = std::max<int64_t>({e.t, int64_t(std::floor(cy - ys)), lim[1]});
  int64_t r1 = std::min<int64_t>({e.b, int64_t(std::ceil(cy + ys)), lim[3] - 1});
  for (int64_t y = r0; y <= r1; y++) {
    double w = b > 0 ? (y - cy) / b : 0;
    double v = std::sqrt(std::max(0.0, 1 - w * w));
    out.push_back({0, int(round_low(cx - a * v)), int(y)});
    out.push_back({0, int(round_high(cx + a * v)), int(y)});
  }
}

struct sweep {
  double start, span;   // parametric, span 2 pi for the whole ellipse
  double sx, sy, ex, ey; // ray vectors in parametric space
  bool full;
};

sweep make_sweep(const ellipse &e, int xs, int ys, int xe, int ye) {
  sweep w{};
  double dxs = 2.0 * xs - e.cx2, dys = 2.0 * ys - e.cy2;
  double dxe = 2.0 * xe - e.cx2, dye = 2.0 * ye - e.cy2;
  if (dxs == 0 && dys == 0) dxs = 1;
  if (dxe == 0 && dye == 0) dxe = 1;
  // Equal rays (the same direction) give the whole ellipse.
  w.full = dxs * dye - dys * dxe == 0 && dxs * dxe + dys * dye > 0;
  w.start = param(e, dxs, dys);
  double end = param(e, dxe, dye);
  w.span = w.full ? TURN : std::fmod(end - w.start + TURN, TURN);
  double a = e.flat ? 1 : double(e.a2), b = e.flat ? 1 : double(e.b2);
  w.sx = dxs * b;
  w.sy = -dys * a;
  w.ex = dxe * b;
  w.ey = -dye * a;
  return w;
}

// The arc's pixels in the order of the curve.
void arc_pixels(const ellipse &e, const sweep &w, const stroke &s, std::vector<ring_pixel> &px) {
  int64_t lim[4] = {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX};
  if (e.a2 + e.b2 > (int64_t(1) << 14)) {
    lim[0] = s.rx0;
    lim[1] = s.ry0;
    lim[2] = s.rx1;
    lim[3] = s.ry1;
  }
  ring(e, lim, px);
  for (ring_pixel &p : px) {
    double t = param(e, 2.0 * p.x - e.cx2, 2.0 * p.y - e.cy2);
    p.angle = t < w.start ? t - w.start + TURN : t - w.start;
  }
  std::sort(px.begin(), px.end(), [](const ring_pixel &a, const ring_pixel &b) {
    if (a.angle != b.angle) return a.angle < b.angle;
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  px.erase(std::unique(px.begin(), px.end(),
                       [](const ring_pixel &a, const ring_pixel &b) { return a.x == b.x && a.y == b.y; }),
           px.end());
  if (!w.full)
    px.erase(std::remove_if(px.begin(), px.end(),
                            [&](const ring_pixel &p) { return p.angle > w.span + 1e-9; }),
             px.end());
}

bool in_sweep(const sweep &w, double px, double py) {
  if (w.full) return true;
  double cs = w.sx * py - w.sy * px;   // start ray to point
  double ce = px * w.ey - py * w.ex;   // point to end ray
  if (w.span <= TURN / 2) return cs >= 0 && ce >= 0;
  return !(cs < 0 && ce < 0);
}

void fill_pie(raster_dc *dc, const ellipse &e, const sweep &w, uint8_t index) {
  clip_rect c = dc_extent(dc);
  if (c.empty()) return;
  double a = e.a2 / 2.0, b = e.b2 / 2.0, cx = e.cx2 / 2.0, cy = e.cy2 / 2.0;
  double pa = e.flat ? 1 : double(e.a2), pb = e.flat ? 1 : double(e.b2);
  int64_t t = std::max<int64_t>(e.t, c.top), bot = std::min<int64_t>(e.b, c.bottom - 1);
  for (int64_t y = t; y <= bot; y++) {
    double v = b > 0 ? (y - cy) / b : 0;
    double half = a * std::sqrt(std::max(0.0, 1 - v * v));
    int64_t xa = std::max<int64_t>(int64_t(std::ceil(cx - half - 1e-9)), c.left);
    int64_t xb = std::min<int64_t>(int64_t(std::floor(cx + half + 1e-9)), c.right - 1);
    if (w.full) {
      fill_span(dc, int(y), xa, xb, index);
      continue;
    }
    double qy = -(2.0 * y - e.cy2) * pa;
    uint8_t *row = pixmap_row(dc->target, int(y));
    for (int64_t x = xa; x <= xb; x++)
      if (in_sweep(w, (2.0 * x - e.cx2) * pb, qy)) row[x] = index;
  }
}

// Boxes too large to step through: the ring is sampled near the clip only.
void huge_arc_or_pie(raster_dc *dc, bool pie, int l, int t, int r, int b, int xs, int ys, int xe,
                     int ye) {
  ellipse e = make_ellipse(l, t, r, b);
  sweep w = make_sweep(e, xs, ys, xe, ye);
  if (pie && !dc->brush.null) fill_pie(dc, e, w, dc->brush.index);
  stroke s;
  if (!stroke_begin(&s, dc)) return;
  std::vector<ring_pixel> px;
  arc_pixels(e, w, s, px);
  for (const ring_pixel &p : px) stroke_put(&s, p.x, p.y);
  if (!pie || w.full || px.empty()) return;
  int cx = int((e.cx2 - (e.cx2 & 1)) / 2), cy = int((e.cy2 - (e.cy2 & 1)) / 2);
  line_path(&s, px.back().x, px.back().y, cx, cy, false);
  line_path(&s, cx, cy, px.front().x, px.front().y, false);
}

// Boxes up to this many columns plus rows are stepped pixel by pixel.
constexpr int64_t RING_MAX = int64_t(1) << 18;

struct vertex {
  int x, y;     // relative to the box's top-left pixel
  int quarter;  // 0 upper right, 1 upper left, 2 lower left, 3 lower right
};

// One quadrant of the ring, from the middle of the right edge down to the
// middle of the bottom edge: an error term on the doubled implicit ellipse
// picks, at each step, a move left, a move down or both.
void quadrant(int64_t w, int64_t h, std::vector<vertex> &out) {
  int64_t a = w - 1, b = h - 1;
  __int128 asq8 = __int128(8) * a * a, bsq8 = __int128(8) * b * b;
  __int128 dx = __int128(4) * b * b * (1 - a);
  __int128 dy = __int128(4) * a * a * (1 + (b & 1));
  __int128 err = dx + dy + __int128(a) * a * (b & 1);
  int64_t x = a, y = h / 2;
  while (x >= w / 2) {
    __int128 e2 = 2 * err;
    out.push_back({int(x), int(y), 3});
    if (e2 >= dx) {
      x--;
      dx += bsq8;
      err += dx;
    }
    if (e2 <= dy) {
      y++;
      dy += asq8;
      err += dy;
    }
  }
}

// The whole ring counter-clockwise on screen from the middle of the right
// edge: the quadrant mirrored into the other three. A pixel shared by two
// quarters stays in both; the polyline through them does not repeat it.
void ring_of(int64_t w, int64_t h, std::vector<vertex> &q, std::vector<vertex> &ring) {
  q.clear();
  ring.clear();
  quadrant(w, h, q);
  int W = int(w - 1), H = int(h - 1);
  for (size_t i = 0; i < q.size(); i++) ring.push_back({q[i].x, H - q[i].y, 0});
  for (size_t i = q.size(); i-- > 0;) ring.push_back({W - q[i].x, H - q[i].y, 1});
  for (size_t i = 0; i < q.size(); i++) ring.push_back({W - q[i].x, q[i].y, 2});
  for (size_t i = q.size(); i-- > 0;) ring.push_back({q[i].x, q[i].y, 3});
}

// Where a ring pixel lies as seen from the centre: the two halves of an even
// side meet in one line, so the ring is symmetric about the centre.
struct offset {
  int64_t x, y;
};

offset raw_offset(const vertex &v, int64_t w, int64_t h) {
  int64_t cx = w / 2, cy = h / 2;
  offset o{v.x - cx, v.y - cy};
  if (w % 2 == 0 && v.x < cx) o.x++;
  if (h % 2 == 0 && v.y < cy) o.y++;
  return o;
}

// A pixel at the very centre (a box 1 or 2 pixels wide or high) stands on
// the vertical axis in the right half and on the horizontal one in the left:
// north, west, west, south by quarter.
offset seen(const vertex &v, int64_t w, int64_t h) {
  static const offset ends[4] = {{0, -1}, {-1, 0}, {-1, 0}, {0, 1}};
  offset o = raw_offset(v, w, h);
  return o.x == 0 && o.y == 0 ? ends[v.quarter] : o;
}

// Whether a ring pixel lies counter-clockwise past the ray (vx, vy). A pixel
// on the ray counts as past it in the upper half; on the middle line of an
// even height by its own row; on the middle row of an odd one at the left
// end, and at the right end only in the upper right quarter and only for the
// first ray.
bool past(const vertex &v, int64_t w, int64_t h, int64_t vx, int64_t vy, bool second) {
  offset o = seen(v, w, h);
  __int128 cr = __int128(o.x) * vy - __int128(o.y) * vx;
  if (cr != 0) return cr > 0;
  if (o.y != 0) return o.y < 0;
  offset raw = raw_offset(v, w, h);
  if (h % 2 == 0 && (raw.x != 0 || raw.y != 0)) return v.y < h / 2;
  if (o.x < 0) return true;
  return v.quarter == 0 && !second;
}

bool facing(const vertex &v, int64_t w, int64_t h, int64_t vx, int64_t vy) {
  offset o = seen(v, w, h);
  return __int128(o.x) * vx + __int128(o.y) * vy > 0;
}

// The first ring pixel past the ray.
size_t first_past(const std::vector<vertex> &ring, int64_t w, int64_t h, int64_t vx, int64_t vy,
                  bool second) {
  size_t n = ring.size();
  bool prev = past(ring[n - 1], w, h, vx, vy, second);
  for (size_t i = 0; i < n; i++) {
    bool cur = past(ring[i], w, h, vx, vy, second);
    if (!prev && cur &&
        (facing(ring[(i + n - 1) % n], w, h, vx, vy) || facing(ring[i], w, h, vx, vy)))
      return i;
    prev = cur;
  }
  return 0;
}

// How many ring pixels the arc passes, from the first past the first ray
// (index i0) to the last before the second ray (ve). Positions count along
// the ring from due east, so a ray below east whose first pixel past is the
// ring's first stands at the end of the lap, not at its start; two rays at
// one position give the whole ring. A second ray due east ends the lap, and
// through the middle pixel of an odd height it closes it.
size_t arc_count(const std::vector<vertex> &ring, int64_t w, int64_t h, size_t i0, int64_t sy,
                 int64_t ex, int64_t ey) {
  size_t n = ring.size();
  size_t ps = i0 == 0 && sy > 0 ? n : i0;
  if (ey == 0 && ex > 0) {
    size_t count = n - ps;
    return count == n && h % 2 == 1 ? n + 1 : count;
  }
  size_t j = first_past(ring, w, h, ex, ey, true);
  size_t pe = j == 0 && ey > 0 ? n : j;
  if (pe == ps) return n;
  return pe > ps ? pe - ps : n - ps + pe;
}

// Rings of small boxes are kept by size, each with the fill of the last pie
// drawn from it: a program draws the same few sizes frame after frame.
// With a plain pen whose colour is the brush's, an arc's or pie's pixels are
// the same wherever it is drawn: each kind's last one is kept as row runs,
// once it is asked for twice running (a program drawing ever other shapes
// does not make runs it never reuses).
struct kept_shape {
  bool asked = false, made = false, filled = false;
  int64_t sx = 0, sy = 0, ex = 0, ey = 0;   // the rays from the centre
  std::vector<row_span> runs;              // relative to the box
};

struct kept_ring {
  int64_t w = -1, h = -1;
  std::vector<vertex> ring;
  size_t i0 = 0, count = 0;      // the pie of `fill`; count 0 for none
  std::vector<row_span> fill;    // relative to the box
  kept_shape shape[2];           // an arc's, a pie's
};

constexpr int64_t KEPT_MAX = 512;   // columns plus rows of the boxes kept
constexpr size_t KEPT_SLOTS = 61;   // a prime, so that square boxes spread too

// The ring of a w by h box: a kept one (then *kept is set) or one made in
// `scratch`.
const std::vector<vertex> &ring_for(int64_t w, int64_t h, std::vector<vertex> &scratch,
                                    kept_ring **kept) {
  static thread_local std::vector<vertex> q;
  *kept = nullptr;
  if (w + h > KEPT_MAX) {
    ring_of(w, h, q, scratch);
    return scratch;
  }
  static thread_local kept_ring slots[KEPT_SLOTS];
  kept_ring &k = slots[size_t(w * 64 + h) % KEPT_SLOTS];
  if (k.w != w || k.h != h) {
    ring_of(w, h, q, k.ring);
    k.w = w;
    k.h = h;
    k.count = 0;
    for (kept_shape &sh : k.shape) sh.asked = sh.made = false;
  }
  *kept = &k;
  return k.ring;
}

// The pie's polygon, the arc and the centre, filled: from the kept ring's
// fill when it is the same pie, else made (and kept with the ring).
void fill_arc_pie(raster_dc *dc, const std::vector<vertex> &arc, int l, int t, int64_t cx,
                  int64_t cy, kept_ring *kept, size_t i0) {
  static thread_local std::vector<int> poly;
  static thread_local std::vector<row_span> spans;
  uint8_t index = dc->brush.index;
  if (kept && kept->count == arc.size() && kept->i0 == i0) {
    fill_spans(dc, kept->fill, l, t, index);
    return;
  }
  // A kept ring's pie is made relative to the box, for all its rows.
  int64_t ox = kept ? 0 : l, oy = kept ? 0 : t;
  poly.clear();
  for (const vertex &v : arc) {
    poly.push_back(int(ox + v.x));
    poly.push_back(int(oy + v.y));
  }
  poly.push_back(int(cx - l + ox));
  poly.push_back(int(cy - t + oy));
  if (!kept) {
    fill_even_odd(dc, poly.data(), int(poly.size() / 2), index);
    return;
  }
  even_odd_spans(poly.data(), int(poly.size() / 2), INT64_MIN, INT64_MAX, kept->fill);
  kept->i0 = i0;
  kept->count = arc.size();
  fill_spans(dc, kept->fill, l, t, index);
}

// The arc is the open polyline through the ring from the first pixel past
// the first ray (sx, sy) to the last one before the second ray (ex, ey), both
// from the centre; the pie closes it through the centre and is filled as that
// polygon. Stroked pixel by pixel.
void stroke_ring(raster_dc *dc, bool pie, int l, int t, int64_t w, int64_t h,
                 const std::vector<vertex> &ring, kept_ring *kept, int64_t sx, int64_t sy,
                 int64_t ex, int64_t ey) {
  size_t n = ring.size();
  int64_t cx = l + w / 2, cy = t + h / 2;
  size_t i0 = first_past(ring, w, h, sx, sy, false);
  size_t count = arc_count(ring, w, h, i0, sy, ex, ey);
  if (count == 0) return;
  // The arc's vertices in order: the ring from i0, once round and on.
  static thread_local std::vector<vertex> arc;
  arc.clear();
  for (size_t k = 0, j = i0; k < count; k++, j = j + 1 == n ? 0 : j + 1) arc.push_back(ring[j]);
  if (pie && !dc->brush.null) fill_arc_pie(dc, arc, l, t, cx, cy, kept, i0);
  stroke s;
  if (!stroke_begin(&s, dc)) return;
  // One pixel wide, each step puts its first pixel; wide, each point gets the
  // round footprint and a diagonal step the body between two of them. A step
  // that stays on its pixel puts nothing one pixel wide, a footprint wide.
  if (s.plain) {
    plot pen = plot_of(&s);
    for (size_t k = 0; k + 1 < count; k++)
      if (arc[k].x != arc[k + 1].x || arc[k].y != arc[k + 1].y) pen.put(l + arc[k].x, t + arc[k].y);
  } else {
    for (size_t k = 0; k + 1 < count; k++) {
      const vertex &p = arc[k], &u = arc[k + 1];
      if (!s.wide && p.x == u.x && p.y == u.y) continue;
      stroke_put(&s, l + p.x, t + p.y);
      if (s.wide && p.x != u.x && p.y != u.y) wide_body(&s, l + p.x, t + p.y, l + u.x, t + u.y);
    }
  }
  const vertex &z = arc[count - 1], &a0 = arc[0];
  if (s.wide && count > 1) stroke_put(&s, l + z.x, t + z.y);
  if (!pie) return;
  stroke_line(&s, l + z.x, t + z.y, cx, cy);
  stroke_line(&s, cx, cy, l + a0.x, t + a0.y);
}

// Whether the dc draws an arc or pie in one index with a plain pen.
bool one_plain_index(const raster_dc *dc, bool pie) {
  const raster_pen &p = dc->pen;
  return p.style == PS_SOLID && p.width <= 1 &&
         (!pie || dc->brush.null || dc->brush.index == p.index);
}

// The kept shape's runs, made by stroking the shape on a pixmap of the box's
// size and reading its rows; none when the slot last held another shape.
const kept_shape *shape_of(kept_ring *kept, bool pie, bool filled, int64_t sx, int64_t sy,
                           int64_t ex, int64_t ey) {
  kept_shape &k = kept->shape[pie];
  bool same = k.asked && k.filled == filled && k.sx == sx && k.sy == sy && k.ex == ex && k.ey == ey;
  if (same && k.made) return &k;
  if (!same) {
    k = kept_shape{true, false, filled, sx, sy, ex, ey, std::move(k.runs)};
    return nullptr;
  }
  k.made = true;
  k.runs.clear();
  int w = int(kept->w), h = int(kept->h);
  pixmap *p = pixmap_create(w, h);
  p->dc->pen = raster_pen{PS_SOLID, 1, 1};
  p->dc->brush = raster_brush{!filled, 1};
  stroke_ring(p->dc, pie, 0, 0, w, h, kept->ring, kept, sx, sy, ex, ey);
  for (int y = 0; y < h; y++) {
    const uint8_t *row = pixmap_row(p, y);
    for (int x = 0; x < w; x++) {
      if (!row[x]) continue;
      int a = x;
      while (x + 1 < w && row[x + 1]) x++;
      k.runs.push_back({y, a, x});
    }
  }
  pixmap_free(p);
  return &k;
}

// Rays this near the centre fit a kept shape's box of int coordinates.
constexpr int64_t RAY_MAX = int64_t(1) << 30;

void arc_or_pie(raster_dc *dc, bool pie, int l, int t, int r, int b, int xs, int ys, int xe,
                int ye) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return;
  int64_t w = int64_t(r) - l, h = int64_t(b) - t;
  if (w + h > RING_MAX) {
    huge_arc_or_pie(dc, pie, l, t, r, b, xs, ys, xe, ye);
    return;
  }
  static thread_local std::vector<vertex> made;
  kept_ring *kept;
  const std::vector<vertex> &ring = ring_for(w, h, made, &kept);
  int64_t cx = l + w / 2, cy = t + h / 2;
  int64_t sx = xs - cx, sy = ys - cy, ex = xe - cx, ey = ye - cy;
  if (kept && keep_arc_shapes && one_plain_index(dc, pie) &&
      std::max({std::llabs(sx), std::llabs(sy), std::llabs(ex), std::llabs(ey)}) < RAY_MAX) {
    if (const kept_shape *k = shape_of(kept, pie, pie && !dc->brush.null, sx, sy, ex, ey)) {
      fill_spans(dc, k->runs, l, t, dc->pen.index, w, h);
      return;
    }
  }
  stroke_ring(dc, pie, l, t, w, h, ring, kept, sx, sy, ex, ey);
}

}  // namespace

bool keep_arc_shapes = true;

void ring_spans(int w, int h, std::vector<int> &lo, std::vector<int> &hi) {
  std::vector<vertex> q, ring;
  ring_of(w, h, q, ring);
  lo.assign(size_t(h), w);
  hi.assign(size_t(h), -1);
  for (const vertex &v : ring) {
    lo[size_t(v.y)] = std::min(lo[size_t(v.y)], v.x);
    hi[size_t(v.y)] = std::max(hi[size_t(v.y)], v.x);
  }
}

void r_arc(raster_dc *dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  arc_or_pie(dc, false, l, t, r, b, xs, ys, xe, ye);
}

void r_pie(raster_dc *dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  arc_or_pie(dc, true, l, t, r, b, xs, ys, xe, ye);
}
