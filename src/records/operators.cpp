// The operator routines, made from the operator table, and the few that
// report or pass values through.
#include "records/operators.h"

#include <climits>

#include "base/messages.h"

// Supplies the functions that op nodes call, most of them expanded from the operator tables, one
// per integer or float entry. Remainder and float division are written out because they report a
// zero divisor and then go on with a substitute result.
int32_t f2i(double d) {
  // The negated test also catches NaN, while -2147483648.5 passes and truncates to INT_MIN.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(d);
}

#define OPERATION_I(NAME, SC, VALUE) \
  int32_t op_##NAME##_i(op *, int32_t l, int32_t r) { return VALUE; }
#define OPERATION_F(NAME, SC, VALUE) \
  double op_##NAME##_f(op *, double l, double r) { return VALUE; }
INT_OPERATIONS(OPERATION_I)
FLOAT_OPERATIONS(OPERATION_F)

static void division_by_zero() { report(MSG_ERROR, load_message(4206, nullptr)); }

int32_t op_rem_i(op *, int32_t l, int32_t r) {
  if (r == 0) {
    division_by_zero();
    return 1;
  }
  // That quotient overflows, which C++ leaves undefined.
  if (r == -1) return 0;  // also INT_MIN % -1
  return l % r;
}

double op_div_f(op *, double l, double r) {
  if (r == 0.0) {
    division_by_zero();
    return 2.0;
  }
  return l / r;
}

int32_t op_freeze_i(op *, int32_t l, int32_t) { return l; }
double op_freeze_f(op *, double l, double) { return l; }
char *op_freeze_t(op *, char *l, char *) { return l; }

// The flag tells which union member of fn is valid to compare.
bool is_freeze(const op *o) {
  switch (o->flag) {
  case F_INT_OPER: return o->fn.i == op_freeze_i;
  case F_FLOAT_OPER: return o->fn.f == op_freeze_f;
  case F_TEXT_OPER: return o->fn.t == op_freeze_t;
  }
  return false;
}
