// Stand-ins for routines whose modules are not written yet. Each goes when
// its module defines the routine.
#include <cstdio>

#include "engine/engine.h"
#include "graphics/image.h"
#include "net/url.h"
#include "parser/parser.h"

void sim_run(sim_instance *) {}
void program_free(sim_instance *) {}
void image_release_owner(sim_instance *) {}
void image_free_default() {}
void url_init() {}
void WWWFree() {}
void print_globals(sim_instance *, FILE *) {}

// The engine's stores and control routines.
#include "engine/action.h"
#include "engine/operators.h"
int32_t op_inc_i(op *, int32_t l, int32_t) { return l; }
int32_t l_ass(op *, int32_t v, int32_t) { return v; }
double r_ass(op *, double v, double) { return v; }
char *t_ass(op *, char *t, char *) { return t; }
void if_routine(action *) {}
void while_routine(action *) {}
void for_routine(action *) {}
void switch_routine(action *) {}
