// The statement executor and calls: simulate, the control routines,
// call_function and the run of a program.
#include "engine/executor.h"

#include <sys/resource.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "records/builtin.h"
#include "base/run_state.h"
#include "base/memory.h"
#include "base/messages.h"
#include "engine/engine.h"
#include "engine/eval.h"
#include "engine/frame.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "engine/items.h"
#include "base/host.h"
#include "records/model.h"
#include "records/objects.h"
#include "records/pool.h"

uint64_t statements_left = UINT64_MAX;
size_t call_stack_limit;

static char *stack_base;   // frame address of the outermost sim_run
static char *stack_floor;  // a call whose frame is not above it is too deep

// The pump between two statements; the budget is spent on its slow path,
// so the fast path stays one countdown.
__attribute__((noinline, cold)) static void pump_due() {
  if (statements_left <= PUMP_PERIOD) run_state |= RS_EXIT;
  else statements_left -= PUMP_PERIOD;
  pump_slow();
}

// Every store to the countdown is positive and only this decrement lowers
// it, so it meets 0 exactly: a test of the subtraction's own result.
static inline void between_statements(int32_t *countdown) {
  if (--*countdown == 0) pump_due();
}

// A use of an object inside its own use (a recursive drawing) binds the
// same parameters and variables again, while its arguments are written in
// the enclosing use's terms: each argument is bound as copied through the
// enclosing use's bindings (expressions still read variables live), and
// those bindings come back when the use ends.
struct rebinding {
  struct param {
    aparam *p;
    attr_source bound;
    int32_t npoints;
  };
  std::vector<param> params;
  std::vector<std::pair<vdecl *, vinst *>> vars;
  std::vector<attr_source> args;   // each argument's copy, in order
};

static bool object_active(sim_instance *s, odecl *od) {
  for (frame *f = s->frame_top; f; f = f->up)
    if (f->owner == as_scope(od)) return true;
  return false;
}

static point_item *points_copy(point_item *from, int32_t n) {
  point_item *head = nullptr, *last = nullptr;
  for (point_item *q = from; q && n-- > 0; q = q->next) {
    point_item *c = alloc_zeroed<point_item>();
    c->x = q->x ? bound_copy(q->x) : nullptr;
    c->y = q->y ? bound_copy(q->y) : nullptr;
    list_append(head, last, c);
  }
  return head;
}

// An argument that names a parameter of the enclosing use gets no copy:
// object_bind_args has taken that use's binding over as it is.
static attr_source arg_copy(const obj_arg *a) {
  if (op *e = a->value.expr()) return source_of(bound_copy(e));
  if (point_item *p = a->value.point_list()) return source_of(points_copy(p, a->npoints));
  if (translation_entry *t = a->value.translations())
    return source_of(live_translation(t, current_sim->call_frame));
  return {};
}

static void rebind_start(rebinding &r, odecl *od, act *use) {
  for (aparam *p = static_cast<aparam *>(od->first_param); p; p = p->next)
    r.params.push_back({p, p->bound, p->bound_npoints});
  for (vdecl *d = od->vars; d; d = d->next) r.vars.push_back({d, d->binding});
  for (obj_arg *a = reinterpret_cast<obj_arg *>(use->args); a; a = a->next)
    r.args.push_back(arg_copy(a));
}

static void rebind_values(rebinding &r, odecl *od, act *use) {
  size_t i = 0;
  for (obj_arg *a = reinterpret_cast<obj_arg *>(use->args); a; a = a->next, i++) {
    if (r.args[i].tag == SRC_NONE) continue;
    if (aparam *p = find_aparam(as_scope(od), a->name ? a->name : "")) p->bound = r.args[i];
  }
}

static void rebind_end(rebinding &r) {
  for (auto &h : r.params) h.p->bound = h.bound, h.p->bound_npoints = h.npoints;
  for (auto &[d, v] : r.vars) d->binding = v;
  for (attr_source &c : r.args) {
    op_free(c.expr());
    point_list_free(c.point_list());
    live_translation_free(c.translations());
  }
}

static bool use_too_deep(odecl *od);

static void object_use(act *use) {
  sim_instance *s = current_sim;
  odecl *od = static_cast<odecl *>(use->target);
  if (use_too_deep(od)) return;
  std::optional<rebinding> again;
  if (object_active(s, od)) rebind_start(again.emplace(), od, use);
  frame *f = alloc_zeroed<frame>();
  f->owner = as_scope(od);
  f->up = s->frame_top;
  s->frame_top = f;
  locals_start(f);
  object_bind_args(f, use);
  if (again) rebind_values(*again, od, use);
  for (vdecl *d = od->vars; d; d = d->next) {
    vinst *v = vinst_create(d);
    if (!v) continue;
    d->binding = v;
    locals_add(f, v);
  }
  f->body = copy_actions(od->body, s->call_frame);
  simulate(f->body);
  // The declaration's variables live on with the enclosing frame, whose
  // graphics items may read them.
  vinst *sentinel = f->locals;
  vinst *v = sentinel->next;
  remove_at(sentinel);
  delete sentinel;
  f->locals = nullptr;
  while (v) {
    vinst *n = v->next;
    remove_at(v);
    if (f->up && f->up->locals) locals_add(f->up, v);
    else vinst_free(v);
    v = n;
  }
  action_list_free(f->body, 0);
  s->frame_top = f->up;
  delete f;
  if (again) rebind_end(*again);
}

