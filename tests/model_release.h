// Releases the parse-time model of a program instance for the tests and the
// fuzz target: the globals, functions, object declarations and unresolved
// references, with the trees and declarations they own.
#pragma once

#include <cstdlib>

#include "engine/list.h"
#include "engine/release.h"
#include "parser/model.h"

namespace model_release {

inline void init_items(init_item *it) {
  list_free(it, [](init_item *x) {
    init_items(x->child);
    op_free(x->expr);
    delete x;
  });
}

inline void expr_items(expr_item *it) {
  list_free(it, [](expr_item *x) {
    op_free(x->expr);
    delete x;
  });
}

inline void vdecls(vdecl *v) {
  list_free(v, [](vdecl *d) {
    init_items(d->init);
    expr_items(d->dims);
    std::free(d->name);
    delete d;
  });
}

inline void consts(constdecl *c) {
  list_free(c, [](constdecl *x) {
    if (x->type == VT_TEXT) std::free(x->value.t);
    std::free(x->name);
    delete x;
  });
}

}  // namespace model_release

inline void release_model(sim_instance *s) {
  using namespace model_release;
  vdecls(s->vars);
  s->vars = s->last_local = nullptr;
  list_free(s->functions, [](fdecl *f) {
    std::free(f->name);
    consts(f->consts);
    vdecls(f->vars);
    list_free(f->formals, [](formal *x) { delete x; });
    action_list_free(f->body, 1);
    delete f;
  });
  s->functions = nullptr;
  list_free(s->objects, [](odecl *o) {
    std::free(o->name);
    consts(o->consts);
    vdecls(o->vars);
    list_free(static_cast<aparam *>(o->first_param), [](aparam *p) {
      std::free(p->name);
      delete p;
    });
    action_list_free(o->body, 1);
    delete o;
  });
  s->objects = nullptr;
  list_free(s->pending, [](pending_ref *p) {
    std::free(p->name);
    expr_items(p->args);
    delete p;
  });
  s->pending = nullptr;
}
