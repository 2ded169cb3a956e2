// Stand-in until the input events are written: only the state changes.
#include "graphics/events.h"

uint32_t modifier_state;

static uint32_t button_bit(int button) { return 1u << (button - 1); }

void ev_button(int button, bool down, int, int) {
  if (button < 1 || button > 3) return;
  if (down) modifier_state |= button_bit(button);
  else modifier_state &= ~button_bit(button);
}

void ev_key(int32_t key, bool down) {
  uint32_t bit = key == KEY_SHIFT ? SHIFT_MASK : key == KEY_CONTROL ? CTRL_MASK : 0;
  if (down) modifier_state |= bit;
  else modifier_state &= ~bit;
}

void ev_char(int) {}

void ev_focus_lost() { modifier_state = 0; }
