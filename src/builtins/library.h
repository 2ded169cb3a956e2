// What the files of the built-in library share: every routine of the table,
// access to array arguments, and the small computations behind a few
// built-ins (exposed for the tests).
#pragma once

#include <cstdint>

#include "builtins/builtins.h"

struct vinst;
struct op;

// The array variable behind an array argument (flag 17 to 19), or NULL.
vinst *arg_array_var(const expr_item *item);
// The variable behind a scalar or element argument (flag 9 to 11, 17 to 19).
vinst *arg_var(const expr_item *item);

// The built-ins that take one text and nothing else: `work`'s result, or
// `missing` when the text is missing.
int32_t with_text_arg(expr_item *args, const char *name, int32_t missing,
                      int (*work)(const char *));
// getc and getchar with a text variable `a` (argument `pos`, the last): the
// character read is appended to its text, or with `backspace` a backspace
// drops the text's last character.
void append_char_arg(expr_item *a, int pos, const char *fn, int c, bool backspace);

// The process-wide generator of the platform's runtime library.
void random_seed(uint32_t seed);
int32_t random_draw();                 // 0 to 32767

// Whether the file starts as a RIFF wave file does.
bool wave_file(const char *path);

int32_t brighter_rgb(int32_t colour);
int32_t darker_rgb(int32_t colour);

#define BUILTIN_I(name) int32_t bi_##name(expr_item *args);
#define BUILTIN_F(name) double bi_##name(expr_item *args);
#define BUILTIN_T(name) char *bi_##name(expr_item *args);

// math
BUILTIN_F(asin) BUILTIN_F(acos) BUILTIN_F(atan) BUILTIN_F(atan2)
BUILTIN_F(ceil) BUILTIN_F(cos) BUILTIN_F(cosh) BUILTIN_F(fabs) BUILTIN_F(floor)
BUILTIN_F(fmod) BUILTIN_F(log) BUILTIN_F(log10) BUILTIN_F(sin) BUILTIN_F(sinh)
BUILTIN_F(sqrt) BUILTIN_F(tan) BUILTIN_F(tanh)
// text
BUILTIN_I(text2int) BUILTIN_F(getFloat) BUILTIN_T(intAsText) BUILTIN_I(int2text)
BUILTIN_T(sprintf) BUILTIN_I(strcat) BUILTIN_I(strcmp) BUILTIN_I(strncmp)
BUILTIN_I(strlen) BUILTIN_I(stricmp) BUILTIN_I(strgetchar) BUILTIN_I(textAsInt)
// time and control
BUILTIN_I(elapsedTime) BUILTIN_I(exit) BUILTIN_I(eval) BUILTIN_I(initRandom)
BUILTIN_I(limVarHigh) BUILTIN_I(limVarLow) BUILTIN_I(random) BUILTIN_I(startTime)
BUILTIN_I(sync) BUILTIN_I(time) BUILTIN_I(wait) BUILTIN_I(terminate)
BUILTIN_I(arraySize)
// geometry
BUILTIN_I(addPoint) BUILTIN_I(distSort) BUILTIN_I(lineDist) BUILTIN_I(vectorAdd)
BUILTIN_I(pointDist) BUILTIN_I(project) BUILTIN_I(rotate) BUILTIN_I(scale)
BUILTIN_I(vectorSum) BUILTIN_I(vectorProd) BUILTIN_I(vectorSub)
BUILTIN_I(visibleSurface)
// objects and colours
BUILTIN_I(brighterRGB) BUILTIN_I(darkerRGB) BUILTIN_I(pixelColor)
BUILTIN_I(generateObject) BUILTIN_I(killObject) BUILTIN_I(copyObject)
// images
BUILTIN_I(imageExtents)
// palette and text metrics
BUILTIN_I(resetPalette) BUILTIN_I(setPaletteIndex) BUILTIN_I(textExtents)
// files
BUILTIN_I(load) BUILTIN_I(loadView) BUILTIN_I(saveView)
BUILTIN_I(open) BUILTIN_I(write) BUILTIN_T(read) BUILTIN_I(getc) BUILTIN_I(putc)
BUILTIN_I(save) BUILTIN_I(isLegalDir) BUILTIN_I(getDirectory) BUILTIN_I(changeDir)
// input
BUILTIN_I(waitOnInput) BUILTIN_I(input) BUILTIN_I(flushInput) BUILTIN_I(getchar)
BUILTIN_I(mousePos) BUILTIN_I(setCursorPos)
// nested programs
BUILTIN_I(call) BUILTIN_I(setAnchor)
// the picture
BUILTIN_I(output) BUILTIN_I(resizeWindow) BUILTIN_I(getXPoint) BUILTIN_I(getYPoint)
// sound and the text editor
BUILTIN_I(bell) BUILTIN_I(sound) BUILTIN_I(textPopup)

#undef BUILTIN_I
#undef BUILTIN_F
#undef BUILTIN_T
