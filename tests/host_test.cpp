// The pump's guard: a pump reached from code that a host event runs does
// nothing, so host events never nest.
#include <gtest/gtest.h>

#include "base/host.h"
#include "support.h"

namespace {

struct reentering_host : recording_host {
  int depth = 0, deepest = 0, calls = 0;
  void (*inner)() = pump_now;
  void pump() override {
    calls++;
    depth++;
    if (depth > deepest) deepest = depth;
    EXPECT_TRUE(pumping());
    inner();
    depth--;
  }
};

TEST(Pump, NestedPumpsDoNothing) {
  for (void (*inner)() : {pump_now, pump_slow}) {
    reentering_host h;
    h.inner = inner;
    host *saved = the_host();
    host_install(&h);
    h.now = 1000;
    pump_now();
    h.now += 1000;
    pump_slow();
    host_install(saved);
    EXPECT_EQ(h.calls, 2);
    EXPECT_EQ(h.deepest, 1);
    EXPECT_FALSE(pumping());
  }
}

}  // namespace
