// Parse records given up after an error are parked until the pending
// references are resolved: a pending call may point into them, and
// resolution writes through that pointer.
#pragma once

#include <cstdint>

#include "records/objects.h"

struct action;
struct init_item;

void discard_op(op *o);
void discard_action(action *first);       // a parse-time statement list
void discard_init(init_item *first);      // an initialiser tree
void discard_value(attr_source value);    // a parsed_attr value
void discard_flush();                     // frees everything parked
