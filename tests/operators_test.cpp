// The pure operator routines and valtype: wrapping arithmetic without
// undefined behaviour, the division-by-zero fallbacks, and value types.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "driver/driver.h"
#include "records/operators.h"
#include "support.h"

namespace {

// One call of an integer routine. Unary routines have the same signature and ignore r, as in
// op_plus_i(-3, 9) giving -3.
struct int_case {
  op_fn_i fn;
  int32_t l, r, want;
};

// Results wrap modulo 2^32, so 65536 * 65536 is 0. Shift counts use their low five bits: 1 shifted
// left by 33 is shifted by 1 and gives 2. The remainder takes the sign of the left operand, and a
// divisor of -1 gives 0 even for INT_MIN, where the plain C++ operator is undefined. A negative
// exponent gives 1.
const int_case int_cases[] = {
    {op_add_i, INT_MAX, 1, INT_MIN},     {op_sub_i, INT_MIN, 1, INT_MAX},
    {op_mul_i, 65536, 65536, 0},         {op_mul_i, INT_MIN, -1, INT_MIN},
    {op_rem_i, 7, 2, 1},                 {op_rem_i, -7, 2, -1},
    {op_rem_i, INT_MIN, -1, 0},          {op_rem_i, 7, -1, 0},
    {op_shl_i, 1, 33, 2},                {op_shl_i, -1, 31, INT_MIN},
    {op_shr_i, -8, 1, -4},               {op_shr_i, -1, 63, -1},
    {op_pow_i, 2, 10, 1024},             {op_pow_i, 2, 0, 1},
    {op_pow_i, 2, -1, 1},                {op_pow_i, 3, 40, 689956897},
    {op_pow_i, -1, INT_MAX, -1},         {op_pow_i, 2, 32, 0},
    {op_neg_i, INT_MIN, 0, INT_MIN},     {op_not_i, 0, 0, 1},
    {op_not_i, 5, 0, 0},                 {op_or_i, 0, 3, 1},
    {op_and_i, 2, 3, 1},                 {op_and_i, 2, 0, 0},
    {op_bitor_i, 5, 3, 7},               {op_bitand_i, 5, 3, 1},
    {op_lt_i, INT_MIN, INT_MAX, 1},      {op_ge_i, 2, 2, 1},
    {op_ne_i, 1, 2, 1},                  {op_eq_i, 1, 2, 0},
    {op_plus_i, -3, 9, -3},              {op_freeze_i, 4, 9, 4},
};

TEST(Operators, IntegerRoutines) {
  for (const int_case &c : int_cases) EXPECT_EQ(c.fn(nullptr, c.l, c.r), c.want) << c.l << " " << c.r;
}

TEST(Operators, FloatRoutines) {
  // The bit operators truncate their operands to integers and return the result as a double: 5.7
  // becomes 5, and 5 & 3 is 1.
  EXPECT_EQ(op_bitand_f(nullptr, 5.7, 3), 1.0);
  EXPECT_EQ(op_bitor_f(nullptr, -1.5, 2), -1.0);
  EXPECT_EQ(op_not_f(nullptr, 0.0, 0), 1.0);
  EXPECT_EQ(op_not_f(nullptr, 2.5, 0), 0.0);
  // Negative zero counts as false, just like zero.
  EXPECT_EQ(op_or_f(nullptr, 0.0, -0.0), 0.0);
  EXPECT_EQ(op_and_f(nullptr, 1.5, 2), 1.0);
  EXPECT_EQ(op_rem_f(nullptr, 7.5, 2), 0.0);
  EXPECT_DOUBLE_EQ(op_pow_f(nullptr, 2.0, 0.5), std::sqrt(2.0));
  EXPECT_EQ(op_div_f(nullptr, 7, 2), 3.5);
  EXPECT_EQ(op_neg_f(nullptr, 1.5, 0), -1.5);
  EXPECT_EQ(op_lt_f(nullptr, 1, 2), 1.0);
}

TEST(Operators, FloatToIntegerIsDefinedEverywhere) {
  EXPECT_EQ(f2i(3.9), 3);
  EXPECT_EQ(f2i(-3.9), -3);
  // Truncation comes before the range matters: this value drops to 2147483647 and still fits,
  // while 2147483648.0 two lines below is the first whole number that does not.
  EXPECT_EQ(f2i(2147483647.5), INT_MAX);
  EXPECT_EQ(f2i(-2147483648.9), INT_MIN);
  EXPECT_EQ(f2i(2147483648.0), INT_MIN);
  // Whatever does not fit becomes INT_MIN, even when the value is positive, and so does NaN.
  EXPECT_EQ(f2i(1e300), INT_MIN);
  EXPECT_EQ(f2i(-INFINITY), INT_MIN);
  EXPECT_EQ(f2i(NAN), INT_MIN);
  EXPECT_EQ(op_bitor_f(nullptr, NAN, 0), static_cast<double>(INT_MIN));
}

TEST(Operators, DivisionByZeroReportsAndFallsBack) {
  scoped_host h;
  run_state = 0;
  // The fallback is a finite 2.0 rather than infinity, and the sign of the zero divisor makes no
  // difference. For the integer remainder 1 % 0 the fallback is 1.
  EXPECT_EQ(op_div_f(nullptr, 1, 0.0), 2.0);
  EXPECT_EQ(op_div_f(nullptr, 1, -0.0), 2.0);
  EXPECT_EQ(op_rem_i(nullptr, 1, 0), 1);
  ASSERT_EQ(h.rec.boxes.size(), 3u);
  EXPECT_EQ(h.rec.boxes[0], "Error: Error: Division by zero.");
  EXPECT_TRUE(run_state & RS_ERROR);
  // run_state is global, so the error bit is cleared before other tests read it.
  run_state = 0;
}

TEST(Operators, FreezeOfTextPassesItsText) {
  char t[] = "x";
  // Both sides are char pointers, so this compares addresses: the same buffer comes back, not a
  // copy.
  EXPECT_EQ(op_freeze_t(nullptr, t, nullptr), t);
}

TEST(ValueTypes, ByKindCode) {
  // Only the indexes pointer tells a whole array from one element: flag 17 gives type 4 for whole
  // but 1 for element.
  array_ref whole{}, element{};
  expr_item index{};
  element.indexes = &index;
  struct {
    uint8_t flag;
    void *left;
    uint8_t want;
  } cases[] = {
      {1, nullptr, 1},  {2, nullptr, 2},  {3, nullptr, 3},  {5, nullptr, 1},   {6, nullptr, 2},
      {7, nullptr, 3},  {9, nullptr, 1},  {10, nullptr, 2}, {11, nullptr, 3},  {17, &whole, 4},
      {18, &whole, 5},  {19, &whole, 6},  {17, &element, 1}, {19, &element, 3}, {33, nullptr, 1},
      {34, nullptr, 2}, {35, nullptr, 3}, {37, nullptr, 1}, {38, nullptr, 2},  {39, nullptr, 3},
      {65, nullptr, 1}, {66, nullptr, 2}, {67, nullptr, 3}, {128, nullptr, 1},
  };
  for (auto &c : cases) {
    op o{};
    o.flag = c.flag;
    o.left.p = c.left;
    EXPECT_EQ(valtype(&o), c.want) << int(c.flag);
    // valtype also stores its answer in the operator, not just returns it.
    EXPECT_EQ(o.vtype, c.want) << int(c.flag);
  }
}

TEST(ValueTypes, IllegalFlagsAreInternalErrors) {
  scoped_host h;
  run_state = 0;
  op o{};
  // A value set beforehand shows that a failing valtype returns 0 but leaves vtype as it was.
  o.vtype = 2;
  o.flag = 4;
  EXPECT_EQ(valtype(&o), 0);
  EXPECT_EQ(o.vtype, 2);
  // 'D' is 68, the first code after the operator kinds 65 to 67 that the table above accepts.
  o.flag = 'D';
  EXPECT_EQ(valtype(&o), 0);
  EXPECT_EQ(valtype(nullptr), 0);
  ASSERT_EQ(h.rec.boxes.size(), 3u);
  EXPECT_EQ(h.rec.boxes[1], "Error: Internal error: Illegal value 'D' for op->flag in valtype");
  EXPECT_EQ(h.rec.boxes[2], "Error: Internal error: op==NULL in valtype.");
  EXPECT_TRUE(run_state & RS_ERROR);
  run_state = 0;
}

}  // namespace
