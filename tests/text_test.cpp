/*
 * Checks text handling from font names up to the rectangles that objects cover. Fonts are looked
 * up by dash-separated names, layouts break text into lines with such a font, and the extents are
 * then computed from a layout's width and line height. Expected sizes are mostly expressed in the
 * measured character width and line height, so a change in font metrics shows up first in the font
 * tests. Tests that provoke a warning install a recording host beforehand and count its message
 * boxes. Layouts, fonts and number texts are released by the test that obtained them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "graphics/extent.h"
#include "graphics/font.h"
#include "graphics/text.h"
#include "support.h"

namespace {

// The m in the spacing field asks for a fixed pitch; the wrapping tests rely on it when they give
// widths as a number of characters.
const char COURIER14[] = "-*-courier-medium-r-normal--14-*-*-*-m-*-*-*";

// Walks the linked lines and checks on the way that each stored length matches its text and that
// line_count matches the number of nodes, so every caller tests these invariants too.
std::vector<std::string> lines_of(const text_layout *l) {
  std::vector<std::string> v;
  for (text_line *t = l->lines; t; t = t->next) {
    EXPECT_EQ(t->length, int(std::string(t->text).size()));
    v.push_back(t->text);
  }
  EXPECT_EQ(int(v.size()), l->line_count);
  return v;
}

TEST(Font, DashSeparatedNames) {
  // Families match in either case, and a family of * with spacing m gives the monospaced one.
  // Medium weight is called Regular in one family and Book in another, so the style is compared by
  // the font's own name.
  struct { const char *name, *family, *style; } table[] = {
      {"-*-courier-bold-r-normal--14-*-*-*-m-*-*-*", "Liberation Mono", "Bold"},
      {"-adobe-times-medium-i-normal--18-*-*-*-p-*-*-*", "Liberation Serif", "Italic"},
      {"-*-Arial-Bold-R-normal--12-*-*-*-P-*-*-*", "Liberation Sans", "Bold"},
      {"-*-helvetica-medium-r-normal--0-*-*-*-*-*-*-*", "Liberation Sans", "Regular"},
      {"-*-*-medium-r-normal--10-*-*-*-m-*-*-*", "Liberation Mono", "Regular"},
      {"-*-DejaVu Sans-medium-r-normal--10-*-*-*-p-*-*-*", "DejaVu Sans", "Book"},
      // No slant field: anything but R is italic.
      {"-*-arial-medium", "Liberation Sans", "Italic"},
  };
  for (auto &t : table) {
    font_face *f = font_from_name(t.name);
    ASSERT_NE(f, nullptr) << t.name;
    EXPECT_STREQ(font_family_name(f), t.family) << t.name;
    EXPECT_STREQ(font_style_name(f), t.style) << t.name;
    // The helvetica row asks for size 0, so this also requires a usable height when the name gives
    // none.
    EXPECT_GT(font_ascent(f), 0);
    EXPECT_GT(font_descent(f), 0);
    font_release(f);
  }
  // At this level an unknown family is a plain null; the fallback to a default font and the
  // warning belong to the callers tested further down.
  EXPECT_EQ(font_from_name("-*-no such family-medium-r-normal--14-*-*-*-p-*-*-*"), nullptr);
}

TEST(Font, PixelSizeIsTheEmHeight) {
  font_face *f14 = font_from_name(COURIER14);
  font_face *f28 = font_from_name("-*-courier-medium-r-normal--28-*-*-*-m-*-*-*");
  ASSERT_TRUE(f14 && f28);
  // Liberation Mono: ascent 0.83 em, descent 0.3 em, advance 0.6 em.
  EXPECT_EQ(font_ascent(f14), 12);
  // Both metrics round up to whole pixels: 0.83 * 14 = 11.62 gives 12, and 0.3 * 14 = 4.2 gives 5,
  // where rounding to the nearest would give 4.
  EXPECT_EQ(font_descent(f14), 5);
  EXPECT_EQ(font_char_width(f14, 'i'), font_char_width(f14, 'W'));
  // Each size rounds its advance by itself, so doubling may be off by one: 16.8 pixels at size 28
  // against twice the rounded 8.4 at size 14.
  EXPECT_NEAR(font_char_width(f28, 'x'), 2 * font_char_width(f14, 'x'), 1);
  font_release(f14);
  font_release(f28);
}

TEST(Font, NameTextStaysUnchanged) {
  // A writable array rather than a literal, so that a parser cutting the name in place would show
  // up in the comparison.
  char name[] = "-*-courier-bold-r-normal--14-*-*-*-m-*-*-*";
  std::string before = name;
  font_release(font_from_name(name));
  EXPECT_EQ(before, name);
  // Longer than the private copy: cut, never overrun.
  std::string lng = "-*-courier-bold-r-normal--14" + std::string(400, '-') + "x";
  font_release(font_from_name(lng.c_str()));
}

// Gives each test a fresh layout in the fixed-pitch font. The host is a member, so it is installed
// before SetUp runs and is put back only after TearDown has freed the layout.
struct Wrap : ::testing::Test {
  scoped_host host;
  text_layout *l = nullptr;
  int cw = 0, L = 0;
  void SetUp() override {
    l = layout_create();
    layout_set_font(l, COURIER14);
    // With the default font in place of Courier, cw and L would describe another font and the
    // tables below would fail for the wrong reason.
    ASSERT_EQ(l->default_font, 0);
    cw = font_char_width(l->font.handle, 'a');
    L = l->font.ascent + l->font.descent;
  }
  void TearDown() override { layout_free(l); }
};

TEST_F(Wrap, Table) {
  // Widths and heights in characters and lines of the fixed-pitch font.
  struct { const char *text; int w, h; std::vector<std::string> want; int widest; } table[] = {
      {"hello world", 7, 0, {"hello", "world"}, 7},
      {"hello world", 0, 0, {"hello world"}, 11},
      // No break candidate: the character that did not fit starts the next
      // line and is not counted, so that line holds one more.
      {"abcdefghij", 4, 0, {"abcd", "efghi", "j"}, 4},
      {"a-b,c.d", 3, 0, {"a-", "b,", "c.d"}, 3},
      // A second space after the candidate opens the next line.
      {"aaaa  bbbb", 5, 0, {"aaaa", " bbbb"}, 5},
      {"one\ntwo\r\nthree", 0, 0, {"one", "two", "three"}, 5},
      {"l1\nl2\nl3", 0, 2, {"l1", "l2"}, 2},
      {"aaaa bbbb cccc", 5, 1, {"aaaa"}, 5},
      {"aaaa bbbb cccc", 5, 3, {"aaaa", "bbbb", "cccc"}, 5},
      {"", 5, 0, {""}, 0},
      {"trailing\n", 0, 0, {"trailing", ""}, 8},
  };
  for (auto &t : table) {
    // Zero stays zero after scaling and means no limit: "hello world" at width 0 stays on one
    // line. A height of 2 * L keeps two lines and drops the third.
    layout_wrap(l, t.text, t.w * cw, t.h * L);
    EXPECT_EQ(lines_of(l), t.want) << '"' << t.text << "\" w " << t.w << " h " << t.h;
    // The width is that of the text measured before the break, not of the longest line kept. At 7
    // characters "hello world" measures "hello w", so the width is 7 although both lines hold 5.
    EXPECT_EQ(l->width, t.widest * cw) << t.text;
  }
}

TEST_F(Wrap, SingleLinesAndExtent) {
  layout_line(l, "12345");
  EXPECT_EQ(lines_of(l), std::vector<std::string>{"12345"});
  EXPECT_EQ(l->width, 5 * cw);
  int64_t left, top, right, bottom;
  layout_extent(l, 100, 50, &left, &top, &right, &bottom);
  EXPECT_EQ(left, 100);
  // The given point lies on the first line's baseline, so the top is one ascent and 3 more pixels
  // above it: 50 - 12 - 3 = 35. The bottom is then 35 + 17 + 3 = 55.
  EXPECT_EQ(top, 50 - l->font.ascent - 3);
  EXPECT_EQ(right, 100 + 5 * cw + L);
  EXPECT_EQ(bottom, top + L + 3);
  layout_wrap(l, "a\nb\nc", 0, 0);
  layout_extent(l, 0, 0, &left, &top, &right, &bottom);
  // The 3 extra pixels are added once for the whole text, not per line: three lines of 17 give 54.
  // The width likewise gets one line height on top of the widest line.
  EXPECT_EQ(bottom - top, 3 * L + 3);
  EXPECT_EQ(right - left, cw + L);
}

TEST_F(Wrap, UnknownFontWarnsAndUsesTheDefault) {
  const char *name = "-*-no such family-medium-r-normal--14-*-*-*-p-*-*-*";
  layout_set_font(l, name);
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(host.rec.boxes[0],
            std::string("Error: Warning: Could not load font: ") + name + ". Using default font\n");
  EXPECT_EQ(l->default_font, 1);
  // The Courier set up before is not kept when the new name fails; the layout moves to the
  // device's default font.
  EXPECT_EQ(l->font.handle, font_device_default());
  EXPECT_EQ(l->font.stock, 1);
  layout_set_font(l, "");
  // An empty name picks the default font silently, so the count stays at the one box from the
  // failed name.
  EXPECT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(l->default_font, 1);
}

TEST(NumberTexts, DecimalsCut) {
  // The second number is how many characters to keep, the minus sign included, and 0 keeps them
  // all. So 12345 at 3 gives "123", and a count beyond the end changes nothing.
  struct { int32_t v; int dec; const char *want; } ints[] = {
      {987, 2, "98"}, {-5, 2, "-5"}, {123456, 0, "123456"},
      {-2147483647 - 1, 0, "-2147483648"}, {42, 16, "42"}, {12345, 3, "123"},
  };
  for (auto &t : ints) {
    char *s = outint_text(t.v, t.dec);
    EXPECT_STREQ(s, t.want) << t.v << " " << t.dec;
    // The text is allocated for the caller, who must release it with free.
    std::free(s);
  }
  // Here the point is not counted: 12345.5 at 6 keeps six digits and the point, while at 5 the
  // text ends before the point. The 1e20 row shows that a count of 0 still stops at 16 characters.
  struct { double v; int dec; const char *want; } floats[] = {
      {3.25, 4, "3.250"}, {3.25, 0, "3.250000"}, {-1.5, 3, "-1.5"},
      {12345.5, 3, "123"}, {12345.5, 5, "12345"}, {12345.5, 6, "12345.5"},
      {1e20, 0, "1000000000000000"}, {0.0, 1, "0"}, {0.5, 2, "0.5"},
  };
  for (auto &t : floats) {
    char *s = outfloat_text(t.v, t.dec);
    EXPECT_STREQ(s, t.want) << t.v << " " << t.dec;
    std::free(s);
  }
}

TEST(TextExtents, FontsAndTexts) {
  scoped_host host;
  int asc = -1, desc = -1, w = -1;
  EXPECT_EQ(text_extents(COURIER14, "abc", &asc, &desc, &w), 1);
  EXPECT_EQ(asc, 12);
  EXPECT_EQ(desc, 5);
  int cw = w / 3;
  // Fails if the three equal advances do not add up to a width divisible by 3.
  EXPECT_EQ(w, 3 * cw);
  EXPECT_EQ(text_extents(COURIER14, "", &asc, &desc, &w), 1);
  EXPECT_EQ(w, 0);
  int wi, ww;
  const char *arial = "-*-arial-medium-r-normal--20-*-*-*-p-*-*-*";
  EXPECT_EQ(text_extents(arial, "iii", &asc, &desc, &wi), 1);
  EXPECT_EQ(text_extents(arial, "WWW", &asc, &desc, &ww), 1);
  EXPECT_LT(wi, ww);
  EXPECT_EQ(asc, 19);  // 0.905 em, rounded up
  // The default font for an empty name; no text gives 0 and stores nothing.
  EXPECT_EQ(text_extents("", "x", &asc, &desc, &w), 1);
  EXPECT_EQ(asc, font_ascent(font_device_default()));
  asc = 77;
  EXPECT_EQ(text_extents(COURIER14, nullptr, &asc, &desc, &w), 0);
  EXPECT_EQ(asc, 77);
  // None of the calls so far may warn, neither the one with the empty name nor the one with null
  // text.
  EXPECT_TRUE(host.rec.boxes.empty());
  // An unknown family still succeeds, measured with a fallback, but leaves one warning.
  EXPECT_EQ(text_extents("-*-no such family-bold-r-normal--9-*-*-*-p-*-*-*", "x", &asc, &desc, &w), 1);
  EXPECT_EQ(host.rec.boxes.size(), 1u);
}

}  // namespace

namespace {

TEST(Extent, Table) {
  scoped_host host;
  text_layout *l = layout_create();
  layout_set_font(l, COURIER14);
  layout_wrap(l, "ab\ncd", 0, 0);
  const int A = l->font.ascent, L = A + l->font.descent, Wt = l->width;
  rect win{100, 50, 40, 30};
  // Margins go outward from the first point to the second. Box 10 to 30 with m = 1 starts at 9 and
  // is 20 + 2 = 22 wide; drawn from 30 to 10 it starts at 31 and is -22 wide. A pen of 5 gives m =
  // 5 / 2 + 1 = 3.
  struct row {
    uint8_t kind;
    std::vector<int32_t> pts;
    bool has_lw;
    int lw;
    bool filled;
    const rect *window;
    rect want;
  } table[] = {
      {13, {10, 20, 30, 40}, false, 0, false, nullptr, {9, 19, 22, 22}},        // m = 1
      {13, {30, 40, 10, 20}, false, 0, false, nullptr, {31, 41, -22, -22}},     // reversed
      {5, {10, 20, 30, 40}, true, 5, false, nullptr, {7, 17, 26, 26}},          // m = 3
      {5, {10, 20, 30, 40}, true, 5, true, nullptr, {9, 19, 22, 22}},           // filled: m = 1
      {67, {5, 9, 1, 3, 8, 4}, true, 1, false, nullptr, {0, 2, 9, 8}},
      {49, {0, 0, 10, 10}, false, 0, false, &win, {99, 49, 12, 12}},
      {65, {40, 30}, false, 0, false, &win, {139, 79, 1, 1}},                   // cut at the window
      {81, {10, 40}, false, 0, false, nullptr, {10, 40 - A - 3, Wt + L, 2 * L + 3}},
  };
  for (auto &t : table) {
    extent_input in{};
    in.kind = t.kind;
    in.points = t.pts.data();
    in.npoints = int(t.pts.size() / 2);
    in.has_linewidth = t.has_lw;
    in.linewidth = t.lw;
    in.filled = t.filled;
    in.window = t.window;
    // Points are relative to this origin, which is passed apart from the clipping rectangle. Point
    // (40, 30) in the window at (100, 50) lies at (140, 80), on the window's far edge, so only one
    // pixel of its margin remains.
    if (t.window) in.window_x = t.window->x, in.window_y = t.window->y;
    in.layout = l;
    rect e{};
    object_extent(&in, &e);
    // The cast makes a failure print the kind as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(e.x, t.want.x) << int(t.kind);
    EXPECT_EQ(e.y, t.want.y) << int(t.kind);
    EXPECT_EQ(e.w, t.want.w) << int(t.kind);
    EXPECT_EQ(e.h, t.want.h) << int(t.kind);
  }
  // Images: one point takes the picture's size; a level second point too,
  // written back into the points.
  int32_t one[] = {4, 6}, two[] = {4, 6, 4, 20};
  extent_input img{};
  img.kind = 42;
  img.picture_w = 32;
  img.picture_h = 16;
  img.points = one;
  img.npoints = 1;
  rect e{};
  object_extent(&img, &e);
  EXPECT_EQ(e.w, 32);
  EXPECT_EQ(e.h, 16);
  img.points = two;
  img.npoints = 2;
  object_extent(&img, &e);
  // The second x equalled the first, so it becomes 4 + 32 = 36. The second y differed and stays,
  // which makes the height 20 - 6 = 14 instead of the picture's 16.
  EXPECT_EQ(two[2], 36);
  EXPECT_EQ(two[3], 20);
  EXPECT_EQ(e.w, 32);
  EXPECT_EQ(e.h, 14);
  // Inactive: only the width changes. Unknown kinds report 4161.
  img.inactive = true;
  // Both two and e carry over from the call before, so the second point is no longer level here.
  object_extent(&img, &e);
  EXPECT_EQ(e.w, 0);
  EXPECT_EQ(e.h, 14);
  extent_input bad{};
  bad.kind = 99;
  object_extent(&bad, &e);
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(host.rec.boxes[0], "Error: Internal: Unknown graphic object\n");
  // This state outlives the test, so it is set to 0 for whatever runs next in the process.
  run_state = 0;
  layout_free(l);
}

// Corners at the ends of the 32-bit range: computed without overflow and
// kept 2^29 from the origin, so that the extent meets the buffers as the
// true one does and its width fits.
TEST(Extent, ExtremeCoordinates) {
  scoped_host host;
  text_layout *l = layout_create();
  layout_set_font(l, COURIER14);
  layout_line(l, "x");
  // Edges are held between -F and F, so the widest extent is 2 * F = 2^30, which still fits in 32
  // bits.
  const int32_t MIN = INT32_MIN, MAX = INT32_MAX, F = 1 << 29;
  const int32_t TW = l->width + l->font.ascent + l->font.descent;
  // Reaches from -F to 60 on the x axis. A point at 2^30 + 10 with the origin at -2^30 lands on
  // 10, well inside it. One at MAX is held at F while its right edge is cut at 60, hence the
  // negative width 60 - F.
  rect far_window{-F, 0, F + 60, 60};
  struct row {
    const char *what;
    uint8_t kind;
    std::vector<int32_t> pts;
    int lw;
    const rect *window;
    int32_t ox, oy;   // the window's origin
    rect want;
  } table[] = {
      {"box to the far corner", 13, {MIN, MIN, 20, 20}, 0, nullptr, 0, 0, {-F, -F, F + 21, F + 21}},
      {"box across the range, wide pen", 13, {MIN, 10, MAX, 30}, 5, nullptr, 0, 0, {-F, 7, 2 * F, 26}},
      {"box right to left", 13, {MAX, MAX, MIN, MIN}, 0, nullptr, 0, 0, {F, F, -2 * F, -2 * F}},
      {"line over the whole range", 49, {MAX, MAX, MIN, MIN}, 0, nullptr, 0, 0, {-F, -F, 2 * F, 2 * F}},
      {"widest pen", 49, {0, 0, 10, 0}, MAX, nullptr, 0, 0, {-F, -F, 2 * F, 2 * F}},
      {"polygon", 67, {MIN, MAX, 30, MIN, MIN, MIN}, 0, nullptr, 0, 0, {-F, -F, F + 31, 2 * F}},
      {"point in a window whose origin lies beyond 2^29", 65, {(1 << 30) + 10, 5}, 0, &far_window,
       -(1 << 30), 0, {9, 4, 2, 2}},
      {"point in that window beyond its right", 65, {MAX, 5}, 0, &far_window, -(1 << 30), 0,
       {F, 4, 60 - F, 2}},
      {"text at the bottom of the range", 81, {0, MAX}, 0, nullptr, 0, 0, {0, F, TW, 0}},
  };
  for (auto &t : table) {
    extent_input in{};
    in.kind = t.kind;
    in.points = t.pts.data();
    in.npoints = int(t.pts.size() / 2);
    in.has_linewidth = t.lw != 0;
    in.linewidth = t.lw;
    in.window = t.window;
    in.window_x = t.ox;
    in.window_y = t.oy;
    in.layout = l;
    rect e{};
    object_extent(&in, &e);
    EXPECT_EQ(e.x, t.want.x) << t.what;
    EXPECT_EQ(e.y, t.want.y) << t.what;
    EXPECT_EQ(e.w, t.want.w) << t.what;
    EXPECT_EQ(e.h, t.want.h) << t.what;
  }
  // An image's level second point at the end of the range takes the
  // picture's size saturated.
  int32_t pts[] = {MAX - 4, MIN, MAX - 4, MIN};
  extent_input img{};
  img.kind = 42;
  img.picture_w = 32;
  img.picture_h = 16;
  img.points = pts;
  img.npoints = 2;
  rect e{};
  object_extent(&img, &e);
  // MAX - 4 + 32 would overflow and stops at MAX, whereas MIN + 16 fits and is exact.
  EXPECT_EQ(pts[2], MAX);
  EXPECT_EQ(pts[3], MIN + 16);
  EXPECT_EQ(e.x, F);
  // Both x values lie beyond F and are held there, so the 32 pixels of the picture shrink to
  // nothing; the y values meet at -F in the same way.
  EXPECT_EQ(e.w, 0);
  EXPECT_EQ(e.y, -F);
  EXPECT_EQ(e.h, 0);
  layout_free(l);
}

}  // namespace
