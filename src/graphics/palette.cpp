#include "graphics/palette.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

// The nearest entry is looked for among a few candidates: the colour cube
// is cut into cells of 8 x 8 x 8, and each cell keeps, for one palette
// generation, the entries that can be nearest to some colour in it (made on
// its first use). A draw then costs a handful of distances whatever the
// number of colours a program uses.
enum { CELL_BITS = 3, SIDE = 256 >> CELL_BITS };
struct cell {
  uint32_t epoch;        // made in this epoch of the candidates (0: never)
  uint16_t first, count; // in candidates
};
static cell cells[SIDE * SIDE * SIDE];
static std::vector<uint8_t> candidates;
// The candidates are dropped, and every cell with them, when the palette
// changes or they fill their room.
static uint32_t epoch, epoch_generation;

static void candidates_fresh() {
  if (epoch && epoch_generation == palette_generation && candidates.size() <= 65535 - 256) return;
  candidates.clear();
  if (++epoch == 0) {
    for (cell &c : cells) c.epoch = 0;
    epoch = 1;
  }
  epoch_generation = palette_generation;
}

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

// Squared distances from a channel value to the nearest and farthest
// points of [lo, hi].
static int near_sq(int v, int lo, int hi) {
  int d = v < lo ? lo - v : v > hi ? v - hi : 0;
  return d * d;
}
static int far_sq(int v, int lo, int hi) {
  int d = v - lo > hi - v ? v - lo : hi - v;
  return d * d;
}

// Every entry whose nearest point of the cell is no farther than the
// farthest point of the cell is from the entry best at that, in index order:
// whatever colour of the cell is asked, its nearest entries (ties included)
// are among them.
static void cell_make(cell &c, int r0, int g0, int b0) {
  int r1 = r0 + (1 << CELL_BITS) - 1, g1 = g0 + (1 << CELL_BITS) - 1, b1 = b0 + (1 << CELL_BITS) - 1;
  int32_t nearest[256], bound = INT32_MAX;
  for (int i = 0; i < 256; i++) {
    const palette_entry &e = logical_palette.entries[i];
    nearest[i] = near_sq(e.red, r0, r1) + near_sq(e.green, g0, g1) + near_sq(e.blue, b0, b1);
    int32_t farthest = far_sq(e.red, r0, r1) + far_sq(e.green, g0, g1) + far_sq(e.blue, b0, b1);
    if (farthest < bound) bound = farthest;
  }
  c.first = uint16_t(candidates.size());
  for (int i = 0; i < 256; i++)
    if (nearest[i] <= bound) candidates.push_back(uint8_t(i));
  c.count = uint16_t(candidates.size() - c.first);
  c.epoch = epoch;
}

uint8_t palette_nearest(uint8_t red, uint8_t green, uint8_t blue) {
  if (logical_palette.version == 0) palette_build();
  cell &c = cells[((red >> CELL_BITS) * SIDE + (green >> CELL_BITS)) * SIDE + (blue >> CELL_BITS)];
  candidates_fresh();
  if (c.epoch != epoch)
    cell_make(c, red & ~((1 << CELL_BITS) - 1), green & ~((1 << CELL_BITS) - 1),
              blue & ~((1 << CELL_BITS) - 1));
  const uint8_t *k = candidates.data() + c.first;
  int best = k[0];
  int32_t least = INT32_MAX;
  for (int j = 0; j < c.count; j++) {
    const palette_entry &e = logical_palette.entries[k[j]];
    int32_t dr = e.red - red, dg = e.green - green, db = e.blue - blue;
    int32_t d = dr * dr + dg * dg + db * db;
    if (d < least) least = d, best = k[j];
  }
  return uint8_t(best);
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
