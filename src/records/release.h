// Releasing expression trees, statement lists and graphics declarations.
#pragma once

struct op;
struct act;
struct action;

void op_free(op *o);                       // a whole tree; NULL is ignored
void act_free(act *a);                     // a call record with its arguments
// A statement list; parse-time lists (owns_declarations 1) also free their
// window, graphic-object and input-area declarations.
void action_list_free(action *first, int owns_declarations);
