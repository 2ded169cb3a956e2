// Edit and see: the program file runs again each time it is saved.
#pragma once

#include "driver/driver.h"

// Starts watching the program file (get_program_file) through the host;
// false when it cannot be watched.
bool watch_program_file();

// Runs the program file, calls `after_run` with what run_program_file
// returned and disposes of the instance, then waits for the next save and
// does it again, until a signal or closing the window ends the process
// through app_exit. A save
// while the program runs does what Reload does; while a program that it
// called runs, the save waits for that program to return.
[[noreturn]] void run_on_save(void (*after_run)(run_outcome opened));
