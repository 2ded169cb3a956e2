// The program palette: 256 colours shared by every pixmap, the colour table
// handed to new pixmaps and the JPEG decoder, the nearest-index search, and
// run-time changes of single entries.
#pragma once

#include <cstdint>

struct palette_entry {
  uint8_t red, green, blue, flags;
};

struct logical_palette_rec {
  uint16_t version;          // 0x300
  uint16_t count;            // 256
  palette_entry entries[256];
};

struct rgb_quad {
  uint8_t blue, green, red, reserved;
};

extern logical_palette_rec logical_palette;
extern rgb_quad color_table[256];
// Raised on every change of the palette; holders of derived data compare it.
extern uint32_t palette_generation;
// Bits per pixel of the display: read from the host once by palette_init.
extern int display_depth;

void palette_init();    // reads display_depth, then palette_build
void palette_build();   // the default palette

// The index whose colour is nearest (least squared RGB distance, the lowest
// index on a tie).
uint8_t palette_nearest(uint8_t red, uint8_t green, uint8_t blue);
// The same for a platform colour value: 0x01000000 + index is that index,
// otherwise 0x00BBGGRR.
uint8_t palette_nearest_colorref(uint32_t colour);

// Entry `index` becomes `rgb` (0xRRGGBB) and the client window repaints.
void set_palette_index(int index, int32_t rgb);

// The colour values of programs (0xRRGGBB) as platform values and back.
inline uint32_t rgb_to_colorref(uint32_t rgb) {
  return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}
