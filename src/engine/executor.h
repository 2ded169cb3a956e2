// The statement executor: statement lists, user-function calls, the run of
// a program, and the bounds a run keeps (statement budget, stack depth).
#pragma once

#include <cstddef>
#include <cstdint>

struct action;
struct fdecl;
struct expr_item;
struct sim_instance;

void simulate(action *list);
// The control record's routine for a copy: a while or for whose condition
// is a specialised integer gets a loop that calls it directly.
typedef void (*control_fn)(action *control);
control_fn control_for(control_fn routine, const struct op *cond);
void call_function(fdecl *fn, expr_item *args);

// Statements a run may still execute, counted in whole pump periods; when
// it runs out the program stops as through `exit`. Practically unbounded
// unless a caller (the fuzz target) sets it.
extern uint64_t statements_left;

// Bytes of stack the nested calls of a run may use before the run stops
// with the recursion error; 0 takes half the stack limit of the process.
extern size_t call_stack_limit;
