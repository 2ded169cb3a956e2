// Live graphic items: instantiation from declarations, attribute queues,
// evaluation with redraw marks, level moves, object-use bindings, freeing.
#include "engine/items.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "engine/frame.h"
#include "base/list.h"
#include "engine/optimizer.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "graphics/extent.h"
#include "graphics/image.h"
#include "graphics/level.h"
#include "records/objects.h"
#include "graphics/patterns.h"
#include "graphics/region.h"
#include "graphics/render.h"
#include "graphics/text.h"
#include "parser/lexer.h"
#include "records/model.h"

// Queues.

static void queue_append(nattr *a) {
  sim_instance *s = current_sim;
  // An attribute goes on one of two lists by its watched flag: attr_phase evaluates watched_attrs
  // on every pass and leaves them there, while it takes changed_attrs off once evaluated.
  if (a->watched) list_append(s->watched_attrs, s->watched_last, a);
  else list_append(s->changed_attrs, s->changed_last, a);
  attr_queued(a);
}

// Takes an attribute off its list, or does nothing when it is on none, so nattr_free can call it
// unconditionally. The watched flag must not change while the attribute is queued, because it
// selects the head and tail to repair.
static void queue_remove(nattr *a) {
  if (a->listid != LISTID_ON) return;
  if (sim_instance *s = current_sim) {
    nattr **head = a->watched ? &s->watched_attrs : &s->changed_attrs;
    nattr **tail = a->watched ? &s->watched_last : &s->changed_last;
    // The head and tail are moved off the record while its next and prev still hold its
    // neighbours, so this has to come before remove_at.
    if (*head == a) *head = a->next;
    if (*tail == a) *tail = a->prev;
  }
  remove_at(a);
  attr_unqueued(a);
}

// Instantiation.

static uint8_t owner_kind_of(uint8_t kind) {
  return kind == KIND_WINDOW ? OWNER_WINDOW : kind == KIND_INPUTAREA ? OWNER_INPUTAREA : OWNER_GOBJECT;
}

translation_entry *live_translation(translation_entry *decl, frame *f) {
  return list_copy(decl, [f](translation_entry *e) {
    translation_entry *c = alloc_zeroed<translation_entry>();
    c->events = e->events;
    c->body = copy_actions(e->body, f);
    return c;
  });
}

void live_translation_free(translation_entry *t) {
  list_free(t, [](translation_entry *e) {
    action_list_free(e->body, 0);
    delete e;
  });
}

static op *opt(op *o, nattr *a, bool *constant, int *has_call, bool bound = false) {
  if (!o) return nullptr;
  int k = 0;
  op *r = (bound ? optimize_bound : optimize)(o, a, &k, has_call);
  if (!k) *constant = false;
  return r;
}

// The pairs of the points: the declaration's, or those an object use bound.
static void points_instantiate(nattr *d, nattr *a, uint8_t kind, bool *constant, int *has_call) {
  int32_t declared = *owner_npoints(a);   // copied from the declaration
  aparam *p = d->expr.param();
  if (d->expr.from_param()) declared = p ? p->bound_npoints : 0;
  int32_t n = std::max<int32_t>(declared, min_points(kind));
  *owner_npoints(a) = n;
  op **pairs = static_cast<op **>(xmalloc(2 * size_t(n) * sizeof(op *)));
  a->expr = source_of(pairs);
  if (d->expr.from_param()) {
    int32_t i = 0;
    for (point_item *q = p ? p->bound.point_list() : nullptr; q && i < n; q = q->next, i++) {
      pairs[2 * i] = opt(q->x, a, constant, has_call, true);
      pairs[2 * i + 1] = opt(q->y, a, constant, has_call, true);
    }
  } else if (op **from = d->expr.pairs()) {
    for (int32_t i = 0; i < 2 * declared; i++) pairs[i] = opt(from[i], a, constant, has_call);
  }
  a->value.set_points(static_cast<int32_t *>(xmalloc(2 * size_t(n) * sizeof(int32_t))));
  a->applied.set_points(static_cast<int32_t *>(xmalloc(2 * size_t(n) * sizeof(int32_t))));
}

