// Objects that use themselves (recursive drawings) run through the headless
// player: what they draw, what their input areas do, and that no form of
// argument ends the process.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

struct picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;   // 0xRRGGBB
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

picture read_png(const std::string &path) {
  picture p;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> raw(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, raw.data(), 0, nullptr)) return p;
  p.w = int(img.width);
  p.h = int(img.height);
  for (size_t i = 0; i + 2 < raw.size(); i += 3)
    p.px.push_back(uint32_t(raw[i]) << 16 | raw[i + 1] << 8 | raw[i + 2]);
  return p;
}

// What a frame must show: how many pixels of `colour` the rectangle
// x, y, w, h holds, at least `least` and at most `most`.
struct probe {
  int frame;   // the frame's place in the order they were written; -1 the last
  int x, y, w, h;
  uint32_t colour;
  int least, most;
};

int count(const picture &p, const probe &q) {
  int n = 0;
  for (int y = q.y; y < q.y + q.h && y < p.h; y++)
    for (int x = q.x; x < q.x + q.w && x < p.w; x++) n += p.at(x, y) == q.colour;
  return n;
}

struct use_case {
  const char *name, *program, *events;
  std::vector<std::string> globals;   // lines of --print-globals
  std::vector<probe> probes;
  int code = 0;                 // the exit code
  const char *err = "";         // what standard error holds
};

const uint32_t RED = 0xFF0000, BLUE = 0x0000FF, WHITE = 0xFFFFFF, BLACK = 0;

// The object of the report: a use of itself whose points read the
// parameters live.
#define BRANCH                                                \
  "object branch(expr x, expr y, expr depth)\n"               \
  "{\n"                                                       \
  "  line points = ((x, y), (2, 2)), color = 0xFF0000;\n"     \
  "  if (depth > 1) { branch x = 2, y = 2, depth = 1; }\n"    \
  "}\n"

