// The expression parser: eleven precedence levels of recursive descent,
// operands, argument and index lists.
#include "records/builtin.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/release.h"
#include "parser/discard.h"
#include "parser/parse.h"

// Turns tokens into trees of op records. parse_expr guards the nesting depth and enters
// parse_level, which recurses to its last level, where parse_unary and parse_primary read
// operands; parentheses, arguments and indexes lead back to parse_expr. Trees travel through
// `out`, null when no operand was built, while the return value is the look-ahead token by which
// the caller judges how the expression ended. Exceeding the depth sets parse_too_deep, which
// silences pmsg until parse_reset.
bool parse_too_deep;
static int parse_depth;

nest::nest() { parse_depth++; }
nest::~nest() { parse_depth--; }

// A depth equal to PARSE_MAX_DEPTH still passes. Once the limit was exceeded, later guards answer
// true at any depth, so the parsers on the stack unwind instead of descending again.
bool nest::deep() const {
  if (parse_depth <= PARSE_MAX_DEPTH && !parse_too_deep) return false;
  overflow();
  return true;
}

void nest::overflow() {
  if (parse_too_deep) return;
  parse_message("Error: Program nested too deeply");
  parse_too_deep = true;
  skip_to(TOK_EOF);
}

void parse_reset() {
  lex_messages_reset();
  parse_too_deep = false;
  parse_depth = 0;
}

void pmsg(const std::string &text) {
  if (!parse_too_deep) parse_message(text);
}

void pmsg(int number) { pmsg(std::string(load_message(number, nullptr))); }

std::string found(int number) { return msg(number, lex_token()); }

// Reads at least one token before it compares, so a caller already standing on `stop` would run on
// to the next one; skip_msg tests for that first.
int skip_to(int stop) {
  int t;
  do t = next_token(); while (t != stop && t != TOK_EOF);
  return t;
}

int skip_msg(int tok, int stop, const std::string &text) {
  pmsg(text);
  return tok == stop || tok == TOK_EOF ? tok : skip_to(stop);
}

op *new_op(uint8_t flag) {
  op *o = alloc_zeroed<op>();
  o->type = DO_PARSE;
  o->line = static_cast<int16_t>(lex_line);
  o->flag = flag;
  return o;
}

expr_item *new_item() {
  expr_item *it = alloc_zeroed<expr_item>();
  it->line = static_cast<int16_t>(lex_line);
  init_list(it);
  return it;
}

action *new_action() {
  action *a = alloc_zeroed<action>();
  init_list(a);
  return a;
}

namespace {

// A null `i` or `f` marks an operator without a routine for that kind; parse_level then uses the
// other one.
struct binary {
  int tok, level;
  op_fn_i i;
  op_fn_f f;
};

#define BINARY(NAME, TOKEN, LEVEL) {TOK_##TOKEN, LEVEL, op_##NAME##_i, op_##NAME##_f},
const binary binaries[] = {BINARY_OPERATORS(BINARY)};
#undef BINARY

const binary *binary_at(int tok, int level) {
  for (const binary &b : binaries)
    if (b.tok == tok && b.level == level) return &b;
  return nullptr;
}

struct unary {
  int tok;
  op_fn_i i;
  op_fn_f f;
  op_fn_t t;
};

#define UNARY(NAME, TOKEN) {TOK_##TOKEN, op_##NAME##_i, op_##NAME##_f, op_##NAME##_t},
const unary unaries[] = {UNARY_OPERATORS(UNARY)};
#undef UNARY

const unary *unary_of(int tok) {
  for (const unary &u : unaries)
    if (u.tok == tok) return &u;
  return nullptr;
}

// Prefix operators take a primary. One without a routine for its
// operand's kind is refused here, so no record without a routine exists.
int parse_unary(scope *s, int stop, op **out) {
  int tok = next_token();
  const unary *u = unary_of(tok);
  if (!u) return parse_primary(s, stop, out, tok);
  std::string sign = lex_token();
  op *o = new_op(0), *operand = nullptr;
  tok = parse_primary(s, stop, &operand, next_token());
  if (!operand) {
    pmsg(4136);
    discard_op(o);
    return tok;
  }
  // Linked before the check for a routine, so that parking `o` below takes the operand along.
  o->left.o = operand;
  uint8_t vt = operand->vtype;
  o->flag = vt == VT_INT ? F_INT_OPER : vt == VT_FLOAT ? F_FLOAT_OPER : F_TEXT_OPER;
  bool has = o->flag == F_INT_OPER ? u->i != nullptr : o->flag == F_FLOAT_OPER ? u->f != nullptr : u->t != nullptr;
  if (o->flag == F_INT_OPER) o->fn.i = u->i;
  else if (o->flag == F_FLOAT_OPER) o->fn.f = u->f;
  else o->fn.t = u->t;
  if (!has) {
    pmsg(format("Error: Operator '%s' cannot take this operand", sign.c_str()));
    discard_op(o);
    return tok;
  }
  valtype(o);
  *out = o;
  return tok;
}

}  // namespace

