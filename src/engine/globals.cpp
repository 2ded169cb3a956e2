// The globals dump of headless runs: "name = value" per global variable.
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

static void put_float(double d, FILE *out) {
  char buf[FLOAT_TEXT_SIZE];
  std::fwrite(buf, 1, float_text(d, buf), out);
}

static void put_text(const char *t, FILE *out) {
  std::fputc('"', out);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(t ? t : ""); *p; p++) {
    switch (*p) {
    case '"': std::fputs("\\\"", out); break;
    case '\\': std::fputs("\\\\", out); break;
    case '\n': std::fputs("\\n", out); break;
    case '\r': std::fputs("\\r", out); break;
    case '\t': std::fputs("\\t", out); break;
    default:
      if (*p < 0x20 || *p >= 0x7f) std::fprintf(out, "\\x%02x", *p);
      else std::fputc(*p, out);
    }
  }
  std::fputc('"', out);
}

static void put_element(uint8_t type, const void *base, int64_t k, FILE *out) {
  if (type == TYPE_INT_ARRAY) std::fprintf(out, "%d", static_cast<const int32_t *>(base)[k]);
  else if (type == TYPE_FLOAT_ARRAY) put_float(static_cast<const double *>(base)[k], out);
  else put_text(static_cast<char *const *>(base)[k], out);
}

// Dimension d of the block starting at element `first`.
static void put_array(const vinst *v, int d, int64_t first, FILE *out) {
  int n = v->decl->ndims;
  int32_t size = v->dimtab[d] > 0 ? v->dimtab[d] : 0;
  int64_t stride = v->dimtab[n + d];
  std::fputc('{', out);
  for (int32_t i = 0; i < size; i++) {
    if (i) std::fputs(", ", out);
    if (d + 1 < n) put_array(v, d + 1, first + i * stride, out);
    else put_element(v->decl->type, v->value.p, first + i, out);
  }
  std::fputc('}', out);
}

void print_globals(sim_instance *s, FILE *out) {
  for (vdecl *d = s->vars; d; d = d->next) {
    vinst *v = d->binding;
    if (!d->name || !v) continue;
    std::fprintf(out, "%s = ", d->name);
    switch (d->type) {
    case VT_INT: std::fprintf(out, "%d", v->value.i); break;
    case VT_FLOAT: put_float(v->value.f, out); break;
    case VT_TEXT: put_text(v->value.t, out); break;
    default:
      if (d->ndims == 0) put_element(d->type, v->value.p, 0, out);
      else if (vinst_elements(v) > 0) put_array(v, 0, 0, out);
      else put_array(v, 0, 0, out);
    }
    std::fputc('\n', out);
  }
}
