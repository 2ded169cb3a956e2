/* gdi-probe SCRIPT OUT.pgm [SCRIPT OUT.pgm ...]: raster-probe's script format
   drawn by the platform's own GDI into an 8-bit DIB section whose palette
   entry i is (i, i, i), pens and brushes in palette index 255, written as
   the same binary PGM. Built with MinGW and run under Wine to make the
   reference images of tests/golden/gdi. Text commands are not drawn (the
   platform's fonts are not ours); `clip L T R B` and `clip off` limit the
   drawing to a rectangle. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Shared by pens, solid brushes and SetPixel, so an outline and its fill come out as the same
   value. */
#define INDEX255 0x10FF00FF

/* Both are reset at the start of run, which lets fail name the position without being passed it. */
static int line_no;
static const char *script_name;

/* Does not return, so callers go on without checking; the current script gets no output and later
   pairs are not started. */
static void fail(const char *what) {
  fprintf(stderr, "gdi-probe: %s: line %d: %s\n", script_name, line_no, what);
  exit(2);
}

static const char *blank(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\r') p++;
  return p;
}

/* Moves the caller's pointer past blanks even when it returns 0, leaving it on the first character
   of the next word. */
static int at_end(const char **p) {
  *p = blank(*p);
  return !**p || **p == '#';
}

/* Consumes the whole word but stores at most cap - 1 characters. A '#' ends a word without a blank
   before it: "12#x" yields "12". Returns 0 at the end of the line. */
static int word(const char **p, char *out, int cap) {
  int n = 0;
  *p = blank(*p);
  while (**p && **p != ' ' && **p != '\t' && **p != '\r' && **p != '#') {
    if (n + 1 < cap) out[n++] = **p;
    (*p)++;
  }
  out[n] = 0;
  return n;
}

/* The whole word has to be decimal, so "12px" fails. The value is parsed as long long because long
   has 32 bits on Windows and could not show an overflow. */
static int number(const char **p) {
  char w[64], *end;
  long long v;
  if (!word(p, w, sizeof w)) fail("number missing");
  v = strtoll(w, &end, 10);
  if (*end || v < -2147483647LL - 1 || v > 2147483647LL) fail("bad number");
  return (int)v;
}

struct canvas {
  HDC dc;
  HBITMAP bitmap, old_bitmap;
  BYTE *bits;
  int w, h, stride;
};

static void canvas_make(struct canvas *c, int w, int h) {
  struct {
    BITMAPINFOHEADER head;
    RGBQUAD colours[256];
  } info;
  int i;
  memset(&info, 0, sizeof info);
  c->w = w;
  c->h = h;
  /* DIB rows are padded to four bytes; at one byte a pixel, w = 10 gives 13 & ~3 = 12. */
  c->stride = (w + 3) & ~3;
  info.head.biSize = sizeof info.head;
  info.head.biWidth = c->stride;
  /* A positive height makes the DIB bottom-up: the first row in memory is the lowest one. */
  info.head.biHeight = h;
  info.head.biPlanes = 1;
  info.head.biBitCount = 8;
  info.head.biCompression = BI_RGB;
  info.head.biSizeImage = (DWORD)(c->stride * h);
  info.head.biClrUsed = 256;
  for (i = 0; i < 256; i++) {
    info.colours[i].rgbBlue = info.colours[i].rgbGreen = info.colours[i].rgbRed = (BYTE)i;
  }
  c->dc = CreateCompatibleDC(NULL);
  /* The pixel memory belongs to the bitmap, so bits is valid only until canvas_free. */
  c->bitmap = CreateDIBSection(c->dc, (BITMAPINFO *)&info, DIB_RGB_COLORS, (void **)&c->bits, NULL, 0);
  if (!c->bitmap) fail("cannot make the bitmap");
  c->old_bitmap = SelectObject(c->dc, c->bitmap);
  memset(c->bits, 0, (size_t)c->stride * (size_t)h);
  SetBkMode(c->dc, TRANSPARENT);
  SetPolyFillMode(c->dc, ALTERNATE);
  SetArcDirection(c->dc, AD_COUNTERCLOCKWISE);
  SetGraphicsMode(c->dc, GM_COMPATIBLE);
}

static void canvas_free(struct canvas *c) {
  /* A bitmap cannot be deleted while selected into a DC, so the old one goes back first. */
  SelectObject(c->dc, c->old_bitmap);
  DeleteObject(c->bitmap);
  DeleteDC(c->dc);
}

static int canvas_write(const struct canvas *c, const char *path) {
  FILE *out = fopen(path, "wb");
  int y;
  if (!out) return 0;
  fprintf(out, "P5\n%d %d\n255\n", c->w, c->h);
  /* Rows are taken from the last in memory to the first, to put the top row first in the file.
     Only w bytes of each are written, which drops the padding. */
  for (y = 0; y < c->h; y++) fwrite(c->bits + (size_t)(c->h - 1 - y) * c->stride, 1, (size_t)c->w, out);
  return fclose(out) == 0;
}

/* Pen and brush settings are local variables and outlast a size command; the clip lives in the DC
   and is lost with it. Returns 0 when a file cannot be opened or written. */
