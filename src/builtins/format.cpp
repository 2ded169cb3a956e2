/*
 * Turns a format string and a source of values into one text in a single pass. Plain characters
 * are copied; each conversion is parsed into a conv, its value is pulled from the source, and a
 * put_ function builds the sign and body that place pads to the width. Values are taken in the
 * order of the conversions. Finite floats are first expanded to their decimal digits, then cut and
 * rounded by round_at, so the rounding rule is decided here and not by the C library.
 */
#include "builtins/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stopping at NUMBER_MAX keeps the n * 10 in number() within an int.
enum { FLOAT_PREC_MAX = 39, NUMBER_MAX = 999999 };

struct conv {
  bool left, zero, alt, plus;
  int width;
  int prec;       // -1: none given
  char c;
};

// Sign (or prefix) and digits laid out in the field.
void place(std::string &out, const conv &cv, const char *head, size_t hn,
           const char *body, size_t bn, bool zero_ok) {
  size_t len = hn + bn;
  // A body wider than the field is kept whole; the width never cuts.
  size_t pad = cv.width > 0 && len < static_cast<size_t>(cv.width) ? cv.width - len : 0;
  // Left alignment wins over the zero flag: %-05d of 42 gives 42 and three spaces.
  if (cv.left) {
    out.append(head, hn);
    out.append(body, bn);
    out.append(pad, ' ');
  } else if (cv.zero && zero_ok) {
    out.append(head, hn);
    // Zeros go between sign and digits: %06d of -42 gives -00042.
    out.append(pad, '0');
    out.append(body, bn);
  } else {
    out.append(pad, ' ');
    out.append(head, hn);
    out.append(body, bn);
  }
}

void place(std::string &out, const conv &cv, const std::string &head,
           const std::string &body, bool zero_ok) {
  place(out, cv, head.data(), head.size(), body.data(), body.size(), zero_ok);
}

// Built in place from the last digit: this is the formatter's most common
// conversion, and the strings it made per digit were most of its time.
void put_int(std::string &out, const conv &cv, int32_t v) {
  // Negating as unsigned gives -2147483648 its magnitude without signed overflow.
  uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  unsigned base = cv.c == 'o' ? 8 : cv.c == 'x' || cv.c == 'X' ? 16 : 10;
  const char *set = cv.c == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The longest case is 2147483648 in octal, 11 digits.
  char buf[12];
  char *end = buf + sizeof buf, *p = end;
  // Runs at least once, so 0 gives one digit, even with precision 0.
  do {
    *--p = set[mag % base];
    mag /= base;
  } while (mag);
  size_t n = static_cast<size_t>(end - p);
  std::string zeros;
  if (cv.prec > 0 && n < static_cast<size_t>(cv.prec)) {
    zeros.assign(cv.prec - n, '0');
    zeros.append(p, n);
  }
  char head[4];
  size_t hn = 0;
  if (v < 0) head[hn++] = '-';
  else if (cv.plus && v > 0) head[hn++] = '+';
  // Prefixes ignore the value: %#x of 0 gives 0x0, of -255 gives -0xff.
  if (cv.alt && base == 8) head[hn++] = '0';
  if (cv.alt && base == 16) head[hn++] = '0', head[hn++] = cv.c == 'X' ? 'X' : 'x';
  if (zeros.empty()) place(out, cv, head, hn, p, n, true);
  else place(out, cv, head, hn, zeros.data(), zeros.size(), true);
}

// A value as its exact decimal digits: |x| = d0.d1d2... * 10^exp.
struct decimal {
  std::string digits;
  // Power of ten of digits[0]: 1234.5 has digits 12345 and exp 3.
  int exp;
};

decimal exact(double mag) {
  // 767 significant digits are the most a double has: this is exact.
  static char buf[900];
  std::snprintf(buf, sizeof buf, "%.780e", mag);
  decimal d;
  d.digits.reserve(781);
  char *p = buf;
  for (; *p && *p != 'e'; p++)
    if (*p >= '0' && *p <= '9') d.digits += *p;
  d.exp = *p ? std::atoi(p + 1) : 0;
  return d;
}

