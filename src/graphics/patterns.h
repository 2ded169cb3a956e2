// The dash patterns of outlines and the thirty 16 by 16 texture masks.
#pragma once

struct pixmap;

struct dash_entry {
  const int *list;   // none for solid lines
  int count;
};

enum { DASH_COUNT = 4, TEXTURE_COUNT = 31 };

extern const dash_entry dash_table[DASH_COUNT];

// The entry for a `dashes` value: values outside 0..3 are solid.
const dash_entry *dash_for(int value);
// The mask of texture t (1..30, 255 where the pattern is set), made on first
// use; none for any other value.
pixmap *texture_for(int t);
void textures_free();
