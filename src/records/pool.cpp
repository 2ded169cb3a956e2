// The clear behind pool_zeroed, kept out of line so that its size is not
// known where it is called, and the pools' blocks.
#include "records/pool.h"

#include <cstring>

void *zero_fill(void *p, std::size_t n) { return std::memset(p, 0, n); }

void *pool_block(std::size_t n) { return ::operator new(n); }
