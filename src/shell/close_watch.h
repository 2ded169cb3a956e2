// Closing the main window while a modal box is up ends the player. Qt drops
// the window manager's close of a window that a modal box blocks, so on X11
// the request is caught before Qt sees it.
#pragma once

class QWidget;

// Watches for the window system's close of `main` (once, for the process).
void watch_close(QWidget *main);
