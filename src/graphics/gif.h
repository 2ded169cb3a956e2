// The GIF decoder: the first image of a GIF87a or GIF89a file as a pixmap
// of program palette indexes, with a mask when the file names a transparent
// colour.
#pragma once

#include <cstdint>
#include <cstdio>

struct picture;

// Reads `file` from its start into `result` (width stays 0 when no image
// was found). `color_map` (256 entries) receives the palette index of each
// GIF colour of the table last read.
void gif_read(FILE *file, uint8_t *color_map, picture *result);
