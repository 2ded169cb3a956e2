// textPopup: the user edits a text variable in the host's editor.
#include <cstdlib>

#include "base/host.h"
#include "builtins/library.h"

// Cancel, or a host without an editor, leaves the variable as it was.
int32_t bi_textPopup(expr_item *a) {
  expr_item *var = a;
  char *text = arg_text(&a, 1, "textPopup");
  args_done(a, 1, "textPopup");
  char *edited = nullptr;
  if (text && the_host() && the_host()->edit_text(text, &edited))
    store_arg_text(var, edited);
  std::free(text);
  return 1;
}
