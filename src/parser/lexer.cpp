// The lexer: both token functions over one character source (the program
// file or a text in memory), the identifier table, number and text
// constants, comments and the line count.
#include "parser/lexer.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "base/hash.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/run_state.h"

// Turns characters into tokens for the code and attribute lexers, which share lex and differ in
// keyword table, text constant rules and a few operators. Characters come through get, which also
// appends them to the token buffer, and unget takes one back out of both, so the buffer holds the
// exact spelling of the current token. Names, numbers and texts are left in this state beside the
// returned code. A source must be chosen with lex_from_file or lex_from_text first; as initialised
// here, input reads as ended. Messages are counted in parse_message, and at the limit lex gives
// only TOK_EOF.
lex_state lexer = {nullptr, 0, nullptr, 0, 0.0, nullptr, nullptr, nullptr, -1, 0};

namespace {

// A growing zero-terminated buffer: 64 bytes, doubling.
struct buffer {
  char *p = nullptr;
  size_t len = 0, cap = 0;
  void add(char c) {
    // Room is needed for the character and the terminating zero: the 64th character finds len 63,
    // and 65 > 64 doubles the buffer to 128.
    if (len + 2 > cap) {
      cap = cap ? cap * 2 : 64;
      p = static_cast<char *>(xrealloc(p, cap));
    }
    p[len++] = c;
    p[len] = 0;
  }
  void drop() {
    if (len) p[--len] = 0;
  }
  void clear() {
    len = 0;
    // The memory is kept for the next token. p stays null until the first add, which is why
    // readers of the buffers test it.
    if (p) p[0] = 0;
  }
  void release() {
    std::free(p);
    p = nullptr;
    len = cap = 0;
  }
};

buffer token, textbuf;

// These are references into lexer, so assigning the whole structure in lex_restore switches the
// character source as well.
FILE *&src_file = lexer.src_file;
const char *&src_text = lexer.src_text;
long &src_pos = lexer.src_pos, &src_len = lexer.src_len;  // text mode while src_pos >= 0

int raw_read() {
  for (;;) {
    int c;
    if (src_pos >= 0) {
      // The cast keeps bytes from 0x80 up positive, so that none is taken for the -1 that marks
      // the end.
      c = src_pos < src_len ? static_cast<unsigned char>(src_text[src_pos]) : -1;
      // The position moves on even at the end, so that unget can step back after a -1 just as
      // after a character.
      src_pos++;
    } else {
      c = src_file ? std::getc(src_file) : EOF;
      if (c == EOF) c = -1;
    }
    // Zero bytes are dropped, since one inside a token would end it early for strcmp and strtod.
    if (c != 0) return c;
  }
}

int get() {
  int c = raw_read();
  if (c >= 0) token.add(static_cast<char>(c));
  return c;
}

// Gives back the character read last, and one at most, as ungetc promises no more. An end of input
// is passed too, so callers need not test for it.
void unget(int c) {
  if (src_pos >= 0) src_pos--;
  else if (c >= 0 && src_file) std::ungetc(c, src_file);
  if (c >= 0) token.drop();
}

// The identifier table: chains of names in buckets hashed over every byte,
// the buckets doubled when the names outnumber them twice, so that a lookup
// stays short however many names a program has.
struct ident {
  ident *link;
  // Kept so that growing the table need not hash the names again.
  size_t hash;
  char name[1];
};
constexpr size_t BUCKETS = 521;   // the first size
static ident **table;
static size_t nbuckets, nnames;

static void table_grow() {
  // The sizes run 521, 1043, 2087 and so on. Entries are relinked and not copied, so name pointers
  // handed out earlier stay valid.
  size_t n = nbuckets ? 2 * nbuckets + 1 : BUCKETS;
  ident **t = static_cast<ident **>(xmalloc(n * sizeof *t));
  for (size_t i = 0; i < nbuckets; i++)
    while (ident *e = table[i]) {
      table[i] = e->link;
      e->link = t[e->hash % n];
      t[e->hash % n] = e;
    }
  std::free(table);
  table = t;
  nbuckets = n;
}

// Returns the one stored copy of a name, which lives until lex_names_free. The n bytes of s must
// be followed by a zero and contain none, since the comparison uses strcmp and the copy takes n +
// 1 bytes.
const char *intern(const char *s, size_t n) {
  // With no table yet this reads 0 >= 0, so the first name creates it. It has to come before the
  // bucket is chosen, because growing moves entries to other buckets.
  if (nnames >= 2 * nbuckets) table_grow();
  size_t h = name_hash(s, n);
  ident **at = &table[h % nbuckets];
  for (; *at; at = &(*at)->link)
    if ((*at)->hash == h && !std::strcmp((*at)->name, s)) return (*at)->name;
  // The one byte of name in the structure leaves room for the terminating zero.
  ident *e = static_cast<ident *>(xmalloc(sizeof(ident) + n));
  e->link = nullptr;
  e->hash = h;
  std::memcpy(e->name, s, n + 1);
  *at = e;
  nnames++;
  return e->name;
}

struct keyword {
  const char *word;
  int code;
};

// Words and signs can share a code: "begin" and "{" are the same token to the parser, as are "and"
// and "&&". The null entry ends the search in word.
const keyword code_words[] = {
    {"and", TOK_AND}, {"arc", TOK_ARC}, {"begin", TOK_LBRACE}, {"box", TOK_BOX},
    {"break", TOK_BREAK}, {"case", TOK_CASE}, {"const", TOK_CONST},
    {"default", TOK_DEFAULT}, {"else", TOK_ELSE}, {"end", TOK_RBRACE},
    {"endwindow", TOK_ENDWINDOW}, {"float", TOK_FLOAT}, {"for", TOK_FOR},
    {"if", TOK_IF}, {"image", TOK_IMAGE}, {"inputarea", TOK_INPUTAREA},
    {"int", TOK_INT}, {"line", TOK_LINE}, {"object", TOK_OBJECT}, {"or", TOK_OR},
    {"point", TOK_POINT}, {"polygon", TOK_POLYGON}, {"ref", TOK_REF},
    {"return", TOK_RETURN}, {"switch", TOK_SWITCH}, {"text", TOK_TEXT},
    {"textobj", TOK_TEXTOBJ}, {"while", TOK_WHILE}, {"window", TOK_WINDOW},
    {nullptr, 0}};

// Short and long spellings give the same code. These words are reserved only in the attribute
// lexer, so code may use a name such as "color" for a variable.
const keyword attr_words[] = {
    {"act", TOK_ACTIVE}, {"active", TOK_ACTIVE}, {"col", TOK_COLOR},
    {"color", TOK_COLOR}, {"dashes", TOK_DASHES}, {"dsh", TOK_DASHES},
    {"dec", TOK_DECIMALS}, {"decimals", TOK_DECIMALS}, {"ea", TOK_ENDANGLE},
    {"endangle", TOK_ENDANGLE}, {"f", TOK_FILL}, {"fill", TOK_FILL},
    {"font", TOK_FONT}, {"fn", TOK_FONT}, {"img", TOK_IMAGE}, {"image", TOK_IMAGE},
    {"lev", TOK_LEVEL}, {"level", TOK_LEVEL}, {"linewidth", TOK_LINEWIDTH},
    {"lw", TOK_LINEWIDTH}, {"of", TOK_OUTFLOAT}, {"outfloat", TOK_OUTFLOAT},
    {"oi", TOK_OUTINT}, {"outint", TOK_OUTINT}, {"ot", TOK_OUTTEXT},
    {"outtext", TOK_OUTTEXT}, {"points", TOK_POINTS},
    {"savebackground", TOK_SAVEBG}, {"sb", TOK_SAVEBG}, {"sa", TOK_STARTANGLE},
    {"startangle", TOK_STARTANGLE}, {"tex", TOK_TEXTURE}, {"texture", TOK_TEXTURE},
    {"translation", TOK_TRANSLATION}, {"tr", TOK_TRANSLATION}, {nullptr, 0}};

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int word(int c, const keyword *words) {
  while (is_letter(c) || is_digit(c) || c == '_') c = get();
  // The character after the word must leave the buffer before the comparison. lex_name changes
  // only for an identifier; a keyword leaves the previous name in place.
  unget(c);
  for (const keyword *k = words; k->word; k++)
    if (!std::strcmp(k->word, token.p)) return k->code;
  lex_name = intern(token.p, token.len);
  return TOK_IDENT;
}

// Integer constants are taken modulo 2^32: digits beyond the 32-bit range
// wrap, so 0xFFFFFFFF is -1 and 4294967296 is 0.
int32_t wrap_digits(const char *s, unsigned base) {
  uint32_t v = 0;
  for (;; s++) {
    unsigned d;
    if (is_digit(*s)) d = *s - '0';
    else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
    else break;
    // Stops at a digit the base does not have, so "018" in base 8 gives 1.
    if (d >= base) break;
    v = v * base + d;
  }
  return static_cast<int32_t>(v);
}

// Chooses the base by prefix: "0x1F" gives 31 and "017" gives 15.
int int_const(const char *s) {
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) lex_int = wrap_digits(s + 2, 16);
  else if (s[0] == '0') lex_int = wrap_digits(s, 8);
  else lex_int = wrap_digits(s, 10);
  return TOK_INTCONST;
}

