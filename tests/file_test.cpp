// The file and stream built-ins' work: word streams, bytes, descriptor
// checks, and the access policy of save and the directory routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "builtins/file.h"
#include "driver/driver.h"
#include "base/settings.h"
#include "base/tempfile.h"
#include "net/url.h"
#include "support.h"

namespace {

// Runs the file and stream built-ins on real files in a new temporary directory for each test. The
// fixture writes an ini file with the two access settings and loads it, tests open descriptors
// through openURL and pass them to the stream calls, and the results are checked by reading the
// files back. Messages collect in the recording host and errors in run_state, so a test that
// provokes several clears them in between. Strings returned by the built-ins are heap blocks,
// which take copies and frees.
std::string take(char *s) {
  std::string r = s;
  std::free(s);
  return r;
}

// The tests that expect these two texts also expect run_state to stay 0, despite the Error prefix:
// a refusal does not stop the program.
const char warn_read[] =
    "Error: Warning: Å(Oxa) program is trying to open local file for reading. Access to the "
    "local filesystem is disabled in the client.";
const char warn_write[] =
    "Error: Warning: Å(Oxa) program is trying to open local file for writing. Access to the "
    "local filesystem is disabled in the client.";

class Files : public ::testing::Test {
 protected:
  scoped_host host;
  temp_file ini{"", ".ini"};
  std::string dir;
  char cwd[4096];

