// Graphics statements: attribute lists, point lists, translation lists,
// graphic objects, input areas, window blocks and object uses.
#include <cstdlib>
#include <cstring>

#include "base/memory.h"
#include "base/messages.h"
#include "base/list.h"
#include "records/release.h"
#include "parser/attrs.h"
#include "parser/discard.h"
#include "parser/parse.h"

// Parses graphics statements into records with no token push-back: a parse function returns the
// last token it read, so that its caller can go on from there. Attribute names are read with
// next_attr_token and values with next_token, because a word such as "color" is a keyword only to
// the first. parse_attributes fills a parsed_attr for each attribute and hands it to a setter for
// the kind of item being declared. Point and translation lists have their own parsers, which
// object uses share for arguments. After a syntax error the parsers mostly skip to ";" and keep
// what was already linked.
static bool is_attr_word(int tok) {
  switch (tok) {
    case TOK_ACTIVE: case TOK_COLOR: case TOK_DASHES: case TOK_DECIMALS: case TOK_ENDANGLE:
    case TOK_FILL: case TOK_FONT: case TOK_IMAGE: case TOK_LEVEL: case TOK_LINEWIDTH:
    case TOK_OUTFLOAT: case TOK_OUTINT: case TOK_OUTTEXT: case TOK_POINTS: case TOK_SAVEBG:
    case TOK_STARTANGLE: case TOK_TEXTURE: case TOK_TRANSLATION:
      return true;
    default:
      return false;
  }
}

// Lets one attribute loop serve graphic objects, input areas and windows: the item travels as void
// * and the matching set_ wrapper casts it back, so item and setter must be passed as a pair.
typedef void (*setter)(void *item, parsed_attr *a);

// An identifier naming an attribute parameter of kind `kind` of the
// enclosing object declaration; any other name is refused by the caller.
static aparam *param_value(scope *s, int tok, uint8_t kind) {
  // Looks at lex_name, which belongs to the token read last, so this has to run before another
  // token is read.
  if (tok != TOK_IDENT || s->kind != SCOPE_OBJECT) return nullptr;
  aparam *p = find_aparam(s, lex_name);
  return p && p->kind == kind ? p : nullptr;
}

// Reads "= ((x, y), ...)" or "= parameter" after the word "points" and returns the token that
// follows. For "((1,2),(3,4))" two items are linked and npoints ends at 2.
int parse_points(scope *s, parsed_attr *pa) {
  pa->code = TOK_POINTS;
  int tok = next_attr_token();
  if (tok != TOK_ASSIGN) return skip_msg(tok, TOK_SEMI, found(4208));
  tok = next_token();
  if (tok != TOK_LPAREN) {
    if (aparam *p = param_value(s, tok, AP_POINTS)) {
      // The points are not known at this stage, so npoints stays 0 for a parameter.
      pa->expr = source_of(p);
      return next_token();
    }
    return skip_msg(tok, TOK_SEMI, load_message(4209, nullptr));
  }
  point_item *last = nullptr;
  for (;;) {
    tok = next_token();
    if (tok != TOK_LPAREN) return skip_msg(tok, TOK_SEMI, load_message(4209, nullptr));
    point_item *p = alloc_zeroed<point_item>();
    if (last) place_next(last, p);
    else {
      init_list(p);
      // The head goes into pa before its coordinates are parsed, so an error return further down
      // still leaves the items read so far with the caller.
      pa->expr = source_of(p);
    }
    last = p;
    tok = parse_expr(s, TOK_COMMA, &p->x, 1);
    if (tok != TOK_COMMA) return skip_msg(tok, TOK_SEMI, found(4210));
    tok = parse_expr(s, TOK_RPAREN, &p->y, 1);
    if (tok != TOK_RPAREN) return skip_msg(tok, TOK_SEMI, load_message(4211, nullptr));
    tok = next_token();
    // Counted only once both coordinates and the closing parenthesis are read; an unfinished last
    // item is in the list but not in the count.
    pa->npoints++;
    if (tok == TOK_RPAREN) return next_token();
    if (tok != TOK_COMMA) return skip_msg(tok, TOK_SEMI, load_message(4211, nullptr));
  }
}

