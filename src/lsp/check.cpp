// The parser over a buffer: a program instance of its own for each parse,
// the diagnostics taken through the diagnostic sink.
#include "lsp/check.h"

#include <cstdio>
#include <cstdlib>

#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "parser/parser.h"
#include "records/model.h"

namespace {

std::vector<lsp_diagnostic> *collected;

void collect(const char *, int line, bool error, const char *text) {
  collected->push_back({line, error, text});
}

}  // namespace

std::vector<lsp_diagnostic> check_text(const std::string &text, const char *name) {
  std::vector<lsp_diagnostic> out;
  // fmemopen refuses an empty buffer; an empty program is one blank line.
  std::string src = text.empty() ? std::string("\n") : text;
  FILE *f = fmemopen(src.data(), src.size(), "r");
  if (!f) return out;
  collected = &out;
  diagnostic_sink = collect;
  const char *saved_file = diagnostic_file;
  diagnostic_file = name;
  uint32_t saved_state = run_state;
  run_state = 0;
  sim_create(SIM_WIDTH, SIM_HEIGHT, 0);
  current_sim->file_name = xstrdup(name);
  parse_program(f);
  std::fclose(f);
  sim_dispose();
  run_state = saved_state;
  diagnostic_file = saved_file;
  diagnostic_sink = nullptr;
  collected = nullptr;
  return out;
}
