// The render cycle leaves out draws that a later filled box paints over and
// background copies made twice: random scenes give, frame by frame, the same
// pictures, the same presented rectangles and the same texts with that
// switched on as with it off.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "engine/vinst.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "graphics/wdraw.h"
#include "records/model.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

struct shot {
  int x, y, w, h;
  std::vector<uint8_t> pixels;   // the whole drawing buffer, rows top-down
};

struct capturing_host : recording_host {
  std::vector<shot> shots;
  void status(const char *text) override {
    // Frame numbers run on across runs; their count is in the shots.
    if (std::string(text).rfind("Frame ", 0) != 0) statuses.push_back(text);
  }
  void present(const pixmap *p, int x, int y, int w, int h) override {
    shot s{x, y, w, h, {}};
    for (int r = 0; r < p->height; r++) {
      const uint8_t *row = pixmap_row(p, r);
      s.pixels.insert(s.pixels.end(), row, row + p->width);
    }
    shots.push_back(std::move(s));
  }
};

capturing_host run(const std::string &path, bool occlusion) {
  static bool drawing = (palette_init(), true);
  (void)drawing;
  capturing_host h;
  host *saved = the_host();
  host_install(&h);
  render_occlusion = occlusion;
  run_state = 0;
  set_program_file(xstrdup(path.c_str()));
  EXPECT_EQ(run_program_file(), 0);
  while (current_sim) sim_dispose();
  set_program_file(nullptr);
  host_install(saved);
  render_occlusion = true;
  run_state = 0;
  return h;
}

