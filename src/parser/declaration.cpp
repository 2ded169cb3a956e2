// Declarations of variables, arrays with their brace initialisers, and
// named constants.
#include <cstdlib>

#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "records/release.h"
#include "parser/discard.h"
#include "parser/parse.h"

static init_item *new_init() {
  init_item *it = alloc_zeroed<init_item>();
  init_list(it);
  return it;
}

// One brace level; returns TOK_RBRACE, or 0 after an error or at the end.
static int parse_braces(scope *s, init_item *item, int depth) {
  nest guard;
  if (guard.deep()) return 0;
  int tok = next_token();
  if (tok != TOK_LBRACE) {
    pmsg(4225);
    if (tok != TOK_SEMI && tok != TOK_EOF) skip_to(TOK_SEMI);
    return 0;
  }
  for (;;) {
    if (depth == 0) {
      tok = parse_expr(s, TOK_RBRACE, &item->expr, 1);
      if (tok == TOK_RBRACE) return tok;
      if (tok == TOK_EOF) return 0;
    } else {
      item->child = new_init();
      if (!parse_braces(s, item->child, depth - 1)) return 0;
      if (next_token() == TOK_RBRACE) return TOK_RBRACE;
    }
    init_item *n = new_init();
    place_next(item, n);
    item = n;
  }
}

// After the first "[" of a declarator.
static int parse_array_decl(scope *s, vdecl *v) {
  int tok;
  expr_item *last = nullptr;
  do {
    if (v->ndims >= PARSE_MAX_DEPTH) {
      nest::overflow();
      return 0;
    }
    expr_item *d = new_item();
    if (last) place_next(last, d);
    else v->dims = d;
    last = d;
    v->ndims++;
    parse_expr(s, TOK_RBRACKET, &d->expr, 1);  // its end is taken as "]"
    tok = next_token();
  } while (tok == TOK_LBRACKET);
  if (tok != TOK_ASSIGN) return tok;
  init_item *root = new_init();
  if (parse_braces(s, root, v->ndims - 1) == TOK_RBRACE) {
    v->init = root;
    return next_token();
  }
  discard_init(root);
  return 0;
}

struct decl_texts {
  int missing, bad;
  int skip;     // the token a bad declarator skips to
  int at_end;   // what is returned when the skip meets the end of input
};

// Declarators up to ";". `name` is the first declarator's name when the
// caller has read it, with `tok` the token after it.
static int declarators(scope *s, uint8_t type, const char *name, int tok, const decl_texts &t) {
  for (;;) {
    vdecl *v = alloc_zeroed<vdecl>();
    v->type = type;
    add_var(s, v);
    if (name) {
      v->name = xstrdup(name);
      name = nullptr;
    } else if ((tok = next_token()) == TOK_IDENT) {
      v->name = xstrdup(lex_name);
      tok = next_token();
    } else pmsg(t.missing);  // the token is taken as the one after the declarator
    if (tok == TOK_ASSIGN) {
      v->init = new_init();
      tok = parse_expr(s, TOK_SEMI, &v->init->expr, 1);
    } else if (tok == TOK_LBRACKET) {
      v->type = static_cast<uint8_t>(type + 16);
      tok = parse_array_decl(s, v);
      if (!tok) return t.at_end;
    }
    if (tok == TOK_COMMA) continue;
    if (tok == TOK_SEMI) return next_token();
    pmsg(t.bad);
    tok = tok == TOK_EOF ? tok : skip_to(t.skip);
    if (tok == TOK_EOF) return t.at_end;
    if (tok == TOK_SEMI) return next_token();
  }
}

int parse_global_decl(sim_instance *sim, int tok, uint8_t type, const char *name) {
  return declarators(as_scope(sim), type, name, tok, {4139, 4226, TOK_COMMA, TOK_EOF});
}

int parse_int_decl(scope *s) { return declarators(s, VT_INT, nullptr, 0, {4139, 4226, TOK_COMMA, 0}); }
int parse_float_decl(scope *s) { return declarators(s, VT_FLOAT, nullptr, 0, {4140, 4227, TOK_SEMI, 0}); }
int parse_text_decl(scope *s) { return declarators(s, VT_TEXT, nullptr, 0, {4141, 4228, TOK_COMMA, 0}); }

static constdecl *new_const(scope *s, uint8_t type) {
  constdecl *c = alloc_zeroed<constdecl>();
  c->type = type;
  if (s->last_const) place_next(s->last_const, c);
  else {
    init_list(c);
    s->consts = c;
  }
  s->last_const = c;
  return c;
}

// The literal of one definition; false when it does not fit the type.
static bool const_literal(constdecl *c, int tok) {
  switch (c->type) {
    case VT_INT: {
      bool minus = tok == TOK_MINUS;
      if (minus) tok = next_token();
      if (tok != TOK_INTCONST) return false;
      c->value.i = minus ? static_cast<int32_t>(0u - static_cast<uint32_t>(lex_int)) : lex_int;
      return true;
    }
    case VT_FLOAT:
      if (tok != TOK_FLOATCONST) return false;
      c->value.f = lex_float;
      return true;
    default:
      if (tok != TOK_TEXTCONST) return false;
      c->value.t = lex_take_text();
      return true;
  }
}

// Definitions after the type word; TOK_SEMI, or 0 at the end of input.
static int const_defs(scope *s, constdecl *c, int error_text) {
  for (;;) {
    int tok = next_token();
    if (tok != TOK_IDENT) pmsg(found(4123));
    else {
      c->name = xstrdup(lex_name);
      tok = next_token();
      if (tok != TOK_ASSIGN) pmsg(found(4122));
      else {
        if (!const_literal(c, next_token())) pmsg(4137);
        tok = next_token();
      }
    }
    while (tok != TOK_COMMA) {
      if (tok == TOK_SEMI) return tok;
      pmsg(error_text);
      do tok = next_token(); while (tok != TOK_COMMA && tok != TOK_EOF);
      if (tok == TOK_EOF) return 0;
    }
    c = new_const(s, c->type);
  }
}

int parse_const_decl(scope *s, int stop) {
  int tok = next_token();
  uint8_t type = tok == TOK_INT ? VT_INT : tok == TOK_FLOAT ? VT_FLOAT : tok == TOK_TEXT ? VT_TEXT : 0;
  constdecl *c = new_const(s, type);
  if (type) tok = const_defs(s, c, type == VT_INT ? 4151 : type == VT_FLOAT ? 4152 : 4223);
  else pmsg(4138);
  if (tok == TOK_SEMI) return next_token();
  if (!tok) return 0;
  pmsg(4224);
  if (tok != stop && tok != TOK_EOF) skip_to(stop);
  return 0;
}
