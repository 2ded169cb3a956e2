// Live graphic items: windows, graphic objects and input areas made from
// their declarations when a statement runs, their attributes through the
// optimizer and the program's two queues (watched_attrs: evaluated at every
// output and input; changed_attrs: evaluated once, then unlinked), the
// evaluation of attributes with the redraw marks it raises, the binding of
// an object use's attribute arguments, and freeing.
//
// Live records (layouts in graphics/objects.h):
// - a frame's frame_windows, frame_gobjects, frame_inputareas lists run
//   through the second link set, newest first; a live window's objects and
//   input areas too;
// - level membership uses the first link set (graphics/level.h): items
//   without a window sit in current_sim->levels, items of a window in the
//   window's own `levels`; a `level` attribute's applied value is its node;
// - an input area's points are relative to its window's p0; its `region`
//   is made from them when its points attribute is evaluated; its
//   translation attribute's expr holds a list of live translation_entry
//   records (events shared with the declaration, body instantiated for the
//   area's frame), never queued.
#pragma once

#include <cstdint>

struct frame;
struct typwin;
struct gobject;
struct inputarea;
struct nattr;
struct act;

typwin *window_instantiate(frame *f, typwin *decl);
gobject *object_instantiate(frame *f, gobject *decl, typwin *parent);
inputarea *inputarea_instantiate(frame *f, inputarea *decl, typwin *parent);

// Evaluates the queued attributes of one owner kind (OWNER_*): first the
// watched ones in list order, then the changed ones in queue order, each
// unlinked after its evaluation.
void attr_phase(uint8_t owner_kind);

// Each evaluates one live attribute and raises its owner's redraw class
// (REDRAW_*) as the attribute asks; input areas have none.
void attr_evaluate_window(nattr *a);
void attr_evaluate_gobject(nattr *a);
void attr_evaluate_inputarea(nattr *a);

// A live copy of translation entries: the events shared, the statements
// instantiated for frame f; and its release.
struct translation_entry;
translation_entry *live_translation(translation_entry *decl, frame *f);
void live_translation_free(translation_entry *t);

void window_free(typwin *w);
void gobject_free(gobject *g);
void inputarea_free(inputarea *ia);
void nattr_free(nattr *a);
