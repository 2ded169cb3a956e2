// Intrusive doubly linked lists.
//
// Every listable record begins with `prev`, `next` and `listid`; records that
// sit on two lists carry `prev2`, `next2` and `listid2` as well. A list has no
// header: its owner keeps the first record. The primitives never allocate and
// report a NULL anchor as an internal error (returning 1).
#pragma once

#include <cstdint>

enum : uint8_t { LISTID_ON = 90 };

void list_null_anchor(int msg);  // reports catalogue text `msg` at level 1

template <class T> int init_list(T *r) {
  if (!r) return list_null_anchor(4322), 1;
  r->prev = r->next = nullptr;
  r->listid = LISTID_ON;
  return 0;
}

template <class T> int place_prev(T *anchor, T *r) {
  if (!anchor) return list_null_anchor(4324), 1;
  T *p = anchor->prev;
  r->prev = p;
  r->next = anchor;
  anchor->prev = r;
  if (p) p->next = r;
  r->listid = LISTID_ON;
  return 0;
}

template <class T> int place_next(T *anchor, T *r) {
  if (!anchor) return list_null_anchor(4326), 1;
  // The neighbour is read once: reading it back through `r` would wait for
  // the store just made.
  T *n = anchor->next;
  r->next = n;
  r->prev = anchor;
  anchor->next = r;
  if (n) n->prev = r;
  r->listid = LISTID_ON;
  return 0;
}

template <class T> int remove_at(T *r) {
  if (!r) return list_null_anchor(4328), 1;
  if (r->prev) r->prev->next = r->next;
  if (r->next) r->next->prev = r->prev;
  r->listid = 0;
  r->prev = r->next = nullptr;
  return 0;
}

template <class T> int init_list2(T *r) {
  if (!r) return list_null_anchor(4321), 1;
  r->prev2 = r->next2 = nullptr;
  r->listid2 = LISTID_ON;
  return 0;
}

template <class T> int place_prev2(T *anchor, T *r) {
  if (!anchor) return list_null_anchor(4323), 1;
  r->prev2 = anchor->prev2;
  r->next2 = anchor;
  anchor->prev2 = r;
  if (r->prev2) r->prev2->next2 = r;
  r->listid2 = LISTID_ON;
  return 0;
}

template <class T> int remove_at2(T *r) {
  if (!r) return list_null_anchor(4327), 1;
  if (r->prev2) r->prev2->next2 = r->next2;
  if (r->next2) r->next2->prev2 = r->prev2;
  r->listid2 = 0;
  r->prev2 = r->next2 = nullptr;
  return 0;
}

// Idiom 2: `r` becomes the first record of the list that starts at `head`.
template <class T> void list_push(T *&head, T *r) {
  if (head) place_prev(head, r);
  else init_list(r);
  head = r;
}

// Idiom 2 on the second link set.
template <class T> void list_push2(T *&head, T *r) {
  if (head) place_prev2(head, r);
  else init_list2(r);
  head = r;
}

// Idiom 3: `r` goes after `last`, or starts the list at `first`; it is the
// last record afterwards.
template <class T> void list_append(T *&first, T *&last, T *r) {
  if (last) place_next(last, r);
  else init_list(r), first = r;
  last = r;
}

template <class T> T *list_first(T *r) {
  if (r)
    while (r->prev) r = r->prev;
  return r;
}

template <class T> T *list_last(T *r) {
  if (r)
    while (r->next) r = r->next;
  return r;
}

// Idiom 4: take `next` first, unlink, then free each record with `release`.
template <class T, class F> void list_free(T *r, F release) {
  while (r) {
    T *n = r->next;
    remove_at(r);
    release(r);
    r = n;
  }
}

// A whole list released at once: no record is unlinked from the others.
template <class T, class F> void list_drop(T *r, F release) {
  while (r) {
    T *n = r->next;
    release(r);
    r = n;
  }
}

// Idiom 1 without recursion: a copy in the same order, `copy` making each
// record; a long list must not cost stack depth.
template <class T, class F> T *list_copy(T *r, F copy) {
  T *first = nullptr, *last = nullptr;
  for (; r; r = r->next) list_append(first, last, copy(r));
  return first;
}
