// The headless frame writer: every presentation as DIR/frame-NNNNN.png, the
// whole drawing buffer in 8-bit RGB through the palette of that moment.
#pragma once

// Makes DIR when it is missing and installs the writer as frame_hook;
// false (with a message on standard error) when DIR cannot be had: it is no
// folder, or no file can be made in it. A frame that cannot be written is
// reported once, ends the writing and sets output_failed.
bool frames_to(const char *dir);
// Writes one pixmap as an RGB PNG; false when the file cannot be written.
struct pixmap;
bool png_write(const char *path, const pixmap *p);
