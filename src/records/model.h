// The program model: the program instance, declaration scopes, variable and
// constant declarations, parameters and pending references, with the
// lookups by name.
#pragma once

#include <cstdint>

#include "records/objects.h"
#include "records/op.h"

struct vdecl;
struct constdecl;
struct aparam;
struct fdecl;
struct odecl;
struct pending_ref;
struct action;
struct frame;
struct nattr;
struct level_node;
struct pixmap;
struct input_event;
struct builtin_entry;

// The kinds of an object's attribute parameters (0: none).
enum : uint8_t { AP_EXPR = 1, AP_TRANSLATION = 2, AP_POINTS = 4 };

enum : uint8_t { SCOPE_SIM = 0, SCOPE_FUNCTION = 1, SCOPE_OBJECT = 2 };

// The members every scope begins with. `first_param` is a vdecl in a
// function and an aparam in an object declaration, read through params()
// and aparams(), which give none for the other kinds.
#define SCOPE_PREFIX(T)                                                   \
  T *prev, *next;                                                         \
  uint8_t listid;                                                         \
  uint8_t kind;                                                           \
  char *name;                                                             \
  vdecl *vars, *last_local;                                               \
  constdecl *consts, *last_const;                                         \
  void *first_param;                                                      \
  struct scope *parent;                                                   \
  action *body;                                                           \
  vdecl *params() const {                                                 \
    return kind == SCOPE_FUNCTION ? static_cast<vdecl *>(first_param) : nullptr; \
  }                                                                       \
  aparam *aparams() const {                                               \
    return kind == SCOPE_OBJECT ? static_cast<aparam *>(first_param) : nullptr;  \
  }

struct scope {
  SCOPE_PREFIX(scope)
};

struct sim_instance {
  SCOPE_PREFIX(sim_instance)
  char *file_name;
  level_node *levels;
  pixmap *back_buf, *draw_buf;
  struct painter *paint;    // draws into the buffers; grows with them
  int32_t default_color;
  int32_t start_time;
  int32_t sync_time;
  uint8_t sync_set;         // a sync has set sync_time
  uint8_t globals_made;     // every global has its run-time variable
  frame *call_frame, *frame_top, *return_frame;
  frame *clean_frames;      // frames of ended run-form calls, for the next ones
  fdecl *functions;
  odecl *objects;
  pending_ref *pending;
  nattr *watched_attrs, *watched_last;
  nattr *changed_attrs, *changed_last;
  input_event *event_queue, *event_last, *current_event;
  uint8_t first_output_done;
  struct render_index *render;   // the render cycle's changed items, item cells and damage
  struct name_index *names;      // the lookups' index of globals, functions, objects
};

union value8 {
  int32_t i;
  double f;
  char *t;
};

struct fdecl {
  SCOPE_PREFIX(fdecl)
  uint8_t rettype;
  value8 retval;
  vdecl *first_byref;
  struct formal *formals;
  // FORM_RUN: `run` is the body every call runs (`body` is gone); FORM_COPY:
  // each call copies `body`; FORM_UNCHOSEN until the first call after the
  // globals exist.
  uint8_t form;
  uint8_t plain_vars;         // every variable a number without initial value
  uint8_t one_scalar;         // and only one, a parameter: its type
  uint32_t nvars, nformals;
  struct vinst **records;     // FORM_RUN: the variables, formals first
  action *run;
};
enum : uint8_t { FORM_UNCHOSEN = 0, FORM_RUN = 1, FORM_COPY = 2 };

struct odecl {
  SCOPE_PREFIX(odecl)
};

struct aparam {
  aparam *prev, *next;
  uint8_t listid;
  uint8_t kind;  // AP_*
  char *name;
  // What the running object use bound: an expression, or the point list
  // or translations of the use's statement.
  attr_source bound;
  int32_t bound_npoints;
};

struct init_item {
  init_item *prev, *next;
  uint8_t listid;
  init_item *child;
  op *expr;
};

struct vdecl {
  vdecl *prev, *next;
  uint8_t listid;
  uint8_t type;   // VT_INT..VT_TEXT; arrays TYPE_INT_ARRAY..TYPE_TEXT_ARRAY
  uint8_t ndims;
  char *name;
  init_item *init;
  expr_item *dims;
  struct vinst *binding;
  void *elem_binding;
  POOLED(vdecl)
};

struct constdecl {
  constdecl *prev, *next;
  uint8_t listid;
  char *name;
  value8 value;
  uint8_t type;
};

struct formal {
  formal *prev, *next;
  uint8_t listid;
  vdecl *decl;
  uint8_t byref;
};

struct pending_ref {
  pending_ref *prev, *next;
  uint8_t listid;
  char *name;
  char type;      // 'F'
  expr_item *args;
  struct op *op;
  act *call;
};

// The top of the instance stack, or NULL.
extern sim_instance *current_sim;

// Lookups by name: exact comparison, the first match in list order wins.
// Records left without a name by a parse error are passed over.
vdecl *find_var(scope *s, const char *name);     // scope, then each parent
bool is_var(scope *s, const char *name);         // also an object's aparams
constdecl *find_const(scope *s, const char *name);
fdecl *find_function(fdecl *list, const char *name);
fdecl *find_function(sim_instance *s, const char *name);   // its `functions`, indexed
aparam *find_aparam(scope *s, const char *name); // object declarations only
uint8_t aparam_kind(odecl *o, const char *name); // 0 when there is none
odecl *find_object(scope *s, const char *name);  // the parent's objects
bool name_in_use(scope *s, const char *name);

uint8_t var_opcode(const vdecl *v);              // F_*_VAR, F_*_ARRAY, or 0
uint8_t const_opcode(const constdecl *c);        // F_*_CONST, or 0

void add_var(scope *s, vdecl *v);                // globals and locals
void names_free(sim_instance *s);                // the lookups' index (with the model)
void add_param(fdecl *f, vdecl *v, bool byref);

template <class T> scope *as_scope(T *s) { return reinterpret_cast<scope *>(s); }
