/*
 * Checks list functions that keep their links inside the records, so a list is just records
 * pointing at each other and any member can serve as the anchor. A record starts a list through
 * init_list, others are then placed beside it, and remove_at joins the neighbours and clears the
 * removed record's links and mark.
 */
#include <gtest/gtest.h>

#include "driver/driver.h"
#include "base/list.h"
#include "support.h"

namespace {

// The list functions are templates working on these member names. Each link set has its own mark,
// so one record can be in two lists at once.
struct rec {
  rec *prev, *next;
  uint8_t listid;
  rec *prev2, *next2;
  uint8_t listid2;
  int n;
};

TEST(List, BuildsInOrderAndUnlinks) {
  // The empty braces zero the links and marks, so every record starts unlinked.
  rec a{}, b{}, c{}, d{};
  init_list(&b);
  place_next(&b, &c);   // b c
  place_prev(&b, &a);   // a b c
  EXPECT_EQ(list_first(&c), &a);
  EXPECT_EQ(list_last(&a), &c);
  place_next(&c, &d);   // a b c d
  EXPECT_EQ(list_last(&a), &d);
  remove_at(&b);        // a c d
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.prev, &a);
  EXPECT_EQ(b.listid, 0);
  EXPECT_EQ(b.prev, nullptr);
  EXPECT_EQ(b.next, nullptr);
  place_prev(&c, &b);   // a b c d again: the mark comes back
  EXPECT_EQ(b.listid, LISTID_ON);
  EXPECT_EQ(a.next, &b);
}

TEST(List, RemovingTheOnlyRecordLeavesItUnlinked) {
  rec a{};
  init_list(&a);
  EXPECT_EQ(a.listid, LISTID_ON);
  remove_at(&a);
  EXPECT_EQ(a.listid, 0);
  // An unlinked record counts as its own first.
  EXPECT_EQ(list_first(&a), &a);
}

TEST(List, SecondLinkSetIsIndependent) {
  rec a{}, b{};
  init_list(&a);
  place_next(&a, &b);
  // The second list is built from b, the other end, to show that neither set relies on the other's
  // order.
  init_list2(&b);
  place_prev2(&b, &a);  // second list: a b
  remove_at(&a);        // leaves the second list alone
  EXPECT_EQ(a.next2, &b);
  EXPECT_EQ(b.prev2, &a);
  EXPECT_EQ(a.listid2, LISTID_ON);
  remove_at2(&a);
  EXPECT_EQ(b.prev2, nullptr);
  EXPECT_EQ(a.listid2, 0);
}

// Each lambda hides a template behind one function type; <rec> is spelled out because nullptr
// gives nothing to deduce it from.
TEST(List, NullAnchorIsReportedAndChangesNothing) {
  struct {
    const char *text;
    int (*call)(rec *);
  } cases[] = {
      {"Internal error: init_list called for NULL object.", [](rec *r) { return init_list<rec>(nullptr); }},
      {"Internal error: place_prev called for NULL object.", [](rec *r) { return place_prev<rec>(nullptr, r); }},
      {"Internal error: place_next called for NULL object.", [](rec *r) { return place_next<rec>(nullptr, r); }},
      {"Internal error: remove_at called for NULL object.", [](rec *r) { return remove_at<rec>(nullptr); }},
      {"Internal error: init_list2 called for NULL object.", [](rec *r) { return init_list2<rec>(nullptr); }},
      {"Internal error: place_prev2 called for NULL object.", [](rec *r) { return place_prev2<rec>(nullptr, r); }},
      {"Internal error: remove_at2 called for NULL object.", [](rec *r) { return remove_at2<rec>(nullptr); }},
  };
  for (auto &c : cases) {
    scoped_host h;
    run_state = 0;
    rec r{};
    EXPECT_EQ(c.call(&r), 1);
    // For the place functions r is the record to insert, and it must stay unmarked and unlinked
    // when the anchor is null.
    EXPECT_EQ(r.listid, 0);
    EXPECT_EQ(r.prev, nullptr);
    ASSERT_EQ(h.rec.boxes.size(), 1u);
    EXPECT_EQ(h.rec.boxes[0], std::string("Error: ") + c.text);
    EXPECT_TRUE(run_state & RS_ERROR);
  }
  // Every row sets the error bit, so it is cleared for the tests that follow.
  run_state = 0;
}

}  // namespace
