// Instantiation: expression trees, call records and statement lists copied
// with the bindings of the moment (for a call of a function that keeps its
// body copied, an object use, an item, eval, a function's run form), and a
// copied body's parameters and locals.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "engine/executor.h"
#include "engine/frame.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "records/objects.h"

// Operator chains grow to the left as long as the source is; a tree deeper
// than this is refused so that neither copying nor evaluating it can
// exhaust the stack.
enum { EXPR_MAX_DEPTH = 4000 };

// The depth of the expression being copied or evaluated.
static struct {
  int tree_depth;
  bool depth_reported;
} inst;

static op *literal(uint8_t vt, int16_t line) {
  op *r = alloc_zeroed<op>();
  r->type = DO_VINST;
  r->line = line;
  r->flag = vt;
  if (vt == VT_TEXT) r->left.t = xstrdup("");
  valtype(r);
  return r;
}

static op *int_literal(int32_t v, int16_t line) {
  op *r = literal(VT_INT, line);
  r->left.i = v;
  return r;
}

// A variable used before its run-time variable exists (a global read by
// the initialiser of an earlier global, through a function) reads as the
// evaluator's fallback value.
static op *unbound(op *o, const vdecl *d) {
  report(MSG_ERROR, format("Error(line %d): Variable %s is used before it exists.", o->line,
                           d && d->name ? d->name : ""));
  uint8_t vt = vt_of(o->flag);
  if (!vt) vt = VT_INT;
  op *r = literal(vt, o->line);
  if (vt == VT_INT) r->left.i = 1;
  else if (vt == VT_FLOAT) r->left.f = 1.0;
  return r;
}

static expr_item *copy_items(expr_item *it) {
  return list_copy(it, [](expr_item *x) {
    expr_item *c = alloc_zeroed<expr_item>();
    c->line = x->line;
    c->expr = i_oper(x->expr);
    return c;
  });
}

// The uses of a scalar bound to an array element: an element access whose
// indexes were fixed when the binding was made.
static op *element_use(op *o, array_ref *eb) {
  array_ref *ar = alloc_zeroed<array_ref>();
  ar->method = AM_VAR;
  ar->target = eb->target;
  ar->indexes = copy_items(eb->indexes);
  op *r = alloc_zeroed<op>();
  r->type = DO_VINST;
  r->line = o->line;
  r->flag = uint8_t(o->flag + 8);
  r->left.p = ar;
  valtype(r);
  return r;
}

static op *frozen(op *o) {
  op *inner = i_oper(o->left.o);
  op *r = nullptr;
  if (o->fn.i == op_freeze_i) r = int_literal(inner ? calculate(inner) : 1, o->line);
  else if (o->fn.f == op_freeze_f) {
    r = literal(VT_FLOAT, o->line);
    r->left.f = inner ? f_calculate(inner) : 1.0;
  } else {
    r = literal(VT_TEXT, o->line);
    char *t = t_calc_dup(inner);
    if (t) std::free(r->left.t), r->left.t = t;
  }
  op_free(inner);
  return r;
}

static bool is_literal(const op *o) { return o->flag >= F_INT_LIT && o->flag <= F_TEXT_LIT; }

// Operators over literals become literals: a use of an object inside its
// own use that counts an argument down would otherwise copy and evaluate a
// longer tree at every level. The tree is no deeper than i_oper allows.
static op *fold_literals(op *o) {
  if (!o || !is_oper_flag(o->flag)) return o;
  o->left.o = fold_literals(o->left.o);
  o->right = fold_literals(o->right);
  if (!o->left.o || !is_literal(o->left.o) || (o->right && !is_literal(o->right))) return o;
  op *r = literal(o->vtype == VT_FLOAT || o->vtype == VT_TEXT ? o->vtype : uint8_t(VT_INT), o->line);
  if (r->flag == VT_FLOAT) r->left.f = f_calculate(o);
  else if (r->flag == VT_INT) r->left.i = calculate(o);
  else if (char *t = t_calc_dup(o)) std::free(r->left.t), r->left.t = t;
  op_specialize(r);
  op_free(o);
  return r;
}

