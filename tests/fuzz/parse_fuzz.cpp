// Parses arbitrary bytes as a program file and releases the model.
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "records/model.h"
#include "parser/lexer.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_init();
  static const char empty[1] = {0};
  FILE *f = size ? fmemopen(const_cast<uint8_t *>(data), size, "rb")
                 : fmemopen(const_cast<char *>(empty), 1, "rb");
  if (!f) return 0;
  run_state = 0;
  sim_create(8, 8, 0);
  current_sim->file_name = xstrdup("fuzz.oxa");
  parse_program(f);
  std::fclose(f);
  sim_dispose();  // releases the model
  free_lex_state();
  return 0;
}
