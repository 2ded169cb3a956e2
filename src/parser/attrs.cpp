// The setters of graphic item declarations with their acceptance rules and
// warnings, and the completion step after the last attribute.
#include "parser/attrs.h"

#include <cstdlib>

#include "base/memory.h"
#include "base/messages.h"
#include "parser/discard.h"
#include "parser/lexer.h"
#include "base/list.h"
#include "records/model.h"
#include "records/objects.h"
#include "records/release.h"

// The item records' kinds and attribute codes are the keywords' tokens.
static_assert(+KIND_ARC == TOK_ARC && +KIND_BOX == TOK_BOX && +KIND_IMAGE == TOK_IMAGE &&
              +KIND_INPUTAREA == TOK_INPUTAREA && +KIND_LINE == TOK_LINE &&
              +KIND_POINT == TOK_POINT && +KIND_POLYGON == TOK_POLYGON &&
              +KIND_TEXTOBJ == TOK_TEXTOBJ && +KIND_WINDOW == TOK_WINDOW);
// A setter stores the parsed keyword's token in `code` unconverted, and the switches below test
// TOK_ names, so values that drifted apart would select the wrong attribute. Here they stop the
// build instead.
static_assert(+ATTR_ACTIVE == TOK_ACTIVE && +ATTR_COLOR == TOK_COLOR && +ATTR_DASHES == TOK_DASHES &&
              +ATTR_DECIMALS == TOK_DECIMALS && +ATTR_ENDANGLE == TOK_ENDANGLE &&
              +ATTR_FILL == TOK_FILL && +ATTR_FONT == TOK_FONT && +ATTR_IMAGE == TOK_IMAGE &&
              +ATTR_LEVEL == TOK_LEVEL && +ATTR_LINEWIDTH == TOK_LINEWIDTH &&
              +ATTR_OUTFLOAT == TOK_OUTFLOAT && +ATTR_OUTINT == TOK_OUTINT &&
              +ATTR_OUTTEXT == TOK_OUTTEXT && +ATTR_POINTS == TOK_POINTS &&
              +ATTR_SAVEBG == TOK_SAVEBG && +ATTR_STARTANGLE == TOK_STARTANGLE &&
              +ATTR_TEXTURE == TOK_TEXTURE && +ATTR_TRANSLATION == TOK_TRANSLATION);


// Initial value and applied value of a newly set attribute. The text
// attributes of a textobj apply a layout and an image its picture, both
// made when the item is made; points and translations have no value.
static void initial_value(nattr *a) {
  int32_t i = 0;
  switch (a->code) {
    case TOK_POINTS: case TOK_TRANSLATION: return;
    case TOK_FONT: case TOK_IMAGE: a->value.set_text(xstrdup("")); return;
    case TOK_OUTTEXT: a->value.set_text(xstrdup("0")); return;
    case TOK_OUTFLOAT: a->value.set_float(0.0); return;
    case TOK_OUTINT: a->value.set_int(0); return;
    case TOK_ACTIVE: case TOK_SAVEBG: case TOK_LINEWIDTH: i = 1; break;
    case TOK_ENDANGLE: i = 360; break;
    default: break;
  }
  a->value.set_int(i);
  a->applied.set_int(i);
}




// The replaced expression of a repeated attribute, parked until the
// pending calls in it are resolved.
static void discard_expr(nattr *a) {
  if (op **pairs = a->expr.pairs()) {
    for (int32_t i = 0; i < 2 * *owner_npoints(a); i++) discard_op(pairs[i]);
    std::free(pairs);
  } else if (a->expr.tag == SRC_EXPR) discard_op(a->expr.expr());
  else discard_value(a->expr);   // translations; a parameter is only named
  a->expr = {};
}