// Keeps the first k digits, rounding half up on digit k. k <= 0 keeps none
// (a value that rounds up then becomes one unit at position exp + 1).
void round_at(decimal &d, int k) {
  // The value is below a tenth of the unit kept, so it cannot round up: 0.07 to no decimals has k
  // = -1 and becomes 0, while 0.7 has k = 0 and becomes 1.
  if (k < 0) {
    d.digits.clear();
    return;
  }
  // Must be read before the resize drops this digit.
  bool up = static_cast<size_t>(k) < d.digits.size() && d.digits[k] >= '5';
  if (static_cast<size_t>(k) < d.digits.size()) d.digits.resize(k);
  else d.digits.append(k - d.digits.size(), '0');
  if (!up) return;
  int i = k - 1;
  // The carry runs left through nines. 9.99 at k = 2 turns 99 into 00, then gains a leading 1 and
  // exp 1, leaving k + 1 digits.
  for (; i >= 0 && d.digits[i] == '9'; i--) d.digits[i] = '0';
  if (i >= 0) d.digits[i]++;
  else {
    d.digits.insert(d.digits.begin(), '1');
    d.exp++;
  }
}

char digit_at(const decimal &d, int pos) {  // the digit of 10^pos
  long i = static_cast<long>(d.exp) - pos;
  return i >= 0 && i < static_cast<long>(d.digits.size()) ? d.digits[i] : '0';
}

std::string fixed(decimal d, int decimals) {
  round_at(d, d.exp + 1 + decimals);
  std::string s;
  // Uses exp as rounding left it, since a carry may add a digit. Below 1 the loop still gives one
  // 0 before the point.
  for (int j = d.exp > 0 ? d.exp : 0; j >= 0; j--) s += digit_at(d, j);
  if (decimals > 0) {
    s += '.';
    for (int j = -1; j >= -decimals; j--) s += digit_at(d, j);
  }
  return s;
}

std::string scientific(decimal d, int decimals, bool zero, char e) {
  round_at(d, decimals + 1);
  // Drops the extra digit of a carry: 9.99 with one decimal becomes 100, then 10, giving 1.0e+01.
  d.digits.resize(decimals + 1);
  int x = zero ? 0 : d.exp;
  std::string s(1, d.digits[0]);
  if (decimals > 0) {
    s += '.';
    s.append(d.digits, 1, std::string::npos);
  }
  char ex[16];
  std::snprintf(ex, sizeof ex, "%c%c%02d", e, x < 0 ? '-' : '+', std::abs(x));
  return s + ex;
}

void strip_zeros(std::string &s) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) return;
  size_t end = s.find_first_of("eE", dot);
  size_t mant_end = end == std::string::npos ? s.size() : end;
  size_t last = mant_end;
  while (last > dot + 1 && s[last - 1] == '0') last--;
  // With no fraction digit left the point goes too: 2.000 becomes 2.
  if (last == dot + 1) last = dot;
  s.erase(last, mant_end - last);
}