// The conversion ignores the process locale: the decimal point is ".".
int float_const(int c) {
  if (c == '.') {
    c = get();
    while (is_digit(c)) c = get();
  }
  if (c == 'e' || c == 'E') {
    c = get();
    if (c == '+') c = get();
    while (is_digit(c)) c = get();
  }
  unget(c);
  // Created once, at the first floating-point constant; if that fails, the plain strtod is used.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  lex_float = c_locale ? strtod_l(token.p, nullptr, c_locale) : std::strtod(token.p, nullptr);
  return TOK_FLOATCONST;
}

int decimal(int c) {
  while (is_digit(c)) c = get();
  if (c == '.' || c == 'e' || c == 'E') return float_const(c);
  unget(c);
  lex_int = wrap_digits(token.p, 10);
  return TOK_INTCONST;
}

void set_text() {
  // Ownership passes only through lex_take_text, so a text still here belongs to the lexer.
  std::free(lex_text);  // a constant nobody took
  lex_text = xstrndup(textbuf.p ? textbuf.p : "", textbuf.len);
}

int code_text() {
  textbuf.clear();
  bool escape = false;
  for (;;) {
    int c = get();
    if (c < 0) break;
    if (c == '\n') lex_line++;
    // The backslash was stored when it was read and is now overwritten: a\"b becomes a"b. For a
    // doubled backslash the stored one simply stays. The index len - 1 is valid because escape is
    // set only right after an add.
    if (escape) {
      escape = false;
      if (c == '"') textbuf.p[textbuf.len - 1] = '"';
      else if (c == 'n') textbuf.p[textbuf.len - 1] = '\n';
      else if (c == 'r') textbuf.p[textbuf.len - 1] = '\r';
      continue;
    }
    if (c == '"') break;
    textbuf.add(static_cast<char>(c));
    if (c == '\\') escape = true;
  }
  set_text();
  return TOK_TEXTCONST;
}

