// The file built-ins that hold a place: load, loadView, saveView take and
// check their arguments and do nothing else.
#include <cstdlib>

#include "builtins/library.h"

int32_t bi_load(expr_item *a) {
  std::free(arg_text(&a, 1, "load"));
  args_done(a, 1, "load");
  return 1;
}

// One integer array of one dimension, two of two, ten of one, then five
// text arrays of one dimension.
static int32_t view(expr_item *a, const char *name) {
  int32_t size;
  for (int i = 1; i <= 13; i++) arg_int_array(&a, i, name, i == 2 || i == 3 ? 2 : 1, &size);
  for (int i = 14; i <= 18; i++) arg_text_array(&a, i, name, 1, &size);
  args_done(a, 18, name);
  return 1;
}

int32_t bi_loadView(expr_item *a) { return view(a, "loadView"); }
int32_t bi_saveView(expr_item *a) { return view(a, "saveView"); }
