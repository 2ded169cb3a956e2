// The elementary functions the player computes with, the same to the last
// bit on the desktop and in the browser. The desktop takes glibc's, which
// are correctly rounded in all but rare cases; the web build's C library
// (musl) is off by one in the last bit now and then, so there the functions
// are computed in its 113-bit long double and rounded once to double.
#pragma once

#include <cmath>

namespace fmath {
#ifdef __EMSCRIPTEN__
#define FMATH_ONE(f) \
  inline double f(double x) { return double(std::f##l(static_cast<long double>(x))); }
FMATH_ONE(sin) FMATH_ONE(cos) FMATH_ONE(tan) FMATH_ONE(asin) FMATH_ONE(acos) FMATH_ONE(atan)
FMATH_ONE(sinh) FMATH_ONE(cosh) FMATH_ONE(tanh) FMATH_ONE(log) FMATH_ONE(log10)
#undef FMATH_ONE
inline double atan2(double y, double x) {
  return double(std::atan2l(static_cast<long double>(y), static_cast<long double>(x)));
}
#else
using std::sin, std::cos, std::tan, std::asin, std::acos, std::atan, std::sinh, std::cosh,
    std::tanh, std::log, std::log10, std::atan2;
#endif
}  // namespace fmath
