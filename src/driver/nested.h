// Nested programs: a program fetched by URL runs on top of the instance
// stack, and the program below it, if any, resumes when it ends. The `call`
// built-in (through nested_run) and every shell command that opens a
// program use it.
#pragma once

#include "driver/driver.h"

// Returns what became of the program, as run_program_file says; a URL that
// cannot be fetched is reported as a warning (RUN_NO_FILE) and the caller
// goes on, and inside a pump nothing starts (RUN_NO_START). An error in the nested program is left in run_state,
// where it stops the caller too; `call` keeps it so, while the shell's opens
// clear it when the program never started: a mistyped path or a broken file
// does not end the program the user was running.
run_outcome run_nested(const char *url);