const use_case cases[] = {
    {"the reported program: the points read the parameters live",
     BRANCH "int main() { resizeWindow(20, 20); branch x = 0, y = 0, depth = 3; output; }\n",
     nullptr, {}, {{-1, 0, 0, 1, 1, RED, 1, 1}, {-1, 1, 1, 1, 1, RED, 1, 1},
                   {-1, 3, 0, 17, 20, RED, 0, 0}, {-1, 0, 3, 20, 17, RED, 0, 0}}},
    {"the reported program without output ends cleanly",
     BRANCH "int main() { branch x = 0, y = 0, depth = 3; }\n",
     nullptr, {}, {}},
    // Each level reads the enclosing level's parameters, and every level
    // follows a global assigned after the first picture.
    {"deep recursion: arguments in the enclosing use's terms, globals live",
     "int dx = 0, made = 0;\n"
     "object step(expr x, expr n)\n"
     "{\n"
     "  box points = ((x + dx, 2 * n), (x + dx + 4, 2 * n + 4)), color = 0xFF0000;\n"
     "  made = made + 1;\n"
     "  if (n > 1) step x = x + 10, n = n - 1;\n"
     "}\n"
     "int main() { resizeWindow(120, 20); step x = 0, n = 8; output; dx = 5; output; }\n",
     nullptr, {"made = 8"},
     {{1, 0, 16, 4, 4, RED, 8, 16}, {1, 70, 2, 4, 4, RED, 8, 16}, {1, 80, 0, 40, 20, RED, 0, 0},
      {2, 0, 0, 5, 20, RED, 0, 0}, {2, 5, 16, 4, 4, RED, 8, 16}, {2, 75, 2, 4, 4, RED, 8, 16}}},
    // An argument naming the object's own variable reads the enclosing
    // use's variable, not the fresh one of the use it makes.
    {"the object's own variable as an argument",
     "object step(expr x, expr n)\n"
     "{\n"
     "  int right;\n"
     "  right = x + 6;\n"
     "  box points = ((x, 0), (right, 4)), color = 0xFF0000, fill = 1;\n"
     "  if (n > 1) step x = right + 2, n = n - 1;\n"
     "}\n"
     "int main() { resizeWindow(40, 10); step x = 0, n = 3; output; }\n",
     nullptr, {}, {{-1, 0, 0, 6, 4, RED, 24, 24}, {-1, 8, 0, 6, 4, RED, 24, 24},
                   {-1, 16, 0, 6, 4, RED, 24, 24}, {-1, 24, 0, 16, 10, RED, 0, 0}}},
    {"array elements and texts from arrays in recursive uses",
     "int xs[3] = {2, 30, 60};\n"
     "text names[3] = {\"one\", \"two\", \"six\"};\n"
     "int i = 0;\n"
     "object label(expr x, expr t, expr n)\n"
     "{\n"
     "  textobj points = ((x, 20)), outtext = t, color = 0;\n"
     "  box points = ((x, 25), (x + 4, 29)), color = 0xFF0000, fill = 1;\n"
     "  if (n > 1) label x = xs[3 - n + 1 + i], t = names[3 - n + 1], n = n - 1;\n"
     "}\n"
     "int main() { resizeWindow(90, 30);\n"
     "  box points = ((0, 0), (90, 30)), color = 0xFFFFFF, fill = 1;\n"
     "  label x = xs[0], t = names[0], n = 3; output; }\n",
     nullptr, {},
     {{-1, 2, 25, 4, 4, RED, 16, 16}, {-1, 30, 25, 4, 4, RED, 16, 16}, {-1, 60, 25, 4, 4, RED, 16, 16},
      {-1, 2, 0, 26, 22, BLACK, 5, 400}, {-1, 30, 0, 26, 22, BLACK, 5, 400},
      {-1, 60, 0, 26, 22, BLACK, 5, 400}}},
    {"point lists in recursive uses, given and passed on",
     "object nest(expr n, points p, points q)\n"
     "{\n"
     "  box points = p, color = 0xFF0000, fill = 1;\n"
     "  box points = q, color = 0x0000FF, fill = 1;\n"
     "  if (n > 1) nest n = n - 1, p = ((10 * n, 0), (10 * n + 4, 4)), q = q;\n"
     "}\n"
     "int main() { resizeWindow(50, 20); nest n = 3, p = ((0, 0), (4, 4)), q = ((0, 10), (4, 14)); output; }\n",
     nullptr, {},
     {{-1, 0, 0, 4, 4, RED, 16, 16}, {-1, 30, 0, 4, 4, RED, 16, 16}, {-1, 20, 0, 4, 4, RED, 16, 16},
      {-1, 10, 0, 4, 4, RED, 0, 0}, {-1, 0, 10, 4, 4, BLUE, 16, 16}}},
    {"a parameter left out, a frozen argument, a float and a text argument",
     "int v = 3;\n"
     "object o(expr x, expr f, expr t, expr n)\n"
     "{\n"
     "  box points = ((x, 0), (x + 2, 2)), color = 0xFF0000, fill = 1;\n"
     "  textobj points = ((x, 12)), outfloat = f, color = 0;\n"
     "  textobj points = ((x, 24)), outtext = t, color = 0;\n"
     "  if (n > 1) o x = #(x + v * 10), f = f * 2, t = t, n = n - 1;\n"
     "}\n"
     "int main() { resizeWindow(80, 30);\n"
     "  box points = ((0, 0), (80, 30)), color = 0xFFFFFF, fill = 1;\n"
     "  o x = 5, f = 1.5, t = \"hi\", n = 2; v = 0; output; }\n",
     nullptr, {}, {{-1, 5, 0, 2, 2, RED, 4, 4}, {-1, 35, 0, 2, 2, RED, 4, 4}}},
    // An argument counted down stays a number however deep the uses go.
    {"five thousand levels counting down",
     "int made = 0;\n"
     "object o(expr n) { made = made + 1; if (n > 1) o n = n - 1; }\n"
     "main() { o n = 5000; }\n",
     nullptr, {"made = 5000"}, {}},
    // Assignments through the parameters reach the variables the outermost
    // use named, at every level.
    {"assignments and strcat through parameters in recursive uses",
     "int a = 1;\n"
     "text t = \"x\";\n"
     "object o(expr v, expr s, expr n)\n"
     "{\n"
     "  v = v + 1;\n"
     "  strcat(s, \"y\");\n"
     "  if (n > 1) o v = v, s = s, n = n - 1;\n"
     "}\n"
     "main() { o v = a, s = t, n = 3; }\n",
     nullptr, {"a = 4", "t = \"xyyy\""}, {}},
    // A point-list parameter read as a number is a program error, not the
    // end of the player.
    {"a point-list parameter passed where a number goes",
     "object o(expr x, points p, expr n) { box points = p, color = x;\n"
     "  if (n > 1) o x = p, p = p, n = n - 1; }\n"
     "int main() { resizeWindow(20, 20); o x = 0xFF0000, p = ((0, 0), (4, 4)), n = 2; output; }\n",
     nullptr, {}, {}, 2, "Error: Internal error: Unknown flag (\x80) in calculate\n"},
    // Clicks on the input areas the levels made: each level's area runs
    // its own binding.
    {"input areas made by recursive uses",
     "int hits = 0, k = 0;\n"
     "object pad(expr x, expr n, translation tr)\n"
     "{\n"
     "  inputarea points = ((x, 0), (x + 8, 8)), translation = tr;\n"
     "  box points = ((x, 0), (x + 8, 8)), color = 0xFF0000;\n"
     "  if (n > 1) pad x = x + 10, n = n - 1, tr = (Button1 : { hits = hits + 10 * n; });\n"
     "}\n"
     "int main() { resizeWindow(40, 10);\n"
     "  pad x = 0, n = 3, tr = (Button1 : { hits = hits + 1; });\n"
     "  output; while (k < 20) { input; wait(10); k = k + 1; } }\n",
     "5 press 1 2 2\n6 release 1 2 2\n10 press 1 22 2\n11 release 1 22 2\n",
     {"hits = 21"}, {}},
};

