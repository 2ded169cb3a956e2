// Run-time variables and arrays.
#include "engine/vinst.h"

#include <algorithm>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "base/list.h"
#include "records/objects.h"

// 1 TiB where size_t has 64 bits; 2 GiB in a 32-bit address space (the web
// build's).
size_t vinst_max_bytes = SIZE_MAX > UINT32_MAX ? size_t(uint64_t(1) << 40) : size_t(1) << 31;
// Called by array_create when an array has more than INT32_MAX elements or exceeds
// vinst_max_bytes; with none set, out_of_memory is called first. If the hook returns, the array is
// left without elements.
void (*vinst_too_big)();

// Expects an array type; anything but a float or text array counts as 32-bit integers. Text
// elements are pointers that the array owns.
size_t element_size(uint8_t type) {
  return type == TYPE_FLOAT_ARRAY ? sizeof(double) : type == TYPE_TEXT_ARRAY ? sizeof(char *) : sizeof(int32_t);
}

// A scalar, or an array without its table yet, counts as one element; one size of zero or less
// makes the whole count 0.
int64_t vinst_elements(const vinst *v) {
  int n = v->decl->ndims;
  if (!v->dimtab || n == 0) return 1;
  int64_t count = 1;
  for (int k = 0; k < n; k++) {
    if (v->dimtab[k] <= 0) return 0;
    count *= v->dimtab[k];
  }
  return count;
}

// Walks one brace level of an array initialiser from element `pos`.
static void init_level(vinst *v, init_item *it, int d, int64_t pos, int64_t count) {
  // dimtab holds n sizes, then n strides. Braces nested deeper than the dimensions get size 1 and
  // stride 1, so only their first item is used.
  int n = v->decl->ndims;
  int32_t size = d < n ? v->dimtab[d] : 1;
  int64_t stride = d < n ? v->dimtab[n + d] : 1;
  static const int too_many[] = {4250, 4251, 4252};
  for (int32_t ord = 0; it; it = it->next, ord++, pos += stride) {
    // Surplus items end this brace level only; the enclosing level goes on with its next item.
    if (ord >= size) {
      report(MSG_ERROR, load_message(too_many[v->decl->type - TYPE_INT_ARRAY], nullptr));
      return;
    }
    if (it->child) {
      init_level(v, it->child, d + 1, pos, count);
      continue;
    }
    // A position past the end, as in an array with a zero size, is skipped without evaluating its
    // expression.
    if (!it->expr || pos >= count) continue;
    switch (v->decl->type) {
    case TYPE_INT_ARRAY: static_cast<int32_t *>(v->value.p)[pos] = once_int(it->expr); break;
    case TYPE_FLOAT_ARRAY: static_cast<double *>(v->value.p)[pos] = once_float(it->expr); break;
    default: {
      char **e = static_cast<char **>(v->value.p) + pos;
      // The element takes ownership of the new text; a null result leaves the old one in place.
      char *t = once_text(it->expr);
      if (t) std::free(*e), *e = t;
    }
    }
  }
}

static void array_create(vinst *v) {
  vdecl *d = v->decl;
  int n = d->ndims;
  v->dimtab = static_cast<int32_t *>(xmalloc(sizeof(int32_t) * 2 * (n ? n : 1)));
  expr_item *dim = d->dims;
  for (int k = 0; k < n; k++, dim = dim ? dim->next : nullptr)
    v->dimtab[k] = dim && dim->expr ? once_int(dim->expr) : 0;
  // Sizes multiply in 64 bits; a negative or zero size leaves no elements.
  // A count beyond 32 bits cannot be addressed by the strides.
  int64_t count = 1;
  // Strides are built from the last dimension back. Sizes 2 and 3 give strides 3 and 1 and a count
  // of 6, so element (1, 2) lies at 1 * 3 + 2 = 5.
  for (int k = n - 1; k >= 0; k--) {
    v->dimtab[n + k] = int32_t(count);
    int32_t s = v->dimtab[k];
    if (s <= 0) count = 0;
    else if (count > 0) count *= s;
    if (count > INT32_MAX) break;
  }
  if (count > INT32_MAX || size_t(count) * element_size(d->type) > vinst_max_bytes) {
    if (!vinst_too_big) out_of_memory();
    vinst_too_big();
    // With every size 0, each index fails the range check in element_offset and vinst_elements
    // returns 0, so nothing reaches the missing storage.
    for (int k = 0; k < 2 * n; k++) v->dimtab[k] = 0;
    count = 0;
  }
  size_t bytes = size_t(count) * element_size(d->type);
  v->value.p = xmalloc(bytes);
  // Runs once the sizes, strides and storage are in place, as init_level uses all three.
  if (d->init) init_level(v, d->init, 0, 0, count);
  if (d->type == TYPE_TEXT_ARRAY) {
    char **e = static_cast<char **>(v->value.p);
    for (int64_t i = 0; i < count; i++)
      if (!e[i]) e[i] = xstrdup("");
  }
}

