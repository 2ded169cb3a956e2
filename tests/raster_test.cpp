// The rasteriser's pixel rules, the golden images of raster-probe scripts,
// and the drawing layer's compositing and copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <climits>
#include <random>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "driver/driver.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/raster.h"
#include "graphics/raster_path.h"
#include "graphics/wdraw.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

const std::string GOLDEN = std::string(SOURCE_DIR) + "/tests/golden/";

std::string probe_path() { return (fs::path(ORVANTA_BIN).parent_path() / "raster-probe").string(); }

struct image {
  int w = 0, h = 0;
  std::string pix;
};

bool read_pgm(const std::string &path, image *im) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string magic;
  int maxval;
  f >> magic >> im->w >> im->h >> maxval;
  f.get();
  im->pix.assign(size_t(im->w) * size_t(im->h), 0);
  f.read(im->pix.data(), std::streamsize(im->pix.size()));
  return magic == "P5" && maxval == 255 && bool(f);
}

image of(const pixmap *p) {
  image im{p->width, p->height, {}};
  for (int y = 0; y < p->height; y++)
    im.pix.append(reinterpret_cast<const char *>(pixmap_row(p, y)), size_t(p->width));
  return im;
}

void write_pgm(const std::string &path, const image &im) {
  std::ofstream f(path, std::ios::binary);
  f << "P5\n" << im.w << " " << im.h << "\n255\n";
  f.write(im.pix.data(), std::streamsize(im.pix.size()));
}

// Compares with the golden file; ORVANTA_UPDATE_GOLDEN=1 writes it instead,
// except for the platform's own reference images under gdi/ (remade only by
// make gdi-reference).
void expect_golden(const image &got, const std::string &name) {
  std::string path = GOLDEN + name + ".pgm";
  if (std::getenv("ORVANTA_UPDATE_GOLDEN") && name.rfind("gdi/", 0) != 0) write_pgm(path, got);
  image want;
  ASSERT_TRUE(read_pgm(path, &want)) << path;
  ASSERT_EQ(got.w, want.w) << name;
  ASSERT_EQ(got.h, want.h) << name;
  int diffs = 0, first = -1;
  for (size_t i = 0; i < got.pix.size(); i++)
    if (got.pix[i] != want.pix[i]) {
      if (first < 0) first = int(i);
      diffs++;
    }
  EXPECT_EQ(diffs, 0) << name << ": first difference at (" << first % got.w << ", "
                      << first / got.w << ")";
}

// A small picture as text: '#' for 255, '.' for 0, '+' for anything else.
std::string ascii(const pixmap *p) {
  std::string s;
  for (int y = 0; y < p->height; y++) {
    for (int x = 0; x < p->width; x++) {
      uint8_t v = *pixmap_at(p, x, y);
      s += v == 255 ? '#' : v == 0 ? '.' : '+';
    }
    s += '\n';
  }
  return s;
}

std::vector<std::pair<int, int>> set_pixels(const pixmap *p) {
  std::vector<std::pair<int, int>> v;
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->width; x++)
      if (*pixmap_at(p, x, y)) v.push_back({x, y});
  return v;
}

struct canvas {
  pixmap *p;
  canvas(int w, int h, int style = PS_SOLID, int width = 1, bool brush = false) {
    p = pixmap_create(w, h);
    p->dc->pen = raster_pen{style, width, 255};
    p->dc->brush = raster_brush{!brush, 255};
  }
  ~canvas() { pixmap_free(p); }
  raster_dc *dc() { return p->dc; }
};

TEST(Pixmap, BottomUpRowsAndSourceRows) {
  const uint8_t src[3 * 2] = {1, 2, 3, 4, 5, 6};
  pixmap *p = pixmap_create(src, 3, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->stride, 4);
  // Row 0 from the top is stored last.
  EXPECT_EQ(p->bits[4], 1);
  EXPECT_EQ(p->bits[0], 4);
  EXPECT_EQ(*pixmap_at(p, 2, 1), 6);
  EXPECT_EQ(p->bits[3], 0);   // padding
  pixmap_free(p);
  EXPECT_EQ(pixmap_create(-1, 5), nullptr);
  pixmap *z = pixmap_create(0, 0);
  ASSERT_NE(z, nullptr);
  pixmap_free(z);
}

