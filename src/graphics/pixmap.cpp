/*
 * Allocates and frees bitmaps together with the drawing context that targets each one.
 */
#include "graphics/pixmap.h"

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "graphics/raster.h"

pixmap *pixmap_create(const uint8_t *rows, int width, int height) {
  // The upper limit leaves room for rounding the width up.
  if (width < 0 || height < 0 || width > 0x7ffffff0) return nullptr;
  pixmap *p = alloc_zeroed<pixmap>();
  p->width = width;
  p->height = height;
  // A width of 5 gives (5 + 3) & ~3 = 8.
  p->stride = int((unsigned(width) + 3u) & ~3u);
  p->bits = static_cast<uint8_t *>(
      xmalloc(static_cast<size_t>(p->stride) * static_cast<size_t>(height)));
  p->dc = alloc_zeroed<raster_dc>();
  dc_init(p->dc, p);
  // pixmap_row turns the top-down source into bottom-up storage.
  if (rows)
    for (int r = 0; r < height; r++)
      std::memcpy(pixmap_row(p, r), rows + size_t(r) * size_t(width), size_t(width));
  return p;
}

pixmap *pixmap_create(int width, int height) { return pixmap_create(nullptr, width, height); }

void pixmap_free(pixmap *p) {
  if (!p) return;
  delete p->dc;
  std::free(p->bits);
  delete p;
}
