// Argument parsing; picks the headless host or the Qt shell and runs the
// program named on the command line.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "driver/export.h"
#include "driver/rerun.h"
#include "driver/script.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/settings.h"
#include "engine/engine.h"
#include "base/list.h"
#include "graphics/frames.h"
#include "graphics/palette.h"
#include "graphics/record.h"
#include "base/headless.h"
#include "net/url.h"
#include "records/model.h"
#include "parser/parser.h"
#include "lsp/server.h"
#include "shell/shell.h"

namespace {

// The strings point into argv and are not copied or freed. A null pointer means that the option
// was not given.
struct options {
  bool headless = false;
  bool print_globals = false;
  bool status = false;
  bool check = false;
  bool watch = false;
  bool virtual_time = false;
  const char *timeout = nullptr;
  const char *events = nullptr;
  const char *settings = nullptr;
  const char *frames = nullptr;
  const char *record = nullptr;
  const char *file = nullptr;
  const char *export_dir = nullptr;
};

const char usage[] =
    "usage: orvanta [--headless] [--print-globals] [--status] [--settings FILE]\n"
    "               [--virtual-time] [--timeout S] [--events FILE] [--frames DIR]\n"
    "               [--record FILE.gif] [--watch] [FILE.oxa]\n"
    "       orvanta --check FILE.oxa\n"
    "       orvanta --export-web DIR FILE.oxa\n"
    "       orvanta --lsp\n"
    "       orvanta --help | --version\n"
    "\n"
    "  --headless        run without a window; message boxes go to standard error\n"
    "                    (without a display the player runs headless anyway)\n"
    "  --print-globals   print every global variable when the program ends\n"
    "  --status          print status-line and location-bar texts to standard error\n"
    "  --settings FILE   read the settings from FILE\n"
    "  --virtual-time    program time starts at 0 and moves only when the program\n"
    "                    waits (and 1 ms per 100000 statements)\n"
    "  --timeout S       stop as when the window is closed after S seconds of\n"
    "                    program time\n"
    "  --events FILE     feed the scripted input of FILE (see man orvanta)\n"
    "  --frames DIR      write every presented frame as DIR/frame-NNNNN.png\n"
    "  --record FILE.gif record every presented frame as an animated GIF\n"
    "  --watch           run headless, and run the program again each time its\n"
    "                    file is saved, until interrupted\n"
    "  --check           parse only: show the diagnostics, exit 0 when the\n"
    "                    program would start, 2 when it would not\n"
    "  --export-web DIR  write a folder that a web server serves, in which a\n"
    "                    page plays FILE.oxa (see the README)\n"
    "  --lsp             serve editors on standard input and output (the\n"
    "                    language server protocol); runs nothing\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

// The result 2 is handed up through parse_args and becomes the exit code.
int bad_usage(const char *why, const char *what) {
  std::fprintf(stderr, "orvanta: %s%s\n%s", why, what ? what : "", usage);
  return 2;
}

// Seconds (a decimal number) as milliseconds, or -1 when not one.
long long timeout_ms(const char *text) {
  char *end;
  double s = std::strtod(text, &end);
  // Text left after the number, as in "5s", is refused, and the negated comparison catches NaN
  // along with negative values. The upper limit keeps the result within 32 bits: 4e6 seconds are
  // 4,000,000,000 ms, below 4,294,967,296, so main can narrow it to uint32_t.
  if (end == text || *end || !(s >= 0) || s > 4e6) return -1;
  // Adding a half rounds to the nearest millisecond: "0.0016" gives 1.6, then 2.1, and is cut to
  // 2.
  return static_cast<long long>(s * 1000 + 0.5);
}

// Returns -1 to go on, else the exit code.
int parse_args(int argc, char **argv, options &o) {
  // Arguments are taken from left to right, so --help or --version ends the run before later ones
  // are looked at, while a mistake further left is reported first. A lone "-" counts as a file
  // name.
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (!std::strcmp(a, "--help")) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (!std::strcmp(a, "--version")) {
      std::printf("orvanta %s\n", ORVANTA_VERSION);
      return 0;
    }
    if (!std::strcmp(a, "--headless")) o.headless = true;
    else if (!std::strcmp(a, "--print-globals")) o.print_globals = true;
    else if (!std::strcmp(a, "--status")) o.status = true;
    else if (!std::strcmp(a, "--check")) o.check = o.headless = true;
    else if (!std::strcmp(a, "--watch")) o.watch = o.headless = true;
    else if (!std::strcmp(a, "--export-web")) {
      if (++i == argc) return bad_usage("--export-web needs a directory", nullptr);
      o.export_dir = argv[i];
      o.headless = true;
    }
    // Virtual time and scripted input are for runs nobody sits at.
    else if (!std::strcmp(a, "--virtual-time")) o.virtual_time = o.headless = true;
    else if (!std::strcmp(a, "--timeout")) {
      if (++i == argc) return bad_usage("--timeout needs a number of seconds", nullptr);
      // Checked here so that main can convert the same text again without testing for -1.
      if (timeout_ms(argv[i]) < 0) return bad_usage("bad number of seconds: ", argv[i]);
      o.timeout = argv[i];
    } else if (!std::strcmp(a, "--events")) {
      if (++i == argc) return bad_usage("--events needs a file name", nullptr);
      o.events = argv[i];
      o.headless = true;
    } else if (!std::strcmp(a, "--settings")) {
      if (++i == argc) return bad_usage("--settings needs a file name", nullptr);
      o.settings = argv[i];
    } else if (!std::strcmp(a, "--frames")) {
      if (++i == argc) return bad_usage("--frames needs a directory", nullptr);
      o.frames = argv[i];
    } else if (!std::strcmp(a, "--record")) {
      if (++i == argc) return bad_usage("--record needs a file name", nullptr);
      o.record = argv[i];
    } else if (a[0] == '-' && a[1]) return bad_usage("unknown option ", a);
    else if (o.file) return bad_usage("more than one file: ", a);
    else o.file = a;
  }
  // Only the window has something to show without a program: the idle picture.
  if (!o.file && (o.headless || !shell_display_available()))
    return bad_usage("no program file given", nullptr);
  // The script is loaded while arguments are still being parsed, so a bad one stops the player
  // before anything starts. --check runs no program and has no use for it.
  if (o.events && !o.check) {
    std::string why;
    if (!script_load(o.events, &why)) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 2;
    }
  }
  return -1;
}