// One live attribute; clears *all_constant when its expression is not
// constant.
static nattr *attr_instantiate(nattr *d, void *owner, uint8_t kind, frame *f, bool *all_constant) {
  if (!d) return nullptr;
  if (d->owner_kind > OWNER_INPUTAREA) {
    report(MSG_ERROR, msg(4256, int(d->owner_kind)));
    return nullptr;
  }
  nattr *a = alloc_zeroed<nattr>();
  a->owner_kind = owner_kind_of(kind);
  a->owner = owner;
  a->code = d->code;
  bool constant = true;
  int has_call = 0;
  switch (d->code) {
    case TOK_ACTIVE: case TOK_COLOR: case TOK_DECIMALS: case TOK_ENDANGLE: case TOK_FILL:
    case TOK_LINEWIDTH: case TOK_SAVEBG: case TOK_STARTANGLE: case TOK_DASHES: case TOK_LEVEL:
    case TOK_OUTINT: case TOK_TEXTURE: case TOK_OUTFLOAT:
      a->expr = source_of(opt(d->expr.expr(), a, &constant, &has_call));
      a->value = d->value;
      if (d->code == TOK_DASHES) a->applied.set_dash(dash_for(0));
      else if (d->code == TOK_TEXTURE) a->applied.set_texture(nullptr);
      else if (d->code == TOK_LEVEL) a->applied.set_level(nullptr);
      else a->applied = d->applied;
      break;
    case TOK_FONT: case TOK_OUTTEXT: case TOK_IMAGE:
      a->expr = source_of(opt(d->expr.expr(), a, &constant, &has_call));
      a->value.set_text(xstrdup(d->value.t() ? d->value.t() : ""));
      if (d->code == TOK_IMAGE) {
        image_init();
        a->applied.set_image(default_picture);
        picture_hold(default_picture);
      }
      break;
    case TOK_POINTS:
      points_instantiate(d, a, kind, &constant, &has_call);
      break;
    case TOK_TRANSLATION: {
      aparam *p = d->expr.param();
      translation_entry *t = p ? p->bound.translations() : d->expr.translations();
      a->expr = source_of(live_translation(t, f));
      a->evaluated = 1;
      return a;   // complete; never queued
    }
    default:
      report(MSG_ERROR, msg(4256, int(d->code)));
      break;
  }
  // The text attributes of a textobj own its layout.
  if (d->code == TOK_OUTTEXT || d->code == TOK_OUTINT || d->code == TOK_OUTFLOAT)
    a->applied.set_layout(layout_create());
  if (!constant) *all_constant = false;
  a->watched = has_call ? 1 : 0;
  // A call may read any element, and is evaluated at every output anyway:
  // it is queued by every store into the arrays it reads, as it always was.
  if (has_call) dependencies_widen(a);
  queue_append(a);
  return a;
}

// The attribute slots of each kind of item, in the order they are
// instantiated.
static nattr *gobject::*const gobject_attrs[] = {
    &gobject::active, &gobject::savebackground, &gobject::level, &gobject::color,
    &gobject::dashes, &gobject::linewidth, &gobject::fill, &gobject::image,
    &gobject::texture, &gobject::startangle, &gobject::endangle, &gobject::points,
    &gobject::font, &gobject::decimals, &gobject::outint, &gobject::outfloat,
    &gobject::outtext};

static nattr *inputarea::*const inputarea_attrs[] = {
    &inputarea::points, &inputarea::level, &inputarea::active, &inputarea::translation};

static nattr *typwin::*const window_attrs[] = {
    &typwin::points, &typwin::active, &typwin::savebackground, &typwin::level};

// Builds a live object from its declaration. With a parent window the caller must link the result
// into the window's objects; a stand-alone object is pushed on the frame's list here, which later
// frees it.
gobject *object_instantiate(frame *f, gobject *d, typwin *parent) {
  gobject *g = alloc_zeroed<gobject>();
  g->kind = d->kind;
  g->spare = d->spare;
  g->npoints = d->npoints;
  g->frame = f;
  g->window = parent;
  bool c = true;
  uint8_t k = uint8_t(d->kind);
  // The table order becomes the queue order. Within one list savebackground is evaluated before
  // the attributes whose marks read it, and image before points, which may need the picture's
  // size.
  for (nattr *gobject::*m : gobject_attrs) g->*m = attr_instantiate(d->*m, g, k, f, &c);
  g->is_static = c;
  if (!parent) {
    // A stand-alone object loses its static flag inside a nested frame or once the first output is
    // done, even if all its expressions are constant.
    if (f && f->up) g->is_static = 0;
    if (current_sim->first_output_done) g->is_static = 0;
    if (f) list_push2(f->frame_gobjects, g);
  }
  return g;
}

