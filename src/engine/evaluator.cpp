// The evaluator: integer, float and text values of run-time trees, and the
// stores behind the assignment routines.
#include "engine/eval.h"

#include <cstdlib>
#include <cstring>

#include "records/builtin.h"
#include "base/run_state.h"
#include "base/memory.h"
#include "base/messages.h"
#include "engine/executor.h"
#include "engine/fast.h"
#include "engine/frame.h"
#include "records/operators.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "records/model.h"

// These three casts read the same left.p and check nothing, so a caller must have settled from
// o->flag which kind of record it points to.
static inline vinst *var_of(op *o) { return static_cast<vinst *>(o->left.p); }
static inline array_ref *ref_of(op *o) { return static_cast<array_ref *>(o->left.p); }
static inline act *call_of(op *o) { return static_cast<act *>(o->left.p); }

// Like most failures of the integer side, this reports and then yields 1, so the enclosing
// expression still gets a value to go on with.
static int32_t text_in_int(op *o) {
  report(MSG_ERROR, msg(4289, int(o->line)));
  return 1;
}

static double text_in_float() {
  report(MSG_ERROR, load_message(4293, nullptr));
  return 1.0;
}

static char *number_in_text(op *o) {
  report(MSG_ERROR, load_message(vt_of(o->flag) == VT_FLOAT ? 4298 : 4297, nullptr));
  return nullptr;
}

// Address of the element an array operand names, or NULL when it has none; every caller has to
// test for that. With dimtab[0] 10 and 8-byte elements, a literal index of 3 gives byte offset 24
// without a call, while 12 is out of range and goes through element_offset.
void *element(op *o) {
  array_ref *ar = ref_of(o);
  vinst *v = static_cast<vinst *>(ar->target);
  // A literal index of an attribute is read from the reference itself (its
  // expression would be one more record to fetch), while it is in range.
  int32_t k = ar->at >= 0 && ar->at < v->dimtab[0] ? ar->at : element_offset(v, ar->indexes);
  // Only element_offset can make k negative, since a literal index is used only from 0 up.
  if (k < 0 || !v->value.p) return nullptr;
  // The index is widened before the multiplication, so a large array's byte offset is not computed
  // in 32 bits.
  return static_cast<char *>(v->value.p) + size_t(k) * element_size(v->decl->type);
}

// Serves integer arrays too, whose elements must be read as int32_t and then widened; the flag
// decides the width of the read.
static double read_float_element(op *o) {
  void *e = element(o);
  if (!e) return 1.0;
  return o->flag == F_INT_ARRAY ? *static_cast<int32_t *>(e) : *static_cast<double *>(e);
}

static void missing_routine(op *o) {
  report(MSG_ERROR, format("Error(line %d): Operator not defined for this operand type.",
                           int(o->line)));
}

// Variables and literals, the most common operands, are read in place:
// one jump through calculate's switch for every leaf was the largest cost
// of an expression. The tests are on `flag`, which fixes the value type.
static int32_t int_operator(op *o);
static double float_operator(op *o);

// The fallback alone could be mistaken for a real operand value, so `bad` is what tells the caller
// to give up. It is only ever set here, never cleared: the caller starts it as false.
static inline int32_t int_operand(op *o, int fallback_msg, int32_t fallback, bool &bad) {
  if (o) {
    if (o->flag == F_INT_VAR) return var_of(o)->value.i;
    if (o->flag == F_INT_LIT) return o->left.i;
    if (o->flag == F_INT_OPER) return int_operator(o);
    if (o->flag == F_INT_USERCALL) return user_call_int(o);
  }
  // Calls, array elements, constants and float operands end up here and are chosen by value type;
  // a text operand or a missing one matches neither case and is reported.
  switch (o ? o->vtype : 0) {
  case VT_INT: return calculate(o);
  case VT_FLOAT: return f2i(f_calculate(o));
  }
  report(MSG_ERROR, load_message(fallback_msg, nullptr));
  bad = true;
  return fallback;
}

