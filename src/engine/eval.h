// The evaluator: the three entry points by result type, conditions, and the
// stores behind the assignment routines.
#pragma once

#include <cstdint>

#include "base/memory.h"
#include "engine/fast.h"
#include "records/op.h"

struct vinst;

// Always inline: at a call out of line its test cost as much again as the
// routine it chose.
__attribute__((always_inline)) inline int32_t calculate(op *o) { return o->ri ? o->ri(o) : calc_any(o); }
__attribute__((always_inline)) inline double f_calculate(op *o) {   // NULL gives 0.0
  return o && o->rf ? o->rf(o) : f_calc_any(o);
}
char *t_calc_dup(op *o);        // a fresh text, or NULL after an error
// t_calc_dup for a statement that drops the text: an assignment then makes
// no copy to hand back.
void t_calc_discard(op *o);
bool eval_condition_any(op *o);
// NULL counts as true (for (;;)); an integer condition is read in place, so
// that if, while and for cost no call more than their test.
inline bool eval_condition(op *o) {
  if (o && o->vtype == VT_INT) return calculate(o) != 0;
  return eval_condition_any(o);
}
// A by-value parameter's value from its actual, evaluated now (NULL: 0,
// 0.0 or ""); a text is fresh.
inline slot actual_value(uint8_t type, op *a) {
  slot s{};
  if (type == VT_INT) s.i = a ? calculate(a) : 0;
  else if (type == VT_FLOAT) s.f = a ? f_calculate(a) : 0.0;
  else if (!a || !(s.t = t_calc_dup(a))) s.t = xstrdup("");
  return s;
}

// A user call in an integer expression: its return slot, taken and reset.
int32_t user_call_int(op *o);

// Parse-time trees evaluated once: instantiated, evaluated, freed.
int32_t once_int(op *parsed);
double once_float(op *parsed);
char *once_text(op *parsed);
