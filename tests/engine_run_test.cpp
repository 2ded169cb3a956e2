// The engine on hand-built program models: calls and returns, parameters
// and element bindings, the recursion limit, release in the middle of a
// run, the optimizer's folding and dependencies, arrays and their sizes.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include "builtins/builtins.h"
#include "engine/eval.h"
#include "engine/executor.h"
#include "engine/frame.h"
#include "engine/optimizer.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "engine_build.h"
#include "records/objects.h"
#include "support.h"

using namespace build;

namespace {

// What --print-globals writes for the program.
std::string globals_of(sim_instance *s) {
  char *buf = nullptr;
  size_t n = 0;
  FILE *f = open_memstream(&buf, &n);
  print_globals(s, f);
  std::fclose(f);
  std::string r(buf, n);
  std::free(buf);
  return r;
}

struct engine : ::testing::Test {
  scoped_host host;
  sim_instance *s = nullptr;
  void SetUp() override {
    run_state = 0;
    s = sim_create(16, 16, 0);
  }
  void TearDown() override {
    while (current_sim) sim_dispose();
    run_state = 0;
    call_stack_limit = 0;
  }
  std::string globals() { return globals_of(s); }
  fdecl *main_with(action *body) {
    fdecl *m = function(s, "main", 1);
    m->body = body;
    return m;
  }
};

// int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
TEST_F(engine, ReturnEvaluatesBeforeClaimingTheStop) {
  vdecl *r = global(s, var("r", 1));
  fdecl *fib = function(s, "fib", 1);
  vdecl *n = param(fib, var("n", 1), false);
  fib->body = list({
      if_(bin_i(op_lt_i, ref(n), lit(2)), list({ret(ref(n))})),
      ret(bin_i(op_add_i, call(fib, {bin_i(op_sub_i, ref(n), lit(1))}),
                call(fib, {bin_i(op_sub_i, ref(n), lit(2))}))),
  });
  main_with(list({expr(assign(ref(r), call(fib, {lit(15)})))}));
  sim_run(s);
  EXPECT_EQ(globals(), "r = 610\n");
  EXPECT_EQ(run_state & RS_ERROR, 0u);
  EXPECT_TRUE(host.rec.boxes.empty());
  EXPECT_EQ(s->frame_top, nullptr);
}

// An error inside the returned expression is not claimed by the return.
TEST_F(engine, ErrorInReturnExpressionStopsTheProgram) {
  vdecl *r = global(s, var("r", 1));
  vdecl *after = global(s, var("after", 1));
  fdecl *f = function(s, "f", 2);
  f->body = list({ret(bin_f(op_div_f, lit(1), lit(0)))});
  main_with(list({expr(assign(ref(r), lit(5))), callst(f, {}), expr(assign(ref(after), lit(1)))}));
  sim_run(s);
  EXPECT_EQ(globals(), "r = 5\nafter = 0\n");
  EXPECT_NE(run_state & RS_ERROR, 0u);
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(host.rec.boxes[0], "Error: Error: Division by zero.");
}

// return from inside while inside if ends the function only.
TEST_F(engine, ReturnFromNestedLoops) {
  vdecl *r = global(s, var("r", 1));
  vdecl *k = global(s, var("k", 1));
  fdecl *f = function(s, "f", 1);
  f->body = list({
      while_(lit(1), list({
          expr(assign(ref(k), bin_i(op_add_i, ref(k), lit(1)))),
          if_(bin_i(op_eq_i, ref(k), lit(4)), list({while_(lit(1), list({ret(lit(9))}))})),
      })),
  });
  main_with(list({expr(assign(ref(r), call(f, {}))), expr(assign(ref(k), bin_i(op_mul_i, ref(k), lit(10))))}));
  sim_run(s);
  EXPECT_EQ(globals(), "r = 9\nk = 40\n");
  EXPECT_EQ(run_state, 0u);
}

// void set(ref int p) { i = 0; p = 7; } with set(a[i][j]): every index is
// fixed when the call starts.
TEST_F(engine, ReferenceToElementOfTwoDimensionalArray) {
  vdecl *a = global(s, var("a", 17, {lit(2), lit(3)}));
  vdecl *i = global(s, var("i", 1, {}, lit(1)));
  fdecl *set = function(s, "set", 1);
  vdecl *p = param(set, var("p", 1), true);
  set->body = list({expr(assign(ref(i), lit(0))), expr(assign(ref(p), lit(7))),
                    expr(assign(ref(p), bin_i(op_add_i, ref(p), lit(1))))});
  main_with(list({callst(set, {elem(a, {ref(i), lit(2)})})}));
  sim_run(s);
  EXPECT_EQ(globals(), "a = {{0, 0, 0}, {0, 0, 8}}\ni = 0\n");
  EXPECT_TRUE(host.rec.boxes.empty());
}

// By value, by reference to a variable, and a whole array by reference;
// the element binding of a recursive call does not leak into the next.
TEST_F(engine, ParametersAndRecursiveElementBinding) {
  vdecl *a = global(s, var("a", 17, {lit(4)}));
  vdecl *x = global(s, var("x", 1, {}, lit(3)));
  fdecl *f = function(s, "f", 1);
  vdecl *n = param(f, var("n", 1), false);
  vdecl *p = param(f, var("p", 1), true);
  f->body = list({
      expr(assign(ref(p), bin_i(op_add_i, ref(p), ref(n)))),
      if_(bin_i(op_gt_i, ref(n), lit(0)),
          list({callst(f, {bin_i(op_sub_i, ref(n), lit(1)), elem(a, {ref(n)})})})),
      expr(assign(ref(n), lit(100))),
  });
  main_with(list({callst(f, {ref(x), ref(x)})}));
  sim_run(s);
  // f(3, x): x = 6; f(2, a[3]): a[3] = 2; f(1, a[2]): 1; f(0, a[1]): 0.
  EXPECT_EQ(globals(), "a = {0, 0, 1, 2}\nx = 6\n");
  EXPECT_TRUE(host.rec.boxes.empty());
}

TEST_F(engine, BindingErrors) {
  struct { uint8_t formal; bool byref; int args; const char *box; } cases[] = {
      {1, false, 0, "Error: Error: Too few actual parameters in call on function 'g'"},
      {2, true, 1, "Error: Error: Formal parameter 'q' in function g cannot refer to a integer variable"},
      {1, true, 2, "Error: Error: Illegal parameter to function g"},
  };
  for (auto &c : cases) {
    while (current_sim) sim_dispose();
    host.rec.boxes.clear();
    run_state = 0;
    s = sim_create(16, 16, 0);
    vdecl *v = global(s, var("v", 1));
    fdecl *g = function(s, "g", 1);
    param(g, var("q", c.formal), c.byref);
    action *st = c.args == 0 ? callst(g, {}) : c.args == 1 ? callst(g, {ref(v)}) : callst(g, {lit(3)});
    main_with(list({st, expr(assign(ref(v), lit(1)))}));
    sim_run(s);
    ASSERT_EQ(host.rec.boxes.size(), 1u) << c.box;
    EXPECT_EQ(host.rec.boxes[0], c.box);
    EXPECT_EQ(globals(), "v = 0\n");
  }
}

TEST_F(engine, EndlessRecursionStopsWithMessage) {
  for (size_t limit : {size_t(0), size_t(64) << 10}) {
    while (current_sim) sim_dispose();
    host.rec.boxes.clear();
    run_state = 0;
    call_stack_limit = limit;
    s = sim_create(16, 16, 0);
    vdecl *depth = global(s, var("depth", 1));
    fdecl *f = function(s, "f", 1);
    f->body = list({expr(assign(ref(depth), bin_i(op_add_i, ref(depth), lit(1)))),
                    ret(call(f, {}))});
    main_with(list({callst(f, {})}));
    sim_run(s);
    ASSERT_EQ(host.rec.boxes.size(), 1u);
    EXPECT_EQ(host.rec.boxes[0], "Error: Error: Recursion too deep in function 'f': the calls "
                                 "nest deeper than the stack allows.");
    EXPECT_NE(run_state & RS_ERROR, 0u);
    EXPECT_EQ(s->frame_top, nullptr);
  }
}

// A host whose pump acts once the recursion is deep enough.
struct deep_host : recording_host {
  vdecl *depth = nullptr;
  int at = 0;
  std::jmp_buf *escape = nullptr;
  uint32_t tick() override { return now += 10; }
  void pump() override {
    if (!depth || !depth->binding || depth->binding->value.i < at) return;
    if (escape) std::longjmp(*escape, 1);
    run_state |= RS_RELOAD | RS_RESTART;
  }
};

// int depth; void down() { depth = depth + 1; int t[8]; text s = "x"; down(); }
fdecl *deep_program(sim_instance *s, vdecl *&depth) {
  depth = global(s, var("depth", 1));
  fdecl *down = function(s, "down", 1);
  local(down, var("t", 19, {lit(8)}));
  local(down, var("s", 3, {}, tlit("x")));
  vdecl *n = param(down, var("n", 1), false);
  down->body = list({expr(assign(ref(depth), bin_i(op_add_i, ref(depth), lit(1)))),
                     expr(assign(ref(n), ref(depth))),
                     callst(down, {ref(n)})});
  return down;
}

TEST_F(engine, ReloadDuringDeepRecursionUnwindsAndFrees) {
  deep_host h;
  host_install(&h);
  pump_countdown = 1;
  fdecl *down = deep_program(s, h.depth);
  h.at = 300;
  main_with(list({callst(down, {lit(0)})}));
  sim_run(s);
  EXPECT_EQ(run_state & (RS_RELOAD | RS_RESTART), uint32_t(RS_RELOAD | RS_RESTART));
  EXPECT_GE(h.depth->binding->value.i, 300);
  EXPECT_EQ(s->frame_top, nullptr);
  sim_dispose();   // LeakSanitizer checks the rest
  host_install(&host.rec);
}

// The process ending from inside a deep call (a fatal report, a signal)
// releases the program with every frame still on the stack.
TEST_F(engine, ReleaseWithFramesOnTheStack) {
  deep_host h;
  std::jmp_buf escape;
  h.escape = &escape;
  host_install(&h);
  pump_countdown = 1;
  fdecl *down = deep_program(s, h.depth);
  h.at = 3;
  main_with(list({callst(down, {lit(0)})}));
  if (setjmp(escape) == 0) sim_run(s);
  int frames = 0;
  for (frame *f = s->frame_top; f; f = f->up) frames++;
  EXPECT_GE(frames, 4);   // main and three calls of down
  sim_dispose();
  host_install(&host.rec);
}

TEST_F(engine, ArrayLayoutAndInitialisers) {
  vdecl *a = var("a", 17, {lit(2), lit(3)});
  a->init = nullptr;
  // {1, 2}: element 0 and element 3 (the stride of level 0).
  for (int v : {1, 2}) {
    init_item *it = alloc_zeroed<init_item>();
    it->expr = lit(v);
    append(a->init, it);
  }
  global(s, a);
  vdecl *t = global(s, var("t", 19, {lit(2)}));
  vdecl *b = var("b", 17, {lit(3)});
  for (int v : {1, 2, 3, 4}) {
    init_item *it = alloc_zeroed<init_item>();
    it->expr = lit(v);
    append(b->init, it);
  }
  global(s, b);
  vdecl *e = global(s, var("e", 17, {lit(0)}));
  vdecl *r = global(s, var("r", 1));
  fdecl *m = main_with(list({expr(assign(elem(t, {lit(1)}), tlit("q\"\n\x01"))),
                             expr(assign(ref(r), elem(a, {lit(1), lit(0), lit(9)})))}));
  sim_run(s);
  // The initialiser error stops the program before main.
  EXPECT_EQ(globals(),
            "a = {{1, 0, 0}, {2, 0, 0}}\nt = {\"\", \"\"}\nb = {1, 2, 3}\ne = {}\nr = 0\n");
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(host.rec.boxes[0], "Error: Error: Too many initializing elements in integer array");
  run_state = 0;
  call_function(m, nullptr);
  EXPECT_EQ(globals(),
            "a = {{1, 0, 0}, {2, 0, 0}}\nt = {\"\", \"q\\\"\\n\\x01\"}\nb = {1, 2, 3}\ne = {}\nr = 2\n");
  (void)e;
}

TEST_F(engine, IndexErrorsReadAsFallback) {
  vdecl *a = global(s, var("a", 17, {lit(2), lit(3)}));
  vdecl *r = global(s, var("r", 1));
  main_with(list({expr(assign(ref(r), elem(a, {lit(1)})))}));
  sim_run(s);
  EXPECT_EQ(globals(), "a = {{0, 0, 0}, {0, 0, 0}}\nr = 1\n");
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_EQ(host.rec.boxes[0], "Error: Error: Too few indexes in access to array a.");
  (void)a;
}

TEST_F(engine, FloatToIntegerAndWrappingIncrement) {
  vdecl *big = global(s, var("big", 1));
  vdecl *nan_ = global(s, var("nan", 1));
  vdecl *inc = global(s, var("inc", 1, {}, lit(INT32_MAX)));
  vdecl *got = global(s, var("got", 1));
  op *pp = mk(65);
  pp->fn.i = op_inc_i;
  pp->left.o = ref(inc);
  done(pp);
  main_with(list({expr(assign(ref(big), flit(1e20))),
                  expr(assign(ref(nan_), bin_f(op_sub_f, flit(1e308 * 10), flit(1e308 * 10)))),
                  expr(assign(ref(got), pp))}));
  sim_run(s);
  EXPECT_EQ(globals(), "big = -2147483648\nnan = -2147483648\ninc = -2147483648\ngot = -2147483648\n");
}

// Sizes whose product cannot be allocated take the out-of-memory path.
TEST(engine_death, HugeArrayIsOutOfMemory) {
  auto run = [](std::initializer_list<op *> dims) {
    run_state = 0;
    sim_instance *s = sim_create(16, 16, 0);
    global(s, var("a", 18, dims));
    function(s, "main", 1);
    sim_run(s);
    std::exit(0);
  };
  EXPECT_EXIT(run({lit(65536), lit(65536)}), ::testing::ExitedWithCode(1),
              "Could not allocate enough memory");
  EXPECT_EXIT(run({lit(2147483647), lit(2147483647), lit(4)}), ::testing::ExitedWithCode(1),
              "Could not allocate enough memory");
}

op *builtin(const char *name, std::initializer_list<op *> args) {
  const builtin_entry *e = builtin_lookup(name);
  op *o = mk(uint8_t(e->rettype));
  act *a = alloc_zeroed<act>();
  a->type = uint8_t(e->rettype);
  a->target = e->int_fn ? reinterpret_cast<void *>(e->int_fn)
              : e->float_fn ? reinterpret_cast<void *>(e->float_fn)
                            : reinterpret_cast<void *>(e->text_fn);
  a->args = items(args);
  o->left.p = a;
  return done(o);
}

// Unlinks an attribute's watchers the way the attribute's release does.
void unwatch(nattr &at) {
  while (dependency *d = at.depends) {
    watcher_remove(d);
    at.depends = d->next;
    remove_at(d);
    delete d;
  }
}

// The queue emptied the way the attribute phase leaves it.
int queued_and_cleared(sim_instance *s) {
  int n = 0;
  while (nattr *q = s->changed_attrs) {
    s->changed_attrs = q->next;
    remove_at(q);
    attr_unqueued(q);
    n++;
  }
  s->changed_last = nullptr;
  return n;
}

// strcat appending in the variable's own block: each append still queues
// the attribute that reads the variable, a copy taken earlier stays as it
// was, and an assignment between appends starts the text afresh.
TEST_F(engine, StrcatGrowsInPlaceAndStillQueuesReaders) {
  vdecl *t = global(s, var("t", 3));
  sim_run(s);   // no main: only the globals
  host.rec.boxes.clear();
  run_state = 0;
  nattr at{};
  int constant = 0, has_call = 0;
  op *src = ref(t);
  op *reader = optimize(src, &at, &constant, &has_call);
  op *cat_src = builtin("strcat", {ref(t), tlit("abc")});
  op *cat = i_oper(cat_src);
  op *set_src = assign(ref(t), tlit("z"));
  op *set = i_oper(set_src);
  std::string want, early;
  for (int n = 0; n < 300; n++) {
    if (n == 200) {
      std::free(t_calc_dup(set));
      EXPECT_EQ(queued_and_cleared(s), 1);
      want = "z";
    }
    EXPECT_EQ(calculate(cat), 1);
    want += "abc";
    EXPECT_EQ(queued_and_cleared(s), 1) << n;
    if (n == 100) {
      char *copy = t_calc_dup(reader);
      early = copy;
      std::free(copy);
    }
  }
  char *now = t_calc_dup(reader);
  EXPECT_EQ(std::string(now), want);
  std::string first;
  for (int i = 0; i <= 100; i++) first += "abc";
  EXPECT_EQ(early, first);
  std::free(now);
  EXPECT_TRUE(host.rec.boxes.empty());
  unwatch(at);
  op_free(set);
  op_free(set_src);
  op_free(cat);
  op_free(cat_src);
  op_free(reader);
  op_free(src);
}

// A store queues each attribute reading the variable once, newest reader
// first, behind those already queued; readers released leave holes that
// neither break the order nor the count of queued readers, and a reader
// registered while the others are queued is queued by the next store.
TEST_F(engine, StoresQueueReadersOnceNewestFirst) {
  vdecl *a = global(s, var("a", 1)), *b = global(s, var("b", 1));
  sim_run(s);   // no main: only the globals
  host.rec.boxes.clear();
  run_state = 0;
  nattr at[10]{};
  std::vector<op *> trees;
  auto watch = [&](int i, op *src) {
    int constant = 0, has_call = 0;
    trees.push_back(src);
    trees.push_back(optimize(src, &at[i], &constant, &has_call));
  };
  // a: 0 2 3 5 6 8; b: 1 2 4 5 7 8 (2 reads a twice).
  for (int i = 0; i < 9; i++)
    watch(i, i % 3 == 0 ? ref(a) : i % 3 == 1 ? ref(b) : bin_i(op_add_i, ref(a), bin_i(op_add_i, ref(b), ref(a))));
  auto store = [&](vdecl *d) {
    op *src = assign(ref(d), lit(1));
    op *set = i_oper(src);
    calculate(set);
    op_free(set);
    op_free(src);
  };
  auto queue = [&] {
    std::vector<int> order;
    for (nattr *q = s->changed_attrs; q; q = q->next) order.push_back(int(q - at));
    queued_and_cleared(s);
    return order;
  };
  using v = std::vector<int>;
  store(a), store(b), store(a);
  EXPECT_EQ(queue(), (v{8, 6, 5, 3, 2, 0, 7, 4, 1}));
  store(b), store(a);
  EXPECT_EQ(queue(), (v{8, 7, 5, 4, 2, 1, 6, 3, 0}));
  for (int i : {8, 5, 2, 6}) unwatch(at[i]);
  store(a), store(b);
  EXPECT_EQ(queue(), (v{3, 0, 7, 4, 1}));
  store(a);
  watch(9, ref(a));
  store(a), store(b);
  EXPECT_EQ(queue(), (v{3, 0, 9, 7, 4, 1}));
  for (int i : {0, 1, 3, 4, 7, 9}) unwatch(at[i]);
  EXPECT_EQ(a->binding->dependents, nullptr);
  store(a), store(b);
  EXPECT_EQ(queue(), v{});
  for (op *o : trees) op_free(o);
  EXPECT_TRUE(host.rec.boxes.empty());
}

// The optimizer on attribute records made here.
TEST_F(engine, OptimizerFoldsAndRegisters) {
  vdecl *a = global(s, var("a", 1, {}, lit(5)));
  vdecl *b = global(s, var("b", 17, {lit(3)}));
  vdecl *i = global(s, var("i", 1));
  sim_run(s);   // no main: only the globals
  host.rec.boxes.clear();
  run_state = 0;
  struct row { op *src; int constant, call, deps; int32_t value; } rows[] = {
      {bin_i(op_add_i, lit(3), lit(4)), 1, 0, 0, 7},
      {bin_i(op_add_i, ref(a), lit(1)), 0, 0, 1, 6},
      {bin_i(op_or_i, lit(1), ref(a)), 1, 0, 0, 1},
      {bin_i(op_or_i, lit(0), ref(a)), 0, 0, 1, 1},
      {freeze(ref(a)), 1, 0, 0, 6},   // a was assigned 6 by the rows above
      {elem(b, {ref(i)}), 0, 0, 2, 0},
      {bin_i(op_mul_i, builtin("strlen", {tlit("abc")}), lit(2)), 0, 1, 0, 6},
  };
  for (auto &r : rows) {
    nattr at{};
    int constant = 0, has_call = 0;
    op *o = optimize(r.src, &at, &constant, &has_call);
    EXPECT_EQ(constant, r.constant);
    EXPECT_EQ(has_call, r.call);
    int deps = 0;
    for (dependency *d = at.depends; d; d = d->next) deps++;
    EXPECT_EQ(deps, r.deps);
    EXPECT_EQ(calculate(o), r.value);
    if (constant) {
      EXPECT_EQ(o->flag, 1);
    }
    // Assigning twice queues the attribute once.
    if (deps) {
      op *src = assign(ref(a), lit(6));
      op *set = i_oper(src);
      calculate(set);
      calculate(set);
      op_free(set);
      op_free(src);
      EXPECT_EQ(queued_and_cleared(s), r.deps == 1 ? 1 : 0);
    }
    unwatch(at);
    op_free(o);
    op_free(r.src);
  }
  EXPECT_TRUE(host.rec.boxes.empty());
}

// An attribute's literal index is read from its reference, and still
// checked against the array's size when a built-in has resized it since.
TEST_F(engine, LiteralIndexOfAnAttributeFollowsTheArraysSize) {
  vdecl *b = global(s, var("b", 17, {lit(3)}));
  sim_run(s);
  host.rec.boxes.clear();
  run_state = 0;
  vinst *v = b->binding;
  static_cast<int32_t *>(v->value.p)[2] = 42;
  nattr at{};
  int constant = 0, has_call = 0;
  op *src = elem(b, {lit(2)});
  op *o = optimize(src, &at, &constant, &has_call);
  EXPECT_EQ(calculate(o), 42);
  v->dimtab[0] = 2;   // as getDirectory leaves a shorter list
  EXPECT_EQ(calculate(o), 1);
  ASSERT_EQ(host.rec.boxes.size(), 1u);
  EXPECT_NE(host.rec.boxes[0].find("b"), std::string::npos) << host.rec.boxes[0];
  v->dimtab[0] = 3;
  EXPECT_EQ(calculate(o), 42);
  unwatch(at);
  op_free(o);
  op_free(src);
}

}  // namespace

