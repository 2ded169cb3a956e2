// The language's vocabulary for the editor: the built-ins and the
// attributes as docs/builtins.tsv and docs/attributes.tsv give them (built
// into the program), and the code lexer's keywords.
#pragma once

#include <string>
#include <vector>

struct builtin_doc {
  std::string name, signature, description;
};

struct attribute_doc {
  std::string name, short_name, kinds, value, meaning;
  bool taken_by(const std::string &kind) const;
};

const std::vector<builtin_doc> &builtin_docs();
const builtin_doc *find_builtin_doc(const std::string &name);
const std::vector<attribute_doc> &attribute_docs();
const std::vector<std::string> &keywords();
