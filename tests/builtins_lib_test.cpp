// The computations behind random, initRandom, brighterRGB and darkerRGB, and
// the shape of the built-in table.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "builtins/library.h"

TEST(random, reproduces_the_runtime_library_sequence) {
  random_seed(1);
  // These follow from s = s * 214013 + 2531011 with bits 16 to 30 as the draw: seed 1 gives
  // 2745024, and 2745024 >> 16 is 41. Seed 0xffffffff gives 2316998, hence the 35 below.
  const int32_t first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int32_t v : first) EXPECT_EQ(random_draw(), v);
  random_seed(0xffffffffu);  // initRandom(-1)
  EXPECT_EQ(random_draw(), 35);
  for (int i = 0; i < 10000; i++) {
    int32_t v = random_draw();
    ASSERT_TRUE(v >= 0 && v <= 32767);
  }
}

// Each of the three low bytes moves by 0x22 on its own and stops at 0x00 or 0xff, with no carry
// into its neighbour: 0x00ff22 brightens to 0x22ff44 and darkens to 0x00dd00. The top byte is
// dropped, so -1 counts as white.
TEST(colour, brighter_and_darker_by_byte) {
  struct {
    int32_t in, brighter, darker;
  } rows[] = {
      {0xdcdcdc, 0xfefefe, 0xbababa},
      {0xdddddd, 0xffffff, 0xbbbbbb},
      {0x222222, 0x444444, 0x000000},
      {0x232323, 0x454545, 0x010101},
      {0x00ff22, 0x22ff44, 0x00dd00},
      {static_cast<int32_t>(0xff102030), 0x324252, 0x00000e},
      {-1, 0xffffff, 0xdddddd},
  };
  for (auto &r : rows) {
    EXPECT_EQ(brighter_rgb(r.in), r.brighter) << std::hex << r.in;
    EXPECT_EQ(darker_rgb(r.in), r.darker) << std::hex << r.in;
  }
}

// The 95 names in the order programs have always seen.
const char *const all_names[] = {
      "addPoint", "asin", "acos", "atan", "atan2", "bell", "brighterRGB", "call",
      "ceil", "cos", "cosh", "darkerRGB", "distSort", "elapsedTime", "exit",
      "eval", "fabs", "floor", "fmod", "flushInput", "getchar", "getc", "getInt",
      "getFloat", "getXPoint", "getYPoint", "imageExtents", "initRandom", "input",
      "intAsText", "int2text", "lineDist", "limVarHigh", "limVarLow", "log",
      "log10", "mousePos", "normVector", "open", "output", "pixelColor",
      "pointDist", "project", "putc", "random", "resetPalette", "resizeWindow",
      "rotate", "scale", "setAnchor", "setCursorPos", "setPaletteIndex", "sin",
      "sinh", "sound", "sqrt", "startTime", "sprintf", "strcat", "strcmp",
      "strncmp", "strlen", "stricmp", "strgetchar", "sync", "tan", "tanh",
      "text2int", "textAsInt", "textExtents", "time", "translate", "unixTime",
      "vectorSum", "vectorProd", "vectorAdd", "vectorSub", "visibleSurface",
      "wait", "waitOnInput", "terminate", "write", "read", "load", "save",
      "loadView", "saveView", "generateObject", "killObject", "copyObject",
      "textPopup", "isLegalDir", "getDirectory", "arraySize", "changeDir",
};

// The table may leave names out but must keep the order of the list. The index at only moves
// forward, so a name that comes too late runs it to the end and fails.
TEST(table, names_are_unique_and_routines_match_types) {
  std::set<std::string> names;
  int n = 0;
  size_t at = 0;
  for (const builtin_entry *e = builtin_table; e->name; e++, n++) {
    EXPECT_TRUE(names.insert(e->name).second) << e->name;
    // The double negation makes each pointer 0 or 1, so the sum counts the routines that are set.
    // Exactly one may be, and the return type character must name the same one.
    int set = !!e->int_fn + !!e->float_fn + !!e->text_fn;
    EXPECT_EQ(set, 1) << e->name;
    if (e->rettype == '%') EXPECT_TRUE(e->int_fn) << e->name;
    else if (e->rettype == '&') EXPECT_TRUE(e->float_fn) << e->name;
    else EXPECT_TRUE(e->rettype == '\'' && e->text_fn) << e->name;
    // Lookup must find this very entry, not just one of the same name.
    EXPECT_EQ(builtin_lookup(e->name), e);
    while (at < std::size(all_names) && std::strcmp(all_names[at], e->name)) at++;
    EXPECT_LT(at, std::size(all_names)) << e->name << " is out of order";
  }
  EXPECT_EQ(std::size(all_names), 95u);
  EXPECT_GE(n, 67);
  // Names are matched with their case.
  EXPECT_EQ(builtin_lookup("Sin"), nullptr);
  // These pairs are two names for one routine, so a change to either reaches both.
  EXPECT_EQ(builtin_lookup("time")->int_fn, builtin_lookup("unixTime")->int_fn);
  EXPECT_EQ(builtin_lookup("getInt")->int_fn, builtin_lookup("text2int")->int_fn);
  EXPECT_EQ(builtin_lookup("translate")->int_fn, builtin_lookup("addPoint")->int_fn);
  EXPECT_EQ(builtin_lookup("vectorAdd")->int_fn, builtin_lookup("normVector")->int_fn);
}
