// Shared by the parser's files: the recursive-descent routines, record
// makers and the nesting guard. Every routine takes the current token (or
// reads its first one where noted) and returns the first token it did not
// use.
#pragma once

#include <string>

#include "records/action.h"
#include "records/op.h"
#include "records/objects.h"
#include "parser/lexer.h"
#include "records/model.h"
#include "parser/parser.h"

struct typwin;
struct gobject;
struct inputarea;
struct parsed_attr;

// Parser diagnostics; silent once the nesting guard has fired, so that the
// unwinding does not show one box per level.
void pmsg(const std::string &text);
void pmsg(int number);
// Reports `text` and, unless `tok` is already `stop` or the end, reads
// tokens up to `stop` or TOK_EOF; returns the token that ended the skip.
int skip_msg(int tok, int stop, const std::string &text);
int skip_to(int stop);  // reads tokens up to `stop` or TOK_EOF
std::string found(int number);  // message `number` with the token text

// The nesting guard: deeper than PARSE_MAX_DEPTH is one parse error, after
// which the rest of the input is skipped and every routine sees TOK_EOF.
struct nest {
  nest();
  ~nest();
  bool deep() const;
  static void overflow();  // reports once and skips to the end
};
extern bool parse_too_deep;
void parse_reset();

op *new_op(uint8_t flag);
expr_item *new_item();
action *new_action();

int parse_expr(scope *s, int stop, op **out, int level);  // reads its first token
int parse_primary(scope *s, int stop, op **out, int tok);
int parse_list(scope *s, int stop, int tok, expr_item *first);
// Fills a call record for the built-in `name`; false when there is none.
bool builtin_call(const char *name, act *a);

int parse_statements(scope *s, int stop, int tok, action *first);
int parse_statement(scope *s, int stop, int tok, action *a);
int parse_simple(scope *s, int stop, action *a);
// Set by the translation parser: the next parse_statement is a binding's,
// whose assignment or call ends at ")".
extern bool binding_statement;

int parse_global_decl(sim_instance *sim, int tok, uint8_t type, const char *name);
int parse_int_decl(scope *s);
int parse_float_decl(scope *s);
int parse_text_decl(scope *s);
int parse_const_decl(scope *s, int stop);
int parse_body(scope *s, action **body);  // declarations then statements

bool is_gobject_word(int tok);
int parse_gobject(scope *s, gobject **list, uint8_t kind);
int parse_inputarea(scope *s, inputarea **list);
int parse_window(scope *s, typwin **slot);
int parse_points(scope *s, parsed_attr *pa);
int parse_translation(scope *s, parsed_attr *pa);
int parse_object_use(odecl *o, scope *s, act **slot);

void matchglobal(sim_instance *sim);
// A call of a user function not declared yet, by the op or the call record
// to complete; matchglobal resolves it.
pending_ref *add_pending(const char *name, op *o, act *call);
// Resolves the pending references from the head up to `until` (exclusive).
void match_pending(sim_instance *sim, pending_ref *until);