inputarea *inputarea_instantiate(frame *f, inputarea *d, typwin *parent) {
  inputarea *ia = alloc_zeroed<inputarea>();
  ia->kind = d->kind;
  ia->spare = d->spare;
  ia->npoints = d->npoints;
  ia->frame = f;
  ia->window = parent;
  bool c = true;
  uint8_t k = KIND_INPUTAREA;
  // The constant flag is passed because attr_instantiate requires one; an inputarea records no
  // static state.
  for (nattr *inputarea::*m : inputarea_attrs) ia->*m = attr_instantiate(d->*m, ia, k, f, &c);
  // An inputarea belongs to its window when it has one, otherwise to the frame, so just one of the
  // two lists frees it.
  if (parent) list_push2(parent->inputareas, ia);
  else if (f) list_push2(f->frame_inputareas, ia);
  return ia;
}

// Builds a window and everything declared in it. The contents are made after the window's own
// attributes and are owned by the window; only the window itself goes on the frame's list.
typwin *window_instantiate(frame *f, typwin *d) {
  typwin *w = alloc_zeroed<typwin>();
  w->kind = d->kind;
  w->spare = d->spare;
  w->npoints = d->npoints;
  w->frame = f;
  bool c = true;
  uint8_t k = KIND_WINDOW;
  for (nattr *typwin::*m : window_attrs) w->*m = attr_instantiate(d->*m, w, k, f, &c);
  w->levels = level_list_new();
  for (gobject *od = d->objects; od; od = od->next2) {
    gobject *g = object_instantiate(f, od, w);
    list_push2(w->objects, g);
    // One non-constant object makes the whole window non-static. The inputareas have no say in
    // this.
    if (!g->is_static) c = false;
  }
  for (inputarea *id = d->inputareas; id; id = id->next) inputarea_instantiate(f, id, w);
  w->is_static = c && !(f && f->up) && !current_sim->first_output_done;
  if (f) list_push2(f->frame_windows, w);
  return w;
}

void item_create(action *a, frame *call_frame) {
  // Instantiation queues attributes on the current simulation and reads its state, so without one
  // nothing is created.
  if (!current_sim) return;
  if (a->window) window_instantiate(call_frame, a->window);
  else if (a->gobject) object_instantiate(call_frame, a->gobject, nullptr);
  else if (a->inputarea) inputarea_instantiate(call_frame, a->inputarea, nullptr);
}

// Evaluation.

static void mark_window(typwin *w, int8_t k) {
  if (w->status == REDRAW_NONE && k != REDRAW_NONE) render_mark(current_sim, w);
  if (w->status < k) w->status = k;
}

static void mark_gobject(gobject *g, int8_t k) {
  if (g->status == REDRAW_NONE && k != REDRAW_NONE) render_mark(current_sim, g);
  if (g->status < k) g->status = k;
}

// Marks a window with `with_sb` or `without_sb` by its savebackground.
static void mark_window_sb(typwin *w, int8_t with_sb, int8_t without_sb) {
  mark_window(w, applied_or(w->savebackground, 1) ? with_sb : without_sb);
}

// Marks (a, b): the object itself by its savebackground, or its window.
static void mark_object(gobject *g, int8_t with_sb, int8_t without_sb) {
  // For an object in a window, the classes passed in are ignored and only the window is marked,
  // with restore or in-place by the window's own savebackground. The object's status stays as it
  // was.
  if (g->window) mark_window_sb(g->window, REDRAW_RESTORE, REDRAW_IN_PLACE);
  else mark_gobject(g, applied_or(g->savebackground, 1) ? with_sb : without_sb);
}

// A missing expression counts as 0, so a point with only an x expression gets y = 0.
static int32_t int_of(op *o) { return o ? calculate(o) : 0; }

