// The location bar (the running program's URL; Enter opens what was typed)
// and the status line (one short text that clears itself after 2 seconds).
#pragma once

#include <QLineEdit>
#include <QTimer>

#include <cstdint>

enum { LOCATION_LIMIT = 159 };

class LocationBar : public QLineEdit {
  Q_OBJECT
 public:
  explicit LocationBar(QWidget *parent);
 signals:
  // Enter, or a key typed into a full bar: the cleaned text to open.
  void open(const QString &url);
 protected:
  void keyPressEvent(QKeyEvent *e) override;
 private:
  void enter();
};

class StatusLine : public QLineEdit {
  Q_OBJECT
 public:
  enum { CLEAR_MS = 2000, TICK_MS = 200 };
  explicit StatusLine(QWidget *parent);
  // Shows `text` at time `now` (milliseconds). A frame count ("Frame N"),
  // which an animation writes every few milliseconds, never hides another
  // text before that one has stood CLEAR_MS.
  void show_text(const QString &text, uint32_t now);
  // One tick of the clearing timer at time `now` (milliseconds).
  void tick(uint32_t now);
 private:
  QTimer timer_;
  uint32_t written_ = 0;
  bool shown_ = false;
  bool frame_shown_ = false;
};
