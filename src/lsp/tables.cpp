// The built-in and attribute tables, read once from the text of the docs'
// tables that the build puts into the program.
#include "lsp/tables.h"

#include <sstream>

#include "lsp_tables.inc"  // builtins_tsv, attributes_tsv

namespace {

// Splits tab-separated text into rows, skipping empty lines and those starting with '#'.
std::vector<std::vector<std::string>> rows(const char *tsv) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    size_t at = 0;
    for (;;) {
      size_t tab = line.find('\t', at);
      // In the last cell tab is npos, so the length exceeds what is left and substr stops at the
      // line's end: "a\tb" gives "a", then "b".
      cells.push_back(line.substr(at, tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    // Short rows are padded with empty cells, so the tables below can index up to r[4] without a
    // check.
    cells.resize(6);
    out.push_back(cells);
  }
  return out;
}

}  // namespace

// Kinds are compared as whole words separated by blanks, so "text" does not match "textobj".
bool attribute_doc::taken_by(const std::string &kind) const {
  std::istringstream in(kinds);
  std::string k;
  while (in >> k)
    if (k == kind) return true;
  return false;
}

const std::vector<builtin_doc> &builtin_docs() {
  // Built at the first call and never changed afterwards, which keeps the pointers that
  // find_builtin_doc returns valid.
  static const std::vector<builtin_doc> table = [] {
    std::vector<builtin_doc> t;
    for (auto &r : rows(builtins_tsv)) t.push_back({r[0], r[1], r[2]});
    return t;
  }();
  return table;
}

const builtin_doc *find_builtin_doc(const std::string &name) {
  for (const builtin_doc &b : builtin_docs())
    if (b.name == name) return &b;
  return nullptr;
}

const std::vector<attribute_doc> &attribute_docs() {
  static const std::vector<attribute_doc> table = [] {
    std::vector<attribute_doc> t;
    for (auto &r : rows(attributes_tsv)) t.push_back({r[0], r[1], r[2], r[3], r[4]});
    return t;
  }();
  return table;
}

const std::vector<std::string> &keywords() {
  static const std::vector<std::string> words = {
      "and", "arc", "begin", "box", "break", "case", "const", "default", "else", "end",
      "endwindow", "float", "for", "if", "image", "inputarea", "int", "line", "object",
      "or", "point", "polygon", "ref", "return", "switch", "text", "textobj", "while",
      "window"};
  return words;
}
