// The globals' float form against the standard library's shortest form,
// which the web build's C++ library lacks: special values, the switch
// between fixed and scientific, and many random doubles of every magnitude.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/engine.h"

namespace {

std::string standard(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string ours(double d) {
  char buf[FLOAT_TEXT_SIZE];
  size_t n = float_text(d, buf);
  EXPECT_EQ(n, std::strlen(buf));
  return std::string(buf, n);
}

TEST(float_text, table) {
  const double values[] = {
      3.5, 1, 2000, 1e+20, 1e-05, -0.0, 0.0, 0.1, 1.0 / 3, -2.5e-300, 123456789012345680.0,
      1e21, 1e22, 1e15, 1e16, 1.5e16, 0.0001, 0.00012, 12345.678, 5e-324, 1.7976931348623157e308,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      100, 1e5, 1.25e6, 9007199254740993.0, 0.3, 2.2250738585072014e-308};
  for (double d : values) EXPECT_EQ(ours(d), standard(d)) << d;
  EXPECT_EQ(ours(std::nan("")), "nan");
  EXPECT_EQ(ours(-std::nan("")), "-nan");
}

TEST(float_text, random_doubles) {
  std::mt19937_64 rng(28);
  std::uniform_int_distribution<int> exp(-320, 310);
  std::uniform_real_distribution<double> mant(1, 10);
  std::uniform_int_distribution<int> digits(1, 17);
  for (int i = 0; i < 200000; i++) {
    double d = mant(rng) * std::pow(10.0, exp(rng));
    if (i % 2) {   // short decimals, where the form switches
      char t[40];
      std::snprintf(t, sizeof t, "%.*e", digits(rng) - 1, d);
      d = std::strtod(t, nullptr);
    }
    if (i % 3 == 0) d = -d;
    if (!std::isfinite(d)) continue;
    ASSERT_EQ(ours(d), standard(d)) << i;
  }
}

}  // namespace
