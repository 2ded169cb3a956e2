// The sprintf formatter: a differential test against the C library where the
// two sets of rules agree, and a table of every place where they differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "builtins/format.h"
#include "base/memory.h"

namespace {

// One argument of a format. Only theirs() looks at kind; the callbacks below read the field that
// belongs to the conversion the player is handling.
struct arg {
  char kind;  // 'i', 'f', 's'
  int32_t i;
  double f;
  const char *s;
};

// Hands the arguments out in order and records what %n stores. It derives from fmt_source, so the
// callbacks can cast the pointer they get back to this type.
struct list_source : fmt_source {
  std::vector<arg> args;
  size_t at = 0;
  std::vector<int32_t> counts;
  const arg *next() { return at < args.size() ? &args[at++] : nullptr; }
};

// When the list has run out this gives -1, and src_float gives -1.0, so a conversion without an
// argument still gets a defined value.
int32_t src_int(fmt_source *s) {
  const arg *a = static_cast<list_source *>(s)->next();
  return a ? a->i : -1;
}
double src_float(fmt_source *s) {
  const arg *a = static_cast<list_source *>(s)->next();
  return a ? a->f : -1.0;
}
// Gives a heap copy, never the pointer in the list. A null text and an exhausted list both come
// out as null.
char *src_text(fmt_source *s) {
  const arg *a = static_cast<list_source *>(s)->next();
  return a && a->s ? xstrdup(a->s) : nullptr;
}
// A %n uses up one argument, whose value is ignored. The 0 returned when none is left makes the
// formatter stop there, as the last test shows.
int src_count(fmt_source *s, int32_t n) {
  auto *l = static_cast<list_source *>(s);
  if (!l->next()) return 0;
  l->counts.push_back(n);
  return 1;
}

// Runs the player's formatter over a fresh list, so no position or count carries over from an
// earlier call. A given counts vector is overwritten, even with an empty list.
std::string mine(const std::string &fmt, std::vector<arg> args,
                 std::vector<int32_t> *counts = nullptr) {
  list_source src;
  src.next_int = src_int;
  src.next_float = src_float;
  src.next_text = src_text;
  src.store_count = src_count;
  src.args = std::move(args);
  std::string r = vesk_format(fmt.c_str(), &src);
  if (counts) *counts = src.counts;
  return r;
}

std::string theirs(const std::string &fmt, const arg &a) {
  static char buf[4096];
  // A variadic call converts nothing to suit the format, so the argument has to be passed as the
  // type its kind names.
  if (a.kind == 'i') std::snprintf(buf, sizeof buf, fmt.c_str(), a.i);
  else if (a.kind == 'f') std::snprintf(buf, sizeof buf, fmt.c_str(), a.f);
  else std::snprintf(buf, sizeof buf, fmt.c_str(), a.s);
  return buf;
}

arg I(int32_t v) { return {'i', v, 0, nullptr}; }
arg F(double v) { return {'f', 0, v, nullptr}; }
arg S(const char *v) { return {'s', 0, 0, v}; }

// Whether rounding to `sig` significant digits (or, with sig < 0, to -sig
// decimals) meets an exact half, where the player rounds up and C to even.
bool exact_half(double x, int sig) {
  static char buf[1500];
  // A double has at most 1074 decimals, so 1100 print it exactly and the digits looked at below
  // are not rounded themselves. With up to 309 digits before the point the text still fits the
  // buffer.
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(x));
  std::string s(buf);
  size_t dot = s.find('.');
  std::string digits = s.substr(0, dot) + s.substr(dot + 1);
  size_t k;
  // k is the index of the first digit to be dropped. For 0.125 and sig -2 the digits are
  // 0125000..., dot is 1 and k is 3, which is the 5: an exact half.
  if (sig < 0) {
    k = dot + static_cast<size_t>(-sig);
  } else {
    // Significant digits count from the first one that is not zero. For 0.25 and sig 1, digits is
    // 025000..., first is 1 and k is 2, again the 5. Zero has no such digit and never ties.
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return false;
    k = first + sig;
  }
  if (k >= digits.size() || digits[k] != '5') return false;
  // A 5 is an exact half only when nothing but zeros follows it.
  return digits.find_first_not_of('0', k + 1) == std::string::npos;
}

// Builds random formats and compares the two formatters on them. The seed is fixed, so a failure
// comes back on the next run, and each test gets a fresh fixture, with the generator restarted and
// checked at 0.
class differential : public ::testing::Test {
 protected:
  std::mt19937 rng{20251222};
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool coin() { return pick(0, 1); }
  std::string width_prec(bool with_prec, int prec) {
    std::string s;
    if (coin()) s += std::to_string(pick(1, 24));
    if (with_prec) s += "." + std::to_string(prec);
    return s;
  }
  int checked = 0;
  void check(const std::string &fmt, const arg &a) {
    EXPECT_EQ(mine(fmt, {a}), theirs(fmt, a)) << "format " << fmt;
    checked++;
  }
};

