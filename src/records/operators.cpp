// The pure operator routines: arithmetic, comparison, logic and text.
// Integer arithmetic is done in unsigned 32 bits, so it wraps and never
// reaches undefined behaviour.
#include "records/operators.h"

#include <climits>
#include <cmath>

#include "base/messages.h"

int32_t f2i(double d) {
  // The bounds are the nearest integers outside the range, exact as doubles, so 2147483647.5 still
  // truncates to 2147483647. The test is negated because a comparison with NaN is false, which
  // sends NaN here too.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(d);
}

// Arithmetic passes through these two because signed overflow is undefined while unsigned wraps:
// 2147483647 + 1 comes out as -2147483648.
static uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
static int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

static void division_by_zero() { report(MSG_ERROR, load_message(4206, nullptr)); }

// Both operands arrive as computed values, so nothing is short-circuited here; the result is 0 or
// 1.
int32_t op_or_i(op *, int32_t l, int32_t r) { return l || r; }
int32_t op_and_i(op *, int32_t l, int32_t r) { return l && r; }
int32_t op_bitor_i(op *, int32_t l, int32_t r) { return l | r; }
int32_t op_bitand_i(op *, int32_t l, int32_t r) { return l & r; }
int32_t op_eq_i(op *, int32_t l, int32_t r) { return l == r; }
int32_t op_ne_i(op *, int32_t l, int32_t r) { return l != r; }
int32_t op_lt_i(op *, int32_t l, int32_t r) { return l < r; }
int32_t op_le_i(op *, int32_t l, int32_t r) { return l <= r; }
int32_t op_gt_i(op *, int32_t l, int32_t r) { return l > r; }
int32_t op_ge_i(op *, int32_t l, int32_t r) { return l >= r; }
// Only the low five bits of the count are used, since a shift by 32 or more is undefined: 33
// shifts by 1, and -1 by 31.
int32_t op_shl_i(op *, int32_t l, int32_t r) { return s(u(l) << (r & 31)); }
int32_t op_shr_i(op *, int32_t l, int32_t r) { return l >> (r & 31); }  // arithmetic
int32_t op_add_i(op *, int32_t l, int32_t r) { return s(u(l) + u(r)); }
int32_t op_sub_i(op *, int32_t l, int32_t r) { return s(u(l) - u(r)); }
int32_t op_mul_i(op *, int32_t l, int32_t r) { return s(u(l) * u(r)); }

int32_t op_rem_i(op *, int32_t l, int32_t r) {
  if (r == 0) {
    division_by_zero();
    return 1;
  }
  // The remainder by -1 is 0 for every l, and the division for INT_MIN would overflow.
  if (r == -1) return 0;  // also INT_MIN % -1
  return l % r;
}

// Repeated multiplication modulo 2^32, by squaring.
int32_t op_pow_i(op *, int32_t l, int32_t r) {
  uint32_t result = 1, base = u(l);
  // A negative exponent counts as 0 and gives 1. For 3 to the 5th, e = 5 makes result 3 and base
  // 9, e = 2 makes base 81, and e = 1 makes result 243.
  for (uint32_t e = r > 0 ? u(r) : 0; e; e >>= 1) {
    if (e & 1) result *= base;
    base *= base;
  }
  return s(result);
}

int32_t op_plus_i(op *, int32_t l, int32_t) { return l; }
int32_t op_neg_i(op *, int32_t l, int32_t) { return s(0u - u(l)); }
int32_t op_not_i(op *, int32_t l, int32_t) { return l == 0; }
int32_t op_freeze_i(op *, int32_t l, int32_t) { return l; }

// NaN differs from 0.0, so it counts as true here and in op_and_f, and op_not_f gives 0.0 for it.
double op_or_f(op *, double l, double r) { return l != 0.0 || r != 0.0 ? 1.0 : 0.0; }
double op_and_f(op *, double l, double r) { return l != 0.0 && r != 0.0 ? 1.0 : 0.0; }
// The operands are truncated to integers first: 6.9 and 1.2 give 6 | 1 = 7.0. One outside the
// 32-bit range takes part as INT_MIN.
double op_bitor_f(op *, double l, double r) { return f2i(l) | f2i(r); }
double op_bitand_f(op *, double l, double r) { return f2i(l) & f2i(r); }
double op_eq_f(op *, double l, double r) { return l == r ? 1.0 : 0.0; }
double op_ne_f(op *, double l, double r) { return l != r ? 1.0 : 0.0; }
double op_lt_f(op *, double l, double r) { return l < r ? 1.0 : 0.0; }
double op_le_f(op *, double l, double r) { return l <= r ? 1.0 : 0.0; }
double op_gt_f(op *, double l, double r) { return l > r ? 1.0 : 0.0; }
double op_ge_f(op *, double l, double r) { return l >= r ? 1.0 : 0.0; }
double op_add_f(op *, double l, double r) { return l + r; }
double op_sub_f(op *, double l, double r) { return l - r; }
double op_mul_f(op *, double l, double r) { return l * r; }

double op_div_f(op *, double l, double r) {
  if (r == 0.0) {
    division_by_zero();
    return 2.0;
  }
  return l / r;
}

double op_rem_f(op *, double, double) { return 0.0; }
double op_pow_f(op *, double l, double r) { return std::pow(l, r); }
double op_plus_f(op *, double l, double) { return l; }
double op_neg_f(op *, double l, double) { return -l; }
double op_not_f(op *, double l, double) { return l == 0.0 ? 1.0 : 0.0; }
double op_freeze_f(op *, double l, double) { return l; }

// The result is the same pointer as l, not a copy.
char *op_freeze_t(op *, char *l, char *) { return l; }
