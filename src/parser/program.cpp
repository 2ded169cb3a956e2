// The top of the parser: the file-level loop, function and object
// declarations with their parameters and bodies, and matchglobal.
#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "records/release.h"
#include "parser/discard.h"
#include "parser/parse.h"
#include "parser/parser.h"

// Drives a parse from the top: parse_program reads tokens to the end and hands each declaration to
// parse_toplevel, which picks a function, an object or a global. A function or object is linked
// into the instance before its body is read, so an object's body can already name the object.
// Calls of user functions wait on sim->pending, and match_pending completes them once the input is
// used up. A routine that returns 0 ends the file loop just as TOK_EOF does.
int parse_body(scope *s, action **body) {
  int tok = next_token();
  for (;;) {
    if (tok == TOK_CONST) tok = parse_const_decl(s, TOK_RBRACE);
    else if (tok == TOK_INT) tok = parse_int_decl(s);
    else if (tok == TOK_FLOAT) tok = parse_float_decl(s);
    else if (tok == TOK_TEXT) tok = parse_text_decl(s);
    else break;
  }
  *body = new_action();
  // Comes back at "}", at the end, or at a stray break or case, so the callers must check for "}".
  return parse_statements(s, TOK_RBRACE, tok, *body);
}

static uint8_t type_word(int tok) {
  return tok == TOK_INT ? VT_INT : tok == TOK_FLOAT ? VT_FLOAT : tok == TOK_TEXT ? VT_TEXT : 0;
}

// One parameter starting at `tok`; false ends the parse of the function
// (after a message), *skipped tells that the rest went up to "{".
static bool parameter(fdecl *f, formal *&last, int &tok, bool *skipped) {
  bool byref = false;
  if (tok == TOK_REF) {
    byref = true;
    tok = next_token();
  }
  uint8_t type = type_word(tok);
  if (!type) {
    pmsg(found(4243));
    while (tok != TOK_LBRACE && tok != TOK_EOF) tok = next_token();
    *skipped = true;
    // True although the parameter was refused: tok already stands on "{" or the end, so
    // parse_function goes on to the body without reading another brace.
    return true;
  }
  tok = next_token();
  if (tok != TOK_IDENT) return pmsg(found(4126)), false;
  // The search climbs from f to the instance, so a parameter may repeat neither an earlier
  // parameter nor a global variable, constant or object.
  if (name_in_use(as_scope(f), lex_name)) return pmsg(msg(4244, lex_name)), false;
  vdecl *v = alloc_zeroed<vdecl>();
  v->name = xstrdup(lex_name);
  v->type = type;
  // Each pass takes one "[]" pair, so "a[][]" ends with ndims 2.
  for (tok = next_token(); tok == TOK_LBRACKET; tok = next_token()) {
    if (next_token() != TOK_RBRACKET || v->ndims >= PARSE_MAX_DEPTH) {
      pmsg(4245);
      // v is not linked to f yet, so it has to be released here.
      std::free(v->name);
      delete v;
      return false;
    }
    v->ndims++;
  }
  if (v->ndims) {
    // An array's type is its element type plus 16, and it goes by reference even without the word
    // for it.
    v->type = static_cast<uint8_t>(type + 16);
    byref = true;
  }
  // f->vars and f->formals differ in order: by-value parameters a, b, c stand as c, b, a in vars,
  // while formals keeps a, b, c.
  add_param(f, v, byref);
  formal *fm = alloc_zeroed<formal>();
  fm->decl = v;
  fm->byref = byref;
  if (last) place_next(last, fm);
  else {
    init_list(fm);
    f->formals = fm;
  }
  last = fm;
  if (tok != TOK_RPAREN && tok != TOK_COMMA) return pmsg(found(4128)), false;
  if (tok == TOK_COMMA) tok = next_token();
  return true;
}

static int parse_function(sim_instance *sim, uint8_t rettype, const char *name) {
  fdecl *f = alloc_zeroed<fdecl>();
  f->kind = SCOPE_FUNCTION;
  f->name = xstrdup(name);
  f->rettype = rettype;
  f->parent = as_scope(sim);
  list_push(sim->functions, f);

  formal *last = nullptr;
  bool skipped = false;
  int tok = next_token();
  while (tok != TOK_RPAREN && !skipped)
    if (!parameter(f, last, tok, &skipped)) return 0;
  if (!skipped && next_token() != TOK_LBRACE) return pmsg(found(4129)), 0;
  tok = parse_body(as_scope(f), &f->body);
  if (tok != TOK_RBRACE) {
    // Skipping to "}" lets the file loop resume with the next declaration.
    pmsg(4246);
    while (tok != TOK_RBRACE && tok != TOK_EOF) tok = next_token();
  }
  return next_token();
}

