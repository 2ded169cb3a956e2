#include <gtest/gtest.h>

#include <sys/wait.h>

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
  EXPECT_EQ(v.out.rfind("orvanta ", 0), 0u);
}

TEST(Player, StatusTextsOfARun) {
  temp_file f("int main() { }\n");
  run_result r = run_player({"--headless", "--status", f.path}, "/tmp");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "status: Parsing vesk-file\nstatus: Starting simulation\nstatus: Simulation is done\n");
}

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
  EXPECT_EQ(run_program_file(), 1);
  ASSERT_NE(current_sim, nullptr);
  EXPECT_STREQ(current_sim->file_name, "/nonexistent/dir/x.oxa");
  EXPECT_EQ(h.rec.boxes, std::vector<std::string>{"Error: Could not open file /nonexistent/dir/x.oxa.\n"});
  EXPECT_TRUE(run_state & RS_ERROR);
  sim_dispose();
  set_program_file(nullptr);
  run_state = 0;
}

TEST(Driver, ProgramFileIsOwned) {
  set_program_file(xstrdup("a.oxa"));
  set_program_file(xstrdup("b.oxa"));
  EXPECT_STREQ(get_program_file(), "b.oxa");
  set_program_file(nullptr);
  EXPECT_EQ(get_program_file(), nullptr);
}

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
  settings_load("/nonexistent.ini");
  EXPECT_EQ(setting("AllowLocalAccess"), 0);
}

}  // namespace

namespace {

// A signal only marks itself; the pump ends the process in order, with the
// signal's number as the exit code.
TEST(Player, TerminationSignalEndsThroughTheCleanup) {
  temp_file f("int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n");
  std::string cmd = std::string("timeout --preserve-status -s TERM 1 ") + ORVANTA_BIN +
                    " --headless --print-globals " + f.path + " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 15);
}

}  // namespace
