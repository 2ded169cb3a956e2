// The image registry: the cache of pictures by name, most recently used
// first after the default picture, loading by extension, the default
// picture and nearest-neighbour scaling.
#include "graphics/image.h"

#include <cstdlib>
#include <cstring>

#include "base/run_state.h"
#include "base/errstream.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "graphics/gif.h"
#include "graphics/jpeg.h"
#include "graphics/pixmap.h"
#include "base/host.h"
#include "net/url.h"
#include "records/model.h"

// Both limits apply together: 16384 by 4096 is exactly 1 << 26 pixels and passes, while 16384 by
// 16384 keeps to the side limit but fails on area.
int image_max_side = 16384;
int64_t image_max_pixels = int64_t(1) << 26;

picture *default_picture;
image_entry *image_cache;
int image_count;

// The sides are checked before the product, which keeps the 64-bit multiplication from
// overflowing. Zero passes, so callers that need pixels test for an empty size themselves.
bool image_size_ok(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= image_max_side && height <= image_max_side &&
         width * height <= image_max_pixels;
}

// The caller owns the single reference this starts with. With a zero side no pixmap is made, and
// image_load relies on that for its blank result.
picture *picture_new(int width, int height, bool with_mask) {
  picture *p = alloc_zeroed<picture>();
  p->owner = 1;
  p->width = width;
  p->height = height;
  p->transparent = -1;
  p->refs = 1;
  if (width > 0 && height > 0) {
    p->pix = pixmap_create(width, height);
    if (with_mask) p->mask = pixmap_create(width, height);
  }
  return p;
}

void picture_hold(picture *p) {
  if (p) p->refs++;
}

void picture_drop(picture *p) {
  if (!p || --p->refs > 0) return;
  pixmap_free(p->pix);
  pixmap_free(p->mask);
  delete p;
}

// The default picture: a card with a folded corner showing a sun over two
// hills, on a transparent background. Palette indexes of the colour cube
// (10 + 36r + 6g + b) and the grey ramp (226 + k); 0 is the background.
namespace {

enum : uint8_t {
  INK = 226 + 4,                       // dark grey outline
  CARD = 226 + 18,                     // near white
  SKY = 10 + 36 * 3 + 6 * 4 + 5,       // light blue
  SUN = 10 + 36 * 5 + 6 * 5 + 0,       // yellow
  HILL = 10 + 36 * 1 + 6 * 3 + 1,      // green
  FAR_HILL = 10 + 36 * 2 + 6 * 4 + 2,  // pale green
  FOLD = 226 + 12,                     // grey
};

const int DW = 88, DH = 123, CORNER = 18;

uint8_t default_pixel(int x, int y) {
  int l = 4, t = 4, r = DW - 5, b = DH - 5;
  if (x < l || x > r || y < t || y > b) return 0;
  // The corner starts at x = 65, y = 4. With dx = 5, a row with dy = 2 is cut away, dy = 5 lies on
  // the inked diagonal and dy = 10 is in the fold. The cut must be tested first, or the card's
  // outline would run on around the missing corner.
  int dx = x - (r - CORNER), dy = y - t;  // the folded top-right corner
  if (dx > dy) return 0;
  if (dx == dy || (dx >= 0 && dy == CORNER) || (dy <= CORNER && dx == 0)) return INK;
  if (dx > 0 && dy < CORNER) return FOLD;
  if (x == l || x == r || y == t || y == b) return INK;
  // The window of the picture.
  int wl = l + 8, wr = r - 8, wt = t + 26, wb = t + 86;
  if (x < wl || x > wr || y < wt || y > wb) {
    // Three lines of "text" below the window.
    bool line = (y == wb + 8 || y == wb + 14 || y == wb + 20) && x >= wl && x <= wr - (y - wb) * 2;
    // The lines start at x = 12 and shorten downwards, ending at x = 59, 47 and 35.
    return line ? FOLD : CARD;
  }
  if (x == wl || x == wr || y == wt || y == wb) return INK;
  int sx = x - (wl + 18), sy = y - (wt + 16);
  if (sx * sx + sy * sy <= 64) return SUN;
  // Larger y is lower, so a pixel at or below a curve belongs to that hill. The parabola peaks at
  // the window's right edge (y = 64) and is tested first, so it covers the sloping hill behind it.
  int h1 = wb - 14 - (x - wl) / 3, h2 = wb - 26 + ((x - wr) * (x - wr)) / 40;
  if (y >= h2 && x > (wl + wr) / 2) return HILL;
  if (y >= h1) return FAR_HILL;
  return SKY;
}

bool ends_with(const char *s, const char *tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && !std::memcmp(s + n - m, tail, m);
}

// Drops only the cache's reference. The fields are cleared because image_get refills the same
// entry after an eviction.
void free_entry_contents(image_entry *e) {
  picture_drop(e->pic);
  std::free(e->name);
  e->pic = nullptr;
  e->name = nullptr;
}

}  // namespace

