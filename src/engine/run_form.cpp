// The run form of a function: its body compiled once, at its first call
// after the globals exist, into statements that every later call runs.
//
// Each local and parameter gets one run-time variable for good, which the
// run form reads directly (its declaration's binding stays on it, so that
// names resolve to it too). A call keeps in its frame the values these
// variables held (those of an outer call of the same function), gives them
// fresh values and puts the old ones back when it ends. That is exact only
// while nothing but the running call reads the variables: a function whose
// variables something else could hold (an item or object use made in it,
// eval, a by-reference argument or parameter, a `#` value taken per call)
// or whose variables are not plain scalars keeps its body copied per call.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/list.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "engine/executor.h"
#include "engine/eval.h"
#include "engine/frame.h"
#include "engine/vinst.h"
#include "records/builtin.h"
#include "records/operators.h"
#include "records/pool.h"
#include "records/release.h"

// The copier refuses deeper trees each time it meets them; such a body
// stays with the copier so that the report comes as often as it did.
enum { TREE_MAX_DEPTH = 4000 };

static bool items_fit(expr_item *it, int depth, const void *eval);

// Whether a tree reads only variables that exist now and nothing that a
// copy would fix per call.
static bool tree_fits(op *o, int depth, const void *eval) {
  if (!o) return true;
  if (depth >= TREE_MAX_DEPTH) return false;
  uint8_t f = o->flag;
  if (is_oper_flag(f))
    return !is_freeze(o) && tree_fits(o->left.o, depth + 1, eval) && tree_fits(o->right, depth + 1, eval);
  if (is_var_flag(f)) {
    if (o->type == DO_VINST) return true;
    vdecl *d = static_cast<vdecl *>(o->left.p);
    return d->binding && !d->elem_binding;
  }
  if (is_array_flag(f)) {
    auto *ar = static_cast<array_ref *>(o->left.p);
    if (!ar) return true;
    if (ar->method == AM_DECL && !static_cast<vdecl *>(ar->target)->binding) return false;
    return items_fit(ar->indexes, depth + 1, eval);
  }
  if (is_call_flag(f)) {
    act *c = static_cast<act *>(o->left.p);
    if (!c) return true;
    if (is_usercall_flag(f) && static_cast<fdecl *>(c->target)->first_byref) return false;
    if (is_builtin_flag(f) && c->target == eval) return false;
    return items_fit(c->args, depth + 1, eval);
  }
  return f <= F_TEXT_CONST;   // literals and constants; attribute parameters not
}

static bool items_fit(expr_item *it, int depth, const void *eval) {
  for (; it; it = it->next)
    if (!tree_fits(it->expr, depth, eval)) return false;
  return true;
}

static bool call_fits(act *c, const void *eval) {
  if (!c) return true;
  if (c->type == ACT_OBJECT) return false;
  op o{};
  o.flag = c->type;
  o.left.p = c;
  return tree_fits(&o, 0, eval);
}

// `eval` is the built-in's routine: the statements it runs may make items.
static bool actions_fit(action *a, const void *eval) {
  for (; a; a = a->next) {
    if (a->window() || a->gobject() || a->inputarea()) return false;
    if (!call_fits(a->call(), eval) || !tree_fits(a->expr(), 0, eval) ||
        !tree_fits(a->cond(), 0, eval) || !tree_fits(a->retexpr(), 0, eval) ||
        !actions_fit(a->body, eval))
      return false;
  }
  return true;
}

static bool variables_fit(fdecl *fn) {
  for (formal *fm = fn->formals; fm; fm = fm->next)
    if (fm->byref || !vinst_renewable(fm->decl)) return false;
  for (vdecl *d = fn->vars; d; d = d->next)
    if (d->binding || !(vinst_renewable(d) || (d->type >= VT_INT && d->type <= VT_TEXT) ||
                        is_array_flag(d->type)))
      return false;
  return true;
}

// A variable's record before its first call: nothing is evaluated for it
// until a call makes its value.
static vinst *record_of(vdecl *d) {
  vinst *v = alloc_zeroed<vinst>();
  init_list(v);
  v->decl = d;
  if (d->type == VT_TEXT) v->value.t = xstrdup("");
  return v;
}