  void SetUp() override {
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // string literal.
    char t[] = "/tmp/orvanta-files-XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    dir = t;
    allow(1, 1);
    url_init();
    run_state = 0;
  }
  void TearDown() override {
    // The working directory may be inside dir after a test has changed it. It is restored before
    // dir is deleted, or getcwd in the next SetUp would fail.
    ASSERT_EQ(chdir(cwd), 0);
    WWWFree();
    temp_dir_remove();
    settings_load("/nonexistent");
    std::system(("rm -rf '" + dir + "'").c_str());
    run_state = 0;
  }
  void allow(int access, int write) {
    // The temporary stream closes at the end of this statement, so the file is complete when
    // settings_load reads it.
    std::ofstream(ini.path) << "[Orvanta]\nAllowLocalAccess=" << access
                            << "\nAllowLocalWrite=" << write << "\n";
    settings_load(ini.path.c_str());
  }
  int open_file(const std::string &name, const char *mode) {
    return openURL((dir + "/" + name).c_str(), mode);
  }
  std::vector<std::string> &boxes() { return host.rec.boxes; }
};

TEST_F(Files, WordStreamsRoundTrip) {
  int fd = open_file("words", "w");
  ASSERT_GT(fd, 0);
  for (const char *t : {"hello", "", "a b", "#x"}) EXPECT_EQ(stream_write(fd, t), 1);
  // Each word is followed by a space and an empty one is written as a lone #. The descriptor is
  // still open here, so the text must reach the file without waiting for a close.
  EXPECT_EQ(slurp(dir + "/words"), "hello # a b #x ");
  int in = open_file("words", "r");
  std::vector<std::string> got;
  // Six reads for five words: a b was written without quoting and returns as two, the lone #
  // returns as an empty text, and the sixth read, at the end, is empty too.
  for (int i = 0; i < 6; i++) got.push_back(take(stream_read(in)));
  EXPECT_EQ(got, (std::vector<std::string>{"hello", "", "a", "b", "#x", ""}));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, ReadOfWhiteSpaceOnlyIsEmpty) {
  std::ofstream(dir + "/blank") << " \t\r\n\v\f  ";
  int fd = open_file("blank", "r");
  EXPECT_EQ(take(stream_read(fd)), "");
  EXPECT_EQ(take(stream_read(fd)), "");
}

TEST_F(Files, DescriptorChecks) {
  struct {
    int fd;
    // Negative descriptors are refused with a message. The standard ones, 0 to 2, and the unopened
    // 999 fail quietly, though 0 to 2 normally exist in the process.
    bool reported;
  } cases[] = {{-1, true}, {-7, true}, {0, false}, {1, false}, {2, false}, {999, false}};
  for (auto &c : cases) {
    boxes().clear();
    run_state = 0;
    EXPECT_EQ(stream_write(c.fd, "x"), -1) << c.fd;
    EXPECT_EQ(take(stream_read(c.fd)), "") << c.fd;
    EXPECT_EQ(stream_getc(c.fd), -1) << c.fd;
    EXPECT_EQ(stream_putc(c.fd, 'x'), -1) << c.fd;
    if (c.reported) {
      std::string m = "Error: Error: Can't open file with negative file descriptor(" +
                      std::to_string(c.fd) + ").";
      // One message for each of the four calls above.
      EXPECT_EQ(boxes(), std::vector<std::string>(4, m));
      EXPECT_TRUE(run_state & RS_ERROR);
    } else {
      EXPECT_TRUE(boxes().empty()) << c.fd;
      EXPECT_EQ(run_state, 0u);
    }
  }
}

TEST_F(Files, BytesComeBackWhole) {
  int fd = open_file("bytes", "w");
  // Only the low byte is written: 0x1ff is 511 and comes back as 255. The result is 1 for success,
  // not the byte.
  for (int c : {65, 200, 0x1ff, 0}) EXPECT_EQ(stream_putc(fd, c), 1);
  int in = open_file("bytes", "r");
  std::vector<int> got;
  // The fifth read meets the end and gives -1, which stays distinct from the zero byte before it;
  // 200 must not come back as the signed -56.
  for (int i = 0; i < 5; i++) got.push_back(stream_getc(in));
  EXPECT_EQ(got, (std::vector<int>{65, 200, 255, 0, -1}));
}

TEST_F(Files, SaveObeysAllowLocalWrite) {
  std::string name = dir + "/saved";
  std::ofstream(name) << "precious";
  allow(1, 0);
  // A refused save also returns 1, so only the message and the untouched contents show the
  // refusal.
  EXPECT_EQ(file_save(name.c_str()), 1);
  EXPECT_EQ(boxes(), std::vector<std::string>{warn_write});
  EXPECT_EQ(slurp(name), "precious");
  EXPECT_EQ(run_state, 0u);
  // Write permission is enough for save even with access off, and saving empties the existing
  // file.
  allow(0, 1);
  boxes().clear();
  EXPECT_EQ(file_save(name.c_str()), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(slurp(name), "");
  // A failed open returns 1 as well, but unlike a refusal it sets RS_ERROR.
  EXPECT_EQ(file_save((dir + "/no/such/dir").c_str()), 1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Could not open file " + dir + "/no/such/dir.\n"});
  EXPECT_TRUE(run_state & RS_ERROR);
}

TEST_F(Files, DirectoryRoutinesNeedAllowLocalAccess) {
  // Write permission must not stand in for access, so both values give the same three refusals.
  for (int write : {0, 1}) {
    allow(0, write);
    boxes().clear();
    char **names = nullptr;
    EXPECT_EQ(dir_is_legal(dir.c_str()), 0);
    EXPECT_EQ(dir_list(&names), -1);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(dir_change(dir.c_str()), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>(3, warn_read));
    EXPECT_EQ(run_state, 0u);
  }
  allow(1, 0);
  boxes().clear();
  EXPECT_EQ(dir_is_legal(dir.c_str()), 1);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Files, IsLegalDir) {
  // The test puts just plain and sub into dir, so s* can match only the directory and p* only the
  // file.
  std::ofstream(dir + "/plain") << "x";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  struct {
    std::string path;
    int legal;
  } cases[] = {
      {dir, 1}, {dir + "/sub", 1}, {dir + "/plain", 0}, {dir + "/absent", 0},
      {dir + "/s*", 1},   // the first match counts
      {dir + "/p*", 0},
  };
  for (auto &c : cases) EXPECT_EQ(dir_is_legal(c.path.c_str()), c.legal) << c.path;
}

TEST_F(Files, GetDirectoryListsEveryEntry) {
  // 1498 files and "." and "..": 1500 entries, more than one step of 1024.
  for (int i = 0; i < 1498; i++) std::ofstream(dir + "/f" + std::to_string(i));
  // dir_list takes no path and reads the current directory, so the change must come first.
  ASSERT_EQ(dir_change(dir.c_str()), 1);
  char **names = nullptr;
  int n = dir_list(&names);
  ASSERT_EQ(n, 1500);
  // The set drops duplicates, so a size of 1500 shows that no entry was listed twice.
  std::set<std::string> seen(names, names + n);
  EXPECT_EQ(seen.size(), 1500u);
  EXPECT_TRUE(seen.count(".") && seen.count("..") && seen.count("f0") && seen.count("f1497"));
  // The caller owns each name as well as the array holding them.
  for (int i = 0; i < n; i++) std::free(names[i]);
  std::free(names);
}

TEST_F(Files, ChangeDirMovesRelativeNames) {
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  EXPECT_EQ(dir_change((dir + "/absent").c_str()), 0);
  EXPECT_EQ(dir_change((dir + "/sub").c_str()), 1);
  // The name goes to openURL directly, because open_file would put dir in front and hide whether
  // the change took effect.
  int fd = openURL("here.txt", "w");
  ASSERT_GT(fd, 0);
  stream_write(fd, "moved");
  EXPECT_EQ(slurp(dir + "/sub/here.txt"), "moved ");
}

}  // namespace
