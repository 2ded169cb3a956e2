#include "graphics/pixmap.h"

#include <cstdlib>

#include "driver/memory.h"

pixmap *pixmap_create(int width, int height) {
  pixmap *p = alloc_zeroed<pixmap>();
  p->width = width;
  p->height = height;
  p->stride = (width + 3) & ~3;
  p->bits = static_cast<uint8_t *>(
      xmalloc(static_cast<size_t>(p->stride) * static_cast<size_t>(height)));
  return p;
}

void pixmap_free(pixmap *p) {
  if (!p) return;
  std::free(p->bits);
  delete p;
}
