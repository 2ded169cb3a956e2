// Graphic items and their attributes: the records of windows, graphic
// objects and input areas (one layout for declarations and live items), the
// attribute record, the parse records handed to the setters, the three
// setters with their acceptance rules, and the completion of a declaration.
#pragma once

#include <cstdint>

#include "base/rect.h"
#include "records/op.h"

struct frame;
struct level_node;
struct region;
struct action;
struct aparam;
struct vinst;
struct typwin;
struct gobject;
struct inputarea;
struct point_item;
struct translation_entry;
struct dash_entry;
struct pixmap;
struct picture;
struct text_layout;

// Item kinds and attribute codes are the token codes of their keywords (the
// lexer checks that they agree).
enum : uint8_t {
  KIND_ARC = 5, KIND_BOX = 13, KIND_IMAGE = 42, KIND_INPUTAREA = 43,
  KIND_LINE = 49, KIND_POINT = 65, KIND_POLYGON = 67, KIND_TEXTOBJ = 81,
  KIND_WINDOW = 90,
};
enum : uint8_t {
  ATTR_ACTIVE = 1, ATTR_COLOR = 17, ATTR_DASHES = 19, ATTR_DECIMALS = 20,
  ATTR_ENDANGLE = 28, ATTR_FILL = 33, ATTR_FONT = 34, ATTR_IMAGE = 42,
  ATTR_LEVEL = 48, ATTR_LINEWIDTH = 50, ATTR_OUTFLOAT = 61, ATTR_OUTINT = 62,
  ATTR_OUTTEXT = 63, ATTR_POINTS = 66, ATTR_SAVEBG = 74, ATTR_STARTANGLE = 76,
  ATTR_TEXTURE = 82, ATTR_TRANSLATION = 83,
};
enum : uint8_t { OWNER_WINDOW = 0, OWNER_GOBJECT = 1, OWNER_INPUTAREA = 2 };

// Redraw classes, the `status` of a window or graphic object: what the next
// render cycle does with it. Marking only ever raises the class.
enum : int8_t {
  REDRAW_NONE = 0,       // unchanged
  REDRAW_IN_PLACE = 1,   // draw again where it is
  REDRAW_RESTORE = 2,    // restore the background under it, then draw
  REDRAW_EXTENT = 3,     // compute the extent again and draw
  REDRAW_MOVE = 4,       // restore the old extent, compute it again, draw
  REDRAW_TEXT = 5,       // lay the text out again, then as REDRAW_EXTENT
  REDRAW_TEXT_MOVE = 6,  // restore the old extent, then as REDRAW_TEXT
};

int min_points(uint8_t kind);
int max_points(uint8_t kind);

// One variable read by an attribute's expression: the variable (NULL once
// it is freed) and the index of the attribute's entry in its dependents.
struct dependency {
  dependency *prev, *next;
  uint8_t listid;
  int32_t watcher;
  vinst *var;
};


// What a point-list attribute parameter reference holds in a run-time tree:
// the bound pairs, instantiated.
struct point_list_ref {
  int32_t npoints;
  op **pairs;           // x0, y0, x1, y1, ...
};

// What an attribute is made from, tagged with what it holds, so that no
// reader has to tell it from other fields: an expression; the point pairs
// of a declaration or a live item (x0, y0, x1, y1, ...; the owner keeps the
// count); the parser's point list; a translation list; or an attribute
// parameter of the enclosing object, which a use binds. A reader asks for
// what it expects and gets NULL from a source that holds something else.
enum : uint8_t { SRC_NONE, SRC_EXPR, SRC_PAIRS, SRC_POINT_LIST, SRC_TRANSLATIONS, SRC_PARAM };
struct attr_source {
  uint8_t tag;   // SRC_*
  void *p;
  op *expr() const { return tag == SRC_EXPR ? static_cast<op *>(p) : nullptr; }
  op **pairs() const { return tag == SRC_PAIRS ? static_cast<op **>(p) : nullptr; }
  point_item *point_list() const {
    return tag == SRC_POINT_LIST ? static_cast<point_item *>(p) : nullptr;
  }
  translation_entry *translations() const {
    return tag == SRC_TRANSLATIONS ? static_cast<translation_entry *>(p) : nullptr;
  }
  aparam *param() const { return tag == SRC_PARAM ? static_cast<aparam *>(p) : nullptr; }
  bool from_param() const { return tag == SRC_PARAM; }
};
inline attr_source source_of(op *o) { return {SRC_EXPR, o}; }
inline attr_source source_of(op **pairs) { return {SRC_PAIRS, pairs}; }
inline attr_source source_of(point_item *p) { return {SRC_POINT_LIST, p}; }
inline attr_source source_of(translation_entry *t) { return {SRC_TRANSLATIONS, t}; }
inline attr_source source_of(aparam *p) { return {SRC_PARAM, p}; }
// Frees what the source owns (a parameter it only names); `npoints` counts
// the pairs.
void source_free(attr_source s, int32_t npoints);

