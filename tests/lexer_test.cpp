// The lexer over a table of inputs: token codes, constant values, names,
// messages and line numbers, for both token functions.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "driver/driver.h"
#include "parser/lexer.h"
#include "support.h"

namespace {

// Words are keyed by token code, not by spelling, so alternative spellings come out alike: "begin"
// shows as "{", "and" as "&&" and "<>" as "!=". Identifiers and constants are absent because
// lex_all writes them with their values.
const std::map<int, const char *> names = {
    {TOK_PLUS, "+"}, {TOK_INCR, "++"}, {TOK_AND, "&&"}, {TOK_ASSIGN, "="}, {TOK_LBRACKET, "["},
    {TOK_LBRACE, "{"}, {TOK_LPAREN, "("}, {TOK_BITAND, "&"}, {TOK_BITOR, "|"}, {TOK_DIV, "/"},
    {TOK_RBRACE, "}"}, {TOK_RPAREN, ")"}, {TOK_RBRACKET, "]"}, {TOK_EQ, "=="}, {TOK_HASH, "#"},
    {TOK_GE, ">="}, {TOK_GT, ">"}, {TOK_COLON, ":"}, {TOK_LE, "<="}, {TOK_SHL, "<<"},
    {TOK_LT, "<"}, {TOK_MUL, "*"}, {TOK_NE, "!="}, {TOK_NOT, "!"}, {TOK_OR, "||"},
    {TOK_COMMA, ","}, {TOK_POW, "**"}, {TOK_MOD, "%"}, {TOK_SHR, ">>"}, {TOK_SEMI, ";"},
    {TOK_MINUS, "-"}, {TOK_DECR, "--"}, {TOK_ARC, "arc"}, {TOK_BOX, "box"},
    {TOK_BREAK, "break"}, {TOK_CASE, "case"}, {TOK_CONST, "const"}, {TOK_DEFAULT, "default"},
    {TOK_ELSE, "else"}, {TOK_ENDWINDOW, "endwindow"}, {TOK_FLOAT, "float"}, {TOK_FOR, "for"},
    {TOK_IF, "if"}, {TOK_IMAGE, "image"}, {TOK_INPUTAREA, "inputarea"}, {TOK_INT, "int"},
    {TOK_LINE, "line"}, {TOK_OBJECT, "object"}, {TOK_POINT, "point"}, {TOK_POLYGON, "polygon"},
    {TOK_REF, "ref"}, {TOK_RETURN, "return"}, {TOK_SWITCH, "switch"}, {TOK_TEXT, "text"},
    {TOK_TEXTOBJ, "textobj"}, {TOK_WHILE, "while"}, {TOK_WINDOW, "window"},
    {TOK_ACTIVE, "ACTIVE"}, {TOK_COLOR, "COLOR"}, {TOK_DASHES, "DASHES"},
    {TOK_DECIMALS, "DECIMALS"}, {TOK_ENDANGLE, "ENDANGLE"}, {TOK_FILL, "FILL"},
    {TOK_FONT, "FONT"}, {TOK_LEVEL, "LEVEL"}, {TOK_LINEWIDTH, "LINEWIDTH"},
    {TOK_OUTFLOAT, "OUTFLOAT"}, {TOK_OUTINT, "OUTINT"}, {TOK_OUTTEXT, "OUTTEXT"},
    {TOK_POINTS, "POINTS"}, {TOK_SAVEBG, "SAVEBG"}, {TOK_STARTANGLE, "STARTANGLE"},
    {TOK_TEXTURE, "TEXTURE"}, {TOK_TRANSLATION, "TRANSLATION"},
};

// Makes line breaks visible in results and failure messages. Other characters, tabs and
// backslashes included, pass through unchanged.
std::string escape(const char *t) {
  std::string s;
  for (; *t; t++) {
    if (*t == '\n') s += "\\n";
    else if (*t == '\r') s += "\\r";
    else s += *t;
  }
  return s;
}

// The tokens of `text` as words: names for operators and keywords,
// id:NAME, int:VALUE, float:VALUE, text:VALUE; the end is not shown.
std::string lex_all(const char *text, bool attr) {
  lex_from_text(text);
  lex_line = 1;
  std::string out;
  // The limit ends the loop even if the lexer never reports the end; 100 is well above the token
  // count of the longest row.
  for (int i = 0; i < 100; i++) {
    // Both functions read the same source but know different words and number forms, so the flag
    // decides the result: "017" is 15 through next_token and 17 through next_attr_token.
    int t = attr ? next_attr_token() : next_token();
    if (t == TOK_EOF) break;
    if (!out.empty()) out += ' ';
    char num[64];
    // The value globals belong to the token just read, so they are used before the next call can
    // replace them. A code without a word in names is shown as "?" and its number, which makes the
    // row fail with a useful hint.
    if (t == TOK_IDENT) out += std::string("id:") + lex_name;
    else if (t == TOK_INTCONST) out += "int:" + std::to_string(lex_int);
    else if (t == TOK_FLOATCONST) snprintf(num, sizeof num, "float:%g", lex_float), out += num;
    else if (t == TOK_TEXTCONST) out += "text:" + escape(lex_text);
    else if (names.count(t)) out += names.at(t);
    else out += "?" + std::to_string(t);
  }
  // Ends reading from the text, whose memory belongs to the caller.
  lex_to_file();
  return out;
}

// One row of the table: attr true picks next_attr_token, false next_token, and tokens is the exact
// string lex_all must return.
struct lex_case {
  const char *input;
  bool attr;
  const char *tokens;
  int messages;  // parse messages shown
};

const lex_case cases[] = {
    {"a<>b", false, "id:a != id:b", 0},
    {"a<<b", false, "id:a << id:b", 0},
    {"! != & && * ** + ++ - -- = == | || < <= << > >= >>", false,
     "! != & && * ** + ++ - -- = == | || < <= << > >= >>", 0},
    {"begin { end } and && or ||", false, "{ { } } && && || ||", 0},
    {"+++ ---", false, "++ + -- -", 0},
    {"# % ( ) , : ; [ ]", false, "# % ( ) , : ; [ ]", 0},
    {"and arc begin box break case const default else end endwindow float for if image "
     "inputarea int line object or point polygon ref return switch text textobj while window",
     false,
     "&& arc { box break case const default else } endwindow float for if image inputarea int "
     "line object || point polygon ref return switch text textobj while window",
     0},
    {"If color col points translation", false, "id:If id:color id:col id:points id:translation", 0},
    {"act active col color dashes dsh dec decimals ea endangle f fill font fn img image lev level "
     "linewidth lw of outfloat oi outint ot outtext points savebackground sb sa startangle tex "
     "texture translation tr",
     true,
     "ACTIVE ACTIVE COLOR COLOR DASHES DASHES DECIMALS DECIMALS ENDANGLE ENDANGLE FILL FILL FONT "
     "FONT image image LEVEL LEVEL LINEWIDTH LINEWIDTH OUTFLOAT OUTFLOAT OUTINT OUTINT OUTTEXT "
     "OUTTEXT POINTS SAVEBG SAVEBG STARTANGLE STARTANGLE TEXTURE TEXTURE TRANSLATION "
     "TRANSLATION",
     0},
    {"window if int box Color", true, "id:window id:if id:int id:box id:Color", 0},
    {"0x1F 0X1f 017 0 09", false, "int:31 int:31 int:15 int:0 int:0", 0},
    {".5 0.5 1. 2e3 2e+3 2E3 1.25e2", false,
     "float:0.5 float:0.5 float:1 float:2000 float:2000 float:2000 float:125", 0},
    {"1e-5", false, "float:1 - int:5", 0},
    {"12 -7", false, "int:12 - int:7", 0},
    // integer constants are taken modulo 2^32
    {"4294967296 4294967297 2147483648 0xFFFFFFFF 0x123456789", false,
     "int:0 int:1 int:-2147483648 int:-1 int:591751049", 0},
    {"a_1b2 x9", false, "id:a_1b2 id:x9", 0},
    {"_x", false, "id:x", 1},
    {"a $ b", false, "id:a id:b", 1},
    {"x // to the end", false, "id:x", 0},
    {"x // c\ny", false, "id:x id:y", 0},
    {"x /* a /* b */ y */", false, "id:x id:y * /", 0},
    {"x /* never closed", false, "id:x", 0},
    {"x /", false, "id:x /", 0},
    {"\"a\nb\"", false, "text:a\\nb", 0},
    {"\"q\\\"x\\n\\r\\t\\\\\"", false, "text:q\"x\\n\\r\\\\", 0},
    {"\"never closed", false, "text:never closed", 0},
    {"\"ends in escape\\", false, "text:ends in escape\\", 0},
    {"+ ++ - -- 017 0x1F", true, "+ + + - - - int:17 int:0 id:x1F", 0},
    {"#", true, "", 1},
    {"\"a\"\"b\" \"c\"x", true, "text:a\"b text:c id:x", 0},
    {"\"a\\nb\"", true, "text:a\\nb", 0},
    {"\"tab\there\"", true, "text:tab\there", 1},
    {"\"open", true, "text:open", 0},
};

TEST(Lexer, TableOfInputs) {
  for (const lex_case &c : cases) {
    // A fresh host per row starts with no boxes, so the count below belongs to this input alone.
    scoped_host h;
    run_state = 0;
    EXPECT_EQ(lex_all(c.input, c.attr), c.tokens) << c.input;
    EXPECT_EQ(static_cast<int>(h.rec.boxes.size()), c.messages) << c.input;
    // An illegal character shows a message but must leave the error bit clear, so lexing can go
    // on.
    EXPECT_EQ(run_state & RS_ERROR, 0u) << "lexer texts never stop a program: " << c.input;
  }
}

// The two token functions word the complaint differently: "@" is met outside any text, byte 1
// inside a text constant.
TEST(Lexer, IllegalCharacterTexts) {
  scoped_host h;
  lex_all("@", false);
  lex_all("\"\x01\"", true);
  // Stops the test here if a box is absent, since the next lines index both.
  ASSERT_EQ(h.rec.boxes.size(), 2u);
  EXPECT_NE(h.rec.boxes[0].find("Illegal character in input"), std::string::npos);
  EXPECT_NE(h.rec.boxes[1].find("Illegal character in text constant"), std::string::npos);
}

TEST(Lexer, LineNumbers) {
  lex_from_text("a\nb /* \n\n */ c // x\n\"t\nu\" d\r\n e");
  lex_line = 1;
  std::vector<int> lines;
  while (next_token() != TOK_EOF) lines.push_back(lex_line);
  lex_to_file();
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 6, 6, 7}));
}

