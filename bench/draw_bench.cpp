// A frame's worth of drawing through the drawing layer: 500 filled shapes
// and 500 outlines on 640 by 400, each clipped to its extent with an open
// scratch mask as the renderer does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/raster.h"
#include "graphics/wdraw.h"

namespace {

// The kind picks the branch in draw_filled and draw_outline; dashes of 0 means a solid outline, 1
// to 3 pick a dash list.
struct shape {
  int kind;             // 0 box, 1 arc/pie, 2 polygon/line
  int x, y, w, h;
  uint32_t colour;
  int dashes, width;
};

// The fixed seed gives the same shapes on every run, so timings compare; adding or reordering an
// rng call changes the whole scene. Sizes run from 10 to 79, and the modulus keeps shapes on the
// target: with w = 79, x is at most 560 and x + w at most 639.
std::vector<shape> make_shapes(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<shape> v;
  for (int i = 0; i < n; i++) {
    shape s{};
    s.kind = int(rng() % 3);
    s.w = 10 + int(rng() % 70);
    s.h = 10 + int(rng() % 70);
    s.x = int(rng() % (640 - s.w));
    s.y = int(rng() % (400 - s.h));
    s.colour = rng() & 0xffffff;
    s.dashes = int(rng() % 4);
    s.width = rng() % 5 == 0 ? 3 : 1;
    v.push_back(s);
  }
  return v;
}

painter *paint;   // made by the setup

void open_clip(const shape &s) {
  // The copy comes first because it would overwrite the setters below; through it the previous
  // shape's dashes and line attributes do not carry over.
  gc_copy(paint->template_gc, paint->draw_gc);
  gc_set_foreground(paint->draw_gc, s.colour);
  r_pat_blt(paint->scratch_mask, 0, 0, s.w + 8, s.h + 8, WHITENESS);
  // The clip reaches 4 pixels past the extent on each side, which leaves room for strokes 3 wide:
  // a 20 by 10 shape at (100, 50) gets a 28 by 18 clip at (96, 46), the size just filled in the
  // mask.
  gc_set_clip_rectangle(paint->draw_gc, s.x - 4, s.y - 4, s.w + 8, s.h + 8);
  gc_set_clip_mask(paint->draw_gc, paint->scratch_mask);
}

void draw_filled(pixmap *t, const shape &s) {
  open_clip(s);
  if (s.kind == 0) fill_rectangle(*paint, t, paint->draw_gc, s.x, s.y, s.w, s.h);
  else if (s.kind == 1) draw_pie(*paint, t, paint->draw_gc, s.x, s.y, s.w, s.h, 30 * 64, 270 * 64);
  else {
    // Flat x, y pairs, so the count passed is 4 points, not 8 ints. The fourth lies midway between
    // the third and the first, apart from integer rounding.
    int xy[] = {s.x, s.y, s.x + s.w, s.y + s.h / 3, s.x + s.w / 2, s.y + s.h, s.x + s.w / 4, s.y + s.h / 2};
    fill_polygon(*paint, t, paint->draw_gc, xy, 4);
  }
}

void draw_outline(pixmap *t, const shape &s) {
  static const int dash_lists[4][3] = {{0}, {1, 1}, {2, 2, 3}, {3, 2}};
  open_clip(s);
  int lw = s.width == 1 ? 0 : s.width;
  if (s.dashes) {
    gc_set_dashes(paint->draw_gc, 0, dash_lists[s.dashes], 2);
    gc_set_line_attributes(paint->draw_gc, lw, LINE_ON_OFF_DASH, 1, 0);
  } else {
    gc_set_line_attributes(paint->draw_gc, lw, LINE_SOLID, 1, 0);
  }
  if (s.kind == 0) draw_rectangle(*paint, t, paint->draw_gc, s.x, s.y, s.w - 1, s.h - 1);
  else if (s.kind == 1) draw_arc(*paint, t, paint->draw_gc, s.x, s.y, s.w - 1, s.h - 1, 0, 360 * 64);
  else {
    // The first point is repeated to close the figure: four points make three segments.
    int xy[] = {s.x, s.y, s.x + s.w, s.y + s.h / 3, s.x + s.w / 2, s.y + s.h, s.x, s.y};
    draw_lines(*paint, t, paint->draw_gc, xy, 4);
  }
}

struct setup {
  pixmap *target;
  std::vector<shape> filled, outlines;
  setup() {
    palette_build();
    paint = painter_new(640, 400);
    target = pixmap_create(640, 400);
    filled = make_shapes(500, 1);
    outlines = make_shapes(500, 2);
  }
};

// The static is built on the first call, which the drawing benchmarks make before their timed
// loops. That call also sets paint, which draw_filled and draw_outline dereference.
setup &the_setup() {
  static setup s;
  return s;
}

void BM_Frame(benchmark::State &state) {
  setup &s = the_setup();
  for (auto _ : state) {
    for (const shape &sh : s.filled) draw_filled(s.target, sh);
    for (const shape &sh : s.outlines) draw_outline(s.target, sh);
    benchmark::DoNotOptimize(s.target->bits[0]);
  }
  // Must follow the list sizes in setup: 500 filled plus 500 outlines.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_FilledShapes(benchmark::State &state) {
  setup &s = the_setup();
  for (auto _ : state)
    for (const shape &sh : s.filled) draw_filled(s.target, sh);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_FilledShapes)->Unit(benchmark::kMillisecond);

void BM_Outlines(benchmark::State &state) {
  setup &s = the_setup();
  for (auto _ : state)
    for (const shape &sh : s.outlines) draw_outline(s.target, sh);
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Outlines)->Unit(benchmark::kMillisecond);

// Every colour of a picture: 256 distinct colours through the search.
void BM_NearestIndex(benchmark::State &state) {
  // Built here because this benchmark does not go through the_setup and may be run alone.
  palette_build();
  std::mt19937 rng(3);
  std::vector<uint32_t> colours(256);
  for (auto &c : colours) c = rng() & 0xffffff;
  for (auto _ : state) {
    palette_generation++;   // a fresh palette: no remembered answers
    unsigned sum = 0;
    for (uint32_t c : colours) sum += palette_nearest(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_NearestIndex);

}  // namespace
