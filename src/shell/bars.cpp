/*
 * Two one-line text fields. The first emits the typed address with its line breaks removed; the
 * second shows a short text that a repeating timer later clears. show_text records when it wrote
 * and whether the text was a frame count, and tick measures age from that record, so callers must
 * pass times from the clock that feeds the timer, host_tick.
 */
#include "shell/bars.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include "base/host.h"

LocationBar::LocationBar(QWidget *parent) : QLineEdit(parent) {
  setMaxLength(LOCATION_LIMIT);
  connect(this, &QLineEdit::returnPressed, this, &LocationBar::enter);
}

void LocationBar::enter() {
  QString text = this->text().left(LOCATION_LIMIT);
  text.remove('\r');
  text.remove('\n');
  setText(text);
  emit open(text);
}

// A character typed into a full bar opens what is there, as Enter does.
void LocationBar::keyPressEvent(QKeyEvent *e) {
  bool printable = !e->text().isEmpty() && e->text()[0].isPrint();
  bool full = text().size() >= LOCATION_LIMIT && !hasSelectedText();
  if (printable && full && !(e->modifiers() & Qt::ControlModifier)) {
    emit open(text());
    return;
  }
  QLineEdit::keyPressEvent(e);
}

StatusLine::StatusLine(QWidget *parent) : QLineEdit(parent) {
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  timer_.setInterval(TICK_MS);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(host_tick()); });
  timer_.start();
}

static bool frame_count(const QString &text) {
  static const QRegularExpression frame("^Frame \\d+$");
  return frame.match(text).hasMatch();
}

void StatusLine::show_text(const QString &text, uint32_t now) {
  bool frame = frame_count(text);
  // Unsigned subtraction keeps the age right across a counter wrap: written at 4294967000 and now
  // 704 gives 1000, so the count is still refused.
  if (frame && shown_ && !frame_shown_ && now - written_ <= CLEAR_MS) return;
  setText(text);
  written_ = now;
  shown_ = true;
  frame_shown_ = frame;
}

void StatusLine::tick(uint32_t now) {
  if (shown_ && now - written_ > CLEAR_MS) {
    clear();
    shown_ = false;
    frame_shown_ = false;
  }
}
