// The language server without an editor: its framing, the order the
// protocol asks for, diagnostics of broken buffers parsed again and again,
// and the answers of hover, definition, completion and symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/check.h"
#include "lsp/framing.h"
#include "lsp/outline.h"
#include "lsp/server.h"
#include "support.h"

using nlohmann::json;

namespace {

TEST(Framing, SplitAndJoinedMessages) {
  std::string two = frame(R"({"a":1})") + frame(R"({"b":"é"})");
  frame_reader r;
  std::vector<std::string> bodies;
  std::string body, why;
  // One byte at a time: nothing comes out before a body is whole.
  for (char c : two) {
    r.feed(&c, 1);
    while (r.next(&body, &why) == 1) bodies.push_back(body);
  }
  ASSERT_EQ(bodies, (std::vector<std::string>{R"({"a":1})", R"({"b":"é"})"}));
  // Both at once.
  frame_reader joined;
  joined.feed(two.data(), two.size());
  ASSERT_EQ(joined.next(&body, &why), 1);
  EXPECT_EQ(body, R"({"a":1})");
  ASSERT_EQ(joined.next(&body, &why), 1);
  EXPECT_EQ(body, R"({"b":"é"})");
  EXPECT_EQ(joined.next(&body, &why), 0);
}

TEST(Framing, OtherHeadersAndCase) {
  frame_reader r;
  std::string m = "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}";
  r.feed(m.data(), m.size());
  std::string body, why;
  ASSERT_EQ(r.next(&body, &why), 1);
  EXPECT_EQ(body, "{}");
}

TEST(Framing, BadHeadersAreDroppedAndReadingGoesOn) {
  const char *bad[] = {
      "Content-Type: x\r\n\r\n",            // no length
      "Content-Length: abc\r\n\r\n",        // not a number
      "Content-Length: -5\r\n\r\n",         // negative
      "Content-Length: 3x\r\n\r\n",         // trailing junk
      "no colon here\r\n\r\n",
      "Content-Length: 99999999999999\r\n\r\n",  // beyond any body we take
  };
  for (const char *b : bad) {
    frame_reader r;
    std::string in = std::string(b) + frame("{}");
    r.feed(in.data(), in.size());
    std::string body, why;
    EXPECT_EQ(r.next(&body, &why), -1) << b;
    EXPECT_FALSE(why.empty());
    ASSERT_EQ(r.next(&body, &why), 1) << b;
    EXPECT_EQ(body, "{}");
  }
  // A header that never ends is given up, not kept growing.
  frame_reader r;
  std::string junk(FRAME_MAX_HEADER + 1, 'x');
  r.feed(junk.data(), junk.size());
  std::string body, why;
  EXPECT_EQ(r.next(&body, &why), -1);
  EXPECT_TRUE(r.buf.empty());
}

json request(int id, const std::string &method, json params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

json notification(const std::string &method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

struct session {
  lsp_server srv;
  std::vector<json> out;
  json send(const json &m) {
    out.clear();
    srv.handle(m, out);
    return out.empty() ? json() : out.back();
  }
  void init() { send(request(1, "initialize")); }
  json open(const std::string &text, const std::string &uri = "file:///t.oxa") {
    return send(notification("textDocument/didOpen",
                             {{"textDocument", {{"uri", uri}, {"languageId", "vesk"},
                                                {"version", 1}, {"text", text}}}}));
  }
  json at(int id, const std::string &method, int line, int col) {
    return send(request(id, "textDocument/" + method,
                        {{"textDocument", {{"uri", "file:///t.oxa"}}},
                         {"position", {{"line", line}, {"character", col}}}}));
  }
};

TEST(Server, RequestsBeforeInitializeAreRefused) {
  session s;
  json r = s.send(request(7, "textDocument/hover"));
  EXPECT_EQ(r["id"], 7);
  EXPECT_EQ(r["error"]["code"], -32002);
  // A notification gets no answer and opens nothing.
  EXPECT_TRUE(s.open("main() { }").is_null());
  EXPECT_TRUE(s.srv.docs.empty());
  s.init();
  EXPECT_TRUE(s.srv.initialized);
  EXPECT_TRUE(s.out[0]["result"]["capabilities"]["hoverProvider"]);
}

TEST(Server, ShutdownThenExit) {
  session s;
  s.init();
  EXPECT_TRUE(s.send(request(2, "shutdown")).contains("result"));
  EXPECT_EQ(s.send(request(3, "textDocument/hover"))["error"]["code"], -32600);
  s.send(notification("exit", json::object()));
  EXPECT_EQ(s.srv.exit_code, 0);
  session early;
  early.init();
  early.send(notification("exit", json::object()));
  EXPECT_EQ(early.srv.exit_code, 1);
}

TEST(Server, UnknownMethodsAndMissingFields) {
  session s;
  s.init();
  EXPECT_EQ(s.send(request(4, "no/such"))["error"]["code"], -32601);
  EXPECT_EQ(s.send(request(5, "textDocument/hover", {{"x", 1}}))["error"]["code"], -32602);
  EXPECT_EQ(s.send(request(6, "textDocument/hover", {{"textDocument", 3}}))["error"]["code"], -32602);
}

std::vector<std::pair<int, int>> lines_and_severities(const json &published) {
  std::vector<std::pair<int, int>> v;
  for (const json &d : published["params"]["diagnostics"])
    v.push_back({d["range"]["start"]["line"].get<int>(), d["severity"].get<int>()});
  return v;
}

TEST(Server, EveryDiagnosticWithItsLineAndSeverity) {
  session s;
  s.init();
  // Line 3: an unknown attribute (a warning) and the error after it;
  // line 6: a call of a function nobody declares.
  json p = s.open("int a;\nmain()\n{\n  box points = ((1, 2), (3, 4)), colr = 3;\n  a = 1;\n"
                  "  nothing(a);\n}\n");
  EXPECT_EQ(p["method"], "textDocument/publishDiagnostics");
  auto got = lines_and_severities(p);
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(3, 2)), got.end()) << p.dump();
  EXPECT_NE(std::find(got.begin(), got.end(), std::make_pair(3, 1)), got.end()) << p.dump();
  bool undeclared = false;
  for (const json &d : p["params"]["diagnostics"])
    undeclared = undeclared || d["message"].get<std::string>().find("nothing") != std::string::npos;
  EXPECT_TRUE(undeclared) << p.dump();
  // A mended buffer clears them.
  p = s.send(notification("textDocument/didChange",
                          {{"textDocument", {{"uri", "file:///t.oxa"}, {"version", 2}}},
                           {"contentChanges", {{{"text", "main()\n{\n}\n"}}}}}));
  EXPECT_TRUE(p["params"]["diagnostics"].empty()) << p.dump();
}

TEST(Check, RepeatedParsesAreClean) {
  // The parser keeps state between parses: the same text gives the same
  // diagnostics every time, whatever came before it.
  const char *texts[] = {
      "main() { int x; x = ; }",
      "int a\nmain() { }",
      "main() { window points = ((0,0),(10,10)); { endwindow; }",
      "main() { x = ((((((((((((((1)))))))))))))); }",
      "\"never closed",
      "main( { box points = (",
      "object o(expr e, points p) { box points = p, color = e; } main() { o e = 3; }",
      "main() { switch (1) { case 1: break; } }",
      "",
      "\xff\xfe\x01 main",
  };
  std::vector<std::vector<lsp_diagnostic>> first;
  for (const char *t : texts) first.push_back(check_text(t, "t.oxa"));
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < std::size(texts); i++) {
      auto again = check_text(texts[i], "t.oxa");
      ASSERT_EQ(again.size(), first[i].size()) << texts[i];
      for (size_t k = 0; k < again.size(); k++) {
        EXPECT_EQ(again[k].line, first[i][k].line);
        EXPECT_EQ(again[k].text, first[i][k].text);
      }
    }
  EXPECT_TRUE(check_text("main() { }", "t.oxa").empty());
  // Deep nesting is a diagnostic, not the end of the server.
  std::string deep = "main() { x = " + std::string(5000, '(') + "1; }";
  EXPECT_FALSE(check_text(deep, "t.oxa").empty());
}