struct event_word {
  const char *word;
  uint8_t what;  // 1 modifier, 2 button, 3 key
  // Modifier values are distinct bits, to be ORed together; button and key values are plain
  // numbers.
  int32_t value;
};

const event_word event_words[] = {
    {"CtrlMask", 1, 8},    {"ShiftMask", 1, 16}, {"Button1Mask", 1, 1}, {"Button2Mask", 1, 2},
    {"Button3Mask", 1, 4}, {"Button1", 2, 1},    {"Button2", 2, 2},     {"Button3", 2, 3},
    {"Return", 3, 1},      {"BackSpace", 3, 2},  {"Escape", 3, 3},      {"Shift", 3, 4},
    {"Control", 3, 5},     {"Tab", 3, 6},        {"Left", 3, 7},        {"Right", 3, 8},
    {"Up", 3, 9},          {"Down", 3, 10},      {"F1", 3, 11},         {"F2", 3, 12},
    {"F3", 3, 13},         {"F4", 3, 14},        {"F5", 3, 15},         {"F6", 3, 16},
    {"F7", 3, 17},         {"F8", 3, 18},        {"F9", 3, 19},         {"F10", 3, 20},
};

static const event_word *event_word_of(int tok, uint8_t what) {
  // The kind is part of the match, so "Button1" is found as a button and not as a modifier or key.
  // The test on tok comes first because lex_name still holds an older name when the token is no
  // identifier.
  if (tok != TOK_IDENT) return nullptr;
  for (const event_word &w : event_words)
    if (w.what == what && !std::strcmp(w.word, lex_name)) return &w;
  return nullptr;
}

static bool is_word(int tok, const char *w) { return tok == TOK_IDENT && !std::strcmp(lex_name, w); }

// One event of a binding; returns the token after it.
static int parse_event(event_spec *e) {
  int tok = next_token();
  // Modifiers may be repeated in a row: "CtrlMask ShiftMask" gives 8 | 16 = 24. The loop leaves
  // tok at the first word that is no modifier.
  for (const event_word *w; (w = event_word_of(tok, 1)); tok = next_token()) e->mods |= static_cast<uint32_t>(w->value);
  bool release = false;
  if (is_word(tok, "Release")) {
    release = true;
    tok = next_token();
  } else if (is_word(tok, "Press"))
    tok = next_token();
  uint8_t key_type = release ? EV_KEY_RELEASE : EV_KEY_PRESS;
  if (tok == TOK_TEXTCONST) {
    const char *raw = lex_token();  // the character as written in the source
    // The raw token includes its quotes, so "a" written in the source has length 3 and the
    // character at index 1, while an empty constant has length 2 and gives 0. It must be read
    // before next_token, which clears the buffer.
    e->detail = std::strlen(raw) > 2 ? static_cast<uint8_t>(raw[1]) : 0;
    // Only the raw spelling is used, so the converted constant is taken over just to free it.
    std::free(lex_take_text());
    e->type = key_type;
    return next_token();
  }
  if (tok == TOK_IDENT) {
    if (const event_word *b = event_word_of(tok, 2)) {
      e->detail = static_cast<uint8_t>(b->value);
      e->type = release ? EV_BUTTON_RELEASE : EV_BUTTON_PRESS;
    } else if (const event_word *k = event_word_of(tok, 3)) {
      e->key = k->value;
      e->type = key_type;
    } else {
      pmsg(msg(4384, lex_name));
      e->type = key_type;
    }
    return next_token();
  }
  // "|" or ":" straight after the modifiers is accepted without a message. The token is returned
  // unread by this function because the caller's loop tests for exactly these two.
  if (tok != TOK_BITOR && tok != TOK_COLON) pmsg(msg(4384, lex_name ? lex_name : ""));
  return tok;
}

