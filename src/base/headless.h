// The headless host: message boxes go to standard error as "CAPTION: TEXT",
// status and location texts too when asked for, and the pump does nothing.
#pragma once

#include "base/host.h"

struct headless_host : host {
  bool show_status_texts = false;

  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override {}
  void wait_message() override;
  uint32_t tick() override;
};
