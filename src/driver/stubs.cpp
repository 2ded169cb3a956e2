// Stand-ins for routines whose modules are not written yet. Each goes when
// its module defines the routine.
#include <cstdio>

#include "builtins/file.h"
#include "engine/engine.h"
#include "graphics/image.h"
#include "net/url.h"
#include "parser/parser.h"

// The graphics side of the engine's frames and statements.
#include "engine/frame.h"
void input_events_reset(sim_instance *) {}
int current_key_char() { return -1; }
