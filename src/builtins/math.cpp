// The elementary float functions. Arguments come through arg_float, so an
// integer is converted and a bad argument reads as -1.0; domain errors give
// whatever the C library gives, without a message.
#include <cmath>

#include "base/fmath.h"
#include "builtins/library.h"

static double one(expr_item *a, const char *name, double (*f)(double)) {
  double x = arg_float(&a, 1, name);
  args_done(a, 1, name);
  return f(x);
}

static double two(expr_item *a, const char *name, double (*f)(double, double)) {
  double x = arg_float(&a, 1, name);
  double y = arg_float(&a, 2, name);
  args_done(a, 2, name);
  return f(x, y);
}

#define ONE(name, expr) \
  double bi_##name(expr_item *a) { return one(a, #name, [](double x) { return expr; }); }
#define TWO(name, expr) \
  double bi_##name(expr_item *a) { return two(a, #name, [](double x, double y) { return expr; }); }

ONE(sin, fmath::sin(x))
ONE(cos, fmath::cos(x))
ONE(tan, fmath::tan(x))
ONE(asin, fmath::asin(x))
ONE(acos, fmath::acos(x))
ONE(atan, fmath::atan(x))
ONE(sinh, fmath::sinh(x))
ONE(cosh, fmath::cosh(x))
ONE(tanh, fmath::tanh(x))
ONE(log, fmath::log(x))
ONE(log10, fmath::log10(x))
ONE(sqrt, x <= 0 ? 0.0 : std::sqrt(x))
ONE(ceil, std::ceil(x))
ONE(floor, std::floor(x))
ONE(fabs, std::fabs(x))
TWO(atan2, fmath::atan2(y, x))  // x first: the angle of the point (x, y)
TWO(fmod, std::fmod(x, y))
