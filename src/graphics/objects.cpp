// Graphic item declarations: the three setters with their acceptance rules
// and warnings, the completion step, and the release of declarations.
#include "graphics/objects.h"

#include <cstdlib>

#include "base/memory.h"
#include "base/messages.h"
#include "engine/action.h"
#include "engine/list.h"
#include "engine/release.h"
#include "parser/discard.h"
#include "parser/lexer.h"
#include "parser/model.h"

// The shapes not named here, along with windows and input areas, need two points.
int min_points(uint8_t kind) {
  return kind == KIND_IMAGE || kind == KIND_POINT || kind == KIND_TEXTOBJ ? 1 : 2;
}

int max_points(uint8_t kind) { return kind == KIND_POLYGON ? 32767 : 2; }

// Gives the address of the field for an attribute code, so that set_slot can both test and fill
// it. A code accepted by gobject_accepts must have a case here, or set_slot would be handed a null
// slot.
nattr **gobject_slot(gobject *g, uint8_t code) {
  switch (code) {
    case TOK_ACTIVE: return &g->active;
    case TOK_SAVEBG: return &g->savebackground;
    case TOK_LEVEL: return &g->level;
    case TOK_COLOR: return &g->color;
    case TOK_DASHES: return &g->dashes;
    case TOK_LINEWIDTH: return &g->linewidth;
    case TOK_FILL: return &g->fill;
    case TOK_IMAGE: return &g->image;
    case TOK_TEXTURE: return &g->texture;
    case TOK_STARTANGLE: return &g->startangle;
    case TOK_ENDANGLE: return &g->endangle;
    case TOK_FONT: return &g->font;
    case TOK_DECIMALS: return &g->decimals;
    case TOK_OUTINT: return &g->outint;
    case TOK_OUTFLOAT: return &g->outfloat;
    case TOK_OUTTEXT: return &g->outtext;
    case TOK_POINTS: return &g->points;
    default: return nullptr;
  }
}

// Zeroed memory leaves every attribute slot null, which the setters and the completion step read
// as "not set yet".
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

// These are the codes whose value.t is a heap string owned by the attribute. The list must agree
// with initial_value: a text code missing here would leak its string, and a numeric one added here
// would have its number freed as a pointer.
static bool is_text_attr(uint8_t code) {
  return code == TOK_FONT || code == TOK_OUTTEXT || code == TOK_IMAGE;
}

// Initial value and applied value of a newly set attribute.
static void initial_value(nattr *a) {
  // Codes without a case keep the zeros of the fresh record, so a level or a start angle begins at
  // 0. The text cases set only `value` and leave `applied` zero.
  switch (a->code) {
    case TOK_ACTIVE: case TOK_SAVEBG: case TOK_LINEWIDTH: a->value.i = a->applied.i = 1; break;
    case TOK_ENDANGLE: a->value.i = a->applied.i = 360; break;
    // Even the empty default is a heap copy, since nattr_decl_free passes it to free.
    case TOK_FONT: case TOK_IMAGE: a->value.t = xstrdup(""); break;
    case TOK_OUTTEXT: a->value.t = xstrdup("0"); break;
    default: break;
  }
}

static int32_t *owner_npoints(nattr *a) {
  switch (a->owner_kind) {
    case OWNER_WINDOW: return &a->parent.typwin->npoints;
    case OWNER_GOBJECT: return &a->parent.gobject->npoints;
    default: return &a->parent.inputarea->npoints;
  }
}

// Here n counts points, not expressions: for n = 3 the array holds six expressions, x and y in
// turn.
static void pairs_free(op **pairs, int32_t n) {
  if (!pairs) return;
  for (int32_t i = 0; i < 2 * n; i++) op_free(pairs[i]);
  std::free(pairs);
}

static void attr_expr_free(nattr *a) {
  // An expression marked from_param is not freed; the attribute merely forgets the pointer.
  if (a->from_param) {
  } else if (a->code == TOK_POINTS) pairs_free(a->expr.pairs, *owner_npoints(a));
  else if (a->code == TOK_TRANSLATION) translation_list_free(a->expr.tr);
  else op_free(a->expr.o);
  a->expr.p = nullptr;
}

// The replaced expression of a repeated attribute, parked until the
// pending calls in it are resolved.
static void discard_expr(nattr *a) {
  if (a->from_param) {
  } else if (a->code == TOK_POINTS) {
    // The owner's count still describes the old array at this point. set_slot therefore discards
    // before take_value resets the count; the other way round, the old expressions would be
    // missed.
    for (int32_t i = 0; a->expr.pairs && i < 2 * *owner_npoints(a); i++) discard_op(a->expr.pairs[i]);
    // The array itself can go at once, as discard_op has been given each expression in it.
    std::free(a->expr.pairs);
  } else if (a->code == TOK_TRANSLATION) discard_value(TOK_TRANSLATION, 0, a->expr.tr);
  else discard_op(a->expr.o);
  a->expr.p = nullptr;
}

