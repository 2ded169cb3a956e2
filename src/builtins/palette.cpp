// Built-ins of the palette and of text metrics: setPaletteIndex,
// resetPalette and textExtents.
#include <cstdlib>

#include "builtins/library.h"
#include "graphics/palette.h"
#include "graphics/text.h"

int32_t bi_setPaletteIndex(expr_item *a) {
  int32_t index = arg_int(&a, 1, "setPaletteIndex");
  int32_t colour = arg_int(&a, 2, "setPaletteIndex");
  args_done(a, 2, "setPaletteIndex");
  set_palette_index(index, colour);
  return 1;
}

int32_t bi_resetPalette(expr_item *a) {
  args_done(a, 0, "resetPalette");
  palette_build();
  return 1;
}

// The last three arguments are integer variables that receive the ascent,
// the descent and the width.
int32_t bi_textExtents(expr_item *a) {
  const char *name = "textExtents";
  char *font = arg_text(&a, 1, name);
  char *text = arg_text(&a, 2, name);
  expr_item *dest[3];
  for (int i = 0; i < 3; i++) {
    dest[i] = a;
    arg_int(&a, 3 + i, name);
  }
  args_done(a, 5, name);
  int v[3];
  int32_t got = text_extents(font, text, &v[0], &v[1], &v[2]);
  if (got)
    for (int i = 0; i < 3; i++)
      if (dest[i]) store_arg_int(dest[i], v[i]);
  std::free(font);
  std::free(text);
  return got;
}
