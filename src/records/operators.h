// The operators, each once: the table below says how each is written (its
// token and precedence level, for the parser), what it computes (an
// expression of `l` and `r`, for the routines here and for the engine's
// specialised evaluation alike) and whether it short-circuits. The routines
// stored in op.fn are made from it, one per operator and kind: 'A' integer
// (op_fn_i), 'B' float (op_fn_f), 'C' text (op_fn_t). Integer arithmetic
// wraps in 32 bits; nothing here reaches undefined behaviour. Unary
// routines ignore their right operand; the assignment routines take the
// value to store as `l` and return the stored value.
#pragma once

#include <cmath>
#include <cstdint>

#include "records/op.h"

// A double truncated toward zero; outside the 32-bit range or NaN: INT_MIN.
int32_t f2i(double d);

// Wrapping 32-bit arithmetic, written only here.
constexpr int32_t wrap_add(int32_t l, int32_t r) { return int32_t(uint32_t(l) + uint32_t(r)); }
constexpr int32_t wrap_sub(int32_t l, int32_t r) { return int32_t(uint32_t(l) - uint32_t(r)); }
constexpr int32_t wrap_mul(int32_t l, int32_t r) { return int32_t(uint32_t(l) * uint32_t(r)); }
constexpr int32_t wrap_neg(int32_t l) { return int32_t(0u - uint32_t(l)); }
constexpr int32_t wrap_shl(int32_t l, int32_t r) { return int32_t(uint32_t(l) << (r & 31)); }
constexpr int32_t wrap_shr(int32_t l, int32_t r) { return l >> (r & 31); }   // arithmetic
// Repeated multiplication modulo 2^32, by squaring; a negative power is 1.
constexpr int32_t wrap_pow(int32_t l, int32_t r) {
  uint32_t result = 1, base = uint32_t(l);
  for (uint32_t e = r > 0 ? uint32_t(r) : 0; e; e >>= 1) {
    if (e & 1) result *= base;
    base *= base;
  }
  return int32_t(result);
}
constexpr double truth(bool b) { return b ? 1.0 : 0.0; }

// How the left operand alone may decide an operator's value.
enum op_short : uint8_t { SC_NO, SC_OR, SC_AND };

// The binary operators, by precedence level from the loosest: name, token
// (TOK_ and this), level.
#define BINARY_OPERATORS(X)                                                         \
  X(or, OR, 1) X(and, AND, 2) X(bitor, BITOR, 3) X(bitand, BITAND, 4)              \
  X(eq, EQ, 5) X(ne, NE, 5) X(ge, GE, 6) X(gt, GT, 6) X(le, LE, 6) X(lt, LT, 6)    \
  X(shl, SHL, 7) X(shr, SHR, 7) X(add, PLUS, 8) X(sub, MINUS, 8)                   \
  X(div, DIV, 9) X(mul, MUL, 9) X(rem, MOD, 9) X(pow, POW, 10)

// The prefix operators: name, token.
#define UNARY_OPERATORS(X) \
  X(plus, PLUS) X(inc, INCR) X(freeze, HASH) X(not, NOT) X(neg, MINUS)

// The integer forms that can neither report nor stop the run: name, short
// circuit, value.
#define INT_OPERATIONS(X)                                                       \
  X(or, SC_OR, l || r) X(and, SC_AND, l && r)                                    \
  X(bitor, SC_NO, l | r) X(bitand, SC_NO, l & r)                                 \
  X(eq, SC_NO, l == r) X(ne, SC_NO, l != r) X(lt, SC_NO, l < r)                  \
  X(le, SC_NO, l <= r) X(gt, SC_NO, l > r) X(ge, SC_NO, l >= r)                  \
  X(shl, SC_NO, wrap_shl(l, r)) X(shr, SC_NO, wrap_shr(l, r))                    \
  X(add, SC_NO, wrap_add(l, r)) X(sub, SC_NO, wrap_sub(l, r))                    \
  X(mul, SC_NO, wrap_mul(l, r)) X(pow, SC_NO, wrap_pow(l, r))                    \
  X(plus, SC_NO, l) X(neg, SC_NO, wrap_neg(l)) X(not, SC_NO, l == 0)

// The float forms likewise. `%` of floats is always 0.0.
#define FLOAT_OPERATIONS(X)                                                     \
  X(or, SC_OR, truth(l != 0.0 || r != 0.0)) X(and, SC_AND, truth(l != 0.0 && r != 0.0)) \
  X(bitor, SC_NO, double(f2i(l) | f2i(r))) X(bitand, SC_NO, double(f2i(l) & f2i(r)))   \
  X(eq, SC_NO, truth(l == r)) X(ne, SC_NO, truth(l != r)) X(lt, SC_NO, truth(l < r))   \
  X(le, SC_NO, truth(l <= r)) X(gt, SC_NO, truth(l > r)) X(ge, SC_NO, truth(l >= r))   \
  X(add, SC_NO, l + r) X(sub, SC_NO, l - r) X(mul, SC_NO, l * r)                       \
  X(rem, SC_NO, 0.0) X(pow, SC_NO, std::pow(l, r))                                     \
  X(plus, SC_NO, l) X(neg, SC_NO, -l) X(not, SC_NO, truth(l == 0.0))

#define OPERATION_I(NAME, SC, VALUE) int32_t op_##NAME##_i(op *, int32_t l, int32_t r);
#define OPERATION_F(NAME, SC, VALUE) double op_##NAME##_f(op *, double l, double r);
INT_OPERATIONS(OPERATION_I)
FLOAT_OPERATIONS(OPERATION_F)
#undef OPERATION_I
#undef OPERATION_F

// The routines that report or pass values through.
int32_t op_rem_i(op *, int32_t, int32_t);   // 4206 and 1 for a zero divisor
double op_div_f(op *, double, double);      // 4206 and 2.0 for a zero divisor
int32_t op_freeze_i(op *, int32_t, int32_t);
double op_freeze_f(op *, double, double);
char *op_freeze_t(op *, char *, char *);    // passes its left text on

// Forms the operators do not have: the parser refuses them.
inline constexpr op_fn_i op_div_i = nullptr;
inline constexpr op_fn_f op_shl_f = nullptr, op_shr_f = nullptr, op_inc_f = nullptr;
inline constexpr op_fn_t op_plus_t = nullptr, op_inc_t = nullptr, op_not_t = nullptr,
                         op_neg_t = nullptr;

// Routines that store into run-time variables (the engine's).
int32_t op_inc_i(op *, int32_t, int32_t);   // prefix ++
int32_t l_ass(op *, int32_t, int32_t);
double r_ass(op *, double, double);
char *t_ass(op *, char *, char *);

// True for the value a `#` freezes when the node is instantiated.
bool is_freeze(const op *o);

// The short circuit of an integer or float operator node whose left value
// is `l`: true when that decides it, with its value in *v.
inline bool short_circuit_i(op_fn_i f, int32_t l, int32_t *v) {
  if (f == op_or_i && l) return *v = 1, true;
  if (f == op_and_i && !l) return *v = 0, true;
  return false;
}
inline bool short_circuit_f(op_fn_f f, double l, double *v) {
  if (f == op_or_f && l != 0.0) return *v = 1.0, true;
  if (f == op_and_f && l == 0.0) return *v = 0.0, true;
  return false;
}
