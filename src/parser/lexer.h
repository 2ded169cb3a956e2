// The lexer: tokens from the program file or from a text in memory.
#pragma once

extern char *lex_file;   // name of the file being parsed, for parse messages
extern int lex_line;     // current line number

void free_lex_state();   // the buffers and the identifier table
