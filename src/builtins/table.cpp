// The table of built-in functions, in the order programs have always seen,
// and the lookup the parser uses. Names whose routines are not built yet
// are not built-ins.
#include <cstring>

#include "builtins/library.h"

// The character gives the result type, and just the matching one of the three function slots is
// filled: % for int32_t, & for double, ' for text. A wrong macro for a routine does not compile,
// since the pointer types differ.
#define I(name, fn) {name, '%', bi_##fn, nullptr, nullptr}
#define F(name, fn) {name, '&', nullptr, bi_##fn, nullptr}
#define T(name, fn) {name, '\'', nullptr, nullptr, bi_##fn}

// The name a program writes and the routine behind it are given apart, so names can share one:
// translate and addPoint, unixTime and time, getInt and text2int, normVector and vectorAdd. The
// row with a null name ends the search, so new entries go before it.
const builtin_entry builtin_table[] = {
    I("addPoint", addPoint),
    F("asin", asin),
    F("acos", acos),
    F("atan", atan),
    F("atan2", atan2),
    I("brighterRGB", brighterRGB),
    F("ceil", ceil),
    F("cos", cos),
    F("cosh", cosh),
    I("darkerRGB", darkerRGB),
    I("distSort", distSort),
    I("elapsedTime", elapsedTime),
    I("exit", exit),
    I("eval", eval),
    F("fabs", fabs),
    F("floor", floor),
    F("fmod", fmod),
    I("getInt", text2int),
    F("getFloat", getFloat),
    I("initRandom", initRandom),
    T("intAsText", intAsText),
    I("int2text", int2text),
    I("lineDist", lineDist),
    I("limVarHigh", limVarHigh),
    I("limVarLow", limVarLow),
    F("log", log),
    F("log10", log10),
    I("normVector", vectorAdd),
    I("pixelColor", pixelColor),
    I("pointDist", pointDist),
    I("project", project),
    I("random", random),
    I("resetPalette", resetPalette),
    I("rotate", rotate),
    I("scale", scale),
    I("setPaletteIndex", setPaletteIndex),
    F("sin", sin),
    F("sinh", sinh),
    F("sqrt", sqrt),
    I("startTime", startTime),
    T("sprintf", sprintf),
    I("strcat", strcat),
    I("strcmp", strcmp),
    I("strncmp", strncmp),
    I("strlen", strlen),
    I("stricmp", stricmp),
    I("strgetchar", strgetchar),
    I("sync", sync),
    F("tan", tan),
    F("tanh", tanh),
    I("text2int", text2int),
    I("textAsInt", textAsInt),
    I("textExtents", textExtents),
    I("time", time),
    I("translate", addPoint),
    I("unixTime", time),
    I("vectorSum", vectorSum),
    I("vectorProd", vectorProd),
    I("vectorAdd", vectorAdd),
    I("vectorSub", vectorSub),
    I("visibleSurface", visibleSurface),
    I("wait", wait),
    I("terminate", terminate),
    I("load", load),
    I("loadView", loadView),
    I("saveView", saveView),
    I("generateObject", generateObject),
    I("killObject", killObject),
    I("copyObject", copyObject),
    I("arraySize", arraySize),
    {nullptr, 0, nullptr, nullptr, nullptr},
};

// Finds an entry by exact, case-sensitive name, or gives NULL for an unknown or null one. The
// result points into the static table and must not be freed.
const builtin_entry *builtin_lookup(const char *name) {
  if (!name) return nullptr;
  // A plain scan, because the rows are not in strict alphabetical order; a binary search would
  // miss names.
  for (const builtin_entry *e = builtin_table; e->name; e++)
    if (!std::strcmp(e->name, name)) return e;
  return nullptr;
}
