/*
 * Turns a text of timed events into a list and replays it against a clock that the caller
 * supplies. Parsing replaces the previous script and keeps the new one only if every line is good.
 * Feeding delivers the events that are due and tells when the next one comes. Reloads and dropped
 * files are only noted during delivery and carried out by a separate call. The list, the cursor
 * and the pending requests are shared by the whole process, so one script is active at a time.
 */
#include "driver/script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/host.h"
#include "driver/driver.h"
#include "driver/nested.h"
#include "graphics/events.h"
#include "net/url.h"
#include "records/model.h"

namespace {

enum what : uint8_t {
  S_PRESS, S_RELEASE, S_MOVE, S_KEY, S_DOWN, S_UP, S_TYPE, S_BACK, S_RELOAD,
  S_CLOSE, S_DROP,
};

struct scripted {
  uint32_t at;       // milliseconds
  what kind;
  int32_t a, b, c;   // button, x, y; or x, y; or a key code
  std::string text;  // typed text, dropped file
};

std::vector<scripted> events;
// Index of the first event not yet delivered.
size_t next_event;

// What the script asked for that starts a program: done by script_commands,
// outside the host's dispatch, like a window's menu commands.
std::deque<std::string> drops;
// A copy of the name, because disposing of the instance frees the original.
std::string reload_file;
bool reload_wanted;

struct named { const char *name; int32_t code; };

// The characters the window system turns these keys into, or minus the
// named-key code of those that arrive as key-downs.
const named key_names[] = {
    {"Return", '\r'}, {"BackSpace", '\b'}, {"Escape", '\x1b'}, {"Tab", '\t'},
    {"Left", -KEY_LEFT}, {"Right", -KEY_RIGHT}, {"Up", -KEY_UP}, {"Down", -KEY_DOWN},
    {"F1", -KEY_F1}, {"F2", -(KEY_F1 + 1)}, {"F3", -(KEY_F1 + 2)}, {"F4", -(KEY_F1 + 3)},
    {"F5", -(KEY_F1 + 4)}, {"F6", -(KEY_F1 + 5)}, {"F7", -(KEY_F1 + 6)},
    {"F8", -(KEY_F1 + 7)}, {"F9", -(KEY_F1 + 8)}, {"F10", -KEY_F10},
};
// Unlike the named keys above, these codes are not negated: they go to ev_key as they are.
const named modifier_names[] = {{"Shift", KEY_SHIFT}, {"Control", KEY_CONTROL}};
const named words[] = {
    {"press", S_PRESS}, {"release", S_RELEASE}, {"move", S_MOVE}, {"key", S_KEY},
    {"down", S_DOWN}, {"up", S_UP}, {"type", S_TYPE}, {"back", S_BACK},
    {"reload", S_RELOAD}, {"close", S_CLOSE}, {"drop", S_DROP},
};

// The match is exact and case-sensitive; null means the word is not in the table.
template <size_t N> const named *find(const named (&table)[N], const std::string &w) {
  for (const named &n : table)
    if (w == n.name) return &n;
  return nullptr;
}

// One line, read word by word.
struct line_reader {
  // Held by reference, so the line must outlive its reader.
  const std::string &s;
  size_t i = 0;
  std::string why;