static int parse_level(scope *s, int stop, op **out, int level) {
  *out = nullptr;
  if (level >= 11) return parse_unary(s, stop, out);
  int tok = parse_level(s, stop, out, level + 1);
  char k = *out && (*out)->vtype == VT_INT ? F_INT_OPER : F_FLOAT_OPER;
  // The right side is read one level higher and the result becomes the new left side, so operators
  // of equal level group from the left: a, b and c combine as (a, b), then c.
  while (const binary *b = binary_at(tok, level)) {
    op *o = new_op(0), *right = nullptr;
    tok = parse_level(s, stop, &right, level + 1);
    if (!*out || !right) {  // an operand failed and was reported
      discard_op(o);
      discard_op(right);
      discard_op(*out);
      *out = nullptr;
      continue;
    }
    // The integer routine needs integers on both sides, and `k` carries the kind forward: with 1,
    // 2.5 and 3 joined by operators that have both routines, the first result is float, so the
    // second operation is float too although 3 is an integer. An operator with a single routine
    // overrides this choice in the next two lines.
    char f = k == F_INT_OPER && right->vtype == VT_INT ? F_INT_OPER : F_FLOAT_OPER;
    if (!b->i) f = F_FLOAT_OPER;
    if (!b->f) f = F_INT_OPER;
    o->flag = f;
    if (f == F_INT_OPER) o->fn.i = b->i;
    else o->fn.f = b->f;
    o->left.o = *out;
    o->right = right;
    valtype(o);
    *out = o;
    k = f;
  }
  return tok;
}

int parse_expr(scope *s, int stop, op **out, int level) {
  *out = nullptr;
  // `out` is cleared before the guard, so a refused expression gives the caller a null tree along
  // with TOK_EOF.
  nest guard;
  if (guard.deep()) return TOK_EOF;
  return parse_level(s, stop, out, level);
}

// The built-in's routine for its result type; false when `name` is none.
bool builtin_call(const char *name, act *a) {
  const builtin_entry *e = builtin_lookup(name);
  if (!e) return false;
  a->type = static_cast<uint8_t>(e->rettype);
  a->target = e->rettype == F_INT_BUILTIN     ? reinterpret_cast<void *>(e->int_fn)
              : e->rettype == F_FLOAT_BUILTIN ? reinterpret_cast<void *>(e->float_fn)
                                            : reinterpret_cast<void *>(e->text_fn);
  return true;
}

// "(" arguments ")" after a call's name, when present.
static int call_args(scope *s, int tok, expr_item **args) {
  if (tok != TOK_LPAREN) return tok;
  *args = new_item();
  // An empty pair "()" is reported by parse_primary, yet its ")" still ends the list, leaving one
  // item with a null expression.
  tok = parse_list(s, TOK_RPAREN, tok, *args);
  return tok == TOK_RPAREN ? next_token() : tok;
}

