// The headless host: message boxes go to standard error as "CAPTION: TEXT",
// status and location texts too when asked for. Input comes only from a
// script, fed through `script`, and saves of a watched file; when neither
// can come any more, waiting for a message closes the window.
#pragma once

#include <memory>

#include "base/scripted.h"
#include "base/watch.h"

struct headless_host : scripted_host {
  bool show_status_texts = false;

  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override;
  void wait_message() override;
  void wait_until(uint32_t until) override;
  void pointer(int *x, int *y) override { *x = pointer_x, *y = pointer_y; }
  bool watch_file(const char *path, bool (*saved)()) override;

 private:
  std::unique_ptr<file_watch> watch;
  bool (*on_save)() = nullptr;
  bool pending = false;   // a settled save not yet taken
};
