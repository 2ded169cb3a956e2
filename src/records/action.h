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

// A statement uses one of body (its control record) or one payload: call,
// expr, retexpr, window, gobject or inputarea; one with none of them does
// nothing. A control record (or a switch's case) uses routine, cond and
// body. The payloads and the control fields share storage, told apart by
// `what`; the readers give NULL for a field that is not the live one.
// action.kind: what the executor does with an instantiated statement;
// ST_ANY (a statement made elsewhere) has it looked up from the fields;
// ST_IF is the ST_CONTROL of an if, run in the statement loop.
enum : uint8_t { ST_ANY = 0, ST_CONTROL, ST_INT_EXPR, ST_FLOAT_EXPR, ST_RETURN, ST_IF };

// action.what: which of the shared fields is live.
enum : uint8_t { AW_NONE = 0, AW_CALL, AW_EXPR, AW_RETURN, AW_WINDOW, AW_GOBJECT, AW_INPUTAREA,
                 AW_CONTROL };

struct action {
  action *prev, *next;
  uint8_t listid;
  uint8_t kind;
  uint8_t what;
  struct frame *frame;   // instantiated copies: the frame they belong to
  action *body;
  union {
    act *call;
    op *expr;
    op *retexpr;
    struct typwin *window;
    struct gobject *gobject;
    struct inputarea *inputarea;
    struct {
      control_fn routine;  // if, while, for or switch; NULL for a case
      op *cond;            // condition, switch selector or case value
    } control;
  } u;

  act *call() const { return what == AW_CALL ? u.call : nullptr; }
  op *expr() const { return what == AW_EXPR ? u.expr : nullptr; }
  op *retexpr() const { return what == AW_RETURN ? u.retexpr : nullptr; }
  struct typwin *window() const { return what == AW_WINDOW ? u.window : nullptr; }
  struct gobject *gobject() const { return what == AW_GOBJECT ? u.gobject : nullptr; }
  struct inputarea *inputarea() const { return what == AW_INPUTAREA ? u.inputarea : nullptr; }
  control_fn routine() const { return what == AW_CONTROL ? u.control.routine : nullptr; }
  op *cond() const { return what == AW_CONTROL ? u.control.cond : nullptr; }

  // The field to fill, made the live one (the others read as NULL after).
  act *&call_slot() { return live(AW_CALL), u.call; }
  op *&expr_slot() { return live(AW_EXPR), u.expr; }
  op *&retexpr_slot() { return live(AW_RETURN), u.retexpr; }
  struct typwin *&window_slot() { return live(AW_WINDOW), u.window; }
  struct gobject *&gobject_slot() { return live(AW_GOBJECT), u.gobject; }
  struct inputarea *&inputarea_slot() { return live(AW_INPUTAREA), u.inputarea; }
  control_fn &routine_slot() { return live(AW_CONTROL), u.control.routine; }
  op *&cond_slot() { return live(AW_CONTROL), u.control.cond; }

  POOLED(action)

 private:
  void live(uint8_t w) {
    if (what != w) u.control = {}, what = w;
  }
};
static_assert(sizeof(action) <= 56, "a statement is one of the most numerous records");

// The control routines stored in `routine` (the executor's).
void if_routine(action *control);
void while_routine(action *control);
void for_routine(action *control);
void switch_routine(action *control);
