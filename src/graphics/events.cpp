/*
 * Turns mouse and keyboard input into input_event records on the running program's queue. The
 * button and key handlers change modifier_state first and then append, so an event carries the
 * state after its own change. A consumer takes the head off with event_unqueue and passes it to
 * event_make_current, which keeps it until the next call; current_key_char reads from there.
 */
#include "graphics/events.h"

#include "base/host.h"
#include "base/list.h"
#include "base/memory.h"
#include "records/objects.h"
#include "records/model.h"

uint32_t modifier_state;

// Buttons 1, 2 and 3 give 1, 2 and 4; the range is checked before the call, as a shift by a
// negative count is undefined.
static uint32_t button_bit(int button) { return 1u << (button - 1); }

static void pointer_now(int *x, int *y) {
  host *h = the_host();
  if (h) h->key_pointer(x, y);
  else *x = *y = 0;
}

static void queue(uint8_t type, uint8_t detail, int32_t key, int x, int y) {
  sim_instance *s = current_sim;
  if (!s) return;
  input_event *e = alloc_zeroed<input_event>();
  e->type = type;
  e->detail = detail;
  e->key = key;
  e->mods = modifier_state;
  e->x = x;
  e->y = y;
  list_append(s->event_queue, s->event_last, e);
}

// Key input brings no position, so the host's pointer is asked for one.
static void queue_key(uint8_t type, uint8_t detail, int32_t key) {
  int x, y;
  pointer_now(&x, &y);
  queue(type, detail, key, x, y);
}

void ev_button(int button, bool down, int x, int y) {
  if (button < 1 || button > 3) return;
  if (down) modifier_state |= button_bit(button);
  else modifier_state &= ~button_bit(button);
  queue(down ? EV_BUTTON_PRESS : EV_BUTTON_RELEASE, uint8_t(button), 0, x, y);
}

void ev_key(int32_t key, bool down) {
  uint32_t bit = key == KEY_SHIFT ? SHIFT_MASK : key == KEY_CONTROL ? CTRL_MASK : 0u;
  if (!down) {
    modifier_state &= ~bit;
    return;
  }
  modifier_state |= bit;
  // Return, BackSpace, Escape and Tab (1, 2, 3, 6) lie outside 7 to 20 and come through ev_char
  // instead.
  if (bit || (key >= KEY_LEFT && key <= KEY_F10)) queue_key(EV_KEY_PRESS, 0, key);
}

// The named key a character stands for, or 0.
static int32_t key_of_char(int ch) {
  switch (ch) {
    case '\b': return KEY_BACKSPACE;
    case '\t': return KEY_TAB;
    case '\r': return KEY_RETURN;
    case '\x1b': return KEY_ESCAPE;
    default: return 0;
  }
}

void ev_char(int ch) {
  if (ch < 1 || ch > 255) return;
  int32_t key = key_of_char(ch);
  // A character of a named key arrives as one press, any other as a press
  // and a release.
  queue_key(EV_KEY_PRESS, uint8_t(ch), key);
  if (!key) queue_key(EV_KEY_RELEASE, uint8_t(ch), 0);
}

void ev_focus_lost() { modifier_state = 0; }

void event_unqueue(sim_instance *s, input_event *e) {
  s->event_queue = e->next;
  if (!s->event_queue) s->event_last = nullptr;
  remove_at(e);
}

void event_make_current(sim_instance *s, input_event *e) {
  delete s->current_event;
  s->current_event = e;
}

void events_flush(sim_instance *s) {
  while (input_event *e = s->event_queue) {
    event_unqueue(s, e);
    delete e;
  }
}

void input_events_reset(sim_instance *s) {
  events_flush(s);
  event_make_current(s, nullptr);
}

// A key event without a character, such as an arrow, gives 0, not -1.
int current_key_char() {
  input_event *e = current_sim ? current_sim->current_event : nullptr;
  if (!e || (e->type != EV_KEY_PRESS && e->type != EV_KEY_RELEASE)) return -1;
  return e->detail;
}