static vinst *vinst_make(vdecl *d);

vinst *vinst_create(vdecl *d) {
  // Integer and float scalars without an initial value, every by-value
  // parameter among them, start as zero: the record is all there is to make.
  if ((d->type == VT_INT || d->type == VT_FLOAT) && !d->init) {
    vinst *v = alloc_zeroed<vinst>();
    init_list(v);
    v->decl = d;
    return v;
  }
  return vinst_make(d);
}

// Out of line, so that the path above stays small enough to be inlined.
__attribute__((noinline)) static vinst *vinst_make(vdecl *d) {
  // An unusable type is reported and gives null, which callers of vinst_create must expect.
  if (d->type != VT_INT && d->type != VT_FLOAT && d->type != VT_TEXT && !is_array_flag(d->type)) {
    report(MSG_ERROR, msg(4253, d->type, d->name ? d->name : ""));
    return nullptr;
  }
  vinst *v = alloc_zeroed<vinst>();
  init_list(v);
  v->decl = d;
  op *init = d->init ? d->init->expr : nullptr;
  switch (d->type) {
  case VT_INT: v->value.i = init ? once_int(init) : 0; break;
  case VT_FLOAT: v->value.f = init ? once_float(init) : 0.0; break;
  case VT_TEXT:
    v->value.t = init ? once_text(init) : nullptr;
    // A text variable starts with an owned string, never null, even when its initial value yields
    // none.
    if (!v->value.t) v->value.t = xstrdup("");
    break;
  default: array_create(v);
  }
  return v;
}

static dependency *dependency_of(nattr *a, vinst *v) {
  for (dependency *d = a->depends; d; d = d->next)
    if (d->var == v) return d;
  return nullptr;
}

// The dependents of an array by element: the entries reading any element
// by ascending index, and those reading one as (element, index), ascending.
struct element_watchers {
  std::vector<uint32_t> any;
  std::vector<std::pair<int32_t, uint32_t>> at;
};

// The index stores positions in dependents, so it must be dropped whenever an entry is added,
// removed, moved or widened; by_element_of rebuilds it on the next need.
static void by_element_drop(vinst *v) {
  delete v->by_element;
  v->by_element = nullptr;
}

static element_watchers *by_element_of(vinst *v) {
  if (v->by_element) return v->by_element;
  element_watchers *e = v->by_element = new element_watchers;
  for (uint32_t k = 0; k < v->ndependents; k++) {
    const watcher &w = v->dependents[k];
    if (!w.attr) continue;
    if (w.elem < 0) e->any.push_back(k);
    else e->at.emplace_back(w.elem, k);
  }
  // Sorting by element, then position, lets mark_element find one element's readers by binary
  // search and take them in registration order.
  std::sort(e->at.begin(), e->at.end());
  return e;
}

