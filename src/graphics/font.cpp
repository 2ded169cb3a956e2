/*
 * Opens font faces through FreeType, measures text and draws it into a pixmap. font_create settles
 * the family with stand_in, has font_find locate the file and sets the size; font_from_name parses
 * a dash-separated name and ends there too. Glyphs are rendered by glyph_of on first use and kept
 * in the face, so measuring and drawing share the same advances. One stock face serves both stock
 * requests and any drawing context without a font.
 */
#include "graphics/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/memory.h"
#include "graphics/font_find.h"
#include "graphics/pixmap.h"
#include "graphics/raster.h"
#include "graphics/raster_path.h"

// All zero until loaded, and still without bits when the character has no picture. left and top
// place the bitmap relative to the pen and the baseline, top counting upwards.
struct glyph {
  bool loaded;
  int left, top, width, rows, pitch, advance;
  uint8_t *bits;   // one bit a pixel, most significant first
};

// The glyph table is indexed by the text byte, not by the character code. face is NULL only in the
// placeholder that stock_face makes when no font can be had.
struct font_face {
  FT_Face face;
  bool stock;
  int ascent, descent;
  glyph glyphs[256];
};

// The stock faces: one place decides what the platform's default device
// font and its variable-pitch font are. Both are the same face, whose ascent
// matches the drawing layer's initial text offset of 10.
static const char STOCK_FAMILY[] = "Liberation Sans";
enum { STOCK_PIXELS = 11 };

static FT_Library library;

bool fontconfig_shared;

void font_shutdown() { font_find_end(); }

// Windows-1252 bytes 0x80 to 0x9F; the rest are Latin-1.
static const uint16_t cp1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

static const struct {
  const char *name, *family;
} stand_ins[] = {
    {"arial", "Liberation Sans"},          {"helvetica", "Liberation Sans"},
    {"helv", "Liberation Sans"},           {"swiss", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},  {"sans", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},     {"times", "Liberation Serif"},
    {"times new roman", "Liberation Serif"}, {"tms rmn", "Liberation Serif"},
    {"roman", "Liberation Serif"},         {"serif", "Liberation Serif"},
    {"courier", "Liberation Mono"},        {"courier new", "Liberation Mono"},
    {"fixed", "Liberation Mono"},          {"modern", "Liberation Mono"},
    {"mono", "Liberation Mono"},           {"monospace", "Liberation Mono"},
};

// An empty family or * is chosen by pitch; otherwise the table is searched ignoring case, so Helv
// gives Liberation Sans, and a name not in it is passed on as it is.
static const char *stand_in(const char *family, int pitch) {
  if (!family[0] || std::strcmp(family, "*") == 0)
    return pitch == PITCH_FIXED ? "Liberation Mono" : "Liberation Sans";
  for (auto &s : stand_ins)
    if (strcasecmp(s.name, family) == 0) return s.family;
  return family;
}

font_face *font_create(const char *family, bool bold, bool italic, int pixel_size, int pitch) {
  if (!library && FT_Init_FreeType(&library)) return nullptr;
  char *file = nullptr;
  int index = 0;
  if (!font_find(stand_in(family ? family : "", pitch), bold, italic, pitch, &file, &index))
    return nullptr;
  FT_Face face;
  FT_Error err = FT_New_Face(library, file, index, &face);
  // font_find hands over a heap copy of the path, so it is freed here whether or not the face
  // opened.
  std::free(file);
  if (err) return nullptr;
  int n = pixel_size <= 0 ? FONT_DEFAULT_PIXELS : std::min<int>(pixel_size, FONT_MAX_PIXELS);
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(n))) {
    FT_Done_Face(face);
    return nullptr;
  }
  font_face *f = alloc_zeroed<font_face>();
  f->face = face;
  // FreeType's metrics are in 64ths of a pixel; adding 63 rounds up, so 650 becomes 11. The
  // descender is negative below the baseline, hence the sign change.
  f->ascent = int((face->size->metrics.ascender + 63) >> 6);
  f->descent = int((-face->size->metrics.descender + 63) >> 6);
  return f;
}

// Fields are counted from the first dash: in -x-helvetica-bold-r-normal--12 the family is field 1,
// the weight 2, the slant 3 and the pixel size 6, the empty style counting as field 5.
font_face *font_from_name(const char *name) {
  char copy[201];
  std::strncpy(copy, name ? name : "", 200);
  copy[200] = 0;
  const char *field[15] = {};
  int n = 0;
  for (char *p = std::strchr(copy, '-'); p && n < 15; p = std::strchr(p, '-')) {
    *p++ = 0;
    // The dash just overwritten ends the field before, so the fields are strings inside copy and
    // last only as long as it does.
    field[++n - 1] = p;
  }
  // A missing field reads as an empty string, so the first-character tests below need no NULL
  // check.
  auto get = [&](int i) { return i < n && field[i] ? field[i] : ""; };
  const char *family = get(1), *weight = get(2), *slant = get(3), *size = get(6),
             *spacing = get(10);
  bool bold = weight[0] == 'B' || weight[0] == 'b';
  bool italic = !(slant[0] == 'R' || slant[0] == 'r');
  int pixels = 0;
  // The limit stops the loop at six digits, well before overflow; font_create then cuts the size
  // to its maximum. A size of * has no digits and stays 0, the default.
  for (const char *s = size; *s >= '0' && *s <= '9' && pixels < 100000; s++)
    pixels = pixels * 10 + (*s - '0');
  int pitch = std::strcmp(spacing, "*") == 0 ? PITCH_DEFAULT
              : (spacing[0] == 'P' || spacing[0] == 'p') ? PITCH_VARIABLE
                                                         : PITCH_FIXED;
  return font_create(family, bold, italic, pixels, pitch);
}

