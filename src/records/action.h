// The statement record `action` and the call frame `frame`.
#pragma once

#include <cstdint>

#include "records/op.h"

struct frame;
struct typwin;
struct gobject;
struct inputarea;

struct action;
typedef void (*control_fn)(action *control);

// A statement uses one of body (its control record), call, expr, retexpr,
// window, gobject, inputarea; one with none of them does nothing.
// action.kind: what the executor does with an instantiated statement;
// ST_ANY (a statement made elsewhere) has it looked up from the fields;
// ST_IF is the ST_CONTROL of an if, run in the statement loop.
enum : uint8_t { ST_ANY = 0, ST_CONTROL, ST_INT_EXPR, ST_FLOAT_EXPR, ST_RETURN, ST_IF };

struct action {
  action *prev, *next;
  uint8_t listid;
  uint8_t kind;
  struct frame *frame;   // instantiated copies: the frame they belong to
  control_fn routine;    // control records: if, while, for or switch
  act *call;
  op *expr;
  op *cond;              // condition, switch selector or case value
  action *body;
  op *retexpr;
  struct typwin *window;
  struct gobject *gobject;
  struct inputarea *inputarea;
  POOLED(action)
};

// The control routines stored in `routine` (the executor's).
void if_routine(action *control);
void while_routine(action *control);
void for_routine(action *control);
void switch_routine(action *control);