void put_float(std::string &out, const conv &cv, double x) {
  bool upper = cv.c == 'E' || cv.c == 'G';
  // Negative zero prints without a sign; a NaN with its sign bit set keeps one.
  std::string head = std::signbit(x) && (x < 0 || std::isnan(x)) ? "-" : "";
  if (!std::isfinite(x)) {
    place(out, cv, head, std::isnan(x) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf"),
          false);
    return;
  }
  int p = cv.prec < 0 ? 6 : cv.prec;
  // %.50f is worked out to 39 decimals, and the other 11 are zeros added at the end.
  int surplus = p > FLOAT_PREC_MAX ? p - FLOAT_PREC_MAX : 0;
  p -= surplus;
  double mag = std::fabs(x);
  decimal d = exact(mag);
  bool zero = mag == 0;
  std::string body;
  bool pad = true;
  char kind = cv.c == 'f' ? 'f' : cv.c == 'e' || cv.c == 'E' ? 'e' : 'g';
  if (kind == 'f') {
    body = fixed(d, p);
  } else if (kind == 'e') {
    body = scientific(d, p, zero, upper ? 'E' : 'e');
  } else {
    if (p == 0) p = 1;
    int n = mag >= 1 ? d.exp + 1 : 0;
    // The form is chosen from the exponent before rounding: 999999.5 under %g has n = 6, stays
    // fixed and prints 1000000. 0.0001234 stays fixed, 0.00001234 becomes 1.234e-05.
    if (n > p || (n == 0 && !zero && d.exp < -4))
      body = scientific(d, p - 1, zero, upper ? 'E' : 'e');
    else
      body = fixed(d, zero ? p - 1 : n > 0 ? p - n : p - d.exp - 1);
    pad = cv.alt;
    if (!cv.alt) strip_zeros(body);
  }
  if (surplus && pad) {
    // The surplus zeros belong to the mantissa, so they go in front of an exponent.
    size_t e = body.find_first_of("eE");
    body.insert(e == std::string::npos ? body.size() : e, surplus, '0');
  }
  place(out, cv, head, body, true);
}

void put_text(std::string &out, const conv &cv, const char *t) {
  if (!t) t = "<NULL>";
  size_t n = std::strlen(t);
  if (cv.prec >= 0 && n > static_cast<size_t>(cv.prec)) n = cv.prec;
  conv plain = cv;
  plain.zero = false;
  place(out, plain, "", std::string(t, n), false);
}

int number(const char *&f) {
  int n = 0;
  while (*f >= '0' && *f <= '9') {
    // Once the cap is reached further digits are still consumed, so they cannot leak into the
    // output.
    if (n < NUMBER_MAX) n = n * 10 + (*f - '0');
    if (n > NUMBER_MAX) n = NUMBER_MAX;
    f++;
  }
  return n;
}

}  // namespace

std::string vesk_format(const char *f, fmt_source *src) {
  std::string out;
  if (!f) return out;
  while (*f) {
    if (*f != '%') {
      out += *f++;
      continue;
    }
    f++;
    conv cv{};
    // Flags may come in any order and repeat; a space is accepted without effect.
    for (;; f++) {
      if (*f == '-') cv.left = true;
      else if (*f == '0') cv.zero = true;
      else if (*f == '#') cv.alt = true;
      else if (*f == '+') cv.plus = true;
      else if (*f != ' ') break;
    }
    cv.width = number(f);
    cv.prec = -1;
    if (*f == '.') {
      // A point without digits leaves prec at -1, so %.f still gives six decimals.
      f++;
      if (*f >= '0' && *f <= '9') cv.prec = number(f);
    }
    // Neither * nor length letters are known, so each counts as the conversion itself: %ld prints
    // just d and takes no value.
    cv.c = *f;
    // A format that ends inside a conversion drops that conversion.
    if (!cv.c) break;
    f++;
    switch (cv.c) {
      case 'd': case 'i': case 'o': case 'x': case 'X':
        put_int(out, cv, src->next_int(src));
        break;
      case 'c': {
        int32_t v = src->next_int(src);
        conv plain = cv;
        plain.zero = false;
        place(out, plain, "", std::string(1, static_cast<char>(v % 256)), false);
        break;
      }
      case 's': {
        char *t = src->next_text(src);
        put_text(out, cv, t);
        // The text is ours to free, and put_text has already copied it into out.
        std::free(t);
        break;
      }
      case 'e': case 'E': case 'f': case 'g': case 'G':
        put_float(out, cv, src->next_float(src));
        break;
      case 'n':
        if (!src->store_count(src, static_cast<int32_t>(out.size()))) return out;
        break;
      default:
        break;  // unknown conversions, '%' included, produce nothing
    }
  }
  return out;
}
