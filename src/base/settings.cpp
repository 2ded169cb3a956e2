#include "base/settings.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>

static std::map<std::string, int> values;
static std::map<std::string, std::string> texts;

static bool exists(const std::string &p) { return access(p.c_str(), R_OK) == 0; }

std::string settings_default_path(const char *argv0) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, n) : std::string(argv0 ? argv0 : "");
  if (!self.empty()) {
    size_t slash = self.rfind('/');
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

// Section and key names compare without regard to case, as profile files do.
void settings_load(const char *path) {
  values.clear();
  texts.clear();
  std::ifstream in(path);
  std::string line;
  bool ours = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t end = line.find(']');
      ours = end != std::string::npos && strcasecmp(trim(line.substr(1, end - 1)).c_str(), "Orvanta") == 0;
      continue;
    }
    size_t eq = line.find('=');
    if (!ours || eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq));
    for (char &c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    std::string value = trim(line.substr(eq + 1));
    texts[key] = value;
    // Like the profile routines: leading digits count, anything else is 0.
    values[key] = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
  }
}

static std::string lower(const char *key) {
  std::string k = key;
  for (char &c : k) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return k;
}

int setting(const char *key, int fallback) {
  auto it = values.find(lower(key));
  return it == values.end() ? fallback : it->second;
}

std::string setting_text(const char *key, const std::string &fallback) {
  auto it = texts.find(lower(key));
  return it == texts.end() ? fallback : it->second;
}
