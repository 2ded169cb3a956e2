// libFuzzer target: the GIF decoder on arbitrary bytes.
#include "fuzz_support.h"
#include "graphics/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_picture(data, size, [](std::FILE *f, picture *p) {
    uint8_t color_map[256] = {};
    gif_read(f, color_map, p);
  });
}
