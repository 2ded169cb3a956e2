// The input built-ins: waiting for events, handing them to the input areas,
// emptying the queue, the character of the current key event, the pointer.

#include "base/host.h"
#include "base/run_state.h"
#include "builtins/library.h"
#include "graphics/events.h"
#include "engine/input.h"
#include "records/model.h"

// Returns once an event was queued, or at once when the program must stop
// (Back, Reload, the window closed).
int32_t bi_waitOnInput(expr_item *a) {
  args_done(a, 0, "waitOnInput");
  sim_instance *s = current_sim;
  if (!s) return 0;
  input_event *tail = s->event_last;
  while (s->event_last == tail && !(run_state & RS_STOP_MASK))
    host_wait_message();
  return 0;
}

int32_t bi_input(expr_item *a) {
  args_done(a, 0, "input");
  if (current_sim) input_dispatch(current_sim);
  return 1;
}

int32_t bi_flushInput(expr_item *a) {
  args_done(a, 0, "flushInput");
  if (current_sim) events_flush(current_sim);
  return 1;
}

// With a text variable the character edits its text: a backspace drops the
// last character, any other is appended.
int32_t bi_getchar(expr_item *a) {
  int c = current_key_char();
  if (c < 0) return 0;
  if (a) append_char_arg(a, 1, "getchar", c, true);
  return c;
}

int32_t bi_mousePos(expr_item *a) {
  expr_item *vx = a;
  arg_int(&a, 1, "mousePos");
  expr_item *vy = a;
  arg_int(&a, 2, "mousePos");
  args_done(a, 2, "mousePos");
  int x = 0, y = 0;
  if (host *h = the_host()) h->pointer(&x, &y);
  if (vx) store_arg_int(vx, x);
  if (vy && vy != vx) store_arg_int(vy, y);
  return 1;
}

int32_t bi_setCursorPos(expr_item *a) {
  int32_t x = arg_int(&a, 1, "setCursorPos");
  int32_t y = arg_int(&a, 2, "setCursorPos");
  args_done(a, 2, "setCursorPos");
  if (host *h = the_host()) h->move_pointer(x, y);
  return 1;
}