  void blanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) i++;
    // A # where a word could begin makes the rest of the line a comment, by moving to the end.
    if (i < s.size() && s[i] == '#') i = s.size();
  }
  bool at_end() {
    blanks();
    return i >= s.size();
  }
  std::string word() {
    blanks();
    // Stopping at # as well lets a comment touch a word: 10#x reads as 10. At the end of the line
    // the word is empty, which callers report as something missing.
    size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '#') i++;
    return s.substr(b, i - b);
  }
  bool number(int64_t lo, int64_t hi, int64_t *out, const char *what) {
    std::string w = word();
    char *end;
    errno = 0;
    long long v = w.empty() ? 0 : std::strtoll(w.c_str(), &end, 10);
    // The empty test comes first because end is unset in that case. A leftover character rejects
    // 12x, and errno rejects a value too large for the type.
    if (w.empty() || *end || errno || v < lo || v > hi) {
      why = w.empty() ? std::string("expected ") + what : "bad " + std::string(what) + " '" + w + "'";
      return false;
    }
    *out = v;
    return true;
  }
  // A quoted text with \" and \\ escaped.
  bool quoted(std::string *out) {
    blanks();
    if (i >= s.size() || s[i] != '"') return why = "expected a quoted text", false;
    // A # in here is plain text, since only blanks, word and rest look for comments.
    for (i++; i < s.size(); i++) {
      char c = s[i];
      if (c == '"') {
        i++;
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '"' && s[i + 1] != '\\'))
          return why = "only \\\" and \\\\ are escapes", false;
        c = s[++i];
      }
      out->push_back(c);
    }
    return why = "the text has no closing quote", false;
  }
  // The rest of the line, trimmed (a file name may hold blanks).
  std::string rest() {
    blanks();
    // The cut at # means that a dropped file's name cannot contain one.
    size_t e = s.find('#', i);
    std::string r = s.substr(i, e == std::string::npos ? std::string::npos : e - i);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t' || r.back() == '\r')) r.pop_back();
    i = s.size();
    return r;
  }
};

// The largest time gives 4000000000 milliseconds, which fits in 32 bits and stays below the
// UINT32_MAX that script_feed returns when nothing is left.
enum : int64_t { MAX_TIME = 400000000, MAX_COORD = 1000000, MS_PER_HUNDREDTH = 10 };

// A line is a time in hundredths of a second, an event word and its operands: "150 key Return" is
// due at 1500 ms. On failure the reason is in r.why.
bool parse_line(line_reader &r, scripted *ev) {
  int64_t t;
  if (!r.number(0, MAX_TIME, &t, "time")) return false;
  ev->at = uint32_t(t * MS_PER_HUNDREDTH);
  std::string w = r.word();
  const named *n = find(words, w);
  if (!n) return r.why = w.empty() ? "expected an event" : "unknown event '" + w + "'", false;
  ev->kind = what(n->code);
  int64_t a = 0, b = 0, c = 0;
  switch (ev->kind) {
    case S_PRESS:
    case S_RELEASE:
      if (!r.number(1, 3, &a, "button") || !r.number(-MAX_COORD, MAX_COORD, &b, "x") ||
          !r.number(-MAX_COORD, MAX_COORD, &c, "y"))
        return false;
      break;
    case S_MOVE:
      if (!r.number(-MAX_COORD, MAX_COORD, &a, "x") || !r.number(-MAX_COORD, MAX_COORD, &b, "y"))
        return false;
      break;
    case S_KEY:
    case S_DOWN:
    case S_UP: {
      std::string k = r.word();
      const named *m = ev->kind == S_KEY ? find(key_names, k) : find(modifier_names, k);
      if (!m) return r.why = k.empty() ? "expected a key name" : "unknown key '" + k + "'", false;
      // For a key this may be negative, which deliver uses to tell a named key from a character.
      a = m->code;
      break;
    }
    case S_TYPE:
      if (!r.quoted(&ev->text)) return false;
      break;
    case S_DROP:
      ev->text = r.rest();
      if (ev->text.empty()) return r.why = "expected a file name", false;
      break;
    default:
      break;
  }
  ev->a = int32_t(a), ev->b = int32_t(b), ev->c = int32_t(c);
  // Anything left but a comment is an error, so an extra operand is not silently dropped.
  if (!r.at_end()) return r.why = "unexpected '" + r.word() + "'", false;
  return true;
}

// The menu commands, as the shell gives them: the program stops at once,
// the fetch or the new program comes in script_commands.
void command_reload() {
  if (!current_sim) return;
  // In run_program_file the restart bit repeats the loop and the reload bit makes that pass parse
  // the file again.
  run_state |= RS_RELOAD | RS_RESTART;
  reload_file = current_sim->file_name ? current_sim->file_name : "";
  reload_wanted = true;
}

