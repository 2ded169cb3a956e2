// The declaration map of a buffer: a tokenizer that keeps byte places, and
// a pass over file-level items and the start of each body, where Vesk
// allows declarations.
#include "lsp/outline.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool letter(char c) { return std::isalpha(static_cast<unsigned char>(c)); }
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Each token carries its half-open byte range, so `ab` at offset 4 has begin 4 and end 6.
// Comments, blanks and non-ASCII bytes outside literals yield no token, and a literal or block
// comment left open runs to the end of the text.
std::vector<token> tokenize(const std::string &s) {
  std::vector<token> out;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    size_t b = i;
    if (letter(c)) {
      while (i < n && word_char(s[i])) i++;
      out.push_back({T_WORD, s.substr(b, i - b), b, i});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) i++;
      out.push_back({T_NUMBER, s.substr(b, i - b), b, i});
    } else if (c == '"') {
      // The character after a backslash is stepped over, so an escaped quote does not end the
      // literal.
      for (i++; i < n && s[i] != '"'; i++)
        if (s[i] == '\\' && i + 1 < n) i++;
      i = std::min(n, i + 1);
      out.push_back({T_TEXT, s.substr(b, i - b), b, i});
    } else if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      while (i < n && s[i] != '\n') i++;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (std::isspace(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      i++;
    } else {
      i++;
      out.push_back({T_PUNCT, std::string(1, c), b, i});
    }
  }
  return out;
}

bool is(const token &t, const char *text) { return t.text == text && t.kind != T_TEXT; }
bool opens(const token &t) { return is(t, "{") || is(t, "begin"); }
bool closes(const token &t) { return is(t, "}") || is(t, "end"); }
bool type_word(const token &t) {
  return t.kind == T_WORD && (t.text == "int" || t.text == "float" || t.text == "text");
}

// One pass over the tokens, building the symbols.
struct scanner {
  const std::vector<token> &t;
  std::vector<symbol> &syms;
  // The one cursor all methods share; each leaves it behind what it has read, which is how the
  // next one knows where to go on.
  size_t i = 0;

  bool more() const { return i < t.size(); }
  const token &cur() const { return t[i]; }
  bool at(const char *text) const { return more() && is(cur(), text); }
  bool word() const { return more() && cur().kind == T_WORD; }

  // Tokens up to a "," or ";" outside brackets (the rest of a declarator).
  void skip_declarator() {
    int depth = 0;
    for (; more(); i++) {
      const token &k = cur();
      if (is(k, "(") || is(k, "[") || opens(k)) depth++;
      else if (is(k, ")") || is(k, "]") || closes(k)) {
        // A closing bracket that was not opened here belongs to the enclosing body. Stopping
        // before it keeps a declarator without its ";" from running out of that body.
        if (depth == 0) return;
        depth--;
      } else if (depth == 0 && (is(k, ",") || is(k, ";"))) return;
    }
  }

  // Declarators after a type word, up to and past the ";".
  void declarators(sym_kind kind, const std::string &type, int owner) {
    while (more()) {
      if (word()) {
        symbol s{kind, cur().text, type, "", cur().begin, owner};
        i++;
        int dims = 0;
        // Each bracket group adds one "[]" to the type, with nested brackets counted as part of
        // their group: a[3][n[1]] of type int becomes "int[][]".
        while (at("[")) {
          dims++;
          int depth = 0;
          for (; more(); i++) {
            if (at("[")) depth++;
            else if (at("]") && --depth == 0) break;
          }
          if (more()) i++;
        }
        for (int d = 0; d < dims; d++) s.type += "[]";
        syms.push_back(s);
      }
      skip_declarator();
      if (at(";")) {
        i++;
        return;
      }
      // Neither "," nor ";" means a stray closer or the end of the text; the cursor stays there
      // for the caller to handle.
      if (!at(",")) return;
      i++;
    }
  }

  // The declarations at the start of a body, then the body to its close.
  void body(int owner) {
    // Without an opening brace or begin, body_begin is not set, and enclosing and headers take a
    // zero there to mean no body.
    if (!more() || !opens(cur())) return;
    // The owner is reached by index, not by reference, because adding locals can move the vector's
    // storage.
    syms[owner].body_begin = cur().begin;
    i++;
    while (more()) {
      if (at("const")) {
        i++;
        std::string type = type_word(cur()) ? t[i++].text : "int";
        declarators(S_CONST, "const " + type, owner);
      } else if (type_word(cur())) {
        std::string type = t[i++].text;
        declarators(S_LOCAL, type, owner);
      } else
        break;
    }
    int depth = 1;
    for (; more(); i++) {
      if (opens(cur())) depth++;
      else if (closes(cur()) && --depth == 0) break;
    }
    // A body still being typed may have no closer; it then reaches to the last token, so names in
    // it can still be resolved.
    syms[owner].body_end = more() ? cur().end : (t.empty() ? 0 : t.back().end);
    if (more()) i++;
  }

