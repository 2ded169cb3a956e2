/*
 * Keeps level nodes in order and files live items under them. An item added to a node points back
 * to it, so removal needs no search. Both insertion and removal can replace the first node, so
 * callers pass the address of their list head.
 */
#include "graphics/level.h"

#include "base/memory.h"
#include "base/list.h"
#include "records/objects.h"
#include "graphics/pixmap.h"

level_node *level_list_new() {
  level_node *n = alloc_zeroed<level_node>();
  init_list(n);
  return n;
}

void level_list_free(level_node *first) {
  list_free(first, [](level_node *n) {
    if (n->owns_mask) pixmap_free(n->mask);
    delete n;
  });
}

level_node *level_find_or_add(level_node **list, int32_t v) {
  level_node *n = *list, *last = nullptr;
  for (; n; last = n, n = n->next) {
    if (n->level == v) return n;
    // With levels 0 and 5 and v = 3, this stops at 5, and the new node goes before it.
    if (n->level > v) break;
  }
  level_node *r = alloc_zeroed<level_node>();
  r->level = v;
  if (n) {
    // Borrowed: owns_mask stays 0, so level_list_free frees the mask once, through its owner.
    r->mask = n->mask;
    place_prev(n, r);
    if (n == *list) *list = r;
  } else if (last) {
    place_next(last, r);
  } else {
    init_list(r);
    *list = r;
  }
  return r;
}

// Members after the first stand newest first, so the order of a node is its
// first member, then the others by falling `level_seq`.
static uint64_t joined;

template <class T> static void add_member(level_node *node, T **head, T *item) {
  item->node = node;
  // One counter serves all three item types and every list.
  item->level_seq = ++joined;
  if (!*head) {
    init_list(item);
    *head = item;
  } else {
    place_next(*head, item);
  }
}

void level_add(level_node *node, typwin *w) { add_member(node, &node->windows, w); }
void level_add(level_node *node, gobject *g) { add_member(node, &node->gobjects, g); }
void level_add(level_node *node, inputarea *ia) { add_member(node, &node->inputareas, ia); }

static bool removable(const level_node *n) {
  // A node that owns its mask must stay, since nodes before it may borrow that mask.
  return n->level != 0 && !n->owns_mask && !n->windows && !n->gobjects && !n->inputareas;
}

template <class T>
static void remove_member(level_node **list, T *item, T *level_node::*members) {
  level_node *n = item->node;
  // An item already removed has no node, so a second call does nothing.
  if (!n || item->listid != LISTID_ON) return;
  item->node = nullptr;
  // Must precede remove_at, while item->next still leads to the second member.
  if (n->*members == item) n->*members = item->next;
  remove_at(item);
  if (removable(n)) {
    if (*list == n) *list = n->next;
    remove_at(n);
    delete n;
  }
}

void level_remove_member(level_node **list, typwin *w) { remove_member(list, w, &level_node::windows); }
void level_remove_member(level_node **list, gobject *g) { remove_member(list, g, &level_node::gobjects); }
void level_remove_member(level_node **list, inputarea *ia) {
  remove_member(list, ia, &level_node::inputareas);
}

level_node *level_last(level_node *first) {
  if (!first) return nullptr;
  while (first->next) first = first->next;
  return first;
}
