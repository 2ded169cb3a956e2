// Fuzz target: arbitrary program text parsed and run to its end, with a
// bound on the statements it may execute and on its real time, on a host
// whose clock races so that waiting built-ins return at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/engine.h"
#include "engine/executor.h"
#include "engine/vinst.h"
#include "graphics/image.h"
#include "graphics/palette.h"
#include "records/model.h"
#include "parser/parser.h"

namespace {

// Arrays too large for the fuzzer's memory give no elements instead of
// ending the process.
void array_too_big() {}

bool ends_process(const uint8_t *data, size_t size) {
  static const char word[] = "terminate";
  return memmem(data, size, word, sizeof word - 1) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready;
  if (!ready) {
    ready = true;
    fuzz_init();
    vinst_max_bytes = size_t(16) << 20;
    vinst_too_big = array_too_big;
    call_stack_limit = size_t(1) << 20;
    // The picture: what the player sets up before a program runs. Buffers
    // (resizeWindow) and pictures are held small.
    palette_init();
    image_max_side = 2048;
    image_max_pixels = 1 << 20;
  }
  if (size > 4096 || ends_process(data, size)) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  FILE *f = fmemopen(text.data(), text.size(), "rb");
  if (!f) return 0;
  statements_left = 20000;
  run_state = 0;
  fuzz_budget(2000);
  sim_instance *s = sim_create(640, 400, 0);
  s->file_name = xstrdup("fuzz.oxa");
  parse_program(f);
  std::fclose(f);
  sim_run(s);
  while (current_sim) sim_dispose();
  run_state = 0;
  return 0;
}
