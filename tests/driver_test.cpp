#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "driver/driver.h"
#include "base/memory.h"
#include "base/settings.h"
#include "graphics/level.h"
#include "records/model.h"
#include "support.h"

namespace {

TEST(Player, MissingFileIsReportedWithExitTwo) {
  run_result r = run_player({"--headless", "missing.oxa"}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Error: Could not open file missing.oxa.\n");
}

TEST(Player, UsageErrorsExitTwo) {
  // The cases are no program, an unknown option, two programs, options without their value, and
  // bad timeouts. 2s is refused as a whole, unlike the settings value 3x, which reads as 3.
  for (auto args : std::vector<std::vector<std::string>>{
           {"--headless"}, {"--bogus", "a.oxa"}, {"--settings"}, {"a.oxa", "b.oxa"},
           {"--timeout"}, {"--timeout", "-1", "a.oxa"}, {"--timeout", "2s", "a.oxa"},
           {"--events"}}) {
    run_result r = run_player(args, "/tmp");
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.err.find("usage: orvanta"), std::string::npos) << args[0];
  }
}

TEST(Player, HelpAndVersionSucceed) {
  EXPECT_EQ(run_player({"--help"}).code, 0);
  run_result v = run_player({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, std::string("orvanta ") + ORVANTA_VERSION + "\n");
}

TEST(Player, StatusTextsOfARun) {
  temp_file f("int main() { }\n");
  run_result r = run_player({"--headless", "--status", f.path}, "/tmp");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "status: Parsing vesk-file\nstatus: Starting simulation\nstatus: Simulation is done\n");
}

// Counts the lines of `text` that begin with `head`.
static int lines_beginning(const std::string &text, const std::string &head) {
  int n = 0;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, head.size(), head) == 0) n++;
    size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return n;
}

// A file that is no program gives a message every few bytes: the parse
// stops after 100 of them, the same on standard error and in --check.
TEST(Player, AParseStopsAfterAHundredMessages) {
  std::string junk;
  for (int i = 0; i < 400; i++) junk += "@ $\n";
  temp_file f(junk + "main() { }\n");
  const std::string last = "Too many messages; parsing stopped after 100";
  run_result r = run_player({"--headless", f.path}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(lines_beginning(r.err, "Error: Parse error: "), 101);
  std::string shown = "Error: Parse error: \"" + f.path + "\", at line 50: Error: " + last + ".\n.\n";
  EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), shown.size())), shown);

  run_result c = run_player({"--check", f.path}, "/tmp");
  EXPECT_EQ(c.code, 2);
  EXPECT_EQ(lines_beginning(c.err, f.path + ":"), 101);
  std::string tail = f.path + ":50: error: " + last + "\n";
  EXPECT_EQ(c.err.substr(c.err.size() - std::min(c.err.size(), tail.size())), tail);
}

