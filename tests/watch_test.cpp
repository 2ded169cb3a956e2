// --watch: a headless player that runs its program again after each save.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/watch.h"
#include "support.h"

namespace {

size_t count(const std::string &s, const std::string &what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

// A hang fails the test instead of stalling the suite.
constexpr auto hang_limit = std::chrono::seconds(60);

// The player as a child process whose output is read as it comes.
struct player {
  pid_t pid = -1;
  int out = -1, err = -1;
  std::string so, se;

  // `files`: the player's limit of open descriptors, 0 for the usual one.
  explicit player(const std::vector<std::string> &args, const std::string &dir, rlim_t files = 0) {
    int o[2], e[2];
    if (pipe2(o, O_CLOEXEC) || pipe2(e, O_CLOEXEC)) return;
    pid = fork();
    if (pid == 0) {
      dup2(o[1], 1);
      dup2(e[1], 2);
      if (chdir(dir.c_str()) != 0) _exit(127);
      rlimit lim = {files, files};
      if (files && setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(127);
      std::vector<char *> argv{const_cast<char *>(ORVANTA_BIN)};
      for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execv(ORVANTA_BIN, argv.data());
      _exit(127);
    }
    close(o[1]);
    close(e[1]);
    out = o[0];
    err = e[0];
  }

  ~player() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }

  // Reads what is there, waiting at most `ms`; false at the end of both.
  bool read_some(int ms) {
    pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(p, 2, ms) <= 0) return true;
    bool open = false;
    for (int i = 0; i < 2; i++) {
      if (!p[i].revents) {
        open = true;
        continue;
      }
      char buf[4096];
      ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) (i ? se : so).append(buf, size_t(n)), open = true;
    }
    return open;
  }

  // Waits until standard output (or error) holds `text` `times` times.
  bool await(const std::string &text, size_t times = 1, bool error = false) {
    auto end = std::chrono::steady_clock::now() + hang_limit;
    while (count(error ? se : so, text) < times) {
      if (std::chrono::steady_clock::now() > end || !read_some(100)) return false;
    }
    return true;
  }

