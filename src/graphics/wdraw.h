// The drawing layer: graphics contexts in the manner of a window-system
// client library over our rasteriser. A primitive on a pixmap target is drawn
// in index 255 into the shape_bitmap and then composited into the target with
// the gc's clip rectangle, clip mask, tile and colour; on a plain target (a
// coverage mask) it is drawn directly in index 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "graphics/raster.h"

struct pixmap;
struct font_face;
struct painter;

struct gc {
  int function;                      // raster operation of the copies
  uint32_t foreground, background;   // 0x01000000 + index, or 0x00BBGGRR
  int line_width, line_style, cap_style, join_style;
  int fill_style;                    // FILL_* (recorded)
  pixmap *tile;
  pixmap *stipple;
  int font_offset;                   // from the text position to the glyph tops
  rect clip;                         // the clip rectangle
  bool has_region;                   // the clip rectangle's region limits plain drawing
  pixmap *clip_mask;                 // 0 blocks, 255 lets through
  bool mask_open;                    // the clip mask stands for 255 in the clip rectangle
  font_face *font_handle;
  raster_pen mask_pen;               // the line style and width
  uint8_t fg_index;
};

// Line styles, cap and join styles of gc_set_line_attributes, and fill
// styles of gc_set_fill_style.
enum { LINE_SOLID = 0, LINE_ON_OFF_DASH = 1, LINE_DOUBLE_DASH = 2 };
enum { CAP_BUTT = 1, JOIN_MITER = 0 };
enum { FILL_SOLID = 0, FILL_TILED = 1, FILL_STIPPLED = 3 };

inline uint32_t palette_ref(uint8_t index) { return 0x01000000u | index; }

gc *gc_create(bool mask);
void gc_free(gc *g);
void gc_copy(const gc *source, gc *target);
void gc_set_function(gc *g, int code);
void gc_set_foreground(gc *g, uint32_t colour);
void gc_set_fill_style(gc *g, int style);
void gc_set_stipple(gc *g, pixmap *p);
void gc_set_tile(gc *g, pixmap *p);
void gc_set_clip_rectangle(gc *g, int x, int y, int w, int h);
// `open` says that the mask lets the whole clip rectangle through, as if it
// were 255 there: its pixels there are not read, and a plain-coloured shape
// is drawn straight into its target.
void gc_set_clip_mask(gc *g, pixmap *mask, bool open = false);
void gc_set_dashes(gc *g, int offset, const int *list, int count);
void gc_set_line_attributes(gc *g, int width, int style, int cap, int join);
void gc_set_font(gc *g, font_face *f, int ascent);

// Primitives, drawn with the painter's shape_bitmap. `plain` draws straight
// into the target in index 255. Sizes are those the platform calls take: the
// renderer passes w = p1.x - p0.x - 1 for outlines (rectangle, arc) and
// w = p1.x - p0.x for filled shapes (rectangle, pie), and the same for h.
// Angles are in 1/64 degree, counter-clockwise from 3 o'clock.
void draw_arc(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, int angle1, int angle2,
              bool plain = false);
void draw_pie(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, int angle1, int angle2,
              bool plain = false);
void draw_rectangle(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, bool plain = false);
void fill_rectangle(painter &p, pixmap *t, gc *g, int x, int y, int64_t w, int64_t h, bool plain = false);
void draw_point(painter &p, pixmap *t, gc *g, int x, int y, bool plain = false);
void draw_lines(painter &p, pixmap *t, gc *g, const int *xy, int npoints, bool plain = false);
void fill_polygon(painter &p, pixmap *t, gc *g, const int *xy, int npoints, bool plain = false);
// Text whose baseline starts at (x, y).
void draw_text(painter &p, pixmap *t, gc *g, int x, int y, const char *text, int length,
               bool plain = false);

// Puts the shape drawn in the painter's shape_bitmap into the target within
// (x, y, w, h) and clears it there. The gc must have a clip mask.
void composite_shape(painter &p, pixmap *target, gc *g, int x, int y, int w, int h);
// Copies need no work area: they read only their pixmaps and the gc.
void copy_area(pixmap *target, const pixmap *source, gc *g, int sx, int sy, int w, int h, int tx, int ty);
void copy_masked(pixmap *target, const pixmap *source, gc *g, int sx, int sy, int w, int h, int tx, int ty);
void tile_mask(pixmap *mask, const pixmap *pattern, int w, int h);

// A packed device-independent bitmap (40-byte header, colour table, bits in
// pixmap order) for printing; freed with export_dib_free.
uint8_t *export_dib(const pixmap *p, size_t *size);
void export_dib_free(uint8_t *dib);

// The drawing state of one program's picture: five contexts, the
// shape_bitmap the primitives draw into, the scratch_mask an object's clip
// mask is built in, and the work storage of drawing one object. Every
// primitive and render helper takes it explicitly; a program instance owns
// one, made at its buffers' size and grown with them.
struct painter {
  gc *template_gc, *draw_gc, *restore_gc;   // ordinary defaults
  gc *mask_template_gc, *mask_gc;           // mask defaults
  pixmap *shape_bitmap, *scratch_mask;      // all zeros between primitives; the clip mask
  std::vector<int> path;                    // the points of the object being drawn
  // The offsets of the last two arc rays: programs draw the same few angles.
  struct ray {
    int64_t angle, dx, dy;
  } rays[2];
};

painter *painter_new(int width, int height);
void painter_free(painter *p);
// The shape_bitmap and scratch_mask at least w by h: remade, empty, when
// either is smaller.
void painter_fit(painter &p, int width, int height);