// A picture or another binary file is refused before the parse, in one
// message; a NUL byte after the first 4 KB is left to the parser.
TEST(Player, AFileWithANulByteIsNoProgram) {
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  temp_file picture(png + std::string(14000, 'x'), ".png");
  std::string said = picture.path + " is not a Vesk program (it holds binary data).\n";
  run_result r = run_player({"--headless", "--status", picture.path}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Error: " + said);
  run_result c = run_player({"--check", picture.path}, "/tmp");
  EXPECT_EQ(c.code, 2);
  EXPECT_EQ(c.err, picture.path + ": error: " + said);

  temp_file late("int x;\nmain() { x = 1; }\n" + std::string(4100, ' ') + std::string(1, '\0'));
  run_result l = run_player({"--headless", late.path}, "/tmp");
  EXPECT_EQ(l.err.find("not a Vesk program"), std::string::npos) << l.err;
}

// The newest instance is current_sim and next leads to the older one. Disposing takes the newest
// off and must clear the prev of the one below, which would otherwise point at a freed instance.
TEST(Driver, InstancesStackAndDispose) {
  scoped_host h;
  ASSERT_EQ(current_sim, nullptr);
  sim_instance *a = sim_create(640, 400, 0);
  sim_instance *b = sim_create(320, 200, 7);
  EXPECT_EQ(current_sim, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(b->default_color, 7);
  ASSERT_NE(b->levels, nullptr);
  EXPECT_EQ(b->levels->next, nullptr);
  sim_dispose();
  EXPECT_EQ(current_sim, a);
  EXPECT_EQ(a->prev, nullptr);
  sim_dispose();
  EXPECT_EQ(current_sim, nullptr);
}

TEST(Driver, UnopenableFileLeavesTheInstanceForTheCaller) {
  scoped_host h;
  run_state = 0;
  set_program_file(xstrdup("/nonexistent/dir/x.oxa"));
  EXPECT_EQ(run_program_file(), RUN_NO_FILE);
  ASSERT_NE(current_sim, nullptr);
  EXPECT_STREQ(current_sim->file_name, "/nonexistent/dir/x.oxa");
  EXPECT_EQ(h.rec.boxes, std::vector<std::string>{"Error: Could not open file /nonexistent/dir/x.oxa.\n"});
  EXPECT_TRUE(run_state & RS_ERROR);
  sim_dispose();
  set_program_file(nullptr);
  run_state = 0;
}

// What the driver says became of a program, for its callers to decide on:
// the last pass counts, so a Reload into a broken file did not start.
TEST(Driver, SaysWhetherTheProgramStarted) {
  struct outcome_case {
    const char *text, *reloaded;   // the file, and what a Reload finds in it
    run_outcome want;
  };
  const outcome_case cases[] = {
      {"int x;\nmain() { x = 1; }\n", nullptr, RUN_DONE},
      {"main() { exit; }\n", nullptr, RUN_DONE},
      // Stopped by an error, but it ran.
      {"int a[2];\nmain() { a[5] = 1; }\n", nullptr, RUN_DONE},
      {"main() { int a = }\n", nullptr, RUN_NO_START},
      {"int x;\nmain() { x = 1; }\n", "main() { int a = }\n", RUN_NO_START},
      {"main() { int a = }\n", "main() { }\n", RUN_DONE},
  };
  static const outcome_case *reloading;
  static std::string path;
  for (const outcome_case &c : cases) {
    scoped_host h;
    temp_file f(c.text);
    path = f.path;
    reloading = &c;
    // The first run asks for a Reload of a file rewritten meanwhile.
    run_hook = [] {
      if (!reloading || !reloading->reloaded) return;
      std::ofstream(path) << reloading->reloaded;
      reloading = nullptr;
      run_state |= RS_RELOAD | RS_RESTART;
    };
    run_state = 0;
    set_program_file(xstrdup(f.path.c_str()));
    EXPECT_EQ(run_program_file(), c.want) << c.text;
    run_hook = nullptr;
    while (current_sim) sim_dispose();
    set_program_file(nullptr);
    run_state = 0;
  }
}

TEST(Driver, ProgramFileIsOwned) {
  // The driver takes the strings over, so they are heap copies and the test frees neither of them.
  set_program_file(xstrdup("a.oxa"));
  set_program_file(xstrdup("b.oxa"));
  EXPECT_STREQ(get_program_file(), "b.oxa");
  set_program_file(nullptr);
  EXPECT_EQ(get_program_file(), nullptr);
}

// Keys match without regard to case, and the 5 under the other section is not picked up. A value
// is read as far as its digits go: junk gives 0, 3x gives 3. The second argument of setting()
// counts only when the key is missing.
TEST(Settings, ReadsIntegerKeysOfItsSection) {
  temp_file f(
      "[Other]\nAllowLocalAccess=5\n"
      "[Orvanta]\n; a comment\nallowlocalaccess = 1\nAllowLocalWrite=junk\nRedirectStderr=3x\n",
      ".ini");
  settings_load(f.path.c_str());
  EXPECT_EQ(setting("AllowLocalAccess"), 1);
  EXPECT_EQ(setting("AllowLocalWrite"), 0);
  EXPECT_EQ(setting("RedirectStderr"), 3);
  EXPECT_EQ(setting("Missing", 9), 9);
  // Loading a file that does not exist still drops the values loaded before.
  settings_load("/nonexistent.ini");
  EXPECT_EQ(setting("AllowLocalAccess"), 0);
}

// Storing a key changes its line, or adds it to the section, and nothing else.
TEST(Settings, StoringAKeyKeepsTheRestOfTheFile) {
  // In order: the line is replaced in its own section only, a new key goes before the blank line
  // that ends the section, a missing last newline is added, a missing section is appended, CRLF
  // endings are kept, and an empty file gets no leading blank line.
  struct {
    const char *before, *after;
  } table[] = {
      {"[Other]\nReloadOnSave=5\n[Orvanta]\n; note\nreloadonsave = 1\nAllowLocalAccess=1\n",
       "[Other]\nReloadOnSave=5\n[Orvanta]\n; note\nReloadOnSave=0\nAllowLocalAccess=1\n"},
      {"[Orvanta]\nAllowLocalAccess=1\n\n[Other]\nX=1\n",
       "[Orvanta]\nAllowLocalAccess=1\nReloadOnSave=0\n\n[Other]\nX=1\n"},
      {"[Orvanta]\nAllowLocalAccess=1", "[Orvanta]\nAllowLocalAccess=1\nReloadOnSave=0\n"},
      {"[Other]\nX=1", "[Other]\nX=1\n\n[Orvanta]\nReloadOnSave=0\n"},
      {"[Orvanta]\r\nAllowLocalAccess=1\r\n", "[Orvanta]\r\nAllowLocalAccess=1\r\nReloadOnSave=0\r\n"},
      {"", "[Orvanta]\nReloadOnSave=0\n"},
  };
  for (auto &c : table) {
    temp_file f(c.before, ".ini");
    settings_load(f.path.c_str());
    EXPECT_TRUE(setting_store("ReloadOnSave", 0)) << c.before;
    EXPECT_EQ(slurp(f.path), c.after) << c.before;
    settings_load(f.path.c_str());
    // The fallback of 7 differs from the stored 0, so a key that never reached the file would
    // show.
    EXPECT_EQ(setting("ReloadOnSave", 7), 0) << c.before;
  }
}

TEST(Settings, StoringMakesTheFileAndFollowsALink) {
  char t[] = "/tmp/orvanta-settings-XXXXXX";
  std::string dir = mkdtemp(t);
  // Neither config nor the folder inside it exists yet, so the store has to make both.
  std::string made = dir + "/config/orvanta/orvanta.ini";
  settings_load(made.c_str());
  EXPECT_TRUE(setting_store("ReloadOnSave", 1));
  EXPECT_EQ(slurp(made), "[Orvanta]\nReloadOnSave=1\n");

  std::string link = dir + "/link.ini";
  ASSERT_EQ(symlink(made.c_str(), link.c_str()), 0);
  settings_load(link.c_str());
  EXPECT_TRUE(setting_store("AllowLocalAccess", 1));
  struct stat st;
  // lstat looks at the link itself: the store must write through it to the target, not put a plain
  // file in its place.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(slurp(made), "[Orvanta]\nReloadOnSave=1\nAllowLocalAccess=1\n");
  std::system(("rm -rf '" + dir + "'").c_str());
}

// A file that cannot be written stays as it was; the value holds for the run.
TEST(Settings, AFailedStoreKeepsTheValueForTheRun) {
  temp_file plain("not a folder\n", ".txt");
  // A plain file used as a folder fails for every user, while permission bits would not stop root.
  settings_load((plain.path + "/orvanta.ini").c_str());
  EXPECT_FALSE(setting_store("ReloadOnSave", 0));
  EXPECT_EQ(setting("ReloadOnSave", 1), 0);
  EXPECT_EQ(slurp(plain.path), "not a folder\n");
}

}  // namespace

namespace {

// A signal only marks itself; the pump ends the process in order, with the
// signal's number as the exit code.
TEST(Player, TerminationSignalEndsThroughTheCleanup) {
  temp_file f("int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n");
  // timeout sends TERM after one second and passes on the player's own status. The loop in the
  // program never ends, so only the signal can stop it.
  std::string cmd = std::string("timeout --preserve-status -s TERM 1 ") + ORVANTA_BIN +
                    " --headless --print-globals " + f.path + " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  // A process killed by the signal would not show as an ordinary exit with code 15.
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 15);
}

// Element uses indexed by a variable (the common case, read in place):
// in range they read and store, out of range they read 1, store nothing
// and stop the run with the array's message.
TEST(Player, ElementsIndexedByAVariable) {
  struct { const char *body, *globals, *err; } cases[] = {
      {"i = 2; r = a[i]; a[i] = 7; f[i] = 1.5; g = f[i];",
       "a = {1, 2, 7}\nf = {0, 0, 1.5}\ni = 2\nr = 3\ng = 1.5\n", ""},
      {"i = 3; r = a[i];", "a = {1, 2, 3}\nf = {0, 0, 0}\ni = 3\nr = 1\ng = 0\n",
       "Parameter error: Line 4: Array index out of bounds: a[3] does not exist.\n"},
      {"i = -1; a[i] = 9;", "a = {1, 2, 3}\nf = {0, 0, 0}\ni = -1\nr = 0\ng = 0\n",
       "Parameter error: Line 4: Array index out of bounds: a[-1] does not exist.\n"},
      {"i = 5; g = f[i];", "a = {1, 2, 3}\nf = {0, 0, 0}\ni = 5\nr = 0\ng = 1\n",
       "Parameter error: Line 4: Array index out of bounds: f[5] does not exist.\n"},
      {"i = 3; f[i] = 2.5;", "a = {1, 2, 3}\nf = {0, 0, 0}\ni = 3\nr = 0\ng = 0\n",
       "Parameter error: Line 4: Array index out of bounds: f[3] does not exist.\n"},
  };
  for (auto &c : cases) {
    temp_file f(std::string("int a[3] = {1, 2, 3};\nfloat f[3];\nint i, r; float g;\nmain() { ") +
                c.body + " }\n");
    run_result r = run_player({"--headless", "--print-globals", f.path}, "/tmp");
    EXPECT_EQ(r.out, c.globals) << c.body;
    EXPECT_EQ(r.err, c.err) << c.body;
  }
}

}  // namespace
