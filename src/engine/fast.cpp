// Shape-specialised evaluation: operand kinds and operators as templates,
// one routine per combination, chosen once when the node is made.
#include "engine/fast.h"

#include "base/run_state.h"
#include "engine/eval.h"
#include "engine/executor.h"
#include "engine/vinst.h"
#include "records/model.h"
#include "records/operators.h"

namespace {

// The cast is unchecked, so a caller must know from the flag that left.p holds a variable and that
// it is set; the fits tests establish both.
inline vinst *var_of(op *o) { return static_cast<vinst *>(o->left.p); }
inline bool stopped() { return run_state & RS_STOP_MASK; }

// Operand kinds. `pure` ones cannot report or stop the run.
struct IVar {
  static constexpr bool pure = true;
  // A reference without a variable is refused here because i and f dereference it without a test.
  static bool fits(op *n) { return n->flag == F_INT_VAR && n->left.p; }
  static int32_t i(op *n) { return var_of(n)->value.i; }
  static double f(op *n) { return var_of(n)->value.i; }
};
struct ILit {
  static constexpr bool pure = true;
  static bool fits(op *n) { return n->flag == F_INT_LIT; }
  static int32_t i(op *n) { return n->left.i; }
  static double f(op *n) { return n->left.i; }
};
// There is no i here: an integer operation reaches a float operand through Node, whose ri is then
// as_int.
struct FVar {
  static constexpr bool pure = true;
  static bool fits(op *n) { return n->flag == F_FLOAT_VAR && n->left.p; }
  static double f(op *n) { return var_of(n)->value.f; }
};
struct FLit {
  static constexpr bool pure = true;
  static bool fits(op *n) { return n->flag == F_FLOAT_LIT; }
  static double f(op *n) { return n->left.f; }
};
// Any node with its routines set: what calculate or f_calculate gives.
struct Node {
  static constexpr bool pure = false;
  // Both routines are required because this one kind serves integer and float parents alike. A
  // child left without routines makes its parent fall back to the general form.
  static bool fits(op *n) { return n->ri && n->rf; }
  static int32_t i(op *n) { return n->ri(n); }
  static double f(op *n) { return n->rf(n); }
};

// Operators: the table's inline forms, and Call for those that go through
// the node's own routine. `sc` marks the short circuit on the left value.
#define INLINE_I(NAME, SC, VALUE)                                          \
  struct NAME##_i {                                                         \
    static constexpr op_short sc = SC;                                      \
    static int32_t run(op *, int32_t l, int32_t r) { return VALUE; }        \
  };
#define INLINE_F(NAME, SC, VALUE)                                          \
  struct NAME##_f {                                                         \
    static constexpr op_short sc = SC;                                      \
    static double run(op *, double l, double r) { return VALUE; }           \
  };
// Each table row becomes a struct named after it, with _i or _f appended. The PICK and FUSE
// expansions below rely on the same names to pair an operator's routine with its inline form.
INT_OPERATIONS(INLINE_I)
FLOAT_OPERATIONS(INLINE_F)
#undef INLINE_I
#undef INLINE_F
struct CallI {
  static constexpr op_short sc = SC_NO;
  static int32_t run(op *o, int32_t l, int32_t r) { return o->fn.i(o, l, r); }
};
struct CallF {
  static constexpr op_short sc = SC_NO;
  static double run(op *o, double l, double r) { return o->fn.f(o, l, r); }
};

// The order of the general form: left, its short circuit, a stop check,
// right, a stop check, the routine. A pure right operand cannot stop.
template <class L, class R, class F> int32_t bin_i(op *o) {
  // With SC_AND and a left value of 0 the result is 0 and the right side is never evaluated, so
  // its calls and reports do not happen. The short circuit comes before the stop check and decides
  // the result even in a stopped run.
  int32_t l = L::i(o->left.o);
  if constexpr (F::sc == SC_OR) { if (l) return 1; }
  if constexpr (F::sc == SC_AND) { if (!l) return 0; }
  // Needed even after a pure left operand, since the stop bits may have been set before this node
  // was entered.
  if (stopped()) return 1;
  int32_t r = R::i(o->right);
  if constexpr (!R::pure) { if (stopped()) return 1; }
  return F::run(o, l, r);
}

