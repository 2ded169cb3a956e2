// The lookup in the built-ins' table.
#include "records/builtin.h"

#include <cstring>

// Finds a built-in by scanning the installed table in order; until one is installed, every lookup
// gives NULL.
const builtin_entry *builtin_entries;

const builtin_entry *builtin_lookup(const char *name) {
  if (!name || !builtin_entries) return nullptr;
  for (const builtin_entry *e = builtin_entries; e->name; e++)
    if (!std::strcmp(e->name, name)) return e;
  return nullptr;
}