// A text value replaces `value` only when it differs; true when it did.
static bool store_text(nattr *a, char *t) {
  if (!t) t = xstrdup("");
  char *old = a->value.t();
  if (old && !std::strcmp(t, old)) {
    std::free(t);
    return false;
  }
  std::free(old);
  a->value.set_text(t);
  return true;
}

// Evaluates the value by the type it holds; false when the step is
// skipped: an expression whose value did not change, evaluated before.
static bool eval_value(nattr *a) {
  op *e = a->expr.expr();
  if (!e) return true;
  bool changed;
  if (a->value.tag == VAL_TEXT) {
    changed = store_text(a, t_calc_dup(e));
  } else if (a->value.tag == VAL_FLOAT) {
    double v = f_calculate(e), old = a->value.f();
    changed = std::memcmp(&v, &old, sizeof v) != 0;
    a->value.set_float(v);
  } else {
    int32_t v = calculate(e);
    changed = v != a->value.i();
    a->value.set_int(v);
  }
  return changed || !a->evaluated;
}

// Evaluates the points with expressions into `value` and, when something
// moved or they were never evaluated, copies them into `applied` and says so.
// The comparison is with the last values, not with `applied`, which an
// image's natural size may have changed.
static bool eval_points(nattr *a) {
  int32_t n = 2 * *owner_npoints(a);
  bool changed = !a->evaluated;
  int32_t *v = a->value.points();
  op **pairs = a->expr.pairs();
  for (int32_t i = 0; pairs && i < n; i += 2) {
    op **e = &pairs[i];
    if (!e[0]) continue;
    int32_t x = int_of(e[0]), y = int_of(e[1]);
    changed |= x != v[i] || y != v[i + 1];
    v[i] = x, v[i + 1] = y;
  }
  if (changed && n) std::memcpy(a->applied.points(), v, size_t(n) * sizeof *v);
  return changed;
}

static void image_apply(nattr *a) {
  picture_drop(a->applied.image());
  picture *p = image_get(a->value.t() ? a->value.t() : "");
  picture_hold(p);
  a->applied.set_image(p);
}

// Moves an item to the node of its level value in `list`.
template <class T> static void level_move(level_node **list, T *item, nattr *a) {
  if (item->listid == LISTID_ON) level_remove_member(list, item);
  level_node *n = level_find_or_add(list, a->value.i());
  a->applied.set_level(n);
  if (!n->mask && n->next && n->next->mask) n->mask = n->next->mask;
  level_add(n, item);
}

// Items in a window are levelled within that window; stand-alone items share the simulation's list
// with the windows themselves.
static level_node **levels_of(typwin *w) { return w ? &w->levels : &current_sim->levels; }

// The redraw classes (with savebackground, without) a changed attribute of a
// graphic object raises; false for a code no object has.
static bool object_marks(uint8_t code, int8_t *with_sb, int8_t *without_sb) {
  // Points and savebackground are not listed, as attr_evaluate_gobject handles them before asking.
  // When the result is false, neither output is written.
  switch (code) {
    case TOK_ACTIVE: case TOK_ENDANGLE: case TOK_FILL: case TOK_LINEWIDTH: case TOK_STARTANGLE:
      *with_sb = REDRAW_MOVE, *without_sb = REDRAW_EXTENT;
      return true;
    case TOK_COLOR:
      *with_sb = *without_sb = REDRAW_IN_PLACE;
      return true;
    case TOK_DASHES: case TOK_DECIMALS: case TOK_TEXTURE: case TOK_IMAGE: case TOK_LEVEL:
      *with_sb = REDRAW_RESTORE, *without_sb = REDRAW_IN_PLACE;
      return true;
    case TOK_FONT: case TOK_OUTINT: case TOK_OUTFLOAT: case TOK_OUTTEXT:
      *with_sb = REDRAW_TEXT_MOVE, *without_sb = REDRAW_TEXT;
      return true;
    default:
      return false;
  }
}