void image_init() {
  if (default_picture) return;
  picture *p = picture_new(DW, DH, true);
  // Index 0 can mark the background because no drawn colour uses it; the lowest is HILL at 65.
  p->transparent = 0;
  for (int y = 0; y < DH; y++)
    for (int x = 0; x < DW; x++) {
      uint8_t v = default_pixel(x, y);
      *pixmap_at(p->pix, x, y) = v;
      *pixmap_at(p->mask, x, y) = v ? 255 : 0;
    }
  default_picture = p;
  image_cache = alloc_zeroed<image_entry>();
  init_list(image_cache);
  image_cache->name = xstrdup("");
  image_cache->pic = p;
  image_count = 1;
}

picture *image_load(const char *name) {
  picture *p = picture_new(0, 0, false);
  show_status("Getting remote image");
  // A local picture that the program may not have is as one that is missing.
  char *local = url_local_refused(name) ? nullptr : getURL(name);
  show_status("Creating image");
  if (!local) return p;
  FILE *f = std::fopen(local, "rb");
  if (f) {
    // The match is case-sensitive: "a.GIF" reaches the warning below. A name without any dot is
    // left undecoded without a warning.
    if (ends_with(name, ".gif")) {
      uint8_t color_map[256] = {};
      gif_read(f, color_map, p);
    } else if (ends_with(name, ".jpg")) {
      jpeg_read(f, p);
    } else if (std::strchr(name, '.')) {
      std::fprintf(error_stream, "Warning: Unknown extension for image %s.\nUsing default image\n",
                   name);
    }
    std::fclose(f);
    show_status("OK");
  }
  std::free(local);
  // Width 0 is the failure sign that image_get tests, so a size without pixels must not survive.
  if (!p->pix) p->width = p->height = 0;
  return p;
}

// The result is borrowed: a later call may evict its entry, so a caller that keeps it needs
// picture_hold. Failed names are not cached and are loaded again at each request. An empty name
// matches no decoder and ends at the default picture.
picture *image_get(const char *name) {
  image_init();
  if (!name) name = "";
  for (image_entry *e = image_cache->next; e; e = e->next) {
    if (std::strcmp(e->name, name)) continue;
    // A hit moves the entry behind the head but leaves its owner unchanged, so it still goes when
    // the program that loaded it is released.
    if (e != image_cache->next) {
      remove_at(e);
      place_next(image_cache, e);
    }
    return e->pic;
  }
  picture *p = image_load(name);
  if (p->width == 0) {
    picture_drop(p);
    if (*name) report(MSG_NOTICE, msg(4359, name));
    return default_picture;
  }
  image_entry *e;
  // The count includes the default picture's head entry, leaving room for 63 named ones. A full
  // cache reuses its last entry, so the count stays as it is.
  if (image_count >= IMAGE_CACHE_MAX) {
    e = list_last(image_cache);
    remove_at(e);
    free_entry_contents(e);
    place_next(image_cache, e);
  } else {
    e = alloc_zeroed<image_entry>();
    place_next(list_last(image_cache), e);
    image_count++;
  }
  e->name = xstrdup(name);
  p->owner = 1;
  // The reference from picture_new passes to the entry, hence no picture_hold here.
  e->pic = p;
  e->owner = current_sim;
  return p;
}

int image_extents(const char *name, int32_t *w, int32_t *h) {
  picture *p = image_get(name);
  if (p == default_picture) return 0;
  *w = p->width;
  *h = p->height;
  return 1;
}

picture *image_scale(picture *p, int w, int h) {
  // Widened before negating, since the negated lowest int does not fit an int.
  int64_t tw = w < 0 ? -int64_t(w) : w, th = h < 0 ? -int64_t(h) : h;
  // A box too large to hold a copy shows the picture at its own size.
  if ((tw == p->width && th == p->height) || p == default_picture || !p->pix ||
      !image_size_ok(tw, th)) {
    picture_hold(p);
    return p;
  }
  show_status("Scaling image");
  picture *s = picture_new(int(tw), int(th), p->mask != nullptr);
  s->owner = 0;
  s->transparent = p->transparent;
  for (int64_t y = 0; y < th; y++) {
    // Rounds down, so the last row stays inside the source: from 100 rows to 40, y = 39 reads row
    // 97. A zero target side never reaches a division.
    int sy = int(y * p->height / th);
    for (int64_t x = 0; x < tw; x++) {
      int sx = int(x * p->width / tw);
      *pixmap_at(s->pix, int(x), int(y)) = *pixmap_at(p->pix, sx, sy);
      if (s->mask) *pixmap_at(s->mask, int(x), int(y)) = *pixmap_at(p->mask, sx, sy);
    }
  }
  show_status("OK");
  return s;
}

void image_release_owner(sim_instance *owner) {
  if (!image_cache) return;
  image_entry *e = image_cache->next;
  while (e) {
    // Read before the entry is deleted. The walk starts after the head, so the default picture
    // stays.
    image_entry *next = e->next;
    if (e->owner == owner) {
      remove_at(e);
      free_entry_contents(e);
      delete e;
      image_count--;
    }
    e = next;
  }
}

void image_free_default() {
  if (!image_cache) return;
  while (image_entry *e = image_cache->next) {
    remove_at(e);
    free_entry_contents(e);
    delete e;
  }
  free_entry_contents(image_cache);
  delete image_cache;
  // Clearing the pointers makes a second call return at once and lets image_init build everything
  // anew.
  image_cache = nullptr;
  default_picture = nullptr;
  image_count = 0;
}
