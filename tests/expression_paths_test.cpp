// Random expression trees through every evaluation path: the specialised
// routines a node gets when it is made, the evaluator's general forms, and
// the optimizer's folded constant must give the same value, the same
// reports, the same run state and the same stores, for every operator of
// the table, every value type and the edge values.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/eval.h"
#include "engine/frame.h"
#include "engine/optimizer.h"
#include "engine/vinst.h"
#include "engine_build.h"
#include "records/release.h"
#include "support.h"

using namespace build;

namespace {

// INT_MIN with -1 is the pair whose quotient does not fit in 32 bits, and 31, 32 and 33 lie around
// the width of an int32_t.
const int32_t ints[] = {INT_MIN, INT_MIN + 1, -2, -1, 0, 1, 2, 3, 31, 32, 33, 1000, INT_MAX};
const double floats[] = {0.0,  -0.0, 0.5,          -1.0,     2.5,       -2.5,      1e10,
                         -3e9, 2.0,  2147483647.5, NAN,      INFINITY,  -INFINITY, DBL_MIN};
const char *const texts[] = {"", "a", "text"};

// One row of the operator table. A null function means the operator has no form for that type, and
// node() picks another form or drops the operator.
struct oper {
  const char *name;
  bool unary;
  op_fn_i i;
  op_fn_f f;
  op_fn_t t;
};
#define BINARY(NAME, TOKEN, LEVEL) {#NAME, false, op_##NAME##_i, op_##NAME##_f, nullptr},
#define UNARY(NAME, TOKEN) {#NAME, true, op_##NAME##_i, op_##NAME##_f, op_##NAME##_t},
const oper opers[] = {BINARY_OPERATORS(BINARY) UNARY_OPERATORS(UNARY)};
#undef BINARY
#undef UNARY

// A parse-time tree written out, for the failure message.
std::string dump(op *o) {
  if (!o) return "null";
  switch (o->flag) {
  case F_INT_LIT: return std::to_string(o->left.i);
  case F_FLOAT_LIT: return std::to_string(o->left.f) + "f";
  case F_TEXT_LIT: return std::string("\"") + o->left.t + "\"";
  case F_INT_VAR: case F_FLOAT_VAR: case F_TEXT_VAR: return static_cast<vdecl *>(o->left.p)->name;
  }
  // Assignments are not rows of the table, so they are recognised by their functions. A function
  // found in neither place prints as "?".
  std::string name = o->fn.i == l_ass || o->fn.f == r_ass || o->fn.t == t_ass ? "=" : "?";
  for (const oper &p : opers)
    if ((o->flag == F_INT_OPER && p.i == o->fn.i) || (o->flag == F_FLOAT_OPER && p.f == o->fn.f) ||
        (o->flag == F_TEXT_OPER && p.t == o->fn.t))
      name = p.name;
  std::string kind = o->flag == F_INT_OPER ? "i" : o->flag == F_FLOAT_OPER ? "f" : "t";
  return "(" + name + kind + " " + dump(o->left.o) + (o->right ? " " + dump(o->right) : "") + ")";
}

// What one path gave.
struct outcome {
  int32_t i = 0;
  double f = 0.0;
  std::string t;
  bool no_text = false;
  uint32_t state = 0;
  std::vector<std::string> boxes;
  std::vector<int32_t> ints;
  std::vector<double> floats;
  std::vector<std::string> texts;
};

// Any NaN matches any other. Everything else must agree bit for bit, so 0.0 and -0.0 differ
// although == would call them equal.
bool same(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

std::string show(const outcome &o) {
  std::string s = std::to_string(o.i) + " " + std::to_string(o.f) + " '" + o.t + "' state " +
                  std::to_string(o.state);
  for (auto &b : o.boxes) s += " [" + b + "]";
  for (int32_t v : o.ints) s += " i" + std::to_string(v);
  for (double v : o.floats) s += " f" + std::to_string(v);
  for (auto &v : o.texts) s += " t'" + v + "'";
  return s;
}

// Fields a view did not read keep their defaults on both sides, so one comparison serves all
// views. The floats go one by one because vector equality would reject two NaNs. finish() puts two
// in each outcome, so the index fits both.
bool same(const outcome &a, const outcome &b) {
  if (a.i != b.i || !same(a.f, b.f) || a.t != b.t || a.no_text != b.no_text ||
      a.state != b.state || a.boxes != b.boxes || a.ints != b.ints || a.texts != b.texts)
    return false;
  for (size_t k = 0; k < a.floats.size(); k++)
    if (!same(a.floats[k], b.floats[k])) return false;
  return true;
}

struct paths : ::testing::Test {
  scoped_host host;
  sim_instance *s = nullptr;
  // The fixed seed makes a failing tree come up again on the next run with the same library.
  std::mt19937 rng{20270102};
  vdecl *ivars[2], *fvars[2], *tvar;
  int32_t ival[2];
  double fval[2];
  const char *tval;

  void SetUp() override {
    run_state = 0;
    s = sim_create(16, 16, 0);
    ivars[0] = global(s, var("x", VT_INT));
    ivars[1] = global(s, var("y", VT_INT));
    fvars[0] = global(s, var("g", VT_FLOAT));
    fvars[1] = global(s, var("h", VT_FLOAT));
    tvar = global(s, var("t", VT_TEXT));
    // set_vars() and finish() go straight through the bindings, so each variable needs one before
    // the first tree runs.
    for (vdecl *d = s->vars; d; d = d->next) d->binding = vinst_create(d);
  }
  void TearDown() override {
    while (current_sim) sim_dispose();
    run_state = 0;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  template <class T, size_t N> T pick(const T (&a)[N]) { return a[pick(int(N))]; }

  op *leaf(bool constant) {
    // Cases 0 to 2 are literals, so limiting the draw to 3 keeps variables out of a constant tree.
    switch (pick(constant ? 3 : 6)) {
    case 0: return lit(pick(ints));
    case 1: return flit(pick(floats));
    case 2: return pick(8) ? lit(pick(ints)) : tlit(pick(texts));
    case 3: return ref(ivars[pick(2)]);
    case 4: return ref(fvars[pick(2)]);
    default: return pick(4) ? ref(ivars[0]) : ref(tvar);
    }
  }

  // A node as the parser makes it: its kind from its operands' and the
  // forms the operator has.
  op *node(int depth, bool constant) {
    if (depth == 0 || pick(4) == 0) return leaf(constant);
    // An assignment reads and changes variables, so it never goes into a constant tree. Elsewhere
    // it is tried one time in eight, and its target is a float variable in 1/3 of cases, the text
    // variable in 1/9 and an integer one in 5/9.
    if (!constant && pick(8) == 0) {
      vdecl *target = pick(3) == 0 ? fvars[pick(2)] : pick(6) == 0 ? tvar : ivars[pick(2)];
      return assign(ref(target), node(depth - 1, constant));
    }
    const oper &o = pick(opers);
    op *l = node(depth - 1, constant);
    if (o.unary) {
      uint8_t vt = l->vtype;
      op *n = mk(uint8_t(K_OPER + vt));
      if (vt == VT_INT) n->fn.i = o.i;
      else if (vt == VT_FLOAT) n->fn.f = o.f;
      else n->fn.t = o.t;
      // With no form for this type the bare operand stands in for the node. The operand is not
      // attached yet, so freeing the node leaves it intact.
      if (!n->fn.i) {
        op_free(n);
        return l;
      }
      n->left.o = l;
      return done(n);
    }
    op *r = node(depth - 1, constant);
    // Two integer operands give an integer node, any other mix a float one. The next two lines
    // override that where the operator lacks the form: 2.5 and 3 under an operator with no float
    // form still make an integer node.
    uint8_t f = l->vtype == VT_INT && r->vtype == VT_INT ? F_INT_OPER : F_FLOAT_OPER;
    if (!o.i) f = F_FLOAT_OPER;
    if (!o.f) f = F_INT_OPER;
    op *n = mk(f);
    if (f == F_INT_OPER) n->fn.i = o.i;
    else n->fn.f = o.f;
    n->left.o = l;
    n->right = r;
    return done(n);
  }

  // Trees can assign to these variables, so each run starts by writing the same values back. The
  // text is a fresh copy, since the binding's buffer is freed on the next reset.
  void set_vars() {
    for (int k = 0; k < 2; k++) ivars[k]->binding->value.i = ival[k];
    for (int k = 0; k < 2; k++) fvars[k]->binding->value.f = fval[k];
    vinst *t = tvar->binding;
    std::free(t->value.t);
    t->value.t = xstrdup(tval);
    t->text_room = 0;
  }

  void begin() {
    run_state = 0;
    host.rec.boxes.clear();
    set_vars();
  }

  // The value of `run` by its type, read as integer, float and text, each
  // from the same start; then what the run left.
  void read(op *(*make)(op *), op *tree, int view, outcome &out) {
    // The run tree is made and freed here, while the parse tree stays with the caller, who passes
    // it in again for the next path and view.
    op *run = make(tree);
    // A missing run tree counts as 1, so a fold that yields none passes only if evaluation also
    // gave 1.
    if (view == 0) out.i = run ? calculate(run) : 1;
    else if (view == 1) out.f = f_calculate(run);
    else {
      char *t = t_calc_dup(run);
      // Keeps a null result distinct from an empty string, which out.t alone would merge.
      out.no_text = !t;
      out.t = t ? t : "";
      std::free(t);
    }
    op_free(run);
  }

  void finish(outcome &out) {
    out.state = run_state;
    out.boxes = host.rec.boxes;
    for (vdecl *d : ivars) out.ints.push_back(d->binding->value.i);
    for (vdecl *d : fvars) out.floats.push_back(d->binding->value.f);
    out.texts.push_back(tvar->binding->value.t ? tvar->binding->value.t : "");
  }
};

// Every node of a run tree back to the general forms.
void strip(op *o) {
  if (!o) return;
  o->ri = nullptr;
  o->rf = nullptr;
  // Only operators hold child nodes. In a leaf, left is the literal's value or the variable, and
  // following it as a node would read a wrong address.
  if (is_oper_flag(o->flag)) {
    strip(o->left.o);
    strip(o->right);
  }
}

op *specialised(op *tree) { return i_oper(tree); }
op *general(op *tree) {
  // Built exactly as in specialised(), so the two runs differ only in the routines that strip()
  // clears.
  op *r = i_oper(tree);
  strip(r);
  return r;
}
op *folded(op *tree) {
  int constant = 0, has_call = 0;
  op *r = optimize(tree, nullptr, &constant, &has_call);
  // The tree was built from literals alone, so the optimizer has to report it as constant.
  EXPECT_TRUE(constant);
  return r;
}

TEST_F(paths, EveryPathGivesTheSameOutcome) {
  int compared = 0;
  for (int n = 0; n < 20000; n++) {
    bool constant = n % 3 == 0;
    op *tree = node(1 + pick(4), constant);
    // Drawn once per tree, outside the view loop, so every path and view starts from the same
    // variables.
    for (int k = 0; k < 2; k++) ival[k] = pick(ints), fval[k] = pick(floats);
    tval = pick(texts);
    // A text tree is read only as text (view 2), any other as integer and then as float.
    int views = tree->vtype == VT_TEXT ? 1 : 2;
    for (int v = 0; v < views; v++) {
      int view = tree->vtype == VT_TEXT ? 2 : v;
      outcome want, got;
      begin();
      read(specialised, tree, view, want);
      finish(want);
      begin();
      read(general, tree, view, got);
      finish(got);
      ASSERT_TRUE(same(want, got)) << dump(tree) << " view " << view << ": specialised "
                                   << show(want) << " general " << show(got);
      // The specialised run is the reference for the fold as well. Trees with variables have no
      // constant to compare.
      if (constant) {
        outcome fold;
        begin();
        read(folded, tree, view, fold);
        finish(fold);
        ASSERT_TRUE(same(want, fold)) << dump(tree) << " view " << view << ": evaluated "
                                      << show(want) << " folded " << show(fold);
      }
      compared++;
    }
    op_free(tree);
  }
  // 20,000 trees give one comparison each plus a second for those that are not text, so this also
  // checks that more than half of the trees were numeric.
  EXPECT_GT(compared, 30000);
  run_state = 0;
}

}  // namespace
