// Graphic item records: kinds and point counts, the attribute slots of an
// object, new declarations, and the release of declarations and parse records.
#include "records/objects.h"

#include <cstdlib>

#include "base/memory.h"
#include "records/action.h"
#include "base/list.h"
#include "records/release.h"

// Builds and releases the records of declared windows, graphic objects and input areas, and
// answers questions about their points and attribute slots. Release runs downward: a window frees
// its objects and input areas, each item its attributes, and each attribute its source, which
// source_free handles by tag. The point count lies in the item and not in the attribute, so an
// item must outlive its points attribute during release.
int min_points(uint8_t kind) {
  return kind == KIND_IMAGE || kind == KIND_POINT || kind == KIND_TEXTOBJ ? 1 : 2;
}

// Together with min_points, an image takes one or two points, a line exactly two and a polygon 2
// to 32767.
int max_points(uint8_t kind) { return kind == KIND_POLYGON ? 32767 : 2; }

// Returns the slot's address, so a caller can install an attribute as well as read it. A null
// result means there is no such slot, as for ATTR_TRANSLATION; a slot that holds null is an
// attribute not set.
nattr **gobject_slot(gobject *g, uint8_t code) {
  switch (code) {
    case ATTR_ACTIVE: return &g->active;
    case ATTR_SAVEBG: return &g->savebackground;
    case ATTR_LEVEL: return &g->level;
    case ATTR_COLOR: return &g->color;
    case ATTR_DASHES: return &g->dashes;
    case ATTR_LINEWIDTH: return &g->linewidth;
    case ATTR_FILL: return &g->fill;
    case ATTR_IMAGE: return &g->image;
    case ATTR_TEXTURE: return &g->texture;
    case ATTR_STARTANGLE: return &g->startangle;
    case ATTR_ENDANGLE: return &g->endangle;
    case ATTR_FONT: return &g->font;
    case ATTR_DECIMALS: return &g->decimals;
    case ATTR_OUTINT: return &g->outint;
    case ATTR_OUTFLOAT: return &g->outfloat;
    case ATTR_OUTTEXT: return &g->outtext;
    case ATTR_POINTS: return &g->points;
    default: return nullptr;
  }
}

typwin *window_decl_new() {
  typwin *w = alloc_zeroed<typwin>();
  w->kind = static_cast<char>(KIND_WINDOW);
  w->is_decl = 1;
  return w;
}

gobject *gobject_decl_new(uint8_t kind) {
  gobject *g = alloc_zeroed<gobject>();
  g->kind = static_cast<char>(kind);
  g->is_decl = 1;
  return g;
}

inputarea *inputarea_decl_new() {
  inputarea *ia = alloc_zeroed<inputarea>();
  ia->kind = static_cast<char>(KIND_INPUTAREA);
  ia->is_decl = 1;
  return ia;
}

int32_t *owner_npoints(nattr *a) {
  switch (a->owner_kind) {
    case OWNER_WINDOW: return &a->window()->npoints;
    case OWNER_GOBJECT: return &a->object()->npoints;
    default: return &a->area()->npoints;
  }
}

// The count is in points, so n = 3 frees the expressions at indexes 0 to 5.
void pairs_free(op **pairs, int32_t n) {
  if (!pairs) return;
  for (int32_t i = 0; i < 2 * n; i++) op_free(pairs[i]);
  std::free(pairs);
}

// SRC_NONE and SRC_PARAM match no case and free nothing. The source is passed by value, so the
// caller's own copy still holds the old pointer afterwards.
void source_free(attr_source s, int32_t npoints) {
  switch (s.tag) {
  case SRC_EXPR: op_free(s.expr()); break;
  case SRC_PAIRS: pairs_free(s.pairs(), npoints); break;
  case SRC_POINT_LIST: point_list_free(s.point_list()); break;
  case SRC_TRANSLATIONS: translation_list_free(s.translations()); break;
  }
}

static void attr_expr_free(nattr *a) {
  // Only pairs need the count, so the owner is read for them alone and must still exist then.
  source_free(a->expr, a->expr.tag == SRC_PAIRS ? *owner_npoints(a) : 0);
  // Resets the tag to SRC_NONE, so a second call frees nothing.
  a->expr = {};
}

void point_list_free(point_item *p) {
  list_free(p, [](point_item *x) {
    op_free(x->x);
    op_free(x->y);
    delete x;
  });
}

void translation_list_free(translation_entry *t) {
  list_free(t, [](translation_entry *x) {
    list_free(x->events, [](event_spec *e) { delete e; });
    action_list_free(x->body, 1);
    delete x;
  });
}

void nattr_decl_free(nattr *a) {
  if (!a) return;
  attr_expr_free(a);
  // t() gives null unless the tag is VAL_TEXT, so a number in the union never reaches free as a
  // pointer.
  std::free(a->value.t());
  list_free(a->depends, [](dependency *d) { delete d; });
  delete a;
}

void gobject_decl_free(gobject *g) {
  while (g) {
    gobject *n = g->next2;
    nattr_decl_free(g->points);
    // A new attribute slot must be added here as well as in gobject_slot.
    for (nattr *gobject::*m : {&gobject::active, &gobject::savebackground, &gobject::level,
                               &gobject::color, &gobject::dashes, &gobject::linewidth,
                               &gobject::fill, &gobject::image, &gobject::texture,
                               &gobject::startangle, &gobject::endangle, &gobject::font,
                               &gobject::decimals, &gobject::outint, &gobject::outfloat,
                               &gobject::outtext})
      nattr_decl_free(g->*m);
    delete g;
    g = n;
  }
}

void inputarea_decl_free(inputarea *ia) {
  while (ia) {
    // Input areas are chained through next, while objects and windows use next2.
    inputarea *n = ia->next;
    nattr_decl_free(ia->points);
    nattr_decl_free(ia->level);
    nattr_decl_free(ia->active);
    nattr_decl_free(ia->translation);
    delete ia;
    ia = n;
  }
}

void window_decl_free(typwin *w) {
  while (w) {
    typwin *n = w->next2;
    gobject_decl_free(w->objects);
    inputarea_decl_free(w->inputareas);
    nattr_decl_free(w->points);
    nattr_decl_free(w->active);
    nattr_decl_free(w->savebackground);
    nattr_decl_free(w->level);
    delete w;
    w = n;
  }
}
