// Helpers shared by the unit tests: running the player, temporary files,
// catching message boxes.
#pragma once

#include <string>
#include <vector>

#include "base/host.h"

struct run_result {
  int code;
  std::string out, err;
};

// Runs the headless player with `args` (the file name last) in `dir`;
// `shell` is shell text run first in the same shell (limits, "exec timeout 60").
run_result run_player(const std::vector<std::string> &args, const std::string &dir = ".",
                      const std::string &shell = "");

// The whole contents of a file, or the empty text.
std::string slurp(const std::string &path);

// A file that is removed when the object goes.
struct temp_file {
  std::string path;
  explicit temp_file(const std::string &contents, const std::string &suffix = ".oxa");
  ~temp_file();
};

// A host that keeps every message box, status and location text.
struct recording_host : host {
  std::vector<std::string> boxes, statuses, locations;
  uint32_t now = 0;
  void message_box(const char *caption, const char *text) override;
  void status(const char *text) override { statuses.push_back(text); }
  void location(const char *url) override { locations.push_back(url); }
  void pump() override {}
  void wait_message() override {}
  uint32_t tick() override { return now; }
};

// Installs a recording host for the lifetime of the object.
struct scoped_host {
  recording_host rec;
  host *saved;
  scoped_host() : saved(the_host()) { host_install(&rec); }
  ~scoped_host() { host_install(saved); }
};
