// Time, pacing, random numbers, clamping of variables, and the control of a
// program's own run: exit, terminate, eval; and the size of an array.
#include <cstdlib>

#include "builtins/library.h"
#include "base/run_state.h"
#include "base/messages.h"
#include "base/list.h"
#include "base/memory.h"
#include "engine/eval.h"
#include "engine/executor.h"
#include "engine/frame.h"
#include "records/operators.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "base/host.h"
#include "records/model.h"
#include "records/objects.h"
#include "parser/parser.h"

static int32_t now_hundredths() { return static_cast<int32_t>(host_tick() / 10); }

static int32_t elapsed() {
  uint32_t start = current_sim ? static_cast<uint32_t>(current_sim->start_time) : 0;
  return static_cast<int32_t>(static_cast<uint32_t>(now_hundredths()) - start);
}

// time and unixTime are one routine.
int32_t bi_time(expr_item *a) {
  args_done(a, 0, "time");
  return static_cast<int32_t>(static_cast<uint32_t>(host_calendar()));
}

int32_t bi_elapsedTime(expr_item *a) {
  args_done(a, 0, "elapsedTime");
  return elapsed();
}

int32_t bi_startTime(expr_item *a) {
  args_done(a, 0, "startTime");
  if (current_sim) current_sim->start_time = now_hundredths();
  return 0;
}

// Keeps the player responsive; a stop request takes effect afterwards.
static void wait_ms(int32_t ms) {
  if (ms > 0) host_wait_until(host_tick() + static_cast<uint32_t>(ms));
}

int32_t bi_wait(expr_item *a) {
  int32_t ms = arg_int(&a, 1, "wait");
  args_done(a, 1, "wait");
  wait_ms(ms);
  return elapsed();
}

int32_t bi_sync(expr_item *a) {
  int32_t period = arg_int(&a, 1, "sync");
  args_done(a, 1, "sync");
  if (!current_sim) return 0;
  uint32_t stamp = static_cast<uint32_t>(current_sim->sync_time);
  // A first sync at tick 0 (virtual time) still paces the next one.
  if (current_sim->sync_set) {
    int64_t until = static_cast<int64_t>(stamp) + period;
    if (static_cast<int64_t>(host_tick() / 10) < until)
      host_wait_until(static_cast<uint32_t>(until * 10));
  }
  current_sim->sync_time = now_hundredths();
  current_sim->sync_set = 1;
  return current_sim->sync_time;
}

static uint32_t random_state = 1;

void random_seed(uint32_t seed) { random_state = seed; }

int32_t random_draw() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int32_t>((random_state >> 16) & 0x7fff);
}

int32_t bi_random(expr_item *a) {
  int32_t low = arg_int(&a, 1, "random");
  int32_t high = arg_int(&a, 2, "random");
  args_done(a, 2, "random");
  int64_t span = static_cast<int64_t>(high) - low;
  if (span <= 0) return low;
  return static_cast<int32_t>(low + random_draw() % (span + 1));
}

int32_t bi_initRandom(expr_item *a) {
  int32_t seed = arg_int(&a, 1, "initRandom");
  args_done(a, 1, "initRandom");
  random_seed(static_cast<uint32_t>(seed));
  return 1;
}

// The bound, then each variable pulled to it; `low` picks the direction.
static int32_t limit_vars(expr_item *a, bool low, int bad_message) {
  if (!a || !a->expr || (a->expr->vtype != VT_INT && a->expr->vtype != VT_FLOAT)) {
    report_line(a, load_message(bad_message, nullptr));
    return 0;
  }
  double bound = f_calculate(a->expr);
  for (expr_item *it = a->next; it; it = it->next) {
    uint8_t t = it->expr ? it->expr->vtype : 0;
    if (t == VT_INT) {
      int32_t v = calculate(it->expr);
      if (low ? v < bound : v > bound) store_arg_int(it, f2i(bound));
    } else if (t == VT_FLOAT) {
      double v = f_calculate(it->expr);
      if (low ? !(bound <= v) : !(v <= bound)) store_arg_float(it, bound);
    } else {
      report_line(it, load_message(bad_message, nullptr));
      return 0;
    }
  }
  return 1;
}

int32_t bi_limVarLow(expr_item *a) { return limit_vars(a, true, 4191); }
int32_t bi_limVarHigh(expr_item *a) { return limit_vars(a, false, 4192); }

int32_t bi_exit(expr_item *a) {
  int32_t v = a && a->expr ? calculate(a->expr) : 0;
  run_state |= RS_EXIT;
  return v;
}

int32_t bi_terminate(expr_item *) { app_exit(0); }

// Whether live items made by a parsed statement read its declarations: an
// input area shares its events and copies its bindings' statements, which
// may declare items themselves; an object use may bind a translation.
static bool items_read_it(const action *a) {
  for (; a; a = a->next)
    if (a->inputarea() || (a->window() && a->window()->inputareas) ||
        (a->call() && a->call()->type == ACT_OBJECT) || items_read_it(a->body))
      return true;
  return false;
}

// One statement (a block holds several) parsed in the scope of the running
// function, instantiated for its frame, run once and released; one whose
// items read it is released with them, when their frame ends.
int32_t bi_eval(expr_item *a) {
  char *text = arg_text(&a, 1, "eval");
  args_done(a, 1, "eval");
  if (!text || (run_state & RS_STOP_MASK) || !current_sim) {
    std::free(text);
    return 0;
  }
  frame *top = current_sim->frame_top;
  action *parsed = eval_statement(text, top ? top->owner : nullptr);
  std::free(text);
  if (!parsed) return 0;
  frame *f = current_sim->call_frame;
  if (!(run_state & RS_STOP_MASK)) {
    action *run = copy_actions(parsed, f);
    simulate(run);
    action_list_free(run, 0);
  }
  if (f && items_read_it(parsed)) {
    // A block is a list of statements: a record of its own holds it.
    action *held = alloc_zeroed<action>();
    held->body = parsed;
    list_push(f->evals, held);
  } else {
    action_list_free(parsed, 1);
  }
  return 1;
}

int32_t bi_arraySize(expr_item *a) {
  expr_item *first = a;
  vinst *v = arg_array_var(a);
  if (!v || !v->dimtab || a->expr->vtype < VT_INT_ARRAY) {
    report_arg(a, 4187, 1, "arraySize");
    return 0;
  }
  a = a->next;
  int32_t dim = arg_int(&a, 2, "arraySize");
  args_done(a, 2, "arraySize");
  if (dim < 1 || dim > v->decl->ndims) {
    report_line(first, load_message(4181, nullptr));
    return 0;
  }
  return v->dimtab[dim - 1];
}
