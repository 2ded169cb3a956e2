// The text of a textobj: its font, its lines and their measures, the texts
// of outint and outfloat, the wrapping of outtext into a box, and the extent
// the text covers.
#pragma once

#include <cstdint>

struct font_face;

struct font_info {
  font_face *handle;
  uint8_t stock;        // the stock face, never released
  int ascent, descent;
  int reserved;
};

struct text_line {
  text_line *prev, *next;
  uint8_t listid;
  int length;
  char *text;
};

struct text_layout {
  uint8_t default_font;  // 1 while the font is the default device font
  font_info font;
  text_line *lines;      // first line, or none
  int width;             // the widest line in pixels
  int line_count;
};

text_layout *layout_create();            // default font, no lines
void layout_free(text_layout *l);
// The font of a dash-separated name; an empty name is the default font, and
// a font that cannot be had warns (4376) and gives the default font.
void layout_set_font(text_layout *l, const char *name);
// outtext: wrapped into a box of w by h pixels (0: no limit).
void layout_wrap(text_layout *l, const char *text, int w, int h);
// outint and outfloat: one line.
void layout_line(text_layout *l, const char *text);

// The shown texts of outint and outfloat, cut by `decimals` (0: 16);
// freshly allocated.
char *outint_text(int32_t value, int decimals);
char *outfloat_text(double value, int decimals);

// The rectangle (left, top, right, bottom) a layout covers with its first
// baseline starting at (x, y).
void layout_extent(const text_layout *l, int x, int y, int64_t *left, int64_t *top, int64_t *right,
                   int64_t *bottom);

// textExtents: the ascent and descent of the named font and the width of
// `text` in it; 0 when there is no text.
int text_extents(const char *font_name, const char *text, int *ascent, int *descent, int *width);
