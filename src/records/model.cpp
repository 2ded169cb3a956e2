// Lookups by name and insertion into the declaration lists of a scope.
#include <cstring>

#include "base/list.h"
#include "records/model.h"

// Finds declarations by name and links new ones into their scope. The lookups for variables and
// constants walk from a scope through its parents and return the first match, so an inner name
// hides an outer one. They can treat programs, functions and objects alike because these begin
// with the same members. The add functions keep the order of the variable list, which the parser
// and the lookups share.
sim_instance *current_sim;

static bool same(const char *a, const char *b) { return a && b && !std::strcmp(a, b); }

template <class T> static T *find_in(T *list, const char *name) {
  for (; list; list = list->next)
    if (same(list->name, name)) return list;
  return nullptr;
}

vdecl *find_var(scope *s, const char *name) {
  for (; s; s = s->parent)
    if (vdecl *v = find_in(s->vars, name)) return v;
  return nullptr;
}

aparam *find_aparam(scope *s, const char *name) {
  // The kind test must come first: in a function first_param points to a vdecl, and the cast below
  // would be wrong.
  if (!s || s->kind != SCOPE_OBJECT) return nullptr;
  return find_in(static_cast<aparam *>(s->first_param), name);
}

bool is_var(scope *s, const char *name) {
  // Attribute parameters are checked at each level, though only object scopes can have them.
  for (; s; s = s->parent)
    if (find_in(s->vars, name) || find_aparam(s, name)) return true;
  return false;
}

constdecl *find_const(scope *s, const char *name) {
  for (; s; s = s->parent)
    if (constdecl *c = find_in(s->consts, name)) return c;
  return nullptr;
}

fdecl *find_function(fdecl *list, const char *name) { return find_in(list, name); }

uint8_t aparam_kind(odecl *o, const char *name) {
  aparam *p = find_aparam(as_scope(o), name);
  return p ? p->kind : 0;
}

odecl *find_object(scope *s, const char *name) {
  // The parent is read as the program, so s has to be a function or object declared directly in
  // it. The program itself has no parent and gets null.
  if (!s || !s->parent) return nullptr;
  return find_in(reinterpret_cast<sim_instance *>(s->parent)->objects, name);
}

bool name_in_use(scope *s, const char *name) {
  for (; s; s = s->parent) {
    if (find_in(s->vars, name) || find_in(s->consts, name)) return true;
    if (find_object(s, name)) return true;
  }
  return false;
}

uint8_t var_opcode(const vdecl *v) {
  // Scalars are shifted into the variable opcodes, while an array's type is already its opcode.
  if (v->type >= VT_INT && v->type <= VT_TEXT) return K_VAR + v->type;
  if (is_array_flag(v->type)) return v->type;
  return 0;
}

uint8_t const_opcode(const constdecl *c) {
  return c->type >= VT_INT && c->type <= VT_TEXT ? K_CONST + c->type : 0;
}

// Globals and object locals are appended; function locals go before the
// parameters, after the last local.
void add_var(scope *s, vdecl *v) {
  vdecl *param = s->kind == SCOPE_FUNCTION ? static_cast<vdecl *>(s->first_param) : nullptr;
  // With parameter a and locals x and y, the list becomes x, y, a: x goes in front of a, and y
  // then goes after last_local.
  if (s->last_local) place_next(s->last_local, v);
  else if (param) {
    place_prev(param, v);
    if (s->vars == param) s->vars = v;
  } else if (s->vars) place_next(list_last(s->vars), v);
  else {
    init_list(v);
    s->vars = v;
  }
  s->last_local = v;
}

// By-value parameters go to the head (reverse order); the first
// by-reference one is appended, each further one directly after it.
void add_param(fdecl *f, vdecl *v, bool byref) {
  // For "int a, ref int b, int c" the list grows as a; a, b; c, a, b.
  if (byref && f->first_byref) place_next(f->first_byref, v);
  else if (byref) {
    if (f->vars) place_next(list_last(f->vars), v);
    else init_list(v);
    f->first_byref = v;
  } else if (f->vars) place_prev(f->vars, v);
  else init_list(v);
  // v->next is the old head just when v was put in front of it, and then v becomes the head.
  if (!f->vars || f->vars == v->next) f->vars = v;
  // Follows the head while by-value parameters arrive; an appended by-reference one leaves it
  // unchanged.
  if (!f->first_param || f->vars == v) f->first_param = f->vars;
}
