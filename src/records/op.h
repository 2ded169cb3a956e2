// Expression records: `op` and its companions `array_ref`, `act` and
// `expr_item`, the value types and the kind codes of `op.flag`.
#pragma once

#include <cstdint>
#include <string>

#include "records/pool.h"


enum : uint8_t { DO_PARSE = 1, DO_VINST = 2 };   // op.type
enum : uint8_t { AM_DECL = 1, AM_VAR = 2 };      // array_ref.method

// The value types, and the kind bases of op.flag to which a value type is
// added (one enum, so that the sums are plain arithmetic).
enum : uint8_t {
  VT_INT = 1, VT_FLOAT = 2, VT_TEXT = 3,
  VT_INT_ARRAY = 4, VT_FLOAT_ARRAY = 5, VT_TEXT_ARRAY = 6,
  K_LITERAL = 0, K_CONST = 4, K_VAR = 8, K_ARRAY = 16,
  K_USERCALL = 32, K_BUILTIN = 36, K_OPER = 64, K_APARAM = 128,
};

// The composite kind codes of op.flag: a base plus the value type. Array
// codes are also the vdecl types of arrays; call codes are also act.type.
enum : uint8_t {
  F_INT_LIT = K_LITERAL + VT_INT, F_FLOAT_LIT = K_LITERAL + VT_FLOAT,
  F_TEXT_LIT = K_LITERAL + VT_TEXT,
  F_INT_CONST = K_CONST + VT_INT, F_FLOAT_CONST = K_CONST + VT_FLOAT,
  F_TEXT_CONST = K_CONST + VT_TEXT,
  F_INT_VAR = K_VAR + VT_INT, F_FLOAT_VAR = K_VAR + VT_FLOAT, F_TEXT_VAR = K_VAR + VT_TEXT,
  F_INT_ARRAY = K_ARRAY + VT_INT, F_FLOAT_ARRAY = K_ARRAY + VT_FLOAT,
  F_TEXT_ARRAY = K_ARRAY + VT_TEXT,
  F_INT_USERCALL = K_USERCALL + VT_INT, F_FLOAT_USERCALL = K_USERCALL + VT_FLOAT,
  F_TEXT_USERCALL = K_USERCALL + VT_TEXT,
  F_INT_BUILTIN = K_BUILTIN + VT_INT, F_FLOAT_BUILTIN = K_BUILTIN + VT_FLOAT,
  F_TEXT_BUILTIN = K_BUILTIN + VT_TEXT,
  F_INT_OPER = K_OPER + VT_INT, F_FLOAT_OPER = K_OPER + VT_FLOAT,
  F_TEXT_OPER = K_OPER + VT_TEXT,
  F_APARAM = K_APARAM,
};
static_assert(F_INT_LIT == 1 && F_TEXT_CONST == 7 && F_INT_VAR == 9 && F_TEXT_ARRAY == 19);
static_assert(F_INT_USERCALL == '!' && F_FLOAT_USERCALL == '"' && F_TEXT_USERCALL == '#');
static_assert(F_INT_BUILTIN == '%' && F_FLOAT_BUILTIN == '&' && F_TEXT_BUILTIN == '\'');
static_assert(F_INT_OPER == K_OPER + VT_INT && F_INT_OPER == 'A');
static_assert(F_FLOAT_OPER == 'B' && F_TEXT_OPER == 'C');
static_assert(F_INT_OPER == 65 && F_APARAM == 128);

// act.type of an object use (its args are obj_arg records).
enum : uint8_t { ACT_OBJECT = K_APARAM };

// Whole-array types of vdecl.type and vinst, the array flags' values.
enum : uint8_t {
  TYPE_INT_ARRAY = F_INT_ARRAY, TYPE_FLOAT_ARRAY = F_FLOAT_ARRAY, TYPE_TEXT_ARRAY = F_TEXT_ARRAY,
};

// The value type inside a composite code (not for F_APARAM).
constexpr uint8_t vt_of(uint8_t flag) { return flag & 3; }
constexpr bool is_var_flag(uint8_t f) { return f >= F_INT_VAR && f <= F_TEXT_VAR; }
constexpr bool is_array_flag(uint8_t f) { return f >= F_INT_ARRAY && f <= F_TEXT_ARRAY; }
constexpr bool is_usercall_flag(uint8_t f) { return f >= F_INT_USERCALL && f <= F_TEXT_USERCALL; }
constexpr bool is_builtin_flag(uint8_t f) { return f >= F_INT_BUILTIN && f <= F_TEXT_BUILTIN; }
constexpr bool is_call_flag(uint8_t f) { return is_usercall_flag(f) || is_builtin_flag(f); }
constexpr bool is_oper_flag(uint8_t f) { return f >= F_INT_OPER && f <= F_TEXT_OPER; }
static_assert(vt_of(F_TEXT_BUILTIN) == VT_TEXT && vt_of(F_FLOAT_ARRAY) == VT_FLOAT);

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

// A node's value computed for its shape (the engine's; NULL: not set).
typedef int32_t (*op_run_i)(op *o);
typedef double (*op_run_f)(op *o);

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
  int16_t line;
  op_fn fn;
  slot left;
  op *right;
  op_run_i ri;
  op_run_f rf;
  POOLED(op)
};
static_assert(sizeof(op) <= 48, "an op is one of the most numerous records");

struct array_ref {
  void *target;          // AM_DECL: the vdecl; AM_VAR: the vinst
  expr_item *indexes;    // NULL names the whole array
  uint8_t method;
  int32_t at = -1;       // a one-dimensional AM_VAR's literal index, else -1
  POOLED(array_ref)
};

struct act {
  void *target;          // fdecl, built-in routine, or odecl
  expr_item *args;
  int16_t line;
  uint8_t type;          // the call's F_*_USERCALL or F_*_BUILTIN, or ACT_OBJECT
  POOLED(act)
};

struct expr_item {
  expr_item *prev, *next;
  uint8_t listid;
  int16_t line;
  op *expr;
  POOLED(expr_item)
};

uint8_t valtype(op *o);

// Argument reports, with the line of the argument item when there is one.
void report_line(const expr_item *item, const char *text);
void report_line(const expr_item *item, const std::string &text);
void report_arg(const expr_item *item, int format_number, int argno,
                const char *function);