  void function(const std::string &type) {
    int me = static_cast<int>(syms.size());
    // Added before its parameters, so that `me` is its fixed index and they can name it as their
    // owner.
    syms.push_back({S_FUNCTION, cur().text, type, "", cur().begin});
    i += 2;  // the name and "("
    // Also stops at an opener, so a missing ")" does not make the body look like parameters.
    while (more() && !at(")") && !opens(cur())) {
      std::string ptype;
      if (at("ref")) {
        ptype = "ref ";
        i++;
      }
      if (type_word(cur())) ptype += t[i++].text;
      if (!word()) break;
      symbol p{S_PARAM, cur().text, ptype, "", cur().begin, me};
      i++;
      while (at("[") || at("]")) {
        if (at("[")) p.type += "[]";
        i++;
      }
      syms.push_back(p);
      if (at(",")) i++;
    }
    if (at(")")) i++;
    body(me);
  }

  void object() {
    i++;
    if (!word()) return;
    int me = static_cast<int>(syms.size());
    syms.push_back({S_OBJECT, cur().text, "object", "", cur().begin});
    i++;
    if (at("(")) {
      i++;
      while (more() && !at(")") && !opens(cur())) {
        // Two words in a row are read as type and name; anything else is passed one token at a
        // time, which steps over commas and brackets.
        if (word() && i + 1 < t.size() && t[i + 1].kind == T_WORD) {
          syms.push_back({S_APARAM, t[i + 1].text, cur().text, "", t[i + 1].begin, me});
          i += 2;
        } else
          i++;
      }
      if (at(")")) i++;
    }
    body(me);
  }

  void run() {
    while (more()) {
      if (at("object")) {
        object();
        continue;
      }
      std::string type = "int";
      if (type_word(cur())) type = t[i++].text;
      if (!word()) {
        // An unexpected token is passed so that the loop advances and picks up again at the next
        // word.
        if (more()) i++;
        continue;
      }
      // A name followed by "(" is a function, and without a type word its type stays int; any
      // other word begins a list of globals.
      if (i + 1 < t.size() && is(t[i + 1], "(")) function(type);
      else declarators(S_GLOBAL, type, -1);
    }
  }
};

// A function's or object's header as written: from its first token to ")".
void headers(const std::string &text, outline &o) {
  for (symbol &s : o.syms) {
    if (s.kind != S_FUNCTION && s.kind != S_OBJECT) continue;
    size_t b = s.at;
    // The type stands before the name, so it is searched for backwards. An int may have been left
    // out, so it is not searched for but put in front further down: `f(int a)` and `int f(int a)`
    // both give "int f(int a)".
    if (s.kind == S_FUNCTION && s.type != "int") b = text.rfind(s.type, s.at);
    if (s.kind == S_OBJECT) b = text.rfind("object", s.at);
    if (b == std::string::npos) b = s.at;
    size_t e = text.find(')', s.at);
    size_t stop = s.body_begin ? s.body_begin : text.size();
    // The first ")" may be missing or lie inside the body; the header then ends at the body or at
    // the end of the name's line, whichever comes first.
    if (e == std::string::npos || e > stop) e = std::min(stop, text.find('\n', s.at));
    else e++;
    std::string h = text.substr(b, e - b);
    std::string flat;
    for (char c : h) {
      // Runs of blanks and line breaks shrink to one blank, so a header spread over several lines
      // is shown on one.
      if (std::isspace(static_cast<unsigned char>(c))) {
        if (!flat.empty() && flat.back() != ' ') flat += ' ';
      } else
        flat += c;
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    if (s.kind == S_FUNCTION && s.type == "int" && flat.compare(0, 4, "int ") != 0)
      flat = "int " + flat;
    s.detail = flat;
  }
}

}  // namespace

outline scan(const std::string &text) {
  outline o;
  o.toks = tokenize(text);
  scanner{o.toks, o.syms}.run();
  // Comes after the scanner, because cutting a header needs the body places it recorded.
  headers(text, o);
  return o;
}

// A place counts as inside from just after the start of the opener to the end of the closer; the
// header does not count. Returns an index into syms, or -1 at file level.
int enclosing(const outline &o, size_t at) {
  for (size_t k = 0; k < o.syms.size(); k++) {
    const symbol &s = o.syms[k];
    if ((s.kind == S_FUNCTION || s.kind == S_OBJECT) && s.body_begin &&
        at > s.body_begin && at <= s.body_end)
      return static_cast<int>(k);
  }
  return -1;
}