static font_face *stock_face() {
  static font_face *stock;
  if (!stock) {
    stock = font_create(STOCK_FAMILY, false, false, STOCK_PIXELS, PITCH_VARIABLE);
    // The placeholder is kept like a real face, so the search is not repeated; the ascent and
    // descent below still give its lines a height.
    if (!stock) stock = alloc_zeroed<font_face>();  // no fonts at all: text draws nothing
    stock->stock = true;
    if (!stock->face) {
      stock->ascent = 10;
      stock->descent = 3;
    }
  }
  return stock;
}

font_face *font_device_default() { return stock_face(); }
font_face *font_variable() { return stock_face(); }

void font_release(font_face *f) {
  // The stock face is shared by its users, and as a placeholder it has no FreeType face to close.
  if (!f || f->stock) return;
  for (glyph &g : f->glyphs) std::free(g.bits);
  FT_Done_Face(f->face);
  delete f;
}

bool font_is_stock(const font_face *f) { return f && f->stock; }
int font_ascent(const font_face *f) { return f->ascent; }
int font_descent(const font_face *f) { return f->descent; }

static const glyph &glyph_of(font_face *f, unsigned char c) {
  glyph &g = f->glyphs[c];
  if (g.loaded || !f->face) return g;
  // Set before the attempt, so a character that fails to load is not tried again.
  g.loaded = true;
  // Byte 0x80 becomes 0x20AC; unassigned bytes such as 0x81 map to 0 and stay blank with no
  // advance.
  FT_ULong code = (c >= 0x80 && c < 0xA0) ? cp1252[c - 0x80] : c;
  if (!code || FT_Load_Char(f->face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME))
    return g;
  FT_GlyphSlot s = f->face->glyph;
  // Rounded to the nearest pixel, 400 64ths giving 6. It is set before the bitmap test because a
  // space has no pixels but must still move the pen.
  g.advance = int((s->advance.x + 32) >> 6);
  const FT_Bitmap &b = s->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO || !b.rows || !b.width) return g;
  g.left = s->bitmap_left;
  g.top = s->bitmap_top;
  g.width = int(b.width);
  g.rows = int(b.rows);
  // Rows are packed to whole bytes, 9 pixels taking 2; FreeType's own rows may be wider, so each
  // is copied separately.
  g.pitch = (g.width + 7) / 8;
  g.bits = static_cast<uint8_t *>(xmalloc(size_t(g.pitch) * size_t(g.rows)));
  for (int r = 0; r < g.rows; r++)
    std::memcpy(g.bits + size_t(r) * size_t(g.pitch), b.buffer + ptrdiff_t(r) * b.pitch,
                size_t(g.pitch));
  return g;
}

int font_char_width(font_face *f, unsigned char c) { return glyph_of(f, c).advance; }

int font_text_width(font_face *f, const char *text, size_t length) {
  int w = 0;
  for (size_t i = 0; i < length; i++) w += font_char_width(f, static_cast<unsigned char>(text[i]));
  return w;
}

void r_text_out(raster_dc *dc, int x, int y, const char *text, int length) {
  font_face *f = dc->font ? dc->font : font_variable();
  clip_rect clip = dc_extent(dc);
  if (clip.empty() || length <= 0) return;
  // y is the top of the line, and the baseline lies the ascent below it. The pen is 64 bits wide,
  // so long text cannot overflow it.
  int64_t pen = x, base = int64_t(y) + f->ascent;
  for (int i = 0; i < length && pen < clip.right; i++) {
    const glyph &g = glyph_of(f, static_cast<unsigned char>(text[i]));
    for (int r = 0; r < g.rows; r++) {
      int64_t yy = base - g.top + r;
      // Rows outside the clip are skipped before pixmap_row is asked for them.
      if (yy < clip.top || yy >= clip.bottom) continue;
      uint8_t *row = pixmap_row(dc->target, int(yy));
      const uint8_t *bits = g.bits + size_t(r) * size_t(g.pitch);
      for (int c = 0; c < g.width; c++) {
        int64_t xx = pen + g.left + c;
        // Column 10 is tested in byte 1 with mask 0x20. Clear bits write nothing, so the
        // background shows through.
        if (xx >= clip.left && xx < clip.right && (bits[c >> 3] & (0x80 >> (c & 7)))) row[xx] = dc->text_index;
      }
    }
    pen += g.advance;
  }
}

const char *font_family_name(const font_face *f) {
  return f && f->face && f->face->family_name ? f->face->family_name : "";
}

const char *font_style_name(const font_face *f) {
  return f && f->face && f->face->style_name ? f->face->style_name : "";
}