static int parse_object(sim_instance *sim) {
  odecl *o = alloc_zeroed<odecl>();
  o->kind = SCOPE_OBJECT;
  o->parent = as_scope(sim);
  list_push(sim->objects, o);

  if (next_token() != TOK_IDENT) return pmsg(4242), 0;
  o->name = xstrdup(lex_name);
  int tok = next_token();
  if (tok == TOK_LPAREN) {
    while ((tok = next_token()) != TOK_RPAREN && tok != TOK_EOF) {
      if (tok != TOK_IDENT) continue;  // separators are passed over
      aparam *p = alloc_zeroed<aparam>();
      const char *kind = lex_name;
      p->kind = !std::strcmp(kind, "expr") ? AP_EXPR
              : !std::strcmp(kind, "translation") ? AP_TRANSLATION
              : !std::strcmp(kind, "points") ? AP_POINTS : 0;
      if (!p->kind) pmsg(format("Expected attribute type specifier, found %s", lex_token()));
      tok = next_token();
      if (tok != TOK_IDENT) pmsg(format("Expected attribute identifier, found %s", lex_token()));
      p->name = xstrdup(lex_name);
      // Each new parameter goes in front, so the list runs in reverse: "expr a, expr b" is kept as
      // b, a.
      if (aparam *first = o->aparams()) place_prev(first, p);
      else init_list(p);
      o->first_param = p;
      // The loop condition reads a fresh token first and would run past this ")".
      if (tok == TOK_RPAREN || tok == TOK_EOF) break;
    }
  }
  if (next_token() != TOK_LBRACE) return pmsg(found(4129)), 0;
  if (parse_body(as_scope(o), &o->body) != TOK_RBRACE) pmsg(4246);
  return next_token();
}

// The token after the name decides: "(" starts a function, anything else a global declaration.
// Without a type word the type is int.
static int parse_toplevel(sim_instance *sim, int tok) {
  if (tok == TOK_OBJECT) return parse_object(sim);
  uint8_t rettype = type_word(tok);
  if (rettype) tok = next_token();
  else rettype = VT_INT;
  if (tok != TOK_IDENT) return pmsg(4242), 0;
  const char *name = lex_name;
  tok = next_token();
  if (tok == TOK_LPAREN) return parse_function(sim, rettype, name);
  return parse_global_decl(sim, tok, rettype, name);
}

void match_pending(sim_instance *sim, pending_ref *until) {
  pending_ref *p = sim->pending;
  for (; p != until; p = p->next) {
    // Of several functions with one name, the last declared is found.
    fdecl *f = find_function(sim, p->name);
    if (!f) {
      report(MSG_ERROR, msg(4132, p->name));
      return;
    }
    uint8_t flag = static_cast<uint8_t>(K_USERCALL + f->rettype);
    if (p->op) {
      // A call inside an expression has no call record yet: one is made here and takes over the
      // arguments from p.
      act *a = alloc_zeroed<act>();
      a->type = flag;
      a->target = f;
      a->args = p->args;
      a->line = p->op->line;
      p->args = nullptr;
      p->op->flag = flag;
      p->op->left.p = a;
      valtype(p->op);
    }
    // A call statement's record already holds its line and arguments; only target and type were
    // open.
    if (p->call) {
      p->call->target = f;
      p->call->type = flag;
    }
  }
  for (p = sim->pending; p != until;) {
    pending_ref *n = p->next;
    remove_at(p);
    std::free(p->name);
    delete p;
    p = n;
  }
  sim->pending = until;
  if (until) until->prev = nullptr;
}

void matchglobal(sim_instance *sim) { match_pending(sim, nullptr); }

void parse_program(FILE *file) {
  sim_instance *sim = current_sim;
  if (!sim) return;
  const char *name = sim->file_name ? sim->file_name : get_program_file();
  // Copied before the free, in case name points to lex_file's text.
  char *copy = xstrdup(name ? name : "");
  std::free(lex_file);
  lex_file = copy;
  lex_line = 1;
  lex_from_file(file);
  parse_reset();
  messages_hold();
  int tok = next_token();
  while (tok != TOK_EOF && tok != 0) tok = parse_toplevel(sim, tok);
  lex_from_file(nullptr);
  // Needs the whole file read, so that a call may precede its function; its errors still fall
  // under the held messages.
  matchglobal(sim);
  messages_release();
  discard_flush();
  lex_names_free();
}