// Takes the parsed value over into `a`; a point list becomes an array of
// x, y expression pairs.
static void take_value(nattr *a, parsed_attr *pa) {
  if (a->code == TOK_POINTS) *owner_npoints(a) = 0;
  if (point_item *list = pa->expr.point_list()) {
    int32_t n = 0;
    for (point_item *p = list; p; p = p->next) n++;
    op **pairs = static_cast<op **>(xmalloc(2 * sizeof(op *) * static_cast<size_t>(n)));
    int32_t i = 0;
    list_free(list, [&](point_item *p) {
      pairs[i++] = p->x;
      pairs[i++] = p->y;
      delete p;
    });
    a->expr = source_of(pairs);
    *owner_npoints(a) = n;
  } else a->expr = pa->expr;
  pa->expr = {};
}

// Sets the attribute in `slot`: a repeated attribute is an error and the
// existing record takes the new expression.
static nattr *set_slot(nattr **slot, uint8_t owner_kind, void *owner, parsed_attr *pa) {
  nattr *a = *slot;
  if (a) {
    report(MSG_ERROR, load_message(4098, nullptr));
    discard_expr(a);
  } else {
    a = alloc_zeroed<nattr>();
    a->owner_kind = owner_kind;
    a->owner = owner;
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
    default: return;
  }
  set_slot(slot, OWNER_WINDOW, w, pa);
}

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
    // OUTTEXT, OUTINT and OUTFLOAT exclude one another and the first accepted one wins: after
    // OUTINT, an OUTTEXT shows 4369 and is refused. Repeating the same one passes here and is
    // reported by set_slot.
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

void set_gobject_attr(gobject *g, parsed_attr *pa) {
  if (gobject_accepts(g, pa->code)) set_slot(gobject_slot(g, pa->code), OWNER_GOBJECT, g, pa);
}

// Supplies an attribute with no expression and the given value.
static nattr *supply(nattr **slot, uint8_t owner_kind, void *owner, uint8_t code) {
  // The expression is null and from_param zero, so the value is the one initial_value gives. The
  // slot must be empty, or set_slot would report a repeated attribute.
  parsed_attr pa{};
  pa.code = code;
  return set_slot(slot, owner_kind, owner, &pa);
}

static void check_points(nattr **points, uint8_t owner_kind, void *owner, uint8_t kind) {
  if (!*points) supply(points, owner_kind, owner, TOK_POINTS);
  if ((*points)->expr.from_param()) return;
  int32_t n = *owner_npoints(*points);
  if (n > max_points(kind)) parse_message("Warning: Object contains redundant points. Ignoring");
  else if (n < min_points(kind))
    parse_message("Warning: Essential attribute(s) missing - too few points.\nUsing default values");
}

static void level_and_active(nattr **level, nattr **active, uint8_t owner_kind, void *owner) {
  if (!*level) supply(level, owner_kind, owner, TOK_LEVEL);
  if (!*active) supply(active, owner_kind, owner, TOK_ACTIVE);
}

// Call this once, after the last attribute: a setter run later would find the supplied records and
// report a repetition.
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
  if (k == KIND_IMAGE) {
    if (!g->image) {
      supply(&g->image, OWNER_GOBJECT, g, TOK_IMAGE);
      parse_message("Warning: Essential attribute IMAGE missing for the object.\nUsing default image");
    }
  } else if (!g->color) {
    nattr *c = supply(&g->color, OWNER_GOBJECT, g, TOK_COLOR);
    int32_t colour = current_sim ? current_sim->default_color : 0;
    c->value.set_int(colour);
    c->applied.set_int(colour);
    if (!(g->fill && g->image))
      parse_message("Warning: Essential attribute COLOR missing for the object.\nUsing default color");
  }
  if (k == KIND_TEXTOBJ && !g->outtext && !g->outint && !g->outfloat) {
    supply(&g->outtext, OWNER_GOBJECT, g, TOK_OUTTEXT);
    parse_message("Warning: Essential attribute OUTTEXT or OUTINT or OUTFLOAT missing.\n Using default text");
  }
  level_and_active(&g->level, &g->active, OWNER_GOBJECT, g);
}