TEST(Raster, RectangleCoversUpToTheRightAndBottomEdge) {
  canvas c(8, 6, PS_SOLID, 1, true);
  r_rectangle(c.dc(), 5, 4, 1, 1);   // reversed corners are swapped
  EXPECT_EQ(ascii(c.p),
            "........\n"
            ".####...\n"
            ".####...\n"
            ".####...\n"
            "........\n"
            "........\n");
  canvas d(8, 6);
  r_rectangle(d.dc(), 1, 1, 6, 5);
  EXPECT_EQ(ascii(d.p),
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
  canvas e(8, 6, PS_SOLID, 1, true);
  r_rectangle(e.dc(), 2, 2, 2, 5);
  r_rectangle(e.dc(), 1, 3, 6, 3);
  EXPECT_TRUE(set_pixels(e.p).empty());
}

TEST(Raster, LineRoundsHalvesToTheSmallerCoordinate) {
  struct { int x0, y0, x1, y1; std::vector<std::pair<int, int>> want; } table[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
      {0, 2, 4, 1, {{2, 1}, {3, 1}, {0, 2}, {1, 2}}},        // y 1.5 at x 2 goes to 1
      {4, 0, 0, 1, {{2, 0}, {3, 0}, {4, 0}, {1, 1}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {3, 3, 3, 3, {}},                                       // zero length: nothing
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},                 // the end is left out
  };
  for (auto &t : table) {
    canvas c(6, 6);
    r_move_to(c.dc(), t.x0, t.y0);
    r_line_to(c.dc(), t.x1, t.y1);
    EXPECT_EQ(set_pixels(c.p), t.want) << t.x0 << "," << t.y0 << " to " << t.x1 << "," << t.y1;
  }
}

TEST(Raster, ClippingNeverMovesAPixelOrThePhase) {
  // A dashed line far larger than the pixmap, drawn whole and clipped.
  canvas whole(200, 40, PS_DASHDOT), cut(200, 40, PS_DASHDOT);
  dc_set_clip(cut.dc(), 50, 0, 120, 40);
  for (canvas *c : {&whole, &cut}) {
    r_move_to(c->dc(), -100000, -3);
    r_line_to(c->dc(), 100000, 37);
  }
  int inside = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 200; x++) {
      bool in = x >= 50 && x < 120;
      EXPECT_EQ(*pixmap_at(cut.p, x, y), in ? *pixmap_at(whole.p, x, y) : 0) << x << "," << y;
      inside += in && *pixmap_at(cut.p, x, y);
    }
  EXPECT_GT(inside, 20);
  // Huge coordinates stay cheap for wide pens and arcs as well.
  canvas big(64, 64, PS_SOLID, 9, true);
  r_move_to(big.dc(), -2000000000, 10);
  r_line_to(big.dc(), 2000000000, 50);
  r_pie(big.dc(), -2000000000, -2000000000, 2000000000, 2000000000, 1, 0, 0, -1);
  big.p->dc->pen.width = 100000;
  r_arc(big.dc(), -1000000, -1000000, 1000000, 1000000, 1, 0, 1, 0);
}

// Any coordinates at all stay inside the pixmap and the clip (run under the
// sanitizers, this is the memory-safety check of every primitive).
TEST(Raster, ExtremeCoordinatesStayInside) {
  std::mt19937 rng(7);
  auto coord = [&]() -> int {
    switch (rng() % 4) {
      case 0: return int(rng() % 80) - 10;
      case 1: return int(rng() % 4000) - 2000;
      case 2: return int(rng());
      default: return (rng() & 1) ? INT32_MAX : INT32_MIN;
    }
  };
  canvas c(60, 40);
  pixmap *p = c.p;
  dc_set_clip(c.dc(), 5, 5, 50, 30);
  for (int i = 0; i < 3000; i++) {
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT};
    int width = rng() % 5 == 0 ? int(rng() % 40) : 1;
    c.dc()->pen = raster_pen{styles[rng() % 4], width, 255};
    c.dc()->brush = raster_brush{bool(rng() & 1), 255};
    int v[8];
    for (int &x : v) x = coord();
    switch (rng() % 6) {
      case 0: r_rectangle(c.dc(), v[0], v[1], v[2], v[3]); break;
      case 1: r_arc(c.dc(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
      case 2: r_pie(c.dc(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
      case 3: r_polygon(c.dc(), v, 4); break;
      case 4:
        r_move_to(c.dc(), v[0], v[1]);
        r_line_to(c.dc(), v[2], v[3]);
        break;
      default: r_text_out(c.dc(), v[0] % 100, v[1] % 100, "Wg", 2);
    }
  }
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 60; x++)
      if (x < 5 || x >= 50 || y < 5 || y >= 30) {
        ASSERT_EQ(*pixmap_at(p, x, y), 0) << x << "," << y;
      }
}

TEST(Raster, PolygonCoversOneMoreColumnAndRowThanTheRectangle) {
  canvas poly(10, 8, PS_SOLID, 1, true), rect(10, 8, PS_SOLID, 1, true);
  int xy[] = {1, 1, 6, 1, 6, 5, 1, 5};
  r_polygon(poly.dc(), xy, 4);
  r_rectangle(rect.dc(), 1, 1, 6, 5);
  EXPECT_EQ(set_pixels(poly.p).size(), 6u * 5u);
  EXPECT_EQ(set_pixels(rect.p).size(), 5u * 4u);
  int one[] = {3, 3};
  canvas dot(10, 8, PS_SOLID, 1, true);
  r_polygon(dot.dc(), one, 1);
  EXPECT_TRUE(set_pixels(dot.p).empty());
}

// Arcs and pies of one size are drawn from kept row runs: every size, ray
// pair and cut by the clip or the pixmap's edges gives the pixels of the
// stroke-by-stroke drawing the runs are made from.
TEST(Raster, KeptArcsAndPiesEqualTheirStrokes) {
  const int sizes[][2] = {{1, 1}, {1, 2}, {2, 1}, {1, 7}, {7, 1}, {2, 2}, {2, 3}, {3, 2},
                          {3, 3}, {4, 4}, {5, 6}, {6, 5}, {7, 8}, {8, 7}, {9, 9}, {10, 10},
                          {1, 40}, {40, 1}, {2, 31}, {31, 2}, {33, 17}, {17, 33}, {64, 63},
                          {120, 121}, {255, 256}};
  // Rays from the box's centre, as the drawing layer's points 1000 out give:
  // the whole ellipse, half, across due east, a sliver, and one vertical.
  const int rays[][4] = {{1000, 0, 1000, 0},  {0, -1000, 0, 1000}, {707, 707, 707, -707},
                         {-999, 44, -1000, 0}, {0, 1000, 0, -1000}, {-500, -866, 866, 500}};
  const int W = 90, H = 70;
  for (const auto &sz : sizes)
    for (const auto &ray : rays)
      for (int pie = 0; pie < 2; pie++)
        for (int filled = 0; filled < 2; filled++)
          // Wholly inside, cut by each pixmap edge, and cut by a clip on each side.
          for (const auto &at : {std::pair{10, 8}, {-sz[0] / 2, 5}, {5, -sz[1] / 2},
                                 {W - sz[0] / 2, 9}, {7, H - sz[1] / 2}, {-3, -4}}) {
            for (int clip = 0; clip < 5; clip++) {
              canvas got(W, H, PS_SOLID, 1, filled), want(W, H, PS_SOLID, 1, filled);
              int l = at.first, t = at.second, r = l + sz[0], b = t + sz[1];
              int cx = l + sz[0] / 2, cy = t + sz[1] / 2;
              for (canvas *c : {&got, &want}) {
                if (clip == 1) dc_set_clip(c->dc(), l + sz[0] / 3, -50, 500, 500);
                if (clip == 2) dc_set_clip(c->dc(), -50, t + sz[1] / 3, 500, 500);
                if (clip == 3) dc_set_clip(c->dc(), -50, -50, l + sz[0] * 2 / 3, 500);
                if (clip == 4) dc_set_clip(c->dc(), -50, -50, 500, t + sz[1] * 2 / 3);
              }
              for (int round = 0; round < 3; round++)   // stroked, made, reused
                for (canvas *c : {&got, &want}) {
                  keep_arc_shapes = c == &got;
                  auto draw = pie ? r_pie : r_arc;
                  draw(c->dc(), l, t, r, b, cx + ray[0], cy + ray[1], cx + ray[2], cy + ray[3]);
                }
              keep_arc_shapes = true;
              size_t n = size_t(got.p->stride) * H;
              ASSERT_TRUE(std::equal(got.p->bits, got.p->bits + n, want.p->bits))
                  << sz[0] << "x" << sz[1] << " at " << l << "," << t << " rays " << ray[0] << ","
                  << ray[1] << " " << ray[2] << "," << ray[3] << " pie " << pie << " filled "
                  << filled << " clip " << clip;
            }
          }
  // Pen and brush in two indices are stroked: the brush shows inside.
  canvas two(20, 20, PS_SOLID, 1, true);
  two.p->dc->brush.index = 7;
  r_pie(two.dc(), 2, 2, 18, 18, 12, 10, 12, 10);
  EXPECT_EQ(*pixmap_at(two.p, 7, 13), 7);
  EXPECT_EQ(*pixmap_at(two.p, 2, 10), 255);
}

TEST(Raster, DashedGapsLeaveTheTargetUnchanged) {
  canvas c(40, 3, PS_DASH);
  for (int x = 0; x < 40; x++) *pixmap_at(c.p, x, 1) = 7;
  r_move_to(c.dc(), 0, 1);
  r_line_to(c.dc(), 40, 1);
  for (int x = 0; x < 40; x++)
    EXPECT_EQ(*pixmap_at(c.p, x, 1), (x % 24) < 18 ? 255 : 7) << x;
}

TEST(Raster, BitBltOperations) {
  const uint8_t s[4] = {0xF0, 0x0F, 0xFF, 0x00};
  pixmap *src = pixmap_create(s, 4, 1);
  struct { uint32_t rop; uint8_t want[4]; } table[] = {
      {SRCCOPY, {0xF0, 0x0F, 0xFF, 0x00}},
      {SRCAND, {0x30, 0x03, 0x33, 0x00}},
      {SRCPAINT, {0xF3, 0x3F, 0xFF, 0x33}},
      {DST_AND_NOT_SRC, {0x03, 0x30, 0x00, 0x33}},
      {SRCINVERT, {0xC3, 0x3C, 0xCC, 0x33}},
  };
  for (auto &t : table) {
    pixmap *d = pixmap_create(4, 1);
    std::memset(d->bits, 0x33, 4);
    r_bit_blt(d, 0, 0, 4, 1, src, 0, 0, t.rop);
    for (int i = 0; i < 4; i++) EXPECT_EQ(d->bits[i], t.want[i]) << std::hex << t.rop << " " << i;
    pixmap_free(d);
  }
  // Cut to both pixmaps, also from negative places.
  pixmap *d = pixmap_create(4, 1);
  r_bit_blt(d, -1, 0, 10, 5, src, 0, 0, SRCCOPY);
  EXPECT_EQ(d->bits[0], 0x0F);
  EXPECT_EQ(d->bits[3], 0);
  r_bit_blt(d, 2, 0, 10, 1, src, -1, 0, SRCCOPY);
  EXPECT_EQ(d->bits[3], 0xF0);
  pixmap_free(d);
  pixmap_free(src);
}

// SRCCOPY of every row length the copy treats apart, between two pixmaps
// and within one with the areas overlapping either way: the result is that
// of copying the source area out first, and no byte outside the area moves.
TEST(Raster, BitBltCopiesRowsOfEveryLength) {
  const int W = 70, H = 9;
  struct { int dx, dy; bool same; } moves[] = {
      {0, 0, false}, {0, 0, true}, {1, 0, true}, {-1, 0, true}, {0, 1, true},
      {0, -1, true}, {2, 3, true}, {-3, -2, true}, {5, 1, false},
  };
  for (int w : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 19, 31, 32, 33, 40, 60}) {
    for (auto &m : moves) {
      pixmap *src = pixmap_create(W, H), *d = m.same ? src : pixmap_create(W, H);
      for (int i = 0; i < src->stride * H; i++) src->bits[i] = uint8_t(i * 7 + i / 13);
      if (d != src) std::memset(d->bits, 0xA5, size_t(d->stride) * H);
      const int x = 6, y = 3, h = 4, sx = x - m.dx, sy = y - m.dy;
      std::vector<uint8_t> want(d->bits, d->bits + d->stride * H), area;
      for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) area.push_back(*pixmap_at(src, sx + c, sy + r));
      for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) want[pixmap_at(d, x + c, y + r) - d->bits] = area[size_t(r * w + c)];
      r_bit_blt(d, x, y, w, h, src, sx, sy, SRCCOPY);
      EXPECT_TRUE(std::equal(want.begin(), want.end(), d->bits))
          << "w " << w << " move " << m.dx << "," << m.dy << (m.same ? " same" : "");
      if (d != src) pixmap_free(d);
      pixmap_free(src);
    }
  }
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ProbeScript) {
  std::string name = GetParam();
  std::string flat = name;
  std::replace(flat.begin(), flat.end(), '/', '-');
  std::string out = (fs::temp_directory_path() /
                     ("orvanta-" + flat + "-" + std::to_string(getpid()) + ".pgm")).string();
  std::string cmd = probe_path() + " " + GOLDEN + name + ".probe " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  image got;
  ASSERT_TRUE(read_pgm(out, &got));
  fs::remove(out);
  expect_golden(got, name);
}

