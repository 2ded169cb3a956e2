// libFuzzer target: the JPEG reader on arbitrary bytes.
#include "fuzz_support.h"
#include "graphics/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzz_picture(data, size, [](std::FILE *f, picture *p) { jpeg_read(f, p); });
}