bool attr_text_char(int c) { return c >= 0x20 && c < 0x7f; }

int attr_text() {
  textbuf.clear();
  for (;;) {
    int c = get();
    if (c < 0) break;
    if (c == '"') {
      // A doubled quote stands for one quote, so "a""b" gives a"b; a single one ends the constant
      // and the character after it is given back. Backslashes have no special meaning here.
      int d = get();
      if (d != '"') {
        unget(d);
        break;
      }
    } else {
      if (c == '\n') lex_line++;
      // The character is reported but still kept in the text.
      if (!attr_text_char(c)) parse_message("Illegal character in text constant");
    }
    textbuf.add(static_cast<char>(c));
  }
  set_text();
  return TOK_TEXTCONST;
}

// Reads the second character of a pair; gives it back when it does not
// complete one.
int pair(int second, int both, int single) {
  int c = get();
  if (c == second) return both;
  unget(c);
  return single;
}

void skip_comment(bool block) {
  int c = get(), last = 0;
  for (; c >= 0; last = c, c = get()) {
    if (!block && c == '\n') {
      // The newline goes back so that lex counts it; counting it here too would advance the line
      // twice.
      unget(c);
      return;
    }
    if (c == '\n') lex_line++;
    if (block && last == '*' && c == '/') return;
  }
}

// A parse that has said too much ends: the rest reads as the end of the file.
bool gave_up;
int messages_given;

int lex(bool attr) {
  // Tested once per call, so a call that reaches the message limit on an illegal character still
  // returns the next token it finds; the call after it gives TOK_EOF.
  if (gave_up) return TOK_EOF;
  for (;;) {
    // Done on every round, so skipped blanks and comments do not end up in the spelling of the
    // token.
    token.clear();
    int c = get();
    if (is_letter(c)) return word(c, attr ? attr_words : code_words);
    switch (c) {
      case 8: case '\t': case '\v': case '\f': case '\r': case ' ':
        continue;
      case '\n':
        lex_line++;
        continue;
      case -1:
        return TOK_EOF;
      case '!': return pair('=', TOK_NE, TOK_NOT);
      case '&': return pair('&', TOK_AND, TOK_BITAND);
      case '*': return pair('*', TOK_POW, TOK_MUL);
      case '+': return attr ? TOK_PLUS : pair('+', TOK_INCR, TOK_PLUS);
      case '-': return attr ? TOK_MINUS : pair('-', TOK_DECR, TOK_MINUS);
      case '=': return pair('=', TOK_EQ, TOK_ASSIGN);
      case '|': return pair('|', TOK_OR, TOK_BITOR);
      case '<': {
        int d = get();
        if (d == '=') return TOK_LE;
        if (d == '>') return TOK_NE;
        if (d == '<') return TOK_SHL;
        unget(d);
        return TOK_LT;
      }
      case '>': {
        int d = get();
        if (d == '=') return TOK_GE;
        if (d == '>') return TOK_SHR;
        unget(d);
        return TOK_GT;
      }
      case '#':
        if (attr) break;
        return TOK_HASH;
      case '%': return TOK_MOD;
      case '(': return TOK_LPAREN;
      case ')': return TOK_RPAREN;
      case ',': return TOK_COMMA;
      case ':': return TOK_COLON;
      case ';': return TOK_SEMI;
      case '[': return TOK_LBRACKET;
      case ']': return TOK_RBRACKET;
      case '{': return TOK_LBRACE;
      case '}': return TOK_RBRACE;
      case '/': {
        int d = get();
        if (d == '/' || d == '*') {
          skip_comment(d == '*');
          continue;
        }
        unget(d);
        return TOK_DIV;
      }
      case '"':
        return attr ? attr_text() : code_text();
      case '.':
        return float_const(c);
      case '0': {
        // The attribute lexer knows neither octal nor hexadecimal, so "017" is 17 here but 15 in
        // code.
        if (attr) return decimal(get());
        int d = get();
        if (d == 'x' || d == 'X' || is_digit(d)) {
          do d = get(); while (is_hex(d));
          unget(d);
          return int_const(token.p);
        }
        return decimal(d);
      }
      default:
        if (is_digit(c)) return decimal(get());
        break;
    }
    // An illegal character gives a message and is passed over; the loop goes on to the next token.
    parse_message("Illegal character in input");
  }
}

}  // namespace

