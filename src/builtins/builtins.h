// The built-in function table (its shape is in records/builtin.h) and the
// argument routines through which the built-ins read, check and store their
// arguments. A routine pulls its arguments in order, numbering them from 1.
#pragma once

#include <cstdint>

#include "records/builtin.h"

struct expr_item;

// Argument routines. `cursor` is the current argument item; it moves past the
// argument when the argument was taken (not after a wrong-type report).
// `pos` is the 1-based position and `fn` the name used in the messages.
// After a report (which sets RS_ERROR) they give -1, -1.0, NULL.
int32_t arg_int(expr_item **cursor, int pos, const char *fn);
double arg_float(expr_item **cursor, int pos, const char *fn);
char *arg_text(expr_item **cursor, int pos, const char *fn);  // caller frees
// A whole array of `ndims` dimensions: its element storage, and the size of
// its first dimension in *size (0 after a report, where the result is NULL).
int32_t *arg_int_array(expr_item **cursor, int pos, const char *fn, int ndims,
                       int32_t *size);
char **arg_text_array(expr_item **cursor, int pos, const char *fn, int ndims,
                      int32_t *size);
// Reports message 4190 when an argument remains after `count` were taken;
// surplus arguments are never evaluated. Returns 1 when there was none.
int args_done(expr_item *cursor, int count, const char *fn);

// Stores into a variable or element argument of the matching type; any other
// argument is left alone silently. store_arg_text takes the text over (it is
// freed when it cannot be stored).
void store_arg_int(expr_item *item, int32_t v);
void store_arg_float(expr_item *item, double v);
void store_arg_text(expr_item *item, char *t);
// For a built-in that changed an array argument in place.
void mark_arg_dependents(expr_item *item);

// Nested programs, for `call`: the driver installs its runner (a URL that
// cannot be fetched is a warning and the caller goes on; an error in the
// nested program stops the caller too).
extern void (*nested_run)(const char *url);

// `setAnchor`: `url` becomes the base URL and the URL of the running
// program's local file (for Reload and later relative URLs), and shows in
// the location bar. Returns 1.
int set_anchor(const char *url);
