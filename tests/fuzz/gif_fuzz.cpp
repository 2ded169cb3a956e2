// libFuzzer target: the GIF decoder on arbitrary bytes, for the first image
// and for every image of an animation.
#include "fuzz_support.h"
#include "graphics/gif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_picture(data, size, [](std::FILE *f, picture *p) {
    uint8_t color_map[256] = {};
    gif_read(f, color_map, p);
    int w, h;
    gif_frames *r = gif_frames_open(f, &w, &h);
    gif_frame frame;
    while (r && gif_frames_next(r, &frame)) {
      if (frame.pix->width != frame.width || frame.pix->height != frame.height) __builtin_trap();
      pixmap_free(frame.pix);
    }
    gif_frames_close(r);
  });
}
