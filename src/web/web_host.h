// The web page's host: the picture into the page's canvas, the page's mouse
// and keys to the event makers, status and location texts into page
// elements, message boxes and text edits as in-page dialogs, sounds through
// Web Audio. Blocking calls yield to the browser (Asyncify, instrumenting
// only the functions on their paths: blocking_paths.py), so the page never
// freezes; the pump yields every few milliseconds of real time, so a busy
// loop still lets the page's events in. A message box opens at once and
// holds the program at the next statement (or its end) until it is closed:
// the statement that reported finishes first.
//
// Under virtual time (the page's virtual-time option) a run is what the
// headless player's is: message boxes are answered at once and noted on the
// page, and with the script ended, waiting for a message closes the window.
#pragma once

#include "base/scripted.h"

// The page's events option feeds `script`; without it there is none.
struct web_host : scripted_host {
  bool pointer_known = false;   // the pointer was inside the picture

  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override;
  void wait_message() override;
  void wait_until(uint32_t until) override;
  uint32_t tick() override;
  // Where the pointer was last inside the picture; before that its centre
  // (a scripted run starts at 0, 0 as the headless player's).
  void pointer(int *x, int *y) override;
  void move_pointer(int x, int y) override {
    scripted_host::move_pointer(x, y);
    pointer_known = true;
  }
  void present(const pixmap *p, int x, int y, int w, int h) override;
  void repaint() override;
  void fit_main_window(int w, int h) override;
  void beep() override;
  void play_wave(const char *file) override;
  bool edit_text(const char *text, char **result) override;
  void run_commands() override;

 private:
  void take_page_events();
  bool reload_wanted = false;
};

// Draws what was presented since the last turn of the browser's event loop
// into the canvas; the host does it before each turn, the entry at the end.
void web_flush();
