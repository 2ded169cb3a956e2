// The error stream: where the engine writes its warnings (image formats,
// point indexes). Standard error unless the setting "RedirectStderr" sends it
// to a temporary file for the whole run. Message boxes and status texts of
// the headless host always go to the real standard error.
#pragma once

#include <cstdio>

extern FILE *error_stream;    // never NULL once error_stream_init has run

// Points error_stream at stderr, or at a new temporary file when `redirect`
// is non-zero (stderr stays when the file cannot be made).
void error_stream_init(int redirect);

// Closes and deletes the temporary file, if there is one.
void error_stream_remove();

// The temporary file's name, or NULL.
const char *error_stream_file();
