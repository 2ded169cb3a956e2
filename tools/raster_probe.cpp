// raster-probe SCRIPT OUT.pgm: draws a script of platform primitives into a
// pixmap cleared to 0, in palette index 255, and writes it as a binary PGM
// (top row first, each byte a palette index).
//
// One command a line, '#' starts a comment:
//   size W H                      (default 640 400; clears to 0)
//   pen WIDTH STYLE               (solid, dash, dot or dashdot; default 1 solid)
//   brush on|off                  (whether rect, pie and polygon fill; default on)
//   clip L T R B | clip off       (drawing limited to a rectangle; size ends it)
//   rect L T R B
//   arc L T R B XS YS XE YE
//   pie L T R B XS YS XE YE
//   polygon X1 Y1 X2 Y2 ...
//   polyline X1 Y1 X2 Y2 ...      (a move to the first point, a line to each next)
//   pixel X Y
//   text X Y "FONT NAME" "TEXT"   (the cell's top-left corner; "" the default font)
// An unknown command or a bad number exits with code 2.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/font.h"
#include "graphics/pixmap.h"
#include "graphics/raster.h"

namespace {

[[noreturn]] void fail(int line, const char *what) {
  std::fprintf(stderr, "raster-probe: line %d: %s\n", line, what);
  std::exit(2);
}

struct cursor {
  const char *p;
  int line;

  void blank() {
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
  }
  bool at_end() {
    blank();
    return !*p || *p == '#';
  }
  std::string word() {
    blank();
    const char *s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '#') p++;
    return std::string(s, p);
  }
  int number() {
    std::string w = word();
    if (w.empty()) fail(line, "number missing");
    char *end;
    errno = 0;
    long v = std::strtol(w.c_str(), &end, 10);
    if (*end || errno || v < INT32_MIN || v > INT32_MAX) fail(line, "bad number");
    return int(v);
  }
  std::string quoted() {
    blank();
    if (*p != '"') fail(line, "quoted text expected");
    std::string s;
    for (p++; *p && *p != '"'; p++) {
      if (*p == '\\' && p[1]) p++;
      s += *p;
    }
    if (*p != '"') fail(line, "unterminated text");
    p++;
    return s;
  }
  void done() {
    if (!at_end()) fail(line, "surplus arguments");
  }
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: raster-probe SCRIPT OUT.pgm\n");
    return 2;
  }
  FILE *in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  pixmap *pm = pixmap_create(640, 400);
  raster_pen pen{PS_SOLID, 1, 255};
  bool brush = true;
  bool clipped = false;
  int clip[4] = {0, 0, 0, 0};
  char buf[65536];
  int line = 0;
  std::vector<font_face *> fonts;
  while (std::fgets(buf, sizeof buf, in)) {
    line++;
    buf[std::strcspn(buf, "\n")] = 0;
    cursor c{buf, line};
    if (c.at_end()) continue;
    std::string cmd = c.word();
    raster_dc *dc = pm->dc;
    dc->pen = pen;
    dc->brush = raster_brush{!brush, 255};
    if (clipped) dc_set_clip(dc, clip[0], clip[1], clip[2], clip[3]);
    else dc_clear_clip(dc);
    if (cmd == "size") {
      int w = c.number(), h = c.number();
      c.done();
      if (w < 0 || h < 0 || int64_t(w) * h > (int64_t(1) << 28)) fail(line, "bad size");
      pixmap_free(pm);
      pm = pixmap_create(w, h);
      clipped = false;
    } else if (cmd == "pen") {
      int w = c.number();
      std::string s = c.word();
      c.done();
      int style = s == "solid" ? PS_SOLID : s == "dash" ? PS_DASH : s == "dot" ? PS_DOT
                  : s == "dashdot" ? PS_DASHDOT : -1;
      if (style < 0) fail(line, "unknown pen style");
      pen = raster_pen{style, w, 255};
    } else if (cmd == "brush") {
      std::string s = c.word();
      c.done();
      if (s != "on" && s != "off") fail(line, "brush on or off");
      brush = s == "on";
    } else if (cmd == "clip") {
      c.blank();
      if (*c.p == 'o') {
        if (c.word() != "off") fail(line, "clip off or a rectangle");
        clipped = false;
      } else {
        for (int &v : clip) v = c.number();
        clipped = true;
      }
      c.done();
    } else if (cmd == "rect" || cmd == "arc" || cmd == "pie") {
      int v[8];
      int n = cmd == "rect" ? 4 : 8;
      for (int i = 0; i < n; i++) v[i] = c.number();
      c.done();
      if (cmd == "rect") r_rectangle(dc, v[0], v[1], v[2], v[3]);
      else if (cmd == "pie") r_pie(dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      else {
        dc->brush.null = true;
        r_arc(dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      }
    } else if (cmd == "polygon" || cmd == "polyline") {
      std::vector<int> xy;
      while (!c.at_end()) xy.push_back(c.number());
      if (xy.size() % 2) fail(line, "odd number of coordinates");
      int n = int(xy.size() / 2);
      if (cmd == "polygon") r_polygon(dc, xy.data(), n);
      else if (n > 0) {
        r_move_to(dc, xy[0], xy[1]);
        for (int i = 1; i < n; i++) r_line_to(dc, xy[2 * i], xy[2 * i + 1]);
      }
    } else if (cmd == "pixel") {
      int x = c.number(), y = c.number();
      c.done();
      r_set_pixel(dc, x, y, 255);
    } else if (cmd == "text") {
      int x = c.number(), y = c.number();
      std::string font = c.quoted(), text = c.quoted();
      c.done();
      font_face *f = nullptr;
      if (!font.empty()) {
        f = font_from_name(font.c_str());
        if (!f) std::fprintf(stderr, "raster-probe: line %d: no font %s, default used\n", line, font.c_str());
        else fonts.push_back(f);
      }
      dc->font = f;
      dc->text_index = 255;
      r_text_out(dc, x, y, text.data(), int(text.size()));
      dc->font = nullptr;
    } else {
      fail(line, "unknown command");
    }
  }
  std::fclose(in);
  FILE *out = std::fopen(argv[2], "wb");
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::fprintf(out, "P5\n%d %d\n255\n", pm->width, pm->height);
  for (int y = 0; y < pm->height; y++) std::fwrite(pixmap_row(pm, y), 1, size_t(pm->width), out);
  bool ok = std::fclose(out) == 0;
  for (font_face *f : fonts) font_release(f);
  pixmap_free(pm);
  return ok ? 0 : 1;
}