const char program[] =
    "int count = 3;\n"                      // 0
    "float area(float w, ref int h[])\n"    // 1
    "{\n"                                   // 2
    "  float a;\n"                          // 3
    "  a = w * count;\n"                    // 4
    "  return a;\n"                         // 5
    "}\n"                                   // 6
    "main()\n"                              // 7
    "{\n"                                   // 8
    "  int n, count;\n"                     // 9
    "  n = strlen(\"é😀\") + count;\n"      // 10
    "  area(2, n);\n"                       // 11
    "  box points = ((1, 2), (3, 4)), ;\n"  // 12
    "}\n";

TEST(Server, HoverShowsBuiltinsAndDeclarations) {
  session s;
  s.init();
  s.open(program);
  json h = s.at(10, "hover", 10, 7);
  EXPECT_NE(h["result"]["contents"]["value"].get<std::string>().find("int strlen(text s)"),
            std::string::npos) << h.dump();
  // count in main is main's local, in area the global.
  std::string local = s.at(11, "hover", 10, 27)["result"]["contents"]["value"];
  EXPECT_NE(local.find("local variable of main, declared at line 10"), std::string::npos) << local;
  std::string global = s.at(12, "hover", 4, 12)["result"]["contents"]["value"];
  EXPECT_NE(global.find("int count"), std::string::npos) << global;
  EXPECT_NE(global.find("global variable, declared at line 1"), std::string::npos) << global;
  std::string param = s.at(13, "hover", 4, 6)["result"]["contents"]["value"];
  EXPECT_NE(param.find("float w"), std::string::npos) << param;
  EXPECT_NE(param.find("parameter of area"), std::string::npos) << param;
  EXPECT_TRUE(s.at(14, "hover", 2, 0)["result"].is_null());
  // An attribute of the box: what it means and which kinds take it.
  std::string attr = s.at(17, "hover", 12, 7)["result"]["contents"]["value"];
  EXPECT_NE(attr.find("**points**"), std::string::npos) << attr;
  EXPECT_NE(attr.find("Taken by: window arc box"), std::string::npos) << attr;
}

