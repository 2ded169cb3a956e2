// The shape of the built-in function table: what the parser looks up and
// the evaluator calls, and the lookup. The table itself is the built-in
// library's.
//
// A call record of a built-in holds the entry's routine; the routine gets the
// first unevaluated argument item (NULL without arguments).
#pragma once

#include <cstdint>

struct expr_item;

typedef int32_t (*builtin_int_fn)(expr_item *args);
typedef double (*builtin_float_fn)(expr_item *args);
typedef char *(*builtin_text_fn)(expr_item *args);  // a fresh text

struct builtin_entry {
  const char *name;
  char rettype;                 // F_INT_BUILTIN '%', F_FLOAT_BUILTIN '&', F_TEXT_BUILTIN '\''
  builtin_int_fn int_fn;
  builtin_float_fn float_fn;
  builtin_text_fn text_fn;
};

// Closed by an entry whose name is NULL: the built-in library's table, and
// the one lookups read, which that library installs before main runs.
extern const builtin_entry builtin_table[];
extern const builtin_entry *builtin_entries;

// Exact, case-sensitive; NULL when the name is no built-in.
const builtin_entry *builtin_lookup(const char *name);
