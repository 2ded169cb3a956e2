// Nested programs: a program fetched by URL runs on top of the instance
// stack, and the program below it, if any, resumes when it ends. The `call`
// built-in (through nested_run) and every shell command that opens a
// program use it.
#pragma once

// Returns 0 (the result of `call`). A URL that cannot be fetched is reported
// as a warning and the caller goes on. An error in the nested program stops
// the caller too, except where the user opened it (`by_user`: the menus,
// the location bar, a drop) and it never started: a mistyped path or a
// broken file does not end the program the user was running.
int run_nested(const char *url, bool by_user = false);
