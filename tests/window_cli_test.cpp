// The player's choice between the window and headless mode, seen from the
// command line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "http_server.h"
#include "support.h"

namespace {

// Sets or clears the display variables for one test.
struct display_env {
  explicit display_env(const char *platform) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (platform) setenv("QT_QPA_PLATFORM", platform, 1);
    else unsetenv("QT_QPA_PLATFORM");
  }
  ~display_env() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

const char program[] = "int n = 0;\nmain()\n{\n  n = 41 + 1;\n  terminate;\n}\n";

}  // namespace

TEST(window_cli, without_a_display_it_says_so_once_and_runs_headless) {
  display_env env(nullptr);
  temp_file f("int n = 0;\nmain()\n{\n  n = 42;\n}\n");
  run_result r = run_player({"--print-globals", f.path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "n = 42\n");
  EXPECT_EQ(r.err, "orvanta: no display; running headless\n");
}

TEST(window_cli, without_a_display_a_file_is_needed) {
  display_env env(nullptr);
  run_result r = run_player({});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("no program file given"), std::string::npos);
}

// In the window the program runs as headless; terminate ends the player.
TEST(window_cli, in_the_window_the_program_runs) {
  display_env env("offscreen");
  temp_file f(program);
  run_result r = run_player({"--print-globals", "--status", f.path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "n = 42\n");
  EXPECT_NE(r.err.find("status: Starting simulation\n"), std::string::npos);
  EXPECT_EQ(r.err.find("no display"), std::string::npos);
}

// Relative URLs of the command-line program name files beside it, whatever
// the working directory.
TEST(window_cli, in_the_window_a_relative_call_finds_the_file_beside_the_program) {
  display_env env("offscreen");
  temp_file inner("main()\n{\n}\n");
  std::string name = inner.path.substr(inner.path.rfind('/') + 1);
  temp_file outer("main()\n{\n  call(\"" + name + "\");\n  terminate;\n}\n");
  run_result r = run_player({"--status", outer.path});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err.find("Could not open"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("status: Continuing simulation\n"), std::string::npos) << r.err;
}

// A message box runs its own event loop; a termination signal still ends the
// player through its cleanup.
TEST(window_cli, a_termination_signal_ends_the_player_inside_a_message_box) {
  display_env env("offscreen");
  temp_file f("main()\n{\n  call(\"no-such-program.oxa\");\n}\n");
  std::string cmd = std::string("timeout --preserve-status -k 20 -s TERM 3 ") + ORVANTA_BIN +
                    " " + f.path + " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 15);
}

// A transfer that trickles for ever ends at the timeout in the window too.
TEST(window_cli, in_the_window_the_timeout_ends_a_waited_transfer) {
  display_env env("offscreen");
  http_server server;
  ASSERT_NE(server.port, 0);
  temp_file f("main()\n{\n  call(\"" + server.url("/trickle?ms=1000") + "\");\n}\n");
  run_result r = run_player({"--timeout", "1", f.path}, ".", "exec timeout -k 5 60");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("timeout: 1 s of program time\n"), std::string::npos) << r.err;
}

// The window writes frames and ends at the timeout, also once the program
// has ended and the window waits, or while a message box is open.
TEST(window_cli, in_the_window_frames_are_written_and_the_timeout_ends_the_player) {
  display_env env("offscreen");
  char dir[] = "/tmp/orvanta-frames-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string frames = std::string(dir) + "/f";
  for (const char *body : {"output;\n  while (1) wait(10);", "output;"}) {
    temp_file f(std::string("main()\n{\n  box points = ((0, 0), (10, 10)), fill = 1, color = 0xFF0000;\n  ") +
                body + "\n}\n");
    run_result r = run_player({"--frames", frames, "--timeout", "0.5", f.path});
    EXPECT_EQ(r.code, 0) << body;
    EXPECT_NE(r.err.find("timeout: 0.5 s of program time\n"), std::string::npos) << r.err;
    EXPECT_FALSE(slurp(frames + "/frame-00000.png").empty()) << body;
    std::remove((frames + "/frame-00000.png").c_str());
  }
  temp_file boxed("main()\n{\n  call(\"no-such-program.oxa\");\n}\n");
  run_result r = run_player({"--timeout", "0.5", boxed.path});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("timeout: 0.5 s of program time\n"), std::string::npos) << r.err;
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

// Scripted input and virtual time are for runs nobody sits at: they run
// headless with a display too (a message box goes to standard error).
TEST(window_cli, scripted_input_and_virtual_time_run_headless) {
  display_env env("offscreen");
  temp_file events("10 close\n", ".ev");
  temp_file f("int a[2];\nmain()\n{\n  a[2] = 1;\n}\n");
  for (const char *option : {"--events", "--virtual-time"}) {
    std::vector<std::string> args{option};
    if (option[2] == 'e') args.push_back(events.path);
    args.push_back(f.path);
    run_result r = run_player(args);
    EXPECT_EQ(r.code, 2) << option;
    EXPECT_NE(r.err.find("Array index out of bounds"), std::string::npos) << r.err;
  }
}
