/*
 * Switches one global stream between standard error and a temporary file, remembering the file's
 * name so that it can be deleted when the stream goes back.
 */
#include "base/errstream.h"

#include <unistd.h>

#include <cstdlib>

#include "base/tempfile.h"

FILE *error_stream = stderr;
static char *file_name;

void error_stream_init(int redirect) {
  error_stream_remove();
  if (!redirect) return;
  char *name = temp_create();
  FILE *f = name ? std::fopen(name, "w") : nullptr;
  if (!f) {
    if (name) unlink(name);
    std::free(name);
    return;
  }
  // file_name owns the heap string from here; error_stream_remove frees it.
  file_name = name;
  error_stream = f;
}

void error_stream_remove() {
  if (error_stream != stderr) std::fclose(error_stream);
  error_stream = stderr;
  if (file_name) unlink(file_name);
  std::free(file_name);
  file_name = nullptr;
}

const char *error_stream_file() { return file_name; }
