// The built-ins that run another program by URL and move the running
// program's URL: call and setAnchor.
#include "builtins/library.h"
#include "driver/nested.h"

int32_t bi_call(expr_item *a) {
  return with_text_arg(a, "call", 0, [](const char *url) { return run_nested(url), 0; });
}

int32_t bi_setAnchor(expr_item *a) {
  return with_text_arg(a, "setAnchor", 1, [](const char *url) { return set_anchor(url), 1; });
}