namespace {

// Reload pressed while a program runs (deep in a recursion, or in an
// endless loop): the driver disposes of the instance mid-way and runs the
// file again from main.
struct reload_host : recording_host {
  int reloads = 0;
  uint32_t tick() override { return now += 10; }
  void pump() override {
    pump_countdown = 1;   // look at every statement
    vdecl *d = current_sim ? find_var(as_scope(current_sim), "depth") : nullptr;
    if (d && d->binding && d->binding->value.i >= 50 && reloads == 0) {
      reloads++;
      run_state |= RS_RELOAD | RS_RESTART;
    }
  }
};

TEST(engine_driver, ReloadMidRun) {
  struct { const char *program, *globals; } cases[] = {
      {"int runs, depth;\n"
       "text trail = \"\";\n"
       "int down(int n, text t) { text here = sprintf(\"%s%d\", t, n % 10); int a[3];\n"
       "  depth = n; a[n % 3] = n; if (n == 80) { trail = here; return n; }\n"
       "  return down(n + 1, here); }\n"
       "main() { runs = runs + 1; down(0, \"\"); }\n",
       "runs = 1\ndepth = 80\ntrail = \"012345678901234567890123456789012345678901234567890"
       "123456789012345678901234567890\"\n"},
      {"int depth;\n"
       "main() { while (depth < 1000) depth = depth + 1; }\n",
       "depth = 1000\n"},
      // The second recursion runs on the bodies the first one left, and
      // deeper, when the reload comes.
      {"int runs, depth, sum;\n"
       "int down(int n, int stop) { int mine; float f; text t;\n"
       "  mine = mine + n; f = f + 1; strcat(t, \"xy\"); depth = n;\n"
       "  if (n == stop) return mine + strlen(t);\n"
       "  return down(n + 1, stop) + mine + f; }\n"
       "main() { runs = runs + 1; sum = down(0, 30); sum = sum + down(0, 80); }\n",
       "runs = 1\ndepth = 80\nsum = 3819\n"},
  };
  for (auto &c : cases) {
    temp_file prog(c.program);
    reload_host h;
    host *saved = the_host();
    host_install(&h);
    pump_countdown = 1;
    run_state = 0;
    set_program_file(xstrdup(prog.path.c_str()));
    EXPECT_EQ(run_program_file(), 0);
    EXPECT_EQ(h.reloads, 1);
    EXPECT_EQ(run_state & RS_STOP_MASK, 0u);
    ASSERT_NE(current_sim, nullptr);
    EXPECT_EQ(current_sim->next, nullptr);   // the first instance is gone
    char *buf = nullptr;
    size_t n = 0;
    FILE *f = open_memstream(&buf, &n);
    print_globals(current_sim, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), c.globals);
    std::free(buf);
    EXPECT_TRUE(h.boxes.empty());
    while (current_sim) sim_dispose();
    set_program_file(nullptr);
    host_install(saved);
  }
}

}  // namespace

