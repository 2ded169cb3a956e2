// The table of built-in functions, in the order programs have always seen,
// and the lookup the parser uses.
#include <cstring>

#include "builtins/builtins.h"

#define I(name, fn) {name, '%', fn, nullptr, nullptr}
#define F(name, fn) {name, '&', nullptr, fn, nullptr}
#define T(name, fn) {name, '\'', nullptr, nullptr, fn}

const builtin_entry builtin_table[] = {
    {nullptr, 0, nullptr, nullptr, nullptr},
};

const builtin_entry *builtin_lookup(const char *name) {
  for (const builtin_entry *e = builtin_table; e->name; e++)
    if (!std::strcmp(e->name, name)) return e;
  return nullptr;
}
