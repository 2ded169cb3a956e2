// image-probe FILE OUT.ppm [MASK.pgm]: loads a picture (a file name or a
// URL) through the image loader and writes its pixels as RGB through the
// program palette (binary PPM), and its mask as a binary PGM when the
// picture has one and a name is given. Exit code 0 when the picture loaded,
// 1 when it did not, 2 on bad use.
#include <cstdio>

#include "base/memory.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "base/headless.h"
#include "net/url.h"

static bool write_file(const char *path, const char *magic, const picture *p,
                       const pixmap *src, bool rgb) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "%s\n%d %d\n255\n", magic, p->width, p->height);
  for (int y = 0; y < p->height; y++)
    for (int x = 0; x < p->width; x++) {
      uint8_t v = *pixmap_at(src, x, y);
      if (rgb) {
        const palette_entry &e = logical_palette.entries[v];
        uint8_t c[3] = {e.red, e.green, e.blue};
        std::fwrite(c, 1, 3, f);
      } else {
        std::fputc(v, f);
      }
    }
  return std::fclose(f) == 0;
}

int main(int argc, char **argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: image-probe FILE OUT.ppm [MASK.pgm]\n");
    return 2;
  }
  memory_init();
  static headless_host h;
  host_install(&h);
  palette_init();
  url_init();  // FILE may be a URL
  picture *p = image_load(argv[1]);
  int code = 1;
  if (p->width > 0) {
    code = 0;
    if (!write_file(argv[2], "P6", p, p->pix, true)) code = 1;
    if (argc == 4 && p->mask && !write_file(argv[3], "P5", p, p->mask, false)) code = 1;
    if (code) std::fprintf(stderr, "image-probe: cannot write the output\n");
  } else {
    std::fprintf(stderr, "image-probe: could not load %s\n", argv[1]);
  }
  picture_drop(p);
  WWWFree();
  return code;
}
