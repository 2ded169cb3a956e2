// Builders of parse-time records for the engine's unit tests: the program
// model as the parser would leave it, without the parser.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/driver.h"
#include "base/memory.h"
#include "records/action.h"
#include "engine/engine.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/model.h"

namespace build {

// The first record becomes the list through init_list and sets head; later ones go after the last,
// so head keeps naming the first and order is call order.
template <class T> void append(T *&head, T *r) {
  if (!head) init_list(r), head = r;
  else place_next(list_last(head), r);
}

// The flag says what the node is: 1 to 3 a literal, 8 plus the type a variable, 32 plus the return
// type a call, 64 plus the type an operator.
inline op *mk(uint8_t flag, int16_t line = 1) {
  op *o = alloc_zeroed<op>();
  o->type = DO_PARSE;
  o->line = line;
  o->flag = flag;
  return o;
}
// Runs last, once flag and operands are set, since valtype works on the filled node; freeze and
// assign read the vtype of nodes already finished.
inline op *done(op *o) { valtype(o); return o; }
inline op *lit(int32_t v) { op *o = mk(1); o->left.i = v; return done(o); }
inline op *flit(double v) { op *o = mk(2); o->left.f = v; return done(o); }
inline op *tlit(const char *t) { op *o = mk(3); o->left.t = xstrdup(t); return done(o); }
inline op *ref(vdecl *d) { op *o = mk(uint8_t(8 + d->type)); o->left.p = d; return done(o); }

inline expr_item *items(std::initializer_list<op *> ops) {
  expr_item *head = nullptr;
  for (op *x : ops) {
    expr_item *it = alloc_zeroed<expr_item>();
    it->expr = x;
    it->line = x ? x->line : 0;
    append(head, it);
  }
  return head;
}

// a[i][j]; no indexes names the whole array.
inline op *elem(vdecl *d, std::initializer_list<op *> idx) {
  // Here the flag is the array's own type with nothing added, such as 17 for the arrays read
  // through bin_i.
  op *o = mk(d->type);
  array_ref *ar = alloc_zeroed<array_ref>();
  ar->method = AM_DECL;
  ar->target = d;
  ar->indexes = items(idx);
  o->left.p = ar;
  return done(o);
}

inline op *bin_i(op_fn_i fn, op *l, op *r) { op *o = mk(65); o->fn.i = fn; o->left.o = l; o->right = r; return done(o); }
inline op *bin_f(op_fn_f fn, op *l, op *r) { op *o = mk(66); o->fn.f = fn; o->left.o = l; o->right = r; return done(o); }
inline op *freeze(op *x) {
  op *o = mk(uint8_t(64 + x->vtype));
  if (x->vtype == VT_INT) o->fn.i = op_freeze_i;
  else if (x->vtype == VT_FLOAT) o->fn.f = op_freeze_f;
  else o->fn.t = op_freeze_t;
  o->left.o = x;
  return done(o);
}
inline op *assign(op *target, op *value) {
  // A target with vtype 2 gets 66; one above 3 falls back to 65 and, below, to l_ass.
  op *o = mk(uint8_t(64 + (target->vtype <= 3 ? target->vtype : 1)));
  if (target->vtype == VT_FLOAT) o->fn.f = r_ass;
  else if (target->vtype == VT_TEXT) o->fn.t = t_ass;
  else o->fn.i = l_ass;
  o->left.o = target;
  o->right = value;
  return done(o);
}

// The arguments are not checked against the formals, so a test can build a call with too few or
// wrong ones. Only the pointer to f is kept, so a body may call its own function before that body
// is set.
inline act *mkcall(fdecl *f, std::initializer_list<op *> args) {
  act *a = alloc_zeroed<act>();
  a->target = f;
  a->type = uint8_t(32 + f->rettype);
  a->args = items(args);
  return a;
}
inline op *call(fdecl *f, std::initializer_list<op *> args) {
  op *o = mk(uint8_t(32 + f->rettype));
  o->left.p = mkcall(f, args);
  return done(o);
}

// The declaration comes back unlinked: global, local or param puts it into a list. The initialiser
// is a list of one item.
inline vdecl *var(const char *name, uint8_t type, std::initializer_list<op *> dims = {},
                  op *init = nullptr) {
  vdecl *d = alloc_zeroed<vdecl>();
  d->name = xstrdup(name);
  d->type = type;
  d->ndims = uint8_t(dims.size());
  d->dims = items(dims);
  if (init) {
    d->init = alloc_zeroed<init_item>();
    init_list(d->init);
    d->init->expr = init;
  }
  return d;
}

inline vdecl *global(sim_instance *s, vdecl *d) { append(s->vars, d); return d; }

inline fdecl *function(sim_instance *s, const char *name, uint8_t rettype) {
  fdecl *f = alloc_zeroed<fdecl>();
  f->kind = SCOPE_FUNCTION;
  f->name = xstrdup(name);
  f->rettype = rettype;
  f->parent = as_scope(s);
  // New functions go in front, so s->functions names the one made last.
  if (s->functions) place_prev(s->functions, f);
  else init_list(f);
  s->functions = f;
  return f;
}

inline vdecl *local(fdecl *f, vdecl *d) {
  // Locals come before the parameters.
  if (f->first_param) place_prev(static_cast<vdecl *>(f->first_param), d);
  else append(f->vars, d);
  // If the first parameter was the head of vars, the local now stands before it, and the head has
  // to move back. With parameter n made first, adding t gives t, n.
  if (f->vars && f->vars->prev) f->vars = list_first(f->vars);
  return d;
}

inline vdecl *param(fdecl *f, vdecl *d, bool byref) {
  append(f->vars, d);
  // Marks where the parameters begin in vars, which local relies on.
  if (!f->first_param) f->first_param = d;
  formal *fm = alloc_zeroed<formal>();
  fm->decl = d;
  fm->byref = byref;
  append(f->formals, fm);
  return d;
}

inline action *stmt() { return alloc_zeroed<action>(); }
inline action *expr(op *o) { action *a = stmt(); a->expr_slot() = o; return a; }
inline action *ret(op *o) { action *a = stmt(); a->retexpr_slot() = o; return a; }
inline action *callst(fdecl *f, std::initializer_list<op *> args) { action *a = stmt(); a->call_slot() = mkcall(f, args); return a; }

inline action *list(std::initializer_list<action *> as) {
  action *head = nullptr;
  for (action *a : as) append(head, a);
  return head;
}

// Makes two records: the outer statement, whose body is the inner one holding routine, condition
// and body. The outer one is returned, leaving the inner one's next free for an else branch.
inline action *control(control_fn fn, op *cond, action *body) {
  action *c = stmt();
  c->routine_slot() = fn;
  c->cond_slot() = cond;
  c->body = body;
  action *s = stmt();
  s->body = c;
  return s;
}
inline action *if_(op *cond, action *then, action *otherwise = nullptr) {
  action *s = control(if_routine, cond, then);
  // The else branch follows the inner record as its next, so it stays apart from the statements
  // after the if, which follow the outer one.
  if (otherwise) s->body->next = otherwise, otherwise->prev = s->body;
  return s;
}
inline action *while_(op *cond, action *body) { return control(while_routine, cond, body); }

}  // namespace build