int parse_translation(scope *s, parsed_attr *pa) {
  pa->code = TOK_TRANSLATION;
  int tok = next_attr_token();
  if (tok != TOK_ASSIGN) return skip_msg(tok, TOK_SEMI, found(4208));
  tok = next_token();
  if (tok != TOK_LPAREN) {
    if (aparam *p = param_value(s, tok, AP_TRANSLATION)) {
      pa->expr = source_of(p);
      return next_token();
    }
    pmsg(4212);
    return 1;  // parse_attributes then reports 4218 and skips to ";"
  }
  translation_entry *last = nullptr;
  for (;;) {
    translation_entry *te = alloc_zeroed<translation_entry>();
    if (last) place_next(last, te);
    else {
      init_list(te);
      pa->expr = source_of(te);
    }
    last = te;
    do {
      event_spec *e = alloc_zeroed<event_spec>();
      // Events joined by "|" collect in one entry and share its single action body; ":" ends the
      // group.
      list_push(te->events, e);
      tok = parse_event(e);
    } while (tok == TOK_BITOR);
    if (tok != TOK_COLON) return skip_msg(tok, TOK_SEMI, load_message(4213, nullptr));
    te->body = new_action();
    binding_statement = true;  // an assignment or call here ends at ")"
    tok = parse_statement(s, TOK_RPAREN, next_token(), te->body);
    if (tok == TOK_RPAREN) return next_token();
    if (tok == TOK_EOF) return tok;
    // any other token separates the bindings
  }
}

// attribute { "," attribute } ";" starting at `tok`.
static int parse_attributes(scope *s, void *item, setter set, int tok) {
  for (;;) {
    if (tok == TOK_SEMI) return tok;
    if (is_attr_word(tok)) {
      // Cleared for each attribute, since parse_points only increments npoints and a failed parse
      // may leave expr unset.
      parsed_attr pa{};
      if (tok == TOK_POINTS) tok = parse_points(s, &pa);
      else if (tok == TOK_TRANSLATION) tok = parse_translation(s, &pa);
      else {
        // The token code doubles as the attribute code; the values in lexer.h go up to 90 and so
        // fit a byte.
        pa.code = static_cast<uint8_t>(tok);
        tok = next_attr_token();
        if (tok != TOK_ASSIGN) tok = skip_msg(tok, TOK_SEMI, found(4208));
        else {
          op *o = nullptr;
          tok = parse_expr(s, TOK_COMMA, &o, 1);
          pa.expr = source_of(o);
        }
      }
      set(item, &pa);
      discard_value(pa.expr);  // a refused value
    } else pmsg(found(4385));
    // The comma looks the same to both lexers, but the word after it must come from the attribute
    // lexer. A ";" right after the comma is accepted at the top of the loop.
    if (tok == TOK_COMMA) tok = next_attr_token();
    else if (tok == TOK_SEMI) return tok;
    else return skip_msg(tok, TOK_SEMI, found(4218));
  }
}

static void set_gobject(void *g, parsed_attr *a) { set_gobject_attr(static_cast<gobject *>(g), a); }
static void set_inputarea(void *ia, parsed_attr *a) { set_inputarea_attr(static_cast<inputarea *>(ia), a); }
static void set_window(void *w, parsed_attr *a) { set_window_attr(static_cast<typwin *>(w), a); }

int parse_gobject(scope *s, gobject **list, uint8_t kind) {
  gobject *g = gobject_decl_new(kind);
  int tok = parse_attributes(s, g, set_gobject, next_attr_token());
  // The list pointer is moved to the newest object, so later code finds the last declaration there
  // and not the first.
  if (*list) place_prev2(*list, g);
  else init_list2(g);
  *list = g;
  complete_gobject(g);
  return tok;
}

int parse_inputarea(scope *s, inputarea **list) {
  inputarea *ia = inputarea_decl_new();
  int tok = parse_attributes(s, ia, set_inputarea, next_attr_token());
  list_push(*list, ia);
  complete_inputarea(ia);
  return tok;
}

