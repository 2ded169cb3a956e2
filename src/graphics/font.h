// Fonts: faces found (graphics/font_find) from a family, weight, slant, pixel
// size and pitch, glyphs through FreeType in monochrome, and the measures the
// text layout needs. Text bytes are the ANSI character set (Windows-1252).
#pragma once

#include <cstddef>

struct font_face;

enum { PITCH_DEFAULT = 0, PITCH_FIXED = 1, PITCH_VARIABLE = 2 };
enum { FONT_DEFAULT_PIXELS = 16, FONT_MAX_PIXELS = 512 };

// A face of the family (the stand-ins take the place of Arial, Times and
// Courier and their kin); none when the family cannot be had. Pixel size 0
// takes FONT_DEFAULT_PIXELS; sizes are limited to FONT_MAX_PIXELS.
font_face *font_create(const char *family, bool bold, bool italic, int pixel_size, int pitch);
// From a dash-separated name (foundry, family, weight, slant, set width,
// style, pixel size, ..., spacing, ...); none when it cannot be had.
font_face *font_from_name(const char *name);
// The two stock faces, made once and never released.
font_face *font_device_default();
font_face *font_variable();
void font_release(font_face *f);    // stock faces stay
// Releases the font finder's holdings at the end of the process (faces
// already made stay usable): our hold on fontconfig's configuration, and
// fontconfig itself unless a toolkit shares it.
void font_shutdown();
// Set by a host whose toolkit uses fontconfig too: fontconfig is left to it.
extern bool fontconfig_shared;

bool font_is_stock(const font_face *f);
int font_ascent(const font_face *f);
int font_descent(const font_face *f);
int font_char_width(font_face *f, unsigned char c);
int font_text_width(font_face *f, const char *text, size_t length);
// The face's family and style names as the font file gives them.
const char *font_family_name(const font_face *f);
const char *font_style_name(const font_face *f);
