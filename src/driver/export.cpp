/*
 * Builds a folder a static web server can serve by copying the web player and the program's whole
 * folder into it. The page comes last and gets the program's relative path written into it, so
 * that it knows what to play. The player's folder is looked up separately and handed in; an empty
 * name means none was found. Existing files are overwritten, so an export can be repeated into the
 * same folder.
 */
#include "driver/export.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

static const char *const PLAYER_FILES[] = {"index.html", "page.js", "orvanta.js", "orvanta.wasm"};

// The fonts are not required here, since the export copies them only if present. With the error
// code passed, a path that cannot be examined counts as absent and does not throw.
static bool holds_player(const fs::path &d) {
  std::error_code ec;
  for (const char *f : PLAYER_FILES)
    if (!fs::is_regular_file(d / f, ec)) return false;
  return true;
}

std::string web_player_dir(const char *exe_dir) {
  std::vector<fs::path> tries;
  // The order is the precedence. A folder named here that lacks one of the files is passed over
  // for the next.
  if (const char *env = std::getenv("ORVANTA_WEB")) tries.emplace_back(env);
  tries.push_back(fs::path(exe_dir) / "../share/orvanta/web");
#ifdef ORVANTA_SOURCE_DIR
  tries.push_back(fs::path(ORVANTA_SOURCE_DIR) / "build-web/player");
#endif
  for (const fs::path &d : tries)
    if (holds_player(d)) return fs::weakly_canonical(d).string();
  return "";
}

// The page with the program it plays when its address names none.
static bool write_page(const fs::path &from, const fs::path &to, const std::string &program) {
  std::ifstream in(from, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  std::string page = all.str();
  const std::string tag = "<html lang=\"en\">";
  // The tag is matched literally, so a page whose opening tag differs in any way fails instead of
  // being written without its program.
  size_t at = page.find(tag);
  if (!in || at == std::string::npos) return false;
  std::string attr;
  // The name lands inside a quoted attribute: a"b&c becomes a&quot;b&amp;c.
  for (char c : program) attr += c == '"' ? std::string("&quot;") : c == '&' ? "&amp;" : std::string(1, c);
  page.replace(at, tag.size(), "<html lang=\"en\" data-program=\"" + attr + "\">");
  std::ofstream out(to, std::ios::binary);
  out << page;
  return bool(out.flush());
}

bool export_web(const char *dir, const char *program, const std::string &player,
                std::string *why) {
  std::error_code ec;
  fs::path prog = fs::absolute(program, ec);
  if (ec || !fs::is_regular_file(prog, ec)) return *why = std::string(program) + ": no such file", false;
  if (player.empty())
    return *why = "the web build is missing: build it with scripts/build-web, or name its "
                  "folder in ORVANTA_WEB",
           false;
  fs::path out(dir), src(player);
  fs::create_directories(out / "program", ec);
  if (ec) return *why = std::string(dir) + ": " + ec.message(), false;
  auto copy = [&](const fs::path &a, const fs::path &b, fs::copy_options o) {
    fs::copy(a, b, o | fs::copy_options::overwrite_existing, ec);
    if (ec) *why = b.string() + ": " + ec.message();
    return !ec;
  };
  for (const char *f : {"page.js", "orvanta.js", "orvanta.wasm"})
    if (!copy(src / f, out / f, fs::copy_options::none)) return false;
  if (fs::is_directory(src / "fonts", ec) &&
      !copy(src / "fonts", out / "fonts", fs::copy_options::recursive))
    return false;
  // The program's folder: what its relative URLs name.
  for (const fs::directory_entry &e : fs::directory_iterator(prog.parent_path(), ec)) {
    std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (!copy(e.path(), out / "program" / name, fs::copy_options::recursive)) return false;
  }
  // If the folder cannot be opened, the loop runs no pass and the reason is still in ec.
  if (ec) return *why = prog.parent_path().string() + ": " + ec.message(), false;
  std::string page = "program/" + prog.filename().string();
  if (!write_page(src / "index.html", out / "index.html", page))
    return *why = (out / "index.html").string() + ": cannot be written", false;
  return true;
}
