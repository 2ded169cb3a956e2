// What the language server knows of a buffer without running it: its
// tokens with their places, and the declarations (functions, object
// declarations, globals, parameters, locals, constants) with their types
// and the bodies they belong to. Diagnostics come from the parser itself
// (check.h); this is the map for hover, definition, completion and symbols.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum tok_kind { T_WORD, T_NUMBER, T_TEXT, T_PUNCT };

struct token {
  tok_kind kind;
  std::string text;   // the word or punctuation character; texts keep their quotes
  size_t begin, end;  // byte offsets in the buffer
};

enum sym_kind { S_GLOBAL, S_FUNCTION, S_OBJECT, S_PARAM, S_LOCAL, S_CONST, S_APARAM };

struct symbol {
  sym_kind kind;
  std::string name;
  std::string type;     // "int", "float[][]", "ref text", "points", ...; a function's result
  std::string detail;   // functions and objects: the whole header
  size_t at;            // byte offset of the name
  int owner = -1;       // the function or object declaring it, or -1
  size_t body_begin = 0, body_end = 0;  // functions and objects: their body's bytes
};

struct outline {
  std::vector<token> toks;
  std::vector<symbol> syms;
};

outline scan(const std::string &text);

// The function or object declaration whose body holds byte `at`, or -1.
int enclosing(const outline &o, size_t at);
// The declaration `name` means at byte `at`, as the parser looks names up
// (locals, then parameters, then globals), or NULL.
const symbol *resolve(const outline &o, const std::string &name, size_t at);
// The identifier around byte `at` and where it begins; empty when none.
std::string word_at(const std::string &text, size_t at, size_t *begin);
// When byte `at` is where an attribute name goes in a graphics
// declaration, its kind word ("box", "window", ...); else empty.
std::string attribute_context(const outline &o, size_t at);

// Positions of the protocol: lines from 0, columns in UTF-16 code units.
struct line_map {
  explicit line_map(const std::string &text);
  size_t offset(int line, int col) const;   // clamped into the buffer
  void position(size_t offset, int *line, int *col) const;
  const std::string &text;
  std::vector<size_t> starts;
};