static void perform_call(act *c) {
  switch (c->type) {
  case F_INT_USERCALL: case F_FLOAT_USERCALL: {
    fdecl *fn = static_cast<fdecl *>(c->target);
    call_function(fn, c->args);
    fn->retval.f = 0;
    break;
  }
  case F_TEXT_USERCALL: {
    fdecl *fn = static_cast<fdecl *>(c->target);
    call_function(fn, c->args);
    std::free(fn->retval.t);
    fn->retval.t = nullptr;
    break;
  }
  case F_INT_BUILTIN: reinterpret_cast<builtin_int_fn>(c->target)(c->args); break;
  case F_FLOAT_BUILTIN: reinterpret_cast<builtin_float_fn>(c->target)(c->args); break;
  case F_TEXT_BUILTIN: std::free(reinterpret_cast<builtin_text_fn>(c->target)(c->args)); break;
  case ACT_OBJECT: object_use(c); break;
  default: report(MSG_ERROR, msg(4300, c->type));
  }
}

// The returns are inlined in the statement loop where it is optimised; an
// unoptimised build keeps them out of it, since nested object uses nest the
// loop's frame thousands deep.
#ifdef __OPTIMIZE__
#define RETURN_INLINE __attribute__((always_inline)) static inline
#else
#define RETURN_INLINE static
#endif

__attribute__((noinline, cold)) static void bad_return(int rettype) {
  report(MSG_ERROR, msg(4306, rettype));
}

// A return evaluates its value first; only when that raised nothing does it
// claim the stop for its own frame. Marking the frame first would let a call
// inside the expression move the mark to itself.
RETURN_INLINE void perform_return(action *a) {
  // A run form's statements serve every call: theirs is the running one.
  frame *f = a->frame ? a->frame : current_sim->call_frame;
  if (!f || f->owner->kind != SCOPE_FUNCTION) return bad_return(0);
  fdecl *fn = reinterpret_cast<fdecl *>(f->owner);
  uint8_t type = fn->rettype;
  op *e = a->u.retexpr;   // only return statements come here
  if (type == VT_INT) fn->retval.i = calculate(e);
  else if (type == VT_FLOAT) fn->retval.f = f_calculate(e);
  else if (type == VT_TEXT) {
    char *t = t_calc_dup(e);
    std::free(fn->retval.t);
    fn->retval.t = t;
  } else {
    return bad_return(type);
  }
  if (run_state & RS_STOP_MASK) return;
  current_sim->return_frame = f;
  run_state |= RS_RETURN;
}

// perform_return in a run form of an integer function: its frame is the
// running call's.
RETURN_INLINE void int_return(action *a, uint32_t *state) {
  frame *f = current_sim->call_frame;
  reinterpret_cast<fdecl *>(f->owner)->retval.i = calculate(a->u.retexpr);
  if (*state & RS_STOP_MASK) return;
  current_sim->return_frame = f;
  *state |= RS_RETURN;
}

// A statement by its fields; false after a return.
__attribute__((noinline)) static bool statement(action *a) {
  if (a->body && a->body->routine()) a->body->routine()(a->body);
  else if (a->call()) perform_call(a->call());
  else if (a->expr()) {
    switch (a->expr()->vtype) {
    case VT_INT: calculate(a->expr()); break;
    case VT_FLOAT: f_calculate(a->expr()); break;
    case VT_TEXT: t_calc_discard(a->expr()); break;
    }
  } else if (a->retexpr()) {
    perform_return(a);
    return false;
  } else if (a->window() || a->gobject() || a->inputarea()) {
    item_create(a, current_sim->call_frame);
  }
  return true;
}

// The statements an if runs, or NULL (also after a stop); `int_cond`: the
// condition is a specialised integer, called directly.
static inline action *if_branch(action *c, bool int_cond = false) {
  op *cond = c->u.control.cond;   // an if's control record
  bool yes = int_cond ? cond->ri(cond) != 0 : eval_condition(cond);
  if (run_state & RS_STOP_MASK) return nullptr;
  return yes ? c->body : c->next;
}

