// The event makers: what the client window's mouse and keyboard messages
// become, whichever host delivers them (the Qt shell, scripted input).
// Each keeps `modifier_state` and queues input_event records on the running
// program's event_queue; while no program instance exists only the state
// changes.
#pragma once

#include <cstdint>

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

// Button 1 left, 2 middle, 3 right, at client-window position (x, y).
void ev_button(int button, bool down, int x, int y);
// A key that gives no character: Shift, Control, the arrows, F1 to F10
// (named-key codes above). Key-up matters only for Shift and Control.
void ev_key(int32_t key, bool down);
// A typed character; 8, 9, 13 and 27 become BackSpace, Tab, Return, Escape.
void ev_char(int ch);
// The client window lost the focus: the modifier state is cleared.
void ev_focus_lost();