TEST(Server, PositionsCountUtf16Units) {
  session s;
  s.init();
  s.open(program);
  // é is one unit and 😀 two: "count" after them starts at unit 22 (byte 26).
  json r = s.at(15, "definition", 10, 24);
  EXPECT_EQ(r["result"]["range"]["start"], (json{{"line", 9}, {"character", 9}})) << r.dump();
  json h = s.at(16, "hover", 10, 24);
  EXPECT_EQ(h["result"]["range"]["start"]["character"], 22) << h.dump();
}

TEST(Server, DefinitionOfEachKindOfName) {
  session s;
  s.init();
  s.open(program);
  struct { int line, col, to_line, to_col; } cases[] = {
      {11, 3, 1, 6},   // a function
      {4, 2, 3, 8},    // a local
      {4, 6, 1, 17},   // a parameter
      {4, 12, 0, 4},   // a global
      {10, 27, 9, 9},  // a local hiding the global
  };
  for (auto c : cases) {
    json r = s.at(20, "definition", c.line, c.col);
    EXPECT_EQ(r["result"]["range"]["start"], (json{{"line", c.to_line}, {"character", c.to_col}}))
        << c.line << ":" << c.col << " " << r.dump();
  }
  EXPECT_TRUE(s.at(21, "definition", 10, 7)["result"].is_null());  // a built-in
}

std::vector<std::string> labels(const json &r) {
  std::vector<std::string> v;
  for (const json &i : r["result"]) v.push_back(i["label"]);
  return v;
}

bool has(const std::vector<std::string> &v, const char *s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(Server, CompletionOffersWhatFitsThePlace) {
  session s;
  s.init();
  s.open(program);
  // After the "," of a box: the box's attributes, not an arc's or a text's.
  auto attrs = labels(s.at(30, "completion", 12, 33));
  EXPECT_TRUE(has(attrs, "fill") && has(attrs, "color") && has(attrs, "points"));
  EXPECT_FALSE(has(attrs, "startangle") || has(attrs, "outtext") || has(attrs, "while"));
  // Inside a value: names.
  auto names = labels(s.at(31, "completion", 12, 19));
  EXPECT_TRUE(has(names, "count") && has(names, "strlen"));
  // In a body: keywords, built-ins, the function's names and globals, not
  // another function's locals.
  auto body = labels(s.at(32, "completion", 11, 2));
  EXPECT_TRUE(has(body, "while") && has(body, "sprintf") && has(body, "area") && has(body, "n"));
  EXPECT_FALSE(has(body, "w") || has(body, "a"));
}

TEST(Server, SymbolsAreFunctionsAndGlobals) {
  session s;
  s.init();
  s.open(program);
  json r = s.send(request(40, "textDocument/documentSymbol",
                          {{"textDocument", {{"uri", "file:///t.oxa"}}}}));
  std::vector<std::string> names;
  for (const json &d : r["result"]) names.push_back(d["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"count", "area", "main"}));
  EXPECT_EQ(r["result"][1]["kind"], 12);
  EXPECT_EQ(r["result"][1]["range"]["end"]["line"], 6);
}

TEST(Outline, ObjectsAndTheirParameters) {
  std::string text = "object ball(expr x, points p) { int k; box points = p, color = x; }\n";
  outline o = scan(text);
  ASSERT_GE(o.syms.size(), 4u);
  EXPECT_EQ(o.syms[0].kind, S_OBJECT);
  EXPECT_EQ(o.syms[0].detail, "object ball(expr x, points p)");
  EXPECT_EQ(o.syms[1].name, "x");
  EXPECT_EQ(o.syms[1].type, "expr");
  EXPECT_EQ(o.syms[2].type, "points");
  EXPECT_EQ(o.syms[3].name, "k");
  EXPECT_EQ(attribute_context(o, text.find("color")), "box");
  EXPECT_EQ(attribute_context(o, text.find("p,")), "");
  // Right after a statement's end, at the end of the buffer and beyond it.
  for (size_t at : {text.find("box"), text.size() - 1, text.size(), text.size() + 5})
    EXPECT_EQ(attribute_context(o, at), "") << at;
}

}  // namespace
