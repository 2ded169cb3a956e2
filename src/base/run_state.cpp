#include "base/run_state.h"

#include <cstdio>
#include <cstdlib>

#ifdef ORVANTA_ASAN
#include <sanitizer/lsan_interface.h>
#endif

uint32_t run_state;
void (*exit_hook)();
void (*exit_cleanup)();
bool output_failed;

static char *program_file;

void set_program_file(char *name) {
  std::free(program_file);
  program_file = name;
}

const char *get_program_file() { return program_file; }

void app_exit(int code) {
  static bool done;
  if (!done) {
    done = true;
    if (exit_hook) exit_hook();
    if (exit_cleanup) exit_cleanup();
    set_program_file(nullptr);
  }
  if (code == 0 && output_failed) code = 2;
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef ORVANTA_ASAN
  // _Exit skips the leak check that a normal exit would run.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}