// The attributes that still read a variable being freed forget it.
__attribute__((noinline)) void watchers_drop(vinst *v) {
  by_element_drop(v);
  for (uint32_t k = 0; k < v->ndependents; k++)
    if (nattr *a = v->dependents[k].attr) {
      dependency *d = dependency_of(a, v);
      // A null var makes a later watcher_remove on this dependency return at once instead of
      // touching the freed variable.
      d->var = nullptr;
      d->watcher = -1;
    }
  std::free(v->dependents);
  v->dependents = nullptr;
  v->ndependents = v->dependents_room = v->holes = v->nqueued = 0;
}

// Keeps one entry per attribute and variable. An elem of -1 means that any element matters.
void register_dependency(vinst *v, nattr *a, int32_t elem) {
  if (dependency_of(a, v)) {
    int32_t &e = v->dependents[dependency_of(a, v)->watcher].elem;
    // Reading a second, different element widens the entry: after a[2], a read of a[5] turns 2
    // into -1. A widened entry stays so.
    if (e != elem && e >= 0) {
      e = -1;
      by_element_drop(v);
    }
    return;
  }
  by_element_drop(v);
  if (v->ndependents == v->dependents_room) {
    v->dependents_room = v->dependents_room ? 2 * v->dependents_room : 4;
    v->dependents = static_cast<watcher *>(xrealloc(v->dependents, v->dependents_room * sizeof(watcher)));
  }
  dependency *d = alloc_zeroed<dependency>();
  d->watcher = int32_t(v->ndependents);
  d->var = v;
  v->dependents[v->ndependents++] = watcher{a, elem};
  // nqueued counts the live entries whose attribute is queued, so one already in the queue is
  // counted on joining.
  if (a->listid == LISTID_ON) v->nqueued++;
  if (a->depends) place_prev(a->depends, d);
  else init_list(d);
  a->depends = d;
}

// Closes the holes, keeping the order; the moved entries' dependencies
// learn their new index.
static void dependents_pack(vinst *v) {
  // Packing in place works because n never passes k. The caller has already dropped the element
  // index, whose positions would now be wrong.
  uint32_t n = 0;
  for (uint32_t k = 0; k < v->ndependents; k++)
    if (nattr *a = v->dependents[k].attr) {
      dependency_of(a, v)->watcher = int32_t(n);
      v->dependents[n++] = v->dependents[k];
    }
  v->ndependents = n;
  v->holes = 0;
}

void watcher_remove(dependency *d) {
  vinst *v = d->var;
  if (!v) return;
  nattr *&a = v->dependents[d->watcher].attr;
  // The attribute's queue state has to be read before its entry is cleared through the same
  // reference.
  if (a->listid == LISTID_ON) v->nqueued--;
  a = nullptr;
  by_element_drop(v);
  d->var = nullptr;
  d->watcher = -1;
  // Removal leaves a hole, so other entries keep their positions until more than half are holes.
  // With 5 entries the third removal packs the remaining 2.
  if (++v->holes == v->ndependents) {
    std::free(v->dependents);
    v->dependents = nullptr;
    v->ndependents = v->dependents_room = v->holes = 0;
  } else if (2 * v->holes > v->ndependents) {
    dependents_pack(v);
  }
}

// Afterwards a change to any element of the arrays this attribute reads queues it.
void dependencies_widen(nattr *a) {
  for (dependency *d = a->depends; d; d = d->next)
    if (d->var && d->var->dependents[d->watcher].elem >= 0) {
      d->var->dependents[d->watcher].elem = -1;
      by_element_drop(d->var);
    }
}

// Must be matched by attr_unqueued when the attribute leaves the queue; a count left too high
// could make mark_dependents return early and miss a change.
void attr_queued(nattr *a) {
  for (dependency *d = a->depends; d; d = d->next)
    if (d->var) d->var->nqueued++;
}

void attr_unqueued(nattr *a) {
  for (dependency *d = a->depends; d; d = d->next)
    if (d->var) d->var->nqueued--;
}

void vinst_renew_text(vinst *v) {
  std::free(v->value.t);
  v->value.t = xstrdup("");
  // Both lengths described the text just freed.
  v->text_len = v->text_room = 0;
}

