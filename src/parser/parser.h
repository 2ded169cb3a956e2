// The parser's entry points.
#pragma once

#include <cstdio>

// Parses the whole program file into current_sim and resolves the pending
// references (matchglobal). Diagnostics go through parse_message.
void parse_program(FILE *file);