  // Ends the player with `sig` (0: lets it end by itself); its exit code,
  // -1 for a hang.
  int stop(int sig) {
    if (sig) kill(pid, sig);
    auto end = std::chrono::steady_clock::now() + hang_limit;
    while (read_some(100)) {
      if (std::chrono::steady_clock::now() > end) return -1;
    }
    int st = 0;
    waitpid(pid, &st, 0);
    pid = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
};

struct folder {
  std::string path;
  folder() {
    char t[] = "/tmp/orvanta-watch-XXXXXX";
    path = mkdtemp(t);
  }
  ~folder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

enum save_kind { IN_PLACE, BY_RENAME };

void save(const std::string &path, save_kind how, const std::string &text) {
  if (how == IN_PLACE) return write_file(path, text);
  write_file(path + ".new", text);
  std::rename((path + ".new").c_str(), path.c_str());
}

std::string ends_with(int n) { return "int n = " + std::to_string(n) + ";\nmain()\n{\n}\n"; }

const std::string forever = "int n = 1;\nmain()\n{\n  while (1) n = n + 1;\n}\n";
const std::string broken = "int n = \nmain(\n";

struct step {
  save_kind how;
  std::string text, expect;   // the save, and what standard output then shows
};

struct scenario {
  const char *name;
  const char *first;               // none: there is no file at first
  std::string first_err, first_expect;
  std::vector<step> saves;
  size_t parses;
};

const char started[] = "status: Starting simulation";

// Each save runs the program once more; a broken save only reports.
TEST(Watch, EachSaveRunsTheProgramAgain) {
  const std::string one = ends_with(1);
  const scenario table[] = {
      {"in place, then by rename", one.c_str(), started, "n = 1\n",
       {{IN_PLACE, ends_with(2), "n = 1\nn = 2\n"}, {BY_RENAME, ends_with(3), "n = 2\nn = 3\n"}},
       3},
      {"a broken save, then a fixed one", one.c_str(), started, "n = 1\n",
       {{BY_RENAME, broken, ""}, {IN_PLACE, ends_with(4), "n = 1\nn = 4\n"}},
       3},
      {"a save while the program runs", forever.c_str(), started, "",
       {{IN_PLACE, ends_with(5), "n = 5\n"}},
       2},
      {"a file that appears later", nullptr, "Could not open file", "",
       {{BY_RENAME, ends_with(6), "n = 6\n"}},
       1},
  };
  for (const scenario &c : table) {
    folder dir;
    std::string file = dir.path + "/edit.oxa";
    if (c.first) write_file(file, c.first);
    player p({"--watch", "--print-globals", "--status", "edit.oxa"}, dir.path);
    ASSERT_GT(p.pid, 0);
    ASSERT_TRUE(p.await(c.first_err, 1, true)) << c.name << "\n" << p.se;
    ASSERT_TRUE(p.await(c.first_expect)) << c.name << "\n" << p.se;
    for (const step &s : c.saves) {
      size_t parses = count(p.se, "Parsing vesk-file");
      save(file, s.how, s.text);
      if (s.expect.empty()) {
        ASSERT_TRUE(p.await("Simulation is done", parses + 1, true)) << c.name << "\n" << p.se;
      } else {
        ASSERT_TRUE(p.await(s.expect)) << c.name << "\n" << p.so << p.se;
      }
    }
    EXPECT_EQ(p.stop(SIGTERM), 15) << c.name;
    EXPECT_EQ(count(p.se, "status: Parsing vesk-file"), c.parses) << c.name << "\n" << p.se;
    if (c.saves[0].text == broken) {
      EXPECT_NE(p.se.find("Parse error: \"edit.oxa\""), std::string::npos) << p.se;
    }
  }
}

// A run that a save stops prints its globals before the new version runs.
TEST(Watch, ARunStoppedByASavePrintsItsGlobals) {
  folder dir;
  write_file(dir.path + "/edit.oxa", "int n = 7;\nmain()\n{\n  while (1) wait(10);\n}\n");
  player p({"--watch", "--print-globals", "--status", "edit.oxa"}, dir.path);
  ASSERT_TRUE(p.await(started, 1, true)) << p.se;
  save(dir.path + "/edit.oxa", IN_PLACE, ends_with(8));
  ASSERT_TRUE(p.await("n = 8\n")) << p.so << p.se;
  EXPECT_EQ(p.stop(SIGTERM), 15);
  EXPECT_EQ(p.so, "n = 7\nn = 8\n");
}

// Each run opens a file and is stopped by the next save: with a limit of a
// few descriptors every run still gets one, the same each time.
TEST(Watch, RunsAgainLeaveNoDescriptorOpen) {
  folder dir;
  write_file(dir.path + "/s.ini", "[Orvanta]\nAllowLocalAccess=1\n");
  write_file(dir.path + "/data.txt", "word\n");
  auto program = [](int n) {
    return "int fd;\nint n = " + std::to_string(n) +
           ";\nmain()\n{\n  fd = open(\"data.txt\", \"r\");\n  while (1) wait(10);\n}\n";
  };
  write_file(dir.path + "/edit.oxa", program(0));
  player p({"--watch", "--settings", "s.ini", "--print-globals", "--status", "edit.oxa"}, dir.path,
           20);
  const int saves = 25;
  for (int i = 1; i <= saves; i++) {
    ASSERT_TRUE(p.await(started, size_t(i), true)) << p.se;
    save(dir.path + "/edit.oxa", IN_PLACE, program(i));
  }
  ASSERT_TRUE(p.await("n = " + std::to_string(saves - 1) + "\n")) << p.so << p.se;
  EXPECT_EQ(p.stop(SIGTERM), 15);
  EXPECT_EQ(p.se.find("Could not open"), std::string::npos) << p.se;
  std::string first = p.so.substr(0, p.so.find('\n') + 1);
  EXPECT_NE(first, "fd = -1\n");
  // Each stopped run, and the last one as the signal ends it.
  EXPECT_EQ(count(p.so, first), size_t(saves + 1)) << p.so;
}

// A program file that links to one elsewhere is seen when the target is saved.
TEST(Watch, ASaveThroughALinkRunsTheProgramAgain) {
  folder dir, elsewhere;
  std::string target = elsewhere.path + "/real.oxa";
  write_file(target, ends_with(1));
  ASSERT_EQ(symlink(target.c_str(), (dir.path + "/edit.oxa").c_str()), 0);
  player p({"--watch", "--print-globals", "edit.oxa"}, dir.path);
  ASSERT_TRUE(p.await("n = 1\n"));
  save(target, IN_PLACE, ends_with(2));
  ASSERT_TRUE(p.await("n = 2\n")) << p.se;
  EXPECT_EQ(p.stop(SIGINT), 2);
}

// A save while the program's called program runs leaves that one alone; the
// saved program runs again once it has returned.
TEST(Watch, ASaveWaitsForACalledProgram) {
  folder dir;
  write_file(dir.path + "/s.ini", "[Orvanta]\nAllowLocalAccess=1\n");
  write_file(dir.path + "/inner.oxa",
             "int fd;\nmain()\n{\n  fd = open(\"go\", \"r\");\n"
             "  while (fd < 0) {\n    wait(10);\n    fd = open(\"go\", \"r\");\n  }\n}\n");
  write_file(dir.path + "/outer.oxa", "int n = 1;\nmain()\n{\n  call(\"inner.oxa\");\n}\n");
  player p({"--watch", "--settings", "s.ini", "--print-globals", "--status", "outer.oxa"},
           dir.path);
  ASSERT_TRUE(p.await("status: Starting simulation", 2, true)) << p.se;
  save(dir.path + "/outer.oxa", IN_PLACE, ends_with(2));
  // Time for the save to settle while the called program still runs.
  usleep(3 * WATCH_SETTLE_MS * 1000);
  write_file(dir.path + "/go", "");
  ASSERT_TRUE(p.await("n = 1\nn = 2\n")) << p.se;
  EXPECT_EQ(p.stop(SIGTERM), 15);
  EXPECT_EQ(count(p.se, "status: Parsing vesk-file"), 3u) << p.se;
  EXPECT_LT(p.se.find("Continuing simulation"), p.se.rfind("Parsing vesk-file")) << p.se;
}

std::vector<std::string> frames_in(const std::string &dir) {
  std::vector<std::string> names;
  for (int i = 0;; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", i);
    if (access((dir + name).c_str(), F_OK) != 0) return names;
    names.push_back(dir + name);
  }
}

// The frames of a run after a save follow those of the run before.
TEST(Watch, FramesContinueTheNumbering) {
  folder dir;
  auto picture = [](int n, const char *color) {
    return "int n = " + std::to_string(n) + ";\nmain()\n{\n  box points = ((0, 0), (20, 20)), color = " +
           color + ", fill = 1;\n  output;\n}\n";
  };
  write_file(dir.path + "/edit.oxa", picture(1, "0xFF0000"));
  player p({"--watch", "--print-globals", "--frames", "out", "edit.oxa"}, dir.path);
  ASSERT_TRUE(p.await("n = 1\n")) << p.se;
  std::vector<std::string> first = frames_in(dir.path + "/out");
  ASSERT_FALSE(first.empty());
  std::string red = slurp(first[0]);
  save(dir.path + "/edit.oxa", BY_RENAME, picture(2, "0x0000FF"));
  ASSERT_TRUE(p.await("n = 2\n")) << p.se;
  EXPECT_EQ(p.stop(SIGTERM), 15);
  std::vector<std::string> all = frames_in(dir.path + "/out");
  EXPECT_EQ(all.size(), 2 * first.size());
  EXPECT_EQ(slurp(first[0]), red);
  EXPECT_NE(slurp(all.back()), red);
}

// --timeout closes the window, and that ends the watching player too.
TEST(Watch, ClosingTheWindowEndsThePlayer) {
  folder dir;
  write_file(dir.path + "/edit.oxa", ends_with(1));
  player p({"--watch", "--timeout", "0.2", "--print-globals", "edit.oxa"}, dir.path);
  EXPECT_EQ(p.stop(0), 0);
  EXPECT_EQ(p.so, "n = 1\n");
}

TEST(Watch, AFileInAMissingFolderCannotBeWatched) {
  run_result r = run_player({"--watch", "no-such-folder/edit.oxa"}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("orvanta: cannot watch no-such-folder/edit.oxa"), std::string::npos) << r.err;
}

// The watch itself on a clock of its own: a save counts once, when its
// writes have settled; a file deleted and not yet written anew is no save;
// a file written beside it is none either.
TEST(Watch, ASaveCountsOnceItHasSettledWithTheFileThere) {
  folder d;
  std::string file = d.path + "/p.oxa";
  write_file(file, ends_with(1));
  file_watch w(file.c_str());
  ASSERT_TRUE(w.ok());
  uint32_t t = 1000;
  EXPECT_FALSE(w.saved(t));
  EXPECT_EQ(w.settle_left(t), 0);

  write_file(file, ends_with(2));
  EXPECT_FALSE(w.saved(t));
  EXPECT_EQ(w.settle_left(t + 50), WATCH_SETTLE_MS - 50);
  EXPECT_FALSE(w.saved(t + WATCH_SETTLE_MS - 1));
  EXPECT_TRUE(w.saved(t + WATCH_SETTLE_MS));
  EXPECT_FALSE(w.saved(t + 2 * WATCH_SETTLE_MS));

  t += 1000;
  write_file(d.path + "/.p.oxa.swp", "x");
  EXPECT_FALSE(w.saved(t));
  EXPECT_FALSE(w.saved(t + WATCH_SETTLE_MS));

  t += 1000;
  write_file(file, ends_with(3));
  std::remove(file.c_str());
  EXPECT_FALSE(w.saved(t));
  EXPECT_FALSE(w.saved(t + WATCH_SETTLE_MS));   // settled, but nothing to run
  t += 1000;
  save(file, BY_RENAME, ends_with(4));
  EXPECT_FALSE(w.saved(t));
  EXPECT_TRUE(w.saved(t + WATCH_SETTLE_MS));
}

}  // namespace