template <class L, class F> int32_t unary_i(op *o) {
  int32_t l = L::i(o->left.o);
  if constexpr (F::sc == SC_OR) { if (l) return 1; }
  if constexpr (F::sc == SC_AND) { if (!l) return 0; }
  if (stopped()) return 1;
  // An operator without a right operand still takes two values; the right one is passed as 0.
  return F::run(o, l, 0);
}

template <class L, class R, class F> double bin_f(op *o) {
  double l = L::f(o->left.o);
  // The comparison is with zero, not a conversion to integer: 0.5 counts as true, and so does a
  // NaN, while -0.0 counts as false.
  if constexpr (F::sc == SC_OR) { if (l != 0.0) return 1.0; }
  if constexpr (F::sc == SC_AND) { if (l == 0.0) return 0.0; }
  if (stopped()) return 1.0;
  double r = R::f(o->right);
  if constexpr (!R::pure) { if (stopped()) return 1.0; }
  return F::run(o, l, r);
}

template <class L, class F> double unary_f(op *o) {
  double l = L::f(o->left.o);
  if constexpr (F::sc == SC_OR) { if (l != 0.0) return 1.0; }
  if constexpr (F::sc == SC_AND) { if (l == 0.0) return 0.0; }
  if (stopped()) return 1.0;
  return F::run(o, l, 0.0);
}

// Stores into a scalar variable.
// Out of line, so that a store to a variable nothing watches saves no
// registers.
[[gnu::noinline]] int32_t changed_i(vinst *t, int32_t v) {
  // The value is handed through so that a store can end in this call and need nothing kept across
  // it.
  mark_dependents(t);
  return v;
}

[[gnu::noinline]] double changed_f(vinst *t, double v) {
  mark_dependents(t);
  return v;
}

// Stores into an array element (`slot` NULL: the addressing failed).
[[gnu::noinline]] int32_t changed_elem_i(vinst *a, const void *slot, int32_t v) {
  mark_element(a, slot);
  return v;
}

[[gnu::noinline]] double changed_elem_f(vinst *a, const void *slot, double v) {
  mark_element(a, slot);
  return v;
}

template <class R> int32_t set_int_var(op *o) {
  // The right side is evaluated before the target is touched, and no stop check follows: if it
  // stops the run, the value it returned, such as the 1 from bin_i, is still stored.
  int32_t v = R::i(o->right);
  vinst *t = var_of(o->left.o);
  t->value.i = v;
  if (__builtin_expect(t->dependents != nullptr, 0)) return changed_i(t, v);
  return v;
}

template <class R> double set_float_var(op *o) {
  double v = R::f(o->right);
  vinst *t = var_of(o->left.o);
  // The new value is in place before the dependents are marked.
  t->value.f = v;
  if (__builtin_expect(t->dependents != nullptr, 0)) return changed_f(t, v);
  return v;
}

// The other view of a node's value, through the routine of its own type.
int32_t as_int(op *o) { return f2i(o->rf(o)); }
// as_int and as_float each call the node's other routine, so a node may have one of them but not
// both, or they would call each other without end. op_specialize pairs each with a routine of the
// node's own type.
double as_float(op *o) { return o->ri(o); }

// Leaves need routines of their own for when they are evaluated through the node's pointers
// instead of being inlined in a parent's shape.
int32_t int_var(op *o) { return var_of(o)->value.i; }
double int_var_f(op *o) { return var_of(o)->value.i; }
int32_t int_lit(op *o) { return o->left.i; }
double int_lit_f(op *o) { return o->left.i; }
double float_var(op *o) { return var_of(o)->value.f; }
double float_lit(op *o) { return o->left.f; }

