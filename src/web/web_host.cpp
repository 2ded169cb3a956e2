#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/run_state.h"
#include "driver/nested.h"
#include "graphics/events.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "net/url.h"
#include "records/model.h"

// ---------------------------------------------------------------- the page side
// Module.page is the page's script (page.js); these are its only entries.

EM_JS(void, js_status, (const char *text), { Module.page.status(UTF8ToString(text)); });
EM_JS(void, js_location, (const char *url), { Module.page.location(UTF8ToString(url)); });
EM_JS(void, js_note, (const char *caption, const char *text), {
  Module.page.note(UTF8ToString(caption), UTF8ToString(text));
});
// Opens a message box at once; the program is held at the next statement
// (pump_soon) until the boxes are closed (js_boxes_closed). Suspending right
// in the report would make every routine that may report a suspension
// point, the evaluator's hottest leaves among them.
EM_JS(void, js_message_box, (const char *caption, const char *text), {
  Module.page.messageBox(UTF8ToString(caption), UTF8ToString(text));
});
EM_ASYNC_JS(void, js_boxes_closed, (), { await Module.page.boxesClosed(); });
EM_JS(int, js_boxes_open, (), { return Module.page.boxesOpen(); });
// A fresh copy of the edited text, or 0 when the edit was cancelled.
EM_ASYNC_JS(char *, js_edit_text, (const char *text), {
  var r = await Module.page.editText(UTF8ToString(text));
  if (r === null) return 0;
  var n = lengthBytesUTF8(r) + 1, p = _malloc(n);
  stringToUTF8(r, p, n);
  return p;
});
// Lets the browser run (paint, deliver events, fetch) for at most `ms`;
// a page event ends the wait early.
EM_ASYNC_JS(void, js_yield, (int ms), { await Module.page.yieldFor(ms); });
EM_JS(double, js_now, (), { return performance.now(); });
// Up to `max` queued page events, five integers each; the count.
EM_JS(int, js_take_events, (int32_t *out, int max), {
  return Module.page.takeEvents(HEAP32, out >> 2, max);
});
EM_JS(void, js_present, (const uint8_t *bits, int stride, int width, int height, int x, int y,
                         int w, int h, const uint8_t *palette), {
  Module.page.present(HEAPU8, bits, stride, width, height, x, y, w, h, palette);
});
// One presentation happened (the picture on the canvas is up to date).
EM_JS(void, js_frame, (), { Module.page.frame(); });
// Whether each presentation must reach the canvas at once (frame hashes).
EM_JS(int, js_each_frame, (), { return Module.page.eachFrame ? 1 : 0; });
EM_JS(void, js_fit, (int w, int h), { Module.page.fit(w, h); });
EM_JS(void, js_beep, (), { Module.page.beep(); });
EM_JS(void, js_play_wave, (const char *file), { Module.page.playWave(UTF8ToString(file)); });
EM_JS(int, js_virtual, (), { return Module.page.options.virtualTime ? 1 : 0; });
// The URL that the page opens (event `index`): typed into the location bar,
// or a dropped file's in the in-memory file system.
EM_JS(char *, js_dropped, (int index), {
  var r = Module.page.dropped(index);
  var n = lengthBytesUTF8(r) + 1, p = _malloc(n);
  stringToUTF8(r, p, n);
  return p;
});

// ---------------------------------------------------------------- the host

// The local file of the program on top, for the page's View Source ("" when
// none runs).
extern "C" EMSCRIPTEN_KEEPALIVE const char *web_program_file() {
  return current_sim && current_sim->file_name ? current_sim->file_name : "";
}

// Page events, as page.js queues them.
enum { PAGE_BUTTON = 1, PAGE_KEY, PAGE_CHAR, PAGE_MOVE, PAGE_FOCUS_LOST, PAGE_BACK,
       PAGE_RELOAD, PAGE_DROP };
// Real time between two yields of a busy program to the browser.
enum { YIELD_MS = 12 };

static std::string pending_drop;

// Presentations between two turns of the browser's event loop reach the
// canvas as one: what was presented is drawn when the page can show it.
static const pixmap *pending;   // the buffer presented, none when drawn
static int pend_x0, pend_y0, pend_x1, pend_y1;

void web_flush() {
  const pixmap *p = pending;
  pending = nullptr;
  // A program that ended took its buffer along.
  if (!p || !current_sim || current_sim->draw_buf != p) return;
  js_present(p->bits, p->stride, p->width, p->height, pend_x0, pend_y0, pend_x1 - pend_x0,
             pend_y1 - pend_y0, &logical_palette.entries[0].red);
}

