// The run-state word: every part stops a running program by setting one of
// its bits; every execution loop tests RS_STOP_MASK after each statement.
#pragma once

#include <cstdint>

enum : uint32_t {
  RS_ERROR = 0x01,
  RS_RELOAD = 0x02,
  RS_RESTART = 0x04,
  RS_EXIT = 0x20,
  RS_QUIT = 0x40,
  RS_STOP_MASK = 0x25,
};

extern uint32_t run_state;
