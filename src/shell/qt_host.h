// The host seam over Qt: message boxes, the status line and location bar,
// the pumps, the pointer, the presentation of the drawing buffer, the window
// size, sound and the text editor.
//
// The pumps dispatch Qt events; a pump reached from inside a dispatch does
// nothing. What an event asks for that would run engine code (opening a
// program, a reload's fetch, remaking the drawing layer's masks) waits in the
// main window's command queue until run_commands.
#pragma once

#include <cstdint>

#include "base/host.h"

class MainWindow;
class QTimer;
class QWidget;

struct qt_host : host {
  MainWindow *window = nullptr;
  bool show_status_texts = false;   // --status: the texts also go to stderr
  QTimer *wake = nullptr;           // bounds a blocking wait

  void message_box(const char *caption, const char *text) override;
  // One box for a parse's messages (a plain one for one text): the error
  // icon when any is an error, else the warning icon.
  void message_list(const char *caption, const char *const *texts, int count,
                    bool error) override;
  void status(const char *text) override;
  void location(const char *url) override;
  void pump() override;
  void wait_message() override;
  void wait_until(uint32_t until) override;
  void pointer(int *x, int *y) override;
  // Outside the client window a key takes the last place the pointer had
  // inside it (the centre before it was ever there): after Enter in the
  // location bar or a menu item the pointer rests off the picture.
  void key_pointer(int *x, int *y) override;
  void move_pointer(int x, int y) override;
  void present(const pixmap *p, int x, int y, int w, int h) override;
  void repaint() override;
  void fit_main_window(int w, int h) override;
  void beep() override;
  void play_wave(const char *path) override;
  bool edit_text(const char *text, char **result) override;
  void run_commands() override;
  QWidget *owner() const;   // of the boxes: the main window while it is open

  // The client window shows an indexed picture through the program palette,
  // so palette changes show at any depth of the screen.
  int display_depth() override { return 8; }
};

