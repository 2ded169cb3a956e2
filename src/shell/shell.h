// The player window: what main needs to start it. Qt-free, so that main
// includes no Qt header. The shell is a module (liborvanta_shell.so) that
// main opens only for the window, beside the executable or in
// ../lib/orvanta/.
#pragma once

#include <cstdlib>
#include <initializer_list>

// Whether a window system is there to open the window on: QT_QPA_PLATFORM,
// DISPLAY or WAYLAND_DISPLAY is set.
inline bool shell_display_available() {
  for (const char *v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char *s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

// Starts the application with its window, runs `file` (none: the idle
// window; `ran` is called when it has run, before its instance goes),
// serves the window until it is closed, and ends the process.
typedef void (*shell_main_fn)(int argc, char **argv, const char *file,
                              const char *settings_path, bool show_status_texts,
                              void (*ran)());
#define SHELL_MAIN_NAME "shell_main"
extern "C" [[noreturn]] void shell_main(int argc, char **argv, const char *file,
                                        const char *settings_path, bool show_status_texts,
                                        void (*ran)());
