// The font finder of the web build: the fonts that the desktop finds on
// Debian (fonts-liberation, fonts-dejavu-core) are bundled beside the page
// under their file names and fetched through the URL loader on first use.
#include "graphics/font_find.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/memory.h"
#include "graphics/font.h"
#include "net/url.h"

const char *font_folder_url;   // set by the page: the bundled fonts' folder, ending in '/'

namespace {

// A family's files, from regular to bold italic; NULL where the family has
// no such face and the nearest one stands in, as fontconfig picks it.
struct family_files {
  const char *family;
  const char *face[4];   // regular, bold, italic, bold italic
};

const family_files families[] = {
    {"Liberation Sans", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                         "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"}},
    {"Liberation Serif", {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                          "LiberationSerif-Italic.ttf", "LiberationSerif-BoldItalic.ttf"}},
    {"Liberation Mono", {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf",
                         "LiberationMono-Italic.ttf", "LiberationMono-BoldItalic.ttf"}},
    {"Liberation Sans Narrow",
     {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-Bold.ttf",
      "LiberationSansNarrow-Italic.ttf", "LiberationSansNarrow-BoldItalic.ttf"}},
    {"DejaVu Sans", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", nullptr, nullptr}},
    {"DejaVu Serif", {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", nullptr, nullptr}},
    {"DejaVu Sans Mono", {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", nullptr, nullptr}},
};

}  // namespace

bool font_find(const char *family, bool bold, bool italic, int, char **file, int *index) {
  if (!font_folder_url) return false;
  for (const family_files &f : families) {
    if (strcasecmp(f.family, family) != 0) continue;
    int want = (bold ? 1 : 0) + (italic ? 2 : 0);
    const char *name = f.face[want];
    if (!name) name = f.face[want & 1];   // no slanted face: the upright one
    char *local = getURL((std::string(font_folder_url) + name).c_str());
    if (!local) return false;
    *file = local;
    *index = 0;
    return true;
  }
  return false;
}

void font_find_end() {}
