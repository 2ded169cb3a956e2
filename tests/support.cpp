/*
 * Runs the player through the system shell with its output caught in temporary files, and makes
 * the files and message box records that tests compare against. Both output files are read back
 * before they are removed.
 */
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

static std::string quote(const std::string &s) {
  std::string q = "'";
  // A quote inside the word closes the quoting, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

run_result run_player(const std::vector<std::string> &args, const std::string &dir,
                      const std::string &shell) {
  char out[] = "/tmp/orvanta-test-outXXXXXX", err[] = "/tmp/orvanta-test-errXXXXXX";
  close(mkstemp(out));
  close(mkstemp(err));
  // The shell text stays unquoted so that it can hold several words or commands; the directory and
  // program are single words.
  std::string cmd = "cd " + quote(dir) + " && " + shell + " " + quote(ORVANTA_BIN);
  for (auto &a : args) cmd += " " + quote(a);
  cmd += " </dev/null >" + std::string(out) + " 2>" + err;
  int st = std::system(cmd.c_str());
  // A shell ended by a signal has no exit code and gives -1.
  run_result r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(out), slurp(err)};
  unlink(out);
  unlink(err);
  return r;
}

temp_file::temp_file(const std::string &contents, const std::string &suffix) {
  std::string tmpl = "/tmp/orvanta-test-XXXXXX" + suffix;
  // The suffix length tells mkstemps where the X's end; it fills them in within tmpl, which is why
  // path is taken afterwards.
  int fd = mkstemps(tmpl.data(), static_cast<int>(suffix.size()));
  path = tmpl;
  if (fd >= 0) {
    if (write(fd, contents.data(), contents.size()) < 0) perror("write");
    close(fd);
  }
}

temp_file::~temp_file() { unlink(path.c_str()); }

void recording_host::message_box(const char *caption, const char *text) {
  boxes.push_back(std::string(caption) + ": " + text);
}
