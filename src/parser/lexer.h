// The lexer: tokens from the program file or from a text in memory.
//
// Two entry points share one character source: the code lexer next_token
// and the attribute lexer next_attr_token (attribute names inside graphics
// declarations). There is no push-back: the values below belong to the
// token read last.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum : int {
  TOK_ACTIVE = 1, TOK_PLUS = 2, TOK_INCR = 3, TOK_AND = 4, TOK_ARC = 5,
  TOK_ASSIGN = 6, TOK_LBRACKET = 7, TOK_LBRACE = 8, TOK_LPAREN = 9,
  TOK_BITAND = 10, TOK_BITOR = 12, TOK_BOX = 13, TOK_BREAK = 14,
  TOK_CASE = 16, TOK_COLOR = 17, TOK_CONST = 18, TOK_DASHES = 19,
  TOK_DECIMALS = 20, TOK_DEFAULT = 21, TOK_DIV = 22, TOK_ELSE = 24,
  TOK_RBRACE = 25, TOK_RPAREN = 26, TOK_RBRACKET = 27, TOK_ENDANGLE = 28,
  TOK_ENDWINDOW = 29, TOK_EQ = 30, TOK_HASH = 31, TOK_FLOAT = 32,
  TOK_FILL = 33, TOK_FONT = 34, TOK_FOR = 36, TOK_GE = 37, TOK_GT = 38,
  TOK_IDENT = 40, TOK_IF = 41, TOK_IMAGE = 42, TOK_INPUTAREA = 43,
  TOK_INT = 44, TOK_INTCONST = 45, TOK_COLON = 46, TOK_LE = 47,
  TOK_LEVEL = 48, TOK_LINE = 49, TOK_LINEWIDTH = 50, TOK_SHL = 51,
  TOK_LT = 52, TOK_MUL = 54, TOK_NE = 55, TOK_EOF = 56, TOK_NOT = 57,
  TOK_OBJECT = 59, TOK_OR = 60, TOK_OUTFLOAT = 61, TOK_OUTINT = 62,
  TOK_OUTTEXT = 63, TOK_COMMA = 64, TOK_POINT = 65, TOK_POINTS = 66,
  TOK_POLYGON = 67, TOK_POW = 68, TOK_FLOATCONST = 69, TOK_REF = 70,
  TOK_MOD = 71, TOK_RETURN = 72, TOK_SHR = 73, TOK_SAVEBG = 74,
  TOK_STARTANGLE = 76, TOK_SEMI = 77, TOK_MINUS = 78, TOK_DECR = 79,
  TOK_SWITCH = 80, TOK_TEXTOBJ = 81, TOK_TEXTURE = 82,
  TOK_TRANSLATION = 83, TOK_TEXT = 84, TOK_TEXTCONST = 85, TOK_WHILE = 88,
  TOK_WINDOW = 90,
};

// Everything the lexer carries from one token to the next.
struct lex_state {
  char *file;          // name of the file being parsed (owned)
  int32_t line;        // current line number
  const char *name;    // interned name of the last identifier
  int32_t int_value;   // last integer constant
  double float_value;  // last floating-point constant
  char *text;          // last text constant; the taker owns it
  FILE *src_file;      // the character source: the file, or
  const char *src_text;  // a text in memory while src_pos >= 0
  long src_pos, src_len;
};
extern lex_state lexer;

inline char *&lex_file = lexer.file;
inline int32_t &lex_line = lexer.line;
inline const char *&lex_name = lexer.name;
inline int32_t &lex_int = lexer.int_value;
inline double &lex_float = lexer.float_value;
inline char *&lex_text = lexer.text;

// The whole state, for parsing a text in the middle of a run (eval): save
// takes the untaken text constant along, restore frees the one left since.
lex_state lex_save();
void lex_restore(const lex_state &saved);

const char *lex_token();      // raw characters of the current token
char *lex_take_text();        // takes lex_text over (an untaken one is freed
                              // by the next text constant)

int next_token();             // code lexer
int next_attr_token();        // attribute lexer

void lex_from_file(FILE *f);  // file mode
void lex_from_text(const char *text);  // text mode at position 0
void lex_to_file();           // back to file mode, lex_line untouched
bool lex_text_mode();

// A parse diagnostic framed with the file and line being parsed; a text
// beginning with "Error" sets RS_ERROR, any other leaves run_state alone.
// After PARSE_MESSAGE_LIMIT of them one more says that the parse stopped,
// the lexer gives only TOK_EOF and later diagnostics are dropped, until
// lex_messages_reset (the start of each parse).
enum { PARSE_MESSAGE_LIMIT = 100 };
void parse_message(const char *text);
void parse_message(const std::string &text);
void lex_messages_reset();

// parse_message(text), then skip tokens up to `stop` or TOK_EOF; returns
// the token that ended the skip.
int parse_skip(int stop, const char *text);

void free_lex_state();        // the buffers, lex_file and the identifier table
// The identifier table, which only a parse needs: the records keep copies
// of their names.
void lex_names_free();
