// Run-time variables: the `vinst` record with its value slot, dimension
// table and dependents, creation from a declaration, element addressing
// and the queueing of dependent attribute records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/op.h"
#include "records/model.h"

struct nattr;
struct dependency;

// One entry of a variable's `dependents`: an attribute that reads it, or
// NULL where a released one was until the array is packed, and the one
// element of an array it reads (by constant indexes), or -1: any of them.
// The attribute keeps the other half, a `dependency` holding the entry's
// index.
struct watcher {
  nattr *attr;
  int32_t elem;
};

struct element_watchers;

struct vinst {
  vinst *prev, *next;
  uint8_t listid;
  // A text scalar whose length is known (strcat grew it, or strlen or
  // strgetchar measured it): its length, and at least the bytes its block
  // holds (0: unknown). Every other store of the text sets room to 0.
  uint32_t text_len, text_room;
  // How many dependents are queued: a store finding all of them queued (the
  // stores after the first in a frame) walks none.
  uint32_t nqueued;
  vdecl *decl;
  // The attributes reading it, oldest first, each once; NULL when none.
  watcher *dependents;
  slot value;              // arrays: the element storage
  int32_t *dimtab;         // sizes, then strides
  // Behind the fields every run reads: the dependents' entries (holes
  // included), their room and the holes.
  uint32_t ndependents, dependents_room, holes;
  // Arrays: the dependents by the element they read, made on the first
  // store into an element after they changed; NULL until then.
  element_watchers *by_element;
  POOLED(vinst)
};

// Arrays whose element storage would exceed this many bytes take the
// out-of-memory path, or, when `vinst_too_big` is set (the fuzz target),
// call it and get no elements.
extern size_t vinst_max_bytes;
extern void (*vinst_too_big)();

vinst *vinst_create(vdecl *d);   // NULL for an unknown type (reported)
void vinst_free(vinst *v);

// A scalar without initial value: its record can be made new in place.
inline bool vinst_renewable(const vdecl *d) {
  return d->type >= VT_INT && d->type <= VT_TEXT && !d->init;
}
void watchers_drop(vinst *v);       // the attributes reading it forget it
void vinst_renew_text(vinst *v);
// Such a record made what vinst_create makes: no dependents, 0, 0.0 or a
// fresh empty text. `type` is its declaration's.
inline void vinst_renew(vinst *v, uint8_t type) {
  if (v->dependents) watchers_drop(v);
  if (type == VT_TEXT) vinst_renew_text(v);
  else v->value.f = 0.0;   // all eight bytes zero: an integer reads 0 too
}

int64_t vinst_elements(const vinst *v);   // product of the sizes
size_t element_size(uint8_t type);         // by vdecl type 17, 18, 19

// The element number addressed by the index list, or -1 after a report.
int32_t element_offset(vinst *v, expr_item *index);
void index_fault(vinst *v, expr_item *index, int32_t i);   // the report of one

// Queues each dependent not yet queued on changed_attrs, newest first.
void mark_dependents(vinst *v);
// The same after a store into the element at `slot` of array `v`: only the
// dependents that may read that element (all of them when `slot` is NULL,
// a store whose addressing failed).
void mark_element(vinst *v, const void *slot);

// The dependents' bookkeeping: `a` reads `v` from now on (once however often
// registered; the `dependency` goes on a->depends), or no longer. `elem` is
// the one element of an array it reads, or -1; reading two, it reads any.
void register_dependency(vinst *v, nattr *a, int32_t elem = -1);
// `a` reads any element of every array it reads (an attribute with a call).
void dependencies_widen(nattr *a);
void watcher_remove(dependency *d);
// `a` went on a queue, or left one: its variables' nqueued follow.
void attr_queued(nattr *a);
void attr_unqueued(nattr *a);
