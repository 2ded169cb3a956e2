// The headless player where it meets the outside: transfers that never end,
// descriptors of ended programs, what a program from a server may read,
// frames on a full disk, unreadable option files, and the messages of loads
// that fail. Servers are real ones on 127.0.0.1.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "http_server.h"
#include "support.h"

namespace {

size_t count(const std::string &s, const std::string &what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

bool has(const std::string &s, const std::string &what) { return s.find(what) != std::string::npos; }

// A run that hangs ends here instead of stalling the suite (exit code 124).
const char guard[] = "exec timeout -k 5 60";

class PlayerIO : public ::testing::Test {
 protected:
  static http_server *served;
  const http_server &server = *served;
  std::string work;

  static void SetUpTestSuite() { served = new http_server; }
  static void TearDownTestSuite() { delete served; }
  void SetUp() override {
    ASSERT_NE(server.port, 0);
    char t[] = "/tmp/orvanta-io-XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    work = t;
  }
  void TearDown() override { std::system(("rm -rf '" + work + "'").c_str()); }
  void put(const std::string &name, const std::string &text) {
    std::ofstream(work + "/" + name, std::ios::binary) << text;
  }
  std::string file_url(const std::string &name) { return "file://localhost" + work + "/" + name; }
};

http_server *PlayerIO::served;

// ---------------------------------------------------------------- a transfer waited for

const std::string after_call(const std::string &url) {
  return "int after;\nmain()\n{\n  call(\"" + url + "\");\n  after = 1;\n}\n";
}

// A server that sends a byte a second keeps the transfer alive for ever:
// the timeout, Back, closing and a signal each end the wait.
TEST_F(PlayerIO, TheTimeoutBackClosingAndSignalsEndAWaitedTransfer) {
  put("main.oxa", after_call(server.url("/trickle?ms=1000")));
  put("back.ev", "100 back\n");
  put("close.ev", "100 close\n");
  struct row {
    const char *name;
    std::vector<std::string> args;
    std::string shell;
    int code;
    const char *err;
  } table[] = {
      {"timeout", {"--timeout", "1"}, guard, 0, "timeout: 1 s of program time\n"},
      {"timeout, virtual time", {"--virtual-time", "--timeout", "1"}, guard, 0,
       "timeout: 1 s of program time\n"},
      {"Back, virtual time", {"--virtual-time", "--events", "back.ev"}, guard, 0, ""},
      {"close, virtual time", {"--virtual-time", "--events", "close.ev"}, guard, 0, ""},
      {"SIGTERM", {}, "exec timeout -k 5 -s TERM --preserve-status 1", 15, ""},
  };
  for (const row &r : table) {
    std::vector<std::string> args = {"--headless", "--print-globals"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.push_back("main.oxa");
    run_result got = run_player(args, work, r.shell);
    EXPECT_EQ(got.code, r.code) << r.name << "\n" << got.err;
    // Nobody needs to be told that the wait they ended has ended.
    EXPECT_EQ(got.err, r.err) << r.name;
    if (r.code == 0) EXPECT_EQ(got.out, "after = 0\n") << r.name;
  }
}

// ---------------------------------------------------------------- messages that name the cause

// Reload of the program named on the command line reads it again, without
// a word about URLs.
TEST_F(PlayerIO, ReloadOfALocalProgramSaysNothingOfUrls) {
  put("a.oxa", "int n;\nmain()\n{\n  n = n + 1;\n  waitOnInput;\n}\n");
  put("reload.ev", "50 reload\n");
  run_result r = run_player({"--headless", "--virtual-time", "--status", "--print-globals",
                             "--events", "reload.ev", "a.oxa"}, work);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(has(r.err, "Could not find any URL")) << r.err;
  EXPECT_EQ(count(r.err, "status: Parsing vesk-file\n"), 2u) << r.err;
  EXPECT_EQ(r.out, "n = 1\n");
}

// Reload of a program from a server that has gone names the URL and why,
// not the temporary file it was kept in.
TEST_F(PlayerIO, ReloadWithTheServerGoneNamesTheUrl) {
  http_server last;
  ASSERT_NE(last.port, 0);
  last.put("p.oxa", "main()\n{\n  waitOnInput;\n}\n");
  std::string u = last.url("/last/p.oxa");
  put("main.oxa", after_call(u));
  put("reload.ev", "50 reload\n");
  run_result r = run_player({"--headless", "--virtual-time", "--print-globals", "--events",
                             "reload.ev", "main.oxa"}, work, guard);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "Error: Could not open file " + u + ". (connection refused)\n");
}

// ---------------------------------------------------------------- descriptors

// With a few dozen descriptors, hundreds of programs that open a file and
// end, called one after the other or reloaded, leave none open.
TEST_F(PlayerIO, DescriptorsCloseWhenTheirProgramEnds) {
  put("s.ini", "[Orvanta]\nAllowLocalAccess=1\n");
  put("data.txt", "word\n");
  put("child.oxa", "int fd;\nmain()\n{\n  fd = open(\"data.txt\", \"r\");\n}\n");
  put("calls.oxa",
      "int i;\nint fd;\nmain()\n{\n  for (i = 0; i < 300; i = i + 1) call(\"child.oxa\");\n"
      "  fd = open(\"data.txt\", \"r\");\n}\n");
  put("reloads.oxa", "int fd;\nmain()\n{\n  fd = open(\"data.txt\", \"r\");\n  waitOnInput;\n}\n");
  std::string reloads;
  for (int t = 1; t <= 100; t++) reloads += std::to_string(t) + " reload\n";
  put("reloads.ev", reloads);
  const std::string limit = "ulimit -n 32 && exec";
  run_result calls = run_player({"--headless", "--print-globals", "--settings", "s.ini",
                                 "calls.oxa"}, work, limit);
  EXPECT_EQ(calls.code, 0) << calls.err.substr(0, 300);
  EXPECT_EQ(calls.err, "");
  EXPECT_TRUE(has(calls.out, "i = 300\n")) << calls.out;
  EXPECT_FALSE(has(calls.out, "fd = -1")) << calls.out;
  run_result again = run_player({"--headless", "--virtual-time", "--status", "--print-globals",
                                 "--settings", "s.ini", "--events", "reloads.ev", "reloads.oxa"},
                                work, limit);
  EXPECT_EQ(again.code, 0);
  EXPECT_FALSE(has(again.err, "Could not open")) << again.err.substr(0, 300);
  EXPECT_EQ(count(again.err, "status: Parsing vesk-file\n"), 101u);
  EXPECT_FALSE(has(again.out, "fd = -1")) << again.out;
}

// ---------------------------------------------------------------- local files and remote programs

// The marks a program leaves on the test's server when it got what it asked for.
std::string probe(const http_server &s, const std::string &dir) {
  std::string local = "file://localhost" + dir + "/";
  auto mark = [&](const std::string &what) {
    return "imageExtents(\"" + s.url("/files/leak-" + what + ".gif") + "\", w, h)";
  };
  return "int w;\nint h;\nint fd;\nmain()\n{\n"
         "  if (imageExtents(\"" + local + "local.gif\", w, h)) " + mark("extents") + ";\n"
         "  if (sound(\"" + local + "local.wav\", 50, 0, 0)) " + mark("sound") + ";\n"
         "  fd = open(\"" + local + "written.txt\", \"w\");\n"
         "  if (fd > 0) " + mark("open") + ";\n"
         "  " + mark("before-call") + ";\n"
         "  call(\"" + local + "local.oxa\");\n}\n";
}

// With AllowLocalAccess 0 a program from a server gets no local file of any
// kind: not a picture's size, not a sound, not a file to write, not a
// program to call; a local program with the same settings gets them all.
TEST_F(PlayerIO, AProgramFromAServerGetsNoLocalFile) {
  std::string demos = std::string(SOURCE_DIR) + "/demos";
  put("local.gif", slurp(demos + "/pictures/postcard.gif"));
  DIR *d = opendir((demos + "/sounds").c_str());
  ASSERT_TRUE(d);
  std::string wav;
  while (dirent *e = readdir(d))
    if (std::string(e->d_name).find(".wav") != std::string::npos) wav = e->d_name;
  closedir(d);
  put("local.wav", slurp(demos + "/sounds/" + wav));
  put("local.oxa", "int w;\nint h;\nmain()\n{\n  imageExtents(\"" +
                       server.url("/files/leak-call.gif") + "\", w, h);\n}\n");
  put("s.ini", "[Orvanta]\nAllowLocalAccess=0\nAllowLocalWrite=1\n");
  std::string name = "probe" + std::to_string(getpid()) + ".oxa";
  server.put(name, probe(server, work));
  put("probe.oxa", probe(server, work));
  put("main.oxa", after_call(server.url("/files/" + name)));

  auto leaks = [&](size_t from) {
    std::string log = server.log().substr(from);
    std::vector<std::string> got;
    for (const char *what : {"extents", "sound", "open", "call"})
      if (has(log, std::string("/files/leak-") + what + ".gif")) got.push_back(what);
    return got;
  };
  size_t before = server.log().size();
  run_result remote = run_player({"--headless", "--settings", "s.ini", "main.oxa"}, work);
  EXPECT_TRUE(has(server.log().substr(before), "/files/leak-before-call.gif")) << remote.err;
  EXPECT_EQ(leaks(before), std::vector<std::string>{}) << remote.err;
  EXPECT_NE(access((work + "/written.txt").c_str(), F_OK), 0);
  // As for a missing file: the default picture's warning, the call's message.
  EXPECT_TRUE(has(remote.err, "Warning: Could not open image " + file_url("local.gif")))
      << remote.err;
  EXPECT_TRUE(has(remote.err, "Could not open file " + file_url("local.oxa"))) << remote.err;

  before = server.log().size();
  run_player({"--headless", "--settings", "s.ini", "probe.oxa"}, work);
  EXPECT_EQ(leaks(before), (std::vector<std::string>{"extents", "sound", "open", "call"}));
}

// ---------------------------------------------------------------- frames

const char animation[] =
    "int i;\nint x;\nmain()\n{\n"
    "  box points = ((x, 0), (x + 20, 20)), color = 0xFF0000, fill = 1;\n"
    "  for (i = 0; i < 40; i = i + 1) {\n    x = i * 15;\n    output;\n  }\n}\n";

// A folder that frames cannot go to stops the player before the run.
TEST_F(PlayerIO, FramesIntoAnUnusableFolderAreRefusedBeforeTheRun) {
  put("a.oxa", animation);
  put("plain", "a file");
  for (const char *dir : {"plain", "/proc", "plain/sub"}) {
    run_result r = run_player({"--headless", "--print-globals", "--frames", dir, "a.oxa"}, work);
    EXPECT_EQ(r.code, 2) << dir;
    EXPECT_EQ(r.out, "") << dir;
    EXPECT_TRUE(has(r.err, std::string("orvanta: cannot ")) && has(r.err, dir)) << r.err;
  }
}

// Whether the PNG file is whole: it ends with its IEND chunk.
bool whole_png(const std::string &path) {
  std::string s = slurp(path);
  return s.size() > 20 && s.compare(0, 4, "\x89PNG") == 0 &&
         s.compare(s.size() - 8, 4, "IEND") == 0;
}

// On a full disk (a small tmpfs, or a file-size limit where none can be
// mounted) the failure is told once, the exit code says so, and no frame's
// name holds a part of a picture.
TEST_F(PlayerIO, AFullDiskIsToldOnceAndLeavesNoBrokenFrame) {
  put("a.oxa", animation);
  std::string out = work + "/out";
  mkdir(out.c_str(), 0700);
  bool mounted = mount("tmpfs", out.c_str(), "tmpfs", 0, "size=12k") == 0;
  std::string shell = mounted ? "" : "trap '' XFSZ; ulimit -f 1 && exec";
  run_result r = run_player({"--headless", "--print-globals", "--frames", "out", "a.oxa"}, work,
                            shell);
  std::vector<std::string> names;
  if (DIR *d = opendir(out.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  for (const std::string &n : names) {
    EXPECT_EQ(n.rfind("frame-", 0), 0u) << n;
    EXPECT_TRUE(whole_png(out + "/" + n)) << n;
  }
  if (mounted) umount(out.c_str());
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_EQ(count(r.err, "orvanta: cannot write"), 1u) << r.err;
  EXPECT_TRUE(has(r.out, "i = 40\n")) << "the run goes on";
  EXPECT_LT(names.size(), 41u);
}

// ---------------------------------------------------------------- option files

TEST_F(PlayerIO, AnEventFileThatIsAFolderCannotBeRead) {
  put("a.oxa", "main()\n{\n}\n");
  mkdir((work + "/events").c_str(), 0700);
  run_result r = run_player({"--headless", "--events", "events", "a.oxa"}, work);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "events: cannot be read\n");
}

// A settings file that never ends is read for its first megabyte only.
TEST_F(PlayerIO, ASettingsFileIsReadForItsFirstMegabyte) {
  put("a.oxa", "int n;\nmain()\n{\n  n = 3;\n}\n");
  std::string big = "[Orvanta]\nAllowLocalAccess=1\n" + std::string(1 << 20, ';') + "\n";
  put("big.ini", big);
  for (const char *settings : {"/dev/zero", "big.ini"}) {
    run_result r = run_player({"--headless", "--print-globals", "--settings", settings, "a.oxa"},
                              work, guard);
    EXPECT_EQ(r.code, 0) << settings;
    EXPECT_EQ(r.out, "n = 3\n");
    EXPECT_EQ(r.err, std::string("orvanta: ") + settings +
                         " is larger than 1 MB: only its first 1 MB is read\n");
  }
}

}  // namespace
