// Nested programs: fetch, run on top of the stack, resume the caller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "base/errstream.h"
#include "base/memory.h"
#include "driver/nested.h"
#include "builtins/builtins.h"
#include "graphics/render.h"
#include "base/tempfile.h"
#include "http_server.h"
#include "net/url.h"
#include "records/model.h"
#include "support.h"

namespace {

// Plays the nested program: when it starts, it sets `bits` in run_state
// (an `exit`, an error, Back).
struct program_host : recording_host {
  // Zero lets the nested program run to its normal end.
  uint32_t bits = 0;
  int presented = 0;
  void status(const char *text) override {
    // The status is recorded first, so a run that is stopped here still shows that it started.
    recording_host::status(text);
    if (!std::strcmp(text, "Starting simulation")) run_state |= bits;
  }
  void present(const pixmap *, int, int, int, int) override { presented++; }
};

const char program[] = "int main()\n{\n}\n";

// Gives each test a running caller, made from a local file without a URL, and a server that offers
// n.oxa. The recording host replaces the installed one for the length of a test.
class Nested : public ::testing::Test {
 protected:
  http_server server;
  program_host rec;
  // Taken while the fixture is constructed, before SetUp installs rec.
  host *saved = the_host();
  temp_file caller_file{program};

  void SetUp() override {
    ASSERT_NE(server.port, 0);
    host_install(&rec);
    run_state = 0;
    url_init();
    server.put("n.oxa", program);
    // The caller: the program named on the command line, with no URL.
    set_program_file(xstrdup(caller_file.path.c_str()));
    sim_create(640, 400, 0);
    // A second heap copy of the path: the instance has a string of its own, which some tests free
    // and replace.
    current_sim->file_name = xstrdup(caller_file.path.c_str());
  }
  void TearDown() override {
    while (current_sim) sim_dispose();
    // The instances are gone by now. The loader is shut down before its temporary directory is
    // removed, and the old host returns after that, so whatever the cleanup reports still reaches
    // rec.
    set_program_file(nullptr);
    WWWFree();
    temp_dir_remove();
    host_install(saved);
    run_state = 0;
  }
  bool saw(const std::string &s) {
    return std::find(rec.statuses.begin(), rec.statuses.end(), s) != rec.statuses.end();
  }
};

TEST_F(Nested, RunsTheProgramAndResumesTheCommandLineCaller) {
  sim_instance *caller = current_sim;
  std::string u = server.url("/files/n.oxa");
  EXPECT_EQ(run_nested(u.c_str()), RUN_DONE);
  EXPECT_EQ(current_sim, caller);
  EXPECT_STREQ(get_program_file(), caller_file.path.c_str());
  // The caller's picture comes back as a new frame.
  std::vector<std::string> want = {"Parsing vesk-file", "Starting simulation",
                                   "Simulation is done", "Continuing simulation",
                                   "Frame " + std::to_string(frame_counter - 1)};
  // Only the last five statuses matter, since fetching the program adds its own before them. The
  // frame number is frame_counter - 1 because the counter has already moved past the frame shown.
  auto at = rec.statuses.end() - 5;
  EXPECT_EQ(std::vector<std::string>(at, rec.statuses.end()), want);
  // No 4331: the caller has no URL and gets back its base (none).
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_EQ(base_url, nullptr);
  EXPECT_EQ(rec.locations.back(), "");
  // The nested program draws nothing in its empty main, so the single picture is the caller's,
  // shown again on resuming.
  EXPECT_EQ(rec.presented, 1);
  EXPECT_EQ(run_state, 0u);
}

TEST_F(Nested, ACallerWithAUrlGetsItBackAsTheBase) {
  server.put("caller.oxa", program);
  std::string cu = server.url("/files/caller.oxa");
  // Fetching the caller through the loader is what ties a URL to its local file.
  char *local = getURL(cu.c_str());
  ASSERT_TRUE(local);
  std::free(current_sim->file_name);
  // The instance takes over the string, so local stays valid for the checks below and must not be
  // freed here.
  current_sim->file_name = local;
  setBaseURL(local, 1);
  // A relative URL resolves against the caller's URL.
  run_nested("n.oxa");
  EXPECT_EQ(server.requests("/files/n.oxa"), 1);
  EXPECT_STREQ(base_url, cu.c_str());
  EXPECT_EQ(rec.locations.back(), cu);
  // The test did not name this file as the program file itself; resuming the caller did.
  EXPECT_STREQ(get_program_file(), local);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(Nested, ExitEndsOnlyTheNestedProgramAnErrorBoth) {
  // An exit is used up by the nested program and cleared before the caller goes on, while an error
  // stays in run_state.
  rec.bits = RS_EXIT;
  run_nested(server.url("/files/n.oxa").c_str());
  EXPECT_EQ(run_state, 0u);
  rec.bits = RS_ERROR;
  run_nested(server.url("/files/n.oxa").c_str());
  EXPECT_EQ(run_state, RS_ERROR);
  // Two runs but one request: the second run used the file already fetched.
  EXPECT_EQ(server.requests("/files/n.oxa"), 1);
}

// A program that does not parse is said not to have started; its error
// stays for the caller to stop on, as `call` wants.
TEST_F(Nested, ABrokenProgramDidNotStartAndItsErrorStays) {
  sim_instance *caller = current_sim;
  server.put("broken.oxa", "main() { int a = }\n");
  // RUN_NO_START means the file was there but did not parse; a failed fetch gives RUN_NO_FILE
  // instead.
  EXPECT_EQ(run_nested(server.url("/files/broken.oxa").c_str()), RUN_NO_START);
  EXPECT_EQ(run_state, RS_ERROR);
  EXPECT_EQ(current_sim, caller);
  EXPECT_TRUE(saw("Continuing simulation"));
}

TEST_F(Nested, AUrlThatCannotBeFetchedIsAWarning) {
  sim_instance *caller = current_sim;
  std::string u = server.url("/files/absent.oxa");
  EXPECT_EQ(run_nested(u.c_str()), RUN_NO_FILE);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0], "Error: Error: Couldn't resolve URL " + u + ". (" + u + ": HTTP status 404)");
  // The box says "Error", yet no stop flag is set, so the caller can carry on.
  EXPECT_EQ(run_state, 0u);
  EXPECT_EQ(current_sim, caller);
  EXPECT_FALSE(saw("Parsing vesk-file"));
  EXPECT_EQ(base_url, nullptr);
}

