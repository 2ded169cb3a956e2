// The run-state word: every part stops a running program by setting one of
// its bits; every execution loop tests RS_STOP_MASK after each statement.
// RS_ERROR means an error only: a `return` unwinding to its call has its own
// bit, and a closed window stops the run through RS_QUIT.
// Also the name of the program file and the orderly end of the process.
#pragma once

#include <cstdint>

enum : uint32_t {
  RS_ERROR = 0x01,
  RS_RELOAD = 0x02,
  RS_RESTART = 0x04,
  RS_RETURN = 0x08,   // set by a return, cleared by the call that owns it
  RS_EXIT = 0x20,
  RS_QUIT = 0x40,
  RS_STOP_MASK = RS_ERROR | RS_RETURN | RS_RESTART | RS_EXIT | RS_QUIT,
};

extern uint32_t run_state;

void set_program_file(char *name);   // takes the heap string over
const char *get_program_file();

// Ends the process with `code`: runs exit_hook, then exit_cleanup, once
// (a second call during the cleanup only exits).
[[noreturn]] void app_exit(int code);
// Set when an output the user asked for could not be written (frames): an
// exit code 0 becomes 2.
extern bool output_failed;
// Runs first (the headless globals dump).
extern void (*exit_hook)();
// Releases everything the process holds; installed by the driver.
extern void (*exit_cleanup)();
