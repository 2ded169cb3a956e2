// The settings file: an INI file whose section "Orvanta" holds a few
// integer keys. A missing file or key gives the default.
#pragma once

#include <string>

// The file to read when none is named: beside the executable with the
// extension "INI", else $XDG_CONFIG_HOME/orvanta/orvanta.ini.
std::string settings_default_path(const char *argv0);

void settings_load(const char *path);
int setting(const char *key, int fallback = 0);