// Variables hide constants, constants hide built-ins and built-ins hide parameters; a name that
// matches none becomes a pending call. The look-ups come before next_token, since `name` is not a
// copy.
static int identifier(scope *s, int stop, op **out) {
  const char *name = lex_name;
  if (vdecl *v = find_var(s, name)) {
    op *o = new_op(var_opcode(v));
    int tok = next_token();
    if (is_array_flag(v->type)) {
      auto *r = alloc_zeroed<array_ref>();
      r->target = v;
      r->method = AM_DECL;
      o->left.p = r;
      if (tok == TOK_LBRACKET) {
        r->indexes = new_item();
        tok = parse_list(s, TOK_RBRACKET, tok, r->indexes);
      }
    } else o->left.p = v;
    valtype(o);
    *out = o;
    return tok;
  }
  if (constdecl *c = find_const(s, name)) {
    op *o = new_op(const_opcode(c));
    o->left.p = c;
    valtype(o);
    *out = o;
    return next_token();
  }
  act *a = alloc_zeroed<act>();
  a->line = static_cast<int16_t>(lex_line);
  if (builtin_call(name, a)) {
    op *o = new_op(a->type);
    o->left.p = a;
    valtype(o);
    *out = o;
    return call_args(s, next_token(), &a->args);
  }
  delete a;
  if (aparam *p = find_aparam(s, name)) {
    op *o = new_op(K_APARAM);
    o->left.p = p;
    valtype(o);
    *out = o;
    return next_token();
  }
  // A user function, declared anywhere in the file: matchglobal completes it.
  op *o = new_op(F_INT_LIT);
  // The pending record points at `o`, whose literal flag is only a placeholder, so `o` must
  // outlive a failed parse; errors therefore park expressions rather than free them.
  pending_ref *p = add_pending(name, o, nullptr);
  valtype(o);
  *out = o;
  return call_args(s, next_token(), &p->args);
}

int parse_primary(scope *s, int stop, op **out, int tok) {
  *out = nullptr;
  switch (tok) {
    case TOK_LPAREN: {
      tok = parse_expr(s, TOK_RPAREN, out, 1);
      if (tok == TOK_RPAREN) return next_token();
      pmsg(4134);
      return tok;
    }
    case TOK_INTCONST: {
      op *o = new_op(F_INT_LIT);
      o->line = 0;
      o->left.i = lex_int;
      valtype(*out = o);
      return next_token();
    }
    case TOK_FLOATCONST: {
      op *o = new_op(F_FLOAT_LIT);
      o->left.f = lex_float;
      valtype(*out = o);
      return next_token();
    }
    case TOK_TEXTCONST: {
      op *o = new_op(F_TEXT_LIT);
      o->left.t = lex_take_text();
      valtype(*out = o);
      return next_token();
    }
    case TOK_IDENT:
      return identifier(s, stop, out);
    default:  // skip, unless the offending token already is the stop
      skip_msg(tok, stop, load_message(4222, nullptr));
      return tok;
  }
}

int parse_list(scope *s, int stop, int tok, expr_item *item) {
  for (;;) {
    tok = parse_expr(s, stop, &item->expr, 1);
    // A "]" directly followed by "[" continues the same list, so a[1][2] and a[1, 2] both give the
    // items 1 and 2. The end is returned differently: the token after "]", but ")" itself, which
    // call_args then steps over.
    if (tok == TOK_RBRACKET) {
      tok = next_token();
      if (tok != TOK_LBRACKET) return tok;
    } else if (tok == TOK_RPAREN) return tok;
    else if (tok != TOK_COMMA) {
      pmsg(4220);
      return tok == TOK_EOF ? tok : skip_to(stop);
    }
    expr_item *n = new_item();
    place_next(item, n);
    item = n;
  }
}