// What the drawing uses of a changed value of a graphic object.
static void object_apply(gobject *g, nattr *a) {
  switch (a->code) {
    case TOK_DASHES: a->applied.set_dash(dash_for(a->value.i())); break;
    case TOK_TEXTURE: a->applied.set_texture(texture_for(a->value.i())); break;
    case TOK_IMAGE: image_apply(a); break;
    case TOK_LEVEL: level_move(levels_of(g->window), g, a); break;
    case TOK_FONT: {
      nattr *t = text_attr(g);
      if (text_layout *l = t ? t->applied.layout() : nullptr) layout_set_font(l, a->value.t());
      textobj_layout(g);
      break;
    }
    case TOK_DECIMALS:
      a->applied.set_int(a->value.i());
      textobj_layout(g);
      break;
    case TOK_OUTINT: case TOK_OUTFLOAT: case TOK_OUTTEXT: textobj_layout(g); break;
    default: a->applied.set_int(a->value.i()); break;
  }
}

static void object_points(gobject *g, nattr *a) {
  if (!eval_points(a)) return;
  mark_object(g, REDRAW_MOVE, REDRAW_EXTENT);
  if (g->kind == KIND_IMAGE && g->npoints >= 2 && g->image) {
    // A second point level with the first stands for the picture's size.
    const picture *p = g->image->applied.image();
    int32_t *v = a->value.points(), *ap = a->applied.points();
    if (p && v[2] == v[0]) ap[2] = sat_add32(v[0], p->width);
    if (p && v[3] == v[1]) ap[3] = sat_add32(v[1], p->height);
  }
  if (g->kind == KIND_TEXTOBJ) textobj_layout(g);
}

// savebackground raises no mark: it only decides the marks of the others.
static void savebg_evaluate(nattr *a) {
  eval_value(a);
  a->applied.set_int(a->value.i());
}

void attr_evaluate_gobject(nattr *a) {
  gobject *g = a->object();
  int8_t with_sb, without_sb;
  if (a->code == TOK_POINTS) {
    object_points(g, a);
  } else if (a->code == TOK_SAVEBG) {
    savebg_evaluate(a);
  } else if (!object_marks(a->code, &with_sb, &without_sb)) {
    report(MSG_ERROR, msg(4160, int(a->code)));
  } else if (eval_value(a)) {
    mark_object(g, with_sb, without_sb);
    object_apply(g, a);
  }
  a->evaluated = 1;
}

void attr_evaluate_window(nattr *a) {
  typwin *w = a->window();
  switch (a->code) {
    case TOK_ACTIVE:
      if (!eval_value(a)) break;
      mark_window_sb(w, REDRAW_MOVE, REDRAW_EXTENT);
      a->applied.set_int(a->value.i());
      break;
    case TOK_LEVEL:
      if (!eval_value(a)) break;
      mark_window_sb(w, REDRAW_RESTORE, REDRAW_IN_PLACE);
      level_move(&current_sim->levels, w, a);
      break;
    case TOK_POINTS:
      if (eval_points(a)) mark_window_sb(w, REDRAW_MOVE, REDRAW_EXTENT);
      break;
    case TOK_SAVEBG: savebg_evaluate(a); break;
    default: report(MSG_ERROR, msg(4160, int(a->code))); break;
  }
  a->evaluated = 1;
}

void attr_evaluate_inputarea(nattr *a) {
  inputarea *ia = a->area();
  switch (a->code) {
    case TOK_ACTIVE:
      eval_value(a);
      a->applied.set_int(a->value.i());
      break;
    case TOK_LEVEL:
      eval_value(a);
      level_move(levels_of(ia->window), ia, a);
      break;
    case TOK_POINTS: {
      if (!eval_points(a) && ia->region) break;
      region_free(ia->region);
      const int32_t *p = a->value.points();
      ia->region = ia->npoints == 2 ? region_rect(p[0], p[1], p[2], p[3]) : region_polygon(p, ia->npoints);
      break;
    }
    default: report(MSG_ERROR, msg(4160, int(a->code))); break;
  }
  a->evaluated = 1;
}

static void evaluate(nattr *a) {
  switch (a->owner_kind) {
    case OWNER_WINDOW: attr_evaluate_window(a); break;
    case OWNER_GOBJECT: attr_evaluate_gobject(a); break;
    default: attr_evaluate_inputarea(a); break;
  }
}

