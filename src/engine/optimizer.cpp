// The optimizer of attribute expressions.
#include "engine/optimizer.h"

#include <cstdlib>

#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "engine/frame.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "records/objects.h"
#include "records/model.h"

// A literal of the value of the run-time tree `run` (NULL: the fallback).
static op *literal_of(op *run, uint8_t vtype, int16_t line) {
  op *r = alloc_zeroed<op>();
  r->line = line;
  switch (vtype) {
  case VT_FLOAT: r->flag = F_FLOAT_LIT, r->left.f = run ? f_calculate(run) : 1.0; break;
  case VT_TEXT: {
    r->flag = F_TEXT_LIT;
    r->left.t = t_calc_dup(run);
    if (!r->left.t) r->left.t = xstrdup("");
    break;
  }
  default: r->flag = F_INT_LIT, r->left.i = run ? calculate(run) : 1;
  }
  valtype(r);
  return r;
}

static op *walk(op *o, nattr *a, int *is_constant, int *has_call);

// Instantiates, evaluates and frees the parse-time tree: a literal.
static op *fold(op *o) {
  op *run = i_oper(o);
  op *r = literal_of(run, o->vtype, o->line);
  op_free(run);
  return r;
}

// A tree of literals, constants and operators only: folded by one
// evaluation, as a statement would evaluate it, so that an error in it is
// reported once.
static bool constant_tree(op *o) {
  if (!o) return true;
  switch (o->flag) {
  case F_INT_LIT: case F_FLOAT_LIT: case F_TEXT_LIT: case F_INT_CONST: case F_FLOAT_CONST: case F_TEXT_CONST:
    return true;
  case F_INT_OPER: case F_FLOAT_OPER: case F_TEXT_OPER:
    return is_freeze(o) || (constant_tree(o->left.o) && constant_tree(o->right));
  }
  return false;
}

static expr_item *optimize_items(expr_item *it, nattr *a, int *has_call) {
  return list_copy(it, [a, has_call](expr_item *x) {
    expr_item *c = alloc_zeroed<expr_item>();
    c->line = x->line;
    int k = 0;
    c->expr = walk(x->expr, a, &k, has_call);
    return c;
  });
}

// The element that literal indexes address, or -1: indexes that vary, or
// fail (whose report each evaluation repeats).
static int32_t constant_element(vinst *v, expr_item *index) {
  int n = v->decl->ndims;
  int64_t offset = 0;
  for (int k = 0; k < n; k++, index = index->next) {
    if (!index || !index->expr || index->expr->flag != F_INT_LIT || !v->dimtab) return -1;
    int32_t i = index->expr->left.i;
    if (i < 0 || i >= v->dimtab[k]) return -1;
    offset += int64_t(i) * v->dimtab[n + k];
  }
  return int32_t(offset);
}

static op *optimize_var(op *o, nattr *a) {
  op *r = i_oper(o);   // element bindings and unbound variables as at run time
  if (!r) return nullptr;
  if (r->flag >= F_INT_ARRAY && r->flag <= F_TEXT_ARRAY) {
    array_ref *ar = static_cast<array_ref *>(r->left.p);
    if (ar && ar->target) register_dependency(static_cast<vinst *>(ar->target), a);
  } else if (r->flag >= F_INT_VAR && r->flag <= F_TEXT_VAR) {
    register_dependency(static_cast<vinst *>(r->left.p), a);
  }
  return r;
}

static op *optimize_node(op *o, nattr *a, int *is_constant, int *has_call);

// The attribute a point-list parameter's pairs are optimized for.
static nattr *point_attr;
// The has_call flag that goes with point_attr. Both are statics because the function handed to
// point_list_use captures nothing.
static int *point_has_call;

op *optimize(op *o, nattr *a, int *is_constant, int *has_call) {
  if (o && o->type == DO_VINST) report(MSG_FATAL, load_message(4267, nullptr));
  return walk(o, a, is_constant, has_call);
}

op *optimize_bound(op *o, nattr *a, int *is_constant, int *has_call) {
  return walk(o, a, is_constant, has_call);
}

// Below the attribute's own tree the walk also meets the run-time trees
// bound to parameters.
static op *walk(op *o, nattr *a, int *is_constant, int *has_call) {
  *is_constant = 0;
  if (!o || !depth_enter(o)) return nullptr;
  op *r = optimize_node(o, a, is_constant, has_call);
  depth_leave();
  return r;
}

