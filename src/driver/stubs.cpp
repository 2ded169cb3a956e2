// Stand-ins for routines whose modules are not written yet. Each goes when
// its module defines the routine.
#include <cstdio>

#include "engine/engine.h"
#include "graphics/image.h"
#include "net/url.h"
#include "parser/parser.h"

void parse_program(FILE *) {}
void sim_run(sim_instance *) {}
void program_free(sim_instance *) {}
void url_init() {}
void WWWFree() {}
void print_globals(sim_instance *, FILE *) {}
