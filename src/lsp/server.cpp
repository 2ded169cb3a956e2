// The language server's requests: initialize, shutdown, exit, the
// document notifications with their diagnostics, hover, definition,
// completion and document symbols.
#include "lsp/server.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/headless.h"
#include "base/host.h"
#include "lsp/check.h"
#include "lsp/framing.h"
#include "lsp/outline.h"
#include "lsp/tables.h"

using nlohmann::json;

namespace {

// The first four codes are JSON-RPC's own; the last is the language server protocol's.
enum {
  PARSE_ERROR = -32700, INVALID_REQUEST = -32600, METHOD_NOT_FOUND = -32601,
  INVALID_PARAMS = -32602, NOT_INITIALIZED = -32002,
};

// The id is the one of the request being refused, so the client can match the two. lsp_main passes
// null when the body was not JSON, since no id could be read from it.
json error_reply(const json &id, int code, const std::string &text) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}};
}

json reply(const json &id, const json &result) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

// Offsets inside the server count bytes, while the protocol counts UTF-16 units, so a column sent
// to the client has to go through the line map and not be computed by subtraction.
json position(const line_map &m, size_t offset) {
  int line, col;
  m.position(offset, &line, &col);
  return {{"line", line}, {"character", col}};
}

json range(const line_map &m, size_t b, size_t e) {
  return {{"start", position(m, b)}, {"end", position(m, e)}};
}

// A diagnostic covers its line's text (the parser knows lines only).
json diagnostic_json(const line_map &m, const lsp_diagnostic &d) {
  int line = d.line > 0 ? d.line - 1 : 0;
  if (static_cast<size_t>(line) >= m.starts.size()) line = static_cast<int>(m.starts.size()) - 1;
  // The marked range leaves out the indentation and the line ending. For "  a;\r\n" at offset 0, e
  // stops at 5 on the newline, b moves to 2 and e goes back to 4, which leaves "a;". A blank line
  // gives an empty range.
  size_t b = m.starts[line], e = b;
  while (e < m.text.size() && m.text[e] != '\n') e++;
  while (b < e && (m.text[b] == ' ' || m.text[b] == '\t')) b++;
  while (e > b && (m.text[e - 1] == '\r' || m.text[e - 1] == ' ')) e--;
  // Severity 1 is the protocol's error, 2 its warning.
  return {{"range", range(m, b, e)}, {"severity", d.error ? 1 : 2},
          {"source", "orvanta"}, {"message", d.text}};
}

// A message given after the parse names no line; when it quotes a name
// (an undeclared function), it is put on the last use of that name, the
// one the parser reports.
void place_by_name(const std::string &text, const line_map &m, lsp_diagnostic *d) {
  size_t q = d->text.find('\'');
  // Without an opening quote e stays npos, so the one test below covers a missing opening and a
  // missing closing quote. A message that already has a line is left where it is.
  size_t e = q == std::string::npos ? q : d->text.find('\'', q + 1);
  if (d->line > 0 || e == std::string::npos) return;
  std::string name = d->text.substr(q + 1, e - q - 1);
  outline o = scan(text);
  // Only word tokens are compared, so the same name inside a quoted text is passed over. When no
  // token matches, the line stays unset and diagnostic_json uses the first one.
  for (auto t = o.toks.rbegin(); t != o.toks.rend(); ++t)
    if (t->kind == T_WORD && t->text == name) {
      int line, col;
      m.position(t->begin, &line, &col);
      // Stored counting from 1, like the parser's lines, because diagnostic_json takes the one off
      // again.
      d->line = line + 1;
      return;
    }
}