class ObjectUse : public ::testing::TestWithParam<use_case> {};

TEST_P(ObjectUse, DrawsAndEndsCleanly) {
  const use_case &c = GetParam();
  fs::path dir = fs::temp_directory_path() / ("orvanta-use-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "frames");
  temp_file prog(c.program);
  std::vector<std::string> args = {"--headless", "--virtual-time", "--print-globals", "--timeout", "30",
                                   "--frames", (dir / "frames").string()};
  std::string events = (dir / "events").string();
  if (c.events) {
    FILE *f = std::fopen(events.c_str(), "w");
    std::fputs(c.events, f);
    std::fclose(f);
    args.push_back("--events");
    args.push_back(events);
  }
  args.push_back(prog.path);
  run_result r = run_player(args);
  EXPECT_EQ(r.code, c.code) << r.err;
  EXPECT_EQ(r.err, c.err);
  for (auto &g : c.globals) EXPECT_NE(r.out.find(g + "\n"), std::string::npos) << g << " in\n" << r.out;
  std::vector<std::string> frames;
  for (auto &e : fs::directory_iterator(dir / "frames")) frames.push_back(e.path().string());
  std::sort(frames.begin(), frames.end());
  for (auto &q : c.probes) {
    ASSERT_FALSE(frames.empty());
    size_t i = q.frame < 0 ? frames.size() - 1 : size_t(q.frame);
    ASSERT_LT(i, frames.size());
    picture p = read_png(frames[i]);
    ASSERT_GT(p.w, 0) << frames[i];
    int n = count(p, q);
    EXPECT_GE(n, q.least) << "frame " << i << " at " << q.x << "," << q.y;
    EXPECT_LE(n, q.most) << "frame " << i << " at " << q.x << "," << q.y;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Recursive, ObjectUse, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<use_case> &i) {
                           return "case" + std::to_string(i.index);
                         });

}  // namespace
