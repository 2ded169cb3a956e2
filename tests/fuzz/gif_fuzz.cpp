// libFuzzer target: the GIF decoder on arbitrary bytes.
#include <cstdint>
#include <cstdio>

#include "driver/driver.h"
#include "graphics/gif.h"
#include "graphics/image.h"
#include "graphics/pixmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Small limits keep each run short; the checks are the same.
  image_max_side = 2048;
  image_max_pixels = 1 << 20;
  if (!size) return 0;
  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  std::FILE *saved = stderr;
  static std::FILE *null = std::fopen("/dev/null", "w");
  stderr = null;
  picture p{};
  uint8_t color_map[256] = {};
  gif_read(f, color_map, &p);
  stderr = saved;
  std::fclose(f);
  if (p.width > 0 && (p.pix->width != p.width || p.pix->height != p.height)) __builtin_trap();
  pixmap_free(p.pix);
  pixmap_free(p.mask);
  run_state = 0;
  return 0;
}