// The notification is built even when the list is empty: the client replaces its earlier
// diagnostics with this list, so an empty one clears the marks of errors that are gone. The line
// map refers to the text without copying it, so the text must outlive it.
json publish(const std::string &uri, const std::string &text) {
  json list = json::array();
  line_map m(text);
  for (lsp_diagnostic &d : check_text(text, uri.c_str())) {
    place_by_name(text, m, &d);
    list.push_back(diagnostic_json(m, d));
  }
  return {{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", list}}}};
}

const char *kind_name(sym_kind k) {
  switch (k) {
    case S_GLOBAL: return "global variable";
    case S_FUNCTION: return "function";
    case S_OBJECT: return "object declaration";
    case S_PARAM: return "parameter";
    case S_LOCAL: return "local variable";
    case S_CONST: return "constant";
    case S_APARAM: return "attribute parameter";
  }
  return "";
}

std::string describe(const outline &o, const line_map &m, const symbol &s) {
  int line, col;
  m.position(s.at, &line, &col);
  std::string code = s.kind == S_FUNCTION || s.kind == S_OBJECT ? s.detail : s.type + " " + s.name;
  std::string where = kind_name(s.kind);
  if (s.owner >= 0) where += " of " + o.syms[s.owner].name;
  return "```vesk\n" + code + "\n```\n" + where + ", declared at line " + std::to_string(line + 1);
}

// The text pointer is borrowed from the server's docs. It holds while one request is answered and
// must not be kept past a change or a close of that document.
struct place {
  const std::string *text;
  size_t at;
};

// The buffer and byte a text-document position request points at.
bool locate(const lsp_server &srv, const json &params, place *p) {
  // A missing or wrongly typed field throws here, and handle turns that into INVALID_PARAMS. A
  // well-formed request for a buffer that is not open returns false instead, which callers answer
  // with null or an empty list.
  auto doc = srv.docs.find(params.at("textDocument").at("uri").get<std::string>());
  if (doc == srv.docs.end()) return false;
  line_map m(doc->second);
  const json &pos = params.at("position");
  p->text = &doc->second;
  p->at = m.offset(pos.at("line").get<int>(), pos.at("character").get<int>());
  return true;
}

// What a hover or a definition request points at: the word there, its
// buffer's outline and the declaration the word names, none where the word
// means a built-in (variables and constants hide built-ins of their name;
// functions do not).
struct spot {
  place p;
  size_t begin = 0;
  std::string word;
  outline o;
  const symbol *sym = nullptr;
};

// True means that there is a word, not that it has a declaration: sym may still be null. hover
// then tries the built-ins, while definition has nothing to point at.
bool symbol_at(const lsp_server &srv, const json &params, spot *s) {
  if (!locate(srv, params, &s->p)) return false;
  s->word = word_at(*s->p.text, s->p.at, &s->begin);
  if (s->word.empty()) return false;
  // The outline is stored in the spot before names are resolved, so that a symbol pointer into it
  // lives as long as the spot. Resolving against a temporary outline would leave sym dangling.
  s->o = scan(*s->p.text);
  s->sym = resolve(s->o, s->word, s->p.at);
  // For a function named like a built-in, hover thus shows the built-in's entry and definition
  // answers null.
  if (s->sym && (s->sym->kind == S_FUNCTION || s->sym->kind == S_OBJECT) && find_builtin_doc(s->word))
    s->sym = nullptr;
  return true;
}

// Three sources are tried in order: the attribute table where an attribute name is expected, then
// the buffer's own declaration, then the built-in table. When none of them knows the word the
// result is null, the protocol's way of saying that there is nothing to show.
json hover(const lsp_server &srv, const json &params) {
  spot s;
  if (!symbol_at(srv, params, &s)) return nullptr;
  const std::string &w = s.word;
  line_map m(*s.p.text);
  std::string value;
  // An attribute name where one is declared.
  if (!attribute_context(s.o, s.begin).empty())
    for (const attribute_doc &a : attribute_docs())
      if (a.name == w || a.short_name == w)
        value = "**" + a.name + "**" + (a.short_name.empty() ? "" : " (" + a.short_name + ")") +
                ": " + a.value + "\n\n" + a.meaning + "\n\nTaken by: " + a.kinds;
  // Still empty when the position takes no attribute name or the word is not in the attribute
  // table.
  if (value.empty()) {
    const builtin_doc *d = find_builtin_doc(w);
    if (s.sym) value = describe(s.o, m, *s.sym);
    else if (d) value = "```vesk\n" + d->signature + "\n```\n" + d->description;
  }
  if (value.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", value}}},
          {"range", range(m, s.begin, s.begin + w.size())}};
}

json definition(const lsp_server &srv, const json &params) {
  spot s;
  if (!symbol_at(srv, params, &s) || !s.sym) return nullptr;
  line_map m(*s.p.text);
  return {{"uri", params.at("textDocument").at("uri")},
          {"range", range(m, s.sym->at, s.sym->at + s.word.size())}};
}

// These numbers are the protocol's completion item kinds. Document symbols use another numbering,
// where a class is 5 and not 7, so the two enums must not be mixed.
enum { CK_FUNCTION = 3, CK_VARIABLE = 6, CK_CLASS = 7, CK_PROPERTY = 10, CK_KEYWORD = 14,
       CK_CONSTANT = 21 };

json completion(const lsp_server &srv, const json &params) {
  json items = json::array();
  place p;
  if (!locate(srv, params, &p)) return items;
  outline o = scan(*p.text);
  std::string kind = attribute_context(o, p.at);
  // Where an attribute name is expected the other candidates would not fit, so the list ends with
  // the attributes that this kind of declaration takes. Accepting one also inserts " = ", ready
  // for the value.
  if (!kind.empty()) {
    for (const attribute_doc &a : attribute_docs())
      if (a.taken_by(kind))
        items.push_back({{"label", a.name}, {"kind", CK_PROPERTY},
                         {"detail", a.value + (a.short_name.empty() ? "" : ", short " + a.short_name)},
                         {"documentation", a.meaning}, {"insertText", a.name + " = "}});
    return items;
  }
  // Nothing is filtered by what has been typed so far; the client narrows the list itself.
  for (const std::string &k : keywords()) items.push_back({{"label", k}, {"kind", CK_KEYWORD}});
  for (const builtin_doc &d : builtin_docs())
    items.push_back({{"label", d.name}, {"kind", CK_FUNCTION}, {"detail", d.signature},
                     {"documentation", d.description}});
  // Outside every body the owner is -1 and just the ownerless symbols pass. Inside the declaration
  // at index 4, symbols with owner 4 pass as well and those with owner 7 do not. The place of a
  // declaration is not looked at, so a local declared further down is offered too.
  int owner = enclosing(o, p.at);
  for (const symbol &s : o.syms) {
    bool visible = s.owner < 0 || s.owner == owner;
    if (!visible) continue;
    int ck = s.kind == S_FUNCTION ? CK_FUNCTION : s.kind == S_OBJECT ? CK_CLASS
           : s.kind == S_CONST ? CK_CONSTANT : CK_VARIABLE;
    std::string detail = s.kind == S_FUNCTION || s.kind == S_OBJECT ? s.detail : s.type;
    items.push_back({{"label", s.name}, {"kind", ck}, {"detail", detail}});
  }
  return items;
}

enum { SK_CLASS = 5, SK_FUNCTION = 12, SK_VARIABLE = 13 };

json symbols(const lsp_server &srv, const json &params) {
  json list = json::array();
  auto doc = srv.docs.find(params.at("textDocument").at("uri").get<std::string>());
  if (doc == srv.docs.end()) return list;
  outline o = scan(doc->second);
  line_map m(doc->second);
  for (const symbol &s : o.syms) {
    // Parameters, locals and whatever else belongs to a body are left out; the list is flat and
    // holds the top level.
    if (s.owner >= 0) continue;
    // A symbol without a body covers its name alone: at 40 with five letters and body_end 0 it
    // spans 40 to 45, while a function at 40 with body_end 120 spans 40 to 120. Both ranges start
    // at the name because the protocol wants the selection range inside the full one.
    size_t end = s.body_end > s.at ? s.body_end : s.at + s.name.size();
    int kind = s.kind == S_FUNCTION ? SK_FUNCTION : s.kind == S_OBJECT ? SK_CLASS : SK_VARIABLE;
    list.push_back({{"name", s.name}, {"kind", kind},
                    {"detail", s.kind == S_GLOBAL ? s.type : s.detail},
                    {"range", range(m, s.at, end)},
                    {"selectionRange", range(m, s.at, s.at + s.name.size())}});
  }
  return list;
}

// Change kind 1 asks the client to send the whole text with every change. The didChange branch
// depends on it: with incremental changes it would store a fragment as the buffer.
json capabilities() {
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"completionProvider", {{"triggerCharacters", json::array({",", " "})}}},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "orvanta"}, {"version", ORVANTA_VERSION}}}};
}

}  // namespace

