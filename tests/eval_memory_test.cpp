// `eval` of graphics statements, many times over: what the statements
// declare goes with the items made from it, so the heap stays flat.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/memory.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "engine/vinst.h"
#include "graphics/palette.h"
#include "records/model.h"
#include "support.h"

#ifdef ORVANTA_ASAN
// The sanitizer's allocator keeps its own count (its header is clang's).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program has allocated and not freed.
size_t heap_in_use() {
#ifdef ORVANTA_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// Samples the heap when the program's counter `n` reaches `early` and when
// it reaches `late`.
struct sampling_host : recording_host {
  int early, late;
  size_t at_early = 0, at_late = 0;
  sampling_host(int e, int l) : early(e), late(l) {}
  uint32_t tick() override { return now += 10; }
  void status(const char *) override {}   // one a frame: kept, they would grow
  void pump() override {
    pump_countdown = 1;
    vdecl *d = current_sim ? find_var(as_scope(current_sim), "n") : nullptr;
    if (!d || !d->binding) return;
    int v = d->binding->value.i;
    if (v == early && !at_early) at_early = heap_in_use();
    if (v == late && !at_late) at_late = heap_in_use();
  }
};

size_t run(const std::string &program, sampling_host &h) {
  static bool drawing = (palette_init(), true);
  (void)drawing;
  temp_file prog(program);
  host *saved = the_host();
  host_install(&h);
  pump_countdown = 1;
  run_state = 0;
  set_program_file(xstrdup(prog.path.c_str()));
  EXPECT_EQ(run_program_file(), 0);
  while (current_sim) sim_dispose();
  set_program_file(nullptr);
  host_install(saved);
  return heap_in_use();
}

// A box, a window with an object and an input area, an input area whose
// binding declares a box, an object use and a block, each made by `eval` in
// a function whose frame ends with every call; then the same in main.
const char program[] = R"(int n, hits;
object mark(expr x, translation t)
{
  box points = ((x, 1), (x + 4, 5)), color = 0xFF0000;
  inputarea points = ((x, 1), (x + 4, 5)), translation = t;
}
int once(int k)
{
  eval("box points = ((10, 10), (50, 50)), fill = 1, color = 0;");
  eval("window points = ((0, 0), (60, 60)); box points = ((1, 1), (5, 5)), color = 0xFF0000; inputarea points = ((0, 0), (9, 9)), translation = (Button1 : { hits = hits + 1; }); endwindow;");
  eval("inputarea points = ((0, 0), (9, 9)), translation = (Button1 : { box points = ((2, 2), (4, 4)), color = 0; }, Button2 : { hits = hits + 2; });");
  eval("mark x = k, t = (Button3 : { hits = hits + 3; });");
  eval("{ box points = ((k, 10), (50, 50)), fill = 1, color = 0; textobj points = ((1, 1)), outtext = \"t\", color = 0; }");
  output;
  return 1;
}
main()
{
  resizeWindow(64, 64);
  for (n = 0; n < 1500; n = n + 1) once(n);
  eval("box points = ((10, 10), (50, 50)), fill = 1, color = 0;");
  output;
}
)";

TEST(EvalMemory, GraphicsStatementsLeaveNothingBehind) {
  sampling_host warm(10, 20);
  run(program, warm);
  size_t before = run(program, warm);
  sampling_host h(300, 1400);
  size_t after = run(program, h);
  for (auto &b : h.boxes) ADD_FAILURE() << b;
  ASSERT_GT(h.at_early, 0u);
  ASSERT_GT(h.at_late, 0u);
  std::printf("heap: %+lld bytes over 1,100 calls, %+lld after the run\n",
              (long long)h.at_late - (long long)h.at_early, (long long)after - (long long)before);
  // 1,100 calls of five statements: before the mend each kept about 1 KB a
  // statement.
  EXPECT_LT(h.at_late, h.at_early + 16 * 1024) << "grew " << (h.at_late - h.at_early) << " bytes";
  EXPECT_LT(after, before + 16 * 1024) << "kept " << (after - before) << " bytes";
  EXPECT_TRUE(h.boxes.empty()) << h.boxes.front();
}

}  // namespace
