// Releasing expression trees, call records and statement lists. The same
// ownership holds for parse-time and run-time trees.
#include "records/release.h"

#include <cstdlib>

#include "records/action.h"
#include "base/list.h"
#include "records/model.h"
#include "records/op.h"
#include "records/objects.h"

void items_free(expr_item *it) {
  list_free(it, [](expr_item *x) {
    op_free(x->expr);
    delete x;
  });
}

void init_list_free(init_item *it) {
  list_free(it, [](init_item *x) {
    init_list_free(x->child);
    op_free(x->expr);
    delete x;
  });
}

static void obj_args_free(obj_arg *a) {
  list_free(a, [](obj_arg *x) {
    if (!x->borrowed) source_free(x->value, 0);
    std::free(x->name);
    delete x;
  });
}

void act_free(act *a) {
  if (!a) return;
  // For an object use, args really points to obj_arg records, whose layout differs from expr_item,
  // so the type decides which list is walked.
  if (a->type == ACT_OBJECT) obj_args_free(reinterpret_cast<obj_arg *>(a->args));
  else items_free(a->args);
  delete a;
}

// Operator chains grow to the left, so the left operand is followed in a
// loop and only right operands recurse.
void op_free(op *o) {
  while (o) {
    // Stays NULL except for operator nodes, which ends the loop.
    op *left = nullptr;
    uint8_t f = o->flag;
    if (f == F_TEXT_LIT) std::free(o->left.t);
    else if (is_array_flag(f)) {
      // The reference and its indexes are freed, but not target, the declaration or variable it
      // names.
      auto *r = static_cast<array_ref *>(o->left.p);
      if (r) items_free(r->indexes);
      delete r;
    } else if (is_call_flag(f)) act_free(static_cast<act *>(o->left.p));
    else if (is_oper_flag(f)) left = o->left.o;
    else if (f == K_APARAM && o->type == DO_VINST && o->left.p) {
      auto *pl = static_cast<point_list_ref *>(o->left.p);
      // Each point has two expressions: 3 points free pairs[0] to pairs[5].
      for (int32_t i = 0; i < 2 * pl->npoints; i++) op_free(pl->pairs[i]);
      std::free(pl->pairs);
      delete pl;
    }
    op_free(o->right);
    delete o;
    o = left;
  }
}

void action_list_free(action *first, int owns) {
  list_free(first, [owns](action *a) {
    action_list_free(a->body, owns);
    act_free(a->call());
    op_free(a->expr());
    op_free(a->cond());
    op_free(a->retexpr());
    if (owns) {
      window_decl_free(a->window());
      gobject_decl_free(a->gobject());
      inputarea_decl_free(a->inputarea());
    }
    delete a;
  });
}
