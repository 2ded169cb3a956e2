// Temporary files: every one is made with mkstemp inside one private
// directory (mkdtemp under $TMPDIR, else /tmp), created on first use and
// removed at exit.
#pragma once

// A new empty file; returns its name (owned by the caller), or NULL when the
// directory or the file cannot be made.
char *temp_create();

// The private directory, or NULL when it has not been made.
const char *temp_dir();

// Removes the directory (it must be empty by then) and forgets it.
void temp_dir_remove();
