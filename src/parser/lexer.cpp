#include "parser/lexer.h"

#include <cstdlib>

char *lex_file;
int lex_line;

void free_lex_state() {
  std::free(lex_file);
  lex_file = nullptr;
}
