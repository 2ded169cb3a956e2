// The headless player with the loader: temporary files at exit, and
// programs that call programs by URL from a real HTTP server.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "http_server.h"
#include "support.h"

namespace {

// Counts directory entries without "." and "..". A directory that cannot be opened gives -1, so a
// missing one is not mistaken for an empty one.
int entries(const std::string &dir) {
  DIR *d = opendir(dir.c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent *e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  closedir(d);
  return n;
}

// Runs the player on programs written into a fresh work directory. The server is made once for the
// suite, the directory for each test. The temporary directory lies inside the work directory, so
// that what the player leaves there can be counted apart from the test's files.
class Player : public ::testing::Test {
 protected:
  static http_server *served;
  // Bound when a test object is constructed, which is after SetUpTestSuite has made the server.
  const http_server &server = *served;
  std::string tmp, work;

  static void SetUpTestSuite() { served = new http_server; }
  static void TearDownTestSuite() { delete served; }
  void SetUp() override {
    ASSERT_NE(server.port, 0);
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char t[] = "/tmp/orvanta-player-XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    work = t;
    tmp = work + "/tmp";
    mkdir(tmp.c_str(), 0700);
    // Directs the player's temporary files into the directory that entries() counts.
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    std::system(("rm -rf '" + work + "'").c_str());
  }
  void put(const std::string &name, const std::string &text, const std::string &dir = "") {
    // The stream is a temporary object, so the file is flushed and closed at the end of this
    // statement, before a player can read it.
    std::ofstream(work + "/" + (dir.empty() ? "" : dir + "/") + name) << text;
  }
  run_result run(const std::string &file, const std::string &settings = "") {
    // The settings file is written anew for each run, so one test can run the same program under
    // different settings.
    put("orvanta.ini", "[Orvanta]\n" + settings);
    return run_player({"--headless", "--print-globals", "--settings", "orvanta.ini", file}, work);
  }
};

http_server *Player::served;

TEST_F(Player, LeavesNoTemporaryFileBehind) {
  put("p.oxa", "int main()\n{\n}\n");
  run_result r = run("p.oxa", "RedirectStderr=1\n");
  EXPECT_EQ(r.code, 0) << r.err;
  // Zero and not -1: the directory itself is still there, and the files made for the run are gone.
  EXPECT_EQ(entries(tmp), 0);
}

// Globals of the run, one "name = value" line each.
bool has(const run_result &r, const std::string &line) {
  // The added line ends make a whole line match, even the first or last one. Without them "w = -1"
  // would also be found inside "rw = -1".
  return ("\n" + r.out).find("\n" + line + "\n") != std::string::npos;
}

const char rw[] = "AllowLocalAccess=1\nAllowLocalWrite=1\n";

// Each write puts a space after its word, so words.txt holds "hello", two spaces, "x y" and a
// space. Reading up to the next space gives "hello", "" between the two spaces, "x" and "y", and
// then "" at the end of the file.
TEST_F(Player, WordStreamsAndBytes) {
  put("p.oxa",
      "int fd;\ntext a;\ntext b;\ntext c;\ntext d;\ntext e;\nint g1;\nint g2;\nint g3;\n"
      "int g4;\ntext acc;\n"
      "int main()\n{\n"
      "  fd = open(\"words.txt\", \"w\");\n"
      "  write(fd, \"hello\");\n  write(fd, \"\");\n  write(fd, \"x y\");\n"
      "  fd = open(\"words.txt\", \"r\");\n"
      "  a = read(fd);\n  b = read(fd);\n  c = read(fd);\n  d = read(fd);\n  e = read(fd);\n"
      "  fd = open(\"bytes.bin\", \"w\");\n  putc(fd, 65);\n  putc(fd, 456);\n  putc(fd, 255);\n"
      "  fd = open(\"bytes.bin\", \"r\");\n"
      "  acc = \"<\";\n  g1 = getc(fd, acc);\n  g2 = getc(fd);\n  g3 = getc(fd, acc);\n"
      "  g4 = getc(fd, acc);\n"
      "}\n");
  run_result r = run("p.oxa", rw);
  EXPECT_EQ(r.code, 0) << r.err;
  // putc keeps the low eight bits and getc gives them back signed: 456 is stored as 200 and read
  // as -56, and 255 is read as -1. The end of the file is -1 too, so g3 and g4 look alike. Only
  // acc tells them apart: it gains the byte 255 but nothing at the end. The second getc had no
  // acc, so its byte is missing there.
  for (const char *l : {"a = \"hello\"", "b = \"\"", "c = \"x\"", "d = \"y\"", "e = \"\"",
                        "g1 = 65", "g2 = -56", "g3 = -1", "g4 = -1", "acc = \"<A\\xff\""})
    EXPECT_TRUE(has(r, l)) << l << "\n" << r.out;
  EXPECT_EQ(r.err, "");
}

// open, save and the directory routines under each combination of the two
// settings.
TEST_F(Player, AccessPolicy) {
  put("data.txt", "data");
  put("p.oxa",
      "int r;\nint w;\nint rw;\nint legal;\nint n;\ntext names[1];\n"
      "int main()\n{\n"
      "  r = open(\"data.txt\", \"r\");\n  w = open(\"w.txt\", \"w\");\n"
      "  rw = open(\"rw.txt\", \"rw\");\n  save(\"saved.txt\");\n"
      "  legal = isLegalDir(\".\");\n  n = getDirectory(\"\", names);\n"
      "}\n");
  // Reading needs the access setting, writing the write setting, and "rw" both. In the checks
  // below save follows the write setting alone, and the directory routines follow the access
  // setting alone.
  struct {
    int access, write;
    bool r, w, rw;
  } cases[] = {{0, 0, false, false, false}, {1, 0, true, false, false},
               {0, 1, false, true, false},  {1, 1, true, true, true}};
  for (auto &c : cases) {
    // Files left by the previous case would make the existence checks below pass or fail for the
    // wrong reason.
    std::system(("rm -f '" + work + "/w.txt' '" + work + "/rw.txt' '" + work + "/saved.txt'").c_str());
    std::string settings = "AllowLocalAccess=" + std::to_string(c.access) +
                           "\nAllowLocalWrite=" + std::to_string(c.write) + "\n";
    run_result r = run("p.oxa", settings);
    std::string what = settings + r.out + r.err;
    // A refused open gives the program -1 and does not stop it.
    EXPECT_EQ(r.code, 0) << what;
    EXPECT_EQ(has(r, "r = -1"), !c.r) << what;
    EXPECT_EQ(has(r, "w = -1"), !c.w) << what;
    EXPECT_EQ(has(r, "rw = -1"), !c.rw) << what;
    EXPECT_EQ(access((work + "/w.txt").c_str(), F_OK) == 0, c.w) << what;
    EXPECT_EQ(access((work + "/saved.txt").c_str(), F_OK) == 0, c.write == 1) << what;
    EXPECT_EQ(has(r, "legal = 1"), c.access == 1) << what;
    EXPECT_EQ(has(r, "n = -1"), c.access == 0) << what;
  }
}

TEST_F(Player, GetDirectoryOfFifteenHundredEntries) {
  std::string many = work + "/many";
  mkdir(many.c_str(), 0700);
  // 1498 empty files; with "." and ".." the listing has 1500 entries. The pattern "*.*" must match
  // names without a dot as well.
  for (int i = 0; i < 1498; i++) std::ofstream(many + "/e" + std::to_string(i));
  put("p.oxa",
      "int c;\nint n;\nint size;\ntext names[2];\n"
      "int main()\n{\n"
      "  c = changeDir(\"many\");\n  n = getDirectory(\"*.*\", names);\n"
      "  size = arraySize(names, 1);\n"
      "}\n");
  run_result r = run("p.oxa", rw);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r, "c = 1"));
  EXPECT_TRUE(has(r, "n = 1500")) << r.out.substr(0, 200);
  // The program declared names with two elements, so getDirectory has to enlarge the array to fit
  // the result.
  EXPECT_TRUE(has(r, "size = 1500"));
  for (const char *name : {"\".\"", "\"..\"", "\"e0\"", "\"e1497\""})
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

// The program that `call` runs writes a word into a local file of the test
// (by an absolute file URL, since its relative URLs resolve on the server).
struct nested_run : Player {
  std::string mark_url() { return "file://localhost" + work + "/ran.txt"; }
  // The two words show how far the program came: "before after " means it reached its end, "before
  // " alone that it stopped at the inserted code.
  std::string nested(const std::string &between) {
    return "int fd;\nint main()\n{\n  fd = open(\"" + mark_url() + "\", \"w\");\n"
           "  write(fd, \"before\");\n" + between + "  write(fd, \"after\");\n}\n";
  }
  // after_call stays 0 unless the caller gets past its call.
  std::string caller(const std::string &url) {
    return "int r;\nint after_call;\nint main()\n{\n  r = call(\"" + url + "\");\n"
           "  after_call = 1;\n}\n";
  }
  std::string ran() { return slurp(work + "/ran.txt"); }
};

TEST_F(nested_run, CallRunsTheProgramAndTheCallerGoesOn) {
  server.put("plain.oxa", nested(""));
  put("main.oxa", caller(server.url("/files/plain.oxa")));
  put("orvanta.ini", std::string("[Orvanta]\n") + rw);
  // Started directly and not through run(), because the --status option is needed to see the
  // statuses on stderr.
  run_result r = run_player({"--headless", "--print-globals", "--status", "--settings",
                             "orvanta.ini", "main.oxa"}, work);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ran(), "before after ");
  EXPECT_TRUE(has(r, "after_call = 1")) << r.out;
  EXPECT_TRUE(has(r, "r = 0"));
  EXPECT_NE(r.err.find("status: Continuing simulation\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

TEST_F(nested_run, ExitEndsOnlyTheNestedProgram) {
  server.put("exits.oxa", nested("  exit(7);\n"));
  put("main.oxa", caller(server.url("/files/exits.oxa")));
  put("orvanta.ini", std::string("[Orvanta]\n") + rw);
  run_result r = run_player({"--headless", "--print-globals", "--settings", "orvanta.ini",
                             "main.oxa"}, work);
  // The nested program's exit code 7 is not the player's: the caller finishes normally and the
  // player returns 0.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ran(), "before ");
  EXPECT_TRUE(has(r, "after_call = 1")) << r.out;
}

TEST_F(nested_run, AnErrorInTheNestedProgramStopsTheCaller) {
  server.put("fails.oxa", nested("  write(-1, \"x\");\n"));
  put("main.oxa", caller(server.url("/files/fails.oxa")));
  put("orvanta.ini", std::string("[Orvanta]\n") + rw);
  run_result r = run_player({"--headless", "--print-globals", "--settings", "orvanta.ini",
                             "main.oxa"}, work);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(ran(), "before ");
  EXPECT_TRUE(has(r, "after_call = 0")) << r.out;
  // Comparing all of stderr shows that the error is reported once, and not again when the caller
  // stops on it.
  EXPECT_EQ(r.err, "Error: Error: Can't open file with negative file descriptor(-1).\n");
}

TEST_F(nested_run, AUrlThatCannotBeFetchedIsAWarning) {
  std::string u = server.url("/files/absent.oxa");
  put("main.oxa", caller(u));
  run_result r = run("main.oxa", rw);
  EXPECT_EQ(r.code, 0);
  // The failed call is reported, but the caller runs on and the exit code stays 0.
  EXPECT_TRUE(has(r, "after_call = 1")) << r.out;
  EXPECT_EQ(r.err, "Error: Error: Couldn't resolve URL " + u + ". (" + u + ": HTTP status 404)\n");
}

// setAnchor gives the program named on the command line a URL to resolve
// against; it keeps it after a call.
TEST_F(nested_run, SetAnchorMovesTheBase) {
  mkdir((server.root + "/anchored").c_str(), 0700);
  server.put("anchored/rel.oxa", nested(""));
  put("main.oxa", "int a;\nint r;\nint main()\n{\n  a = setAnchor(\"" +
                      server.url("/files/anchored/main.oxa") +
                      "\");\n  r = call(\"rel.oxa\");\n  r = call(\"rel.oxa\");\n}\n");
  run_result r = run("main.oxa", rw);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(has(r, "a = 1"));
  // Two runs leave the words once, because each run opens the file with "w" and so empties it
  // first.
  EXPECT_EQ(ran(), "before after ");
  // Both calls resolved against the anchor; the second reused the file.
  EXPECT_EQ(server.requests("/files/anchored/rel.oxa"), 1);
  EXPECT_EQ(r.err, "");
}

// A nested program's relative URLs resolve against its own URL.
TEST_F(nested_run, RelativeCallsResolveAgainstTheNestedProgramsUrl) {
  mkdir((server.root + "/deep").c_str(), 0700);
  // The name "second.oxa" has no directory. It is found under deep/ only if it resolves against
  // the URL of first.oxa, not that of the local main.oxa.
  server.put("deep/first.oxa", caller("second.oxa"));
  server.put("deep/second.oxa", nested(""));
  put("main.oxa", caller(server.url("/files/deep/first.oxa")));
  run_result r = run("main.oxa", rw);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ran(), "before after ");
  EXPECT_EQ(server.requests("/files/deep/second.oxa"), 1);
  // Both fetched programs had temporary files, and none is left after the player has ended.
  EXPECT_EQ(entries(tmp), 0);
}

}  // namespace
