// Opening a file in the desktop's application for it (View Source), through
// xdg-open, which tells by its exit status whether anything opened it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Starts xdg-open on `path` and returns at once. The application it starts
// lives on after the player; `failed` runs on the UI thread, while `context`
// lives, when xdg-open could not be started or ended with a failure (no
// application for the file, no terminal for a terminal editor).
void desktop_open(const QString &path, QObject *context, std::function<void()> failed);
