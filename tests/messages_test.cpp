/*
 * Checks the message catalogue, the text pool that load_message hands out, and the reporting
 * functions on top of them. Most reporting tests install a recording host and compare the boxes it
 * collected with literal texts. They share the global run_state, so they set it to 0 at the start
 * and again at the end. The fatal reports end the process and therefore run inside EXPECT_EXIT,
 * whose child process also keeps the hooks they set out of the other tests.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/driver.h"
#include "base/messages.h"
#include "records/op.h"
#include "parser/lexer.h"
#include "support.h"

namespace {

// The texts are compared byte for byte, line ends included: 4097 ends with one and 4192 does not.
// A number without a text gives null, not an empty string.
TEST(Messages, CatalogueTextsStandAsWritten) {
  EXPECT_STREQ(catalogue_text(4097), "Error: Could not allocate enough memory\n");
  EXPECT_STREQ(catalogue_text(4163), "Parse error: %s.\n");
  EXPECT_STREQ(catalogue_text(4192), "Error: Unknown parameter type in LimVarHig.");
  EXPECT_STREQ(catalogue_text(4311), "Invalid listid2 found in call to: ");
  EXPECT_STREQ(catalogue_text(4320), "Invalid next->prev ptr found in call to: ");
  EXPECT_EQ(catalogue_text(4096), nullptr);
  EXPECT_EQ(catalogue_text(4612), nullptr);
  EXPECT_EQ(catalogue_text(0), nullptr);
}

TEST(Messages, PoolKeepsRecentTextsAndWraps) {
  // Two texts fetched one after the other are both intact.
  char *a = load_message(4162, nullptr);
  char *b = load_message(4206, nullptr);
  EXPECT_STREQ(a, "Could not open file %s.\n");
  EXPECT_STREQ(b, "Error: Division by zero.");
  // About 768 further bytes later the first one has been overwritten.
  std::string kept = a;
  // One copy of this text takes 41 bytes with its terminator, so 40 loads ask for at least 1640
  // bytes, well past the point where the pool starts over.
  for (int i = 0; i < 40; i++) load_message(4097, nullptr);
  EXPECT_STRNE(a, kept.c_str());
}

TEST(Messages, CallerBufferLeavesThePoolAlone) {
  char *a = load_message(4162, nullptr);
  char buf[256];
  // The same 40 loads that overwrite a pooled text in the test above leave it intact here, because
  // each one writes into buf.
  for (int i = 0; i < 40; i++) load_message(4097, buf);
  EXPECT_STREQ(a, "Could not open file %s.\n");
  EXPECT_STREQ(buf, "Error: Could not allocate enough memory\n");
}

TEST(Messages, NumberZeroGivesScratchSpace) {
  char *s = load_message(0, nullptr);
  std::memset(s, 'x', 255);
  s[255] = 0;
  char *next = load_message(4162, nullptr);
  // Number 0 reserves a block of 256 bytes. The test fills all of it, terminator included, and the
  // next text must begin right behind it.
  EXPECT_EQ(next, s + 256);
}

// The 5000 characters are far beyond a 256-byte block, so msg has to size its result by the
// argument.
TEST(Messages, LongArgumentsAreNeverCut) {
  std::string name(5000, 'n');
  std::string m = msg(4162, name.c_str());
  EXPECT_EQ(m, "Could not open file " + name + ".\n");
}

TEST(Messages, LevelsDecideWhatAReportStops) {
  scoped_host h;
  run_state = 0;
  // Both levels show a box with the same "Error: " frame; they differ in that a notice leaves
  // run_state alone.
  report(MSG_NOTICE, "just so");
  EXPECT_EQ(run_state, 0u);
  report(MSG_ERROR, "stop");
  EXPECT_EQ(run_state, RS_ERROR);
  EXPECT_EQ(h.rec.boxes, (std::vector<std::string>{"Error: just so", "Error: stop"}));
  run_state = 0;
}

TEST(Messages, FatalReportEndsAfterOneCleanup) {
  // The cleanup reports another fatal error: the second app_exit must not
  // run the cleanup again.
  EXPECT_EXIT(
      {
        exit_hook = [] {
          std::fputs("cleanup\n", stderr);
          report(MSG_FATAL, "again");
        };
        report(MSG_FATAL, "boom");
      },
      testing::ExitedWithCode(1), "^Error: boom\ncleanup\nError: again\n$");
}

TEST(Messages, FatalHookRunsBeforeTheEnd) {
  // The fuzz targets' hook: the process aborts (and libFuzzer keeps the
  // input) instead of leaving with exit code 1.
  EXPECT_EXIT(
      {
        fatal_hook = [] { std::abort(); };
        report(MSG_FATAL, "boom");
      },
      testing::KilledBySignal(SIGABRT), "^Error: boom\n");
}

TEST(Messages, ReportLineAndReportArg) {
  scoped_host h;
  run_state = 0;
  expr_item item{};
  item.line = 17;
  report_line(nullptr, "bare");
  report_line(&item, "placed");
  report_arg(&item, 4183, 2, "sqrt");
  EXPECT_EQ(h.rec.boxes, (std::vector<std::string>{
                             "Parameter error: bare",
                             "Parameter error: Line 17: placed",
                             "Paameter error: Line 17: arg 2 wrong type (expected integer) in function sqrt",
                         }));
  EXPECT_EQ(run_state, RS_ERROR);
  run_state = 0;
}

TEST(Messages, ParseMessageFramesAndOnlyErrorsStop) {
  scoped_host h;
  run_state = 0;
  char *saved_file = lex_file;
  int saved_line = lex_line;
  // The literal must be neither written to nor freed, so the lexer's own pointer is put back
  // before the test ends.
  lex_file = const_cast<char *>("prog.oxa");
  lex_line = 12;
  parse_message("Warning: Unknown attribute 'glow'");
  EXPECT_EQ(run_state, 0u);
  parse_message("Error: Illegal statement");
  EXPECT_EQ(run_state, RS_ERROR);
  // Starting from RS_EXIT shows that this text neither adds RS_ERROR nor clears a pending exit.
  run_state = RS_EXIT;
  parse_message("Illegal character in input");
  EXPECT_EQ(run_state, RS_EXIT);
  EXPECT_EQ(h.rec.boxes, (std::vector<std::string>{
      "Error: Parse error: \"prog.oxa\", at line 12: Warning: Unknown attribute 'glow'.\n.\n",
      "Error: Parse error: \"prog.oxa\", at line 12: Error: Illegal statement.\n.\n",
      "Error: Parse error: \"prog.oxa\", at line 12: Illegal character in input.\n.\n",
  }));
  lex_file = saved_file;
  lex_line = saved_line;
  run_state = 0;
}

// A host that shows lists in one box of its own.
struct list_host : recording_host {
  std::vector<std::vector<std::string>> lists;
  std::vector<bool> errors;
  void message_list(const char *caption, const char *const *texts, int count,
                    bool error) override {
    EXPECT_STREQ(caption, "Error");
    // Copies the texts into strings of its own, so the record does not depend on how long the
    // caller's array lives.
    lists.emplace_back(texts, texts + count);
    errors.push_back(error);
  }
};

TEST(Messages, HeldMessagesAreShownTogetherOnRelease) {
  list_host h;
  host *saved = the_host();
  host_install(&h);
  run_state = 0;
  messages_hold();
  report_diagnostic("first warning", false);
  messages_hold();   // nested: nothing is shown at its release
  report(MSG_ERROR, "an error");
  messages_release();
  EXPECT_TRUE(h.lists.empty());
  report_diagnostic("second warning", false);
  messages_release();
  // The nested hold and release leave no seam: the three texts arrive in one list, in the order
  // they were reported.
  EXPECT_EQ(h.lists, (std::vector<std::vector<std::string>>{
                         {"first warning", "an error", "second warning"}}));
  // One error among the held messages is enough to mark the whole list as an error.
  EXPECT_EQ(h.errors, std::vector<bool>{true});
  EXPECT_EQ(run_state, RS_ERROR);
  // Only warnings: no error; nothing held: nothing shown; not held: a box
  // of its own at once.
  messages_hold();
  report_diagnostic("a warning", false);
  messages_release();
  EXPECT_EQ(h.errors.back(), false);
  messages_hold();
  messages_release();
  // Two lists so far, the three texts and the single warning; the empty hold added none.
  EXPECT_EQ(h.lists.size(), 2u);
  report(MSG_ERROR, "at once");
  EXPECT_EQ(h.lists.back(), std::vector<std::string>{"at once"});
  EXPECT_EQ(h.errors.back(), true);
  host_install(saved);
  run_state = 0;
}

}  // namespace