op *bound_copy(op *o) { return fold_literals(i_oper(o)); }

bool depth_enter(op *o) {
  if (inst.tree_depth >= EXPR_MAX_DEPTH) {
    if (!inst.depth_reported)
      report(MSG_ERROR, format("Error(line %d): Expression nested too deeply.", int(o->line)));
    inst.depth_reported = true;
    return false;
  }
  inst.tree_depth++;
  return true;
}

void depth_leave() {
  if (--inst.tree_depth == 0) inst.depth_reported = false;
}

static op *i_node(op *o);

op *point_list_use(op *o, op *(*copy)(op *)) {
  // The pairs of a run-time reference, or those its parameter is bound to.
  std::vector<op *> from;
  if (o->type == DO_VINST) {
    auto *src = static_cast<point_list_ref *>(o->left.p);
    from.assign(src->pairs, src->pairs + 2 * size_t(src->npoints));
  } else {
    auto *p = static_cast<aparam *>(o->left.p);
    int32_t n = 0;
    for (point_item *q = p->bound.point_list(); q && n < p->bound_npoints; q = q->next, n++) {
      from.push_back(q->x);
      from.push_back(q->y);
    }
  }
  op *r = alloc_zeroed<op>();
  r->type = DO_VINST;
  r->line = o->line;
  r->flag = K_APARAM;
  point_list_ref *pl = alloc_zeroed<point_list_ref>();
  pl->npoints = int32_t(from.size() / 2);
  pl->pairs = from.empty() ? nullptr : static_cast<op **>(xmalloc(from.size() * sizeof(op *)));
  for (size_t i = 0; i < from.size(); i++) pl->pairs[i] = from[i] ? copy(from[i]) : nullptr;
  r->left.p = pl;
  valtype(r);
  return r;
}

op *i_oper(op *o) {
  if (!o) return nullptr;
  if (!depth_enter(o)) return nullptr;
  op *r = i_node(o);
  depth_leave();
  return r;
}

