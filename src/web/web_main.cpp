// The web build's entry: reads the page's options, installs the page host,
// fetches the program named by the page and runs it as the command-line
// program of the desktop player runs, then hands the page its globals.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/list.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/settings.h"
#include "driver/driver.h"
#include "driver/script.h"
#include "engine/engine.h"
#include "graphics/font_find.h"
#include "graphics/palette.h"
#include "net/url.h"
#include "records/model.h"
#include "web/web_host.h"

// A fresh copy of the page's option `name` as a text ("" when unset).
EM_JS(char *, js_option, (const char *name), {
  var v = Module.page.options[UTF8ToString(name)];
  var r = v === undefined || v === null ? "" : String(v);
  var n = lengthBytesUTF8(r) + 1, p = _malloc(n);
  stringToUTF8(r, p, n);
  return p;
});
EM_JS(void, js_globals, (const char *text), { Module.page.globals(UTF8ToString(text)); });

namespace {

std::string option(const char *name) {
  char *v = js_option(name);
  std::string r = v;
  std::free(v);
  return r;
}

bool globals_sent;

// The program run from the page is the bottom of the instance stack.
void send_globals() {
  web_flush();
  if (globals_sent || !current_sim) return;
  globals_sent = true;
  char *text = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  if (!out) return;
  print_globals(list_last(current_sim), out);
  std::fclose(out);
  js_globals(text);
  std::free(text);
}

// The page's local-access options as the settings file that the desktop
// reads, so that the file built-ins take the same road.
const char SETTINGS[] = "/orvanta.ini";

void write_settings() {
  FILE *f = std::fopen(SETTINGS, "w");
  if (!f) return;
  std::fprintf(f, "[Orvanta]\nAllowLocalAccess=%d\nAllowLocalWrite=%d\n",
               std::atoi(option("allowLocalAccess").c_str()),
               std::atoi(option("allowLocalWrite").c_str()));
  std::fclose(f);
}

}  // namespace

int main() {
  memory_init();
  static web_host h;
  static std::string fonts = option("fontFolder");
  font_folder_url = fonts.c_str();
  std::string events = option("events");
  if (!events.empty()) {
    std::string why;
    if (!script_parse(option("eventsName").c_str(), events, &why)) {
      host_install(&h);
      h.message_box("Orvanta", why.c_str());
      app_exit(2);
    }
    h.script = script_feed;
    h.commands = script_commands;
  }
  host_install(&h);
  host_tick();   // program time starts with the player
  if (option("virtualTime") == "1") clock_make_virtual();
  // Seconds of program time, as the desktop's --timeout takes them.
  static std::string timeout = option("timeout");
  char *end;
  double seconds = std::strtod(timeout.c_str(), &end);
  if (!timeout.empty() && !*end && seconds >= 0 && seconds <= 4e6)
    clock_set_timeout(static_cast<uint32_t>(seconds * 1000 + 0.5), timeout.c_str());
  palette_init();
  url_init();
  write_settings();
  settings_start(SETTINGS);
  exit_hook = send_globals;

  std::string url = option("program");
  run_state = 0;
  char *local = getURL(url.c_str());
  if (!local) {
    report(MSG_NOTICE, msg(4204, url.c_str()));
    app_exit(2);
  }
  set_program_file(local);
  setBaseURL(local, BASE_FROM_LOCAL);
  show_location(url.c_str());
  int opened = run_program_file();
  if (opened == 0) send_globals();
  bool failed = opened != 0 || ((run_state & RS_ERROR) && !(run_state & RS_QUIT));
  app_exit(failed ? 2 : 0);
}
