// The program driver: the stack of program instances,
// the load-parse-run cycle with Reload, and the orderly end of the process.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/run_state.h"

struct sim_instance;

void set_program_file(char *name);   // takes the heap string over
const char *get_program_file();

// Opens a program file for parsing; a missing file or a folder is reported
// (4162) and gives none.
FILE *open_program(const char *name);
int run_program_file();              // 0 parsed and run, 1 not openable
sim_instance *sim_create(int width, int height, int32_t default_color);
void sim_dispose();

[[noreturn]] void app_exit(int code);

// Runs before the cleanup of app_exit, once (the headless globals dump).
extern void (*exit_hook)();
// Runs before each run of run_program_file, after "Starting simulation".
extern void (*run_hook)();
