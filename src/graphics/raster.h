// Our rasteriser: the platform's drawing primitives on 8-bit pixmaps, with
// its pixel rules (rectangles cover up to, not including, their right and
// bottom edges; lines leave out their last pixel; arcs run counter-clockwise
// on screen between two rays; styled pens only one pixel wide).
//
// A raster_dc is the drawing context of one pixmap: the selected pen and
// brush, the clip rectangle, the current position and the font. The
// primitives take the platform's own coordinates.
#pragma once

#include <cstdint>

#include "base/rect.h"

struct pixmap;
struct font_face;

enum { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_NULL = 5 };

// Raster operation codes of the copies.
enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  DST_AND_NOT_SRC = 0x00220326,
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
};

enum { PEN_MAX_WIDTH = 32767 };

struct raster_pen {
  int style;       // PS_ codes
  int width;       // 0 and 1 are one pixel
  uint8_t index;
};

struct raster_brush {
  bool null;
  uint8_t index;
};

struct raster_dc {
  pixmap *target;
  raster_pen pen;
  raster_brush brush;
  bool clipped;                  // drawing limited to the clip rectangle
  clip_rect clip;
  int cur_x, cur_y;              // MoveToEx / LineTo
  uint8_t text_index;
  font_face *font;               // none: the variable-pitch font
};

void dc_init(raster_dc *dc, pixmap *target);  // null pen and brush, no clip
void dc_set_clip(raster_dc *dc, int64_t left, int64_t top, int64_t right, int64_t bottom);
void dc_clear_clip(raster_dc *dc);

void r_rectangle(raster_dc *dc, int l, int t, int r, int b);
void r_arc(raster_dc *dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
void r_pie(raster_dc *dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye);
void r_polygon(raster_dc *dc, const int *xy, int npoints);  // x, y pairs
void r_move_to(raster_dc *dc, int x, int y);
void r_line_to(raster_dc *dc, int x, int y);
void r_set_pixel(raster_dc *dc, int x, int y, uint8_t index);
// Text with its cell's top-left corner at (x, y), transparent around glyphs.
void r_text_out(raster_dc *dc, int x, int y, const char *text, int length);

// Copies of pixel rectangles with a ternary raster operation (no pattern);
// both rectangles are cut to their pixmaps alike.
void r_bit_blt(pixmap *dst, int x, int y, int w, int h, const pixmap *src, int sx, int sy,
               uint32_t rop);
// BLACKNESS fills with 0, WHITENESS with 255, limited to the pixmap.
void r_pat_blt(pixmap *dst, int x, int y, int w, int h, uint32_t rop);