// The window is completed on every way out, so that no declaration is
// left without its essential attributes.
int parse_window(scope *s, typwin **slot) {
  typwin *w = window_decl_new();
  // The result can be ignored: if the header ran into the end of the file, the next_token below
  // gives TOK_EOF again and the loop is not entered.
  parse_attributes(s, w, set_window, next_attr_token());
  if (*slot) place_prev2(*slot, w);
  else init_list2(w);
  *slot = w;
  int tok = next_token();
  while (tok != TOK_EOF) {
    if (is_gobject_word(tok)) {
      parse_gobject(s, &w->objects, static_cast<uint8_t>(tok));
      tok = next_token();
    } else if (tok == TOK_INPUTAREA) {
      parse_inputarea(s, &w->inputareas);
      tok = next_token();
    } else if (tok == TOK_ENDWINDOW) {
      tok = next_attr_token();
      if (tok != TOK_SEMI) tok = skip_msg(tok, TOK_SEMI, load_message(4219, nullptr));
      break;
    } else if (tok == TOK_LBRACE) {
      pmsg(4116);
      // The brace is returned to the caller, as it cannot be pushed back.
      break;
    } else if (tok == TOK_WINDOW) {
      // A new window before "endwindow" ends this one; the header of the new window is skipped up
      // to its ";".
      tok = parse_skip(TOK_SEMI, load_message(4115, nullptr));
      break;
    } else {
      pmsg(4120);
      while (tok != TOK_SEMI && tok != TOK_EOF) tok = next_attr_token();
      if (tok == TOK_SEMI) tok = next_token();
    }
  }
  complete_window(w);
  return tok;
}

// Builds an ACT_OBJECT action from the name = value arguments after an object's name. The action
// is stored in *slot before any argument is read, so it stays reachable on the error returns.
int parse_object_use(odecl *o, scope *s, act **slot) {
  act *a = alloc_zeroed<act>();
  a->type = ACT_OBJECT;
  a->line = static_cast<int16_t>(lex_line);
  a->target = o;
  *slot = a;
  int tok = next_token();
  while (tok != TOK_SEMI) {
    if (tok != TOK_IDENT) return skip_msg(tok, TOK_SEMI, found(4218));
    obj_arg *arg = alloc_zeroed<obj_arg>();
    // Name and kind both come from lex_name, so they are fetched before the value is parsed, which
    // may read other identifiers. The copy is needed because the identifier table can be freed
    // after the parse.
    arg->name = xstrdup(lex_name);
    arg->kind = aparam_kind(o, lex_name);
    // The args field is typed for expressions, but an ACT_OBJECT action keeps obj_arg records in
    // it, so whoever reads them has to cast back.
    auto *head = reinterpret_cast<obj_arg *>(a->args);
    if (head) place_prev(head, arg);
    else init_list(arg);
    a->args = reinterpret_cast<expr_item *>(arg);
    parsed_attr pa{};
    switch (arg->kind) {
      case AP_EXPR:
        tok = next_attr_token();
        if (tok != TOK_ASSIGN) return skip_msg(tok, TOK_SEMI, found(4208));
        {
          op *v = nullptr;
          tok = parse_expr(s, TOK_COMMA, &v, 1);
          arg->value = source_of(v);
        }
        break;
      case AP_TRANSLATION:
      case AP_POINTS:
        // Both functions read the "=" themselves, so it must not be consumed here as in the
        // AP_EXPR case.
        tok = arg->kind == AP_TRANSLATION ? parse_translation(s, &pa) : parse_points(s, &pa);
        arg->value = pa.expr;
        arg->npoints = pa.npoints;
        break;
      default:
        // For any other kind tok is still the argument's name, so the separator test below reports
        // 4218 and skips to ";".
        break;
    }
    if (tok == TOK_COMMA) tok = next_token();
    else if (tok != TOK_SEMI) return skip_msg(tok, TOK_SEMI, found(4218));
  }
  return tok;
}