// A random scene: K items reading the elements of arrays (places, sizes,
// colours, activity, patterns), some static ones, windows with objects,
// several levels; then frames that change a few elements each, some of them
// making new boxes, each ending with an output.
struct scene {
  std::mt19937 rng;
  std::string out;
  explicit scene(unsigned seed) : rng(seed) {}
  int any(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool chance(int percent) { return any(1, 100) <= percent; }

  // The attributes after the points, for an object of the given kind.
  std::string extras(const std::string &kind, int i) {
    std::string a;
    if (kind != "image") a += ", color = c[" + std::to_string(i) + "]";
    if ((kind == "box" || kind == "arc" || kind == "polygon") && chance(75)) a += ", fill = f[" + std::to_string(i) + "]";
    if (chance(25)) a += ", texture = t[" + std::to_string(i) + "]";
    if (kind == "box" && chance(15)) a += ", image = \"" + std::string(chance(50) ? "mask.gif" : "plain.gif") + "\"";
    if (chance(20)) a += ", active = a[" + std::to_string(i) + "]";
    if (chance(10)) a += ", savebackground = 0";
    if (kind != "image" && kind != "textobj" && chance(20)) a += ", linewidth = " + std::to_string(any(1, 5));
    return a;
  }

  std::string object(int i, bool in_window) {
    std::string I = std::to_string(i);
    std::string p0 = "(x[" + I + "], y[" + I + "])", p1 = "(x[" + I + "] + w[" + I + "], y[" + I + "] + h[" + I + "])";
    int k = any(1, 100);
    std::string kind, pts;
    if (k <= 55) kind = "box", pts = p0 + ", " + p1;
    else if (k <= 65) kind = "arc", pts = p0 + ", " + p1;
    else if (k <= 72) kind = "polygon", pts = p0 + ", " + p1 + ", (x[" + I + "], y[" + I + "] + h[" + I + "])";
    else if (k <= 80) kind = "line", pts = p0 + ", " + p1;
    else if (k <= 87) kind = "textobj", pts = p0;
    else kind = "image", pts = chance(50) ? p0 : p0 + ", " + p1;
    std::string s = "  " + std::string(in_window ? "  " : "") + kind + " points = (" + pts + ")" + extras(kind, i);
    if (kind == "textobj") s += ", outtext = \"Ab cd\"";
    if (kind == "image") s += ", image = \"" + std::string(chance(50) ? "mask.gif" : "plain.gif") + "\"";
    if (!in_window && chance(60)) s += ", level = " + std::to_string(any(0, 3));
    return s + ";\n";
  }

  // A static item: constant attributes, declared before the first output.
  std::string fixed() {
    int x = any(-10, 120), y = any(-10, 90), w = any(-30, 60), h = any(-30, 60);
    std::string s = "  box points = ((" + std::to_string(x) + ", " + std::to_string(y) + "), (" +
                    std::to_string(x + w) + ", " + std::to_string(y + h) + ")), color = " +
                    std::to_string(any(0, 0xFFFFFF)) + ", fill = " + std::to_string(any(0, 1));
    if (chance(30)) s += ", texture = " + std::to_string(any(1, 30));
    return s + ", level = " + std::to_string(any(0, 4)) + ";\n";
  }

  std::string change(int K) {
    int i = any(0, K - 1);
    std::string I = std::to_string(i);
    switch (any(0, 7)) {
      case 0: case 1: return "  x[" + I + "] = x[" + I + "] + " + std::to_string(any(-20, 20)) + ";\n";
      case 2: return "  y[" + I + "] = " + std::to_string(any(-20, 100)) + ";\n";
      case 3: return "  c[" + I + "] = " + std::to_string(any(0, 0xFFFFFF)) + ";\n";
      case 4: return "  a[" + I + "] = 1 - a[" + I + "];\n";
      case 5: return "  t[" + I + "] = " + std::to_string(any(0, 31)) + ";\n";
      case 6: return "  w[" + I + "] = " + std::to_string(any(-40, 90)) + ";\n";
      default: return "  f[" + I + "] = 1 - f[" + I + "];\n";
    }
  }

  // A box made in a frame: big and often over what is there already.
  std::string fresh() {
    int x = any(-20, 100), y = any(-20, 80), w = any(-20, 120), h = any(-20, 100);
    std::string s = "  box points = ((" + std::to_string(x) + ", " + std::to_string(y) + "), (" +
                    std::to_string(x + w) + ", " + std::to_string(y + h) + ")), color = " +
                    std::to_string(any(0, 0xFFFFFF)) + ", fill = 1";
    if (chance(20)) s += ", texture = " + std::to_string(any(0, 30));
    if (chance(40)) s += ", level = " + std::to_string(any(0, 4));
    return s + ";\n";
  }

  std::string program() {
    int K = any(4, 14);
    std::string n = std::to_string(K);
    out = "int x[" + n + "], y[" + n + "], w[" + n + "], h[" + n + "], c[" + n + "], a[" + n + "], t[" + n +
          "], f[" + n + "], wx, wy, wa;\nmain() {\n  resizeWindow(120, 90);\n";
    for (int i = 0; i < K; i++) {
      std::string I = std::to_string(i);
      // Big boxes, some of them the same size as others, at places that
      // often coincide, so that one may hide another.
      int side = chance(50) ? 40 : any(-20, 90);
      out += "  x[" + I + "] = " + std::to_string(chance(40) ? 10 : any(-20, 110)) + "; y[" + I + "] = " +
             std::to_string(chance(40) ? 10 : any(-20, 80)) + "; w[" + I + "] = " + std::to_string(side) +
             "; h[" + I + "] = " + std::to_string(chance(50) ? side : any(-20, 90)) + "; c[" + I +
             "] = " + std::to_string(any(0, 0xFFFFFF)) + "; a[" + I + "] = " + std::to_string(chance(85)) +
             "; t[" + I + "] = " + std::to_string(chance(70) ? 0 : any(0, 31)) + "; f[" + I + "] = " +
             std::to_string(chance(80)) + ";\n";
    }
    out += "  wx = " + std::to_string(any(-10, 60)) + "; wy = " + std::to_string(any(-10, 40)) + "; wa = 1;\n";
    for (int i = any(0, 4); i > 0; i--) out += fixed();
    int windowed = chance(50) ? any(0, K - 1) : K;
    for (int i = 0; i < K; i++) {
      if (i == windowed) {
        out += "  window points = ((wx, wy), (wx + 60, wy + 50)), active = wa, level = " + std::to_string(any(0, 3)) + ";\n";
        out += object(i, true);
        if (i + 1 < K) out += object(++i, true);
        out += "  endwindow;\n";
        continue;
      }
      out += object(i, false);
    }
    out += "  output;\n";
    for (int frame = any(4, 10); frame > 0; frame--) {
      for (int j = any(1, 4); j > 0; j--) out += change(K);
      if (chance(25)) out += "  wx = wx + " + std::to_string(any(-15, 15)) + ";\n";
      if (chance(10)) out += "  wa = 1 - wa;\n";
      if (chance(30)) out += fresh();
      out += "  output;\n";
    }
    return out + "}\n";
  }
};

struct scenes : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvanta-occlusion-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(SOURCE_DIR) / "tests/fuzz/seeds/gif/transparent.gif", dir / "mask.gif",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(SOURCE_DIR) / "tests/fuzz/seeds/gif/plain.gif", dir / "plain.gif",
                  fs::copy_options::overwrite_existing);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the program both ways and compares what each presented.
  void agree(const std::string &text, const std::string &name) {
    std::string path = (dir / (name + ".oxa")).string();
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    capturing_host on = run(path, true), off = run(path, false);
    ASSERT_EQ(on.boxes, off.boxes) << text;
    ASSERT_EQ(on.statuses, off.statuses) << text;
    ASSERT_EQ(on.shots.size(), off.shots.size()) << text;
    ASSERT_GT(on.shots.size(), 1u) << "no pictures: " << (on.boxes.empty() ? "" : on.boxes[0]) << text;
    for (size_t i = 0; i < on.shots.size(); i++) {
      const shot &a = on.shots[i], &b = off.shots[i];
      ASSERT_EQ(std::vector<int>({a.x, a.y, a.w, a.h}), std::vector<int>({b.x, b.y, b.w, b.h}))
          << "presentation " << i << " of\n" << text;
      ASSERT_TRUE(a.pixels == b.pixels) << "pixels of presentation " << i << " of\n" << text;
    }
  }
};