namespace {

// The statement budget runs out at the same statement whatever shape the
// statements have (a branch of one statement or of several, an integer or
// a float condition, loops, calls and their returns): the values the run
// leaves count every statement the executor passed.
TEST(engine_driver, BudgetCountsEveryStatementShape) {
  const char *program =
      "int n, a, b, c, t;\n"
      "float f;\n"
      "int g(int x) { if (x < 1) return 0; return g(x - 1) + 1; }\n"
      "float h(float y) { if (y > 1.0) return y; return y + 1.0; }\n"
      "main() {\n"
      "  while (1) {\n"
      "    n = n + 1;\n"
      "    if (n % 3 == 0) a = a + 1;\n"
      "    if (f < 2.5) b = b + 1; else { b = b - 1; t = g(3); }\n"
      "    for (t = 0; t < 2; t = t + 1) f = f + 0.25;\n"
      "    if (f > 3.0) f = h(f) - 3.0; else c = c + g(2);\n"
      "    while (t > 0 && a > 0) t = t - 1;\n"
      "  }\n"
      "}\n";
  // What the run leaves after that many pump periods.
  struct { uint64_t periods; const char *globals; } cases[] = {
      {1, "n = 1\na = 0\nb = 0\nc = 0\nt = 0\nf = 0\n"},
      {2, "n = 15\na = 5\nb = 7\nc = 24\nt = 1\nf = 1.25\n"},
      {7, "n = 85\na = 28\nb = 29\nc = 142\nt = 0\nf = 3\n"},
      {40, "n = 546\na = 182\nb = 185\nc = 910\nt = 0\nf = 2.5\n"},
  };
  temp_file prog(program);
  for (auto &k : cases) {
    recording_host h;
    host *saved = the_host();
    host_install(&h);
    pump_countdown = 1;
    run_state = 0;
    statements_left = k.periods * PUMP_PERIOD;
    set_program_file(xstrdup(prog.path.c_str()));
    run_program_file();
    ASSERT_NE(current_sim, nullptr);
    std::string got = globals_of(current_sim);
    while (current_sim) sim_dispose();
    set_program_file(nullptr);
    host_install(saved);
    statements_left = UINT64_MAX;
    run_state = 0;
    EXPECT_EQ(got, k.globals) << k.periods << " periods";
  }
}

}  // namespace