// The executable's folder, ending in '/'.
std::string exe_dir() {
  char exe[4096];
  // readlink does not end the string with a zero, so its length is used. For "/usr/bin/orvanta"
  // the last slash is at 8 and the first 9 characters, "/usr/bin/", remain. When the link cannot
  // be read, npos + 1 wraps to 0 and the result is empty.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, n) : std::string();
  return dir.substr(0, dir.rfind('/') + 1);
}

// The shell module beside the executable, else where it is installed.
shell_main_fn load_shell(std::string *why) {
  std::string dir = exe_dir();
  for (const char *rel : {"liborvanta_shell.so", "../lib/orvanta/liborvanta_shell.so"}) {
    std::string path = dir + rel;
    // A candidate that cannot be read is passed over. One that is there but fails to load ends the
    // search, so the message gives the loader's reason and not "missing".
    if (access(path.c_str(), R_OK) != 0) continue;
    // The handle is not closed after a successful lookup, because the returned function lives in
    // the module.
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      *why = dlerror();
      return nullptr;
    }
    auto fn = reinterpret_cast<shell_main_fn>(dlsym(lib, SHELL_MAIN_NAME));
    if (!fn) *why = dlerror();
    return fn;
  }
  *why = "liborvanta_shell.so is missing";
  return nullptr;
}

// The first flag is used up by a print, the second remembers the option. Together they let
// dump_globals be called from several places and still print once per run, with after_run arming
// it again under --watch.
bool print_globals_wanted, print_globals_each_run;

// The program named on the command line is the bottom of the instance stack.
void dump_globals() {
  if (print_globals_wanted && current_sim) print_globals(list_last(current_sim), stdout);
  print_globals_wanted = false;
}

// Parses the program without running it; the exit code tells whether it
// would start.
int check_program(const char *file) {
  // The instance must exist before its file name can be set, and the name is copied so that the
  // instance does not hold a pointer into argv.
  sim_create(SIM_WIDTH, SIM_HEIGHT, 0);
  current_sim->file_name = xstrdup(file);
  FILE *f = open_program(file);
  if (!f) return 2;
  // Cleared right before parsing, so that the RS_ERROR tested below comes from this parse.
  run_state = 0;
  parse_program(f);
  std::fclose(f);
  return run_state & RS_ERROR ? 2 : 0;
}

