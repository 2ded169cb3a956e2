// The operator routines stored in op.fn, one per operator and kind: 'A'
// integer (op_fn_i), 'B' float (op_fn_f), 'C' text (op_fn_t). Integer
// arithmetic wraps in 32 bits; nothing here reaches undefined behaviour.
// Unary routines ignore their right operand; the assignment routines take
// the value to store as `l` and return the stored value.
#pragma once

#include <cstdint>

#include "records/op.h"

// A double truncated toward zero; outside the 32-bit range or NaN: INT_MIN.
int32_t f2i(double d);

int32_t op_or_i(op *, int32_t, int32_t);
int32_t op_and_i(op *, int32_t, int32_t);
int32_t op_bitor_i(op *, int32_t, int32_t);
int32_t op_bitand_i(op *, int32_t, int32_t);
int32_t op_eq_i(op *, int32_t, int32_t);
int32_t op_ne_i(op *, int32_t, int32_t);
int32_t op_lt_i(op *, int32_t, int32_t);
int32_t op_le_i(op *, int32_t, int32_t);
int32_t op_gt_i(op *, int32_t, int32_t);
int32_t op_ge_i(op *, int32_t, int32_t);
int32_t op_shl_i(op *, int32_t, int32_t);
int32_t op_shr_i(op *, int32_t, int32_t);
int32_t op_add_i(op *, int32_t, int32_t);
int32_t op_sub_i(op *, int32_t, int32_t);
int32_t op_mul_i(op *, int32_t, int32_t);
int32_t op_rem_i(op *, int32_t, int32_t);   // 4206 and 1 for a zero divisor
int32_t op_pow_i(op *, int32_t, int32_t);
int32_t op_plus_i(op *, int32_t, int32_t);
int32_t op_neg_i(op *, int32_t, int32_t);
int32_t op_not_i(op *, int32_t, int32_t);
int32_t op_freeze_i(op *, int32_t, int32_t);

double op_or_f(op *, double, double);
double op_and_f(op *, double, double);
double op_bitor_f(op *, double, double);
double op_bitand_f(op *, double, double);
double op_eq_f(op *, double, double);
double op_ne_f(op *, double, double);
double op_lt_f(op *, double, double);
double op_le_f(op *, double, double);
double op_gt_f(op *, double, double);
double op_ge_f(op *, double, double);
double op_add_f(op *, double, double);
double op_sub_f(op *, double, double);
double op_mul_f(op *, double, double);
double op_div_f(op *, double, double);      // 4206 and 2.0 for a zero divisor
double op_rem_f(op *, double, double);      // always 0.0
double op_pow_f(op *, double, double);
double op_plus_f(op *, double, double);
double op_neg_f(op *, double, double);
double op_not_f(op *, double, double);
double op_freeze_f(op *, double, double);

char *op_freeze_t(op *, char *, char *);    // passes its left text on

// Routines that store into run-time variables (the engine's).
int32_t op_inc_i(op *, int32_t, int32_t);   // prefix ++
int32_t l_ass(op *, int32_t, int32_t);
double r_ass(op *, double, double);
char *t_ass(op *, char *, char *);