// The two words every statement reads, by addresses held in registers
// (hidden from the optimiser, which otherwise remakes each after a call).
#define LOOP_WORDS                          \
  uint32_t *state = &run_state;             \
  int32_t *countdown = &pump_countdown;     \
  asm("" : "+r"(state), "+r"(countdown))

// The statement loop, written once for simulate and, inlined, for the
// loops whose condition is a specialised integer: no call per iteration.
__attribute__((always_inline)) static inline void statements(action *a, uint32_t *state,
                                                             int32_t *countdown) {
  if (*state & RS_STOP_MASK) return;
  for (; a; a = a->next) {
    // Tested one by one, the most frequent first: cheaper than a jump.
    // The kinds fix which shared field is live: it is read unchecked.
    uint8_t k = a->kind;
    if (k == ST_INT_EXPR) a->u.expr->ri(a->u.expr);
    else if (k == ST_FLOAT_EXPR) a->u.expr->rf(a->u.expr);
    else if (k == ST_IF_INT || k == ST_IF) {
      action *b = if_branch(a->body, k == ST_IF_INT);
      // A guard's lone return is the function's return, and a lone integer
      // expression a statement like this one's: no loop under either.
      if (b && !b->next) {
        if (b->kind == ST_INT_RETURN) return int_return(b, state);
        if (b->kind == ST_RETURN) return perform_return(b);
        if (b->kind == ST_INT_EXPR) {
          b->u.expr->ri(b->u.expr);
          if (*state & RS_STOP_MASK) return;
          between_statements(countdown);
        } else {
          simulate(b);
        }
      } else if (b) {
        simulate(b);
      }
    } else if (k == ST_CONTROL) a->body->u.control.routine(a->body);
    else if (k == ST_INT_RETURN) return int_return(a, state);
    else if (k == ST_RETURN) return perform_return(a);
    else if (!statement(a)) return;
    if (*state & RS_STOP_MASK) return;
    between_statements(countdown);
  }
}

void simulate(action *a) {
  LOOP_WORDS;
  statements(a, state, countdown);
}

void if_routine(action *c) { simulate(if_branch(c)); }

void while_routine(action *c) {
  for (;;) {
    if (run_state & RS_STOP_MASK) return;
    if (!eval_condition(c->u.control.cond)) return;
    simulate(c->body);
  }
}

void for_routine(action *c) {
  for (;;) {
    if (!eval_condition(c->u.control.cond)) return;
    simulate(c->body);
    if (run_state & RS_STOP_MASK) return;
  }
}

static void while_int_routine(action *c) {
  op *cond = c->u.control.cond;
  LOOP_WORDS;
  for (;;) {
    if (*state & RS_STOP_MASK) return;
    if (!cond->ri(cond)) return;
    statements(c->body, state, countdown);
  }
}

static void for_int_routine(action *c) {
  op *cond = c->u.control.cond;
  LOOP_WORDS;
  for (;;) {
    if (!cond->ri(cond)) return;
    statements(c->body, state, countdown);
    if (*state & RS_STOP_MASK) return;
  }
}

control_fn control_for(control_fn routine, const op *cond) {
  if (!cond || cond->vtype != VT_INT || !cond->ri) return routine;
  if (routine == while_routine) return while_int_routine;
  if (routine == for_routine) return for_int_routine;
  return routine;
}

static bool case_matches(op *sel, int32_t si, double sf, op *value) {
  if (!value) return false;
  if (sel->vtype == VT_INT) {
    if (value->vtype == VT_INT) return calculate(value) == si;
    return f_calculate(value) == double(si);
  }
  if (value->vtype == VT_INT) return calculate(value) == f2i(sf);
  return f_calculate(value) == sf;
}

void switch_routine(action *c) {
  if (run_state & RS_STOP_MASK) return;
  op *sel = c->u.control.cond;
  if (!sel) return;
  int32_t si = 0;
  double sf = 0.0;
  if (sel->vtype == VT_INT) si = calculate(sel);
  else sf = f_calculate(sel);
  for (action *k = c->next; k; k = k->next) {
    if (case_matches(sel, si, sf, k->cond())) {
      simulate(k->body);
      return;
    }
    if (run_state & RS_STOP_MASK) return;
  }
}

// Read once: asking the kernel on every call cost more than the call.
static size_t stack_limit() {
  if (call_stack_limit) return call_stack_limit;
  static size_t half;
  if (half) return half;
  rlimit rl{};
  size_t lim = 8u << 20;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) lim = rl.rlim_cur;
  if (lim > (size_t(256) << 20)) lim = size_t(256) << 20;
  return half = lim / 2;
}

__attribute__((noinline, cold)) static bool recursion_too_deep(const char *kind, const char *name) {
  report(MSG_ERROR, format("Error: Recursion too deep in %s '%s': the calls nest "
                           "deeper than the stack allows.", kind, name ? name : ""));
  return true;
}