// A return of an integer function: the executor need not look the function
// up to know where its value goes.
static void returns_mark(action *a, uint8_t rettype) {
  for (; a; a = a->next) {
    if (a->kind == ST_RETURN && rettype == VT_INT) a->kind = ST_INT_RETURN;
    returns_mark(a->body, rettype);
  }
}

static void choose_form(fdecl *fn) {
  fn->form = FORM_COPY;
  if (!variables_fit(fn)) return;
  for (vdecl *d = fn->vars; d; d = d->next) d->binding = record_of(d);
  const builtin_entry *eval = builtin_lookup("eval");
  if (!actions_fit(fn->body, eval ? reinterpret_cast<void *>(eval->int_fn) : nullptr)) {
    for (vdecl *d = fn->vars; d; d = d->next) vinst_free(d->binding), d->binding = nullptr;
    return;
  }
  uint32_t n = 0, k = 0;
  for (vdecl *d = fn->vars; d; d = d->next) n++;
  fn->records = static_cast<vinst **>(xmalloc((n ? n : 1) * sizeof(vinst *)));
  for (formal *fm = fn->formals; fm; fm = fm->next) fn->records[k++] = fm->decl->binding;
  fn->nformals = k;
  bool plain = true;
  for (vdecl *d = fn->vars; d; d = d->next) {
    bool is_formal = false;
    for (formal *fm = fn->formals; fm; fm = fm->next) is_formal |= fm->decl == d;
    if (!is_formal) fn->records[k++] = d->binding;
    plain &= vinst_renewable(d) && d->type != VT_TEXT;
  }
  fn->nvars = k;
  fn->plain_vars = plain;
  fn->one_scalar = plain && k == 1 && fn->nformals == 1 ? fn->records[0]->decl->type : 0;
  fn->form = FORM_RUN;
  fn->run = run_form_of(fn->body);
  returns_mark(fn->run, fn->rettype);
  fn->body = nullptr;
}

bool run_form_chosen(fdecl *fn) {
  if (fn->form == FORM_UNCHOSEN) choose_form(fn);
  return fn->form == FORM_RUN;
}

enum { ACTUALS_INLINE = 8 };

// The actuals in the caller's terms, before this call's values replace the
// ones they may read; false (reported) when one is missing.
static bool actuals(fdecl *fn, expr_item *args, slot *out) {
  expr_item *actual = args;
  vinst *const *v = fn->records;
  for (uint32_t k = 0, n = fn->nformals; k < n; k++, actual = actual->next) {
    if (!actual) {
      report(MSG_ERROR, msg(4258, fn->name ? fn->name : ""));
      for (uint32_t j = 0; j < k; j++)
        if (fn->records[j]->decl->type == VT_TEXT) std::free(out[j].t);
      return false;
    }
    out[k] = actual_value(v[k]->decl->type, actual->expr);
  }
  return true;
}

static holding *holdings(frame *f, uint32_t n) {
  f->held = n <= FRAME_HELD_INLINE ? f->held_inline
                                   : static_cast<holding *>(xmalloc(n * sizeof(holding)));
  f->nheld = n;
  return f->held;
}

// What a variable made by its declaration (an initial value, an array)
// holds: swapped between its record and the one a call makes, so that the
// run form's references to the record stay.
static void contents_swap(vinst *a, vinst *b) {
  std::swap(a->value, b->value);
  std::swap(a->dimtab, b->dimtab);
  std::swap(a->text_len, b->text_len);
  std::swap(a->text_room, b->text_room);
}

static bool made(const vinst *v) { return !vinst_renewable(v->decl); }

static void value_keep(vinst *v, holding *h) {
  h->held = v->value.p;
  h->held_elem = reinterpret_cast<void *>(uintptr_t(v->text_len) | uintptr_t(v->text_room) << 32);
  v->text_len = v->text_room = 0;
}

static void value_back(vinst *v, const holding *h) {
  if (v->decl->type == VT_TEXT) std::free(v->value.t);
  v->value.p = h->held;
  uintptr_t lens = reinterpret_cast<uintptr_t>(h->held_elem);
  v->text_len = uint32_t(lens);
  v->text_room = uint32_t(lens >> 32);
}

