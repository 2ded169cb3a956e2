// The headless player with the loader: temporary files at exit, and
// programs that call programs by URL from a real HTTP server.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "http_server.h"
#include "support.h"

namespace {

int entries(const std::string &dir) {
  DIR *d = opendir(dir.c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent *e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  closedir(d);
  return n;
}

class Player : public ::testing::Test {
 protected:
  static http_server *served;
  const http_server &server = *served;
  std::string tmp, work;

  static void SetUpTestSuite() { served = new http_server; }
  static void TearDownTestSuite() { delete served; }
  void SetUp() override {
    ASSERT_NE(server.port, 0);
    char t[] = "/tmp/orvanta-player-XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    work = t;
    tmp = work + "/tmp";
    mkdir(tmp.c_str(), 0700);
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    std::system(("rm -rf '" + work + "'").c_str());
  }
  void put(const std::string &name, const std::string &text, const std::string &dir = "") {
    std::ofstream(work + "/" + (dir.empty() ? "" : dir + "/") + name) << text;
  }
  run_result run(const std::string &file, const std::string &settings = "") {
    put("orvanta.ini", "[Orvanta]\n" + settings);
    return run_player({"--headless", "--settings", "orvanta.ini", file}, work);
  }
};

http_server *Player::served;

TEST_F(Player, LeavesNoTemporaryFileBehind) {
  put("p.oxa", "int main()\n{\n}\n");
  run_result r = run("p.oxa", "RedirectStderr=1\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(entries(tmp), 0);
}

}  // namespace
