/*
 * Exercises the global 256-entry palette and its nearest-colour search while a recording host
 * catches message boxes and counts repaints. The fixture installs that host and then initialises
 * the palette, so a test begins with the default entries and a zeroed run_state. Tests change
 * entries with set_palette_index and read the result from the two global tables or from a new
 * search. A plain linear scan serves as the reference that palette_nearest must agree with.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/driver.h"
#include "graphics/palette.h"
#include "support.h"

namespace {

struct repaint_host : recording_host {
  int repaints = 0;
  int depth = 8;
  void repaint() override { repaints++; }
  int display_depth() override { return depth; }
};

struct Palette : ::testing::Test {
  repaint_host rec;
  host *saved = nullptr;
  void SetUp() override {
    saved = the_host();
    // The host goes in before palette_init, so that a question about the display depth is answered
    // by rec.
    host_install(&rec);
    palette_init();
    run_state = 0;
  }
  // rec dies with the fixture; leaving it installed would leave a dangling host pointer.
  void TearDown() override { host_install(saved); }
};

void expect_rgb(int i, int r, int g, int b) {
  const palette_entry &e = logical_palette.entries[i];
  EXPECT_EQ(e.red, r) << "index " << i;
  EXPECT_EQ(e.green, g) << "index " << i;
  EXPECT_EQ(e.blue, b) << "index " << i;
  EXPECT_EQ(color_table[i].red, r);
  EXPECT_EQ(color_table[i].green, g);
  EXPECT_EQ(color_table[i].blue, b);
  EXPECT_EQ(color_table[i].reserved, 0);
}

TEST_F(Palette, DefaultEntries) {
  EXPECT_EQ(logical_palette.version, 0x300);
  EXPECT_EQ(logical_palette.count, 256);
  // The cube fills 10 to 225 as 10 + 36r + 6g + b, each level worth 50: r 2, g 3, b 4 gives index
  // 104 and (100, 150, 200).
  struct { int i, r, g, b; } table[] = {
      {0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},
      {8, 192, 220, 192},   {9, 166, 202, 240},   {10, 0, 0, 0},
      {11, 0, 0, 50},       {16, 0, 50, 0},       {46, 50, 0, 0},
      {225, 250, 250, 250}, {10 + 36 * 2 + 6 * 3 + 4, 100, 150, 200},
      {226, 0, 0, 0},       {227, 13, 13, 13},    {230, 53, 53, 53},
      {244, 239, 239, 239}, {245, 253, 253, 253}, {246, 255, 251, 240},
      {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},
      {252, 0, 0, 255},     {255, 255, 255, 255},
  };
  for (auto &t : table) expect_rgb(t.i, t.r, t.g, t.b);
}

TEST_F(Palette, NearestIndex) {
  struct { int r, g, b, want; } table[] = {
      {0, 0, 0, 0},         // black: 0 before the cube's 10 and the ramp's 226
      {255, 255, 255, 255},
      {255, 0, 0, 249},     // pure red is a static colour, nearer than 190 (250,0,0)
      {250, 0, 0, 190},
      {101, 149, 199, 10 + 36 * 2 + 6 * 3 + 4},
      {192, 192, 192, 7},
      {128, 128, 128, 248},
      {13, 13, 13, 227},
      {25, 25, 25, 228},    // 26,26,26 (ramp) beats the cube's 0/50 levels
      {1, 0, 0, 0},
  };
  for (auto &t : table)
    EXPECT_EQ(palette_nearest(uint8_t(t.r), uint8_t(t.g), uint8_t(t.b)), t.want)
        << t.r << "," << t.g << "," << t.b;
  EXPECT_EQ(palette_nearest_colorref(0x0000ff), 249);      // 0x00BBGGRR: red
  // With 1 in the top byte the low bits are an index, 0x64 = 100; searched as a colour, (100, 0,
  // 0) would give the cube's 82.
  EXPECT_EQ(palette_nearest_colorref(0x01000064), 100);    // palette reference
}

TEST_F(Palette, TieGoesToLowestIndex) {
  // (250, 25, 0) is 25 from both (250,0,0) at 190 and (250,50,0) at 196.
  EXPECT_EQ(palette_nearest(250, 25, 0), 190);
  // Make entry 200 an exact copy of entry 100: the search keeps 100.
  const palette_entry e = logical_palette.entries[100];
  // The packed value here is 0xRRGGBB, the reverse byte order of a colorref.
  set_palette_index(200, (e.red << 16) | (e.green << 8) | e.blue);
  EXPECT_EQ(palette_nearest(e.red, e.green, e.blue), 100);
}

// The first index at the least distance, by looking at every entry.
uint8_t nearest_by_scan(int r, int g, int b) {
  int best = 0;
  int32_t least = INT32_MAX;
  for (int i = 0; i < 256; i++) {
    const palette_entry &e = logical_palette.entries[i];
    int32_t d = (e.red - r) * (e.red - r) + (e.green - g) * (e.green - g) + (e.blue - b) * (e.blue - b);
    // The strict comparison keeps the lowest index on a tie.
    if (d < least) least = d, best = i;
  }
  return uint8_t(best);
}

// Colours across the cube, cell corners and edges among them, on the
// default palette, one full of ties, and one changed while in use.
TEST_F(Palette, NearestIsTheFirstAtTheLeastDistanceEverywhere) {
  // Counts mismatches, so a broken search gives one failure per palette instead of thousands.
  auto sweep = [](const char *what) {
    int wrong = 0;
    for (int r = 0; r < 256; r += 5)
      for (int g = 1; g < 256; g += 7)
        for (int b = 3; b < 256; b += 6)
          if (palette_nearest(uint8_t(r), uint8_t(g), uint8_t(b)) != nearest_by_scan(r, g, b)) wrong++;
    for (int v : {0, 7, 8, 127, 128, 247, 248, 255})
      for (int w : {0, 8, 255})
        if (palette_nearest(uint8_t(v), uint8_t(w), uint8_t(v)) != nearest_by_scan(v, w, v)) wrong++;
    EXPECT_EQ(wrong, 0) << what;
  };
  sweep("default");
  // Leaves only four greys, 0, 64, 128 and 192, in 220 entries, so nearly any search ends in a
  // tie.
  for (int i = 20; i < 240; i++) set_palette_index(i, (i % 4) * 0x404040);
  sweep("ties");
  // The unsigned product wraps by definition, and the shift leaves 24 bits, which fit an int32_t.
  for (int i = 0; i < 256; i++) set_palette_index(i, int32_t(uint32_t(i) * 2654435761u >> 8));
  sweep("scattered");
}

TEST_F(Palette, SetIndexChangesEntryAndRepaints) {
  // Searching before the change makes a result remembered from the old palette show up below.
  uint8_t before = palette_nearest(255, 0, 0);
  EXPECT_EQ(before, 249);
  set_palette_index(100, 0xff0000);
  expect_rgb(100, 255, 0, 0);
  EXPECT_EQ(rec.repaints, 1);
  EXPECT_TRUE(rec.boxes.empty());
  // Later searches see the new palette (index 100 now wins over 249).
  EXPECT_EQ(palette_nearest(255, 0, 0), 100);
  palette_build();
  expect_rgb(100, 100, 150, 0);
  EXPECT_EQ(palette_nearest(255, 0, 0), 249);
}

TEST_F(Palette, OutOfRangeIndexes) {
  set_palette_index(256, 0xff0000);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0],
            "Error: Warning: Setpaletteindex called for index >= 256 on pseudo 8 display.\nIgnoring\n");
  // Negative indexes are dropped silently, unlike 256, which brings up a box. The second value is
  // INT_MIN, spelt so that no literal overflows int.
  set_palette_index(-1, 0xff0000);
  set_palette_index(-2147483647 - 1, 0xff0000);
  EXPECT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.repaints, 0);
  EXPECT_EQ(run_state & RS_ERROR, 0u);
  expect_rgb(255, 255, 255, 255);
}

TEST_F(Palette, DeepDisplayRefusesChanges) {
  rec.depth = 24;
  // Initialises again because the fixture did so at depth 8.
  palette_init();
  set_palette_index(5, 0x123456);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_NE(rec.boxes[0].find("does not yet support colortable operations"), std::string::npos);
  expect_rgb(5, 128, 0, 128);
  EXPECT_EQ(rec.repaints, 0);
}

}  // namespace
