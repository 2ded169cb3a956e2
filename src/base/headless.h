// The headless host: message boxes go to standard error as "CAPTION: TEXT",
// status and location texts too when asked for; the pump only looks at the
// watched file, when there is one.
#pragma once

#include <memory>

#include "base/host.h"
#include "base/watch.h"

struct headless_host : host {
  bool show_status_texts = false;

  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override;
  void wait_message() override;
  uint32_t tick() override;
  bool watch_file(const char *path, bool (*saved)()) override;

 private:
  std::unique_ptr<file_watch> watch;
  bool (*on_save)() = nullptr;
  bool pending = false;   // a settled save not yet taken
};
