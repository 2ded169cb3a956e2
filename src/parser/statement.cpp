// Statements: lists, single statements, assignments and calls, and the
// control statements if, while, for and switch.
#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "records/operators.h"
#include "records/release.h"
#include "parser/discard.h"
#include "parser/parse.h"

// Turns statement tokens into a tree of action records. parse_statements fills a chain of them and
// parse_statement a single one or a braced block; both use common to choose the routine by the
// first token, and the control statements come back to these two for their bodies. Calls of names
// that are no built-in are queued with add_pending until match_pending finds the function.
// eval_statement runs the same routines on a text instead of the program file.
bool is_gobject_word(int tok) {
  switch (tok) {
    case TOK_ARC: case TOK_BOX: case TOK_IMAGE: case TOK_LINE: case TOK_POINT:
    case TOK_POLYGON: case TOK_TEXTOBJ:
      return true;
    default:
      return false;
  }
}

pending_ref *add_pending(const char *name, op *o, act *call) {
  pending_ref *p = alloc_zeroed<pending_ref>();
  p->name = xstrdup(name);
  p->type = 'F';
  p->op = o;
  p->call = call;
  // The newest entry becomes the head; eval_statement relies on this when it takes the old head as
  // the end of its own entries.
  list_push(current_sim->pending, p);
  return p;
}

// The assignment target named by lex_name, or NULL for an illegal one;
// *tok is the token after it.
static op *assign_target(scope *s, int *tok) {
  const char *name = lex_name;
  if (vdecl *v = find_var(s, name)) {
    op *t = new_op(var_opcode(v));
    *tok = next_token();
    // A scalar target points straight at its declaration; an array goes through an array_ref that
    // carries the index list.
    if (!is_array_flag(v->type)) {
      t->left.p = v;
      return valtype(t), t;
    }
    auto *r = alloc_zeroed<array_ref>();
    r->target = v;
    r->method = AM_DECL;
    t->left.p = r;
    if (*tok != TOK_LBRACKET) {  // a whole array cannot be assigned
      discard_op(t);
      return nullptr;
    }
    r->indexes = new_item();
    *tok = parse_list(s, TOK_RBRACKET, *tok, r->indexes);
    return valtype(t), t;
  }
  aparam *p = find_aparam(s, name);
  *tok = next_token();
  // Only an expr attribute can be assigned; translation and points attributes and unknown names
  // are refused.
  if (!p || p->kind != AP_EXPR) {
    pmsg(format("Attribute parameter '%s' as lvalue", name));
    return nullptr;
  }
  op *t = new_op(K_APARAM);
  t->left.p = p;
  return valtype(t), t;
}

int parse_simple(scope *s, int stop, action *a) {
  const char *name = lex_name;
  int tok;
  bool illegal = false;
  // A variable or attribute parameter must start an assignment; any other name is taken as a call.
  if (is_var(s, name)) {
    op *target = assign_target(s, &tok);
    if (target && tok == TOK_ASSIGN) {
      op *o = new_op(0);
      o->left.o = target;
      tok = parse_expr(s, stop, &o->right, 1);
      // The target's type picks the assignment routine, not the right side's: an int variable
      // given 2.5 still gets l_ass.
      switch (target->vtype) {
        case VT_FLOAT: o->flag = F_FLOAT_OPER, o->fn.f = r_ass; break;
        case VT_TEXT: o->flag = F_TEXT_OPER, o->fn.t = t_ass; break;
        default: o->flag = F_INT_OPER, o->fn.i = l_ass; break;
      }
      valtype(o);
      a->expr_slot() = o;
    } else {
      discard_op(target);
      // a gets no payload, so the refused statement does nothing. The flag forces the message even
      // when tok is already the stop.
      illegal = true;
    }
  } else {
    act *c = alloc_zeroed<act>();
    c->line = static_cast<int16_t>(lex_line);
    a->call_slot() = c;
    // A built-in is filled in at once; for any other name match_pending later sets this record's
    // target and type.
    if (!builtin_call(name, c)) {
      add_pending(name, nullptr, c);
    }
    tok = next_token();
    // The parentheses are optional: "f;" is a call whose args stay NULL.
    if (tok == TOK_LPAREN) {
      c->args = new_item();
      tok = parse_list(s, TOK_RPAREN, tok, c->args);
      // Steps past the call's own ")". In a binding, where stop is ")" too, "f(x))" ends at the
      // second one.
      if (tok == TOK_RPAREN) tok = next_token();
    }
  }
  // An eval text may end its statement with the text itself.
  if (!illegal && (tok == stop || (tok == TOK_EOF && lex_text_mode()))) return tok;
  tok = skip_msg(tok, stop, load_message(4230, nullptr));
  if (tok == TOK_EOF && stop != TOK_EOF) pmsg(4230);
  return tok;
}