static void mark(const pixmap *p, int x, int y, int w, int h) {
  if (pending != p) {
    web_flush();
    pending = p;
    pend_x0 = x, pend_y0 = y, pend_x1 = x + w, pend_y1 = y + h;
    return;
  }
  pend_x0 = std::min(pend_x0, x), pend_y0 = std::min(pend_y0, y);
  pend_x1 = std::max(pend_x1, x + w), pend_y1 = std::max(pend_y1, y + h);
}

void web_host::message_box(const char *caption, const char *text) {
  web_flush();
  echo_line(caption, text);
  if (js_virtual()) {
    js_note(caption, text);
    return;
  }
  js_message_box(caption, text);
  pump_soon();
}

// Holds the program while a message box is open.
static void wait_boxes() {
  if (js_boxes_open()) js_boxes_closed();
}

void web_host::status(const char *text) { js_status(text); }
void web_host::location(const char *url) { js_location(url); }

uint32_t web_host::tick() {
  static const double start = js_now();
  return static_cast<uint32_t>(js_now() - start);
}

// Page events only set bits and queue input (base/host.h): the reload's
// fetch and a dropped program wait for run_commands.
void web_host::take_page_events() {
  int32_t ev[5 * 64];
  while (int n = js_take_events(ev, 64)) {
    for (int i = 0; i < n; i++) {
      int32_t *e = ev + 5 * i;
      switch (e[0]) {
        case PAGE_BUTTON:
          if (e[2]) move_pointer(e[3], e[4]);   // a press is inside the picture
          ev_button(e[1], e[2] != 0, e[3], e[4]);
          break;
        case PAGE_KEY: ev_key(e[1], e[2] != 0); break;
        case PAGE_CHAR: ev_char(e[1]); break;
        case PAGE_MOVE: move_pointer(e[1], e[2]); break;
        case PAGE_FOCUS_LOST: ev_focus_lost(); break;
        case PAGE_BACK: run_state |= RS_EXIT; break;
        case PAGE_RELOAD:
          if (current_sim) run_state |= RS_RELOAD | RS_RESTART, reload_wanted = true;
          break;
        case PAGE_DROP: {
          char *url = js_dropped(e[1]);
          pending_drop = url;
          std::free(url);
          break;
        }
      }
    }
    if (n < 64) break;
  }
}

void web_host::pump() {
  static uint32_t last;
  wait_boxes();
  uint32_t now = tick();
  if (now - last >= YIELD_MS) {
    last = now;
    web_flush();
    js_yield(0);
  }
  take_page_events();
  feed();
}

void web_host::wait_until(uint32_t until) {
  until = first_due(until);
  wait_boxes();
  int32_t left = static_cast<int32_t>(until - host_tick());
  web_flush();
  js_yield(left > 0 ? left : 0);
}

void web_host::wait_message() {
  uint32_t next = feed();
  if (clock_is_virtual()) {
    // As headless: the scripted input is all there will be.
    if (next == SCRIPT_END) {
      window_closed();
      return;
    }
    clock_advance(next);
    script(host_tick());
    return;
  }
  wait_boxes();
  int32_t left = next == SCRIPT_END ? 1000 : static_cast<int32_t>(next - host_tick());
  web_flush();
  js_yield(left > 0 ? left : 0);
  feed();
}

void web_host::pointer(int *x, int *y) {
  if (!pointer_known && !script && current_sim && current_sim->draw_buf) {
    *x = current_sim->draw_buf->width / 2;
    *y = current_sim->draw_buf->height / 2;
    return;
  }
  *x = pointer_x, *y = pointer_y;
}

void web_host::present(const pixmap *p, int x, int y, int w, int h) {
  static const bool each = js_each_frame();
  static bool first = true;
  mark(p, x, y, w, h);
  if (each || first) web_flush();
  first = false;
  js_frame();
}

// The whole picture again, in the colours of now (a palette change).
void web_host::repaint() {
  if (current_sim && current_sim->draw_buf) {
    const pixmap *p = current_sim->draw_buf;
    mark(p, 0, 0, p->width, p->height);
  }
}

void web_host::fit_main_window(int w, int h) { js_fit(w, h); }
void web_host::beep() { js_beep(); }
void web_host::play_wave(const char *file) { js_play_wave(file); }

bool web_host::edit_text(const char *text, char **result) {
  if (js_virtual()) return false;
  web_flush();
  wait_boxes();
  char *r = js_edit_text(text);
  if (!r) return false;
  *result = r;
  return true;
}

void web_host::run_commands() {
  scripted_host::run_commands();
  if (reload_wanted) {
    reload_wanted = false;
    if (current_sim && current_sim->file_name) reloadURL(current_sim->file_name);
  }
  if (!pending_drop.empty() && !(run_state & RS_QUIT)) {
    std::string url = std::move(pending_drop);
    pending_drop.clear();
    // A program the user opens that never starts leaves the one below running.
    if (run_nested(url.c_str()) != RUN_DONE) run_state &= ~RS_ERROR;
  }
}
