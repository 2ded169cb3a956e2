// The settings file: an INI file whose section "Orvanta" holds a few
// integer keys (and the demo menus' URLs). A missing file or key gives the
// default; a key stored back leaves the rest of the file as it was.
#pragma once

#include <string>

// The file to read when none is named: beside the executable with the
// extension "INI", else $XDG_CONFIG_HOME/orvanta/orvanta.ini.
std::string settings_default_path(const char *argv0);

// Reads at most the first 1 MB of the file (saying so on standard error
// when there is more); such a file, and one that is no regular file, is
// never written back.
void settings_load(const char *path);
int setting(const char *key, int fallback = 0);
// The value as written (trimmed), or `fallback` when the key is missing.
std::string setting_text(const char *key, const std::string &fallback = "");

// Sets `key` and writes it into the section "Orvanta" of the file that
// settings_load read: every line holding the key there gets the new value,
// else the key joins the section (made at the end when missing). The file is
// replaced whole by a rename, so a failed write leaves it untouched; false
// then (the value is still set for this run).
bool setting_store(const char *key, int value);
