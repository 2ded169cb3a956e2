// Releasing expression trees, statement lists and graphics declarations.
#pragma once

struct op;
struct act;
struct action;
struct expr_item;
struct init_item;

void op_free(op *o);                       // a whole tree; NULL is ignored
void act_free(act *a);                     // a call record with its arguments
void items_free(expr_item *first);         // an argument, index or dimension list
void init_list_free(init_item *first);     // an initialiser tree
// A statement list; parse-time lists (owns_declarations 1) also free their
// window, graphic-object and input-area declarations.
void action_list_free(action *first, int owns_declarations);