static op *i_node(op *o) {
  uint8_t f = o->flag;
  if (is_freeze(o)) return frozen(o);
  if (f == K_APARAM && o->type == DO_VINST && o->left.p) return point_list_use(o, i_oper);
  if (f == K_APARAM && o->type != DO_VINST) {
    aparam *p = static_cast<aparam *>(o->left.p);
    if (p && p->kind == AP_EXPR) {
      op *bound = aparam_bound(p);
      return bound ? i_oper(bound) : int_literal(0, o->line);
    }
    if (p && p->kind == AP_POINTS) return point_list_use(o, i_oper);
  }
  op *r = alloc_zeroed<op>();
  r->type = DO_VINST;
  r->line = o->line;
  r->flag = f;
  switch (f) {
  case F_INT_LIT: case F_FLOAT_LIT: r->left = o->left; break;
  case F_TEXT_LIT: r->left.t = xstrdup(o->left.t ? o->left.t : ""); break;
  case F_INT_CONST: case F_FLOAT_CONST: case F_TEXT_CONST: {
    constdecl *c = static_cast<constdecl *>(o->left.p);
    r->flag = uint8_t(f - K_CONST + K_LITERAL);
    if (f == F_TEXT_CONST) r->left.t = xstrdup(c->value.t ? c->value.t : "");
    else if (f == F_FLOAT_CONST) r->left.f = c->type == VT_INT ? c->value.i : c->value.f;
    else r->left.i = c->type == VT_FLOAT ? f2i(c->value.f) : c->value.i;
    break;
  }
  case F_INT_VAR: case F_FLOAT_VAR: case F_TEXT_VAR:
    if (o->type == DO_VINST) r->left = o->left;
    else {
      vdecl *d = static_cast<vdecl *>(o->left.p);
      delete r;
      if (d->elem_binding) return element_use(o, static_cast<array_ref *>(d->elem_binding));
      if (!d->binding) return unbound(o, d);
      r = alloc_zeroed<op>();
      *r = *o;
      r->type = DO_VINST;
      r->left.p = d->binding;
    }
    break;
  case F_INT_ARRAY: case F_FLOAT_ARRAY: case F_TEXT_ARRAY: {
    array_ref *src = static_cast<array_ref *>(o->left.p);
    if (!src) break;
    void *target = src->target;
    vdecl *d = nullptr;
    if (src->method == AM_DECL) {
      d = static_cast<vdecl *>(target);
      target = d->binding;
      if (!target) {
        delete r;
        return unbound(o, d);
      }
    }
    array_ref *ar = alloc_zeroed<array_ref>();
    ar->method = AM_VAR;
    ar->target = target;
    ar->indexes = copy_items(src->indexes);
    r->left.p = ar;
    break;
  }
  case F_INT_USERCALL: case F_FLOAT_USERCALL: case F_TEXT_USERCALL: case F_INT_BUILTIN: case F_FLOAT_BUILTIN: case F_TEXT_BUILTIN:
    r->left.p = i_action(static_cast<act *>(o->left.p));
    break;
  case F_INT_OPER: case F_FLOAT_OPER: case F_TEXT_OPER:
    r->fn = o->fn;
    r->left.o = i_oper(o->left.o);
    if (o->fn.i == l_ass && o->left.o && o->left.o->flag == K_APARAM && r->left.o) {
      // An assignment to an attribute parameter takes the kind of what the
      // parameter turned out to be.
      switch (r->left.o->vtype) {
      case VT_INT: r->flag = F_INT_OPER, r->fn.i = l_ass; break;
      case VT_FLOAT: r->flag = F_FLOAT_OPER, r->fn.f = r_ass; break;
      case VT_TEXT: r->flag = F_TEXT_OPER, r->fn.t = t_ass; break;
      default: r->flag = F_INT_OPER, r->fn.i = nullptr;
      }
    }
    r->right = i_oper(o->right);
    break;
  case K_APARAM:
    break;  // point lists and translations: the graphics module binds them
  default:
    report(MSG_ERROR, msg(4255, f));
    delete r;
    return nullptr;
  }
  valtype(r);
  op_specialize(r);
  return r;
}

// The run-time copy of an object use borrows the statement's values: the
// use binds them to the declaration's attribute parameters, and the
// optimizer and i_oper then read them as the parse-time trees they are.
static obj_arg *copy_obj_arg(obj_arg *a) {
  obj_arg *c = alloc_zeroed<obj_arg>();
  c->kind = a->kind;
  c->name = xstrdup(a->name);
  c->npoints = a->npoints;
  c->value = a->value;
  c->borrowed = 1;
  return c;
}

act *i_action(act *a) {
  if (!a) return nullptr;
  act *c = alloc_zeroed<act>();
  c->target = a->target;
  c->line = a->line;
  c->type = a->type;
  if (a->type == ACT_OBJECT) {
    c->args = reinterpret_cast<expr_item *>(
        list_copy(reinterpret_cast<obj_arg *>(a->args), copy_obj_arg));
    return c;
  }
  if (!is_call_flag(a->type))
    report(MSG_ERROR, "Internal error: Unknown old_act->type in i_action");
  c->args = copy_items(a->args);
  return c;
}

// The executor's order: a control record, then a call, then an expression.
static uint8_t statement_kind(const action *c) {
  if (c->body && c->body->routine() == if_routine) {
    op *cond = c->body->cond();
    return cond && cond->vtype == VT_INT && cond->ri ? uint8_t(ST_IF_INT) : uint8_t(ST_IF);
  }
  if (c->body && c->body->routine()) return ST_CONTROL;
  if (c->retexpr()) return ST_RETURN;
  if (!c->expr()) return ST_ANY;
  if (c->expr()->vtype == VT_INT && c->expr()->ri) return ST_INT_EXPR;
  if (c->expr()->vtype == VT_FLOAT && c->expr()->rf) return ST_FLOAT_EXPR;
  return ST_ANY;
}