// calculate of an assignment's value: its leaves read in place as well.
static inline int32_t int_value(op *o) {
  if (o->flag == F_INT_VAR) return var_of(o)->value.i;
  if (o->flag == F_INT_LIT) return o->left.i;
  if (o->flag == F_INT_OPER) return int_operator(o);
  return calculate(o);
}

static int32_t int_operator(op *o) {
  // Assignment is taken out before the left operand is read: that operand is a place to store
  // into, and l_ass addresses it itself. A missing right side stores 1.
  if (o->fn.i == l_ass) return l_ass(o, o->right ? int_value(o->right) : 1, 0);
  bool bad = false;
  int32_t l = int_operand(o->left.o, 4291, 0, bad);
  if (bad) return 0;
  int32_t decided;
  // This must come before the right operand is touched: once the left side decides the result,
  // calls and stores on the right must not happen.
  if (short_circuit_i(o->fn.i, l, &decided)) return decided;
  // The left operand may have run a call that raised a stop; the right one is then not started.
  if (run_state & RS_STOP_MASK) return 1;
  // An operator with one operand has no right side and its routine receives 0 here, as op_inc_i
  // does.
  int32_t r = 0;
  if (o->right) {
    r = int_operand(o->right, 4287, 1, bad);
    if (bad) return 1;
  }
  // Tested again after the right operand, so that a routine with an effect, such as an increment,
  // does not act once the run is stopping.
  if (run_state & RS_STOP_MASK) return 1;
  if (!o->fn.i) return missing_routine(o), 1;
  return o->fn.i(o, l, r);
}

// Where calculate lands when a node has no routine of its own in `ri`. Unlike f_calc_any it does
// not accept NULL.
int32_t calc_any(op *o) {
  // Operators first: they are most of the nodes calculate is handed.
  if (o->flag == F_INT_OPER) return int_operator(o);
  switch (o->flag) {
  case F_INT_LIT: return o->left.i;
  case F_FLOAT_LIT: return f2i(o->left.f);
  case F_INT_CONST: return static_cast<constdecl *>(o->left.p)->value.i;
  case F_FLOAT_CONST: return f2i(static_cast<constdecl *>(o->left.p)->value.f);
  case F_INT_VAR: return var_of(o)->value.i;
  case F_FLOAT_VAR: return f2i(var_of(o)->value.f);
  case F_INT_ARRAY: {
    void *e = element(o);
    return e ? *static_cast<int32_t *>(e) : 1;
  }
  case F_FLOAT_ARRAY: return f2i(read_float_element(o));
  case F_INT_USERCALL: case F_FLOAT_USERCALL: return user_call_int(o);
  case F_INT_BUILTIN: return reinterpret_cast<builtin_int_fn>(call_of(o)->target)(call_of(o)->args);
  case F_FLOAT_BUILTIN:
    return f2i(reinterpret_cast<builtin_float_fn>(call_of(o)->target)(call_of(o)->args));
  case F_INT_OPER: return int_operator(o);
  case F_FLOAT_OPER: return f2i(f_calculate(o));
  case F_TEXT_LIT: case F_TEXT_CONST: case F_TEXT_VAR: case F_TEXT_ARRAY: case F_TEXT_USERCALL: case F_TEXT_BUILTIN: case F_TEXT_OPER: return text_in_int(o);
  }
  report(MSG_ERROR, msg(4290, o->flag));
  return 1;
}

// The float counterpart of int_operand, with integer leaves read in place as well: every int32_t
// converts to double exactly, so no precision is lost.
static inline double float_operand(op *o, int fallback_msg, double fallback, bool &bad) {
  if (o) {
    uint8_t f = o->flag;
    if (f == F_FLOAT_VAR) return var_of(o)->value.f;
    if (f == F_FLOAT_LIT) return o->left.f;
    if (f == F_FLOAT_OPER) return float_operator(o);
    if (f == F_INT_VAR) return var_of(o)->value.i;
    if (f == F_INT_LIT) return o->left.i;
    if (f == F_INT_OPER) return int_operator(o);
  }
  switch (o ? o->vtype : 0) {
  case VT_INT: return calculate(o);
  case VT_FLOAT: return f_calculate(o);
  }
  report(MSG_ERROR, load_message(fallback_msg, nullptr));
  bad = true;
  return fallback;
}

