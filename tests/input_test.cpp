/*
 * Drives the input path from script text to queued events, and from there to whole player runs.
 * The event tests parse a script, feed it by time into a freshly created program and compare the
 * resulting queue with literal values. The parser tests pin exact error texts, and the player
 * tests run the real program with a script on its command line. The parsed script, modifier_state,
 * run_state, current_sim and the installed host are global, so tests reset or restore what they
 * use to keep one case from leaking into the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "driver/script.h"
#include "graphics/events.h"
#include "records/objects.h"
#include "records/model.h"
#include "support.h"

namespace {

// A plain copy of the fields of a queued event that the tests compare. Being a value, it outlives
// the queue it was read from, and its equality lets whole vectors be compared at once.
struct ev {
  int type, detail, key;
  uint32_t mods;
  int x, y;
  bool operator==(const ev &o) const {
    return type == o.type && detail == o.detail && key == o.key && mods == o.mods && x == o.x &&
           y == o.y;
  }
};

// GoogleTest finds this operator through the type's namespace and uses it to print both vectors
// when a comparison fails.
std::ostream &operator<<(std::ostream &os, const ev &e) {
  return os << "{" << e.type << "," << e.detail << "," << e.key << "," << e.mods << ","
            << e.x << "," << e.y << "}";
}

// The pointer of a test host, read by key events.
struct pointer_host : recording_host {
  // Scripted moves write this position and key events read it back, so a move to 7 9 shows up as x
  // 7, y 9 in the next key event.
  int px = 0, py = 0;
  void pointer(int *x, int *y) override { *x = px, *y = py; }
  void move_pointer(int x, int y) override { px = x, py = y; }
};

// Feeds a whole script at once and returns the queue it made.
std::vector<ev> queued(const std::string &script) {
  pointer_host h;
  host *saved = the_host();
  host_install(&h);
  modifier_state = 0;
  sim_create(64, 64, 0);
  std::string why;
  // An EXPECT rather than an ASSERT: ASSERT needs a function returning void, and the cleanup below
  // must run even when parsing fails.
  EXPECT_TRUE(script_parse("s", script, &why)) << why;
  // The latest time short of UINT32_MAX, which script_feed returns when nothing is left, so one
  // call makes every line due.
  script_feed(UINT32_MAX - 1);
  std::vector<ev> out;
  // The events are copied out while the program still exists, since the queue is reached through
  // current_sim.
  for (input_event *e = current_sim->event_queue; e; e = e->next)
    out.push_back({e->type, e->detail, e->key, e->mods, e->x, e->y});
  sim_dispose();
  script_clear();
  // The host is a local object, so the previous one must be back in place before this function
  // returns.
  host_install(saved);
  return out;
}

TEST(Events, WhatEachScriptedLineQueues) {
  const uint8_t P = EV_BUTTON_PRESS, R = EV_BUTTON_RELEASE, KP = EV_KEY_PRESS,
                KR = EV_KEY_RELEASE;
  struct row {
    const char *script;
    std::vector<ev> want;
  } rows[] = {
      {"0 type \"a\"", {{KP, 97, 0, 0, 0, 0}, {KR, 97, 0, 0, 0, 0}}},
      {"0 key Return", {{KP, 13, KEY_RETURN, 0, 0, 0}}},
      {"0 key BackSpace\n0 key Tab\n0 key Escape",
       {{KP, 8, KEY_BACKSPACE, 0, 0, 0}, {KP, 9, KEY_TAB, 0, 0, 0}, {KP, 27, KEY_ESCAPE, 0, 0, 0}}},
      {"0 key F3\n0 key Left\n0 key Down", {{KP, 0, 13, 0, 0, 0}, {KP, 0, 7, 0, 0, 0}, {KP, 0, 10, 0, 0, 0}}},
      // Key events take the pointer's position; button events their own.
      {"0 move 7 9\n0 key Up\n0 press 2 3 4\n0 key F10",
       {{KP, 0, KEY_UP, 0, 7, 9}, {P, 2, 0, BUTTON2_MASK, 3, 4}, {KP, 0, KEY_F10, BUTTON2_MASK, 3, 4}}},
      // The modifiers field holds the state after the event's own change.
      {"0 down Shift\n0 down Control\n0 press 1 5 6\n0 release 1 5 6\n0 up Shift\n0 press 3 1 1",
       {{KP, 0, KEY_SHIFT, SHIFT_MASK, 0, 0},
        {KP, 0, KEY_CONTROL, SHIFT_MASK | CTRL_MASK, 0, 0},
        {P, 1, 0, SHIFT_MASK | CTRL_MASK | BUTTON1_MASK, 5, 6},
        {R, 1, 0, SHIFT_MASK | CTRL_MASK, 5, 6},
        {P, 3, 0, CTRL_MASK | BUTTON3_MASK, 1, 1}}},
      {"0 type \"\\\"\\\\\"", {{KP, '"', 0, 0, 0, 0}, {KR, '"', 0, 0, 0, 0}, {KP, '\\', 0, 0, 0, 0},
                               {KR, '\\', 0, 0, 0, 0}}},
      // Pointer moves and menu commands queue nothing.
      {"0 move 1 1 # a comment\n# only a comment\n\n5 back", {}},
  };
  for (const row &r : rows) EXPECT_EQ(queued(r.script), r.want) << r.script;
  // The "back" line in the last row sets RS_EXIT in run_state, which would otherwise carry over
  // into later tests.
  run_state = 0;
}

TEST(Events, NoEventsWithoutAProgramButTheStateChanges) {
  scoped_host h;
  modifier_state = 0;
  // The test means nothing if an earlier one left a program behind, so it stops here in that case.
  ASSERT_EQ(current_sim, nullptr);
  ev_key(KEY_SHIFT, true);
  ev_button(1, true, 0, 0);
  ev_char('x');
  EXPECT_EQ(modifier_state, SHIFT_MASK | BUTTON1_MASK);
  ev_focus_lost();
  EXPECT_EQ(modifier_state, 0u);
}

TEST(Script, MalformedLinesNameFileAndLine) {
  struct row {
    const char *text, *error;
  } rows[] = {
      {"press 1 2 3", "s:1: bad time 'press'"},
      {"0 press 1 2 3\n-5 move 1 1", "s:2: bad time '-5'"},
      {"10 move 1 1\n5 move 1 1", "s:2: the time goes back"},
      {"0", "s:1: expected an event"},
      {"0 jump", "s:1: unknown event 'jump'"},
      {"0 press 4 1 1", "s:1: bad button '4'"},
      {"0 press 1 1", "s:1: expected y"},
      {"0 move 1 x", "s:1: bad y 'x'"},
      {"0 key Shift", "s:1: unknown key 'Shift'"},
      {"0 key", "s:1: expected a key name"},
      {"0 down Return", "s:1: unknown key 'Return'"},
      {"0 type abc", "s:1: expected a quoted text"},
      {"0 type \"abc", "s:1: the text has no closing quote"},
      {"0 type \"a\\n\"", "s:1: only \\\" and \\\\ are escapes"},
      {"0 close now", "s:1: unexpected 'now'"},
      {"0 drop", "s:1: expected a file name"},
      {"\n\n0 move 1 1 2", "s:3: unexpected '2'"},
  };
  for (const row &r : rows) {
    std::string why;
    EXPECT_FALSE(script_parse("s", r.text, &why)) << r.text;
    EXPECT_EQ(why, r.error) << r.text;
  }
  // A # inside quotes belongs to the text, and a dropped file's name may contain spaces.
  std::string why;
  EXPECT_TRUE(script_parse("s", "0 type \"a#b\" # comment\n1 drop some file.oxa # it\n", &why)) << why;
  script_clear();
}

TEST(Script, EventsComeDueInOrder) {
  std::string why;
  ASSERT_TRUE(script_parse("s", "0 move 1 1\n5 back\n7 close\n", &why));
  run_state = 0;
  // Script times count in tens of the clock's units: 5 is due at 50 and 7 at 70. Each call runs
  // what is due and returns the time of the next event, so feeding 69 runs "back" but leaves
  // "close" waiting.
  EXPECT_EQ(script_feed(0), 50u);
  EXPECT_EQ(run_state, 0u);
  EXPECT_EQ(script_feed(69), 70u);
  EXPECT_EQ(run_state, uint32_t(RS_EXIT));
  EXPECT_EQ(script_feed(70), UINT32_MAX);
  // "close" adds RS_QUIT to the RS_EXIT that "back" already set; the bits accumulate.
  EXPECT_EQ(run_state, uint32_t(RS_EXIT | RS_QUIT));
  run_state = 0;
  script_clear();
}

TEST(Player, MalformedEventsExitTwoBeforeRunning) {
  temp_file prog("int main() { print(\"ran\"); }\n");
  temp_file events("0 move 1 1\n3 press 9 1 1\n", ".ev");
  run_result r = run_player({"--headless", "--events", events.path, prog.path}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, events.path + ":2: bad button '9'\n");
  r = run_player({"--headless", "--events", "/nonexistent.ev", prog.path}, "/tmp");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "/nonexistent.ev: cannot be read\n");
}

// The game loop of tests/programs/in_game.oxa, driven by its script: the
// final frame is the golden one, and a second run gives every frame again,
// byte for byte.
TEST(Player, ScriptedGameEndsOnItsGoldenFrame) {
  namespace fs = std::filesystem;
  std::string programs = std::string(SOURCE_DIR) + "/tests/programs";
  char tmpl[] = "/tmp/orvanta-game-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string dir = tmpl;
  auto run = [&](const std::string &out) {
    return run_player({"--headless", "--virtual-time", "--events", "in_game.ev", "--frames", out,
                       "in_game.oxa"},
                      programs);
  };
  ASSERT_EQ(run(dir + "/a").code, 0);
  ASSERT_EQ(run(dir + "/b").code, 0);
  EXPECT_EQ(slurp(dir + "/a/frame-00080.png"),
            slurp(std::string(SOURCE_DIR) + "/tests/golden/in_game_final.png"));
  // Frames count from 0, so 80 being the last means 81 pictures, the same range the loop below
  // compares.
  EXPECT_FALSE(fs::exists(dir + "/a/frame-00081.png"));
  for (int i = 0; i <= 80; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", i);
    EXPECT_EQ(slurp(dir + "/a" + name), slurp(dir + "/b" + name)) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