// The result points into o.syms, so it is good only while the outline lives unchanged; null means
// the name is not declared.
const symbol *resolve(const outline &o, const std::string &name, size_t at) {
  int owner = enclosing(o, at);
  // Locals come before parameters, as the parser keeps them.
  for (sym_kind k : {S_LOCAL, S_CONST, S_PARAM, S_APARAM})
    for (const symbol &s : o.syms)
      if (owner >= 0 && s.owner == owner && s.kind == k && s.name == name) return &s;
  for (const symbol &s : o.syms)
    if (s.kind == S_GLOBAL && s.name == name) return &s;
  // The last declared function of a name is the one called.
  const symbol *found = nullptr;
  for (const symbol &s : o.syms)
    if ((s.kind == S_FUNCTION || s.kind == S_OBJECT) && s.name == name) found = &s;
  return found;
}

// A place directly behind a word still finds it: in "abc", 3 gives "abc". Leading digits and
// underscores are cut off, so "12ab" gives "ab" with *begin moved to match, and a place touching
// no word gives an empty string.
std::string word_at(const std::string &text, size_t at, size_t *begin) {
  size_t b = std::min(at, text.size()), e = b;
  while (b > 0 && word_char(text[b - 1])) b--;
  while (e < text.size() && word_char(text[e])) e++;
  while (b < e && !letter(text[b])) b++;
  *begin = b;
  return text.substr(b, e - b);
}

// Gives the kind of object whose attribute name is expected at `at`, or an empty string. In `arc
// a, xp` with the place after xp, the half-typed xp is left out, the token before it is the comma
// and the statement starts with arc, so the result is "arc".
std::string attribute_context(const outline &o, size_t at) {
  // The tokens before `at`, not counting a word being typed there.
  size_t n = 0;
  while (n < o.toks.size() && o.toks[n].begin < at) n++;
  if (n && o.toks[n - 1].kind == T_WORD && o.toks[n - 1].end >= at) n--;
  if (!n) return "";
  const token &before = o.toks[n - 1];
  // Back to the start of the statement, over bracketed groups; an open
  // bracket on the way means `at` is inside a value.
  int depth = 0;
  size_t k = n;
  while (k > 0) {
    const token &p = o.toks[k - 1];
    if (is(p, ")") || is(p, "]")) depth++;
    else if (is(p, "(") || is(p, "[")) {
      // Nothing has closed this bracket, so the place is inside it: `arc a, color (` gives an
      // empty string.
      if (depth == 0) return "";
      depth--;
    } else if (depth == 0 && (is(p, ";") || opens(p) || closes(p) || is(p, "endwindow")))
      break;
    k--;
  }
  static const char *const kinds[] = {"arc", "box", "image", "inputarea", "line",
                                      "point", "polygon", "textobj", "window"};
  if (k >= n) return "";  // `at` starts a statement
  const token &first = o.toks[k];
  bool kind = false;
  for (const char *w : kinds) kind = kind || is(first, w);
  if (!kind) return "";
  // An attribute name can follow only a comma or the kind word itself; after any other token a
  // name or value is being typed. Addresses are compared because the same word may occur twice.
  if (&before != &first && !is(before, ",")) return "";
  return first.text;
}

line_map::line_map(const std::string &t) : text(t) {
  // The first line always starts at 0, so starts is never empty and stays in ascending order,
  // which the search in position relies on.
  starts.push_back(0);
  for (size_t i = 0; i < t.size(); i++)
    if (t[i] == '\n') starts.push_back(i + 1);
}

size_t line_map::offset(int line, int col) const {
  if (line < 0) return 0;
  // A line past the end gives the end of the text, and a column past the end of its line stops at
  // the line break.
  if (static_cast<size_t>(line) >= starts.size()) return text.size();
  size_t i = starts[line];
  int units = 0;
  while (i < text.size() && text[i] != '\n' && units < col) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Columns count UTF-16 units while the text is UTF-8, so the lead byte gives the character's
    // length, and four bytes count as two units. With "a", a four-byte character and "b", column 3
    // is byte 5.
    int len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    units += len == 4 ? 2 : 1;
    i = std::min(text.size(), i + len);
  }
  return i;
}

void line_map::position(size_t offset, int *line, int *col) const {
  offset = std::min(offset, text.size());
  size_t l = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
  *line = static_cast<int>(l);
  int units = 0;
  for (size_t i = starts[l]; i < offset; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xc0) == 0x80) continue;  // continuation bytes add nothing
    units += c >= 0xf0 ? 2 : 1;
  }
  *col = units;
}
