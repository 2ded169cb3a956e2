// What the headless host and the web page's host share: input from a
// script of events (the --events format), fed through `script`, the
// commands it asks for, and the pointer it moves.
#pragma once

#include "base/host.h"

enum : uint32_t { SCRIPT_END = UINT32_MAX };

struct scripted_host : host {
  // Delivers the scripted events due by `now` and returns the tick at which
  // the next one is due, or SCRIPT_END.
  uint32_t (*script)(uint32_t now) = nullptr;
  void (*commands)() = nullptr;   // what the script asked for that starts a program
  int pointer_x = 0, pointer_y = 0;   // moved by the script and setCursorPos

  void move_pointer(int x, int y) override { pointer_x = x, pointer_y = y; }
  void run_commands() override {
    if (commands) commands();
  }

 protected:
  // The events due now delivered: the tick of the next one, or SCRIPT_END.
  uint32_t feed() { return script ? script(host_tick()) : SCRIPT_END; }
  // `until`, or the tick of the next scripted event when that comes first.
  uint32_t first_due(uint32_t until) {
    uint32_t next = feed();
    return next != SCRIPT_END && static_cast<int32_t>(next - until) < 0 ? next : until;
  }
};
