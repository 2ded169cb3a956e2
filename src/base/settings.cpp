#include "base/settings.h"

#include <strings.h>
#include <unistd.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

static std::string loaded_from;
static std::map<std::string, std::string> texts;
static bool writable;   // loaded_from may be replaced by a stored key

// A settings file holds a few lines: anything longer (a device that never
// ends) is read only this far, and never written back.
enum : size_t { SETTINGS_MAX = 1 << 20 };

static bool exists(const std::string &p) { return access(p.c_str(), R_OK) == 0; }

std::string settings_default_path(const char *argv0) {
  char exe[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, n) : std::string(argv0 ? argv0 : "");
  if (!self.empty()) {
    size_t slash = self.rfind('/');
    // A dot is an extension only after the last slash: /opt/tool.bin becomes /opt/tool, but
    // /opt/a.b/tool stays whole.
    size_t dot = self.rfind('.');
    std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? self.substr(0, dot) : self;
    if (exists(base + ".INI")) return base + ".INI";
  }
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  const char *home = std::getenv("HOME");
  std::string dir = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
  return dir + "/orvanta/orvanta.ini";
}

static std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

static std::string lower(const char *key) {
  std::string k = key;
  for (char &c : k) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return k;
}

// Writes *ours only on a section line, so the caller's flag carries over to the lines below it. A
// heading without its closing bracket counts as a foreign section.
static bool is_section(const std::string &line, bool *ours) {
  std::string t = trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t end = t.find(']');
  *ours = end != std::string::npos && strcasecmp(trim(t.substr(1, end - 1)).c_str(), "Orvanta") == 0;
  return true;
}

// The key and the value of a "key = value" line; false for comments and
// other lines.
static bool key_value(const std::string &line, std::string *key, std::string *value) {
  std::string t = trim(line);
  size_t eq = t.find('=');
  if (t.empty() || t[0] == ';' || t[0] == '#' || eq == std::string::npos) return false;
  *key = trim(t.substr(0, eq));
  *value = trim(t.substr(eq + 1));
  return true;
}

static bool holds_key(const std::string &line, const char *key) {
  std::string k, v;
  return key_value(line, &k, &v) && strcasecmp(k.c_str(), key) == 0;
}

// Section and key names compare without regard to case, as profile files do.
void settings_load(const char *path) {
  loaded_from = path ? path : "";
  texts.clear();
  struct stat st;
  bool there = path && stat(path, &st) == 0;
  writable = path && (!there || S_ISREG(st.st_mode));
  std::ifstream in(path ? path : "", std::ios::binary);
  std::string all(SETTINGS_MAX + 1, '\0');
  in.read(all.data(), static_cast<std::streamsize>(all.size()));
  all.resize(static_cast<size_t>(in.gcount()));
  if (all.size() > SETTINGS_MAX) {
    all.resize(SETTINGS_MAX);
    writable = false;
    std::fprintf(stderr, "orvanta: %s is larger than 1 MB: only its first 1 MB is read\n", path);
  }
  std::istringstream lines(all);
  std::string line, key, value;
  bool ours = false;
  while (std::getline(lines, line))
    if (!is_section(line, &ours) && ours && key_value(line, &key, &value))
      texts[lower(key.c_str())] = value;
}

// Like the profile routines: leading digits count, anything else is 0.
int setting(const char *key, int fallback) {
  auto it = texts.find(lower(key));
  // The fallback is for a missing key only; a stored "on" gives 0.
  return it == texts.end() ? fallback : static_cast<int>(std::strtol(it->second.c_str(), nullptr, 10));
}

// The file's lines with their ends (the last may have none); false when the file is there but cannot be read.
static bool read_lines(const std::string &path, std::vector<std::string> &lines, std::string *eol) {
  std::ifstream in(path, std::ios::binary);
  *eol = "\n";
  // A file that does not exist reads as empty and succeeds, so that setting_store can create it.
  if (!in) return access(path.c_str(), F_OK) != 0;
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  std::string all = ss.str();
  *eol = all.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  for (size_t at = 0; at < all.size();) {
    size_t nl = all.find('\n', at);
    if (nl == std::string::npos) {
      lines.push_back(all.substr(at));
      break;
    }
    // The line end stays attached, so untouched lines are written back byte for byte. No element
    // is ever empty, which put_key relies on when it looks at the last character.
    lines.push_back(all.substr(at, nl + 1 - at));
    at = nl + 1;
  }
  return true;
}

static void put_key(std::vector<std::string> &lines, const char *key, const std::string &entry,
                    const std::string &eol) {
  bool ours = false, found = false;
  int sections = 0;          // of ours seen so far
  size_t insert_at = 0;      // after the last entry of our first section
  for (size_t i = 0; i < lines.size(); i++) {
    if (is_section(lines[i], &ours)) {
      if (ours && ++sections == 1) insert_at = i + 1;
      continue;
    }
    if (!ours) continue;
    if (holds_key(lines[i], key)) {
      // Each occurrence is rewritten, because on loading the last one wins.
      lines[i] = entry + eol;
      found = true;
    } else if (sections == 1 && !trim(lines[i]).empty()) {
      // Blank lines do not move the point: with the heading at 0, an entry at 1, a blank at 2 and
      // another section at 3, the new entry goes in at 2.
      insert_at = i + 1;
    }
  }
  if (found) return;
  size_t at = sections ? insert_at : lines.size();
  // Without this the new entry would join onto an unfinished last line.
  if (at == lines.size() && at && lines.back().back() != '\n') lines.back() += eol;
  std::vector<std::string> add;
  if (!sections) {
    if (at && !trim(lines.back()).empty()) add.push_back(eol);
    add.push_back("[Orvanta]" + eol);
  }
  add.push_back(entry + eol);
  lines.insert(lines.begin() + static_cast<long>(at), add.begin(), add.end());
}

static bool replace_file(const std::string &path, const std::vector<std::string> &lines) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolves symbolic links, so that the rename replaces the file itself and not the link to it.
  fs::path target = fs::exists(path, ec) ? fs::canonical(path, ec) : fs::path(path);
  if (ec) return false;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The temporary file sits in the target's directory because rename cannot cross file systems.
  std::string tmp = target.string() + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat st;
  // umask can only be read by setting it, hence the second call. mkstemp creates a private file,
  // so the mode is set explicitly: a mask of 022 gives a new file 0644, while an existing file
  // keeps its own mode.
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  if (stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  FILE *f = fdopen(fd, "wb");
  bool ok = f != nullptr;
  for (size_t i = 0; ok && i < lines.size(); i++)
    ok = std::fwrite(lines[i].data(), 1, lines[i].size(), f) == lines[i].size();
  // The data reaches the disk before the rename, so that a crash does not leave the name on a
  // half-written file.
  ok = ok && fchmod(fd, mode) == 0 && std::fflush(f) == 0 && fsync(fd) == 0;
  // fclose also closes fd and must run even after a failed write; its own failure counts too.
  if (f) ok = std::fclose(f) == 0 && ok;
  else close(fd);
  if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool setting_store(const char *key, int value) {
  texts[lower(key)] = std::to_string(value);
  if (loaded_from.empty() || !writable) return false;
  std::string eol;
  std::vector<std::string> lines;
  if (!read_lines(loaded_from, lines, &eol)) return false;
  put_key(lines, key, std::string(key) + "=" + std::to_string(value), eol);
  return replace_file(loaded_from, lines);
}

std::string setting_text(const char *key, const std::string &fallback) {
  auto it = texts.find(lower(key));
  return it == texts.end() ? fallback : it->second;
}
