// The built-ins that run another program by URL and move the running
// program's URL: call and setAnchor.
#include <cstdlib>

#include "builtins/library.h"
#include "driver/nested.h"

int32_t bi_call(expr_item *a) {
  char *url = arg_text(&a, 1, "call");
  args_done(a, 1, "call");
  if (url) run_nested(url);
  std::free(url);
  return 0;
}

int32_t bi_setAnchor(expr_item *a) {
  char *url = arg_text(&a, 1, "setAnchor");
  args_done(a, 1, "setAnchor");
  if (url) set_anchor(url);
  std::free(url);
  return 1;
}