TEST_F(scenes, RandomScenesDrawTheSameWithAndWithoutLeavingOutHiddenDraws) {
  for (unsigned seed = 1; seed <= 1000; seed++) {
    scene sc(seed);
    agree(sc.program(), "scene" + std::to_string(seed));
    if (HasFatalFailure()) return;
  }
}

// The cases the skip is for, and those next to them: every box following
// one counter (each pass a new one, all in one place), boxes under a new one
// at a higher level, boxes over a new one, boxes that differ from the one
// above them by a pixel, a static level above, a pattern, an inactive box on
// top.
TEST_F(scenes, BoxesUnderABoxTheSameOrAPixelApartDrawTheSame) {
  const char *cases[] = {
      "int i;\nmain() {\n  resizeWindow(80, 60);\n  while (i < 30) {\n"
      "    box points = ((i % 20, 0), (i % 20 + 30, 30)), color = i * 70001, fill = 1;\n"
      "    output;\n    i = i + 1;\n  }\n}\n",
      "int i;\nmain() {\n  resizeWindow(80, 60);\n  while (i < 30) {\n"
      "    box points = ((#i % 20, 0), (#i % 20 + 30, 30)), color = #i * 70001, fill = 1, level = #i;\n"
      "    output;\n    i = i + 1;\n  }\n}\n",
      // A picture growing one box at a time: each new one goes under the
      // ones before it, which redraw over it where they are not hidden.
      "int i;\nmain() {\n  resizeWindow(80, 60);\n  while (i < 40) {\n"
      "    box points = ((#i % 25, #i % 3), (#i % 25 + 30, #i % 3 + 30)), color = #i * 70001, fill = 1;\n"
      "    output;\n    i = i + 1;\n  }\n}\n",
      "int i, d;\nmain() {\n  resizeWindow(80, 60);\n"
      "  box points = ((5, 5), (40, 40)), color = 0x00FF00, fill = 1, level = 3;\n"
      "  while (i < 12) {\n"
      "    box points = ((i % 3 + d, i % 2), (i % 3 + d + 30, i % 2 + 30)), color = #i * 70001, fill = 1,\n"
      "        texture = #i % 4, level = #i % 3;\n"
      "    box points = ((d, 0), (d + 31, 31)), color = 0xFF0000, fill = 1, active = #i % 2;\n"
      "    output;\n    i = i + 1;\n    d = d + 1 - i % 3;\n  }\n}\n",
      // A box moving away at a lower level leaves the corner of a box above
      // it to redraw, under a one-pixel box (which paints nothing).
      "int x = -15, c;\nmain() {\n  resizeWindow(40, 30);\n"
      "  box points = ((x, x), (x + 20, x + 20)), color = 0xFF0000, fill = 1;\n"
      "  box points = ((5, 5), (30, 30)), color = 0x00FF00, fill = 1, level = 1;\n"
      "  box points = ((5, 5), (6, 6)), color = c, fill = 1, level = 1;\n"
      "  output;\n  x = -40;\n  c = 0x0000FF;\n  output;\n}\n",
  };
  int n = 0;
  for (const char *text : cases) {
    agree(text, "case" + std::to_string(n++));
    if (HasFatalFailure()) return;
  }
}

}  // namespace
