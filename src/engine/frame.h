// The call frame, and instantiation: parse-time code copied into run form
// for one call, with variable references bound to run-time variables.
#pragma once

#include <cstdint>
#include <vector>

#include "records/action.h"
#include "records/model.h"

struct vinst;
struct typwin;
struct gobject;
struct inputarea;

// One saved binding of a declaration: its `binding` and `elem_binding`
// from before the call.
struct holding {
  void *held;
  void *held_elem;
};
enum { FRAME_HELD_INLINE = 4 };   // held inside the frame; more take a block

struct frame {
  scope *owner;               // the fdecl called, or the odecl of an object use
  frame *up;
  vinst *locals;              // the sentinel, then locals and by-value parameters
  typwin *frame_windows;
  gobject *frame_gobjects;
  inputarea *frame_inputareas;
  // Statements `eval` parsed whose live items read their declarations (an
  // input area's events, the statements of its bindings): they go with the
  // frame's items.
  action *evals;
  action *body;
  struct body_copy *copy;     // set when `body` goes back to the function for reuse
  // Each declaration's binding and element binding from before the call, in
  // the order of the owner's vars; `held` is `held_inline` or a block.
  // Saving both together also restores an element binding that a deeper call
  // of the same function replaced, so no separate element lists are kept.
  holding *held;
  uint32_t nheld;
  // `locals` holds only scalars without initial value made by this call
  // (newest first) or, when `locals_taken`, every record the body kept, in
  // its order; `locals_mixed` when anything else went there.
  uint8_t locals_taken, locals_mixed;
  uint8_t kept;               // kept with a plain body between its calls
  holding held_inline[FRAME_HELD_INLINE];   // last: a new frame leaves it unset
  POOLED(frame)
};

// An instantiated function body that a later call can take instead of
// copying the parse-time body again: what a copy would set differently,
// the statements' `frame` and the slots bound to run-time variables, is
// noted here and set afresh for each call.
struct body_copy {
  body_copy *next;            // the function's spare bodies
  action *body;
  std::vector<action *> actions;
  frame *actions_frame;       // the frame they point at now
  // The slots by declaration, with the binding they hold: a declaration
  // whose binding is the one of the last call (run-time variables come from
  // a free list too) costs one comparison.
  struct slot_group {
    vdecl *decl;
    void *bound;
    std::vector<void **> slots;
  };
  std::vector<slot_group> slots;
  // The last call's records, when they were all scalars without initial
  // value: its locals list (sentinel first), and the records in the order a
  // call makes them. NULL while a call runs on the body.
  vinst *locals;
  std::vector<vinst *> kept;
  bool reusable;
  bool by_reference;          // the function has a by-reference parameter
  bool slots_fixed;           // every slot names a global or a kept scalar
  // Slots fixed and every parameter by value: the kept records, when there
  // are any, are one per declaration, formals first, and a call needs only
  // to renew them.
  bool plain;
  // A plain body's frame while the body is spare, when its last call added
  // nothing to it: the next call takes both.
  frame *spare_frame;
};
void spare_bodies_free(fdecl *fn);              // with the function

// The run form (run_form.cpp). Chosen at a function's first call after the
// globals exist: true when its calls run `fn->run`, false when they copy
// the body.
bool run_form_chosen(fdecl *fn);
// A call's variables take the actuals (evaluated first, in the caller's
// terms) and fresh values, the frame keeping the old ones; false (reported)
// when an actual is missing. run_form_leave puts the old values back.
bool run_form_enter(fdecl *fn, expr_item *args, frame *f);
void run_form_leave(fdecl *fn, frame *f);
bool run_form_frame(const frame *f);
void run_form_release(frame *f);   // a run-form call's frame, released mid-run
void run_form_free(fdecl *fn);     // the run form and its variables
// The statements of a parse-time list in run form, each parse-time one
// released as soon as it is copied.
action *run_form_of(action *list);

op *i_oper(op *o);
// The run-time copy of a tree read through the bindings of the moment, made
// outside any body copy.
op *bound_copy(op *o);
// The depth guard of tree walks: false (reported once) when too deep.
bool depth_enter(op *o);
void depth_leave();
act *i_action(act *a);
action *copy_actions(action *list, frame *f);   // the statement-list copy
// The frame of a call: a spare body's kept frame, or a new one holding the
// spare body (or NULL) in `copy` for i_function.
frame *frame_for(fdecl *fn);
void i_function(fdecl *fn, expr_item *args, frame *f);
// The counterpart of i_function; true when the frame stays with its body,
// false when the caller frees it.
bool frame_end(frame *f);
void locals_start(frame *f);                    // the sentinel
void locals_add(frame *f, vinst *v);            // after the sentinel

// The graphics side of frames and statements (the graphics module's).
void item_create(action *statement, frame *call_frame);  // window, object, input area
void frame_items_end(frame *f);     // marks, display update, lists released
void frame_items_free(frame *f);    // a program released mid-run
void object_bind_args(frame *f, act *use);
op *aparam_bound(aparam *p);        // the expression bound to an expr parameter
// A run-time reference to a point-list parameter: the pairs bound to it (or,
// for a run-time reference, its pairs), each made with `copy` (i_oper, or
// the optimizer's).
op *point_list_use(op *o, op *(*copy)(op *));

void frame_locals_free(frame *f);   // the sentinel and every local
void frame_release(frame *f);       // mid-run release: nothing restored
void elem_binding_free(vdecl *d);
void input_events_reset(sim_instance *s);   // the input module's
