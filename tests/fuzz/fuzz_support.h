// What the fuzz targets share: a host that shows nothing and whose clock
// races (so waiting built-ins return at once), and a picture decode with
// the error stream silenced.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "base/errstream.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/image.h"
#include "graphics/pixmap.h"
#include "base/host.h"
#include "base/run_state.h"

// A bound on one input's real time, checked at every frame and pump, for
// programs whose frames grow costly (a new large object each pass redraws
// everything beneath it): past it the program ends as after its last
// statement. Zero: no bound.
inline std::chrono::steady_clock::time_point fuzz_deadline;

inline void fuzz_budget(int ms) {
  fuzz_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

inline void fuzz_check_budget() {
  if (fuzz_deadline.time_since_epoch().count() &&
      std::chrono::steady_clock::now() > fuzz_deadline)
    run_state |= RS_EXIT;
}

struct fuzz_host : host {
  uint32_t now = 0;
  void message_box(const char *, const char *) override {}
  void status(const char *) override {}
  void location(const char *) override {}
  void pump() override { fuzz_check_budget(); }
  void present(const pixmap *, int, int, int, int) override { fuzz_check_budget(); }
  void wait_message() override { now += 1000; }
  uint32_t tick() override { return now += 50; }
};

// A fatal report aborts instead of ending the process quietly, so that
// libFuzzer keeps the input.
inline void fuzz_init() {
  static fuzz_host h;
  static bool ready = (memory_init(), host_install(&h), fatal_hook = [] { std::abort(); }, true);
  (void)ready;
}

// Decodes `data` with `read(file, picture)` and checks what came out.
template <class F> int fuzz_picture(const uint8_t *data, size_t size, F read) {
  fuzz_init();
  // Small limits keep each run short; the checks are the same.
  image_max_side = 2048;
  image_max_pixels = 1 << 20;
  if (!size) return 0;
  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f) return 0;
  static std::FILE *null = std::fopen("/dev/null", "w");
  error_stream = null;
  picture p{};
  read(f, &p);
  error_stream = stderr;
  std::fclose(f);
  if (p.width > 0 && (p.pix->width != p.width || p.pix->height != p.height)) __builtin_trap();
  pixmap_free(p.pix);
  pixmap_free(p.mask);
  run_state = 0;
  return 0;
}
