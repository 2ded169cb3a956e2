// The image registry: pictures by name in a small cache shared by every
// program, the built-in default picture, and private scaled copies.
//
// A picture is counted: the cache holds one reference on each picture it
// lists, and anything that keeps a picture beyond the next call into the
// registry (an image attribute, a scaled copy's holder) holds one more with
// picture_hold and gives it back with picture_drop. An entry evicted from a
// full cache, or released with the program that loaded it, therefore only
// loses the cache's reference: its pixmaps live on until the last object
// that shows them lets go.
#pragma once

#include <cstdint>

struct pixmap;
struct sim_instance;

struct picture {
  uint8_t owner;       // 1 for pictures of the cache, 0 for private copies
  int width, height;
  int transparent;     // palette index, -1 for none
  pixmap *pix;
  pixmap *mask;        // 255 opaque, 0 transparent; none without transparency
  int refs;
};

struct image_entry {
  image_entry *prev, *next;
  uint8_t listid;
  char *name;
  sim_instance *owner;  // the program that loaded it
  picture *pic;
};

enum { IMAGE_CACHE_MAX = 64 };

// Declared sizes above these are unreadable (warning 4359, default picture)
// rather than a way to exhaust memory. Fuzz targets lower them.
extern int image_max_side;
extern int64_t image_max_pixels;

extern picture *default_picture;
extern image_entry *image_cache;   // the default picture's entry comes first
extern int image_count;

void image_init();                 // the default picture; runs once
picture *image_get(const char *name);     // never fails; the cache keeps it
picture *image_load(const char *name);    // a new picture, width 0 on failure
// A picture of |w| by |h|: the picture itself (held once more) when the size
// matches or it is the default, else a new private copy. Either way the
// caller holds one reference and gives it back with picture_drop.
picture *image_scale(picture *p, int w, int h);

picture *picture_new(int width, int height, bool with_mask);
void picture_hold(picture *p);
void picture_drop(picture *p);     // frees the picture with its last reference

bool image_size_ok(int64_t width, int64_t height);

// The work of imageExtents: 0 when the registry can only give its default
// picture (w and h untouched), else 1 with the picture's size.
int image_extents(const char *name, int32_t *w, int32_t *h);

void image_release_owner(sim_instance *owner);  // frees what `owner` loaded
void image_free_default();                      // the whole cache, at exit
