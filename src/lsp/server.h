// The language server: JSON-RPC requests and notifications of the
// language server protocol over the parser, answered from the buffers the
// editor sent. Nothing is run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct lsp_server {
  bool initialized = false, shut_down = false;
  int exit_code = -1;                        // set by "exit"
  std::map<std::string, std::string> docs;   // uri → text
  // Handles one message; what is to be sent back is appended to `out`.
  void handle(const nlohmann::json &msg, std::vector<nlohmann::json> &out);
};

// Serves on the descriptors until "exit" or the end of input; the exit
// code the protocol asks for.
int lsp_main(int in_fd, int out_fd);