// An attribute's value, tagged with what it holds: an int, a double, an
// owned text, or the evaluated point pairs (2 ints per point; the owner
// keeps the count). A reader asks for what it expects and gets 0 or NULL
// from a value that holds something else; a store sets the tag.
enum : uint8_t { VAL_NONE, VAL_INT, VAL_FLOAT, VAL_TEXT, VAL_POINTS };
struct attr_value {
  uint8_t tag;   // VAL_*
  union {
    int32_t i;
    double f;
    char *t;
    int32_t *points;
  } u;
  int32_t i() const { return tag == VAL_INT ? u.i : 0; }
  double f() const { return tag == VAL_FLOAT ? u.f : 0.0; }
  char *t() const { return tag == VAL_TEXT ? u.t : nullptr; }
  int32_t *points() const { return tag == VAL_POINTS ? u.points : nullptr; }
  void set_int(int32_t v) { tag = VAL_INT, u.i = v; }
  void set_float(double v) { tag = VAL_FLOAT, u.f = v; }
  void set_text(char *v) { tag = VAL_TEXT, u.t = v; }   // takes the text over
  void set_points(int32_t *v) { tag = VAL_POINTS, u.points = v; }
};

// What the drawing uses of an attribute, tagged in the same way: an int, a
// level node, a dash_table entry, a texture_table mask, a held picture, a
// textobj's text_layout, or the points last seen by the renderer.
enum : uint8_t {
  APPLIED_NONE, APPLIED_INT, APPLIED_LEVEL, APPLIED_DASH, APPLIED_TEXTURE, APPLIED_IMAGE,
  APPLIED_LAYOUT, APPLIED_POINTS,
};
struct attr_applied {
  uint8_t tag;   // APPLIED_*
  union {
    int32_t i;
    level_node *level;
    const dash_entry *dash;
    const pixmap *texture;
    picture *image;
    text_layout *layout;
    int32_t *points;
  } u;
  int32_t i() const { return tag == APPLIED_INT ? u.i : 0; }
  level_node *level() const { return tag == APPLIED_LEVEL ? u.level : nullptr; }
  const dash_entry *dash() const { return tag == APPLIED_DASH ? u.dash : nullptr; }
  const pixmap *texture() const { return tag == APPLIED_TEXTURE ? u.texture : nullptr; }
  picture *image() const { return tag == APPLIED_IMAGE ? u.image : nullptr; }
  text_layout *layout() const { return tag == APPLIED_LAYOUT ? u.layout : nullptr; }
  int32_t *points() const { return tag == APPLIED_POINTS ? u.points : nullptr; }
  void set_int(int32_t v) { tag = APPLIED_INT, u.i = v; }
  void set_level(level_node *v) { tag = APPLIED_LEVEL, u.level = v; }
  void set_dash(const dash_entry *v) { tag = APPLIED_DASH, u.dash = v; }
  void set_texture(const pixmap *v) { tag = APPLIED_TEXTURE, u.texture = v; }
  void set_image(picture *v) { tag = APPLIED_IMAGE, u.image = v; }
  void set_layout(text_layout *v) { tag = APPLIED_LAYOUT, u.layout = v; }
  void set_points(int32_t *v) { tag = APPLIED_POINTS, u.points = v; }
};

// The attribute record. `code` is the attribute token's code.
struct nattr {
  nattr *prev, *next;   // watched_attrs or changed_attrs
  uint8_t listid;
  uint8_t owner_kind;   // OWNER_*
  uint8_t evaluated;
  uint8_t code;
  uint8_t watched;      // queued on watched_attrs (has a call), not changed_attrs
  void *owner;          // the item, of owner_kind: read through the accessors
  attr_value value;     // the current value
  attr_applied applied; // what the drawing uses
  attr_source expr;     // an expression, pairs, translations or a parameter
  typwin *window() const {
    return owner_kind == OWNER_WINDOW ? static_cast<typwin *>(owner) : nullptr;
  }
  gobject *object() const {
    return owner_kind == OWNER_GOBJECT ? static_cast<gobject *>(owner) : nullptr;
  }
  inputarea *area() const {
    return owner_kind == OWNER_INPUTAREA ? static_cast<inputarea *>(owner) : nullptr;
  }
  dependency *depends;
};

