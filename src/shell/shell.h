// The player window: what main needs to start it. Qt-free, so that main
// includes no Qt header.
#pragma once

// Whether a window system is there to open the window on: QT_QPA_PLATFORM,
// DISPLAY or WAYLAND_DISPLAY is set.
bool shell_display_available();

// Starts the application with its window, runs `file` (none: the idle
// window; `ran` is called when it has run, before its instance goes),
// serves the window until it is closed, and ends the process.
[[noreturn]] void shell_main(int argc, char **argv, const char *file,
                             const char *settings_path, bool show_status_texts,
                             void (*ran)());
