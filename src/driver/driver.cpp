#include "driver/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errstream.h"
#include "base/memory.h"
#include "base/settings.h"
#include "base/tempfile.h"
#include "builtins/builtins.h"
#include "driver/nested.h"
#include "base/messages.h"
#include "engine/engine.h"
#include "base/list.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/level.h"
#include "graphics/patterns.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "graphics/record.h"
#include "graphics/wdraw.h"
#include "base/host.h"
#include "net/url.h"
#include "parser/lexer.h"
#include "records/model.h"
#include "parser/parser.h"

void (*run_hook)();
void (*reloaded_hook)();

sim_instance *sim_create(int width, int height, int32_t default_color) {
  sim_instance *s = alloc_zeroed<sim_instance>();
  s->kind = SCOPE_SIM;
  s->draw_buf = pixmap_create(width, height);
  s->back_buf = pixmap_create(width, height);
  s->paint = painter_new(width, height);
  s->default_color = default_color;
  s->levels = level_list_new();
  list_push(current_sim, s);
  return s;
}

static void free_levels(sim_instance *s) {
  level_list_free(s->levels);
  s->levels = nullptr;
}

void sim_dispose() {
  sim_instance *s = current_sim;
  if (!s) return;
  // The live items leave their level nodes as they are freed with the
  // program model, so the nodes go after it.
  image_release_owner(s);
  closeURLs(s);
  std::free(s->file_name);
  s->file_name = nullptr;
  program_free(s);
  render_index_free(s);
  free_levels(s);
  pixmap_free(s->back_buf);
  pixmap_free(s->draw_buf);
  painter_free(s->paint);
  current_sim = s->next;
  remove_at(s);
  delete s;
  if (current_sim && !(run_state & RS_QUIT) && the_host())
    the_host()->fit_main_window(current_sim->draw_buf->width,
                                current_sim->draw_buf->height);
}

void command_line_program(const char *file) {
  run_state = 0;
  setBaseURL(file, BASE_FROM_URL);
  set_program_file(xstrdup(file));
}

void settings_start(const char *path) {
  // The settings come first because the next line looks one of them up.
  settings_load(path);
  error_stream_init(setting("RedirectStderr"));
}

// A fetched program is named by its URL, with why its transfer failed when
// it did: its temporary file means nothing to the user.
static std::string cannot_open(const char *name) {
  const char *url = localFileURL(name);
  if (!url || !std::strncmp(url, "file:", 5)) return msg(4162, name);
  std::string text = msg(4162, url);
  const url_failure &why = last_url_failure();
  if (why.url == url && !why.cause.empty()) text.insert(text.size() - 1, " (" + why.cause + ")");
  return text;
}

enum { TEXT_PROBE = 4096 };

// A program is text: a NUL byte near the start marks a picture, an archive
// or some other file that would give a parse message every few bytes.
static bool binary_file(FILE *f) {
  char head[TEXT_PROBE];
  size_t n = std::fread(head, 1, sizeof head, f);
  std::rewind(f);
  return std::memchr(head, 0, n) != nullptr;
}

FILE *open_program(const char *name) {
  FILE *f = name ? std::fopen(name, "rb") : nullptr;
  struct stat st;
  // A folder opens for reading on this system but reads as nothing.
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    f = nullptr;
  }
  if (!f) {
    report(MSG_ERROR, cannot_open(name ? name : ""));
  } else if (binary_file(f)) {
    std::fclose(f);
    f = nullptr;
    const char *url = localFileURL(name);
    report(MSG_ERROR, format("%s is not a Vesk program (it holds binary data).\n", url ? url : name));
  }
  return f;
}

run_outcome run_program_file() {
  bool first = true;
  run_outcome result = RUN_DONE;
  do {
    if (first || (run_state & RS_RELOAD)) {
      first = false;
      sim_create(SIM_WIDTH, SIM_HEIGHT, 0);
      current_sim->file_name = xstrdup(get_program_file());
      FILE *f = open_program(get_program_file());
      // A Reload that finds no file ends here: the program below must not
      // take its bits for a Reload of its own.
      if (!f) {
        run_state &= ~(RS_RELOAD | RS_RESTART);
        return RUN_NO_FILE;
      }
      show_status("Parsing vesk-file");
      run_state = 0;
      parse_program(f);
      std::fclose(f);
    }
    result = run_state & RS_STOP_MASK ? RUN_NO_START : RUN_DONE;
    show_status("Starting simulation");
    if (run_hook) run_hook();
    sim_run(current_sim);
    show_status("Simulation is done");
    if (run_state & RS_RELOAD) {
      if (reloaded_hook) reloaded_hook();
      // A Reload chosen inside a transfer's wait fetches the file only now.
      if (the_host()) the_host()->run_commands();
      sim_dispose();
    }
  } while (run_state & RS_RESTART);
  return result;
}

// What app_exit releases: the instance stack and every process-wide store.
static void cleanup() {
  // Ended first, so that its last image lasts until now.
  char why[600];
  if (!recording_stop(why, sizeof why)) std::fprintf(stderr, "orvanta: %s\n", why);
  while (current_sim) sim_dispose();
  free_lex_state();
  WWWFree();
  error_stream_remove();
  temp_dir_remove();
  image_free_default();
  textures_free();
  font_shutdown();
}

static void install_hooks() {
  exit_cleanup = cleanup;
  nested_run = [](const char *url) { run_nested(url); };
}
[[maybe_unused]] static const bool hooks_installed = (install_hooks(), true);