// A copy of a node whose operands the optimizer replaces: the fast
// routines chosen for the source's operands do not hold for the new ones.
static op *reshaped(op *o) {
  op *r = alloc_zeroed<op>();
  *r = *o;
  r->ri = nullptr;
  r->rf = nullptr;
  return r;
}

static op *optimize_node(op *o, nattr *a, int *is_constant, int *has_call) {
  uint8_t f = o->flag;
  switch (f) {
  case F_INT_LIT: case F_FLOAT_LIT: case F_TEXT_LIT: case F_INT_CONST: case F_FLOAT_CONST: case F_TEXT_CONST:
    *is_constant = 1;
    return i_oper(o);
  case F_INT_VAR: case F_FLOAT_VAR: case F_TEXT_VAR: return optimize_var(o, a);
  case F_INT_ARRAY: case F_FLOAT_ARRAY: case F_TEXT_ARRAY: {
    array_ref *src = static_cast<array_ref *>(o->left.p);
    vinst *v = src ? (src->method == AM_DECL ? static_cast<vdecl *>(src->target)->binding
                                              : static_cast<vinst *>(src->target))
                   : nullptr;
    if (!v) return i_oper(o);   // the unbound fallback
    op *r = reshaped(o);
    r->type = DO_VINST;
    array_ref *ar = alloc_zeroed<array_ref>();
    ar->method = AM_VAR;
    ar->target = v;
    ar->indexes = optimize_items(src->indexes, a, has_call);
    int32_t at = ar->indexes ? constant_element(v, ar->indexes) : -1;
    if (v->decl->ndims == 1) ar->at = at;
    register_dependency(v, a, at);
    r->left.p = ar;
    valtype(r);
    return r;
  }
  case F_INT_USERCALL: case F_FLOAT_USERCALL: case F_TEXT_USERCALL: case F_INT_BUILTIN: case F_FLOAT_BUILTIN: case F_TEXT_BUILTIN: {
    *has_call = 1;
    act *src = static_cast<act *>(o->left.p);
    op *r = reshaped(o);
    act *c = alloc_zeroed<act>();
    c->target = src->target;
    c->type = src->type;
    c->line = src->line;
    c->args = optimize_items(src->args, a, has_call);
    r->left.p = c;
    valtype(r);
    return r;
  }
  case F_INT_OPER: case F_FLOAT_OPER: case F_TEXT_OPER: {
    if (constant_tree(o)) {
      *is_constant = 1;
      return fold(o);
    }
    int lc = 0, rc = 1;
    op *l = walk(o->left.o, a, &lc, has_call);
    op *r = nullptr;
    bool or_rule = lc && l && ((f == F_INT_OPER && o->fn.i == op_or_i && l->left.i != 0) ||
                               (f == F_FLOAT_OPER && o->fn.f == op_or_f &&
                                (l->flag == F_INT_LIT ? l->left.i != 0 : l->left.f != 0.0)));
    if (!or_rule && o->right) r = walk(o->right, a, &rc, has_call);
    op *n = alloc_zeroed<op>();
    n->flag = f;
    n->line = o->line;
    n->fn = o->fn;
    n->left.o = l;
    n->right = r;
    valtype(n);
    if (lc && rc) {
      // Evaluated on the operands already folded, not again from the source.
      *is_constant = 1;
      op *c = literal_of(n, n->vtype, n->line);
      op_free(n);
      return c;
    }
    return n;
  }
  case K_APARAM: {
    aparam *p = o->type == DO_VINST ? nullptr : static_cast<aparam *>(o->left.p);
    if (p && p->kind == AP_EXPR) {
      op *bound = aparam_bound(p);
      if (bound) return walk(bound, a, is_constant, has_call);
      *is_constant = 1;
      op *r = alloc_zeroed<op>();
      r->flag = F_INT_LIT;
      r->line = o->line;
      valtype(r);
      return r;
    }
    if ((p && p->kind == AP_POINTS) || (!p && o->left.p)) {
      point_attr = a;
      point_has_call = has_call;
      return point_list_use(o, [](op *x) {
        int k = 0;
        return walk(x, point_attr, &k, point_has_call);
      });
    }
    op *r = reshaped(o);
    r->left.p = nullptr;   // a translation: the graphics module binds it
    return r;
  }
  }
  report(MSG_FATAL, msg(4269, f));
  return nullptr;
}
