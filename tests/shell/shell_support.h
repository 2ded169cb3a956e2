// What the shell's tests share: the engine and a fresh main window on the
// Qt host, modal dialogs answered from a timer, program files, and the
// status texts the window showed.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include "shell/main_window.h"
#include "shell/qt_host.h"

// Starts the engine once (memory, palette, drawing layer, loader) and
// installs the Qt host.
qt_host &shell_host();
// A new shown main window on the host; the old one goes.
MainWindow *fresh_window();

// Runs `answer` on the next modal widget once it is up (during this test).
void on_modal(std::function<void(QWidget *)> answer);

// The next message box: closed at once, its caption, text and icon kept.
struct box_seen {
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool shown = false;
};
void catch_box(box_seen *into);

// Every status-line text shown from now on, in order.
struct status_log {
  QStringList texts;
  QMetaObject::Connection link;
  explicit status_log(MainWindow *w);
  ~status_log() { QObject::disconnect(link); }
  int count(const QString &t) const { return int(texts.count(t)); }
};

// A program file that is removed with the object.
struct program_file {
  QString path;
  explicit program_file(const std::string &text, const char *suffix = ".oxa");
  ~program_file();
  QString url() const { return file_url(path); }
};

// A stand-in for xdg-open, first on PATH while it lives: a shell script that
// notes each file it is asked to open and then runs `body`. With no body
// there is no xdg-open on PATH at all.
struct fake_xdg_open {
  QString dir, calls_file;
  QByteArray saved_path;
  explicit fake_xdg_open(const char *body);
  ~fake_xdg_open();
  QStringList calls() const;   // the files it was asked to open, in order
};

// Runs `fn` from the event loop when the status line shows `text` the nth time.
void when_status(MainWindow *w, const QString &text, std::function<void()> fn, int nth = 1);

// The resident memory of the process in kB. Under the sanitizers, which
// keep freed memory aside, it says nothing about leaks: memory bounds skip.
long resident_kb();
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool under_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool under_sanitizer = true;
#else
inline constexpr bool under_sanitizer = false;
#endif
#else
inline constexpr bool under_sanitizer = false;
#endif