// lex_token gives the source spelling without surrounding blanks: the hex digits stay as typed,
// and a text keeps its quotes and its unconverted escape.
TEST(Lexer, TokenTextIsTheRawToken) {
  lex_from_text("  0x1F  \"a\\n\"  ");
  next_token();
  EXPECT_STREQ(lex_token(), "0x1F");
  next_token();
  EXPECT_STREQ(lex_token(), "\"a\\n\"");
  lex_to_file();
}

TEST(Lexer, IdentifiersAreInterned) {
  lex_from_text("alpha beta alpha");
  next_token();
  const char *first = lex_name;
  next_token();
  next_token();
  // This compares pointers, not characters: the same name must give the same address, even with
  // another identifier read in between.
  EXPECT_EQ(lex_name, first);
  lex_to_file();
}

// Zero bytes vanish even within a token, so a, 0, b is one identifier and 1, 0, 2 is the number
// 12. The unclosed text ends with the data, and asking again after the end gives TOK_EOF again.
TEST(Lexer, FileModeSkipsZeroBytesAndStopsAtTheEnd) {
  // Written as single characters so that the zeros lie inside the data and no terminator follows;
  // sizeof then gives exactly the bytes to read.
  static char data[] = {'a', 0, 'b', ' ', '1', 0, '2', '"', 'x'};
  FILE *f = fmemopen(data, sizeof data, "rb");
  ASSERT_TRUE(f);
  lex_from_file(f);
  EXPECT_EQ(next_token(), TOK_IDENT);
  EXPECT_STREQ(lex_name, "ab");
  EXPECT_EQ(next_token(), TOK_INTCONST);
  EXPECT_EQ(lex_int, 12);
  EXPECT_EQ(next_token(), TOK_TEXTCONST);
  EXPECT_STREQ(lex_text, "x");
  EXPECT_EQ(next_token(), TOK_EOF);
  EXPECT_EQ(next_token(), TOK_EOF);
  // The lexer lets go of the stream before it is closed.
  lex_from_file(nullptr);
  fclose(f);
}

TEST(Lexer, ParseSkipStopsAtTheStopTokenOrTheEnd) {
  scoped_host h;
  lex_from_text("a b ; c");
  EXPECT_EQ(parse_skip(TOK_SEMI, "Warning: x"), TOK_SEMI);
  // The first call consumed the semicolon, so this one passes c and reaches the end. Each call
  // shows its message once, hence two boxes.
  EXPECT_EQ(parse_skip(TOK_SEMI, "Warning: y"), TOK_EOF);
  lex_to_file();
  EXPECT_EQ(h.rec.boxes.size(), 2u);
}

}  // namespace
