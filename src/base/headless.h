// The headless host: message boxes go to standard error as "CAPTION: TEXT",
// status and location texts too when asked for. Input comes only from a
// script, fed through `script`, and saves of a watched file; when neither
// can come any more, waiting for a message closes the window.
#pragma once

#include <memory>

#include "base/host.h"
#include "base/watch.h"

enum : uint32_t { SCRIPT_END = UINT32_MAX };

struct headless_host : host {
  bool show_status_texts = false;
  // Delivers the scripted events due by `now` and returns the tick at which
  // the next one is due, or SCRIPT_END.
  uint32_t (*script)(uint32_t now) = nullptr;
  void (*commands)() = nullptr;   // what the script asked for that starts a program
  int pointer_x = 0, pointer_y = 0;   // moved by the script and setCursorPos

  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override;
  void wait_message() override;
  void wait_until(uint32_t until) override;
  void pointer(int *x, int *y) override { *x = pointer_x, *y = pointer_y; }
  void move_pointer(int x, int y) override { pointer_x = x, pointer_y = y; }
  bool watch_file(const char *path, bool (*saved)()) override;
  void run_commands() override {
    if (commands) commands();
  }

 private:
  std::unique_ptr<file_watch> watch;
  bool (*on_save)() = nullptr;
  bool pending = false;   // a settled save not yet taken
};
