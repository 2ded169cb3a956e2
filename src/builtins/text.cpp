// Text built-ins: comparison, length, character access, appending into a
// variable, conversions between numbers and text, and sprintf.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "builtins/format.h"
#include "builtins/library.h"
#include "base/memory.h"
#include "base/messages.h"
#include "engine/eval.h"
#include "engine/vinst.h"

// The routines that evaluate their arguments directly, unchecked.
static char *text_of(expr_item *it) { return it && it->expr ? t_calc_dup(it->expr) : nullptr; }
static int32_t int_of(expr_item *it) { return it && it->expr ? calculate(it->expr) : -1; }
static expr_item *second(expr_item *a) { return a ? a->next : nullptr; }

static int sign(int c) { return c < 0 ? -1 : c > 0; }

// A text literal or text variable yields a copy of a text that is already
// there; where nothing can change that text before it is used, it is read
// in place instead of copied and freed.
static bool in_place(expr_item *it) {
  return it && it->expr && (it->expr->flag == F_TEXT_LIT || it->expr->flag == F_TEXT_VAR);
}
static const char *text_here(expr_item *it) {
  op *o = it->expr;
  return o->flag == F_TEXT_LIT ? o->left.t : static_cast<vinst *>(o->left.p)->value.t;
}

// The text of an argument, in place or as a copy that `owned` keeps.
struct text_arg {
  const char *t;
  char *owned;
  explicit text_arg(expr_item *it, bool here)
      : t(nullptr), owned(nullptr) {
    if (here) t = text_here(it);
    else t = owned = text_of(it);
  }
  ~text_arg() { std::free(owned); }
};

// Arguments in order: a, b, then the count when `limited`.
static int32_t compare(expr_item *a, bool limited, bool fold) {
  // In place only when neither argument runs code that could change the other.
  bool here = !limited && in_place(a) && in_place(second(a));
  text_arg xa(a, here), ya(second(a), here);
  const char *x = xa.t, *y = ya.t;
  size_t limit = SIZE_MAX;
  if (limited) {
    int32_t n = int_of(second(second(a)));
    limit = n > 0 ? static_cast<size_t>(n) : 0;
  }
  const unsigned char *p = reinterpret_cast<const unsigned char *>(x ? x : "");
  const unsigned char *q = reinterpret_cast<const unsigned char *>(y ? y : "");
  int c = 0;
  for (size_t i = 0; i < limit; i++) {
    int u = p[i], v = q[i];
    if (fold) {
      if (u >= 'A' && u <= 'Z') u += 'a' - 'A';
      if (v >= 'A' && v <= 'Z') v += 'a' - 'A';
    }
    if (u != v || !u) {
      c = sign(u - v);
      break;
    }
  }
  return c;
}

int32_t bi_strcmp(expr_item *a) { return compare(a, false, false); }
int32_t bi_stricmp(expr_item *a) { return compare(a, false, true); }
int32_t bi_strncmp(expr_item *a) { return compare(a, true, false); }

// The length of an argument's text: a text variable keeps it beside its
// text from the first time it is asked (or strcat grew it) until the next
// store, so reading a long text character by character costs no strlen each.
static size_t length_of(expr_item *it, const char *t) {
  if (!t) return 0;
  if (it->expr->flag != F_TEXT_VAR) return std::strlen(t);
  vinst *v = static_cast<vinst *>(it->expr->left.p);
  if (!v->text_room) {
    size_t n = std::strlen(t);
    if (n >= UINT32_MAX) return n;
    v->text_len = static_cast<uint32_t>(n);
    v->text_room = static_cast<uint32_t>(n + 1);   // the block holds at least the text
  }
  return v->text_len;
}

