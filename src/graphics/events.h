// The event makers: what the client window's mouse and keyboard messages
// become, whichever host delivers them (the Qt shell, scripted input).
// Each keeps `modifier_state` and queues input_event records on the running
// program's event_queue; while no program instance exists only the state
// changes. Also the queue itself: freeing it, and the current event.
#pragma once

#include <cstdint>

struct sim_instance;

// Named keys: the key names of translations and the codes stored in events.
enum : int32_t {
  KEY_RETURN = 1, KEY_BACKSPACE = 2, KEY_ESCAPE = 3, KEY_SHIFT = 4,
  KEY_CONTROL = 5, KEY_TAB = 6, KEY_LEFT = 7, KEY_RIGHT = 8, KEY_UP = 9,
  KEY_DOWN = 10, KEY_F1 = 11, KEY_F10 = 20,
};

// Bits of modifier_state and of translations' modifier masks.
enum : uint32_t {
  BUTTON1_MASK = 1, BUTTON2_MASK = 2, BUTTON3_MASK = 4, CTRL_MASK = 8,
  SHIFT_MASK = 16,
};

extern uint32_t modifier_state;

// One queued event; `type` is an EV_* of objects.h, `mods` the modifier
// state after the event's own change, (x, y) in client-window coordinates.
struct input_event {
  input_event *prev, *next;
  uint8_t listid;
  uint8_t type;
  uint8_t detail;    // button 1..3, or the typed character, or 0
  int32_t key;       // a named key, or 0
  uint32_t mods;
  int32_t x, y;
};

// Button 1 left, 2 middle, 3 right, at client-window position (x, y).
void ev_button(int button, bool down, int x, int y);
// A key that gives no character: Shift, Control, the arrows, F1 to F10
// (named-key codes above). Key-up matters only for Shift and Control; other
// codes give nothing.
void ev_key(int32_t key, bool down);
// A typed character, 1 to 255 (others give nothing); 8, 9, 13 and 27 become
// BackSpace, Tab, Return and Escape.
void ev_char(int ch);
// The client window lost the focus: the modifier state is cleared.
void ev_focus_lost();

// Takes `e` off the front of `s`'s queue (it must be the first).
void event_unqueue(sim_instance *s, input_event *e);
// `e`, already off the queue, becomes the current event; the previous one
// is freed.
void event_make_current(sim_instance *s, input_event *e);
// Frees every queued event (flushInput).
void events_flush(sim_instance *s);
// The queue and the current event freed, with the program.
void input_events_reset(sim_instance *s);
// The character of the current event when it is a key event, else -1.
int current_key_char();
