/*
 * Delivers queued input events to the input areas that want them. input_dispatch offers the head
 * of the queue to the levels from last to first, each level's own areas before its windows, whose
 * levels are searched recursively. The first area whose region and translation accept the event
 * runs its statements, and dispatch returns with later events still queued. Events nobody takes
 * are unqueued and deleted.
 */
#include "engine/input.h"

#include <algorithm>
#include <cstdint>

#include "engine/executor.h"
#include "engine/items.h"
#include "graphics/events.h"
#include "graphics/level.h"
#include "graphics/render.h"
#include "records/objects.h"
#include "graphics/region.h"
#include "records/model.h"

static bool spec_fits(const event_spec *sp, const input_event *e) {
  if (sp->type != e->type) return false;
  // A key in the specification overrides its detail; with both zero, any event of the type passes.
  if (sp->key) {
    if (sp->key != e->key) return false;
  } else if (sp->detail && sp->detail != e->detail) {
    return false;
  }
  // Extra modifiers are allowed: mods 1 accepts an event with 5, but mods 3 does not.
  return (sp->mods & e->mods) == sp->mods;
}

static translation_entry *entry_for(inputarea *ia, const input_event *e) {
  if (!ia->translation) return nullptr;
  for (translation_entry *t = ia->translation->expr.translations(); t; t = t->next)
    for (event_spec *sp = t->events; sp; sp = sp->next)
      if (spec_fits(sp, e)) return t;
  return nullptr;
}

bool event_match(sim_instance *s, input_event *e, inputarea *ia) {
  if (ia->active && ia->active->applied.i() == 0) return false;
  if (!region_contains(ia->region, e->x, e->y)) return false;
  translation_entry *t = entry_for(ia, e);
  if (!t) return false;
  // The event leaves the queue and becomes current before the statements run.
  event_unqueue(s, e);
  event_make_current(s, e);
  simulate(t->body);
  return true;
}

static bool inside(const rect &r, const input_event *e) {
  // The right and bottom edges are exclusive, and the sums are 64-bit so they cannot overflow.
  return r.x <= e->x && e->x < int64_t(r.x) + r.w && r.y <= e->y && e->y < int64_t(r.y) + r.h;
}

// After a match `e` belongs to the current event and may already be gone.
static bool offer(sim_instance *s, level_node *levels, input_event *e) {
  for (level_node *n = level_last(levels); n; n = n->prev) {
    for (inputarea *ia = n->inputareas; ia; ia = ia->next)
      if (event_match(s, e, ia)) return true;
    for (typwin *w = n->windows; w; w = w->next) {
      if (!inside(w->extent, e)) continue;
      // Measured from the window's origin; a distance beyond the 32-bit
      // range lies outside every area anyway.
      int32_t ox, oy, x = e->x, y = e->y;
      window_origin(w, &ox, &oy);
      e->x = int32_t(std::clamp<int64_t>(int64_t(x) - ox, INT32_MIN, INT32_MAX));
      e->y = int32_t(std::clamp<int64_t>(int64_t(y) - oy, INT32_MIN, INT32_MAX));
      if (offer(s, w->levels, e)) return true;
      // Without a match the coordinates are restored, as the next window and level measure from
      // this one's origin.
      e->x = x;
      e->y = y;
    }
  }
  return false;
}

void input_dispatch(sim_instance *s) {
  attr_phase(OWNER_INPUTAREA);
  while (input_event *e = s->event_queue) {
    if (offer(s, s->levels, e)) return;
    event_unqueue(s, e);
    delete e;
  }
}