// Windows (kind 90). Declarations hold their objects and input areas.
struct typwin {
  typwin *prev, *next;     // a level's window list (live)
  uint8_t listid;
  typwin *prev2, *next2;   // declaration list, or the frame's window list
  uint8_t listid2;
  char kind;
  uint8_t spare;           // copied to the live record, unused
  uint8_t is_decl;
  int32_t npoints;
  struct frame *frame;
  nattr *points;
  int32_t status;          // REDRAW_*
  uint8_t is_static, visible;
  rect extent;
  nattr *active, *savebackground, *level;
  struct level_node *node; // the level node listing it (live, while listed)
  uint64_t level_seq;      // when it joined that node (later: nearer the front)
  uint32_t render_slot;    // its entry in the render cycle's item index, or 0
  gobject *objects;        // second link set
  inputarea *inputareas;   // first link set in declarations
  struct level_node *levels;  // live only: the window's own level list
};

struct gobject {
  gobject *prev, *next;
  uint8_t listid;
  gobject *prev2, *next2;
  uint8_t listid2;
  char kind;
  uint8_t spare;
  uint8_t is_decl;
  int32_t npoints;
  struct frame *frame;
  nattr *points;
  int8_t status;           // REDRAW_*
  uint8_t is_static, visible;
  rect extent;
  typwin *window;          // live parent window, or none
  nattr *active, *savebackground, *level, *color, *dashes, *linewidth, *fill,
      *image, *texture, *startangle, *endangle, *font, *decimals, *outint,
      *outfloat, *outtext;
  struct level_node *node;
  uint64_t level_seq;
  uint32_t render_slot;
};

struct inputarea {
  inputarea *prev, *next;
  uint8_t listid;
  inputarea *prev2, *next2;
  uint8_t listid2;
  char kind;
  uint8_t spare;
  uint8_t is_decl;
  int32_t npoints;
  struct frame *frame;
  nattr *points;
  typwin *window;
  struct region *region;
  nattr *level, *active, *translation;
  struct level_node *node;
  uint64_t level_seq;
};

// The slot of attribute `code` in an object, or NULL when objects have none.
nattr **gobject_slot(gobject *g, uint8_t code);
// The point count of the item that owns `a`.
int32_t *owner_npoints(nattr *a);

// The applied integer of an attribute, or `fallback` when the item has none.
inline int32_t applied_or(const nattr *a, int32_t fallback) { return a ? a->applied.i() : fallback; }
// The attribute that holds an object's text: outtext, outint or outfloat.
inline nattr *text_attr(const gobject *g) {
  return g->outtext ? g->outtext : g->outint ? g->outint : g->outfloat;
}
// Frees the expressions of n points, x and y each, and their array.
void pairs_free(op **pairs, int32_t n);

// Parse records.

// What the parser hands to a setter; freed by the parser after the call.
// `expr` is empty when the value could not be parsed.
struct parsed_attr {
  uint8_t code;
  attr_source expr;  // an expression, a point list, translations or an aparam
  int32_t npoints;
};

struct point_item {
  point_item *prev, *next;
  uint8_t listid;
  op *x, *y;
};

// Event types of event_spec and input_event.
enum : uint8_t {
  EV_BUTTON_PRESS = 0, EV_BUTTON_RELEASE = 1, EV_KEY_PRESS = 3, EV_KEY_RELEASE = 4,
};

struct event_spec {
  event_spec *prev, *next;
  uint8_t listid;
  uint8_t type;
  uint8_t detail;    // button number or key character
  int32_t key;       // named key code 1..20, else 0
  uint32_t mods;     // modifier mask
};

struct translation_entry {
  translation_entry *prev, *next;
  uint8_t listid;
  event_spec *events;   // newest first
  action *body;         // the statement after the colon
};

// One attribute argument of an object use (act.type 128), newest first.
struct obj_arg {
  obj_arg *prev, *next;
  uint8_t listid;
  uint8_t kind;         // the aparam kind (AP_*), or 0
  char *name;
  attr_source value;    // an expression, a point list, translations or an aparam
  int32_t npoints;
  uint8_t borrowed;     // run-time copies share the statement's value
};

// Declarations (is_decl 1), allocated zeroed.
typwin *window_decl_new();
gobject *gobject_decl_new(uint8_t kind);
inputarea *inputarea_decl_new();

// Freeing parse records and declarations.
void point_list_free(point_item *p);
void translation_list_free(translation_entry *t);
void nattr_decl_free(nattr *a);
void window_decl_free(typwin *w);     // with its object and input-area lists
void gobject_decl_free(gobject *g);
void inputarea_decl_free(inputarea *ia);