static inline double float_value(op *o) {
  if (o->flag == F_FLOAT_VAR) return var_of(o)->value.f;
  if (o->flag == F_FLOAT_LIT) return o->left.f;
  if (o->flag == F_FLOAT_OPER) return float_operator(o);
  return f_calculate(o);
}

// Same order of steps as int_operator, and for the same reasons, but the error values are swapped:
// a bad left operand gives 1.0 and a bad right one 0.0, where the integer version gives 0 and 1.
static double float_operator(op *o) {
  if (o->fn.f == r_ass) return r_ass(o, o->right ? float_value(o->right) : 1.0, 0);
  bool bad = false;
  double l = float_operand(o->left.o, 4291, 1.0, bad);
  if (bad) return 1.0;
  double decided;
  if (short_circuit_f(o->fn.f, l, &decided)) return decided;
  if (run_state & RS_STOP_MASK) return 1.0;
  double r = 0.0;
  if (o->right) {
    r = float_operand(o->right, 4292, 0.0, bad);
    if (bad) return 0.0;
  }
  if (run_state & RS_STOP_MASK) return 1.0;
  if (!o->fn.f) return missing_routine(o), 1.0;
  return o->fn.f(o, l, r);
}

double f_calc_any(op *o) {
  if (!o) return 0.0;
  if (o->flag == F_FLOAT_OPER) return float_operator(o);
  switch (o->flag) {
  case F_INT_LIT: return o->left.i;
  case F_FLOAT_LIT: return o->left.f;
  case F_INT_CONST: return static_cast<constdecl *>(o->left.p)->value.i;
  case F_FLOAT_CONST: return static_cast<constdecl *>(o->left.p)->value.f;
  case F_INT_VAR: return var_of(o)->value.i;
  case F_FLOAT_VAR: return var_of(o)->value.f;
  case F_INT_ARRAY: case F_FLOAT_ARRAY: return read_float_element(o);
  case F_INT_USERCALL: case F_FLOAT_USERCALL: {
    fdecl *fn = static_cast<fdecl *>(call_of(o)->target);
    call_function(fn, call_of(o)->args);
    // The flag tells which member of the return slot the function filled. The value is taken out
    // before the slot is cleared; a call refused for its depth sets no result, and would otherwise
    // hand back this one again.
    double v = o->flag == F_INT_USERCALL ? double(fn->retval.i) : fn->retval.f;
    fn->retval.f = 0.0;
    return v;
  }
  case F_INT_BUILTIN: return reinterpret_cast<builtin_int_fn>(call_of(o)->target)(call_of(o)->args);
  case F_FLOAT_BUILTIN: return reinterpret_cast<builtin_float_fn>(call_of(o)->target)(call_of(o)->args);
  case F_INT_OPER: return calculate(o);
  case F_FLOAT_OPER: return float_operator(o);
  case F_TEXT_LIT: case F_TEXT_CONST: case F_TEXT_VAR: case F_TEXT_ARRAY: case F_TEXT_USERCALL: case F_TEXT_BUILTIN: case F_TEXT_OPER: return text_in_float();
  }
  report(MSG_ERROR, msg(4294, o->flag));
  return 1.0;
}

static char *text_operator(op *o) {
  // t_ass takes over the fresh text from the right side, so nothing is freed here.
  if (o->fn.t == t_ass) return t_ass(o, t_calc_dup(o->right), nullptr);
  if (!o->left.o || o->left.o->vtype != VT_TEXT) {
    report(MSG_ERROR, load_message(4339, nullptr));
    return nullptr;
  }
  // Both checks stand before the operands are evaluated, so these early returns have no text to
  // free.
  if (!o->fn.t) return missing_routine(o), nullptr;
  char *l = t_calc_dup(o->left.o);
  char *r = o->right ? t_calc_dup(o->right) : nullptr;
  char *res = o->fn.t(o, l, r);
  // A routine may hand back one of its operands as the result, and that one must survive. If it
  // returns l, only r is freed. It follows that a routine must not free or reallocate its operands
  // itself.
  if (l != res) std::free(l);
  if (r != res) std::free(r);
  return res;
}