// Values start at 0 because the two part on negative ones under x, X and o: the player prints -1
// with %x as -1, C as ffffffff.
TEST_F(differential, integers) {
  const char convs[] = "dioxX";
  for (int n = 0; n < 3000; n++) {
    char c = convs[pick(0, 4)];
    int32_t v;
    switch (pick(0, 3)) {
      case 0: v = pick(0, 9); break;
      case 1: v = pick(0, 100000); break;
      case 2: v = pick(0, INT32_MAX); break;
      default: v = INT32_MAX - pick(0, 3); break;
    }
    bool with_prec = coin();
    int prec = pick(0, 14);
    if (with_prec && prec == 0 && v == 0) prec = 1;  // C prints no digit there
    std::string flags;
    if (coin()) flags += '-';
    if (!with_prec && coin()) flags += '0';      // C drops 0 under a precision
    bool hex_or_oct = c == 'o' || c == 'x' || c == 'X';
    // With # the player writes zero as 0x0 or 00, and 8 under %#.4o as 00010 where C gives 0010,
    // so these cases are left to the table of differences.
    if (hex_or_oct && v != 0 && coin() && !(c == 'o' && with_prec)) flags += '#';
    if (!hex_or_oct && v != 0 && coin()) flags += '+';  // zero takes no sign
    check("%" + flags + width_prec(with_prec, prec) + c, I(v));
  }
  // No round is skipped here, so each of the 3000 must have made its comparison.
  EXPECT_EQ(checked, 3000);
}

TEST_F(differential, texts) {
  const char *texts[] = {"", "a", "abc", "hello world", "0123456789abcdef"};
  for (int n = 0; n < 600; n++) {
    std::string flags = coin() ? "-" : "";
    check("%" + flags + width_prec(coin(), pick(0, 20)) + "s", S(texts[pick(0, 4)]));
  }
}

TEST_F(differential, floats) {
  const char convs[] = "feEgG";
  int ties = 0;
  for (int n = 0; n < 4000; n++) {
    char c = convs[pick(0, 4)];
    // Mantissas below 9.5 never carry into a new exponent, where the two
    // choices between the e and f forms of %g part.
    double m = std::uniform_real_distribution<double>(1.0, 9.49)(rng);
    // These exponents take %g through both of its forms: at the default precision of 6 it changes
    // to the e form below 1e-4 and from 1e6 up.
    double x = pick(0, 20) == 0 ? 0.0 : m * std::pow(10.0, pick(-9, 22));
    if (coin()) x = -x;
    if (x == 0) x = 0.0;  // the player prints no sign on -0
    bool with_prec = pick(0, 4) != 0;
    // 39 is the limit because the player prints zeros from the 40th decimal on: %.41f of 0.1 ends
    // in 211800, where C ends in 211816.
    int prec = with_prec ? pick(0, 39) : 6;
    // The sign tells exact_half how to count: %.3f gives -3 for three decimals, %.3e gives 4 for
    // the digit before the point and three after, and %g takes a precision of 0 as 1.
    int sig = c == 'f' ? -prec : c == 'e' || c == 'E' ? prec + 1 : prec ? prec : 1;
    if (exact_half(x, sig)) {
      ties++;
      continue;
    }
    std::string flags;
    if (coin()) flags += '-';
    if (coin()) flags += '0';
    check("%" + flags + width_prec(with_prec, prec) + c, F(x));
  }
  // Each of the 4000 rounds is either checked or a tie, so both lines set the same bound: a tie
  // test that fired too often would fail here instead of quietly emptying the comparison.
  EXPECT_GT(checked, 3900);
  EXPECT_LT(ties, 100);
}

struct difference {
  const char *format;
  std::vector<arg> args;
  const char *expected;
};

