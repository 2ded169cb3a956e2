// The GIF decoder: the first image of a GIF87a or GIF89a file as a pixmap
// of program palette indexes, with a mask when the file names a transparent
// colour; and the images of an animation one after the other, in the file's
// own colours.
#pragma once

#include <cstdint>
#include <cstdio>

struct picture;
struct pixmap;

// Reads `file` from its start into `result` (width stays 0 when no image
// was found). `color_map` (256 entries) receives the palette index of each
// GIF colour of the table last read.
void gif_read(FILE *file, uint8_t *color_map, picture *result);

// One image of an animation. Its pixels are the file's colour indexes,
// whose colours are `table`: the image's own table, else the screen's.
struct gif_frame {
  int left, top, width, height;
  int delay;          // hundredths of a second, from the image's control block
  int disposal;
  int transparent;    // colour index, -1 for none
  bool local;         // the image has a colour table of its own
  int colours;        // entries of `table` that the file gave
  uint8_t table[256][3];
  pixmap *pix;        // the caller frees it
};

struct gif_frames;

// Reads the header and the screen (its size into width and height); none
// when the screen's colour table is cut short. Problems are reported as
// gif_read reports them.
gif_frames *gif_frames_open(FILE *file, int *width, int *height);
// The next image into `f`; false at the end of the file or on broken data.
bool gif_frames_next(gif_frames *r, gif_frame *f);
void gif_frames_close(gif_frames *r);
