// The argument routines: typed access to the unevaluated arguments of a
// built-in call, with their messages, and the stores into arguments that
// are variables or array elements.
#include <cstdlib>
#include <cstring>

#include "builtins/library.h"
#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "engine/vinst.h"

// With AM_VAR the reference points straight at the instance; otherwise it points at a declaration,
// and the array is whatever instance that is bound to now, which may be null.
static vinst *array_target(const op *o) {
  const array_ref *r = static_cast<const array_ref *>(o->left.p);
  if (!r) return nullptr;
  if (r->method == AM_VAR) return static_cast<vinst *>(r->target);
  return static_cast<vdecl *>(r->target)->binding;
}

vinst *arg_array_var(const expr_item *item) {
  const op *o = item ? item->expr : nullptr;
  if (!o || !is_array_flag(o->flag)) return nullptr;
  return array_target(o);
}

// Finds the instance behind a plain variable, or else behind an array or element; other
// expressions give null.
vinst *arg_var(const expr_item *item) {
  const op *o = item ? item->expr : nullptr;
  if (!o) return nullptr;
  if (is_var_flag(o->flag)) return static_cast<vinst *>(o->left.p);
  return arg_array_var(item);
}

// A number of either type as `T`: the integer and the float forms differ
// only in their messages (`missing`, then the wrong type) and conversion.
template <class T, T (*value)(op *)>
static T arg_number(expr_item **cursor, int pos, const char *fn, int missing) {
  expr_item *it = *cursor;
  if (!it || !it->expr) {
    report_arg(nullptr, missing, pos, fn);
    return T(-1);
  }
  if (it->expr->vtype != VT_INT && it->expr->vtype != VT_FLOAT) {
    report_arg(it, missing + 1, pos, fn);
    return T(-1);
  }
  *cursor = it->next;
  return value(it->expr);
}

int32_t arg_int(expr_item **cursor, int pos, const char *fn) {
  return arg_number<int32_t, calculate>(cursor, pos, fn, 4182);
}

double arg_float(expr_item **cursor, int pos, const char *fn) {
  return arg_number<double, f_calculate>(cursor, pos, fn, 4184);
}

char *arg_text(expr_item **cursor, int pos, const char *fn) {
  expr_item *it = *cursor;
  if (!it || !it->expr) {
    report_arg(nullptr, 4188, pos, fn);
    return nullptr;
  }
  if (it->expr->vtype != VT_TEXT) {
    report_arg(it, 4189, pos, fn);
    return nullptr;
  }
  *cursor = it->next;
  return t_calc_dup(it->expr);
}

// Both array routines: the flag names the element type.
static void *arg_array(expr_item **cursor, int pos, const char *fn, int ndims,
                       int32_t *size, uint8_t flag) {
  *size = 0;
  expr_item *it = *cursor;
  if (!it || !it->expr) {
    report_arg(nullptr, 4186, pos, fn);
    return nullptr;
  }
  // The flag must match exactly, so an array of another element type leaves v null and ends in
  // message 4187.
  vinst *v = it->expr->flag == flag ? array_target(it->expr) : nullptr;
  // A wrong number of dimensions is reported twice: 4181 here, then 4187 below because v was
  // cleared.
  if (v && v->decl->ndims != ndims) {
    report_line(it, load_message(4181, nullptr));
    v = nullptr;
  }
  if (!v || !v->dimtab) {
    report_arg(it, 4187, pos, fn);
    return nullptr;
  }
  *cursor = it->next;
  *size = v->dimtab[0];
  // This is the array's own storage, not a copy, so writes through it change the program's
  // variable and need mark_arg_dependents afterwards.
  return v->value.p;
}

int32_t *arg_int_array(expr_item **cursor, int pos, const char *fn, int ndims,
                       int32_t *size) {
  return static_cast<int32_t *>(arg_array(cursor, pos, fn, ndims, size, 17));
}