static int parse_if(scope *s, int stop, action *a) {
  action *c = new_action();
  c->routine_slot() = if_routine;
  a->body = c;
  int tok = next_token();
  if (tok != TOK_LPAREN) {
    pmsg(4232);
    if (tok != TOK_SEMI) tok = skip_msg(tok, stop, load_message(4233, nullptr));
    return next_token();
  }
  parse_expr(s, stop, &c->cond_slot(), 1);  // its end is taken as ")"
  c->body = new_action();
  tok = parse_statement(s, stop, next_token(), c->body);
  // An else goes to the nearest if: in "if (a) if (b) f(); else g();" the inner parse_if sees it
  // first.
  if (tok == TOK_ELSE) {
    action *e = new_action();
    // The else branch is linked after the control record, so c->body is one branch and c->next the
    // other.
    place_next(c, e);
    tok = parse_statement(s, stop, next_token(), e);
  }
  return tok;
}

static int parse_while(scope *s, int stop, action *a) {
  action *c = new_action();
  c->routine_slot() = while_routine;
  a->body = c;
  int tok = next_token();
  if (tok != TOK_LPAREN) {
    skip_msg(tok, TOK_SEMI, load_message(4231, nullptr));
    return tok;
  }
  parse_expr(s, stop, &c->cond_slot(), 1);
  c->body = new_action();
  return parse_statement(s, stop, next_token(), c->body);
}

// Init and step must be assignments or calls; anything else is refused
// here instead of reusing a stale identifier.
static int for_part(scope *s, int stop, int tok, action *a, const char *what) {
  if (tok == TOK_IDENT) return parse_simple(s, stop, a);
  return skip_msg(tok, stop, format("Error: Expected assignment or call as %s in for-statement", what));
}

static int parse_for(scope *s, int stop, action *a) {
  action *loop = new_action();
  // A for takes two places in the list: a holds the init and loop, right after it, the control
  // record. "for (i = 0; i < 3; i = i + 1) f();" becomes i = 0, then a loop with condition i < 3
  // and body f(), i = i + 1.
  place_next(a, loop);
  int tok = next_token();
  if (tok != TOK_LPAREN) {
    pmsg(4234);
    return tok;
  }
  for_part(s, TOK_SEMI, next_token(), a, "init");
  action *c = new_action();
  c->routine_slot() = for_routine;
  loop->body = c;
  parse_expr(s, TOK_SEMI, &c->cond_slot(), 1);  // its end is taken as ";"
  action *step = new_action();
  tok = for_part(s, TOK_RPAREN, next_token(), step, "step");
  if (tok != TOK_RPAREN) {
    pmsg(4235);
    if (tok != TOK_EOF) tok = skip_to(TOK_RPAREN);
    if (tok == TOK_EOF) {
      // step is not linked to anything yet, so nothing else would release it.
      discard_action(step);
      return tok;
    }
  }
  c->body = new_action();
  tok = parse_statement(s, stop, next_token(), c->body);
  // The step closes the body's chain. list_last is needed because a block or an inner for fills
  // more than one record.
  place_next(list_last(c->body), step);
  return tok;
}

static int parse_switch(scope *s, int stop, action *a) {
  // A switch inside a switch recurses through parse_statements, which has no guard of its own.
  nest guard;
  if (guard.deep()) return TOK_EOF;
  action *c = new_action();
  c->routine_slot() = switch_routine;
  a->body = c;
  int tok = next_token();
  if (tok != TOK_LPAREN) {
    pmsg(4236);
    return tok;
  }
  parse_expr(s, TOK_RPAREN, &c->cond_slot(), 1);
  tok = next_token();
  if (tok != TOK_LBRACE) {
    if (tok == TOK_IDENT || tok == TOK_SEMI)
      return skip_msg(tok, TOK_SEMI, load_message(4240, nullptr));
    return tok;
  }
  c->body = new_action();
  // tok is still "{", which parse_statements passes over; it stops at the first case.
  tok = parse_statements(s, stop, tok, c->body);  // never executed
  action *last = c;
  for (bool more = true; more;) {
    switch (tok) {
      case TOK_CASE: {
        action *k = new_action();
        // Cases are chained after the control record in source order, not put under its body.
        place_next(last, k);
        last = k;
        // cond_slot makes k a control record whose routine stays NULL, which marks a case.
        tok = parse_expr(s, TOK_COLON, &k->cond_slot(), 1);
        if (tok != TOK_COLON) {
          pmsg(4237);
          if (tok != TOK_EOF) skip_to(TOK_RBRACE);
          return tok;
        }
        k->body = new_action();
        tok = parse_statements(s, stop, next_token(), k->body);
        break;
      }
      // break leaves no record: it ends the case's list, and the next token must be case or "}".
      case TOK_BREAK:
        tok = next_token();
        // Leaves only the C++ switch; more stays true, so the loop goes on to this case.
        if (tok == TOK_CASE) break;
        if (tok != TOK_RBRACE) tok = skip_msg(tok, stop, load_message(4238, nullptr));
        more = false;
        break;
      case TOK_RBRACE:
        more = false;
        break;
      default:
        tok = skip_msg(tok, stop, load_message(4239, nullptr));
        more = false;
        break;
    }
  }
  return next_token();
}