void vinst_free(vinst *v) {
  if (!v) return;
  // Done while the variable is intact, since attributes still point to it through their
  // dependencies.
  if (v->dependents) watchers_drop(v);
  by_element_drop(v);
  uint8_t type = v->decl ? v->decl->type : 0;
  if (type == VT_TEXT) std::free(v->value.t);
  else if (type == TYPE_TEXT_ARRAY && v->value.p) {
    char **e = static_cast<char **>(v->value.p);
    // The element count comes from dimtab and the declaration, so both must outlive this loop.
    for (int64_t i = 0, n = vinst_elements(v); i < n; i++) std::free(e[i]);
  }
  if (is_array_flag(type)) std::free(v->value.p);
  if (v->dimtab) std::free(v->dimtab);  // scalars, the most common, have none
  delete v;
}

static const char *name_of(vinst *v) { return v->decl->name ? v->decl->name : ""; }

void index_fault(vinst *v, expr_item *index, int32_t i) {
  report_line(index, msg(4272, name_of(v), long(i)));
}

// Evaluates the indexes from left to right and stops at the first missing or out-of-range one,
// reporting it and returning -1. Indexes beyond the last dimension are not evaluated.
int32_t element_offset(vinst *v, expr_item *index) {
  int n = v->decl->ndims;
  int64_t offset = 0;
  for (int k = 0; k < n; k++, index = index->next) {
    if (!index) {
      report(MSG_ERROR, msg(4271, name_of(v)));
      return -1;
    }
    int32_t i = calculate(index->expr);
    if (i < 0 || i >= v->dimtab[k]) {
      index_fault(v, index, i);
      return -1;
    }
    offset += int64_t(i) * v->dimtab[n + k];
  }
  // The cast loses nothing, as array_create allows at most INT32_MAX elements.
  return int32_t(offset);
}

static void queue_attr(sim_instance *s, nattr *a) {
  // changed_last is meaningful only while the queue has a head, so an empty queue starts afresh.
  // Callers check that the attribute is not queued already.
  if (!s->changed_attrs) {
    init_list(a);
    s->changed_attrs = a;
  } else {
    place_next(s->changed_last, a);
  }
  s->changed_last = a;
  attr_queued(a);
}

void mark_dependents(vinst *v) {
  if (v->nqueued == v->ndependents - v->holes) return;   // none, or all queued
  sim_instance *s = current_sim;
  // Goes from the newest entry to the oldest, which sets the order in which the attributes are
  // later evaluated.
  for (uint32_t k = v->ndependents; k-- > 0;) {
    nattr *a = v->dependents[k].attr;
    if (a && a->listid != LISTID_ON) queue_attr(s, a);
  }
}

void mark_element(vinst *v, const void *slot) {
  if (v->nqueued == v->ndependents - v->holes) return;
  // Without a slot inside array storage the changed element is unknown, so all dependents are
  // queued.
  if (!slot || !v->value.p || !is_array_flag(v->decl->type)) return mark_dependents(v);
  size_t size = element_size(v->decl->type);
  // The byte distance gives the element: in a float array a slot 24 bytes in is element 3.
  int32_t at = int32_t(size_t(static_cast<const char *>(slot) - static_cast<const char *>(v->value.p)) / size);
  element_watchers *e = by_element_of(v);
  // Position 0 is the lowest possible, so the search lands on the element's first reader.
  auto lo = std::lower_bound(e->at.begin(), e->at.end(), std::pair<int32_t, uint32_t>(at, 0));
  auto hi = lo;
  while (hi != e->at.end() && hi->first == at) ++hi;
  // Newest first, as mark_dependents queues them.
  sim_instance *s = current_sim;
  size_t i = e->any.size();
  while (i || hi != lo) {
    // Merges two ascending lists from their ends, taking the higher position each time. With any =
    // {0, 4} and readers of this element at {2, 5}, the order is 5, 4, 2, 0.
    uint32_t k = hi == lo || (i && e->any[i - 1] > (hi - 1)->second) ? e->any[--i] : (--hi)->second;
    nattr *a = v->dependents[k].attr;
    if (a && a->listid != LISTID_ON) queue_attr(s, a);
  }
}