// True when this call would take the run too deep into the stack.
static inline bool too_deep(fdecl *fn) {
  char *here = static_cast<char *>(__builtin_frame_address(0));
  return here <= stack_floor && recursion_too_deep("function", fn->name);
}

// An object that uses itself without end stops as a function would.
static bool use_too_deep(odecl *od) {
  char *here = static_cast<char *>(__builtin_frame_address(0));
  return here <= stack_floor && recursion_too_deep("object", od->name);
}

// Calls give their frames back clean (no items, no locals, nothing held),
// so that the next call sets only its owner and link.
__attribute__((noinline)) static frame *frame_new() {
  return pool_zeroed_head<frame>(offsetof(frame, held_inline));
}

static inline frame *frame_take(sim_instance *s, fdecl *fn) {
  frame *f = s->clean_frames;
  if (f) s->clean_frames = f->up;
  else f = frame_new();
  f->owner = as_scope(fn);
  f->up = s->frame_top;
  return f;
}

static inline void frame_give(sim_instance *s, frame *f) {
  f->held = nullptr;
  f->nheld = 0;
  f->up = s->clean_frames;
  s->clean_frames = f;
}

// The body, with its frame as the running one; the return claim of the
// call ends with it. A run form makes no items (such bodies stay copied),
// so its frame has none to end.
template <bool ITEMS> static inline void run_body(sim_instance *s, action *body, frame *f) {
  frame *caller = s->call_frame;
  s->call_frame = f;
  simulate(body);
  if (s->return_frame == f) {
    run_state &= ~uint32_t(RS_RETURN);
    s->return_frame = nullptr;
  }
  if constexpr (ITEMS) frame_items_end(f);
  s->call_frame = caller;
}

// The call itself, written once for call_function and, inlined, for the
// user call in an integer expression: one machine frame less per call. A
// run form's frame is its call record; a copied body's frame holds the
// copy and its records. The frame is pushed before the actuals are
// evaluated, so that a program released meanwhile still finds it.
__attribute__((always_inline)) static inline void run_call(fdecl *fn, expr_item *args) {
  sim_instance *s = current_sim;
  if (too_deep(fn)) return;
  frame *f = frame_take(s, fn);
  s->frame_top = f;
  if (fn->form != FORM_RUN &&
      !(fn->form == FORM_UNCHOSEN && s->globals_made && run_form_chosen(fn))) {
    i_function(fn, args, f);
    run_body<true>(s, f->body, f);
    frame_end(f);
  } else if (fn->one_scalar && args) {
    // The one actual can go straight into its variable.
    vinst *v = fn->records[0];
    op *a = args->expr;
    slot given{};
    if (fn->one_scalar == VT_INT) given.i = a ? calculate(a) : 0;
    else given.f = a ? f_calculate(a) : 0.0;
    f->held = f->held_inline;
    f->nheld = 1;
    f->held_inline[0].held = v->value.p;
    v->value = given;
    run_body<false>(s, fn->run, f);
    v->value.p = f->held_inline[0].held;
  } else if (run_form_enter(fn, args, f)) {
    run_body<false>(s, fn->run, f);
    run_form_leave(fn, f);
  }
  s->frame_top = f->up;
  frame_give(s, f);
}

void call_function(fdecl *fn, expr_item *args) { run_call(fn, args); }

int32_t user_call_int(op *o) {
  act *c = static_cast<act *>(o->left.p);
  fdecl *fn = static_cast<fdecl *>(c->target);
  run_call(fn, c->args);
  int32_t v = o->flag == F_INT_USERCALL ? fn->retval.i : f2i(fn->retval.f);
  fn->retval.f = 0;
  return v;
}

void sim_run(sim_instance *s) {
  if (run_state & RS_STOP_MASK) return;
  // A nested run (the call built-in) keeps the outer run's base; a base left
  // deeper than here by a run that never returned is stale.
  char *here = static_cast<char *>(__builtin_frame_address(0));
  char *saved_base = stack_base, *saved_floor = stack_floor;
  if (!stack_base || here > stack_base) stack_base = here;
  size_t limit = stack_limit();
  stack_floor = uintptr_t(stack_base) > limit ? stack_base - limit : nullptr;
  for (vdecl *d = s->vars; d; d = d->next) d->binding = vinst_create(d);
  s->globals_made = 1;
  s->start_time = int32_t(host_tick() / 10);
  fdecl *main_fn = find_function(s, "main");
  if (main_fn) {
    call_function(main_fn, nullptr);
    if (main_fn->rettype == VT_TEXT) std::free(main_fn->retval.t);
    main_fn->retval.f = 0;
    main_fn->retval.t = nullptr;
  } else {
    report(MSG_ERROR, load_message(4307, nullptr));
  }
  stack_base = saved_base;
  stack_floor = saved_floor;
}