void drop_file(const std::string &name) {
  std::string path = name;
  if (path[0] != '/') {
    char *cwd = getcwd(nullptr, 0);
    if (cwd) path = std::string(cwd) + "/" + path;
    std::free(cwd);
  }
  drops.push_back("file://" + path);
}

void deliver(const scripted &ev) {
  host *h = the_host();
  switch (ev.kind) {
    case S_PRESS:
    case S_RELEASE:
      // The pointer goes to the spot before the button event that names it.
      if (h) h->move_pointer(ev.b, ev.c);
      ev_button(ev.a, ev.kind == S_PRESS, ev.b, ev.c);
      break;
    case S_MOVE:
      if (h) h->move_pointer(ev.a, ev.b);
      break;
    case S_KEY:
      if (ev.a > 0) ev_char(ev.a);
      else {
        // A named key is a full stroke, down and then up, whereas a modifier stays down until its
        // own "up" event.
        ev_key(-ev.a, true);
        ev_key(-ev.a, false);
      }
      break;
    case S_DOWN:
    case S_UP:
      ev_key(ev.a, ev.kind == S_DOWN);
      break;
    case S_TYPE:
      // Taken as unsigned so that a byte above 127 does not arrive as a negative code. Each byte
      // is a separate character event.
      for (unsigned char ch : ev.text) ev_char(ch);
      break;
    case S_BACK:
      // run_nested clears this bit when it returns, so leaving a called program does not also end
      // its caller.
      run_state |= RS_EXIT;
      break;
    case S_RELOAD:
      command_reload();
      break;
    case S_CLOSE:
      window_closed();
      break;
    case S_DROP:
      drop_file(ev.text);
      break;
  }
}

}  // namespace

bool script_parse(const char *name, const std::string &text, std::string *error) {
  script_clear();
  std::istringstream in(text);
  std::string line;
  uint32_t last = 0;
  for (int number = 1; std::getline(in, line); number++) {
    line_reader r{line};
    if (r.at_end()) continue;
    scripted ev{};
    bool ok = parse_line(r, &ev);
    // Equal times are allowed and keep their order in the file; script_feed relies on the list
    // never going back.
    if (ok && ev.at < last) ok = false, r.why = "the time goes back";
    if (!ok) {
      *error = std::string(name) + ":" + std::to_string(number) + ": " + r.why;
      script_clear();
      return false;
    }
    last = ev.at;
    events.push_back(std::move(ev));
  }
  return true;
}

// A folder opens for reading here but reads as nothing: it cannot be read.
bool script_load(const char *file, std::string *error) {
  std::ifstream f(file, std::ios::binary);
  struct stat st;
  if (!f || stat(file, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = std::string(file) + ": cannot be read";
    return false;
  }
  std::ostringstream all;
  all << f.rdbuf();
  return script_parse(file, all.str(), error);
}

// Re-entered when a delivered event runs a program (a dropped file): the
// cursor moves on before each delivery.
uint32_t script_feed(uint32_t now) {
  // With events at 0, 500 and 700, a call at 500 delivers the first two and returns 700.
  while (next_event < events.size() && now >= events[next_event].at)
    deliver(events[next_event++]);
  return next_event < events.size() ? events[next_event].at : UINT32_MAX;
}

void script_commands() {
  if (reload_wanted) {
    // Cleared before the fetch, so that a call arriving during it would not start the same reload
    // again.
    reload_wanted = false;
    reloadURL(reload_file.c_str());
  }
  while (!drops.empty() && !(run_state & RS_QUIT)) {
    // Taken off the queue before it runs, because the program may run for long and further drops
    // may be queued meanwhile. Once quitting is asked for, the remaining ones are not started.
    std::string url = std::move(drops.front());
    drops.pop_front();
    // A program the user opens that never starts leaves the one below running.
    if (run_nested(url.c_str()) != RUN_DONE) run_state &= ~RS_ERROR;
  }
}

void script_clear() {
  events.clear();
  next_event = 0;
  drops.clear();
  // The name kept for a reload can stay, as it is read only while this flag is set.
  reload_wanted = false;
}
