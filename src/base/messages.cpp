/*
 * Turns catalogue numbers and formatted texts into diagnostics and chooses where they go. A report
 * becomes a line for the editors or the sink when diagnostic_file is set, and otherwise a message
 * box, which an open hold delays until messages_release shows the collected list. Errors also set
 * RS_ERROR in run_state, and a fatal report empties the hold before the process exits.
 */
#include "base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/run_state.h"
#include "base/host.h"
#include "base/list.h"

enum { POOL_SIZE = 1024, POOL_WRAP = 768, MSG_MAX = 256 };

static char pool[POOL_SIZE];
static int pool_offset;

// Reserves 256 bytes of the pool: the wrap rule keeps offset + 256 inside.
static char *pool_take(int used) {
  char *p = pool + pool_offset;
  pool_offset += used;
  // From offset 700, taking 60 bytes leaves 760, which still has 256 bytes free; taking 100 gives
  // 800 and wraps to 0.
  if (pool_offset > POOL_WRAP) pool_offset = 0;
  return p;
}

// A text in the pool lasts only until later calls wrap round and overwrite it, so copy it if it
// must be kept.
char *load_message(int number, char *buffer) {
  if (number == 0) {
    char *p = pool_take(MSG_MAX);
    p[0] = 0;
    return p;
  }
  const char *t = catalogue_text(number);
  if (!t) t = "";
  size_t n = std::strlen(t);
  if (n > MSG_MAX - 1) n = MSG_MAX - 1;
  char *p = buffer ? buffer : pool + pool_offset;
  std::memcpy(p, t, n);
  p[n] = 0;
  if (!buffer) pool_take(static_cast<int>(n) + 1);
  return p;
}

std::string vformat(const char *fmt, va_list ap) {
  va_list copy;
  // The first vsnprintf uses up its argument list, so it works on a copy and leaves ap for the
  // second pass.
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n leaves out the terminator: 511 characters still fit in the buffer, 512 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string s(n, '\0');
  std::vsnprintf(s.data(), n + 1, fmt, ap);
  return s;
}

std::string format(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

// The arguments must match the conversions in the catalogue text; the compiler cannot check them
// here.
std::string msg(int number, ...) {
  const char *t = catalogue_text(number);
  va_list ap;
  va_start(ap, number);
  std::string s = vformat(t ? t : "", ap);
  va_end(ap);
  return s;
}

const char *diagnostic_file;
void (*diagnostic_sink)(const char *file, int line, bool error, const char *text);

void diagnostic(const char *file, int line, bool error, const char *text) {
  const char *prefix = error ? "Error: " : "Warning: ";
  if (std::strncmp(text, prefix, std::strlen(prefix)) == 0) text += std::strlen(prefix);
  // Works on a copy, as the text is edited: "Error: a,\nb,\n" comes out as "a, b".
  std::string t(text);
  // Line breaks and the comma that led on to a next line have no place on one.
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ' || t.back() == ',')) t.pop_back();
  for (char &c : t)
    if (c == '\n') c = ' ';
  if (!file || !*file) file = diagnostic_file;
  if (diagnostic_sink) return diagnostic_sink(file, line, error, t.c_str());
  std::string where = line > 0 ? format("%s:%d", file, line) : std::string(file);
  std::fprintf(stderr, "%s: %s: %s\n", where.c_str(), error ? "error" : "warning", t.c_str());
  std::fflush(stderr);
}

void (*fatal_hook)();

namespace {

struct held_texts {
  int depth = 0;
  // Holds copies, because callers may pass temporary strings or pool texts that are gone by the
  // release.
  std::vector<std::string> texts;
  bool error = false;
};
held_texts held;

void show_error_box(const char *text, bool error) {
  if (held.depth) {
    held.texts.emplace_back(text);
    held.error |= error;
  } else if (host *h = the_host()) {
    h->message_list("Error", &text, 1, error);
  } else {
    host_message_box("Error", text);
  }
}

}  // namespace

void messages_hold() { held.depth++; }

void messages_release() {
  // Only the outermost release shows the list. A depth already at 0 falls through, which the fatal
  // path in report relies on.
  if (held.depth > 0 && --held.depth > 0) return;
  if (held.texts.empty()) return;
  std::vector<const char *> list;
  for (const std::string &t : held.texts) list.push_back(t.c_str());
  if (host *h = the_host()) h->message_list("Error", list.data(), int(list.size()), held.error);
  else
    for (const char *t : list) host_message_box("Error", t);
  // Cleared only after showing, since the list points into these strings.
  held.texts.clear();
  held.error = false;
}

void report_diagnostic(const char *text, bool error) { show_error_box(text, error); }

void report(int level, const char *text) {
  if (diagnostic_file) diagnostic(nullptr, 0, level >= MSG_ERROR, text);
  else show_error_box(text, level >= MSG_ERROR);
  if (level >= MSG_ERROR) run_state |= RS_ERROR;
  if (level >= MSG_FATAL) {
    // Ends all nested holds at once, so the kept texts appear, this one last, before the exit.
    // Without a hold the text was already shown and the release finds nothing.
    held.depth = 0;
    messages_release();
    if (fatal_hook) fatal_hook();
    app_exit(1);
  }
}

void report(int level, const std::string &text) { report(level, text.c_str()); }

void report_caption(const char *caption, int line, const char *text) {
  run_state |= RS_ERROR;
  if (diagnostic_file) diagnostic(nullptr, line >= 0 ? line : 0, true, text);
  else if (line >= 0) host_message_box(caption, format("Line %d: %s", line, text).c_str());
  else host_message_box(caption, text);
}

void list_null_anchor(int number) { report(MSG_ERROR, load_message(number, nullptr)); }
