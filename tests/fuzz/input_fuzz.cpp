// Fuzz target: an arbitrary event script fed to a program with input areas
// on several levels and in a window, whose bindings move and switch areas,
// edit texts, flush the queue, reenter input and make areas of their own.
// The picture is brought up to date between inputs, so the window's extent
// follows its active attribute. The host's clock moves only when the program
// waits, as virtual time does.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/script.h"
#include "engine/engine.h"
#include "engine/executor.h"
#include "fuzz_support.h"
#include "graphics/events.h"
#include "graphics/palette.h"
#include "records/model.h"
#include "parser/parser.h"

namespace {

const char program[] = R"(
int lv = 1; int act = 1; int px = 50; int py = 60; int n; int x; int y; text t;
int f(int k) {
  inputarea points = ((0,0),(640,400)), level = 5,
    translation = (Button2 : { n = n + 1; }, Release Button2 : { input; });
  input;
}
main() {
  inputarea points = ((0,0),(100,100)), level = lv, active = act,
    translation = ("a" | "b" | BackSpace : { getchar(t); }, Button1 : { lv = 3 - lv; },
                   CtrlMask Button3 : { flushInput; }, Return : { input; input; });
  inputarea points = ((50,50),(150,150)), level = 2,
    translation = (Button1 : { act = 1 - act; }, ShiftMask Button1 : { px = x; py = y; },
                   F1 : { f(1); }, Left : { waitOnInput; }, Release "c" : { mousePos(x, y); });
  inputarea points = ((px,0),(200,py),(0,200)),
    translation = (Button3 : { setCursorPos(py, px); }, Press "x" : { getc(0, t); },
                   PageUp : { n = n - 1; });
  window points = ((100,100),(300,300)), active = act;
    inputarea points = ((0,0),(50,50)), translation = (Button1 : { n = n * 2; });
  endwindow;
  while (1) { output; input; wait(10); }
}
)";

struct script_host : fuzz_host {
  void pump() override { script_feed(now++); }
  void wait_message() override {
    uint32_t next = script_feed(now);
    if (next == UINT32_MAX) window_closed();
    else now = next;
    script_feed(now);
  }
  void wait_until(uint32_t until) override { now = until; }
  uint32_t tick() override { return now; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static script_host h;
  static bool ready;
  if (!ready) {
    ready = true;
    fuzz_init();
    host_install(&h);
    palette_init();
    call_stack_limit = size_t(1) << 20;
  }
  if (size > 4096) return 0;
  std::string text(reinterpret_cast<const char *>(data), size);
  // A dropped file would open whatever the script names.
  if (text.find("drop") != std::string::npos) return 0;
  std::string why;
  if (!script_parse("fuzz.ev", text, &why)) return 0;
  FILE *f = fmemopen(const_cast<char *>(program), sizeof program - 1, "rb");
  statements_left = 20000;
  run_state = 0;
  h.now = 0;
  modifier_state = 0;
  sim_instance *s = sim_create(640, 400, 0);
  s->file_name = xstrdup("fuzz.oxa");
  parse_program(f);
  std::fclose(f);
  if (!(run_state & RS_ERROR)) sim_run(s);
  while (current_sim) sim_dispose();
  script_clear();
  run_state = 0;
  return 0;
}