char **arg_text_array(expr_item **cursor, int pos, const char *fn, int ndims,
                      int32_t *size) {
  return static_cast<char **>(arg_array(cursor, pos, fn, ndims, size, 19));
}

int args_done(expr_item *cursor, int count, const char *fn) {
  if (!cursor) return 1;
  report_arg(cursor, 4190, count, fn);
  return 0;
}

// The text is freed as soon as work returns, so work must not keep the pointer. Surplus arguments
// are reported but do not stop work from running; only a failed text argument gives `missing`.
int32_t with_text_arg(expr_item *args, const char *name, int32_t missing,
                      int (*work)(const char *)) {
  char *t = arg_text(&args, 1, name);
  args_done(args, 1, name);
  int32_t r = t ? work(t) : missing;
  std::free(t);
  return r;
}

void append_char_arg(expr_item *a, int pos, const char *fn, int c, bool backspace) {
  expr_item *var = a;
  char *text = arg_text(&a, pos, fn);
  args_done(a, pos, fn);
  size_t n = text ? std::strlen(text) : 0;
  char *t = static_cast<char *>(xmalloc(n + 2));
  if (text) std::memcpy(t, text, n);
  std::free(text);
  if (backspace && c == 8) n -= n > 0;
  else t[n++] = static_cast<char>(c);
  t[n] = 0;
  store_arg_text(var, t);
}

// The slot a store writes: the variable's value, or the addressed element.
// `v` is the variable to mark (also when the addressing failed).
static void *store_slot(expr_item *item, uint8_t scalar_flag, vinst **v) {
  *v = nullptr;
  op *o = item ? item->expr : nullptr;
  if (!o) return nullptr;
  if (o->flag == scalar_flag) {
    *v = static_cast<vinst *>(o->left.p);
    return *v ? &(*v)->value : nullptr;
  }
  // Shifting the scalar flag from K_VAR to K_ARRAY gives the array flag of the same element type,
  // so a value is never stored into storage of another type.
  if (o->flag != scalar_flag - K_VAR + K_ARRAY) return nullptr;
  const array_ref *r = static_cast<const array_ref *>(o->left.p);
  if (!r || !r->indexes) return nullptr;  // a whole array is no destination
  *v = array_target(o);
  if (!*v) return nullptr;
  // A negative offset means the indexes could not be resolved. By now *v is set, so the caller
  // still marks the variable.
  int32_t at = element_offset(*v, r->indexes);
  if (at < 0 || !(*v)->value.p) return nullptr;
  size_t size = scalar_flag == F_INT_VAR     ? sizeof(int32_t)
                : scalar_flag == F_FLOAT_VAR ? sizeof(double)
                                             : sizeof(char *);
  // The offset counts elements, not bytes: element 3 lies at byte 12 in an integer array and at
  // byte 24 in an array of doubles.
  return static_cast<char *>((*v)->value.p) + size * static_cast<size_t>(at);
}

void store_arg_int(expr_item *item, int32_t value) {
  vinst *v;
  void *slot = store_slot(item, F_INT_VAR, &v);
  if (slot) *static_cast<int32_t *>(slot) = value;
  if (v) mark_element(v, slot);
}

void store_arg_float(expr_item *item, double value) {
  vinst *v;
  void *slot = store_slot(item, F_FLOAT_VAR, &v);
  if (slot) *static_cast<double *>(slot) = value;
  if (v) mark_element(v, slot);
}

void store_arg_text(expr_item *item, char *text) {
  vinst *v;
  void *slot = store_slot(item, F_TEXT_VAR, &v);
  if (slot && text) {
    char **t = static_cast<char **>(slot);
    std::free(*t);
    *t = text;
  } else {
    std::free(text);
    slot = nullptr;   // nothing stored: as a failed addressing
  }
  if (v) {
    v->text_room = 0;
    mark_element(v, slot);
  }
}

void mark_arg_dependents(expr_item *item) {
  if (vinst *v = arg_var(item)) mark_dependents(v);
}