TEST_F(Nested, SetAnchorMovesTheBaseAndTheProgramsUrl) {
  std::string u = server.url("/files/n.oxa");
  char *local = getURL(u.c_str());
  std::free(current_sim->file_name);
  current_sim->file_name = local;
  // The "./" is there to be removed: the base and the file's URL hold the simplified form, while
  // the host is told the anchor as it was written.
  std::string anchor = server.url("/files/elsewhere/./new.oxa");
  EXPECT_EQ(set_anchor(anchor.c_str()), 1);
  std::string simple = server.url("/files/elsewhere/new.oxa");
  EXPECT_STREQ(base_url, simple.c_str());
  EXPECT_STREQ(localFileURL(local), simple.c_str());
  EXPECT_EQ(rec.locations.back(), anchor);
  // Relative URLs now resolve against the anchor.
  mkdir((server.root + "/elsewhere").c_str(), 0700);
  server.put("elsewhere/rel.oxa", program);
  char *rel = getURL("rel.oxa");
  EXPECT_TRUE(rel);
  std::free(rel);
  EXPECT_EQ(server.requests("/files/elsewhere/rel.oxa"), 1);
}

TEST(ErrorStream, RedirectsIntoAPrivateTemporaryFile) {
  error_stream_init(1);
  ASSERT_NE(error_stream, stderr);
  // Copied into a string because the name is needed after the stream and its file are removed.
  std::string name = error_stream_file();
  EXPECT_EQ(name.rfind(std::string(temp_dir()) + "/", 0), 0u);
  std::fputs("warning\n", error_stream);
  error_stream_remove();
  EXPECT_EQ(error_stream, stderr);
  EXPECT_NE(access(name.c_str(), F_OK), 0);
  temp_dir_remove();
  // With 0 there is no redirection, and the stream remains stderr.
  error_stream_init(0);
  EXPECT_EQ(error_stream, stderr);
}

}  // namespace
