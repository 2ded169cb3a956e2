// Parses arbitrary bytes as a program file and releases the model.
#include <cstdint>
#include <cstdio>

#include "../model_release.h"
#include "driver/driver.h"
#include "driver/memory.h"
#include "host/host.h"
#include "parser/lexer.h"
#include "parser/parser.h"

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
  static bool ready = (memory_init(), host_install(&h), true);
  (void)ready;
  static const char empty[1] = {0};
  FILE *f = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb")
                 : fmemopen(const_cast<char *>(empty), 1, "rb");
  if (!f) return 0;
  run_state = 0;
  sim_create(8, 8, 0);
  current_sim->file_name = xstrdup("fuzz.oxa");
  parse_program(f);
  std::fclose(f);
  release_model(current_sim);
  sim_dispose();
  free_lex_state();
  return 0;
}
