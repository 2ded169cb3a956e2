// Level lists and input-area regions: the orders, holders and removals the
// rendering cycle and the input dispatcher rely on.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/level.h"
#include "records/objects.h"
#include "graphics/pixmap.h"
#include "graphics/region.h"

namespace {

std::vector<int> levels(level_node *first) {
  std::vector<int> v;
  for (level_node *n = first; n; n = n->next) v.push_back(n->level);
  return v;
}

TEST(Levels, FoundOrAddedInAscendingOrder) {
  level_node *list = level_list_new();
  for (int v : {3, -2, 1, 3, 7, -5}) level_find_or_add(&list, v);
  EXPECT_EQ(levels(list), (std::vector<int>{-5, -2, 0, 1, 3, 7}));
  EXPECT_EQ(level_find_or_add(&list, 1), list->next->next->next);
  level_list_free(list);
}

TEST(Levels, ANewNodeTakesTheMaskOfTheNodeAfterItWithoutOwningIt) {
  level_node *list = level_list_new();
  level_node *top = level_find_or_add(&list, 5);
  top->mask = pixmap_create(4, 4);
  top->owns_mask = 1;
  level_node *mid = level_find_or_add(&list, 2);
  EXPECT_EQ(mid->mask, top->mask);
  EXPECT_FALSE(mid->owns_mask);
  EXPECT_EQ(level_find_or_add(&list, 9)->mask, nullptr);
  level_list_free(list);   // frees the mask once
}

TEST(Levels, MembersSecondAfterTheFirstAndEmptyNodesGo) {
  level_node *list = level_list_new();
  gobject a{}, b{}, c{};
  level_node *n = level_find_or_add(&list, 4);
  level_add(n, &a);
  level_add(n, &b);
  level_add(n, &c);
  std::vector<gobject *> order;
  for (gobject *g = n->gobjects; g; g = g->next) order.push_back(g);
  EXPECT_EQ(order, (std::vector<gobject *>{&a, &c, &b}));
  level_remove_member(&list, &a);
  EXPECT_EQ(n->gobjects, &c);
  level_remove_member(&list, &c);
  level_remove_member(&list, &b);
  EXPECT_EQ(levels(list), (std::vector<int>{0}));   // level 4 went with its last member
  // Level 0 stays when empty, and so does a node that owns a mask.
  typwin w{};
  level_node *z = level_find_or_add(&list, -1);
  z->mask = pixmap_create(2, 2);
  z->owns_mask = 1;
  level_add(z, &w);
  level_remove_member(&list, &w);
  EXPECT_EQ(levels(list), (std::vector<int>{-1, 0}));
  level_list_free(list);
}

TEST(Regions, RectanglesExcludeTheirRightAndBottomEdges) {
  region *r = region_rect(10, 20, 4, 8);   // corners in any order
  const struct { int x, y; bool in; } cases[] = {
      {4, 8, true}, {9, 19, true}, {10, 19, false}, {9, 20, false}, {3, 10, false}};
  for (auto &c : cases) EXPECT_EQ(region_contains(r, c.x, c.y), c.in) << c.x << "," << c.y;
  region_free(r);
}

TEST(Regions, PolygonsFillByTheAlternateRule) {
  // A five-pointed star: its centre is crossed twice, so it is outside.
  const int32_t star[] = {50, 0, 79, 90, 2, 35, 98, 35, 21, 90};
  region *r = region_polygon(star, 5);
  EXPECT_FALSE(region_contains(r, 50, 50));
  EXPECT_TRUE(region_contains(r, 50, 10));
  EXPECT_TRUE(region_contains(r, 10, 37));
  EXPECT_FALSE(region_contains(r, 0, 0));
  region_free(r);
  const int32_t line[] = {0, 0, 10, 10};
  region *l = region_polygon(line, 2);
  EXPECT_FALSE(region_contains(l, 5, 5));
  region_free(l);
}

}  // namespace
