// The call frame; instantiation: parse-time code copied for one call (or
// one item), with variable references bound to run-time variables; and the
// run form that most functions' calls run instead.
#pragma once

#include <cstdint>

#include "records/action.h"
#include "records/model.h"

struct vinst;
struct typwin;
struct gobject;
struct inputarea;

// What a call keeps of one declaration for its end: for a copied body its
// `binding` and `elem_binding` from before the call; for a run form the
// value its variable held (a text's length and room in `held_elem`), or the
// record holding the contents of a variable made by its declaration.
struct holding {
  void *held;
  void *held_elem;
};
enum { FRAME_HELD_INLINE = 4 };   // held inside the frame; more take a block

struct frame {
  scope *owner;               // the fdecl called, or the odecl of an object use
  frame *up;
  vinst *locals;              // a copied body's: the sentinel, then its records
  typwin *frame_windows;
  gobject *frame_gobjects;
  inputarea *frame_inputareas;
  // Statements `eval` parsed whose live items read their declarations (an
  // input area's events, the statements of its bindings): they go with the
  // frame's items.
  action *evals;
  action *body;               // a copied body
  // What the call keeps for its end: a copied body's, each declaration's
  // binding and element binding from before the call, in the order of the
  // owner's vars (saving both together also restores an element binding
  // that a deeper call of the same function replaced); a run form's, the
  // values its variables held. `held` is `held_inline` or a block.
  holding *held;
  uint32_t nheld;
  holding held_inline[FRAME_HELD_INLINE];   // last: a new frame leaves it unset
  POOLED(frame)
};

// Statement kinds the engine chooses beyond the record's own: an if whose
// condition is a specialised integer, and in a run form a return from a
// function of integer result.
enum : uint8_t { ST_IF_INT = 0x80, ST_INT_RETURN };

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
// The run-time copy of a tree read through the bindings of the moment, its
// operators over literals folded.
op *bound_copy(op *o);
// The depth guard of tree walks: false (reported once) when too deep.
bool depth_enter(op *o);
void depth_leave();
act *i_action(act *a);
action *copy_actions(action *list, frame *f);   // the statement-list copy
// A copied body's call: its bindings saved, its parameters and locals
// made, its body copied into `body` (none when binding stopped).
void i_function(fdecl *fn, expr_item *args, frame *f);
void frame_end(frame *f);                       // its counterpart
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
