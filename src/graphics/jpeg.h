// JPEG pictures through libjpeg, quantised to the program palette.
#pragma once

#include <cstdio>

struct picture;

// Reads `file` into `result`. A broken file shows the library's message in
// a "JPEG Error" box and leaves width 0.
void jpeg_read(FILE *file, picture *result);
