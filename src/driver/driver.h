// The program driver: the stack of program instances,
// the load-parse-run cycle with Reload; it installs the cleanup of app_exit.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/run_state.h"

struct sim_instance;

// The drawing area of a program before its first window says otherwise.
enum { SIM_WIDTH = 640, SIM_HEIGHT = 400 };

// Opens a program file for parsing; a missing file or a folder is reported
// (4162) and gives none, and so does a file with a NUL byte in its first
// 4 KB, reported as not a Vesk program.
FILE *open_program(const char *name);
// What became of a program the driver was given: it ran (however it
// ended), its file could not be opened or fetched, or its parse kept it from
// starting. Each caller decides what the last two mean for the program below.
enum run_outcome { RUN_DONE, RUN_NO_FILE, RUN_NO_START };
// The last pass decides: a Reload that finds no file or a broken one did
// not start.
run_outcome run_program_file();
// The program named on the command line becomes the program file: a local
// file, not fetched, and the base of its relative URLs (not whatever it
// happens to load first). Sets run_state to 0.
void command_line_program(const char *file);
// Reads the settings file and opens the error stream it asks for.
void settings_start(const char *path);
sim_instance *sim_create(int width, int height, int32_t default_color);
void sim_dispose();

// Runs before each run of run_program_file, after "Starting simulation".
extern void (*run_hook)();
// Runs after a run that a Reload stopped, before its instance is disposed of.
extern void (*reloaded_hook)();