// The statements both lists and single statements know; *done is false
// for a token that starts none of them.
static int common(scope *s, int stop, int tok, action *a, bool *done, int simple_stop) {
  *done = true;
  switch (tok) {
    case TOK_SEMI:
      return next_token();
    case TOK_IDENT:
      // An event binding's statement ends at its ")"; it is left for the
      // translation list to read.
      if (odecl *o = find_object(s, lex_name)) parse_object_use(o, s, &a->call_slot());
      else if (simple_stop == TOK_RPAREN && parse_simple(s, TOK_RPAREN, a) == TOK_RPAREN)
        return TOK_RPAREN;
      else if (simple_stop != TOK_RPAREN)
        parse_simple(s, TOK_SEMI, a);
      return next_token();
    case TOK_IF: return parse_if(s, stop, a);
    case TOK_WHILE: return parse_while(s, stop, a);
    case TOK_FOR: return parse_for(s, stop, a);
    case TOK_SWITCH: return parse_switch(s, stop, a);
    case TOK_RETURN:
      parse_expr(s, stop, &a->retexpr_slot(), 1);
      return next_token();
    case TOK_INPUTAREA:
      tok = parse_inputarea(s, &a->inputarea_slot());
      return tok == TOK_SEMI ? next_token() : tok;
    case TOK_WINDOW:
      tok = parse_window(s, &a->window_slot());
      return tok == TOK_SEMI ? next_token() : tok;
    default:
      if (is_gobject_word(tok)) {
        // The token number itself is passed as the kind, so the words is_gobject_word accepts must
        // fit in eight bits.
        tok = parse_gobject(s, &a->gobject_slot(), static_cast<uint8_t>(tok));
        return tok == TOK_SEMI ? next_token() : tok;
      }
      *done = false;
      return tok;
  }
}

int parse_statements(scope *s, int stop, int tok, action *first) {
  action *a = first;
  for (bool at_first = true; tok != TOK_EOF && tok != TOK_RBRACE; at_first = false) {
    // The caller supplies the first record; each later pass appends one, even for a token that
    // then leaves it empty.
    if (!at_first) {
      action *n = new_action();
      place_next(a, n);
      a = n;
    }
    if (tok == TOK_LBRACE) {
      tok = next_token();
      continue;
    }
    // Left unread for parse_switch, which tells the two apart.
    if (tok == TOK_BREAK || tok == TOK_CASE) return tok;
    bool done;
    int t = tok;
    tok = common(s, stop, tok, a, &done, TOK_SEMI);
    if (!done) {
      pmsg(4241);
      tok = skip_to(TOK_RBRACE);
    } else if (t == TOK_FOR)
      a = a->next;  // the list goes on after the loop action
  }
  return tok;
}

bool binding_statement;

int parse_statement(scope *s, int stop, int tok, action *a) {
  // Taken and cleared before anything else, so that neither a nested statement nor the early
  // return below passes it on.
  bool binding = binding_statement;
  binding_statement = false;
  nest guard;
  if (guard.deep()) return TOK_EOF;
  if (tok == TOK_LBRACE) {
    // A block has no record of its own: its statements are chained from a.
    tok = parse_statements(s, stop, next_token(), a);
    if (tok != TOK_RBRACE) {
      pmsg(4386);
      if (tok != TOK_EOF) tok = skip_to(TOK_RBRACE);
    }
    return next_token();
  }
  bool done;
  tok = common(s, stop, tok, a, &done, binding ? TOK_RPAREN : TOK_SEMI);
  if (done) return tok;
  pmsg(found(4124));
  tok = skip_to(TOK_SEMI);
  return tok == TOK_SEMI ? next_token() : tok;
}

action *eval_statement(const char *text, scope *owner) {
  if (!current_sim) return nullptr;
  scope *s = owner ? owner : as_scope(current_sim);
  // Entries queued from here on stand in front of mark, so match_pending resolves just this text's
  // calls and leaves older ones waiting.
  pending_ref *mark = current_sim->pending;
  parse_reset();
  lex_state saved = lex_save();
  lex_from_text(text);
  messages_hold();
  action *a = new_action();
  // With TOK_EOF as the stop, the statement may end with the text, without a ";".
  parse_statement(s, TOK_EOF, next_token(), a);
  lex_restore(saved);
  match_pending(current_sim, mark);
  messages_release();
  discard_flush();
  return a;
}