// How the element use reads its index: XVar, a single index that is an
// integer variable of a one-dimensional array (known when the routine is
// chosen), or XAny, whatever the use is (element() unless one-dimensional).
struct XVar {
  static constexpr bool known = true;
};
struct XAny {
  static constexpr bool known = false;
};

// Elements of one-dimensional arrays, addressed as element() does.
template <class T, class X> T *slot1(op *a) {
  array_ref *ar = static_cast<array_ref *>(a->left.p);
  vinst *v = static_cast<vinst *>(ar->target);
  expr_item *ix = ar->indexes;
  int32_t i;
  if constexpr (X::known) {
    // The number of dimensions and the kind of index were settled by var_index when the routine
    // was chosen, so neither is tested again.
    i = IVar::i(ix->expr);
  } else {
    if (v->decl->ndims != 1 || !ix) return static_cast<T *>(element(a));
    i = calculate(ix->expr);
  }
  // With dimtab[0] equal to 5 the indexes 0 to 4 pass, while -1 and 5 go to index_fault and yield
  // no slot.
  if (i < 0 || i >= v->dimtab[0]) {
    index_fault(v, ix, i);
    return nullptr;
  }
  return v->value.p ? static_cast<T *>(v->value.p) + i : nullptr;
}

inline vinst *array_of(op *a) {
  return static_cast<vinst *>(static_cast<array_ref *>(a->left.p)->target);
}

// Call this only after element_fits has accepted the node: the array reference and its target are
// dereferenced untested.
inline bool var_index(op *a) {
  array_ref *ar = static_cast<array_ref *>(a->left.p);
  return array_of(a)->decl->ndims == 1 && ar->indexes && IVar::fits(ar->indexes->expr);
}

template <class X> int32_t int_elem(op *o) {
  int32_t *e = slot1<int32_t, X>(o);
  // An access without a slot reads as 1, the value the binary routines also give when the run is
  // stopped.
  return e ? *e : 1;
}
template <class X> double int_elem_f(op *o) {
  int32_t *e = slot1<int32_t, X>(o);
  return e ? *e : 1.0;
}
template <class X> double float_elem(op *o) {
  double *e = slot1<double, X>(o);
  return e ? *e : 1.0;
}

template <class R, class X> int32_t set_int_elem(op *o) {
  // The value is computed before the index is read, so a call on the right side that changes the
  // index variable decides which element is stored to.
  int32_t v = R::i(o->right);
  op *t = o->left.o;
  int32_t *e = slot1<int32_t, X>(t);
  if (e) *e = v;
  vinst *a = array_of(t);
  // Dependents are notified even when e is null and nothing was stored; the null slot is passed
  // on.
  if (__builtin_expect(a->dependents != nullptr, 0)) return changed_elem_i(a, e, v);
  return v;
}

template <class R, class X> double set_float_elem(op *o) {
  double v = R::f(o->right);
  op *t = o->left.o;
  double *e = slot1<double, X>(t);
  if (e) *e = v;
  vinst *a = array_of(t);
  if (__builtin_expect(a->dependents != nullptr, 0)) return changed_elem_f(a, e, v);
  return v;
}

// slot1 and array_of use the target untested, and the XVar form does the same with the index, so
// an access lacking any of them must be refused here.
inline bool element_fits(op *a, uint8_t flag) {
  if (a->flag != flag || !a->left.p) return false;
  array_ref *ar = static_cast<array_ref *>(a->left.p);
  return ar->method == AM_VAR && ar->target && ar->indexes;
}

// Choosing by operand kinds: the first kind that fits each operand.
template <class L, class F> op_run_i pick_right_i(op *o) {
  op *r = o->right;
  if (!r) return unary_i<L, F>;
  // Variables and literals usually satisfy Node as well, so the narrower kinds must be tried first
  // or they would be reached by an indirect call. For x op 3 this picks bin_i with IVar and ILit.
  if (IVar::fits(r)) return bin_i<L, IVar, F>;
  if (ILit::fits(r)) return bin_i<L, ILit, F>;
  if (Node::fits(r)) return bin_i<L, Node, F>;
  return nullptr;
}