// The checks come in a fixed order: malformed messages, then "exit", which is accepted in any
// state, then whatever comes before "initialize", then whatever follows "shutdown". The methods
// behind them can therefore count on a live session.
void lsp_server::handle(const json &msg, std::vector<json> &out) {
  if (!msg.is_object() || !msg.contains("method") || !msg["method"].is_string()) {
    // Replies to requests of ours do not occur; anything else is no request.
    if (msg.is_object() && msg.contains("id") && !msg.contains("result") && !msg.contains("error"))
      out.push_back(error_reply(msg["id"], INVALID_REQUEST, "not a request"));
    return;
  }
  std::string method = msg["method"];
  // A message without an id is a notification. From here on errors are reported only to requests,
  // since the protocol gives a notification no answer.
  bool request = msg.contains("id");
  json id = request ? msg["id"] : json();
  json params = msg.contains("params") ? msg["params"] : json::object();
  // Leaving without a "shutdown" first counts as a failure, as the protocol asks. Nothing is sent;
  // lsp_main sees the exit code and returns.
  if (method == "exit") {
    exit_code = shut_down ? 0 : 1;
    return;
  }
  if (!initialized && method != "initialize") {
    if (request) out.push_back(error_reply(id, NOT_INITIALIZED, "initialize comes first"));
    return;
  }
  if (shut_down) {
    if (request) out.push_back(error_reply(id, INVALID_REQUEST, "the server is shut down"));
    return;
  }
  try {
    if (method == "initialize") {
      initialized = true;
      out.push_back(reply(id, capabilities()));
    } else if (method == "shutdown") {
      shut_down = true;
      out.push_back(reply(id, nullptr));
    } else if (method == "textDocument/didOpen") {
      const json &d = params.at("textDocument");
      std::string uri = d.at("uri");
      docs[uri] = d.at("text").get<std::string>();
      out.push_back(publish(uri, docs[uri]));
    } else if (method == "textDocument/didChange") {
      std::string uri = params.at("textDocument").at("uri");
      const json &changes = params.at("contentChanges");
      // With whole-text changes the last one alone decides the content. An empty list keeps the
      // buffer, which is then checked again.
      if (!changes.empty()) docs[uri] = changes.back().at("text").get<std::string>();
      out.push_back(publish(uri, docs[uri]));
    } else if (method == "textDocument/didClose") {
      std::string uri = params.at("textDocument").at("uri");
      // The empty list sent after this removes the document's marks from the editor.
      docs.erase(uri);
      out.push_back({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
                     {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    } else if (method == "textDocument/hover") {
      out.push_back(reply(id, hover(*this, params)));
    } else if (method == "textDocument/definition") {
      out.push_back(reply(id, definition(*this, params)));
    } else if (method == "textDocument/completion") {
      out.push_back(reply(id, completion(*this, params)));
    } else if (method == "textDocument/documentSymbol") {
      out.push_back(reply(id, symbols(*this, params)));
    } else if (request) {
      out.push_back(error_reply(id, METHOD_NOT_FOUND, "unknown method " + method));
    }
  } catch (const json::exception &e) {
    // A request without the fields its method needs.
    if (request) out.push_back(error_reply(id, INVALID_PARAMS, e.what()));
  }
}

int lsp_main(int in_fd, int out_fd) {
  // Only the protocol goes to out_fd; whatever else writes to standard
  // output lands on standard error.
  int out = dup(out_fd);
  // The copy has to be taken before descriptor 1 is redirected: main passes 1 as out_fd, and in
  // the other order the replies would go to standard error.
  if (out < 0 || dup2(2, 1) < 0) return 1;
  // Static, so that the host still exists when main runs app_exit after this function has
  // returned.
  static headless_host h;
  host_install(&h);
  lsp_server srv;
  frame_reader reader;
  auto send = [&](const json &m) {
    // By default dump throws on text that is not valid UTF-8; with replace, such bytes become
    // replacement characters and the reply still goes out.
    std::string f = frame(m.dump(-1, ' ', false, json::error_handler_t::replace));
    // A write may take just part of the frame, so the loop goes on from where it stopped. An
    // interrupted write is repeated; any other failure drops the rest of the message.
    for (size_t done = 0; done < f.size();) {
      ssize_t n = write(out, f.data() + done, f.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  };
  char chunk[65536];
  for (;;) {
    // Reads do not follow message borders: one chunk may end inside a message or hold several, so
    // the bytes go to the reader and the inner loop takes out what is complete.
    ssize_t n = read(in_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    reader.feed(chunk, static_cast<size_t>(n));
    std::string body, why;
    int got;
    // Zero means that more input is needed. A negative result is a framing error, which is logged
    // before the loop asks for the next message.
    while ((got = reader.next(&body, &why)) != 0) {
      if (got < 0) {
        std::fprintf(stderr, "orvanta --lsp: %s\n", why.c_str());
        continue;
      }
      // With exceptions turned off, bad JSON comes back as a discarded value and gets an error
      // reply instead of ending the server.
      json msg = json::parse(body, nullptr, false);
      std::vector<json> replies;
      if (msg.is_discarded()) replies.push_back(error_reply(nullptr, PARSE_ERROR, "not JSON"));
      else srv.handle(msg, replies);
      for (const json &r : replies) send(r);
      // Tested after the replies are sent and before the next message is taken, so whatever
      // follows "exit" in the same chunk is not handled.
      if (srv.exit_code >= 0) return srv.exit_code;
    }
  }
  // Input that ends without an "exit" gives 1.
  return srv.exit_code >= 0 ? srv.exit_code : 1;
}