// Under --watch every run prints its globals, at once.
void after_run(run_outcome opened) {
  // When the file could not be opened there are no globals of a new run to print. The flush
  // matters because the process keeps running under --watch, and output to a pipe would otherwise
  // sit in the buffer.
  if (opened != RUN_NO_FILE) dump_globals();
  print_globals_wanted = print_globals_each_run;
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  // Recognised only as the sole argument; next to others it reaches parse_args and is refused as
  // an unknown option.
  if (argc == 2 && !std::strcmp(argv[1], "--lsp")) {
    memory_init();
    app_exit(lsp_main(0, 1));   // the cleanup frees what the parses kept
  }
  options o;
  int rc = parse_args(argc, argv, o);
  // Both 0 (help or version shown) and 2 (bad usage) end the process here; -1 goes on.
  if (rc >= 0) return rc;
  // Exporting writes files and returns before the player is set up.
  if (o.export_dir) {
    std::string why;
    if (!export_web(o.export_dir, o.file, web_player_dir(exe_dir().c_str()), &why)) {
      std::fprintf(stderr, "orvanta: %s\n", why.c_str());
      return 2;
    }
    return 0;
  }

  memory_init();
  signals_install();
  const char *settings = nullptr;
  // Declared outside the branch because settings may point into its buffer, which has to last
  // until settings_start.
  std::string default_settings;
  if (o.settings) settings = o.settings;
  else settings = (default_settings = settings_default_path(argv[0])).c_str();
  print_globals_wanted = print_globals_each_run = o.print_globals;
  // The hook and the direct calls may both come; dump_globals clears its flag, so the globals are
  // not printed twice.
  exit_hook = dump_globals;
  // Frames, the recording and the timeout work with the window as well.
  if (o.frames && !o.check && !frames_to(o.frames)) return 2;
  char why[600];
  if (o.record && !o.check && !recording_start(o.record, why, sizeof why)) {
    std::fprintf(stderr, "orvanta: %s\n", why);
    return 2;
  }
  if (o.timeout) clock_set_timeout(static_cast<uint32_t>(timeout_ms(o.timeout)), o.timeout);
  if (!o.headless) {
    std::string why;
    // An empty reason means that there was no display to try, while load_shell fills it in when it
    // fails. The messages below tell the two cases apart by it.
    shell_main_fn shell = shell_display_available() ? load_shell(&why) : nullptr;
    if (shell) shell(argc, argv, o.file, settings, o.status, dump_globals);
    if (why.empty()) std::fputs("orvanta: no display; running headless\n", stderr);
    else std::fprintf(stderr, "orvanta: no window (%s); running headless\n", why.c_str());
    // parse_args accepts a missing file when a display is available, for the idle picture. Without
    // the window there is nothing to run, so it is refused here.
    if (!o.file) return bad_usage("no program file given", nullptr);
  }

  static headless_host h;
  h.show_status_texts = o.status;
  if (o.events) h.script = script_feed, h.commands = script_commands;
  host_install(&h);
  host_tick();   // program time starts with the player
  if (o.virtual_time) clock_make_virtual();
  palette_init();

  url_init();
  settings_start(settings);

  // The check comes after the host, palette and settings are set up, but before the command line's
  // program is started.
  if (o.check) {
    diagnostic_file = o.file;
    app_exit(check_program(o.file));
  }

  command_line_program(o.file);
  if (o.watch) {
    if (!watch_program_file()) {
      std::fprintf(stderr, "orvanta: cannot watch %s: %s\n", o.file, std::strerror(errno));
      app_exit(2);
    }
    // A run that a save stopped prints its globals as well.
    reloaded_hook = [] { after_run(RUN_DONE); };
    // The first run and those after a save all report through after_run, which prints the globals
    // and arms the flag for the next one.
    run_on_save(after_run);
  }
  run_outcome opened = run_program_file();
  if (opened != RUN_NO_FILE) dump_globals();
  // An error while the program runs gives 2 just as a file that cannot be opened does.
  app_exit(opened == RUN_NO_FILE || (run_state & RS_ERROR) ? 2 : 0);
}