static action *copy_action(action *list, frame *f) {
  action *c = alloc_zeroed<action>();
  c->frame = f;
  if (list->call()) c->call_slot() = i_action(list->call());
  else if (list->expr()) c->expr_slot() = i_oper(list->expr());
  else if (list->retexpr()) c->retexpr_slot() = i_oper(list->retexpr());
  else if (list->window()) c->window_slot() = list->window();
  else if (list->gobject()) c->gobject_slot() = list->gobject();
  else if (list->inputarea()) c->inputarea_slot() = list->inputarea();
  c->body = copy_actions(list->body, f);
  if (list->what == AW_CONTROL) {
    c->cond_slot() = i_oper(list->cond());
    c->routine_slot() = control_for(list->routine(), c->cond());
  }
  c->kind = statement_kind(c);
  return c;
}

action *copy_actions(action *list, frame *f) {
  return list_copy(list, [f](action *a) { return copy_action(a, f); });
}

action *run_form_of(action *list) {
  // Made once for every later call: a copy under way that called the
  // function (a `#` value) must not count its depth against this one.
  int outer_depth = inst.tree_depth;
  inst.tree_depth = 0;
  action *first = nullptr, *last = nullptr;
  while (list) {
    action *n = list->next;
    list_append(first, last, copy_action(list, nullptr));
    remove_at(list);
    action_list_free(list, 1);
    list = n;
  }
  inst.tree_depth = outer_depth;
  return first;
}

void locals_start(frame *f) {
  f->locals = alloc_zeroed<vinst>();
  init_list(f->locals);
}

void locals_add(frame *f, vinst *v) { place_next(f->locals, v); }

static const char *name_of(const char *n) { return n ? n : ""; }

static void held_free(frame *f) {
  if (f->held != f->held_inline) std::free(f->held);
  f->held = nullptr;
  f->nheld = 0;
}

// Each declaration's binding and element binding, kept for the end of the
// call.
static void save_bindings(fdecl *fn, frame *f) {
  uint32_t n = 0;
  for (vdecl *d = fn->vars; d; d = d->next) n++;
  f->held = n <= FRAME_HELD_INLINE ? f->held_inline
                                   : static_cast<holding *>(xmalloc(n * sizeof(holding)));
  f->nheld = n;
  holding *h = f->held;
  for (vdecl *d = fn->vars; d; d = d->next, h++) {
    *h = {d->binding, d->elem_binding};
    d->elem_binding = nullptr;
  }
}

// A scalar formal bound to an array element: every index is evaluated now,
// in the caller's terms, and kept as a literal.
static array_ref *element_binding(vinst *array, expr_item *index) {
  array_ref *ar = alloc_zeroed<array_ref>();
  ar->method = AM_VAR;
  ar->target = array;
  expr_item *last = nullptr;
  for (; index; index = index->next) {
    expr_item *c = alloc_zeroed<expr_item>();
    c->line = index->line;
    c->expr = int_literal(calculate(index->expr), index->line);
    if (last) place_next(last, c);
    else init_list(c), ar->indexes = c;
    last = c;
  }
  return ar;
}

static const int ref_var_msg[] = {4259, 4260, 4261};
static const int ref_array_msg[] = {4262, 4263, 4264};

// Binds one by-reference formal; false stops the binding.
static bool bind_ref(fdecl *fn, vdecl *d, expr_item *actual) {
  op *a = actual->expr;
  uint8_t f = a ? a->flag : 0;
  if (f >= 9 && f <= 11) {
    if (d->type != f - 8) {
      report(MSG_ERROR, msg(ref_var_msg[f - 9], name_of(d->name), name_of(fn->name)));
      return false;
    }
    d->binding = static_cast<vinst *>(a->left.p);
    return true;
  }
  if (f >= 17 && f <= 19 && a->left.p) {
    array_ref *ar = static_cast<array_ref *>(a->left.p);
    vinst *v = static_cast<vinst *>(ar->target);
    if (d->type == f) {
      if (d->ndims != v->decl->ndims)
        report_line(actual, format("Actual array parameter '%s' does not match dimension of "
                                   "formal parameter '%s' in function '%s'.",
                                   name_of(v->decl->name), name_of(d->name), name_of(fn->name)));
      else d->binding = v;
      return true;
    }
    if (d->type == f - 16) {
      d->elem_binding = element_binding(v, ar->indexes);
      return true;
    }
    report(MSG_ERROR, msg(ref_array_msg[f - 17], name_of(d->name), name_of(fn->name)));
    return false;
  }
  report(MSG_ERROR, msg(4265, name_of(fn->name)));
  return false;
}