// Takes the parsed value over into `a`; a point list becomes an array of
// x, y expression pairs.
static void take_value(nattr *a, parsed_attr *pa) {
  a->from_param = pa->from_param;
  // The count is reset for from_param points too, so a count from an earlier point list can't be
  // paired with a value that is no array of pairs.
  if (a->code == TOK_POINTS) *owner_npoints(a) = 0;
  if (a->code == TOK_POINTS && !pa->from_param) {
    int32_t n = 0;
    for (auto *p = static_cast<point_item *>(pa->expr); p; p = p->next) n++;
    // An empty list gives a null array with a count of 0, which pairs_free and discard_expr both
    // accept.
    op **pairs = n ? static_cast<op **>(xmalloc(2 * sizeof(op *) * static_cast<size_t>(n))) : nullptr;
    int32_t i = 0;
    // The list nodes are deleted but their expressions move into the array, so point_list_free
    // would be wrong here. Points (a, b) and (c, d) become a, b, c, d with n = 2.
    list_free(static_cast<point_item *>(pa->expr), [&](point_item *p) {
      pairs[i++] = p->x;
      pairs[i++] = p->y;
      delete p;
    });
    a->expr.pairs = pairs;
    *owner_npoints(a) = n;
  } else a->expr.p = pa->expr;
  // Ownership has passed to the attribute; clearing the pointer keeps a later release of the
  // parsed value from freeing it twice.
  pa->expr = nullptr;
}

// Sets the attribute in `slot`: a repeated attribute is an error and the
// existing record takes the new expression.
static nattr *set_slot(nattr **slot, uint8_t owner_kind, void *owner, parsed_attr *pa) {
  // A repeated attribute keeps its record, with its current value and dependencies; just the
  // expression and from_param change.
  nattr *a = *slot;
  if (a) {
    report(MSG_ERROR, load_message(4098, nullptr));
    discard_expr(a);
  } else {
    a = alloc_zeroed<nattr>();
    // Owner and code are filled in before take_value, which finds the point count through them,
    // and before initial_value, which switches on the code.
    a->owner_kind = owner_kind;
    a->parent.p = owner;
    a->code = pa->code;
    initial_value(a);
    *slot = a;
  }
  take_value(a, pa);
  return a;
}

void set_window_attr(typwin *w, parsed_attr *pa) {
  nattr **slot = nullptr;
  switch (pa->code) {
    case TOK_ACTIVE: slot = &w->active; break;
    case TOK_LEVEL: slot = &w->level; break;
    case TOK_POINTS: slot = &w->points; break;
    case TOK_SAVEBG: slot = &w->savebackground; break;
    // An attribute that windows don't take is dropped without a message, and its expression stays
    // in `pa` for the caller to release.
    default: return;
  }
  set_slot(slot, OWNER_WINDOW, w, pa);
}

// Unlike the window setter, this one reports a code it doesn't take.
void set_inputarea_attr(inputarea *ia, parsed_attr *pa) {
  nattr **slot = nullptr;
  switch (pa->code) {
    case TOK_ACTIVE: slot = &ia->active; break;
    case TOK_LEVEL: slot = &ia->level; break;
    case TOK_POINTS: slot = &ia->points; break;
    case TOK_TRANSLATION: slot = &ia->translation; break;
    default:
      parse_message("Warning: Illegal attribute for inputobject");
      return;
  }
  set_slot(slot, OWNER_INPUTAREA, ia, pa);
}

static void warn(int number) { report(MSG_NOTICE, load_message(number, nullptr)); }

// Whether a graphic object of kind `k` takes attribute `code`; refusals
// with a message show it here.
static bool gobject_accepts(gobject *g, uint8_t code) {
  uint8_t k = static_cast<uint8_t>(g->kind);
  bool textobj = k == KIND_TEXTOBJ;
  switch (code) {
    case TOK_ACTIVE: case TOK_LEVEL: case TOK_POINTS: case TOK_SAVEBG: case TOK_TEXTURE:
      return true;
    case TOK_COLOR: return k != KIND_IMAGE;
    case TOK_DASHES: case TOK_LINEWIDTH: return k != KIND_IMAGE && !textobj;
    case TOK_FILL: return k == KIND_ARC || k == KIND_BOX || k == KIND_POLYGON;
    case TOK_STARTANGLE: case TOK_ENDANGLE: return k == KIND_ARC;
    case TOK_FONT: return textobj;
    case TOK_IMAGE: return k != KIND_LINE;
    case TOK_DECIMALS:
      if (!textobj) warn(4375);
      return textobj;
    // Text, integer and float output exclude one another: whichever is accepted first stays and
    // the others are refused. A second outtext passes this test and is handled by set_slot as a
    // repeat. On other kinds outtext is refused silently, while outint and outfloat warn.
    case TOK_OUTTEXT:
      if (textobj && (g->outint || g->outfloat)) warn(4369);
      return textobj && !g->outint && !g->outfloat;
    case TOK_OUTINT:
      if (!textobj) warn(4372);
      else if (g->outtext || g->outfloat) warn(4371);
      return textobj && !g->outtext && !g->outfloat;
    case TOK_OUTFLOAT:
      if (!textobj) warn(4374);
      else if (g->outtext || g->outint) warn(4373);
      return textobj && !g->outtext && !g->outint;
    default:
      return false;
  }
}