// Three left kinds, each with three right kinds or none, give twelve routines per operator.
template <class F> op_run_i pick_i(op *o) {
  op *l = o->left.o;
  if (!l) return nullptr;
  if (IVar::fits(l)) return pick_right_i<IVar, F>(o);
  if (ILit::fits(l)) return pick_right_i<ILit, F>(o);
  if (Node::fits(l)) return pick_right_i<Node, F>(o);
  return nullptr;
}

template <class L, class F> op_run_f pick_right_f(op *o) {
  op *r = o->right;
  if (!r) return unary_f<L, F>;
  if (FVar::fits(r)) return bin_f<L, FVar, F>;
  if (FLit::fits(r)) return bin_f<L, FLit, F>;
  // An integer variable is widened in place. An integer literal has no case of its own here and
  // goes through Node, which calls int_lit_f.
  if (IVar::fits(r)) return bin_f<L, IVar, F>;
  if (Node::fits(r)) return bin_f<L, Node, F>;
  return nullptr;
}

template <class F> op_run_f pick_f(op *o) {
  op *l = o->left.o;
  if (!l) return nullptr;
  if (FVar::fits(l)) return pick_right_f<FVar, F>(o);
  if (FLit::fits(l)) return pick_right_f<FLit, F>(o);
  if (IVar::fits(l)) return pick_right_f<IVar, F>(o);
  if (Node::fits(l)) return pick_right_f<Node, F>(o);
  return nullptr;
}

// A store of a binary operation on variables and literals, the operation's
// own routine inline: chosen only where the right side has exactly it.
template <class L, class R, class F> int32_t set_int_bin(op *o) {
  // The operation's node is passed, not the store's, because bin_i finds its operands under the
  // node it is given.
  int32_t v = bin_i<L, R, F>(o->right);
  vinst *t = var_of(o->left.o);
  t->value.i = v;
  if (__builtin_expect(t->dependents != nullptr, 0)) return changed_i(t, v);
  return v;
}

// The address of the right side's routine identifies both its operand kinds and its operator, so
// the right node must already be specialised. For x = y op 3 it equals bin_i with IVar and ILit,
// and the store takes over that operation.
template <class F> op_run_i fuse_i(op_run_i right) {
  if (right == bin_i<IVar, IVar, F>) return set_int_bin<IVar, IVar, F>;
  if (right == bin_i<IVar, ILit, F>) return set_int_bin<IVar, ILit, F>;
  return nullptr;
}

template <class X> op_run_i pick_set_elem_i(op *r) {
  if (IVar::fits(r)) return set_int_elem<IVar, X>;
  if (ILit::fits(r)) return set_int_elem<ILit, X>;
  if (Node::fits(r)) return set_int_elem<Node, X>;
  return nullptr;
}

template <class X> op_run_f pick_set_elem_f(op *r) {
  if (FVar::fits(r)) return set_float_elem<FVar, X>;
  if (FLit::fits(r)) return set_float_elem<FLit, X>;
  if (Node::fits(r)) return set_float_elem<Node, X>;
  return nullptr;
}

