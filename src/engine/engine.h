// The execution engine's entry points used by the driver.
#pragma once

struct sim_instance;

void sim_run(sim_instance *sim);       // globals, start time, main
void program_free(sim_instance *sim);  // releases the program model

#include <cstdio>

// Writes every global in declaration order as "name = value" lines.
void print_globals(sim_instance *sim, FILE *out);
// `d` as std::to_chars(first, last, d) writes it: the shortest text that
// reads back to d, fixed or scientific, fixed on a tie; NUL-ended in `buf`
// of FLOAT_TEXT_SIZE bytes. The length.
enum { FLOAT_TEXT_SIZE = 32 };
size_t float_text(double d, char *buf);