static int run(const char *script, const char *out_path) {
  FILE *in = fopen(script, "rb");
  static char buf[65536];
  static int xy[32768];
  struct canvas c;
  int pen_width = 1, pen_style = PS_SOLID, brush = 1, ok;
  script_name = script;
  line_no = 0;
  if (!in) {
    perror(script);
    return 0;
  }
  canvas_make(&c, 640, 400);
  while (fgets(buf, sizeof buf, in)) {
    const char *p = buf;
    char cmd[32];
    HPEN pen, old_pen;
    HBRUSH old_brush;
    line_no++;
    buf[strcspn(buf, "\n")] = 0;
    if (at_end(&p)) continue;
    word(&p, cmd, sizeof cmd);
    if (!strcmp(cmd, "size")) {
      int w = number(&p), h = number(&p);
      canvas_free(&c);
      canvas_make(&c, w, h);
      continue;
    }
    if (!strcmp(cmd, "pen")) {
      char s[32];
      pen_width = number(&p);
      word(&p, s, sizeof s);
      pen_style = !strcmp(s, "solid") ? PS_SOLID : !strcmp(s, "dash") ? PS_DASH
                  : !strcmp(s, "dot") ? PS_DOT : !strcmp(s, "dashdot") ? PS_DASHDOT : -1;
      if (pen_style < 0) fail("unknown pen style");
      continue;
    }
    if (!strcmp(cmd, "brush")) {
      char s[32];
      word(&p, s, sizeof s);
      brush = !strcmp(s, "on");
      continue;
    }
    if (!strcmp(cmd, "clip")) {
      if (at_end(&p)) fail("clip needs a rectangle or off");
      /* at_end has already skipped the blanks, and a rectangle starts with a number, so one letter
         tells the forms apart. */
      if (*p == 'o') {
        SelectClipRgn(c.dc, NULL);
      } else {
        /* Separate initialisers are evaluated in order; as call arguments the reads could happen
           in any order. */
        int l = number(&p), t = number(&p), r = number(&p), b = number(&p);
        HRGN rgn = CreateRectRgn(l, t, r, b);
        SelectClipRgn(c.dc, rgn);
        /* SelectClipRgn works on a copy, so the region can go at once. */
        DeleteObject(rgn);
      }
      continue;
    }
    if (!strcmp(cmd, "text")) continue;
    pen = CreatePen(pen_style, pen_width, INDEX255);
    old_pen = SelectObject(c.dc, pen);
    old_brush = SelectObject(c.dc, brush ? CreateSolidBrush(INDEX255) : GetStockObject(NULL_BRUSH));
    if (!strcmp(cmd, "rect")) {
      int l = number(&p), t = number(&p), r = number(&p), b = number(&p);
      Rectangle(c.dc, l, t, r, b);
    } else if (!strcmp(cmd, "arc") || !strcmp(cmd, "pie")) {
      int v[8], i;
      for (i = 0; i < 8; i++) v[i] = number(&p);
      if (cmd[0] == 'a') Arc(c.dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      else Pie(c.dc, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    } else if (!strcmp(cmd, "polygon") || !strcmp(cmd, "polyline")) {
      int n = 0, i;
      while (!at_end(&p) && n < 32768) xy[n++] = number(&p);
      if (n % 2) fail("odd number of coordinates");
      /* Index 4 is the first letter where the names differ: 'g' in polygon, 'l' in polyline. */
      if (cmd[4] == 'g') {
        Polygon(c.dc, (POINT *)xy, n / 2);
      } else if (n > 0) {
        MoveToEx(c.dc, xy[0], xy[1], NULL);
        /* LineTo leaves out its end point: with a pen of width 1, (0,0) to (5,0) sets x = 0 to 4. */
        for (i = 1; i < n / 2; i++) LineTo(c.dc, xy[2 * i], xy[2 * i + 1]);
      }
    } else if (!strcmp(cmd, "pixel")) {
      int x = number(&p), y = number(&p);
      SetPixel(c.dc, x, y, INDEX255);
    } else {
      fail("unknown command");
    }
    /* Swapping the previous brush back returns the one used here, which is deleted only if it was
       created for this command and is not the stock brush. */
    old_brush = SelectObject(c.dc, old_brush);
    if (brush) DeleteObject(old_brush);
    SelectObject(c.dc, old_pen);
    DeleteObject(pen);
  }
  fclose(in);
  /* GDI may batch drawing calls; they have to be finished before the pixel memory is read
     directly. */
  GdiFlush();
  ok = canvas_write(&c, out_path);
  if (!ok) perror(out_path);
  canvas_free(&c);
  return ok;
}

int main(int argc, char **argv) {
  int i;
  /* With the program name, complete pairs make argc odd: two pairs give 5. */
  if (argc < 3 || argc % 2 == 0) {
    fprintf(stderr, "usage: gdi-probe SCRIPT OUT.pgm [SCRIPT OUT.pgm ...]\n");
    return 2;
  }
  for (i = 1; i + 1 < argc; i += 2)
    if (!run(argv[i], argv[i + 1])) return 1;
  return 0;
}
