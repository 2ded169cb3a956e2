// Scripted input for the headless player (--events FILE): one event a line,
// `#` starts a comment, each line "T WHAT ..." with T in hundredths of
// program time, lines in time order. The events are fed through the same
// event makers and commands as a window's.
#pragma once

#include <cstdint>
#include <string>

// Reads the whole script; on a malformed line returns false with
// "FILE:LINE: what is wrong" in *error. Nothing is delivered yet.
bool script_load(const char *file, std::string *error);
// The same from a text (tests, fuzzing); `name` stands for the file.
bool script_parse(const char *name, const std::string &text, std::string *error);

// Delivers every event due by `now` (milliseconds) and returns when the next
// one is due, or UINT32_MAX when none is left. The headless host's `script`.
uint32_t script_feed(uint32_t now);
// Opens what drops asked for and fetches a reload's file; the headless
// host's `commands`, run outside its dispatch.
void script_commands();
// Forgets the loaded script.
void script_clear();