// Evaluates the queued attributes of one owner kind. Those of other kinds stay queued, so each
// kind needs its own call.
void attr_phase(uint8_t owner_kind) {
  sim_instance *s = current_sim;
  if (!s) return;
  for (nattr *a = s->watched_attrs; a; a = a->next)
    if (a->owner_kind == owner_kind) evaluate(a);
  for (nattr *a = s->changed_attrs; a;) {
    nattr *next = a->next;
    if (a->owner_kind == owner_kind) {
      evaluate(a);
      // The evaluation may have freed nothing but may have queued more
      // behind; the record leaves the queue only now.
      next = a->next;
      // next has been read by now, because unlinking the record may change its links. Reading it
      // after the evaluation matters too: if the last record queues another, the earlier next was
      // null and the new one would be missed.
      queue_remove(a);
    }
    a = next;
  }
}

// Object uses.

void object_bind_args(frame *f, act *use) {
  odecl *od = static_cast<odecl *>(use->target);
  // A parameter the use does not name is bound to nothing.
  for (aparam *p = od->aparams(); p; p = p->next) {
    p->bound = {};
    p->bound_npoints = 0;
  }
  for (obj_arg *arg = reinterpret_cast<obj_arg *>(use->args); arg; arg = arg->next) {
    aparam *p = find_aparam(as_scope(od), arg->name ? arg->name : "");
    if (!p) {
      report(MSG_ERROR, format("Error: Illegal attribute %s", arg->name ? arg->name : ""));
      continue;
    }
    if (arg->value.from_param()) {
      aparam *outer = arg->value.param();
      p->bound = outer ? outer->bound : attr_source{};
      p->bound_npoints = outer ? outer->bound_npoints : 0;
    } else {
      p->bound = arg->value;
      p->bound_npoints = arg->npoints;
    }
  }
  (void)f;
}

op *aparam_bound(aparam *p) { return p ? p->bound.expr() : nullptr; }

// Freeing.

static void depends_free(nattr *a) {
  list_free(a->depends, [](dependency *d) {
    // The dependency is taken off its watcher before deletion, so that no watcher keeps a pointer
    // to it.
    watcher_remove(d);
    delete d;
  });
  a->depends = nullptr;
}

// A whole list on the second link set released at once; the head is left
// empty.
template <class T> static void drop2(T *&head, void (*release)(T *)) {
  for (T *r = head; r;) {
    // The link is read first because release deletes the record.
    T *n = r->next2;
    release(r);
    r = n;
  }
  head = nullptr;
}

// What an attribute owns follows from the tags of its value, what it
// applies and its expression.
void nattr_free(nattr *a) {
  if (!a) return;
  op_free(a->expr.expr());
  if (op **pairs = a->expr.pairs()) pairs_free(pairs, *owner_npoints(a));
  live_translation_free(a->expr.translations());
  std::free(a->value.t());
  std::free(a->value.points());
  std::free(a->applied.points());
  layout_free(a->applied.layout());
  picture_drop(a->applied.image());
  queue_remove(a);
  depends_free(a);
  delete a;
}

void gobject_free(gobject *g) {
  if (!g) return;
  if (g->listid == LISTID_ON && current_sim) level_remove_member(levels_of(g->window), g);
  render_forget(current_sim, g);
  for (nattr *gobject::*m : gobject_attrs) nattr_free(g->*m);
  delete g;
}

void inputarea_free(inputarea *ia) {
  if (!ia) return;
  if (ia->listid == LISTID_ON && current_sim) level_remove_member(levels_of(ia->window), ia);
  region_free(ia->region);
  for (nattr *inputarea::*m : inputarea_attrs) nattr_free(ia->*m);
  delete ia;
}

void window_free(typwin *w) {
  if (!w) return;
  if (w->listid == LISTID_ON && current_sim) level_remove_member(&current_sim->levels, w);
  render_forget(current_sim, w);
  drop2(w->objects, gobject_free);
  drop2(w->inputareas, inputarea_free);
  level_list_free(w->levels);
  for (nattr *typwin::*m : window_attrs) nattr_free(w->*m);
  delete w;
}

void frame_items_free(frame *f) {
  drop2(f->frame_windows, window_free);
  drop2(f->frame_gobjects, gobject_free);
  drop2(f->frame_inputareas, inputarea_free);
  action_list_free(f->evals, 1);
  f->evals = nullptr;
}

// Items leave the drawing as they are: their pixels stay until something
// else is drawn there.
void frame_items_end(frame *f) {
  if (!f->frame_windows && !f->frame_gobjects && !f->frame_inputareas && !f->evals) return;
  frame_items_free(f);
}
