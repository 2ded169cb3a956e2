/*
 * Breaks text into lines for drawing and measures them with the layout's font, and cuts numbers to
 * a set count of characters. A layout holds one font and a list of lines that it owns. Setting the
 * font measures nothing, so it comes before wrapping or single-line layout, each of which discards
 * the previous lines first. The extent is then worked out from the stored width, line count and
 * font heights.
 */
#include "graphics/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "graphics/font.h"

// Releases the previous face unless it is stock; a zeroed layout has no handle yet, so nothing is
// released.
static void set_face(text_layout *l, font_face *f) {
  if (l->font.handle && !l->font.stock) font_release(l->font.handle);
  l->font.handle = f;
  l->font.stock = font_is_stock(f);
  l->font.ascent = font_ascent(f);
  l->font.descent = font_descent(f);
  l->font.reserved = 0;
  l->default_font = f == font_device_default();
}

// A null or empty name gives the device default silently, an unknown one gives it with a notice.
static font_face *face_of(const char *name) {
  if (!name || !name[0]) return font_device_default();
  font_face *f = font_from_name(name);
  if (f) return f;
  report(MSG_NOTICE, msg(4376, name));
  return font_device_default();
}

// Leaves the font alone, so the layout can be filled again at once.
static void clear_lines(text_layout *l) {
  list_free(l->lines, [](text_line *t) {
    std::free(t->text);
    delete t;
  });
  l->lines = nullptr;
  l->width = 0;
  l->line_count = 0;
}

text_layout *layout_create() {
  text_layout *l = alloc_zeroed<text_layout>();
  set_face(l, font_device_default());
  return l;
}

void layout_free(text_layout *l) {
  if (!l) return;
  clear_lines(l);
  if (l->font.handle && !l->font.stock) font_release(l->font.handle);
  delete l;
}

// Existing lines and width stay as measured with the former font until the text is laid out again.
void layout_set_font(text_layout *l, const char *name) { set_face(l, face_of(name)); }

// Appends text[a, b) as a line, less one trailing carriage return or line feed.
static void emit(text_layout *l, text_line **last, const char *text, size_t a, size_t b) {
  if (b > a && (text[b - 1] == '\r' || text[b - 1] == '\n')) b--;
  text_line *t = alloc_zeroed<text_line>();
  t->length = int(b - a);
  t->text = xstrndup(text + a, b - a);
  if (*last) place_next(*last, t);
  else {
    init_list(t);
    l->lines = t;
  }
  *last = t;
  l->line_count++;
}

static bool breaks_after(char c) { return c == ' ' || c == ',' || c == '-' || c == '.'; }

// Greedy wrap in one pass: w is the width since the line's start, h the height of the lines
// already emitted, cand the last place to break, or -1. A W or H of zero or less sets no limit.
void layout_wrap(text_layout *l, const char *text, int W, int H) {
  clear_lines(l);
  if (!text) text = "";
  font_face *f = l->font.handle;
  const int64_t L = int64_t(l->font.ascent) + l->font.descent;
  size_t n = std::strlen(text), start = 0;
  int64_t w = 0, widest = 0, h = 0;
  int64_t cand = -1;
  text_line *last = nullptr;
  for (size_t k = 0; k <= n; k++) {
    // k runs to n inclusive so that the last line, even an empty one, is emitted here.
    if (k == n || text[k] == '\n') {
      if (w > widest) widest = w;
      if (H > 0 && h + L > H) break;
      emit(l, &last, text, start, k);
      if (k == n) break;
      start = k + 1;
      w = 0;
      h += L;
      cand = -1;
      continue;
    }
    int64_t w2 = w + font_char_width(f, static_cast<unsigned char>(text[k]));
    if (W > 0 && w2 > W) {
      h += L;
      if (w > widest) widest = w;
      w = 0;
      if (H > 0 && h > H) break;
      if (cand >= 0) {
        size_t b = size_t(cand);
        // A space at the break is dropped, other break characters stay on the line. With 10-unit
        // characters and W 30, "ab cd" overflows at 'c' and gives "ab" and "cd".
        emit(l, &last, text, start, text[b] == ' ' ? b : b + 1);
        start = b + 1;
        k = b;            // measuring goes on after the break
      } else {
        emit(l, &last, text, start, k);
        // The character that did not fit opens the next line uncounted.
        start = text[k] == ' ' ? k + 1 : k;
      }
      cand = -1;
      continue;
    }
    if (breaks_after(text[k])) cand = int64_t(k);
    w = w2;
  }
  l->width = int(widest);
}

void layout_line(text_layout *l, const char *text) {
  clear_lines(l);
  if (!text) text = "";
  text_line *last = nullptr;
  size_t n = std::strlen(text);
  emit(l, &last, text, 0, n);
  l->width = font_text_width(l->font.handle, text, n);
}

// Zero stands for 16 characters; a negative count passes through and means uncut.
static int shown(int decimals) { return decimals == 0 ? 16 : decimals; }

char *outint_text(int32_t value, int decimals) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  int n = shown(decimals);
  return n < 0 ? xstrdup(buf) : xstrndup(buf, size_t(n));
}

// Keeps that many characters besides the point: 3.14159 with 3 gives "3.14", while 123.456 gives
// "123", its point lying beyond the cut.
char *outfloat_text(double value, int decimals) {
  std::string s = format("%f", value);
  int n = shown(decimals);
  if (n < 0) return xstrdup(s.c_str());
  size_t keep = size_t(n);
  size_t point = s.find('.');
  if (point != std::string::npos && point < keep) keep++;  // the point is not counted
  return xstrndup(s.c_str(), std::min(keep, s.size()));
}

// y is the first baseline. With ascent 10, descent 3, y 100 and two lines, top is 87 and bottom
// 116.
void layout_extent(const text_layout *l, int x, int y, int64_t *left, int64_t *top, int64_t *right,
                   int64_t *bottom) {
  int64_t A = l->font.ascent, L = A + l->font.descent;
  *left = x;
  *top = int64_t(y) - A - 3;
  *right = int64_t(x) + l->width + L;
  *bottom = *top + int64_t(l->line_count) * L + 3;
}

// Returns 0 for null text and leaves the outputs unset.
int text_extents(const char *font_name, const char *text, int *ascent, int *descent, int *width) {
  if (!text) return 0;
  font_face *f = face_of(font_name);
  *ascent = font_ascent(f);
  *descent = font_descent(f);
  *width = font_text_width(f, text, std::strlen(text));
  font_release(f);
  return 1;
}