// The actual's value, in the caller's terms, into the formal's record.
static bool bind_value(frame *f, vdecl *d, expr_item *actual) {
  if (d->type < VT_INT || d->type > VT_TEXT) {
    report(MSG_ERROR, msg(4266, d->type));
    return false;
  }
  vinst *v = vinst_create(d);
  locals_add(f, v);
  d->binding = v;
  op *a = actual->expr;
  if (!a) return true;
  if (d->type == VT_INT) v->value.i = calculate(a);
  else if (d->type == VT_FLOAT) v->value.f = f_calculate(a);
  else if (char *t = t_calc_dup(a)) std::free(v->value.t), v->value.t = t;
  return true;
}

// Binds the parameters and makes the locals; false when binding stopped.
static bool bind_all(fdecl *fn, expr_item *args, frame *f) {
  expr_item *actual = args;
  for (formal *fm = fn->formals; fm; fm = fm->next, actual = actual->next) {
    if (!actual) {
      report(MSG_ERROR, msg(4258, name_of(fn->name)));
      return false;
    }
    vdecl *d = fm->decl;
    if (!(fm->byref ? bind_ref(fn, d, actual) : bind_value(f, d, actual))) return false;
  }
  for (vdecl *d = fn->vars; d && d != fn->first_param; d = d->next)
    if (vinst *v = vinst_create(d)) {
      locals_add(f, v);
      d->binding = v;
    }
  return true;
}

void i_function(fdecl *fn, expr_item *args, frame *f) {
  locals_start(f);
  save_bindings(fn, f);
  if (bind_all(fn, args, f)) f->body = copy_actions(fn->body, f);
}

static void free_elem_binding(void *p) {
  array_ref *ar = static_cast<array_ref *>(p);
  if (!ar) return;
  list_free(ar->indexes, [](expr_item *it) {
    op_free(it->expr);
    delete it;
  });
  delete ar;
}

void frame_locals_free(frame *f) {
  vinst *sentinel = f->locals;
  if (!sentinel) return;
  vinst *v = sentinel->next;
  remove_at(sentinel);
  list_drop(v, vinst_free);
  delete sentinel;
  f->locals = nullptr;
}

static void bindings_restore(frame *f) {
  holding *h = f->held, *end = h + f->nheld;
  for (vdecl *d = f->owner->vars; d && h < end; d = d->next, h++) {
    if (d->elem_binding) free_elem_binding(d->elem_binding);
    d->binding = static_cast<vinst *>(h->held);
    d->elem_binding = h->held_elem;
  }
}

void frame_end(frame *f) {
  frame_items_end(f);
  frame_locals_free(f);
  action_list_free(f->body, 0);
  f->body = nullptr;
  if (f->owner->kind == SCOPE_FUNCTION) bindings_restore(f);
  held_free(f);
}

// A program released mid-run: nothing is restored; the element bindings the
// holding items kept belong to the outer frames being released as well.
void frame_release(frame *f) {
  if (run_form_frame(f)) return run_form_release(f);
  for (uint32_t k = 0; k < f->nheld; k++) free_elem_binding(f->held[k].held_elem);
  held_free(f);
  frame_locals_free(f);
  action_list_free(f->body, 0);
  f->body = nullptr;
  frame_items_free(f);
}

void elem_binding_free(vdecl *d) {
  free_elem_binding(d->elem_binding);
  d->elem_binding = nullptr;
}
