// Dispatch of queued input events: each event is offered to the input areas
// by level from the highest, an area's window reached only through the
// window's extent (the event then in window coordinates); the first area
// whose region holds the event and whose translation has a fitting event
// spec runs that entry's statement, and the event becomes the current one.
#pragma once

struct sim_instance;
struct inputarea;
struct input_event;

// Whether `ia` takes `e` (active, region, translation); on a match `e`
// leaves the front of `s`'s queue, becomes the current event and the
// entry's statement runs.
bool event_match(sim_instance *s, input_event *e, inputarea *ia);

// The `input` built-in's work: the input areas' queued attributes are
// evaluated, then events are offered in order until one matches; those
// that match nothing are dropped.
void input_dispatch(sim_instance *s);
