// The font finder on fontconfig.
#include "graphics/font_find.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <strings.h>

#include "base/memory.h"
#include "graphics/font.h"

// A reference of our own to fontconfig's current configuration: the one
// the window's toolkit reads too, so the configuration is loaded once in a
// process, and releasing our reference leaves any other user of it alone.
static FcConfig *config;

void font_find_end() {
  if (!config) return;
  FcConfigDestroy(config);
  config = nullptr;
  if (!fontconfig_shared) FcFini();
}

bool font_find(const char *family, bool bold, bool italic, int pitch, char **file,
                      int *index) {
  if (!config) {
    if (!FcInit()) return false;
    config = FcConfigReference(nullptr);
    if (!config) return false;
    std::atexit(font_find_end);
  }
  FcPattern *p = FcPatternCreate();
  if (!p) out_of_memory();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (pitch == PITCH_FIXED) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  if (pitch == PITCH_VARIABLE) FcPatternAddInteger(p, FC_SPACING, FC_PROPORTIONAL);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult res;
  FcPattern *m = FcFontMatch(config, p, &res);
  FcPatternDestroy(p);
  if (!m) return false;
  // fontconfig always answers with something; only the family asked for
  // counts as having the font.
  bool same = false;
  FcChar8 *name;
  for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &name) == FcResultMatch; i++)
    if (strcasecmp(reinterpret_cast<const char *>(name), family) == 0) same = true;
  FcChar8 *path;
  int idx = 0;
  if (same && FcPatternGetString(m, FC_FILE, 0, &path) == FcResultMatch) {
    FcPatternGetInteger(m, FC_INDEX, 0, &idx);
    *file = xstrdup(reinterpret_cast<const char *>(path));
    *index = idx;
  } else {
    same = false;
  }
  FcPatternDestroy(m);
  return same;
}