// When the attribute is refused, `pa` keeps its expression and the object is unchanged.
void set_gobject_attr(gobject *g, parsed_attr *pa) {
  if (gobject_accepts(g, pa->code)) set_slot(gobject_slot(g, pa->code), OWNER_GOBJECT, g, pa);
}

// Supplies an attribute with no expression and the given value.
static nattr *supply(nattr **slot, uint8_t owner_kind, void *owner, uint8_t code) {
  // The zeroed record means no expression and from_param off; for points, take_value turns that
  // into a count of 0.
  parsed_attr pa{};
  pa.code = code;
  return set_slot(slot, owner_kind, owner, &pa);
}

static void check_points(nattr **points, uint8_t owner_kind, void *owner, uint8_t kind) {
  // Missing points become a record with a count of 0, which then falls into the "too few points"
  // warning below.
  if (!*points) supply(points, owner_kind, owner, TOK_POINTS);
  // Points from a parameter have no count yet, so there is nothing to compare.
  if ((*points)->from_param) return;
  int32_t n = *owner_npoints(*points);
  // This only warns and leaves the stored count as it is. A box with three points is told of
  // redundant ones, a box with one point of too few.
  if (n > max_points(kind)) parse_message("Warning: Object contains redundant points. Ignoring");
  else if (n < min_points(kind))
    parse_message("Warning: Essential attribute(s) missing - too few points.\nUsing default values");
}

// The values supplied are those of initial_value: level 0 and active 1.
static void level_and_active(nattr **level, nattr **active, uint8_t owner_kind, void *owner) {
  if (!*level) supply(level, owner_kind, owner, TOK_LEVEL);
  if (!*active) supply(active, owner_kind, owner, TOK_ACTIVE);
}

void complete_window(typwin *w) {
  check_points(&w->points, OWNER_WINDOW, w, KIND_WINDOW);
  level_and_active(&w->level, &w->active, OWNER_WINDOW, w);
}

void complete_inputarea(inputarea *ia) {
  check_points(&ia->points, OWNER_INPUTAREA, ia, KIND_INPUTAREA);
  level_and_active(&ia->level, &ia->active, OWNER_INPUTAREA, ia);
}

void complete_gobject(gobject *g) {
  uint8_t k = static_cast<uint8_t>(g->kind);
  check_points(&g->points, OWNER_GOBJECT, g, k);
  // An image object is completed with a picture instead of a colour, matching gobject_accepts,
  // which refuses it a colour.
  if (k == KIND_IMAGE) {
    if (!g->image) {
      supply(&g->image, OWNER_GOBJECT, g, TOK_IMAGE);
      parse_message("Warning: Essential attribute IMAGE missing for the object.\nUsing default image");
    }
  } else if (!g->color) {
    nattr *c = supply(&g->color, OWNER_GOBJECT, g, TOK_COLOR);
    // The current program's default colour replaces the 0 from initial_value in both `value` and
    // `applied`; without a current program it stays 0.
    c->value.i = c->applied.i = current_sim ? current_sim->default_color : 0;
    // An object that has both fill and an image gets the default colour without the warning.
    if (!(g->fill && g->image))
      parse_message("Warning: Essential attribute COLOR missing for the object.\nUsing default color");
  }
  // The default text is the "0" that initial_value gives an outtext.
  if (k == KIND_TEXTOBJ && !g->outtext && !g->outint && !g->outfloat) {
    supply(&g->outtext, OWNER_GOBJECT, g, TOK_OUTTEXT);
    parse_message("Warning: Essential attribute OUTTEXT or OUTINT or OUTFLOAT missing.\n Using default text");
  }
  level_and_active(&g->level, &g->active, OWNER_GOBJECT, g);
}

// Frees the expressions along with the nodes, so it is meant for lists that take_value has not
// emptied.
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

// Releases a parsed value that no attribute took over. After take_value the pointer is null and
// this does nothing; codes other than points and translation hold a single expression.
void parsed_value_free(uint8_t code, uint8_t from_param, void *value) {
  if (from_param || !value) return;
  if (code == TOK_POINTS) point_list_free(static_cast<point_item *>(value));
  else if (code == TOK_TRANSLATION) translation_list_free(static_cast<translation_entry *>(value));
  else op_free(static_cast<op *>(value));
}

void nattr_decl_free(nattr *a) {
  if (!a) return;
  // Freeing points reads the count in the owner, so an attribute must be released before the
  // object that holds it.
  attr_expr_free(a);
  if (is_text_attr(a->code)) std::free(a->value.t);
  list_free(a->depends, [](dependency *d) { delete d; });
  delete a;
}

void gobject_decl_free(gobject *g) {
  while (g) {
    // Declarations are chained through next2 here; the link is read before the object is deleted.
    gobject *n = g->next2;
    nattr_decl_free(g->points);
    // Every attribute field of gobject_slot other than points must appear in this list, or its
    // record leaks.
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
    // Input areas are chained through `next`, unlike windows and objects, which use next2.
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
    // The window's objects and input areas are whole chains and go with it.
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
