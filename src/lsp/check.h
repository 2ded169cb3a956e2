// Parses a buffer with the player's own parser, in this process and
// without running anything, and collects every diagnostic instead of
// showing it.
#pragma once

#include <string>
#include <vector>

struct lsp_diagnostic {
  int line;          // from 1; 0 when the message names no line
  bool error;        // an error keeps the program from starting
  std::string text;  // without its "Error: " or "Warning: " prefix
};

// Each parse starts from a clean parser and leaves nothing behind.
std::vector<lsp_diagnostic> check_text(const std::string &text, const char *name);
