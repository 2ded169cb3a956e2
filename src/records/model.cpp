// Lookups by name and insertion into the declaration lists of a scope.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/hash.h"
#include "base/list.h"
#include "base/memory.h"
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

// A table of records by name: open, probed in turn, at most half full, so
// that an entry costs a few pointers where a map node costs a block.
template <class T> struct name_table {
  T **slots = nullptr;
  size_t cap = 0, count = 0;
  ~name_table() { std::free(slots); }

  T **at(const char *name) const {
    size_t i = name_hash(name) & (cap - 1);
    while (slots[i] && std::strcmp(slots[i]->name, name)) i = (i + 1) & (cap - 1);
    return &slots[i];
  }
  T *get(const char *name) const { return name && cap ? *at(name) : nullptr; }
  // A named record; one of the same name already there stays unless
  // `replace`.
  void put(T *r, bool replace) {
    if (2 * (count + 1) > cap) grow();
    T **a = at(r->name);
    if (!*a) *a = r, count++;
    else if (replace) *a = r;
  }
  void grow() {
    T **old = slots;
    size_t n = cap;
    cap = cap ? 2 * cap : 64;
    slots = static_cast<T **>(xmalloc(cap * sizeof *slots));
    for (size_t i = 0; i < n; i++)
      if (old[i]) *at(old[i]->name) = old[i];
    std::free(old);
  }
};

// The instance's names, which most lookups of a parse reach: its globals
// (the first declared of each name wins), functions and object declarations
// (the last declared wins). Each table follows its list as it grows: globals
// are appended (named as they are added, or never), the others pushed in
// front.
struct name_index {
  name_table<vdecl> globals;
  vdecl *globals_last;
  name_table<fdecl> functions;
  fdecl *functions_first;
  name_table<odecl> objects;
  odecl *objects_first;
};

static name_index *index_of(sim_instance *s) {
  if (!s->names) s->names = new name_index{};
  return s->names;
}

void names_free(sim_instance *s) {
  delete s->names;
  s->names = nullptr;
}

template <class T> static void follow_front(name_table<T> &m, T **first, T *head) {
  std::vector<T *> added;
  for (T *r = head; r && r != *first; r = r->next) added.push_back(r);
  for (size_t i = added.size(); i-- > 0;)
    if (added[i]->name) m.put(added[i], true);
  *first = head;
}

static vdecl *find_global(sim_instance *s, const char *name) {
  name_index *x = index_of(s);
  for (vdecl *v = x->globals_last ? x->globals_last->next : s->vars; v; v = v->next) {
    if (v->name) x->globals.put(v, false);
    x->globals_last = v;
  }
  return x->globals.get(name);
}

fdecl *find_function(sim_instance *s, const char *name) {
  name_index *x = index_of(s);
  follow_front(x->functions, &x->functions_first, s->functions);
  return x->functions.get(name);
}

// The variables of one scope: through the index for the instance's.
static vdecl *vars_find(scope *s, const char *name) {
  if (s->kind == SCOPE_SIM) return find_global(reinterpret_cast<sim_instance *>(s), name);
  return find_in(s->vars, name);
}

vdecl *find_var(scope *s, const char *name) {
  for (; s; s = s->parent)
    if (vdecl *v = vars_find(s, name)) return v;
  return nullptr;
}

aparam *find_aparam(scope *s, const char *name) {
  if (!s || s->kind != SCOPE_OBJECT) return nullptr;
  return find_in(s->aparams(), name);
}

bool is_var(scope *s, const char *name) {
  for (; s; s = s->parent)
    if (vars_find(s, name) || find_aparam(s, name)) return true;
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
  if (!s || !s->parent) return nullptr;
  sim_instance *sim = reinterpret_cast<sim_instance *>(s->parent);
  name_index *x = index_of(sim);
  follow_front(x->objects, &x->objects_first, sim->objects);
  return x->objects.get(name);
}

bool name_in_use(scope *s, const char *name) {
  for (; s; s = s->parent) {
    if (vars_find(s, name) || find_in(s->consts, name)) return true;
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
  vdecl *param = s->params();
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
