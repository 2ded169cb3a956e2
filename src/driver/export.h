// `orvanta --export-web DIR PROGRAM.oxa`: a folder that any static web
// server serves, in which the page plays the program: the web build's page,
// script, WebAssembly and fonts, and the program's folder (its pictures and
// sounds) under DIR/program/.
#pragma once

#include <string>

// The web build's files: $ORVANTA_WEB, else the installed folder beside the
// executable (../share/orvanta/web), else the source tree's build-web/player.
// Empty when none holds the player.
std::string web_player_dir(const char *exe_dir);

// Writes the folder; false with the reason in *why.
bool export_web(const char *dir, const char *program, const std::string &player,
                std::string *why);
