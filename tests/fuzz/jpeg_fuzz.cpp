// libFuzzer target: the JPEG reader on arbitrary bytes. Error boxes go to
// the installed host, a quiet one here.
#include <cstdint>
#include <cstdio>

#include "driver/driver.h"
#include "graphics/image.h"
#include "graphics/jpeg.h"
#include "graphics/pixmap.h"
#include "host/host.h"

namespace {
struct quiet_host : host {
  void message_box(const char *, const char *) override {}
  void status(const char *) override {}
  void location(const char *) override {}
  void pump() override {}
  void wait_message() override {}
  uint32_t tick() override { return 0; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static quiet_host h;
  host_install(&h);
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
  jpeg_read(f, &p);
  stderr = saved;
  std::fclose(f);
  if (p.width > 0 && (p.pix->width != p.width || p.pix->height != p.height)) __builtin_trap();
  pixmap_free(p.pix);
  pixmap_free(p.mask);
  return 0;
}
