// Built-ins of graphic objects and colours that need no window: the
// reserved object operations, lighter and darker colours, pixelColor.
#include "builtins/library.h"
#include "base/messages.h"

// Each byte of 0xRRGGBB moved by 34, held in 0 to 255.
int32_t brighter_rgb(int32_t colour) {
  uint32_t c = static_cast<uint32_t>(colour), r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t v = (c >> shift) & 0xff;
    r |= (v <= 220 ? v + 34 : 255) << shift;
  }
  return static_cast<int32_t>(r);
}

int32_t darker_rgb(int32_t colour) {
  uint32_t c = static_cast<uint32_t>(colour), r = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t v = (c >> shift) & 0xff;
    r |= (v > 34 ? v - 34 : 0) << shift;
  }
  return static_cast<int32_t>(r);
}

static int32_t colour_arg(expr_item *a, const char *name) {
  int32_t c = arg_int(&a, 1, name);
  args_done(a, 1, name);
  return c;
}

int32_t bi_brighterRGB(expr_item *a) { return brighter_rgb(colour_arg(a, "brighterRGB")); }
int32_t bi_darkerRGB(expr_item *a) { return darker_rgb(colour_arg(a, "darkerRGB")); }

int32_t bi_pixelColor(expr_item *a) {
  report(MSG_ERROR, load_message(4201, nullptr));
  return 0;
}

// Names held for object operations: the arguments are checked, nothing done.
static int32_t reserved(expr_item *a, int count, const char *name) {
  for (int i = 1; i <= count; i++) arg_int(&a, i, name);
  args_done(a, count, name);
  return 1;
}

int32_t bi_generateObject(expr_item *a) { return reserved(a, 1, "generateObject"); }
int32_t bi_killObject(expr_item *a) { return reserved(a, 1, "killObject"); }
int32_t bi_copyObject(expr_item *a) { return reserved(a, 2, "copyObject"); }
