/*
 * Draws shapes and text on 8-bit pixmaps in two steps: the rasteriser marks the shape in the
 * painter's shape_bitmap, then the marked pixels are coloured or tiled into the target through the
 * gc's clip rectangle and mask. The rasterised primitives run between begin, which loads pen,
 * brush and clip into a device context, and end, which resets it and composites. Plain drawing,
 * and one colour under an open mask, go to the target directly. The shape_bitmap must be all zeros
 * between primitives, so the clip set in begin and the area cleared by composite_shape have to
 * agree.
 */
#include "graphics/wdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/fmath.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"

static void wdraw_assert(bool ok, const char *expr) {
  if (!ok) report(MSG_FATAL, format("Assertion failed: %s, file wdraw\n", expr));
}

// Edges are summed in 64 bits and clamped here: x = 2147483600 with a width of 100 gives
// 2147483647 instead of wrapping to a negative edge.
static int sat(int64_t v) {
  return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The region of the clip rectangle, which limits plain drawing once set.
static clip_rect clip_region(const gc *g) { return clip_rect::of(g->clip); }

// The pen a primitive draws with (its index is set when drawing).
static void make_pen(gc *g) { g->mask_pen = raster_pen{g->line_style, g->line_width, 255}; }

gc *gc_create(bool mask) {
  gc *g = alloc_zeroed<gc>();
  g->function = int(SRCCOPY);
  g->foreground = palette_ref(mask ? 255 : 0);
  g->background = palette_ref(mask ? 0 : 255);
  g->line_width = 1;
  g->line_style = PS_SOLID;
  g->font_offset = 10;
  g->fg_index = 255;
  // Has to follow the line style and width, because the pen is a copy of both; the setters that
  // change either rebuild it for the same reason.
  make_pen(g);
  return g;
}

void gc_free(gc *g) { delete g; }

void gc_copy(const gc *source, gc *target) {
  *target = *source;
  // Derived again from the copied size rather than taken over: a source whose rectangle was set to
  // 0 by 0 limits plain drawing, but its copy does not.
  target->has_region = target->clip.w != 0 && target->clip.h != 0;
  make_pen(target);
}

void gc_set_function(gc *g, int code) { g->function = code; }

void gc_set_foreground(gc *g, uint32_t colour) {
  g->foreground = colour;
  // Kept in step even when the colour is unchanged: a fresh gc's index 255
  // does not belong to its foreground.
  g->fg_index = palette_nearest_colorref(colour);
}

void gc_set_fill_style(gc *g, int style) { g->fill_style = style; }
void gc_set_stipple(gc *g, pixmap *p) { g->stipple = p; }
void gc_set_tile(gc *g, pixmap *p) { g->tile = p; }

void gc_set_clip_rectangle(gc *g, int x, int y, int w, int h) {
  g->clip = rect{x, y, w, h};
  g->has_region = true;
}

void gc_set_clip_mask(gc *g, pixmap *mask, bool open) {
  g->clip_mask = mask;
  g->mask_open = open;
}

// Only the first list entry picks the style, and offset is not read: a list starting with 3 gives
// PS_DASHDOT, while an empty or null list or another first value gives a solid line.
void gc_set_dashes(gc *g, int offset, const int *list, int count) {
  int style = PS_SOLID;
  if (count > 0 && list) {
    if (list[0] == 1) style = PS_DASH;
    else if (list[0] == 2) style = PS_DOT;
    else if (list[0] == 3) style = PS_DASHDOT;
  }
  g->line_style = style;
  make_pen(g);
}

void gc_set_line_attributes(gc *g, int width, int style, int cap, int join) {
  g->line_width = width;
  // A dashed style leaves line_style alone, so the pattern chosen by gc_set_dashes stays;
  // LINE_SOLID overrides it.
  if (style == LINE_SOLID) g->line_style = PS_SOLID;
  g->cap_style = cap;
  g->join_style = join;
  make_pen(g);
}

void gc_set_font(gc *g, font_face *f, int ascent) {
  g->font_handle = f;
  g->font_offset = ascent;
}

// Whether a shape for `target` can skip the shape_bitmap: one colour through
// a mask known to be open puts exactly the shape's pixels.
static bool straight(const painter &p, const pixmap *target, const gc *g) {
  // A tile needs a colour per pixel, which a single pen index cannot give, so tiled shapes take
  // the route through the shape_bitmap.
  return g->mask_open && g->clip_mask && !g->tile && target != p.shape_bitmap && target != g->clip_mask;
}

// Exactly the area composite_shape visits (and, on the shape_bitmap, clears):
// the clip rectangle on the target, and for a straight shape also on the
// shape_bitmap and under the mask.
static clip_rect shape_clip(const painter &p, const pixmap *target, const gc *g, bool direct) {
  clip_rect r = clip_rect::of(g->clip).intersect(clip_rect::sized(target->width, target->height));
  // A straight shape never reaches composite_shape, so the limits that function would apply must
  // be part of the clip. With the clip corner at x = 10 and a mask 50 wide, drawing stops before x
  // = 60.
  if (direct)
    r = r.intersect(clip_rect::sized(p.shape_bitmap->width, p.shape_bitmap->height))
            .intersect(clip_rect::of(g->clip.x, g->clip.y, g->clip_mask->width, g->clip_mask->height));
  return r.empty() ? clip_rect{0, 0, 0, 0} : r;
}

// Prepares the context a primitive draws on: the shape_bitmap's in index
// 255, the target's own in the foreground for a straight shape, or the plain
// target's in index 255; with the pen, the brush for filled shapes, and the
// clip.
static raster_dc *begin(painter &p, pixmap *target, gc *g, bool fill, bool plain) {
  // A null return means nothing was set up, and callers leave without calling end.
  if (!target || (!plain && !p.shape_bitmap)) return nullptr;
  bool direct = !plain && straight(p, target, g);
  raster_dc *dc = (plain || direct ? target : p.shape_bitmap)->dc;
  // In the shape_bitmap 255 only marks a pixel, since composite_shape tests for non-zero; a
  // straight shape needs the final palette index at once.
  uint8_t index = direct ? g->fg_index : 255;
  dc->pen = g->mask_pen;
  dc->pen.index = index;
  dc->brush = fill ? raster_brush{false, index} : raster_brush{true, 0};
  dc->text_index = index;
  if (!plain) {
    clip_rect r = shape_clip(p, target, g, direct);
    dc_set_clip(dc, r.left, r.top, r.right, r.bottom);
  } else if (g->has_region) {
    clip_rect r = clip_region(g);
    dc_set_clip(dc, r.left, r.top, r.right, r.bottom);
  } else {
    // The context belongs to the pixmap and still holds the clip of an earlier primitive, so it
    // has to be removed explicitly.
    dc_clear_clip(dc);
  }
  return dc;
}

static void end(painter &p, pixmap *target, gc *g, raster_dc *dc) {
  dc->pen = raster_pen{PS_NULL, 1, 0};
  dc->brush = raster_brush{true, 0};
  dc->text_index = 255;
  // The context's target differs from the requested one only when the shape went into the
  // shape_bitmap; otherwise the pixels are already in place.
  if (dc->target != target) composite_shape(p, target, g, g->clip.x, g->clip.y, g->clip.w, g->clip.h);
}

// The point in direction `angle` (1/64 degree) from the box centre, 1000
// pixels out, truncated toward zero.
// The last two angles' offsets are kept in the painter.
static void radial(painter &p, int x, int y, int64_t w, int64_t h, int64_t angle, int *rx, int *ry) {
  // The newest angle sits in slot 0. On a miss the slots are swapped, which either brings the
  // other kept angle forward or puts the older entry where it is overwritten, so an arc redrawn
  // with the same two angles computes no sines.
  painter::ray *kept = p.rays;
  if (kept[0].angle != angle) {
    std::swap(kept[0], kept[1]);
    if (kept[0].angle != angle) {
      // Negated because y grows downward: 5760 (90 degrees) gives the offset (0, -1000), above the
      // centre.
      double t = -double(angle) * M_PI / 180.0 / 64.0;
      kept[0] = painter::ray{angle, int64_t(std::trunc(1000 * fmath::cos(t))),
                    int64_t(std::trunc(1000 * fmath::sin(t)))};
    }
  }
  *rx = sat(int64_t(x) + w / 2 + kept[0].dx);
  *ry = sat(int64_t(y) + h / 2 + kept[0].dy);
}

static void arc_like(painter &p, pixmap *t, gc *g, bool pie, int x, int y, int64_t w, int64_t h, int a1,
                     int a2, bool plain) {
  raster_dc *dc = begin(p, t, g, pie, plain);
  if (!dc) return;
  // The rasteriser runs counter-clockwise from the first radial point to the
  // second, so the first is where the covered angles begin: s for a positive
  // extent, s + e for a negative one.
  int64_t s = a1, e = a2;
  int x1, y1, x2, y2;
  // Start 0 with extent 5760 and start 5760 with extent -5760 give the same two points in the same
  // order. The sum is made in 64 bits, so large angles do not overflow.
  if (e > 0) {
    radial(p, x, y, w, h, s, &x1, &y1);
    radial(p, x, y, w, h, s + e, &x2, &y2);
  } else {
    radial(p, x, y, w, h, s + e, &x1, &y1);
    radial(p, x, y, w, h, s, &x2, &y2);
  }
  int r = sat(int64_t(x) + w), b = sat(int64_t(y) + h);
  if (pie) r_pie(dc, x, y, r, b, x1, y1, x2, y2);
  else r_arc(dc, x, y, r, b, x1, y1, x2, y2);
  end(p, t, g, dc);
}

void draw_arc(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, int a1, int a2,
              bool plain) {
  arc_like(p, t, g, false, x, y, w, h, a1, a2, plain);
}

void draw_pie(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, int a1, int a2,
              bool plain) {
  arc_like(p, t, g, true, x, y, w, h, a1, a2, plain);
}

static void rect_like(painter &p, pixmap *t, gc *g, bool fill, int x, int y, int64_t w, int64_t h,
                      bool plain) {
  raster_dc *dc = begin(p, t, g, fill, plain);
  if (!dc) return;
  r_rectangle(dc, x, y, sat(int64_t(x) + w), sat(int64_t(y) + h));
  end(p, t, g, dc);
}

void draw_rectangle(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, bool plain) {
  rect_like(p, t, g, false, x, y, w, h, plain);
}

void fill_rectangle(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, bool plain) {
  // Plain drawing never reads a clip mask, so one set on the gc would be silently ignored.
  if (plain) wdraw_assert(g->clip_mask == nullptr, "gc->clip_mask == 0");
  rect_like(p, t, g, true, x, y, w, h, plain);
}

// A point is set straight in the target: no shape is used.
void draw_point(painter &, pixmap *t, gc *g, int x, int y, bool plain) {
  if (!t) return;
  if (g->has_region && !clip_region(g).contains(x, y)) return;
  // No rasteriser clips this write, so the point must be proved inside the pixmap before its
  // address is formed.
  if (!clip_rect::sized(t->width, t->height).contains(x, y)) return;
  if (plain) {
    *pixmap_at(t, x, y) = 255;
    return;
  }
  if (g->clip_mask) {
    const pixmap *m = g->clip_mask;
    // Mask coordinates count from the clip corner: with the clip at (10, 20), the point (12, 25)
    // is decided by mask pixel (2, 5). A point beyond the mask's size is blocked even when the
    // mask is open.
    int64_t mx = int64_t(x) - g->clip.x, my = int64_t(y) - g->clip.y;
    if (!clip_rect::sized(m->width, m->height).contains(mx, my)) return;
    if (!g->mask_open && !*pixmap_at(m, int(mx), int(my))) return;
  }
  *pixmap_at(t, x, y) = palette_nearest_colorref(g->foreground);
}

void draw_lines(painter &p, pixmap *t, gc *g, const int *xy, int npoints, bool plain) {
  // The first point is read unconditionally below, so an empty list must stop here. Point i lies
  // at xy[2 * i] and xy[2 * i + 1].
  if (npoints < 1) return;
  raster_dc *dc = begin(p, t, g, false, plain);
  if (!dc) return;
  r_move_to(dc, xy[0], xy[1]);
  for (int i = 1; i < npoints; i++) r_line_to(dc, xy[2 * i], xy[2 * i + 1]);
  end(p, t, g, dc);
}

void fill_polygon(painter &p, pixmap *t, gc *g, const int *xy, int npoints, bool plain) {
  raster_dc *dc = begin(p, t, g, true, plain);
  if (!dc) return;
  r_polygon(dc, xy, npoints);
  end(p, t, g, dc);
}

void draw_text(painter &p, pixmap *t, gc *g, int x, int y, const char *text, int length, bool plain) {
  raster_dc *dc = begin(p, t, g, true, plain);
  if (!dc) return;
  dc->font = g->font_handle;
  // The caller gives the baseline and the rasteriser is given the top of the glyphs: baseline 100
  // with an offset of 10 draws from y = 90.
  r_text_out(dc, x, sat(int64_t(y) - g->font_offset), text, length);
  // The context outlives this call, so it does not keep the gc's font handle.
  dc->font = nullptr;
  end(p, t, g, dc);
}

// Works without a branch: `open` is 255 where shape and mask are both non-zero and 0 elsewhere, so
// a pixel takes either fg or its old value whole. The __restrict pointers require that the three
// rows do not overlap.
static void put_colour(uint8_t *__restrict d, const uint8_t *__restrict s,
                       const uint8_t *__restrict m, int64_t n, uint8_t fg) {
  for (int64_t j = 0; j < n; j++) {
    uint8_t open = uint8_t(-uint8_t((s[j] != 0) & (m[j] != 0)));
    d[j] = uint8_t((fg & open) | (d[j] & ~open));
  }
}

static void put_open(uint8_t *__restrict d, const uint8_t *__restrict s, int64_t n, uint8_t fg) {
  for (int64_t j = 0; j < n; j++) d[j] = s[j] ? fg : d[j];
}

// An open mask is not read. The clip mask and the tile are anchored at the clip rectangle's own
// corner, also when the rectangle starts outside the target.
void composite_shape(painter &p, pixmap *target, gc *g, int x, int y, int w, int h) {
  wdraw_assert(g->clip_mask != nullptr, "mask");
  pixmap *shape = p.shape_bitmap;
  if (!target || !shape || !g->clip_mask || target == shape) return;
  clip_rect r = clip_rect::of(x, y, w, h)
                    .intersect(clip_rect::sized(target->width, target->height))
                    .intersect(clip_rect::sized(shape->width, shape->height));
  if (r.empty()) return;
  int64_t X = r.left, Y = r.top, W = r.width(), H = r.height();
  const pixmap *m = g->clip_mask, *tile = g->tile;
  // A tile without pixels would mean a remainder by zero below; it is dropped and the plain colour
  // used.
  if (tile && (tile->width <= 0 || tile->height <= 0)) tile = nullptr;
  int64_t ox = X - x, oy = Y - y;   // offset of (X, Y) from the clip corner
  // With a mask 50 wide, an offset of 10 and a W of 60, only the first 40 columns can be painted;
  // those beyond the mask are blocked.
  int64_t Wm = std::clamp<int64_t>(m->width - ox, 0, W);   // columns the mask covers
  const uint8_t fg = g->fg_index;
  for (int64_t i = 0; i < H; i++) {
    uint8_t *s = pixmap_at(shape, int(X), int(Y + i));
    uint8_t *d = pixmap_at(target, int(X), int(Y + i));
    int64_t mi = oy + i;
    if (mi < m->height && Wm > 0) {
      const uint8_t *mm = g->mask_open ? nullptr : pixmap_row(m, int(mi)) + ox;
      // When the mask is itself the target, the rows overlap and put_colour's __restrict promise
      // would be broken, so a plain loop does that case.
      if (!tile) {
        if (!mm) put_open(d, s, Wm, fg);
        else if (m != target) put_colour(d, s, mm, Wm, fg);
        else for (int64_t j = 0; j < Wm; j++) d[j] = (s[j] && mm[j]) ? fg : d[j];
      } else {
        const uint8_t *trow = pixmap_row(tile, int(mi % tile->height));
        for (int64_t j = 0; j < Wm; j++)
          if (s[j] && (!mm || mm[j])) d[j] = trow[(ox + j) % tile->width];
      }
    }
    // Clears all W columns, also those the mask blocked and the rows below the mask; marks left
    // there would show up in the next shape.
    std::memset(s, 0, size_t(W));   // the shape is all zeros again
  }
}

void copy_area(pixmap *target, const pixmap *source, gc *g, int sx, int sy, int w, int h, int tx,
               int ty) {
  // The gc gives only the raster operation here; its clip rectangle and mask are not applied.
  r_bit_blt(target, tx, ty, w, h, source, sx, sy, uint32_t(g->function));
}

void copy_masked(pixmap *target, const pixmap *source, gc *g, int sx, int sy, int w, int h,
                 int tx, int ty) {
  // Without a mask the gc's raster operation decides the result; with one, the pixels let through
  // are simply stored and the operation is not used.
  if (!g->clip_mask) {
    copy_area(target, source, g, sx, sy, w, h, tx, ty);
    return;
  }
  if (!target || !source) return;
  const pixmap *m = g->clip_mask;
  clip_rect r = clip_rect::of(tx, ty, w, h)
                    .intersect(clip_rect::of(g->clip))
                    .intersect(clip_rect::sized(target->width, target->height));
  int64_t x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  for (int64_t y = y0; y < y1; y++) {
    // Target row y reads source row sy + (y - ty) and the mask row counted from the clip corner.
    // Rows and columns outside either pixmap are skipped, leaving the target as it was.
    int64_t syy = sy + (y - ty), my = y - g->clip.y;
    if (syy < 0 || syy >= source->height || my < 0 || my >= m->height) continue;
    uint8_t *d = pixmap_row(target, int(y));
    const uint8_t *s = pixmap_row(source, int(syy));
    const uint8_t *mr = pixmap_row(m, int(my));
    for (int64_t x = x0; x < x1; x++) {
      int64_t sxx = sx + (x - tx), mx = x - g->clip.x;
      if (sxx < 0 || sxx >= source->width || mx < 0 || mx >= m->width) continue;
      if (mr[mx]) d[x] = s[sxx];
    }
  }
}

void tile_mask(pixmap *mask, const pixmap *pattern, int w, int h) {
  if (!mask || !pattern || pattern->width <= 0 || pattern->height <= 0) return;
  // Limited to the mask's size, and a negative size copies nothing. The pattern repeats from the
  // mask's top left corner: with a width of 8, column 10 takes pattern column 2.
  int W = std::min(w, mask->width), H = std::min(h, mask->height);
  for (int i = 0; i < H; i++) {
    uint8_t *d = pixmap_row(mask, i);
    const uint8_t *p = pixmap_row(pattern, i % pattern->height);
    for (int j = 0; j < W; j++) d[j] = p[j % pattern->width];
  }
}

// Writes the low byte first whatever the host's byte order, as the bitmap header requires.
static void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

uint8_t *export_dib(const pixmap *p, size_t *size) {
  size_t bits = size_t(p->stride) * size_t(p->height);
  // The header's 40 bytes and 256 colours of 4 bytes put the pixel bits at offset 1064.
  size_t n = 40 + 1024 + bits;
  uint8_t *d = static_cast<uint8_t *>(xmalloc(n));
  put32(d, 40);
  // The width given is the stride, not the pixmap's width, so the rows, padding included, can be
  // copied as one block.
  put32(d + 4, uint32_t(p->stride));
  put32(d + 8, uint32_t(p->height));
  d[12] = 1;   // planes
  d[14] = 8;   // bits per pixel
  put32(d + 20, uint32_t(bits));
  put32(d + 32, 256);
  std::memcpy(d + 40, color_table, 1024);
  if (bits) std::memcpy(d + 1064, p->bits, bits);
  if (size) *size = n;
  return d;
}

void export_dib_free(uint8_t *dib) { std::free(dib); }

painter *painter_new(int width, int height) {
  painter *p = new painter{};
  p->template_gc = gc_create(false);
  p->draw_gc = gc_create(false);
  p->restore_gc = gc_create(false);
  p->mask_template_gc = gc_create(true);
  p->mask_gc = gc_create(true);
  // These are the true offsets of angle 0, so both slots are valid before the first arc; zeroed
  // slots would claim that angle 0 points at the centre.
  for (painter::ray &r : p->rays) r = painter::ray{0, 1000, 0};
  painter_fit(*p, width, height);
  return p;
}

void painter_free(painter *p) {
  if (!p) return;
  // The contexts and the two bitmaps belong to the painter; tiles, stipples, masks and fonts that
  // a gc points to are not released through it.
  for (gc *g : {p->template_gc, p->draw_gc, p->restore_gc, p->mask_template_gc, p->mask_gc}) gc_free(g);
  pixmap_free(p->shape_bitmap);
  pixmap_free(p->scratch_mask);
  delete p;
}

void painter_fit(painter &p, int width, int height) {
  pixmap *s = p.shape_bitmap;
  if (s && p.scratch_mask && s->width >= width && s->height >= height) return;
  // Each side grows on its own and never shrinks: a 100 by 50 bitmap asked for 60 by 80 becomes
  // 100 by 80.
  int w = std::max(width, s ? s->width : 0), h = std::max(height, s ? s->height : 0);
  // Both are replaced together so their sizes stay equal. Pointers to the old ones, such as a gc's
  // clip_mask, are invalid afterwards.
  pixmap_free(p.shape_bitmap);
  pixmap_free(p.scratch_mask);
  p.shape_bitmap = pixmap_create(w, h);
  p.scratch_mask = pixmap_create(w, h);
}