// Each row gives what the player prints and C does not.
TEST(format_differences, table) {
  // As an example of the rounding rows, 0.25 under %.0e is 2.5e-01 with one digit to keep: the
  // player rounds the half up to 3e-01, C to the even 2e-01.
  const difference rows[] = {
      {"100%%", {}, "100"},
      {"%5%|", {}, "|"},
      {"%ld", {I(5)}, "d"},
      {"%q%d", {I(5)}, "5"},
      {"%x", {I(-1)}, "-1"},
      {"%o", {I(-8)}, "-10"},
      {"%X", {I(-255)}, "-FF"},
      {"%x", {I(INT32_MIN)}, "-80000000"},
      {"%+x", {I(255)}, "+ff"},
      {"%+o", {I(8)}, "+10"},
      {"%+d", {I(0)}, "0"},
      {"%+5d", {I(0)}, "    0"},
      {"%+05i", {I(0)}, "00000"},
      {"%+d|%+d|%+5d|%+x", {I(12), I(0), I(0), I(0)}, "+12|0|    0|0"},
      {"%#x", {I(0)}, "0x0"},
      {"%#o", {I(0)}, "00"},
      {"%#.4o", {I(8)}, "00010"},
      {"%.0d", {I(0)}, "0"},
      {"%.d", {I(0)}, "0"},
      {"%06.3d", {I(42)}, "000042"},
      {"%06.3d", {I(-42)}, "-00042"},
      {"% d", {I(42)}, "42"},
      {"% f", {F(1.5)}, "1.500000"},
      {"%+f", {F(1.5)}, "1.500000"},
      {"%+e", {F(1.5)}, "1.500000e+00"},
      {"%.f", {F(2.5)}, "2.500000"},
      {"%.s", {S("abc")}, "abc"},
      {"%.0f", {F(0.5)}, "1"},
      {"%.0f", {F(2.5)}, "3"},
      {"%.2f", {F(0.125)}, "0.13"},
      {"%.0e", {F(0.25)}, "3e-01"},
      {"%.0e", {F(2.5)}, "3e+00"},
      {"%#.0f", {F(3.0)}, "3"},
      {"%#.0e", {F(3.0)}, "3e+00"},
      {"%#g", {F(123456.0)}, "123456"},
      {"%g", {F(999999.7)}, "1000000"},
      {"%g", {F(0.00009999996)}, "1e-04"},
      {"%#g", {F(9.9999999)}, "10.00000"},
      {"%f", {F(-0.0)}, "0.000000"},
      {"%.41f", {F(0.1)}, "0.10000000000000000555111512312578270211800"},
      {"%.42e", {F(1.0 / 3)}, "3.333333333333333148296162562473909929395000e-01"},
      {"%#.41g", {F(0.1)}, "0.10000000000000000555111512312578270211800"},
      {"%.45g", {F(0.1)}, "0.100000000000000005551115123125782702118"},
      {"%.40f", {F(1e-40)}, "0.0000000000000000000000000000000000000000"},
  };
  for (const difference &r : rows) {
    EXPECT_EQ(mine(r.format, r.args), r.expected) << "format " << r.format;
    // theirs() takes exactly one argument, so only these rows can be held against C. A row on
    // which C agrees with the player fails, which keeps the table to real differences.
    if (r.args.size() == 1) {
      EXPECT_NE(theirs(r.format, r.args[0]), r.expected) << r.format;
    }
  }
}

// Behaviour of the player's own that the table above does not show.
TEST(format_rules, cases) {
  // %c uses the low byte of its argument: 321 - 256 and -191 + 256 are both 65, the letter A. A
  // null expected text marks the row whose output is too long to write out.
  struct row {
    const char *format;
    std::vector<arg> args;
    const char *expected;
  } rows[] = {
      {"%5d|%-5d|%05d", {I(42), I(42), I(42)}, "   42|42   |00042"},
      {"%2d", {I(123)}, "123"},
      {"%x %X %o", {I(255), I(255), I(8)}, "ff FF 10"},
      {"%d", {I(INT32_MIN)}, "-2147483648"},
      {"%-+6d|", {I(7)}, "+7    |"},
      {"%08.3f", {F(-3.14159)}, "-003.142"},
      {"%-8.1e|", {F(12345.0)}, "1.2e+04 |"},
      {"%g", {F(0.00001234)}, "1.234e-05"},
      {"%g", {F(123456789.0)}, "1.23457e+08"},
      {"%G", {F(1e-10)}, "1E-10"},
      {"%g", {F(0.0)}, "0"},
      {"%#g", {F(0.0)}, "0.00000"},
      {"%e", {F(1e300)}, "1.000000e+300"},
      {"%.3f", {F(9.9996)}, "10.000"},
      {"%5.1f|", {F(INFINITY)}, "  inf|"},
      {"%e", {F(-INFINITY)}, "-inf"},
      {"%G", {F(NAN)}, "NAN"},
      {"%.2s", {S("abc")}, "ab"},
      {"%s|%s", {S(nullptr), S("x")}, "<NULL>|x"},
      {"%3c", {I(65)}, "  A"},
      {"%g", {F(0.5)}, "0.5"},
      {"%c", {I(321)}, "A"},
      {"%03c", {I(65)}, "  A"},
      {"%05s", {S("ab")}, "   ab"},
      {"%-3c|", {I(-191)}, "A  |"},
      {"%", {}, ""},
      {"ab%", {}, "ab"},
      {"%99999999999d", {I(1)}, nullptr},
  };
  for (const row &r : rows) {
    std::string got = mine(r.format, r.args);
    if (r.expected) EXPECT_EQ(got, r.expected) << "format " << r.format;
    else EXPECT_EQ(got.size(), 999999u) << "width saturates";
  }
}

TEST(format_rules, count_stores_and_ends_without_argument) {
  std::vector<int32_t> counts;
  EXPECT_EQ(mine("ab%ncd%n", {I(0), I(0)}, &counts), "abcd");
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 4}));
  // Without an argument the output ends at the %n, and the cd after it is not printed.
  EXPECT_EQ(mine("ab%ncd", {}, &counts), "ab");
}

}  // namespace
