// The setters of graphic item declarations and their completion step.
#pragma once

#include "records/objects.h"

// The setters take over the value of an accepted attribute; a refused
// value stays with the parsed_attr and is freed by the caller.
void set_window_attr(typwin *w, parsed_attr *a);
void set_gobject_attr(gobject *g, parsed_attr *a);
void set_inputarea_attr(inputarea *ia, parsed_attr *a);

// The completion step after the last attribute.
void complete_window(typwin *w);
void complete_gobject(gobject *g);
void complete_inputarea(inputarea *ia);