// Texts, initial values and arrays: each local is made in declaration
// order, after the parameters, as a copied body makes them.
// An initial value may call anything, a release of the program included:
// the frame counts only the holdings made so far.
__attribute__((noinline)) static void values_start_any(fdecl *fn, frame *f, const slot *given) {
  holding *h = f->held;
  vinst *const *v = fn->records;
  uint32_t k = 0;
  for (; k < fn->nformals; k++) value_keep(v[k], &h[k]), v[k]->value = given[k];
  f->nheld = k;
  for (; k < fn->nvars; k++, f->nheld = k) {
    if (!made(v[k])) {
      value_keep(v[k], &h[k]);
      v[k]->value.f = 0.0;
      if (v[k]->decl->type == VT_TEXT) v[k]->value.t = xstrdup("");
      continue;
    }
    vinst *fresh = vinst_create(v[k]->decl);
    h[k] = {fresh, nullptr};
    if (fresh) contents_swap(fresh, v[k]);
  }
}

__attribute__((noinline)) static void values_end_any(fdecl *fn, const holding *h) {
  vinst *const *v = fn->records;
  for (uint32_t k = 0; k < fn->nvars; k++) {
    if (k < fn->nformals || !made(v[k])) {
      value_back(v[k], &h[k]);
    } else if (vinst *old = static_cast<vinst *>(h[k].held)) {
      contents_swap(old, v[k]);
      vinst_free(old);
    }
  }
}

static inline void values_start(fdecl *fn, frame *f, const slot *given) {
  holding *h = holdings(f, fn->nvars);
  if (!fn->plain_vars) return values_start_any(fn, f, given);
  uint32_t nformals = fn->nformals, n = fn->nvars;
  vinst *const *v = fn->records;
  uint32_t k = 0;
  for (; k < nformals; k++) {
    vinst *r = v[k];
    h[k].held = r->value.p;
    r->value = given[k];
  }
  for (; k < n; k++) {
    vinst *r = v[k];
    h[k].held = r->value.p;
    r->value.f = 0.0;
  }
}

static inline void values_end(fdecl *fn, frame *f) {
  const holding *h = f->held;
  if (!fn->plain_vars) {
    values_end_any(fn, h);
  } else {
    vinst *const *v = fn->records;
    for (uint32_t k = 0, n = fn->nvars; k < n; k++) v[k]->value.p = h[k].held;
  }
  if (f->held != f->held_inline) std::free(f->held);
}

bool run_form_enter(fdecl *fn, expr_item *args, frame *f) {
  slot inline_given[ACTUALS_INLINE];
  slot *given = fn->nformals <= ACTUALS_INLINE
                    ? inline_given : static_cast<slot *>(xmalloc(fn->nformals * sizeof(slot)));
  bool bound = actuals(fn, args, given);
  if (bound) values_start(fn, f, given);
  if (given != inline_given) std::free(given);
  return bound;
}

void run_form_leave(fdecl *fn, frame *f) { values_end(fn, f); }

bool run_form_frame(const frame *f) {
  return f->owner->kind == SCOPE_FUNCTION && reinterpret_cast<fdecl *>(f->owner)->form == FORM_RUN;
}

void run_form_release(frame *f) {
  fdecl *fn = reinterpret_cast<fdecl *>(f->owner);
  for (uint32_t k = 0; k < f->nheld; k++) {
    vinst *v = fn->records[k];
    if (k >= fn->nformals && made(v)) vinst_free(static_cast<vinst *>(f->held[k].held));
    else if (v->decl->type == VT_TEXT) std::free(f->held[k].held);
  }
  if (f->held != f->held_inline) std::free(f->held);
  f->held = nullptr;
  f->nheld = 0;
  frame_items_free(f);
}

void run_form_free(fdecl *fn) {
  if (fn->form != FORM_RUN) return;
  action_list_free(fn->run, 0);
  fn->run = nullptr;
  for (vdecl *d = fn->vars; d; d = d->next) vinst_free(d->binding), d->binding = nullptr;
  std::free(fn->records);
  fn->records = nullptr;
}
