#include "base/run_state.h"

uint32_t run_state;
