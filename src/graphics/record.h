// Recording a run as an animated GIF. Every presentation becomes one image
// that holds only the part of the presented rectangle whose colours changed;
// pixels inside that part which keep their colour are transparent, and a
// presentation that changes no colour adds its time to the image before.
// The program palette is the screen's colour table; an image whose palette
// differs from it brings its own, and a palette change takes in every pixel
// whose colour it changed. Each image is shown for the program time until
// the next one, in hundredths. The file is written as the run goes: the
// recorder holds the one image whose time is not yet known and the colours
// of the screen, never more.
//
// The screen is the size of the first presented pixmap, and the first image
// covers all of it; later rectangles are clipped to it. While that first
// image is the only one and not yet written, a presentation of another size
// starts the recording again at that size. The animation loops.
//
// Failures never stop the run: the recorder stops writing and keeps the
// reason, a text that names the file.
#pragma once

#include <cstdint>
#include <ctime>

struct pixmap;
struct palette_entry;
struct gif_recorder;

// Creates (or empties) the file at `path`. Always gives a recorder; when the
// file cannot be written record_error says why at once.
gif_recorder *record_open(const char *path);

// Presentation of x, y, w, h of `p` at program time `tick` (milliseconds),
// with the colours of `palette` (256 entries). An empty rectangle is no
// presentation.
void record_frame(gif_recorder *r, const pixmap *p, const palette_entry *palette, int x, int y,
                  int w, int h, uint32_t tick);

// NULL while all goes well, else why the recording stopped.
const char *record_error(const gif_recorder *r);
const char *record_path(const gif_recorder *r);
int record_frames(const gif_recorder *r);   // images written or waiting

// Writes the last image (shown until `tick`) and the end of the file, and
// frees the recorder. False when the file is not complete, or when no image
// was presented (the file is then removed: a GIF holds at least one image);
// `why` (when not NULL, `size` bytes) then receives the reason.
bool record_close(gif_recorder *r, uint32_t tick, char *why, int size);

// The run's recording: at most one, fed by every presentation of the
// process (--record, or the window's Record item).
//
// Starts recording into `path`; false when the file cannot be written, with
// the reason in `why`. A recording already going on is ended first.
bool recording_start(const char *path, char *why, int size);
bool recording_on();
const char *recording_path();   // the file of the recording going on, or NULL
// A presentation of `p` at the present program time.
void recording_present(const pixmap *p, int x, int y, int w, int h);
// Ends the recording at the present program time. False when the file is
// not complete or holds nothing (and is gone), with the reason in `why`;
// true when none was going on.
bool recording_stop(char *why, int size);

// Where a recording started from the window goes: a new file in the user's
// videos folder (XDG_VIDEOS_DIR of user-dirs.dirs, when that folder exists),
// else in the home folder, named after the program (its file name without
// folder and extension; "orvanta" for none) and the local time `now`, as in
// logo-2026-12-24-12-30-05.gif. A fresh copy.
char *recording_file_name(const char *program, time_t now);
