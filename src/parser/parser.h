// The parser's entry points.
#pragma once

#include <cstdio>

struct action;

// Parses the whole program file into current_sim and resolves the pending
// references (matchglobal). Diagnostics go through parse_message.
void parse_program(FILE *file);

struct scope;

// Parses one statement from `text` (the eval built-in) in scope `owner`: the
// function or object declaration that owns the frame on top of current_sim's
// frame stack, or NULL for the program itself. The lexer returns to file
// mode afterwards. The caller owns the action.
action *eval_statement(const char *text, scope *owner);

// Deepest nesting of parentheses, blocks, brace initialisers and control
// statements the parser accepts; deeper input is a parse error.
enum { PARSE_MAX_DEPTH = 200 };
