// The globals dump of headless runs: "name = value" per global variable.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/vinst.h"
#include "records/model.h"

// Written out rather than taken from std::to_chars, which not every C++
// library has for floats (the web build's has not).
size_t float_text(double d, char *buf) {
  if (std::isnan(d)) return size_t(std::sprintf(buf, "%snan", std::signbit(d) ? "-" : ""));
  if (std::isinf(d)) return size_t(std::sprintf(buf, "%sinf", d < 0 ? "-" : ""));
  if (d == 0) return size_t(std::sprintf(buf, "%s0", std::signbit(d) ? "-" : ""));
  // The fewest significant digits that read back as d.
  char e[40];
  for (int p = 1; p <= 17; p++) {
    std::snprintf(e, sizeof e, "%.*e", p - 1, d);
    if (std::strtod(e, nullptr) == d) break;
  }
  std::string digits, sign = d < 0 ? "-" : "";
  const char *c = e + sign.size();
  for (; *c && *c != 'e'; c++)
    if (*c != '.') digits += *c;
  int exp = std::atoi(c + 1);
  int n = int(digits.size());
  std::string sci = sign + digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") +
                    (exp < 0 ? "e-" : "e+") + (std::abs(exp) < 10 ? "0" : "") +
                    std::to_string(std::abs(exp));
  std::string fixed = sign;
  if (exp < 0) fixed += "0." + std::string(size_t(-exp - 1), '0') + digits;
  else if (exp + 1 >= n) fixed += digits + std::string(size_t(exp + 1 - n), '0');
  else fixed += digits.substr(0, size_t(exp + 1)) + "." + digits.substr(size_t(exp + 1));
  // A whole number in fixed form shows its exact digits, as to_chars does
  // (the same length as the shortest digits padded with zeros).
  if (fixed.size() <= sci.size() && exp + 1 > n) {
    std::snprintf(e, sizeof e, "%.0f", d);
    fixed = e;
  }
  const std::string &r = fixed.size() <= sci.size() ? fixed : sci;
  std::memcpy(buf, r.c_str(), r.size() + 1);
  return r.size();
}

// The dump goes through a buffer of its own: a stdio call per character
// cost more than the formatting of a big array.
struct sink {
  FILE *out;
  char buf[1 << 16];
  size_t n;
  void flush() {
    std::fwrite(buf, 1, n, out);
    n = 0;
  }
  char *room(size_t k) {
    if (n + k > sizeof buf) flush();
    return buf + n;
  }
  void put(char c) {
    *room(1) = c;
    n++;
  }
  void put(const char *t, size_t k) {
    if (k > sizeof buf) {
      flush();
      std::fwrite(t, 1, k, out);
      return;
    }
    std::memcpy(room(k), t, k);
    n += k;
  }
  void put(const char *t) { put(t, std::strlen(t)); }
  void number(int32_t v) {
    char *at = room(32);
    n += size_t(std::to_chars(at, at + 32, v).ptr - at);
  }
  void number(double v) { n += float_text(v, room(FLOAT_TEXT_SIZE)); }
};

// Decimal digits of v at p, as %d writes them, in groups of four from a
// table; the end. It may write up to 3 bytes beyond the end.
static char quads[10000][4];

static void quads_make() {
  for (int k = 0; k < 10000; k++)
    quads[k][0] = char('0' + k / 1000), quads[k][1] = char('0' + k / 100 % 10),
    quads[k][2] = char('0' + k / 10 % 10), quads[k][3] = char('0' + k % 10);
}

static char *put_lead(char *p, uint32_t k) {   // k < 10000, no leading zeros
  int len = k >= 1000 ? 4 : k >= 100 ? 3 : k >= 10 ? 2 : 1;
  std::memcpy(p, quads[k] + 4 - len, 4);
  return p + len;
}

static char *put_int(char *p, int32_t v) {
  uint32_t u = uint32_t(v);
  if (v < 0) *p++ = '-', u = 0u - u;
  if (u < 10000) return put_lead(p, u);
  if (u < 100000000) {
    p = put_lead(p, u / 10000);
  } else {
    p = put_lead(p, u / 100000000);
    std::memcpy(p, quads[u / 10000 % 10000], 4);
    p += 4;
  }
  std::memcpy(p, quads[u % 10000], 4);
  return p + 4;
}

static void put_text(const char *t, sink &o) {
  static const char hex[] = "0123456789abcdef";
  o.put('"');
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(t ? t : ""); *p; p++) {
    switch (*p) {
    case '"': o.put("\\\"", 2); break;
    case '\\': o.put("\\\\", 2); break;
    case '\n': o.put("\\n", 2); break;
    case '\r': o.put("\\r", 2); break;
    case '\t': o.put("\\t", 2); break;
    default:
      if (*p < 0x20 || *p >= 0x7f) {
        char e[4] = {'\\', 'x', hex[*p >> 4], hex[*p & 15]};
        o.put(e, 4);
      } else {
        o.put(char(*p));
      }
    }
  }
  o.put('"');
}

static void put_element(uint8_t type, const void *base, int64_t k, sink &o) {
  if (type == TYPE_INT_ARRAY) o.n += size_t(put_int(o.room(16), static_cast<const int32_t *>(base)[k]) - (o.buf + o.n));
  else if (type == TYPE_FLOAT_ARRAY) o.number(static_cast<const double *>(base)[k]);
  else put_text(static_cast<char *const *>(base)[k], o);
}

// Dimension d of the block starting at element `first`.
static void put_array(const vinst *v, int d, int64_t first, sink &o) {
  int n = v->decl->ndims;
  int32_t size = v->dimtab[d] > 0 ? v->dimtab[d] : 0;
  int64_t stride = v->dimtab[n + d];
  o.put('{');
  if (d + 1 == n && v->decl->type == TYPE_INT_ARRAY) {
    // The common big case, one room test per element.
    const int32_t *e = static_cast<const int32_t *>(v->value.p) + first;
    for (int32_t i = 0; i < size; i++) {
      char *at = o.room(20);
      char *p = at;
      if (i) *p++ = ',', *p++ = ' ';
      p = put_int(p, e[i]);
      o.n += size_t(p - at);
    }
  } else {
    for (int32_t i = 0; i < size; i++) {
      if (i) o.put(", ", 2);
      if (d + 1 < n) put_array(v, d + 1, first + i * stride, o);
      else put_element(v->decl->type, v->value.p, first + i, o);
    }
  }
  o.put('}');
}

void print_globals(sim_instance *s, FILE *out) {
  static sink o;
  if (quads[0][0] != '0') quads_make();
  o.out = out;
  o.n = 0;
  for (vdecl *d = s->vars; d; d = d->next) {
    vinst *v = d->binding;
    if (!d->name || !v) continue;
    o.put(d->name);
    o.put(" = ", 3);
    switch (d->type) {
    case VT_INT: o.number(v->value.i); break;
    case VT_FLOAT: o.number(v->value.f); break;
    case VT_TEXT: put_text(v->value.t, o); break;
    default:
      if (d->ndims == 0) put_element(d->type, v->value.p, 0, o);
      else put_array(v, 0, 0, o);
    }
    o.put('\n');
  }
  o.flush();
}
