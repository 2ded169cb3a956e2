/*
 * Holds the 256-colour palette in two parallel tables, finds the nearest index for a colour, and
 * changes single entries at run time. palette_build fills both tables, and functions that need
 * them build them first when the version is still 0. Each change raises palette_generation, which
 * makes remembered search results stale without clearing them.
 */
#include "graphics/palette.h"

#include <cstring>

#include "base/messages.h"
#include "base/host.h"

logical_palette_rec logical_palette;
rgb_quad color_table[256];
uint32_t palette_generation;
int display_depth;

// The twenty static colours of a 256-colour display: entries 0-9, 246-255.
static const uint8_t static_colours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
    {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

// A direct-mapped memo of searches, valid for one palette generation: the
// search runs for every drawn object and every colour of a picture.
struct memo_slot {
  uint32_t key;   // 0x01RRGGBB when filled
  uint32_t generation;
  uint8_t index;
};
static memo_slot memo[4096];

// Writes both tables so they can't drift apart; rgb_quad takes blue first. The entry's flags are
// left alone.
static void set_entry(int i, uint8_t r, uint8_t g, uint8_t b) {
  palette_entry &e = logical_palette.entries[i];
  e.red = r;
  e.green = g;
  e.blue = b;
  color_table[i] = rgb_quad{b, g, r, 0};
}

void palette_build() {
  logical_palette.version = 0x300;
  logical_palette.count = 256;
  for (int i = 0; i < 256; i++) logical_palette.entries[i].flags = 0;
  for (int i = 0; i < 10; i++)
    set_entry(i, static_colours[i][0], static_colours[i][1], static_colours[i][2]);
  for (int i = 0; i < 10; i++)
    set_entry(246 + i, static_colours[10 + i][0], static_colours[10 + i][1],
              static_colours[10 + i][2]);
  // The colour cube fills entries 10 to 225 in steps of 50. For r = 1, g = 2, b = 3 the index is
  // 10 + 36 + 12 + 3 = 61 and the colour is (50, 100, 150).
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++)
        set_entry(10 + 36 * r + 6 * g + b, uint8_t(50 * r), uint8_t(50 * g), uint8_t(50 * b));
  for (int k = 0; k < 20; k++) {
    // Twenty greys fill entries 226 to 245, from 0 through 13 (253 / 19 rounded down) up to 253.
    uint8_t v = uint8_t(253 * k / 19);
    set_entry(226 + k, v, v, v);
  }
  palette_generation++;
}

void palette_init() {
  host *h = the_host();
  display_depth = h ? h->display_depth() : 8;
  palette_build();
}

// Distances and their minimum first (loops the compiler vectorises), then
// the first index that has it.
static uint8_t search(int r, int g, int b) {
  // The largest distance is 3 * 255 * 255 = 195075, well inside 32 bits.
  int32_t d[256];
  for (int i = 0; i < 256; i++) {
    const palette_entry &e = logical_palette.entries[i];
    int32_t dr = e.red - r, dg = e.green - g, db = e.blue - b;
    d[i] = dr * dr + dg * dg + db * db;
  }
  int32_t least = d[0];
  for (int i = 1; i < 256; i++) least = d[i] < least ? d[i] : least;
  // The loop needs no bound, since `least` is one of the values in d.
  int i = 0;
  while (d[i] != least) i++;
  return uint8_t(i);
}

uint8_t palette_nearest(uint8_t red, uint8_t green, uint8_t blue) {
  if (logical_palette.version == 0) palette_build();
  // The top byte keeps black's key from matching a zeroed slot.
  uint32_t key = 0x01000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
  // The top 12 bits of the product choose one of 4096 slots; colours that share a slot simply
  // replace each other.
  uint32_t h = (key * 2654435761u) >> 20;
  memo_slot &m = memo[h & 4095];
  if (m.key == key && m.generation == palette_generation) return m.index;
  m.key = key;
  m.generation = palette_generation;
  m.index = search(red, green, blue);
  return m.index;
}

uint8_t palette_nearest_colorref(uint32_t colour) {
  // 0x01000005 gives index 5 without a search.
  if ((colour >> 24) == 1) return uint8_t(colour);
  return palette_nearest(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
}

void set_palette_index(int index, int32_t rgb) {
  if (index >= 256) {
    report(MSG_NOTICE, msg(4353));
    return;
  }
  if (index < 0) return;
  // Covers a call made before palette_init has read the depth.
  if (display_depth == 0) display_depth = the_host() ? the_host()->display_depth() : 8;
  if (display_depth != 8) {
    report(MSG_NOTICE, "Warning: This display does not yet support colortable operations\n");
    return;
  }
  if (logical_palette.version == 0) palette_build();
  uint32_t v = uint32_t(rgb);
  uint8_t flags = logical_palette.entries[index].flags;
  set_entry(index, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
  logical_palette.entries[index].flags = flags;
  // Raised before the repaint, so that drawing doesn't reuse indices found for the old colours.
  palette_generation++;
  if (the_host()) the_host()->repaint();
}
