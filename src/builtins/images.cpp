// imageExtents: the size of a picture from the image registry.
#include <cstdlib>

#include "builtins/library.h"
#include "base/messages.h"
#include "records/op.h"
#include "graphics/image.h"

// The variable argument at `pos`, or NULL after reporting that it is missing.
static expr_item *take_var(expr_item **cursor, int pos, const char *fn) {
  expr_item *it = *cursor;
  if (!it) {
    report(MSG_ERROR, msg(4338, fn, pos));
    return nullptr;
  }
  *cursor = it->next;
  return it;
}

int32_t bi_imageExtents(expr_item *args) {
  const char *name = "imageExtents";
  char *image = arg_text(&args, 1, name);
  expr_item *w_arg = image ? take_var(&args, 2, name) : nullptr;
  expr_item *h_arg = w_arg ? take_var(&args, 3, name) : nullptr;
  args_done(args, 3, name);
  int32_t w = 0, h = 0;
  int found = h_arg && image_extents(image, &w, &h);
  std::free(image);
  if (found) {
    store_arg_int(w_arg, w);
    store_arg_int(h_arg, h);
  }
  return found;
}