// The caller owns the result and frees it, which is why literals, constants and variables are
// copied too. NULL comes back for a NULL tree as well as after an error.
char *t_calc_dup(op *o) {
  if (!o) return nullptr;
  switch (o->flag) {
  case F_TEXT_LIT: return xstrdup(o->left.t);
  case F_TEXT_CONST: return xstrdup(static_cast<constdecl *>(o->left.p)->value.t);
  case F_TEXT_VAR: return xstrdup(var_of(o)->value.t);
  case F_TEXT_ARRAY: {
    void *e = element(o);
    return e ? xstrdup(*static_cast<char **>(e)) : nullptr;
  }
  case F_TEXT_USERCALL: {
    fdecl *fn = static_cast<fdecl *>(call_of(o)->target);
    call_function(fn, call_of(o)->args);
    // The text moves from the return slot to the caller. The slot must be emptied, because the
    // function's next return frees whatever it still holds.
    char *t = fn->retval.t;
    fn->retval.t = nullptr;
    return t ? t : xstrdup("");
  }
  // A built-in's text is passed on uncopied, so it has to be one that std::free can release.
  case F_TEXT_BUILTIN: return reinterpret_cast<builtin_text_fn>(call_of(o)->target)(call_of(o)->args);
  case F_TEXT_OPER: return text_operator(o);
  case F_INT_LIT: case F_FLOAT_LIT: case F_INT_CONST: case F_FLOAT_CONST: case F_INT_VAR: case F_FLOAT_VAR: case F_INT_ARRAY: case F_FLOAT_ARRAY: case F_INT_USERCALL: case F_FLOAT_USERCALL:
  case F_INT_BUILTIN: case F_FLOAT_BUILTIN: case F_INT_OPER: case F_FLOAT_OPER:
    return number_in_text(o);
  }
  report(MSG_ERROR, msg(4295, o->flag));
  return nullptr;
}

// After an error the condition counts as true, as a missing one does. For floats, -0.0 is false
// and NaN is true.
bool eval_condition_any(op *o) {
  if (!o) return true;
  switch (o->vtype) {
  case VT_FLOAT: return f_calculate(o) != 0.0;
  }
  report(MSG_ERROR, msg(4299, o->flag));
  return true;
}

int32_t once_int(op *parsed) {
  op *o = i_oper(parsed);
  int32_t v = o ? calculate(o) : 1;
  op_free(o);
  return v;
}

double once_float(op *parsed) {
  op *o = i_oper(parsed);
  double v = o ? f_calculate(o) : 1.0;
  op_free(o);
  return v;
}

char *once_text(op *parsed) {
  op *o = i_oper(parsed);
  // The text is a copy of its own, so it outlives the tree freed next. A failed instantiation
  // needs no test here, as t_calc_dup takes NULL.
  char *t = t_calc_dup(o);
  op_free(o);
  return t;
}

// Stores.

// Most variables have no dependents; the call is saved for them.
static inline void note_change(vinst *v) {
  if (v->dependents) mark_dependents(v);
}

// After a store into the element at `slot` (NULL: the addressing failed).
static inline void note_element(op *t, void *slot) {
  vinst *v = static_cast<vinst *>(ref_of(t)->target);
  if (v->dependents) mark_element(v, slot);
}

static vinst *target_var(op *t) {
  // Relies on the numbering of the flags: the variable flags must stay below F_INT_ARRAY and the
  // array flags from it up. It is meant for targets that already passed the lvalue check.
  return t->flag >= F_INT_ARRAY ? static_cast<vinst *>(ref_of(t)->target) : var_of(t);
}

