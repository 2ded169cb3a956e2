// The message catalogue and the reporting routines.
//
// A diagnostic is a catalogue text fetched by number, formatted, and shown in
// a blocking message box. Level 0 informs, level 1 sets RS_ERROR, level 2 ends
// the process through app_exit(1) once the box is closed.
#pragma once

#include <string>

enum { MSG_NOTICE = 0, MSG_ERROR = 1, MSG_FATAL = 2 };

const char *catalogue_text(int number);     // the raw text, or NULL

// Fetches text `number` (at most 255 characters) into `buffer` (256 bytes)
// when given, else into the 1024-byte pool. Number 0 hands out a 256-byte
// scratch area of the pool.
char *load_message(int number, char *buffer);

// printf-style formatting into a string that grows as needed.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char *fmt, va_list ap);
// Catalogue text `number` formatted with the arguments.
std::string msg(int number, ...);

// The editors' form (--check): when set, each diagnostic is written to
// standard error as one line "FILE:LINE: error: TEXT" ("warning" for one
// that does not stop the program; no ":LINE" when it has none), without its
// "Error: " or "Warning: " prefix, instead of a message box. FILE is the
// parsed file, or this name for a message given outside the parse.
extern const char *diagnostic_file;
// One diagnostic in that form; line 0 is none, a NULL or empty file is
// diagnostic_file.
void diagnostic(const char *file, int line, bool error, const char *text);
// When set, diagnostic() hands each one (its text on one line, without the
// prefix) to this routine instead of writing it: the language server
// collects them.
extern void (*diagnostic_sink)(const char *file, int line, bool error, const char *text);

void report(int level, const char *text);
void report(int level, const std::string &text);
// Run after a fatal report is shown, before the process ends; the fuzz
// targets abort there, so that libFuzzer keeps the input that led to it.
extern void (*fatal_hook)();
// A diagnostic of a parse in the box of report(), caption "Error"; `error`
// says whether it keeps the program from starting. run_state is left alone.
void report_diagnostic(const char *text, bool error);

// The diagnostics of one parse are shown together: from messages_hold to
// messages_release the texts of report() and report_diagnostic() are kept,
// and the release shows them as one list (host::message_list), an error
// when any of them is one. Holds nest; a fatal report shows what was kept
// first.
void messages_hold();
void messages_release();
// A box with `caption`, the text prefixed by "Line N: " when line >= 0;
// sets RS_ERROR.
void report_caption(const char *caption, int line, const char *text);