// The pointer is good only until the next token is read, which clears the buffer and may move it.
const char *lex_token() { return token.p ? token.p : ""; }

int next_token() { return lex(false); }
int next_attr_token() { return lex(true); }

char *lex_take_text() {
  char *t = lex_text;
  lex_text = nullptr;
  return t;
}

void lex_from_file(FILE *f) {
  src_file = f;
  src_text = nullptr;
  // A negative position is what selects file mode. The line count is not touched.
  src_pos = -1;
}

void lex_from_text(const char *text) {
  // The text is not copied, so it must outlive the reading. src_file is left alone, which lets
  // lex_to_file resume the file where it stood.
  src_text = text ? text : "";
  src_len = static_cast<long>(std::strlen(src_text));
  src_pos = 0;
}

void lex_to_file() {
  src_text = nullptr;
  src_pos = -1;
}

bool lex_text_mode() { return src_pos >= 0; }

lex_state lex_save() {
  lex_state s = lexer;
  // Without this, the next text constant would free the one held in the saved copy. The file name
  // and the last identifier stay shared by both states, so neither may be freed before
  // lex_restore.
  lexer.text = nullptr;
  return s;
}

void lex_restore(const lex_state &saved) {
  std::free(lexer.text);
  lexer = saved;
}

int parse_skip(int stop, const char *text) {
  parse_message(text);
  int t;
  // Reads before it tests, so the current token does not count: if it is already `stop`, the skip
  // runs to the following one.
  do t = next_token(); while (t != stop && t != TOK_EOF);
  return t;
}

void free_lex_state() {
  token.release();
  textbuf.release();
  std::free(lex_file);
  lex_file = nullptr;
  std::free(lex_text);
  lex_text = nullptr;
  lex_names_free();
}

void lex_names_free() {
  for (size_t i = 0; i < nbuckets; i++)
    while (ident *e = table[i]) {
      table[i] = e->link;
      std::free(e);
    }
  std::free(table);
  table = nullptr;
  // A bucket count of 0 makes the next intern build a fresh table. Every pointer intern returned
  // is invalid from here on, hence the reset of lex_name.
  nbuckets = nnames = 0;
  lex_name = nullptr;
}

void lex_messages_reset() {
  gave_up = false;
  messages_given = 0;
}

static void say(const char *text) {
  bool error = std::strncmp(text, "Error", 5) == 0;
  if (error) run_state |= RS_ERROR;
  // With a diagnostic file the parts are passed on separately; the framed line is built only for
  // the other way out.
  if (diagnostic_file) return diagnostic(lex_file, lex_line, error, text);
  std::string framed =
      format("\"%s\", at line %d: %s.\n", lex_file ? lex_file : "", lex_line, text);
  report_diagnostic(msg(4163, framed.c_str()).c_str(), error);
}

// A file that is no program at all would give a message for every few bytes.
void parse_message(const char *text) {
  if (gave_up) return;
  say(text);
  // Messages of every kind count, not only errors. The 100th is still given and is followed by the
  // closing one, whose "Error" prefix sets RS_ERROR even if no earlier text did.
  if (++messages_given < PARSE_MESSAGE_LIMIT) return;
  say(format("Error: Too many messages; parsing stopped after %d", int(PARSE_MESSAGE_LIMIT)).c_str());
  gave_up = true;
}

void parse_message(const std::string &text) { parse_message(text.c_str()); }

