// The player's own printf-style formatter behind the sprintf built-in.
//
// Its rules are not C's: `%%` and unknown conversions give nothing, negative
// numbers are sign and magnitude in every base, `+` is not applied to
// floats, a float precision above 39 is padded with zeros, and the last
// digit is rounded half up on the next digit of the exact value.
#pragma once

#include <cstdint>
#include <string>

// Where the values come from: the argument list of a call, or a test.
struct fmt_source {
  int32_t (*next_int)(fmt_source *s);
  double (*next_float)(fmt_source *s);
  char *(*next_text)(fmt_source *s);          // a fresh text, or NULL
  // Stores the count for %n; 0 when no argument is left (formatting ends).
  int (*store_count)(fmt_source *s, int32_t n);
};

std::string vesk_format(const char *format, fmt_source *src);
