// Expression records: `op` and its companions `array_ref`, `act` and
// `expr_item`, the value types and the kind codes of `op.flag`.
#pragma once

#include <cstdint>
#include <string>

#include "records/pool.h"

enum : uint8_t {
  VT_INT = 1, VT_FLOAT = 2, VT_TEXT = 3,
  VT_INT_ARRAY = 4, VT_FLOAT_ARRAY = 5, VT_TEXT_ARRAY = 6,
};

enum : uint8_t { DO_PARSE = 1, DO_VINST = 2 };   // op.type
enum : uint8_t { AM_DECL = 1, AM_VAR = 2 };      // array_ref.method

// Kind bases of op.flag; the value type is added to them.
enum : uint8_t {
  K_LITERAL = 0, K_CONST = 4, K_VAR = 8, K_ARRAY = 16,
  K_USERCALL = 32, K_BUILTIN = 36, K_OPER = 64, K_APARAM = 128,
};

struct op;
struct act;
struct expr_item;

// Operator routines, one form per operator kind ('A', 'B', 'C'). Unary
// routines ignore `r`; assignments take the value to store in `l`.
typedef int32_t (*op_fn_i)(op *o, int32_t l, int32_t r);
typedef double (*op_fn_f)(op *o, double l, double r);
typedef char *(*op_fn_t)(op *o, char *l, char *r);
union op_fn {
  op_fn_i i;
  op_fn_f f;
  op_fn_t t;
};

union slot {
  int32_t i;
  double f;
  char *t;
  void *p;
  op *o;
};

struct op {
  uint8_t flag;
  uint8_t type;
  uint8_t vtype;
  op_fn fn;
  slot left;
  op *right;
  int16_t line;
  POOLED(op)
};

struct array_ref {
  void *target;          // AM_DECL: the vdecl; AM_VAR: the vinst
  expr_item *indexes;    // NULL names the whole array
  uint8_t method;
  POOLED(array_ref)
};

struct act {
  void *target;          // fdecl, built-in routine, or odecl
  expr_item *args;
  int16_t line;
  uint8_t type;          // '!', '"', '#', '%', '&', '\'', or 128
  POOLED(act)
};

struct expr_item {
  expr_item *prev, *next;
  uint8_t listid;
  op *expr;
  int16_t line;
  POOLED(expr_item)
};

uint8_t valtype(op *o);

// Argument reports, with the line of the argument item when there is one.
void report_line(const expr_item *item, const char *text);
void report_line(const expr_item *item, const std::string &text);
void report_arg(const expr_item *item, int format_number, int argno,
                const char *function);
