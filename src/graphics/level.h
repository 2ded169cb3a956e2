// Level lists: the stacking of live items. The program and every live window
// keep a list of level nodes sorted by ascending level value; each node holds
// the windows, graphic objects and input areas of its level (through their
// first link set) and the coverage mask of the static items of its level and
// the levels above it.
#pragma once

#include <cstdint>

struct pixmap;
struct typwin;
struct gobject;
struct inputarea;

struct level_node {
  level_node *prev, *next;
  uint8_t listid;
  int32_t level;           // the level value
  pixmap *mask;            // coverage holder: own, or the one of a node above
  uint8_t owns_mask;       // 1 when `mask` was made for this node
  typwin *windows;         // first element of each member list, or none
  gobject *gobjects;
  inputarea *inputareas;
};

// A list of one level-0 node.
level_node *level_list_new();
// Frees every node with the masks it owns; the members are not freed (nor
// unlinked: their owners free them).
void level_list_free(level_node *first);

// The node of level `v`, made when missing (taking, without owning, the mask
// of the node it is placed before). `*list` is the first node.
level_node *level_find_or_add(level_node **list, int32_t v);

// A new member becomes the first when the node has none, otherwise the
// second (right after the first).
void level_add(level_node *node, typwin *w);
void level_add(level_node *node, gobject *g);
void level_add(level_node *node, inputarea *ia);

// Unlinks the item from the node that lists it (the one it was added to), then frees that node when it
// has become removable (level not 0, no own mask, no members).
void level_remove_member(level_node **list, typwin *w);
void level_remove_member(level_node **list, gobject *g);
void level_remove_member(level_node **list, inputarea *ia);

// The last node (the highest level), or none.
level_node *level_last(level_node *first);
