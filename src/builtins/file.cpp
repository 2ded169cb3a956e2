// The file and stream built-ins: word streams on descriptors, bytes,
// directories under the local-access policy; and load, loadView, saveView,
// which take and check their arguments and do nothing else.
#include "builtins/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/library.h"
#include "base/run_state.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/settings.h"
#include "engine/vinst.h"
#include "net/url.h"
#include "records/model.h"

// Tests fixed byte values, 9 to 13 and the blank, so the word boundaries do not depend on the
// locale.
static bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// 1 a file of the program's, 0 not one (silently), -1 negative (reported).
static int check_fd(int fd) {
  if (fd < 0) {
    report(MSG_ERROR, msg(4203, fd));
    return -1;
  }
  // Descriptor 0 and those url_descriptor does not know are refused without a message, so the
  // stream routines cannot touch the process's other descriptors.
  return fd > 0 && url_descriptor(fd) ? 1 : 0;
}

// write may take only part of the bytes, so the loop continues from where it stopped. A result of
// 0 counts as failure, which keeps the loop from spinning.
static bool write_all(int fd, const char *p, size_t n) {
  while (n) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int stream_write(int fd, const char *text) {
  if (check_fd(fd) != 1) return -1;
  // An empty text would vanish between two separators, so it goes out as "#", which stream_read
  // turns back into "". Writing "ab" and then "" gives "ab # ".
  const char *t = text && *text ? text : "#";
  bool ok = write_all(fd, t, std::strlen(t));
  // The separator is attempted even when the text failed, so a partly written word is still closed
  // off from the next one.
  return write_all(fd, " ", 1) && ok ? 1 : -1;
}

char *stream_read(int fd) {
  std::string w;
  if (check_fd(fd) == 1) {
    unsigned char c = 0;
    ssize_t got;
    // Leading white space is skipped, then bytes are gathered up to the next white space, which is
    // consumed as well. Reading byte by byte leaves everything after it for the next call.
    while ((got = read(fd, &c, 1)) == 1 && is_space(c)) {}
    for (; got == 1 && !is_space(c); got = read(fd, &c, 1)) w += static_cast<char>(c);
  }
  // A word that really was "#" also reads as empty; the two cannot be told apart.
  if (w == "#") w.clear();
  return xstrdup(w.c_str());
}

// Gives 0 to 255, so byte 255 stays distinct from the -1 for failure or end; bi_getc does the
// narrowing to a signed value.
int stream_getc(int fd) {
  if (check_fd(fd) != 1) return -1;
  unsigned char c;
  if (read(fd, &c, 1) != 1) return -1;
  return c;
}

int stream_putc(int fd, int c) {
  if (check_fd(fd) != 1) return -1;
  // Only the low eight bits are written: 321 goes out as 65, and -1 as 255.
  unsigned char b = static_cast<unsigned char>(c);
  return write(fd, &b, 1) == 1 ? 1 : -1;
}

int file_save(const char *name) {
  // A program from the network touches no local file without the right to read them.
  if (!setting("AllowLocalWrite") || (!setting("AllowLocalAccess") && url_remote_program())) {
    report(MSG_NOTICE, msg(4387));
    return 1;
  }
  int fd = name ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
  if (fd < 0) report(MSG_ERROR, msg(4162, name ? name : ""));
  else close(fd);
  return 1;
}

// The directory routines read the local file system: that needs the right
// to read local files.
static bool may_read() {
  // A missing key reads as 0, so reading is refused unless the settings allow it.
  if (setting("AllowLocalAccess")) return true;
  report(MSG_NOTICE, msg(4388));
  return false;
}

// The path is a glob pattern and only its first match is tested, so a pattern matching a plain
// file first gives 0 even if a directory follows.
int dir_is_legal(const char *path) {
  if (!may_read() || !path) return 0;
  glob_t g;
  int legal = 0;
  struct stat st;
  if (glob(path, 0, nullptr, &g) == 0 && g.gl_pathc > 0)
    legal = stat(g.gl_pathv[0], &st) == 0 && S_ISDIR(st.st_mode);
  globfree(&g);
  return legal;
}

enum { DIR_STEP = 1024 };

int dir_list(char ***names) {
  if (!may_read()) return -1;
  DIR *d = opendir(".");
  if (!d) return -1;
  size_t room = DIR_STEP, n = 0;
  char **v = static_cast<char **>(xmalloc(room * sizeof *v));
  while (dirent *e = readdir(d)) {
    if (n == room) {
      room += DIR_STEP;
      v = static_cast<char **>(xrealloc(v, room * sizeof *v));
    }
    v[n++] = xstrdup(e->d_name);
  }
  closedir(d);
  *names = static_cast<char **>(xrealloc(v, (n ? n : 1) * sizeof *v));
  // The array was trimmed to n entries but keeps at least one slot, because a reallocation to size
  // 0 may free the block.
  return static_cast<int>(n);
}

int dir_change(const char *path) {
  if (!may_read() || !path) return 0;
  return chdir(path) == 0;
}

// ---------------------------------------------------------------- built-ins

int32_t bi_open(expr_item *a) {
  char *url = arg_text(&a, 1, "open");
  if (!url) return -1;
  char *mode = arg_text(&a, 2, "open");
  args_done(a, 2, "open");
  int32_t fd = mode ? openURL(url, mode, current_sim) : -1;
  std::free(url);
  std::free(mode);
  return fd;
}

int32_t bi_write(expr_item *a) {
  int32_t fd = arg_int(&a, 1, "write");
  char *text = arg_text(&a, 2, "write");
  args_done(a, 2, "write");
  int32_t r = stream_write(fd, text);
  std::free(text);
  return r;
}

char *bi_read(expr_item *a) {
  int32_t fd = arg_int(&a, 1, "read");
  args_done(a, 1, "read");
  return stream_read(fd);
}

// The byte comes back signed: bytes from 128 up are negative, 255 reads as
// -1 like the end of the file.
int32_t bi_getc(expr_item *a) {
  int32_t fd = arg_int(&a, 1, "getc");
  int c = fd == 0 ? current_key_char() : stream_getc(fd);
  if (c < 0) return -1;
  if (a) append_char_arg(a, 2, "getc", c, false);
  return static_cast<int8_t>(c);
}

int32_t bi_putc(expr_item *a) {
  int32_t fd = arg_int(&a, 1, "putc");
  int32_t c = arg_int(&a, 2, "putc");
  args_done(a, 2, "putc");
  return stream_putc(fd, c);
}

int32_t bi_save(expr_item *a) {
  return with_text_arg(a, "save", 1, [](const char *name) { return file_save(name), 1; });
}

int32_t bi_isLegalDir(expr_item *a) { return with_text_arg(a, "isLegalDir", 0, dir_is_legal); }

// The array's storage and element count are replaced by the names.
int32_t bi_getDirectory(expr_item *a) {
  // The first argument is evaluated and checked, then dropped; the listing is of the current
  // directory.
  std::free(arg_text(&a, 1, "getDirectory"));
  expr_item *item = a;
  int32_t size;
  arg_text_array(&a, 2, "getDirectory", 1, &size);
  // An unmoved cursor is the test for failure, as a null or zero result could also come from an
  // empty array.
  if (a == item) return -1;   // reported: no text array of one dimension
  args_done(a, 2, "getDirectory");
  vinst *v = arg_array_var(item);
  char **names;
  // The names are fetched before the old texts are freed, so a failed listing leaves the array as
  // it was.
  int n = dir_list(&names);
  if (n < 0) return -1;
  // The old element count must be taken before dimtab changes, or the loop would free the wrong
  // number of texts.
  int64_t count = vinst_elements(v);
  char **texts = static_cast<char **>(v->value.p);
  for (int64_t i = 0; texts && i < count; i++) std::free(texts[i]);
  std::free(texts);
  v->value.p = names;
  v->dimtab[0] = n;
  mark_arg_dependents(item);
  return n;
}

int32_t bi_changeDir(expr_item *a) { return with_text_arg(a, "changeDir", 0, dir_change); }

int32_t bi_load(expr_item *a) {
  std::free(arg_text(&a, 1, "load"));
  args_done(a, 1, "load");
  return 1;
}

// One integer array of one dimension, two of two, ten of one, then five
// text arrays of one dimension.
static int32_t view(expr_item *a, const char *name) {
  int32_t size;
  // A rejected argument does not move the cursor, so each later position checks that same item
  // again and one mistake can bring several messages.
  for (int i = 1; i <= 13; i++) arg_int_array(&a, i, name, i == 2 || i == 3 ? 2 : 1, &size);
  for (int i = 14; i <= 18; i++) arg_text_array(&a, i, name, 1, &size);
  args_done(a, 18, name);
  return 1;
}

int32_t bi_loadView(expr_item *a) { return view(a, "loadView"); }
int32_t bi_saveView(expr_item *a) { return view(a, "saveView"); }