// Every script under gdi/ with the image the platform drew for it, and the
// text of our own fonts.
std::vector<std::string> golden_names() {
  std::vector<std::string> v{"text"};
  for (const auto &e : fs::directory_iterator(GOLDEN + "gdi"))
    if (e.path().extension() == ".probe") v.push_back("gdi/" + e.path().stem().string());
  std::sort(v.begin(), v.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(Raster, Golden, ::testing::ValuesIn(golden_names()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                           std::string n = info.param;
                           for (char &c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(Probe, BadScriptsExitWithCode2) {
  for (const char *script : {"frobnicate 1 2\n", "rect 1 2 x 4\n", "pen 1 wavy\n", "rect 1 2 3\n",
                             "brush maybe\n", "pixel 99999999999 1\n"}) {
    temp_file in(script, ".probe");
    std::string cmd = probe_path() + " " + in.path + " /dev/null 2>/dev/null";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << script;
  }
  temp_file ok("# comment only\n\nsize 4 4 # trailing\npixel 1 1\n", ".probe");
  std::string out = (fs::temp_directory_path() / "orvanta-probe-ok.pgm").string();
  ASSERT_EQ(std::system((probe_path() + " " + ok.path + " " + out).c_str()), 0);
  image im;
  ASSERT_TRUE(read_pgm(out, &im));
  fs::remove(out);
  EXPECT_EQ(im.w, 4);
  EXPECT_EQ(im.pix[1 * 4 + 1], char(255));
}

// The drawing layer over the rasteriser.
struct Wdraw : ::testing::Test {
  scoped_host host;
  pixmap *target = nullptr;
  painter &p = *painter_new(64, 48);
  // The painter's parts by their own names.
  gc *&template_gc = p.template_gc, *&draw_gc = p.draw_gc, *&restore_gc = p.restore_gc;
  gc *&mask_template_gc = p.mask_template_gc, *&mask_gc = p.mask_gc;
  pixmap *&shape_bitmap = p.shape_bitmap, *&scratch_mask = p.scratch_mask;
  void SetUp() override {
    palette_build();
    target = pixmap_create(64, 48);
    std::memset(target->bits, 3, size_t(target->stride) * 48);
  }
  void TearDown() override {
    pixmap_free(target);
    painter_free(&p);
  }
  // What draw_object does before a primitive: copy the template, colour,
  // clip rectangle and a scratch mask open over it.
  void prepare(int x, int y, int w, int h, uint32_t colour = 0x0000ff) {
    gc_copy(template_gc, draw_gc);
    gc_set_foreground(draw_gc, colour);
    r_pat_blt(scratch_mask, 0, 0, w, h, WHITENESS);
    gc_set_clip_rectangle(draw_gc, x, y, w, h);
    gc_set_clip_mask(draw_gc, scratch_mask);
  }
  void expect_shape_clear() { EXPECT_TRUE(set_pixels(shape_bitmap).empty()); }
};

TEST_F(Wdraw, DefaultsOfTheFiveContexts) {
  for (gc *g : {template_gc, draw_gc, restore_gc}) {
    EXPECT_EQ(g->foreground, palette_ref(0));
    EXPECT_EQ(g->background, palette_ref(255));
  }
  for (gc *g : {mask_template_gc, mask_gc}) {
    EXPECT_EQ(g->foreground, palette_ref(255));
    EXPECT_EQ(g->background, palette_ref(0));
  }
  for (gc *g : {template_gc, draw_gc, restore_gc, mask_template_gc, mask_gc}) {
    EXPECT_EQ(g->function, int(SRCCOPY));
    EXPECT_EQ(g->line_width, 1);
    EXPECT_EQ(g->line_style, PS_SOLID);
    EXPECT_EQ(g->font_offset, 10);
    EXPECT_EQ(g->fg_index, 255);
    EXPECT_FALSE(g->has_region);
    EXPECT_EQ(g->clip_mask, nullptr);
  }
  gc_set_foreground(draw_gc, 0x0000ff);   // 0x00BBGGRR: red
  EXPECT_EQ(draw_gc->fg_index, 249);
  int dash[] = {2, 2, 3};
  gc_set_dashes(draw_gc, 0, dash, 3);
  EXPECT_EQ(draw_gc->line_style, PS_DOT);
  gc_set_line_attributes(draw_gc, 3, LINE_ON_OFF_DASH, 1, 0);
  EXPECT_EQ(draw_gc->line_style, PS_DOT);
  EXPECT_EQ(draw_gc->mask_pen.width, 3);
  gc_set_line_attributes(draw_gc, 1, LINE_SOLID, 1, 0);
  EXPECT_EQ(draw_gc->line_style, PS_SOLID);
  gc_set_clip_rectangle(draw_gc, 1, 2, 0, 5);
  gc_copy(draw_gc, restore_gc);
  EXPECT_FALSE(restore_gc->has_region);   // a zero width makes no region
  EXPECT_EQ(restore_gc->fg_index, 249);
}

TEST_F(Wdraw, CompositeWithMaskTextureAndTile) {
  // A texture-like mask: open columns of 2 out of 3 relative to the clip corner.
  pixmap *pattern = pixmap_create(3, 1);
  *pixmap_at(pattern, 0, 0) = 255;
  *pixmap_at(pattern, 1, 0) = 255;
  prepare(5, 3, 30, 12);
  tile_mask(scratch_mask, pattern, 30, 12);
  fill_rectangle(p, target, draw_gc, 2, 1, 20, 20);   // wider than the clip
  expect_shape_clear();
  // A tile of 4 by 3 anchored at the clip corner (40, 20), not at the shape.
  pixmap *tile = pixmap_create(4, 3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) *pixmap_at(tile, x, y) = uint8_t(20 + 4 * y + x);
  prepare(40, 20, 20, 20);
  gc_set_fill_style(draw_gc, 1);
  gc_set_tile(draw_gc, tile);
  int tri[] = {44, 22, 62, 30, 42, 44};
  fill_polygon(p, target, draw_gc, tri, 3);
  expect_shape_clear();
  // A dashed outline over a coloured box: its gaps keep the box's colour.
  prepare(0, 30, 40, 18, 0x00ff00);
  fill_rectangle(p, target, draw_gc, 2, 32, 30, 14);
  prepare(0, 30, 40, 18, 0xff0000);
  gc_set_dashes(draw_gc, 0, std::vector<int>{1, 1}.data(), 2);
  gc_set_line_attributes(draw_gc, 0, LINE_ON_OFF_DASH, 1, 0);
  draw_rectangle(p, target, draw_gc, 4, 34, 25, 9);
  expect_shape_clear();
  expect_golden(of(target), "composite");
  // The tile's pixels sit where the clip corner says.
  EXPECT_EQ(*pixmap_at(target, 44, 23), 20 + 4 * 0 + 0);
  EXPECT_EQ(*pixmap_at(target, 45, 24), 20 + 4 * 1 + 1);
  pixmap_free(tile);
  pixmap_free(pattern);
}

TEST_F(Wdraw, ClipRectangleLeftOfThePixmap) {
  // The clip starts at x = -6; the mask is open only at its columns 6 to 9
  // (pixmap columns 0 to 3), so nothing left of them shifts into view.
  prepare(-6, 0, 20, 10);
  r_pat_blt(scratch_mask, 0, 0, 64, 48, BLACKNESS);
  r_pat_blt(scratch_mask, 6, 0, 4, 10, WHITENESS);
  fill_rectangle(p, target, draw_gc, -10, 0, 30, 10);
  expect_shape_clear();
  for (int x = 0; x < 16; x++)
    EXPECT_EQ(*pixmap_at(target, x, 5), x < 4 ? 249 : 3) << x;
}

TEST_F(Wdraw, ShapeBitmapStaysClearForSmallTargets) {
  // A target smaller than the shape_bitmap, a clip reaching past it, and a
  // gc without a clip rectangle: nothing is left behind in the shape_bitmap.
  pixmap *small = pixmap_create(10, 8);
  prepare(0, 0, 40, 40);
  fill_rectangle(p, small, draw_gc, 2, 2, 30, 30);
  draw_arc(p, small, draw_gc, 0, 0, 30, 30, 0, 360 * 64);
  expect_shape_clear();
  EXPECT_EQ(*pixmap_at(small, 9, 7), 249);
  gc_copy(template_gc, draw_gc);
  gc_set_clip_mask(draw_gc, scratch_mask);
  fill_rectangle(p, target, draw_gc, 0, 0, 20, 20);
  expect_shape_clear();
  EXPECT_EQ(*pixmap_at(target, 5, 5), 3);
  pixmap_free(small);
}

TEST_F(Wdraw, CopyMaskedKeepsTheTargetWhereTheMaskIsClosed) {
  pixmap *src = pixmap_create(16, 16);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) *pixmap_at(src, x, y) = uint8_t(100 + x + y);
  prepare(10, 10, 12, 8);
  // Close the mask's left half.
  r_pat_blt(scratch_mask, 0, 0, 6, 8, BLACKNESS);
  copy_masked(target, src, draw_gc, 0, 0, 16, 16, 8, 8);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) {
      bool open = x >= 16 && x < 22 && y >= 10 && y < 18;
      EXPECT_EQ(*pixmap_at(target, x, y), open ? 100 + (x - 8) + (y - 8) : 3) << x << "," << y;
    }
  // Without a clip mask it is a plain copy.
  gc_set_clip_mask(draw_gc, nullptr);
  copy_masked(target, src, draw_gc, 0, 0, 2, 2, 0, 0);
  EXPECT_EQ(*pixmap_at(target, 1, 1), 102);
  pixmap_free(src);
}

TEST_F(Wdraw, PlainTargetsAndPoints) {
  pixmap *mask = pixmap_create(64, 48);
  gc_copy(mask_template_gc, mask_gc);
  fill_rectangle(p, mask, mask_gc, 2, 2, 4, 3, true);
  draw_arc(p, mask, mask_gc, 10, 2, 20, 10, 0, 360 * 64, true);
  EXPECT_EQ(set_pixels(mask).size() > 12u, true);
  EXPECT_EQ(*pixmap_at(mask, 5, 4), 255);
  EXPECT_EQ(*pixmap_at(mask, 6, 4), 0);
  expect_shape_clear();
  // A point honours the clip rectangle and the mask.
  prepare(20, 20, 4, 4, 0x00ff00);
  r_pat_blt(scratch_mask, 1, 1, 1, 1, BLACKNESS);
  draw_point(p, target, draw_gc, 20, 20);
  draw_point(p, target, draw_gc, 21, 21);
  draw_point(p, target, draw_gc, 24, 20);
  EXPECT_EQ(*pixmap_at(target, 20, 20), 250);
  EXPECT_EQ(*pixmap_at(target, 21, 21), 3);
  EXPECT_EQ(*pixmap_at(target, 24, 20), 3);
  pixmap_free(mask);
}

TEST_F(Wdraw, ArcAnglesAndText) {
  // Start 0, extent 360 degrees: the whole ellipse, like equal rays; as the
  // platform draws it, the outline leaves out the one pixel before its first
  // ray, so two starts differ in just those two pixels.
  pixmap *a = pixmap_create(64, 48), *b = pixmap_create(64, 48);
  gc_copy(mask_template_gc, mask_gc);
  draw_arc(p, a, mask_gc, 4, 4, 30, 20, 0, 360 * 64, true);
  draw_arc(p, b, mask_gc, 4, 4, 30, 20, 90 * 64, 0, true);
  auto pa = set_pixels(a), pb = set_pixels(b);
  std::sort(pa.begin(), pa.end());
  std::sort(pb.begin(), pb.end());
  EXPECT_GT(pa.size(), 60u);
  EXPECT_EQ(pa.size(), pb.size());
  std::vector<std::pair<int, int>> both;
  std::set_union(pa.begin(), pa.end(), pb.begin(), pb.end(), std::back_inserter(both));
  EXPECT_EQ(both.size(), pa.size() + 1);
  pixmap_free(a);
  pixmap_free(b);
  prepare(0, 0, 64, 48, 0x000000);
  draw_text(p, target, draw_gc, 2, 20, "Vesk", 4);
  expect_shape_clear();
  int black = 0;
  for (auto [x, y] : set_pixels(target)) (void)x, (void)y;
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) black += *pixmap_at(target, x, y) == 0;
  EXPECT_GT(black, 10);
  // Glyphs sit above the baseline at y = 20, drawn from y - font_offset.
  for (int x = 0; x < 64; x++) EXPECT_NE(*pixmap_at(target, x, 8), 0) << x;
}

TEST_F(Wdraw, ExportDib) {
  size_t n = 0;
  *pixmap_at(target, 0, 47) = 9;
  uint8_t *d = export_dib(target, &n);
  EXPECT_EQ(n, 40u + 1024u + 64u * 48u);
  EXPECT_EQ(d[0], 40);
  EXPECT_EQ(d[4], 64);
  EXPECT_EQ(d[8], 48);
  EXPECT_EQ(d[12], 1);
  EXPECT_EQ(d[14], 8);
  EXPECT_EQ(d[32] | (d[33] << 8), 256);
  EXPECT_EQ(d[40 + 4 * 249 + 2], 255);   // red of entry 249 (blue, green, red, 0)
  EXPECT_EQ(d[1064], 9);                 // the bottom row comes first
  export_dib_free(d);
}

using WdrawDeath = Wdraw;

TEST_F(WdrawDeath, CompositeWithoutMaskIsAnInternalFault) {
  EXPECT_EXIT(
      {
        gc_copy(template_gc, draw_gc);
        composite_shape(p, target, draw_gc, 0, 0, 4, 4);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