// Returns the value even when nothing could be stored, so in a = b = 5 the inner assignment yields
// 5 for the outer one.
int32_t l_ass(op *o, int32_t v, int32_t) {
  op *t = o->left.o;
  if (!t || (t->flag != F_INT_VAR && t->flag != F_INT_ARRAY) || !t->left.p) {
    report(MSG_ERROR, format("Error line %d: Illegal lvalue in l_ass", int(o->line)));
    return v;
  }
  if (t->flag == F_INT_VAR) {
    var_of(t)->value.i = v;
    note_change(var_of(t));
  } else {
    // The element is addressed only now, after the right side was evaluated. In a[i] = f(), where
    // f changes i from 2 to 5, it is a[5] that is set.
    void *e = element(t);
    if (e) *static_cast<int32_t *>(e) = v;
    note_element(t, e);
  }
  return v;
}

double r_ass(op *o, double v, double) {
  op *t = o->left.o;
  if (!t || (t->flag != F_FLOAT_VAR && t->flag != F_FLOAT_ARRAY) || !t->left.p) {
    report(MSG_ERROR, "Error: Illegal lvalue in r_ass");
    return v;
  }
  if (t->flag == F_FLOAT_VAR) {
    var_of(t)->value.f = v;
    note_change(var_of(t));
  } else {
    void *e = element(t);
    if (e) *static_cast<double *>(e) = v;
    note_element(t, e);
  }
  return v;
}

// The store of t_ass; the copy it hands back is made only when wanted.
static char *text_store(op *o, char *text, bool want_copy) {
  // Owns `text` from here on: each path either stores it or frees it.
  op *t = o->left.o;
  if (!t || (t->flag != F_TEXT_VAR && t->flag != F_TEXT_ARRAY) || !t->left.p) {
    report(MSG_ERROR, "Error: Illegal lvalue in t_ass");
    std::free(text);
    return nullptr;
  }
  // The right side failed, so the target keeps its old text.
  if (!text) return nullptr;
  char **slot = t->flag == F_TEXT_VAR ? &var_of(t)->value.t : static_cast<char **>(element(t));
  char *copy = want_copy ? xstrdup(text) : nullptr;
  if (slot) {
    // The old text can go only now that the new one is complete, since the right side may have
    // read it, as in s = s + "x". The new text is a separate buffer, so freeing the old one cannot
    // touch it.
    std::free(*slot);
    *slot = text;
  } else {
    std::free(text);
  }
  vinst *v = target_var(t);
  v->text_room = 0;
  if (t->flag == F_TEXT_VAR) note_change(v);
  else note_element(t, slot);
  return copy;
}

char *t_ass(op *o, char *text, char *) { return text_store(o, text, true); }

void t_calc_discard(op *o) {
  // In a = b = "x" as a statement, the inner assignment runs through t_ass and its copy becomes
  // a's text; the outer one then makes no further copy.
  if (o && o->flag == F_TEXT_OPER && o->fn.t == t_ass) text_store(o, t_calc_dup(o->right), false);
  else std::free(t_calc_dup(o));
}

// `l` is the value int_operator read before calling. The result is built from it and not from the
// slot, so an element that cannot be addressed still yields l + 1 while nothing is stored.
int32_t op_inc_i(op *o, int32_t l, int32_t) {
  op *t = o->left.o;
  if (!t || t->type != DO_VINST || (t->flag != F_INT_VAR && t->flag != F_INT_ARRAY) || !t->left.p) {
    report(MSG_ERROR, load_message(4288, nullptr));
    return wrap_add(l, 1);
  }
  int32_t *slot = t->flag == F_INT_VAR ? &var_of(t)->value.i : static_cast<int32_t *>(element(t));
  if (slot) *slot = wrap_add(*slot, 1);
  if (t->flag == F_INT_VAR) note_change(var_of(t));
  else note_element(t, slot);
  return wrap_add(l, 1);
}