op_run_i pick_set_int(op *o) {
  op *t = o->left.o, *r = o->right;
  if (t && r && element_fits(t, F_INT_ARRAY))
    return var_index(t) ? pick_set_elem_i<XVar>(r) : pick_set_elem_i<XAny>(r);
  // Other targets get no special store; op_specialize then gives the node calc_any.
  if (!t || !r || t->flag != F_INT_VAR || !t->left.p) return nullptr;
  if (IVar::fits(r)) return set_int_var<IVar>;
  if (ILit::fits(r)) return set_int_var<ILit>;
#define FUSE(NAME, SC, VALUE) \
  if (op_run_i f = fuse_i<NAME##_i>(r->ri)) return f;
  // These must come before the Node test, which would accept the same right sides and leave the
  // operation behind a pointer.
  INT_OPERATIONS(FUSE)
#undef FUSE
  if (Node::fits(r)) return set_int_var<Node>;
  return nullptr;
}

op_run_f pick_set_float(op *o) {
  op *t = o->left.o, *r = o->right;
  if (t && r && element_fits(t, F_FLOAT_ARRAY))
    return var_index(t) ? pick_set_elem_f<XVar>(r) : pick_set_elem_f<XAny>(r);
  if (!t || !r || t->flag != F_FLOAT_VAR || !t->left.p) return nullptr;
  if (FVar::fits(r)) return set_float_var<FVar>;
  if (FLit::fits(r)) return set_float_var<FLit>;
  if (Node::fits(r)) return set_float_var<Node>;
  return nullptr;
}

op_run_i int_oper(op *o) {
  op_fn_i f = o->fn.i;
  if (!f) return nullptr;
  // An assignment is separated first because its left child is a place to store into, not an
  // operand to evaluate.
  if (f == l_ass) return pick_set_int(o);
#define PICK(NAME, SC, VALUE) \
  if (f == op_##NAME##_i) return pick_i<NAME##_i>(o);
  INT_OPERATIONS(PICK)
#undef PICK
  if (f == op_rem_i) return pick_i<CallI>(o);
  // Stores, freezes and the text-reading operators keep the general form.
  return nullptr;
}

op_run_f float_oper(op *o) {
  op_fn_f f = o->fn.f;
  if (!f) return nullptr;
  if (f == r_ass) return pick_set_float(o);
#define PICK(NAME, SC, VALUE) \
  if (f == op_##NAME##_f) return pick_f<NAME##_f>(o);
  FLOAT_OPERATIONS(PICK)
#undef PICK
  if (f == op_div_f) return pick_f<CallF>(o);
  return nullptr;
}

}  // namespace

void op_specialize(op *o) {
  // Clearing both first means that a shape refused below ends with NULL in both, whatever the node
  // held before. Children must be done earlier, since the choice for a parent reads their
  // routines.
  o->ri = nullptr;
  o->rf = nullptr;
  switch (o->flag) {
  case F_INT_LIT: o->ri = int_lit, o->rf = int_lit_f; return;
  case F_FLOAT_LIT: o->rf = float_lit, o->ri = as_int; return;
  case F_INT_VAR:
    if (o->left.p) o->ri = int_var, o->rf = int_var_f;
    return;
  case F_FLOAT_VAR:
    if (o->left.p) o->rf = float_var, o->ri = as_int;
    return;
  case F_INT_ARRAY:
    if (!element_fits(o, F_INT_ARRAY)) return;
    if (var_index(o)) o->ri = int_elem<XVar>, o->rf = int_elem_f<XVar>;
    else o->ri = int_elem<XAny>, o->rf = int_elem_f<XAny>;
    return;
  case F_FLOAT_ARRAY:
    if (!element_fits(o, F_FLOAT_ARRAY)) return;
    o->rf = var_index(o) ? float_elem<XVar> : float_elem<XAny>;
    o->ri = as_int;
    return;
  case F_INT_USERCALL:
    if (o->left.p) o->ri = user_call_int, o->rf = as_float;
    return;
  case F_INT_OPER:
    o->ri = int_oper(o);
    // An operator without a special shape still gets a routine, so its parent can use it as a Node
    // operand.
    if (!o->ri) o->ri = calc_any;
    o->rf = as_float;
    return;
  case F_FLOAT_OPER:
    o->rf = float_oper(o);
    if (!o->rf) o->rf = f_calc_any;
    o->ri = as_int;
    return;
  }
  // Flags without a case above are served by result type alone, through the general forms.
  switch (o->vtype) {
  case VT_INT: o->ri = calc_any, o->rf = as_float; return;
  case VT_FLOAT: o->rf = f_calc_any, o->ri = as_int; return;
  }
}