int32_t bi_strlen(expr_item *a) {
  bool here = in_place(a);
  text_arg ta(a, here);
  size_t n = here ? length_of(a, ta.t) : ta.t ? std::strlen(ta.t) : 0;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t bi_strgetchar(expr_item *a) {
  int32_t pos = int_of(second(a));
  bool here = in_place(a);
  text_arg ta(a, here);
  const char *t = ta.t;
  int32_t c = -1;
  if (t && pos >= 0 && static_cast<size_t>(pos) < (here ? length_of(a, t) : std::strlen(t)))
    c = static_cast<signed char>(t[pos]);
  return c;
}

static bool text_destination(expr_item *v) {
  return v && v->expr && (v->expr->flag == F_TEXT_VAR || v->expr->flag == F_TEXT_ARRAY);
}

// Appends in the variable's own block, which keeps spare room that grows
// geometrically, so that building a text piece by piece costs time in
// proportion to what is appended. The tail may be the variable's text itself.
static void append(vinst *v, const char *tail) {
  char *t = v->value.t;
  size_t n = v->text_room ? v->text_len : std::strlen(t), m = std::strlen(tail);
  size_t need = n + m + 1;
  if (need > v->text_room) {
    // The first append sizes the block exactly; only a text that goes on
    // growing is given room.
    size_t room = v->text_room ? need + need / 2 : need;
    bool self = tail == t;
    t = static_cast<char *>(xrealloc(t, room));
    if (self) tail = t;
    v->value.t = t;
    v->text_room = room <= UINT32_MAX ? static_cast<uint32_t>(room) : 0;
  }
  std::memmove(t + n, tail, m);
  t[n + m] = 0;
  v->text_len = static_cast<uint32_t>(n + m);
  mark_dependents(v);
}

int32_t bi_strcat(expr_item *a) {
  if (!a) {
    report_line(nullptr, load_message(4193, nullptr));
    return 0;
  }
  if (!text_destination(a)) {
    report_line(a, load_message(4194, nullptr));
    return 0;
  }
  expr_item *b = a->next;
  if (!b || !b->expr) {
    report_line(a, load_message(4195, nullptr));
    return 1;
  }
  // The tail is evaluated first. A variable destination is then read with
  // no code run in between, so both can be read in place; an element
  // destination evaluates its indexes, which could change the tail.
  bool plain = a->expr->flag == F_TEXT_VAR;
  char byte[2] = {0, 0};
  const char *tail;
  char *tail_owned = nullptr;
  if (b->expr->vtype == VT_INT) {
    byte[0] = static_cast<char>(calculate(b->expr) % 256);
    tail = byte;
  } else if (b->expr->vtype == VT_TEXT) {
    if (plain && in_place(b)) tail = text_here(b);
    else tail = tail_owned = t_calc_dup(b->expr);
  } else {
    report_line(b, load_message(4196, nullptr));
    return 1;
  }
  text_arg head(a, plain);
  if (!head.t || !tail) {
    report_line(a, load_message(4197, nullptr));
    std::free(tail_owned);
    return 0;
  }
  if (plain) append(static_cast<vinst *>(a->expr->left.p), tail);
  else {
    size_t n = std::strlen(head.t), m = std::strlen(tail);
    char *joined = static_cast<char *>(xmalloc(n + m + 1));
    std::memcpy(joined, head.t, n);
    std::memcpy(joined + n, tail, m);
    store_arg_text(a, joined);
  }
  std::free(tail_owned);
  return 1;
}

static char *decimal_text(int32_t i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", i);
  return xstrdup(buf);
}

int32_t bi_int2text(expr_item *a) {
  expr_item *i = second(a);
  if (!i || !i->expr || i->expr->vtype != VT_INT) {
    report_line(i, load_message(4198, nullptr));
    return 0;
  }
  char *old = text_of(a);
  if (!old) {
    report_line(a, load_message(4199, nullptr));
    return 0;
  }
  std::free(old);
  store_arg_text(a, decimal_text(calculate(i->expr)));
  return 1;
}

char *bi_intAsText(expr_item *a) {
  int32_t i = arg_int(&a, 1, "intAsText");
  args_done(a, 1, "intAsText");
  return decimal_text(i);
}

// strtol's reading, clamped to 32 bits as the platform's long is.
static int32_t read_int(const char *t, int base) {
  errno = 0;
  long long v = std::strtoll(t, nullptr, base);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t bi_textAsInt(expr_item *a) {
  char *t = arg_text(&a, 1, "textAsInt");
  args_done(a, 1, "textAsInt");
  int32_t v = t ? read_int(t, 0) : 0;
  std::free(t);
  return v;
}

// getInt and text2int are one routine; its messages name text2int.
int32_t bi_text2int(expr_item *a) {
  char *t = arg_text(&a, 1, "text2int");
  args_done(a, 1, "text2int");
  int32_t v = 0;
  if (t) {
    char head[81];
    std::strncpy(head, t, 80);
    head[80] = 0;
    v = read_int(head, 10);
  }
  std::free(t);
  return v;
}

// Only a decimal number with an optional exponent: no hexadecimal, no
// infinities, no NaN.
double bi_getFloat(expr_item *a) {
  char *t = arg_text(&a, 1, "getFloat");
  args_done(a, 1, "getFloat");
  if (!t) return 0.0;
  const char *p = t;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
  const char *start = p;
  if (*p == '+' || *p == '-') p++;
  size_t digits = std::strspn(p, "0123456789");
  p += digits;
  if (*p == '.') {
    size_t frac = std::strspn(p + 1, "0123456789");
    digits += frac;
    p += 1 + frac;
  }
  double v = 0.0;
  if (digits) {
    if (*p == 'e' || *p == 'E') {
      const char *e = p + 1;
      if (*e == '+' || *e == '-') e++;
      size_t n = std::strspn(e, "0123456789");
      if (n) p = e + n;
    }
    std::string number(start, p);
    v = std::strtod(number.c_str(), nullptr);
  }
  std::free(t);
  return v;
}

// sprintf's values: the arguments from position 2 on, through the argument
// routines. `pos` moves with the cursor, which stays on a rejected argument.
struct call_source : fmt_source {
  expr_item *cursor;
  int pos;
};

static call_source *cs(fmt_source *s) { return static_cast<call_source *>(s); }

static void moved(call_source *s, expr_item *before) {
  if (s->cursor != before) s->pos++;
}

static int32_t next_int(fmt_source *s) {
  expr_item *before = cs(s)->cursor;
  int32_t v = arg_int(&cs(s)->cursor, cs(s)->pos, "sprintf");
  moved(cs(s), before);
  return v;
}

static double next_float(fmt_source *s) {
  expr_item *before = cs(s)->cursor;
  double v = arg_float(&cs(s)->cursor, cs(s)->pos, "sprintf");
  moved(cs(s), before);
  return v;
}

static char *next_text(fmt_source *s) {
  expr_item *before = cs(s)->cursor;
  char *v = arg_text(&cs(s)->cursor, cs(s)->pos, "sprintf");
  moved(cs(s), before);
  return v;
}

static int store_count(fmt_source *s, int32_t n) {
  call_source *c = cs(s);
  if (!c->cursor) {
    report(MSG_ERROR, msg(4338, "sprintf", c->pos));
    return 0;
  }
  store_arg_int(c->cursor, n);
  c->cursor = c->cursor->next;
  c->pos++;
  return 1;
}

char *bi_sprintf(expr_item *a) {
  // A literal format (the usual case) cannot change while the values are
  // evaluated, so it is read in place.
  char *owned = nullptr;
  const char *format;
  if (in_place(a) && a->expr->flag == F_TEXT_LIT) {
    format = text_here(a);
    a = a->next;
  } else {
    format = owned = arg_text(&a, 1, "sprintf");
  }
  if (!format) return xstrdup("");
  call_source src;
  src.next_int = next_int;
  src.next_float = next_float;
  src.next_text = next_text;
  src.store_count = store_count;
  src.cursor = a;
  src.pos = 2;
  std::string out = vesk_format(format, &src);
  std::free(owned);
  return xstrdup(out.c_str());
}
