#include "graphics/render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/host.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "graphics/extent.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/level.h"
#include "records/objects.h"
#include "graphics/palette.h"
#include "graphics/patterns.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "graphics/text.h"
#include "graphics/wdraw.h"
#include "records/model.h"

// Number of the next presentation; it also advances when there is no buffer to show.
int frame_counter;
void (*frame_hook)(const pixmap *, int);
int8_t picture_flag;

// Rectangles. Coordinates are computed in 64 bits: extents come from
// program values and may lie anywhere in the 32-bit range.

// A rectangle with a negative size stands where its normalised one does.
static clip_rect normal(const rect &r) {
  int64_t x = r.x, y = r.y, w = r.w, h = r.h;
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  return clip_rect::of(x, y, w, h);
}

// The intersection; its width is never negative, its height may be.
static clip_rect meet(clip_rect a, clip_rect b) {
  clip_rect c = a.intersect(b);
  c.right = std::max(c.right, c.left);
  return c;
}

// Whether two non-empty areas meet or touch.
static bool overlap(clip_rect a, clip_rect b) {
  return a.width() && a.height() && b.width() && b.height() && a.left <= b.right &&
         b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

static clip_rect unite(clip_rect a, clip_rect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

static int clamp32(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

static rect to_rect(clip_rect b) {
  return {clamp32(b.left), clamp32(b.top), clamp32(b.width()), clamp32(b.height())};
}

static clip_rect whole(const pixmap *p) { return clip_rect::sized(p ? p->width : 0, p ? p->height : 0); }

// Damage: old areas (indexes -1, -2, ...) and new areas (0, 1, ...).

enum { DAMAGE_FIRST = 4096 };

// The damage of one cycle filed by square cells of the buffer, so that an
// unchanged item meets only the entries near it instead of every entry.
// Entries are numbered in the order the second pass visits them: the old
// areas from the most negative index, then the new areas from 0.

struct damage {
  std::vector<clip_rect> old_areas, new_areas;
  // The filing by cells.
  clip_rect B;
  int64_t side;
  int64_t cols, rows;
  size_t nold;
  std::vector<uint32_t> start;   // cols * rows + 1 offsets into ids
  std::vector<uint32_t> ids;     // entry numbers, cell by cell, ascending
  std::vector<uint32_t> seen;    // by entry: the query that met it last
  uint32_t query;
  bool due;                      // the cycle's damage is not filed yet
};

static const clip_rect &entry_at(const damage &d, size_t id) {
  return id < d.nold ? d.old_areas[d.nold - 1 - id] : d.new_areas[id - d.nold];
}

// The cells an area covers inside the buffer; false when it covers none.
static bool cells_of(const damage &d, clip_rect a, int64_t *x0, int64_t *y0, int64_t *x1, int64_t *y1) {
  clip_rect c = meet(a, d.B);
  if (c.empty()) return false;
  *x0 = c.left / d.side, *y0 = c.top / d.side;
  *x1 = (c.right - 1) / d.side, *y1 = (c.bottom - 1) / d.side;
  return true;
}

static void grid_build(damage &d, clip_rect B) {
  d.B = B;
  d.nold = d.old_areas.size();
  size_t n = d.nold + d.new_areas.size();
  // About one cell per entry; coarser while big entries would file
  // themselves into many more cells than there are entries.
  int64_t side = 8;
  while (side * side * int64_t(std::max<size_t>(n, 1)) < B.width() * B.height()) side *= 2;
  for (;;) {
    d.side = side;
    d.cols = (B.width() + side - 1) / side, d.rows = (B.height() + side - 1) / side;
    int64_t filed = 0, x0, y0, x1, y1;
    for (size_t id = 0; id < n; id++)
      if (cells_of(d, entry_at(d, id), &x0, &y0, &x1, &y1)) filed += (x1 - x0 + 1) * (y1 - y0 + 1);
    if (filed <= 4 * int64_t(n) + d.cols * d.rows || (d.cols <= 1 && d.rows <= 1)) break;
    side *= 2;
  }
  size_t cells = size_t(d.cols * d.rows);
  d.start.assign(cells + 1, 0);
  int64_t x0, y0, x1, y1;
  for (size_t id = 0; id < n; id++)
    if (cells_of(d, entry_at(d, id), &x0, &y0, &x1, &y1))
      for (int64_t y = y0; y <= y1; y++)
        for (int64_t x = x0; x <= x1; x++) d.start[size_t(y * d.cols + x) + 1]++;
  for (size_t c = 0; c < cells; c++) d.start[c + 1] += d.start[c];
  d.ids.resize(d.start[cells]);
  std::vector<uint32_t> fill(d.start.begin(), d.start.end() - 1);
  for (size_t id = 0; id < n; id++)
    if (cells_of(d, entry_at(d, id), &x0, &y0, &x1, &y1))
      for (int64_t y = y0; y <= y1; y++)
        for (int64_t x = x0; x <= x1; x++) d.ids[fill[size_t(y * d.cols + x)]++] = uint32_t(id);
  d.seen.assign(n, 0);
  d.query = 0;
}

// The entries an unchanged item of extent e redraws, in visiting order:
// every old area and the new areas up to index k that it meets inside the
// buffer.
static void grid_meets(damage &d, clip_rect e, int64_t k, std::vector<uint32_t> *out) {
  out->clear();
  if (d.due) {   // filed for the first unchanged item that asks
    grid_build(d, d.B);
    d.due = false;
  }
  int64_t x0, y0, x1, y1;
  if (!cells_of(d, e, &x0, &y0, &x1, &y1)) return;
  if (++d.query == 0) {
    std::fill(d.seen.begin(), d.seen.end(), 0);
    d.query = 1;
  }
  for (int64_t y = y0; y <= y1; y++)
    for (int64_t x = x0; x <= x1; x++) {
      size_t c = size_t(y * d.cols + x);
      for (uint32_t j = d.start[c]; j < d.start[c + 1]; j++) {
        uint32_t id = d.ids[j];
        if (d.seen[id] == d.query) continue;
        d.seen[id] = d.query;
        if (id >= d.nold && int64_t(id - d.nold) > k) continue;
        if (overlap(entry_at(d, id), e)) out->push_back(id);
      }
    }
  std::sort(out->begin(), out->end());
}

// Presentation.

void present_area(sim_instance *s, int x, int y, int w, int h) {
  // The status and the hook get the same number, taken before the increment. The host, the hook
  // and the recorder are then given the same finished buffer.
  show_status(format("Frame %d", frame_counter).c_str());
  int number = frame_counter++;
  if (!s || !s->draw_buf) return;
  if (host *hs = the_host()) hs->present(s->draw_buf, x, y, w, h);
  if (frame_hook) frame_hook(s->draw_buf, number);
  recording_present(s->draw_buf, x, y, w, h);
}

static void restore_background(painter &p, sim_instance *s, clip_rect b) {
  rect r = to_rect(b);
  copy_area(s->draw_buf, s->back_buf, p.restore_gc, r.x, r.y, r.w, r.h, r.x, r.y);
}

// Extents.

static bool inactive(const nattr *active) { return active && active->applied.i() == 0; }

static text_layout *layout_of(const gobject *o) {
  const nattr *t = text_attr(o);
  return t ? t->applied.layout() : nullptr;
}

static const picture *picture_of(const gobject *o) {
  return o->image ? o->image->applied.image() : nullptr;
}

void gobject_extent(gobject *o) {
  extent_input in{};
  in.kind = uint8_t(o->kind);
  in.points = o->points ? o->points->applied.points() : nullptr;
  in.npoints = o->points ? o->npoints : 0;
  in.inactive = inactive(o->active);
  in.has_linewidth = o->linewidth != nullptr;
  in.linewidth = applied_or(o->linewidth, 1);
  in.filled = o->fill && o->fill->applied.i() != 0;
  if (const picture *p = picture_of(o)) in.picture_w = p->width, in.picture_h = p->height;
  in.layout = layout_of(o);
  if (o->window) {
    in.window = &o->window->extent;
    window_origin(o->window, &in.window_x, &in.window_y);
  }
  object_extent(&in, &o->extent);
}

void window_extent(typwin *w) {
  if (inactive(w->active) || !w->points || w->npoints < 2) {
    w->extent.w = 0;
    return;
  }
  const int32_t *p = w->points->applied.points();
  if (!p) {
    w->extent.w = 0;
    return;
  }
  w->extent = extent_of_corners(p[0], p[1], p[2], p[3]);
}

void window_origin(const typwin *w, int32_t *x, int32_t *y) {
  const int32_t *p = w->points && w->npoints > 0 ? w->points->applied.points() : nullptr;
  *x = p ? p[0] : 0;
  *y = p ? p[1] : 0;
}

void textobj_layout(gobject *g) {
  nattr *t = text_attr(g);
  text_layout *l = t ? t->applied.layout() : nullptr;
  if (!l) return;
  int decimals = applied_or(g->decimals, 0);
  if (t == g->outtext) {
    int w = 0, h = 0;
    if (g->npoints == 2 && g->points) {
      const int32_t *p = g->points->applied.points();
      w = int(uint32_t(p[2]) - uint32_t(p[0]));
      h = int(uint32_t(p[3]) - uint32_t(p[1]));
    }
    layout_wrap(l, t->value.t() ? t->value.t() : "", w, h);
  } else {
    char *text = t == g->outint ? outint_text(t->value.i(), decimals) : outfloat_text(t->value.f(), decimals);
    layout_line(l, text);
    std::free(text);
  }
}

// Drawing one object. The painter's state changes in this order:
// paint_begin makes draw_gc from its template in the object's colour;
// texture_mask makes mask_gc from its template and the object's clip mask
// in the scratch_mask; static_cover closes there what static levels above
// hold; paint_clip limits draw_gc to the clip through that mask; for a
// static level, mask_gc then paints the level's coverage within the clip.

static void paint_begin(painter &p, const gobject *o) {
  gc_copy(p.template_gc, p.draw_gc);
  if (o->kind != char(KIND_IMAGE))
    gc_set_foreground(p.draw_gc, rgb_to_colorref(uint32_t(applied_or(o->color, 0))));
}

static void paint_clip(painter &p, int x, int y, int w, int h, bool open) {
  gc_set_clip_rectangle(p.draw_gc, x, y, w, h);
  gc_set_clip_mask(p.draw_gc, p.scratch_mask, open);
}

static pixmap *coverage_make(painter &p, sim_instance *s, level_node *L) {
  if (L->owns_mask) return L->mask;
  pixmap *m = pixmap_create(s->draw_buf->width, s->draw_buf->height);
  gc_set_function(p.mask_gc, int(SRCCOPY));
  level_node *above = L->next;
  if (above && above->mask) copy_area(m, above->mask, p.mask_gc, 0, 0, m->width, m->height, 0, 0);
  L->mask = m;
  L->owns_mask = 1;
  return m;
}

// The node above the object's level (for an object of a window, above the
// window's level).
static level_node *node_above(const gobject *o) {
  const nattr *lev = o->window ? o->window->level : o->level;
  level_node *n = lev ? lev->applied.level() : nullptr;
  return n ? n->next : nullptr;
}

// False when there is no static level above to cover the object.
static bool static_cover(painter &p, level_node *N, int x, int y, int w, int h) {
  if (!N || !N->mask) return false;
  gc_set_function(p.mask_gc, int(DST_AND_NOT_SRC));
  copy_area(p.scratch_mask, N->mask, p.mask_gc, x, y, w, h, 0, 0);
  return true;
}

static void draw_image(painter &p, sim_instance *s, gobject *o, pixmap *target, level_node *L, int x, int y,
                       int w, int h, const int *P) {
  picture *pic = o->image ? o->image->applied.image() : nullptr;
  if (!pic) return;
  int64_t w0, h0;
  if (o->npoints >= 2) {
    w0 = int64_t(P[2]) - P[0];
    h0 = int64_t(P[3]) - P[1];
    if (w0 && h0 && (pic->width != std::abs(w0) || pic->height != std::abs(h0))) {
      // A scaled copy of the cache's picture, made again when the size moves.
      picture *source = pic->owner ? pic : image_get(o->image->value.t() ? o->image->value.t() : "");
      picture *scaled = image_scale(source, clamp32(w0), clamp32(h0));
      picture_drop(pic);
      o->image->applied.set_image(pic = scaled);
    }
  } else {
    w0 = pic->width;
    h0 = pic->height;
  }
  // A box given right to left or bottom to top shows the picture in the
  // same place as its normalised box, as the extent says.
  int64_t px = P[0], py = P[1];
  if (w0 < 0) px += w0, w0 = -w0;
  if (h0 < 0) py += h0, h0 = -h0;
  // A picture is far smaller than 2^30, so one placed beyond that shows
  // nothing wherever it lies, and the copies' offsets fit in 32 bits.
  int qx = clamp32(std::clamp<int64_t>(px, -(1 << 30), 1 << 30));
  int qy = clamp32(std::clamp<int64_t>(py, -(1 << 30), 1 << 30));
  if (pic->mask) {
    gc_set_function(p.mask_gc, int(SRCAND));
    copy_area(p.scratch_mask, pic->mask, p.mask_gc, x - qx, y - qy, w, h, 0, 0);
  }
  static_cover(p, node_above(o), x, y, w, h);
  paint_clip(p, x, y, w, h, false);
  copy_masked(target, pic->pix, p.draw_gc, 0, 0, clamp32(w0), clamp32(h0), qx, qy);
  if (L) {
    // Only what was drawn, inside the clip, covers the levels below.
    pixmap *m = coverage_make(p, s, L);
    gc_set_function(p.mask_gc, int(SRCPAINT));
    clip_rect c = meet(clip_rect::of(px, py, w0, h0), clip_rect::of(x, y, w, h));
    if (c.empty()) return;
    rect r = to_rect(c);
    if (pic->mask) copy_area(m, pic->mask, p.mask_gc, int(r.x - px), int(r.y - py), r.w, r.h, r.x, r.y);
    else fill_rectangle(p, m, p.mask_gc, r.x, r.y, r.w, r.h, true);
  }
}

// The shape of the object on the target and, for a static level, on its
// coverage mask.
static void draw_shape(painter &p, gobject *o, pixmap *target, pixmap *cover, bool fill, const int *P, int s64,
                       int e64) {
  int n = o->npoints;
  for (int pass = 0; pass < (cover ? 2 : 1); pass++) {
    pixmap *t = pass ? cover : target;
    gc *g = pass ? p.mask_gc : p.draw_gc;
    bool plain = pass == 1;
    int x = P[0], y = P[1];
    int64_t w = n >= 2 ? int64_t(P[2]) - P[0] : 0, h = n >= 2 ? int64_t(P[3]) - P[1] : 0;
    if (fill) {
      switch (uint8_t(o->kind)) {
        case KIND_ARC: draw_pie(p, t, g, x, y, w, h, s64, e64, plain); break;
        case KIND_BOX: fill_rectangle(p, t, g, x, y, w, h, plain); break;
        case KIND_POLYGON:
          if (n == 1) draw_point(p, t, g, x, y, plain);
          else fill_polygon(p, t, g, P, n, plain);
          break;
        case KIND_TEXTOBJ: {
          text_layout *l = layout_of(o);
          if (!l) break;
          if (!l->default_font) gc_set_font(g, l->font.handle, l->font.ascent);
          int64_t ty = y;
          for (text_line *line = l->lines; line && ty <= INT32_MAX; line = line->next) {
            draw_text(p, t, g, x, int(ty), line->text, line->length, plain);
            ty += l->font.ascent + l->font.descent;
          }
          break;
        }
        default: break;
      }
    } else {
      switch (uint8_t(o->kind)) {
        case KIND_ARC: draw_arc(p, t, g, x, y, w - 1, h - 1, s64, e64, plain); break;
        case KIND_BOX: draw_rectangle(p, t, g, x, y, w - 1, h - 1, plain); break;
        default:
          if (n == 1) draw_point(p, t, g, x, y, plain);
          else draw_lines(p, t, g, P, n == 2 ? 2 : n + 1, plain);
          break;
      }
    }
  }
}

// The clip mask of an object in the scratch mask's w x h corner: its
// texture's pattern, or all open (then true; painted only when `paint`).
static bool texture_mask(painter &p, const gobject *o, int w, int h, bool paint) {
  gc_copy(p.mask_template_gc, p.mask_gc);
  int t = o->texture ? o->texture->value.i() : 0;
  if (t > 0 && t < TEXTURE_COUNT) {
    gc_set_fill_style(p.mask_gc, FILL_STIPPLED);
    gc_set_stipple(p.mask_gc, texture_for(t));
    tile_mask(p.scratch_mask, texture_for(t), w, h);
    return false;
  }
  gc_set_fill_style(p.mask_gc, FILL_SOLID);
  if (paint) r_pat_blt(p.scratch_mask, 0, 0, w, h, WHITENESS);
  return true;
}

enum { ANGLE_UNITS = 64 };   // the drawing layer's angles: 1/64 degree

// An arc's start and extent in the drawing layer's units.
static void arc_angles(const gobject *o, int *s64, int *e64) {
  // Without attributes the arc is a full circle. Start 90 and end 180 give 5760 for both the start
  // and the extent.
  int sa = applied_or(o->startangle, 0), ea = applied_or(o->endangle, 360);
  *s64 = clamp32(int64_t(sa) * ANGLE_UNITS);
  *e64 = clamp32((int64_t(ea) - sa) * ANGLE_UNITS);
}

// The pen of an outline: its width (1 stands for the thinnest, 0) and its
// dashes.
static void outline_pen(const gobject *o, gc *g) {
  int lw = o->linewidth && o->linewidth->applied.i() != 1 ? o->linewidth->applied.i() : 0;
  const dash_entry *d = o->dashes ? o->dashes->applied.dash() : nullptr;
  if (d && o->dashes->value.i() != 0 && d->count) {
    gc_set_dashes(g, 0, d->list, d->count);
    gc_set_line_attributes(g, lw, LINE_ON_OFF_DASH, CAP_BUTT, JOIN_MITER);
  } else {
    gc_set_line_attributes(g, lw, LINE_SOLID, CAP_BUTT, JOIN_MITER);
  }
}

void draw_object(painter &p, sim_instance *s, gobject *o, level_node *L, const rect *clip, int dx, int dy) {
  pixmap *target = L ? s->back_buf : s->draw_buf;
  int x = clip->x, y = clip->y, w = clip->w, h = clip->h;
  if (w <= 0 || h <= 0 || !target) return;
  if (inactive(o->active)) {
    o->visible = 0;
    return;
  }
  const int32_t *points = o->points ? o->points->applied.points() : nullptr;
  if (!p.scratch_mask || !points) return;
  int n = std::max(o->npoints, 1);
  std::vector<int> &P = p.path;
  P.resize(2 * size_t(n) + 2);
  for (int i = 0; i < n; i++) {
    P[2 * i] = clamp32(int64_t(points[2 * i]) + dx);
    P[2 * i + 1] = clamp32(int64_t(points[2 * i + 1]) + dy);
  }
  P[2 * n] = P[0];
  P[2 * n + 1] = P[1];
  paint_begin(p, o);
  bool fill = o->kind == char(KIND_TEXTOBJ) || applied_or(o->fill, 0) != 0;
  // An open mask is painted only for what reads it: a picture's copy or the
  // cover of a static level above.
  level_node *above = node_above(o);
  bool image = o->kind == char(KIND_IMAGE), covered = above && above->mask;
  bool open = texture_mask(p, o, w, h, image || covered);
  int s64 = 0, e64 = 0;
  if (o->kind == char(KIND_ARC)) arc_angles(o, &s64, &e64);
  if (image) {
    draw_image(p, s, o, target, L, x, y, w, h, P.data());
    return;
  }
  if (static_cover(p, above, x, y, w, h)) open = false;
  paint_clip(p, x, y, w, h, open);
  pixmap *cover = L ? coverage_make(p, s, L) : nullptr;
  if (L) {
    // Only what was drawn, inside the clip, covers the levels below.
    gc_set_function(p.mask_gc, int(SRCPAINT));
    gc_set_clip_rectangle(p.mask_gc, x, y, w, h);
  }
  if (!fill) {
    outline_pen(o, p.draw_gc);
    if (L) outline_pen(o, p.mask_gc);
  } else if (o->image && !o->texture) {
    gc_set_fill_style(p.draw_gc, FILL_TILED);
    const picture *pic = picture_of(o);
    gc_set_tile(p.draw_gc, pic ? pic->pix : nullptr);
  }
  draw_shape(p, o, target, cover, fill, P.data(), s64, e64);
}

// Occlusion. A filled box with no pattern and no picture, active and not in
// a window, puts its colour on every pixel of its points' rectangle inside
// its clip, save those a static level above closes (a box one pixel wide and
// high puts none). What a draw of the second pass would put where a later
// such box paints is overwritten, and need not be drawn.

bool render_occlusion = true;

// The rectangle a box's points span; its fill covers it whole.
static clip_rect box_area(const gobject *o) {
  const int32_t *P = o->points->applied.points();
  return {std::min<int64_t>(P[0], P[2]), std::min<int64_t>(P[1], P[3]), std::max<int64_t>(P[0], P[2]),
          std::max<int64_t>(P[1], P[3])};
}

static bool filled_box(const gobject *o) {
  return o->kind == char(KIND_BOX) && applied_or(o->fill, 0) != 0 && o->points && o->npoints >= 2 &&
         o->points->applied.points();
}

static bool patterned(const gobject *o) {
  int t = o->texture ? o->texture->value.i() : 0;
  return t > 0 && t < TEXTURE_COUNT;
}

// The coverage holder whose closed pixels an object's draw leaves alone.
static const pixmap *holder_of(const gobject *o) {
  level_node *n = node_above(o);
  return n ? n->mask : nullptr;
}

// Whether the second pass may leave out a draw of `o`, or part of it: only
// when pixels inside its clip are its sole effect. Not a window (its
// objects' `visible` flags), not an inactive object (its own), not an image
// (its scaled copy).
static bool may_leave_out(const gobject *o) {
  return render_occlusion && !o->window && !inactive(o->active) && o->kind != char(KIND_IMAGE);
}

// What the plan needs of an object it may leave out, read once.
struct hideable {
  bool filled;        // a filled box: it draws inside its area alone
  bool plain;         // of one colour: its pixels depend on their place
                      // alone, not on the clip's corner (a pattern and a
                      // picture's tile are anchored there)
  clip_rect area;     // its box's area when filled
  clip_rect paints;   // what its draws surely paint in its colour
  const pixmap *holder;
};

static hideable hideable_of(const gobject *o, clip_rect B) {
  hideable h{};
  h.filled = filled_box(o);
  if (h.filled) {
    h.area = box_area(o);
    h.plain = !o->image && !patterned(o);
    if (h.plain && h.area.width() >= 2 && h.area.height() >= 2)
      h.paints = meet(meet(h.area, normal(o->extent)), B);
  }
  h.holder = holder_of(o);
  return h;
}

// What the second pass must still draw of `x` within `*r` when `a` is
// painted over after it by boxes whose static cover holder is `h`: nothing
// (false) when `a` holds every pixel that draw would put; else `*r`, cut for
// a plain box to the one rectangle of its own area that `a` leaves, where it
// can be one. What the holder closes for those boxes must be closed for `x`.
static bool left_to_draw(const hideable &x, clip_rect *r, clip_rect a, const pixmap *h) {
  if (a.empty() || (h && h != x.holder)) return true;
  clip_rect d = x.filled ? meet(*r, x.area) : *r;
  if (d.empty()) return false;
  bool across = a.left <= d.left && a.right >= d.right, down = a.top <= d.top && a.bottom >= d.bottom;
  if (across && down) return false;
  if (!x.plain) return true;
  if (down && a.left <= d.left && a.right > d.left) d.left = a.right;
  else if (down && a.right >= d.right && a.left < d.right) d.right = a.left;
  else if (across && a.top <= d.top && a.bottom > d.top) d.top = a.bottom;
  else if (across && a.bottom >= d.bottom && a.top < d.bottom) d.bottom = a.top;
  *r = d;
  return true;
}

void draw_window(painter &p, sim_instance *s, typwin *w, level_node *L, const rect *R) {
  pixmap *target = L ? s->back_buf : s->draw_buf;
  if (R->w <= 0 || R->h <= 0 || !target) return;
  if (inactive(w->active)) {
    w->visible = 0;
    return;
  }
  rect clip = to_rect(meet(normal(*R), normal(w->extent)));
  int32_t ox, oy;
  window_origin(w, &ox, &oy);
  for (level_node *n = w->levels; n; n = n->next)
    for (gobject *o = n->gobjects; o; o = o->next)
      draw_object(p, s, o, L, &clip, ox, oy);
}

// The cycle.

void static_phase(painter &p, sim_instance *s) {
  clip_rect B = whole(s->draw_buf);
  for (level_node *n = level_last(s->levels); n; n = n->prev) {
    for (typwin *w = n->windows; w; w = w->next) {
      if (!w->is_static) continue;
      window_extent(w);
      rect r = to_rect(meet(normal(w->extent), B));
      draw_window(p, s, w, n, &r);
    }
    for (gobject *o = n->gobjects; o; o = o->next) {
      if (!o->is_static) continue;
      gobject_extent(o);
      rect r = to_rect(meet(normal(o->extent), B));
      draw_object(p, s, o, n, &r, 0, 0);
    }
    if (!n->mask && n->next && n->next->mask) n->mask = n->next->mask;
  }
  restore_background(p, s, B);
  present_area(s, 0, 0, int(B.width()), int(B.height()));
}

static void bad_status(int status) { report(MSG_FATAL, msg(4159, status)); }

// The item index of an instance: the items whose status was raised since
// the last cycle, and every drawn item filed by the cells of the buffer its
// extent covers, so that a cycle visits the changed items and the unchanged
// ones near the damage, never the whole picture. Entries name items through
// slots: a changed entry holds the slot's generation, which a free moves on;
// a cell entry holds its filing stamp, which every new filing moves on, so
// stale entries are passed over and dropped.

enum { CELL = 16 };

struct item_ref {
  uint32_t slot, stamp;   // generation (changed list) or filing stamp (cells)
};

struct item_slot {
  void *item;         // typwin when `window`, else gobject; none when free
  uint8_t window;
  typwin *win() const { return window ? static_cast<typwin *>(item) : nullptr; }
  gobject *obj() const { return window ? nullptr : static_cast<gobject *>(item); }
  uint32_t gen, stamp;
  uint32_t seen;      // the cycle that met it last
  int64_t x0, y0, x1, y1;   // the cells it is filed in; x0 > x1 for none
};

// The place of an item in the cycle's order: lowest level first, a node's
// windows before its objects, a node's first member, then the others newest
// first.
struct place {
  int32_t level;
  uint8_t object, later;
  uint64_t age;
  bool operator<(const place &o) const {
    if (level != o.level) return level < o.level;
    if (object != o.object) return object < o.object;
    if (later != o.later) return later < o.later;
    return age < o.age;
  }
};

// The second pass's items in order.
struct pass_item {
  void *item;   // typwin when `window`, else gobject
  bool window;
  typwin *win() const { return window ? static_cast<typwin *>(item) : nullptr; }
  gobject *obj() const { return window ? nullptr : static_cast<gobject *>(item); }
  int status() const { return window ? win()->status : obj()->status; }
};

static pass_item pass_item_of(typwin *w) { return {w, true}; }
static pass_item pass_item_of(gobject *o) { return {o, false}; }

// The second pass's draws, planned from its last item back so that what
// later draws paint over is known before a draw is made: a filled box of
// one colour covers what earlier draws put where it is drawn, whole (a
// changed item) or on one damage entry (an unchanged one). The nearest such
// box is kept: boxes of a picture that grows one at a time lie close.
struct pass_plan {
  std::vector<clip_rect> steps;       // every draw's clip, in drawing order
  std::vector<uint32_t> counts;       // the draws of each item
  std::vector<clip_rect> cover;       // by entry: what the nearest later draw on it paints over
  std::vector<const pixmap *> holder; // by entry: that draw's coverage holder
  std::vector<uint32_t> meets;        // the entries one item meets
};

struct render_index {
  std::vector<item_slot> slots;   // slot 0 unused
  std::vector<uint32_t> free_slots;
  std::vector<item_ref> changed;
  int64_t width, height, cols, rows;
  std::vector<std::vector<item_ref>> cells;
  std::vector<uint32_t> live;     // by cell: the refs still valid
  std::vector<uint32_t> cell_seen; // by cell: the cycle that read it last
  uint32_t cycle;
  damage areas;                   // the cycle's damage
  // Work lists of one cycle: its changed and unchanged items, refs with
  // their places while they are sorted, the second pass's items and draws.
  std::vector<item_ref> now_changed, now_unchanged;
  std::vector<std::pair<place, item_ref>> keyed;
  std::vector<pass_item> pass;
  pass_plan plan;
};

static render_index *index_of(sim_instance *s) {
  if (!s->render) {
    s->render = new render_index{};
    s->render->slots.resize(1);
    s->render->areas.old_areas.reserve(DAMAGE_FIRST);
    s->render->areas.new_areas.reserve(DAMAGE_FIRST);
  }
  return s->render;
}

template <class T> static uint32_t slot_of(render_index *x, T *item) {
  if (item->render_slot) return item->render_slot;
  uint32_t id;
  if (!x->free_slots.empty()) {
    id = x->free_slots.back();
    x->free_slots.pop_back();
  } else {
    id = uint32_t(x->slots.size());
    x->slots.push_back(item_slot{});
  }
  item_slot &sl = x->slots[id];
  sl.item = item;
  sl.window = std::is_same_v<T, typwin>;
  sl.x0 = 0, sl.x1 = -1;
  item->render_slot = id;
  return id;
}

static bool valid(const render_index *x, item_ref r) {
  const item_slot &sl = x->slots[r.slot];
  return sl.item && sl.stamp == r.stamp;
}

static bool alive(const render_index *x, item_ref r) {
  const item_slot &sl = x->slots[r.slot];
  return sl.item && sl.gen == r.stamp;
}

static void unfile(render_index *x, item_slot &sl) {
  for (int64_t y = sl.y0; sl.x0 <= sl.x1 && y <= sl.y1; y++)
    for (int64_t c = sl.x0; c <= sl.x1; c++) x->live[size_t(y * x->cols + c)]--;
  sl.x0 = 0, sl.x1 = -1;
  sl.stamp++;
}

// Files the item of slot `id` by the cells its extent e covers.
static void file(render_index *x, uint32_t id, clip_rect e) {
  item_slot &sl = x->slots[id];
  clip_rect c = meet(e, clip_rect::sized(x->width, x->height));
  int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  if (!c.empty()) {
    x0 = c.left / CELL, y0 = c.top / CELL;
    x1 = (c.right - 1) / CELL, y1 = (c.bottom - 1) / CELL;
  }
  if (x0 == sl.x0 && x1 == sl.x1 && y0 == sl.y0 && y1 == sl.y1) return;
  unfile(x, sl);
  sl.x0 = x0, sl.x1 = x1, sl.y0 = y0, sl.y1 = y1;
  for (int64_t y = y0; y <= y1; y++)
    for (int64_t cx = x0; cx <= x1; cx++) {
      size_t k = size_t(y * x->cols + cx);
      std::vector<item_ref> &cell = x->cells[k];
      if (cell.size() > 2 * size_t(x->live[k]) + 8)
        cell.erase(std::remove_if(cell.begin(), cell.end(),
                                  [&](item_ref r) { return !valid(x, r); }),
                   cell.end());
      cell.push_back(item_ref{id, sl.stamp});
      x->live[k]++;
    }
}

template <class T> static void file_item(render_index *x, T *item) {
  file(x, slot_of(x, item), normal(item->extent));
}

// The cells at the buffer's size, every drawn item filed again.
static void index_fit(sim_instance *s, render_index *x, clip_rect B) {
  if (x->width == B.width() && x->height == B.height() && !x->cells.empty()) return;
  x->width = B.width(), x->height = B.height();
  x->cols = (x->width + CELL - 1) / CELL, x->rows = (x->height + CELL - 1) / CELL;
  x->cells.assign(size_t(x->cols * x->rows), {});
  x->live.assign(x->cells.size(), 0);
  x->cell_seen.assign(x->cells.size(), 0);
  for (item_slot &sl : x->slots) {
    sl.x0 = 0, sl.x1 = -1;
    sl.stamp++;
  }
  for (level_node *n = s->levels; n; n = n->next) {
    for (typwin *w = n->windows; w; w = w->next)
      if (!w->is_static && w->render_slot) file_item(x, w);
    for (gobject *o = n->gobjects; o; o = o->next)
      if (!o->is_static && o->render_slot) file_item(x, o);
  }
}

template <class T> static void forget(sim_instance *s, T *item) {
  if (!item->render_slot || !s || !s->render) return;
  render_index *x = s->render;
  item_slot &sl = x->slots[item->render_slot];
  unfile(x, sl);
  sl.gen++;
  sl.item = nullptr;
  x->free_slots.push_back(item->render_slot);
  item->render_slot = 0;
}

void render_forget(sim_instance *s, typwin *w) { forget(s, w); }
void render_forget(sim_instance *s, gobject *o) { forget(s, o); }

template <class T> static void mark(sim_instance *s, T *item) {
  if (!s || item->is_static) return;
  render_index *x = index_of(s);
  uint32_t id = slot_of(x, item);
  x->changed.push_back(item_ref{id, x->slots[id].gen});
}

void render_mark(sim_instance *s, typwin *w) { mark(s, w); }
void render_mark(sim_instance *s, gobject *o) { mark(s, o); }

void render_index_free(sim_instance *s) {
  delete s->render;
  s->render = nullptr;
}

static place place_of(const item_slot &sl) {
  if (const typwin *w = sl.win()) {
    const level_node *n = w->node;
    return {n->level, 0, uint8_t(n->windows != w), ~w->level_seq};
  }
  const gobject *o = sl.obj();
  const level_node *n = o->level->applied.level();
  return {n->level, 1, uint8_t(n->gobjects != o), ~o->level_seq};
}

// Refs in the cycle's order, their places computed once.
static void sort_by_place(render_index *x, std::vector<item_ref> *refs) {
  std::vector<std::pair<place, item_ref>> &keyed = x->keyed;
  keyed.clear();
  for (item_ref r : *refs) keyed.emplace_back(place_of(x->slots[r.slot]), r);
  std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); i++) (*refs)[i] = keyed[i].second;
}

// Whether a slot's item is in the cycle: drawn (not static) and on a level.
static bool in_cycle(const item_slot &sl) {
  if (const typwin *w = sl.win()) return !w->is_static && w->listid == LISTID_ON && w->node;
  const gobject *o = sl.obj();
  return !o->is_static && o->listid == LISTID_ON && o->node;
}

static int status_of(const item_slot &sl) {
  return sl.window ? sl.win()->status : sl.obj()->status;
}

// First pass over one item: its old and new areas become damage.
template <class T>
static void first_pass(damage &d, T *item, clip_rect B, clip_rect *dirty) {
  auto old_area = [&] {
    if (!item->visible) return;
    // The restore uses the whole old area; its parts off the buffer are cut
    // by the copy.
    clip_rect e = normal(item->extent);
    d.old_areas.push_back(e);
    *dirty = unite(*dirty, e);
  };
  auto new_area = [&] {
    if (!item->visible) return;
    clip_rect e = normal(item->extent);
    d.new_areas.push_back(e);
    *dirty = unite(*dirty, e);
  };
  auto recompute = [&] {
    if constexpr (std::is_same_v<T, typwin>) window_extent(item);
    else gobject_extent(item);
    item->visible = overlap(normal(item->extent), B);
  };
  switch (item->status) {
    case REDRAW_NONE: break;
    case REDRAW_IN_PLACE: new_area(); break;
    case REDRAW_RESTORE: old_area(); break;
    case REDRAW_EXTENT: recompute(); new_area(); break;
    case REDRAW_MOVE: old_area(); recompute(); new_area(); break;
    case REDRAW_TEXT: case REDRAW_TEXT_MOVE:
      if constexpr (std::is_same_v<T, gobject>) {
        if (item->status == REDRAW_TEXT_MOVE) old_area();
        recompute();   // the text was laid out when its attribute changed
        new_area();
      } else {
        bad_status(item->status);   // windows have no text
      }
      break;
    default: bad_status(item->status);
  }
}

// The changed items of this cycle in their order; the ones not yet in the
// cycle (off every level) wait for a later one.
static void changed_items(render_index *x, std::vector<item_ref> *out) {
  out->clear();
  size_t kept = 0;
  for (item_ref r : x->changed) {
    if (!alive(x, r)) continue;
    item_slot &sl = x->slots[r.slot];
    if (status_of(sl) == REDRAW_NONE) continue;
    if (!in_cycle(sl)) {
      x->changed[kept++] = r;
      continue;
    }
    if (sl.seen == x->cycle) continue;
    sl.seen = x->cycle;
    out->push_back(r);
  }
  x->changed.resize(kept);
}

// The unchanged items filed in the cells some damage covers, in their
// order; each cell is read once however many entries cover it.
static void damaged_items(render_index *x, std::vector<item_ref> *out) {
  out->clear();
  const damage &d = x->areas;
  size_t n = d.old_areas.size() + d.new_areas.size();
  for (size_t id = 0; id < n; id++) {
    clip_rect c = meet(entry_at(d, id), clip_rect::sized(x->width, x->height));
    if (c.empty()) continue;
    for (int64_t y = c.top / CELL; y <= (c.bottom - 1) / CELL; y++)
      for (int64_t cx = c.left / CELL; cx <= (c.right - 1) / CELL; cx++) {
        size_t k = size_t(y * x->cols + cx);
        if (x->cell_seen[k] == x->cycle) continue;
        x->cell_seen[k] = x->cycle;
        for (item_ref r : x->cells[k]) {
          if (!valid(x, r)) continue;
          item_slot &sl = x->slots[r.slot];
          if (sl.seen == x->cycle) continue;
          sl.seen = x->cycle;
          if (status_of(sl) == REDRAW_NONE && in_cycle(sl)) out->push_back(r);
        }
      }
  }
  sort_by_place(x, out);
}

static void plan_pass(damage &d, const std::vector<pass_item> &items, clip_rect B, pass_plan *pl) {
  size_t entries = d.nold + d.new_areas.size();
  pl->steps.clear();
  pl->counts.assign(items.size(), 0);
  pl->cover.assign(entries, clip_rect{0, 0, 0, 0});
  pl->holder.assign(entries, nullptr);
  // k: the changed items (not restores only) before an item.
  int64_t k = 0;
  for (pass_item v : items) {
    int st = v.status();
    if (st >= REDRAW_IN_PLACE && st <= REDRAW_TEXT_MOVE && st != REDRAW_RESTORE) k++;
  }
  clip_rect later{0, 0, 0, 0};   // what the nearest later changed box paints over
  const pixmap *later_holder = nullptr;
  for (size_t i = items.size(); i-- > 0;) {
    pass_item v = items[i];
    const gobject *o = v.obj();
    int st = v.status();
    clip_rect e = normal(o ? o->extent : v.win()->extent);
    bool out = o && may_leave_out(o);
    hideable hx = out ? hideable_of(o, B) : hideable{};
    clip_rect a = hx.paints;
    size_t first = pl->steps.size();
    if (st == REDRAW_NONE) {
      grid_meets(d, e, k, &pl->meets);
      for (size_t j = pl->meets.size(); j-- > 0;) {
        uint32_t id = pl->meets[j];
        clip_rect part = meet(meet(entry_at(d, id), e), B), c = part;
        if (!out || (left_to_draw(hx, &c, later, later_holder) &&
                     left_to_draw(hx, &c, pl->cover[id], pl->holder[id])))
          pl->steps.push_back(c);
        clip_rect q = meet(a, part);
        if (!q.empty()) pl->cover[id] = q, pl->holder[id] = hx.holder;
      }
    } else if (st >= REDRAW_IN_PLACE && st <= REDRAW_TEXT_MOVE) {
      if (st != REDRAW_RESTORE) k--;
      clip_rect c = meet(e, B);
      if (overlap(e, B) && (!out || left_to_draw(hx, &c, later, later_holder))) pl->steps.push_back(c);
      if (!a.empty()) later = a, later_holder = hx.holder;
    }
    pl->counts[i] = uint32_t(pl->steps.size() - first);
  }
  std::reverse(pl->steps.begin(), pl->steps.end());
}

void render_cycle(painter &p, sim_instance *s) {
  render_index *x = index_of(s);
  damage &d = x->areas;
  d.old_areas.clear();
  d.new_areas.clear();
  clip_rect dirty{0, 0, 0, 0};
  clip_rect B = whole(s->draw_buf);
  index_fit(s, x, B);
  if (++x->cycle == 0) {
    for (item_slot &sl : x->slots) sl.seen = 0;
    std::fill(x->cell_seen.begin(), x->cell_seen.end(), 0);
    x->cycle = 1;
  }
  std::vector<item_ref> &changed = x->now_changed, &unchanged = x->now_unchanged;
  changed_items(x, &changed);
  // With every item unchanged there is no damage to repair or show.
  if (changed.empty()) return;
  // When a good part of the picture changed, walking the levels finds the
  // items in order for less than sorting them.
  bool walk = 4 * changed.size() >= x->slots.size() - x->free_slots.size();
  // First pass: damage in level order; the old areas are restored at once.
  // Only restores write the drawing buffer in this pass, so an area inside
  // the one restored last needs no second copy.
  clip_rect restored{0, 0, 0, 0};
  auto damage = [&](auto *item) {
    size_t before = d.old_areas.size();
    first_pass(d, item, B, &dirty);
    if (d.old_areas.size() > before) {
      clip_rect a = meet(d.old_areas.back(), B);
      if (!render_occlusion || a.left < restored.left || a.right > restored.right ||
          a.top < restored.top || a.bottom > restored.bottom) {
        restore_background(p, s, a);
        restored = a;
      }
    }
    file_item(x, item);
  };
  auto each_item = [&](auto visit) {
    for (level_node *n = s->levels; n; n = n->next) {
      for (typwin *w = n->windows; w; w = w->next)
        if (!w->is_static) visit(w);
      for (gobject *o = n->gobjects; o; o = o->next)
        if (!o->is_static) visit(o);
    }
  };
  if (walk) {
    each_item([&](auto *item) {
      if (item->status != REDRAW_NONE) damage(item);
    });
  } else {
    sort_by_place(x, &changed);
    for (item_ref r : changed) {
      item_slot &sl = x->slots[r.slot];
      if (sl.window) damage(sl.win());
      else damage(sl.obj());
    }
  }
  d.B = B;
  d.nold = d.old_areas.size();
  d.due = true;
  // Second pass: changed items whole; unchanged ones where they overlap an
  // old area or the new area of a changed item met before them or next.
  std::vector<pass_item> &items = x->pass;
  items.clear();
  if (walk) {
    each_item([&](auto *item) { items.push_back(pass_item_of(item)); });
  } else {
    damaged_items(x, &unchanged);
    size_t i = 0, j = 0;
    while (i < changed.size() || j < unchanged.size()) {
      bool take_changed = j == unchanged.size() ||
                          (i < changed.size() && place_of(x->slots[changed[i].slot]) <
                                                     place_of(x->slots[unchanged[j].slot]));
      item_slot &sl = x->slots[(take_changed ? changed[i++] : unchanged[j++]).slot];
      items.push_back({sl.item, bool(sl.window)});
    }
  }
  pass_plan &plan = x->plan;
  plan_pass(d, items, B, &plan);
  size_t at = 0;
  for (size_t i = 0; i < items.size(); i++) {
    pass_item v = items[i];
    int st = v.status();
    if (st < REDRAW_NONE || st > REDRAW_TEXT_MOVE) bad_status(st);
    for (uint32_t n = 0; n < plan.counts[i]; n++) {
      rect r = to_rect(plan.steps[at++]);
      if (v.window) draw_window(p, s, v.win(), nullptr, &r);
      else draw_object(p, s, v.obj(), nullptr, &r, 0, 0);
    }
    if (v.window) v.win()->status = REDRAW_NONE;
    else v.obj()->status = REDRAW_NONE;
  }
  if (!dirty.empty()) {
    clip_rect d = meet(dirty, B);
    if (!d.empty()) present_area(s, int(d.left), int(d.top), int(d.width()), int(d.height()));
  }
}

// Sizes.

static pixmap *regrown(pixmap *old, int w, int h) {
  pixmap *p = pixmap_create(w, h);
  // The common upper left part keeps its picture. The old pixmap is freed below, so the caller
  // must replace its pointer with the result.
  if (old && p) r_bit_blt(p, 0, 0, std::min(w, old->width), std::min(h, old->height), old, 0, 0, SRCCOPY);
  pixmap_free(old);
  return p;
}

static void masks_regrow(level_node *first, int w, int h) {
  // Own masks first; then the borrowed holders point at the new ones.
  for (level_node *n = first; n; n = n->next)
    if (n->owns_mask) n->mask = regrown(n->mask, w, h);
  // Borrowed pointers still name freed pixmaps at this point. Going from the last level down, each
  // one takes its neighbour's mask after that has been put right.
  for (level_node *n = level_last(first); n; n = n->prev)
    if (!n->owns_mask && n->mask) n->mask = n->next ? n->next->mask : nullptr;
}

void buffers_resize(painter &p, sim_instance *s, int w, int h) {
  if (!s || !s->draw_buf || w < 0 || h < 0) return;
  if (w == s->draw_buf->width && h == s->draw_buf->height) return;
  if (s->back_buf) s->back_buf = regrown(s->back_buf, w, h);
  s->draw_buf = regrown(s->draw_buf, w, h);
  masks_regrow(s->levels, w, h);
  painter_fit(p, w, h);
  if (host *hs = the_host()) hs->fit_main_window(w, h);
}

// The idle picture.

void idle_picture(pixmap *target) {
  if (!target) return;
  painter *p = painter_new(target->width, target->height);
  gc *g = p->draw_gc;
  r_pat_blt(p->scratch_mask, 0, 0, target->width, target->height, WHITENESS);
  gc_set_clip_rectangle(g, 0, 0, target->width, target->height);
  gc_set_clip_mask(g, p->scratch_mask);
  gc_set_foreground(g, rgb_to_colorref(0xC0C0C0));
  for (int k = 0; k < 10; k++) {
    int xy[4] = {0, 340 - 35 * k, 10 + 64 * k, 0};
    draw_lines(*p, target, g, xy, 2);
  }
  // The version of the build; no home-page line, as the player has none.
  static const char banner[] = "Orvanta " ORVANTA_VERSION;
  int len = int(sizeof banner - 1);
  gc_set_foreground(g, rgb_to_colorref(0x0000FF));
  const int around[4][2] = {{19, 15}, {21, 15}, {20, 14}, {20, 16}};
  for (const auto &a : around) draw_text(*p, target, g, a[0], a[1], banner, len);
  gc_set_foreground(g, rgb_to_colorref(0x000000));
  draw_text(*p, target, g, 20, 15, banner, len);
  painter_free(p);
}
