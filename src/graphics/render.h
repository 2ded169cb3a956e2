// The rendering cycle: the static phase of a program's first output, the
// render cycle that redraws the damaged areas of the drawing buffer, the
// drawing of one object or window, presentation through the host seam, the
// idle picture, and remaking the buffers and masks at a new size.
//
// present_area is the one path to the screen: it shows "Frame %d", counts
// the frame, hands the rectangle to the host's present, then to frame_hook
// (the headless frame writer) and to the run's recording.
#pragma once

#include <cstdint>

struct sim_instance;
struct pixmap;
struct gobject;
struct typwin;
struct level_node;
struct rect;
struct painter;

// Presentations so far, process-wide.
extern int frame_counter;
// Called after each presentation with the whole drawing buffer and the
// number the status line showed; none when frames are not written.
extern void (*frame_hook)(const pixmap *buffer, int number);
// 0 before start-up, -1: the client window shows the idle picture, 1: it
// shows the running program's drawing buffer (set by output).
extern int8_t picture_flag;

void present_area(sim_instance *s, int x, int y, int w, int h);

// Whether a render cycle leaves out the copies and draws that later ones of
// the same cycle overwrite (a filled box painting over what lies under it, a
// background area restored twice). On by default; the pictures are the same
// either way, which tests check by turning it off.
extern bool render_occlusion;

// Both draw with the instance's painter, which the caller passes.
void static_phase(painter &p, sim_instance *s);
void render_cycle(painter &p, sim_instance *s);

void draw_object(painter &p, sim_instance *s, gobject *o, level_node *L, const rect *clip, int dx, int dy);
void draw_window(painter &p, sim_instance *s, typwin *w, level_node *L, const rect *clip);

// Recomputes an item's extent (objects by their kind, windows from their
// points while active).
void gobject_extent(gobject *o);
// A textobj's text laid out again: outtext wrapped into the box of its first
// two points, outint and outfloat as one line cut by `decimals`.
void textobj_layout(gobject *o);
void window_extent(typwin *w);
// Where the window's objects and input areas are measured from: its first
// point (its extent is kept within reach of the buffers).
void window_origin(const typwin *w, int32_t *x, int32_t *y);

// The render cycle's index of an instance's items: an item whose status
// rises from 0 is marked; a freed one forgotten; the index, with the
// cycle's damage, goes with the instance.
void render_mark(sim_instance *s, typwin *w);
void render_mark(sim_instance *s, gobject *o);
void render_forget(sim_instance *s, typwin *w);
void render_forget(sim_instance *s, gobject *o);
void render_index_free(sim_instance *s);

// New buffers of w by h keeping the old pictures from the top-left corner;
// the painter's shape bitmap and scratch mask and every static level's
// coverage mask grow with them when they are smaller.
void buffers_resize(painter &p, sim_instance *s, int w, int h);

// The client window's picture while no program has called output, drawn
// with a painter of its own.
void idle_picture(pixmap *target);
