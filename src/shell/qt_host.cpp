/*
 * Turns the engine's host calls into work on Qt widgets and lets Qt's events in only at chosen
 * moments. The modal boxes, the text editor and the pumps share one counter, dispatch_depth. While
 * it is above zero a pump returns at once and the window's command queue stays untouched, so an
 * event handler can't start engine code in the middle of a dispatch. Calls that draw or resize
 * also check that the window exists and is still open.
 */
#include "shell/qt_host.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/sound.h"

// A count, not a flag, because dispatches nest: a box opened by an event inside pump takes it from
// 1 to 2, and closing the box goes back to 1, which still blocks the pumps.
static int dispatch_depth;

enum { WAIT_MS = 50 };   // a blocking wait looks at the run state this often

static QMessageBox::Icon box_icon(const char *caption, const char *text) {
  // The caption is tested first, so a printer failure gets the critical icon even when its text
  // starts with "Error".
  if (!std::strcmp(caption, "Printer Error")) return QMessageBox::Critical;
  if (!std::strncmp(text, "Error", 5) || !std::strncmp(text, "Internal error", 14))
    return QMessageBox::Warning;
  return QMessageBox::Information;
}

// A message as a box shows it: without the line breaks that end it, and
// without the line of its own that the full stop of a parse message's outer
// frame takes (the inner frame ended the text with one already).
static QString shown_text(const char *text) {
  QString t = QString::fromUtf8(text);
  while (t.endsWith('\n')) t.chop(1);
  // For example "Bad name.\n.\n" loses its last line break above, then the "\n." here, and shows
  // as "Bad name."
  if (t.endsWith("\n.")) t.chop(2);
  return t;
}

QWidget *qt_host::owner() const { return window && !window->closed() ? window : nullptr; }

void qt_host::message_box(const char *caption, const char *text) {
  QMessageBox box(box_icon(caption, text), QString::fromUtf8(caption), shown_text(text),
                  QMessageBox::Ok, owner());
  ++dispatch_depth;
  box.exec();
  --dispatch_depth;
}

void qt_host::message_list(const char *caption, const char *const *texts, int count, bool error) {
  QMessageBox::Icon icon = error ? QMessageBox::Critical : QMessageBox::Warning;
  if (count == 1) {
    QMessageBox box(icon, QString::fromUtf8(caption), shown_text(texts[0]), QMessageBox::Ok, owner());
    ++dispatch_depth;
    box.exec();
    --dispatch_depth;
    return;
  }
  QStringList list;
  for (int i = 0; i < count; i++) list << shown_text(texts[i]);
  MessageListDialog box(owner(), QString::fromUtf8(caption), list, icon);
  ++dispatch_depth;
  box.exec();
  --dispatch_depth;
}

void qt_host::status(const char *text) {
  // Echoed before the window is looked at, so the text reaches the terminal even without one.
  if (show_status_texts) echo_line("status", text);
  if (window && window->status_line())
    window->status_line()->show_text(QString::fromUtf8(text), tick());
}

// Whatever the engine shows, the bar names the program that runs.
void qt_host::location(const char *url) {
  if (show_status_texts) echo_line("location", url);
  if (window) window->show_program();
}

void qt_host::pump() {
  if (dispatch_depth) return;
  ++dispatch_depth;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --dispatch_depth;
}

// Blocks in Qt's event loop for at most `ms`.
static void wait_events(QTimer *wake, int ms) {
  if (dispatch_depth) return;
  ++dispatch_depth;
  // WaitForMoreEvents has no time limit of its own; the timer's timeout is the event that ends the
  // wait when nothing else arrives.
  if (wake) wake->start(ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (wake) wake->stop();
  --dispatch_depth;
}

void qt_host::wait_message() { wait_events(wake, WAIT_MS); }

void qt_host::wait_until(uint32_t until) {
  // The signed difference stays right when the 32-bit tick wraps: until 5 at tick 0xFFFFFFFB
  // leaves 10.
  int32_t left = static_cast<int32_t>(until - tick());
  if (left <= 0) return pump();
  // With 120 ms left this returns after at most 50, so the caller has to call again until the time
  // is reached.
  wait_events(wake, left < WAIT_MS ? left : WAIT_MS);
}

void qt_host::pointer(int *x, int *y) {
  ClientWindow *c = window ? window->client() : nullptr;
  QPoint p = c ? c->to_picture(c->mapFromGlobal(QCursor::pos())) : QPoint();
  *x = p.x();
  *y = p.y();
}

void qt_host::key_pointer(int *x, int *y) {
  if (!window) return pointer(x, y);
  ClientWindow *c = window->client();
  QPoint p = c->to_picture(c->key_position());
  *x = p.x();
  *y = p.y();
}

void qt_host::move_pointer(int x, int y) {
  if (window) QCursor::setPos(window->client()->mapToGlobal(window->client()->from_picture(QPoint(x, y))));
}

void qt_host::present(const pixmap *p, int x, int y, int w, int h) {
  if (window && !window->closed()) window->client()->present(p, x, y, w, h);
}

void qt_host::repaint() {
  if (window && !window->closed()) window->client()->repaint_all();
}

void qt_host::fit_main_window(int w, int h) {
  if (window && !window->closed()) window->fit(w, h);
}

void qt_host::beep() { QApplication::beep(); }

void qt_host::play_wave(const char *path) { play_wave_file(path); }

bool qt_host::edit_text(const char *text, char **result) {
  if (!window || window->closed()) return false;
  TextPopupDialog dialog(window, QString::fromUtf8(text));
  ++dispatch_depth;
  bool ok = dialog.exec() == QDialog::Accepted;
  --dispatch_depth;
  // The UTF-8 bytes are a temporary that dies with this statement, hence the copy. After a cancel
  // *result is left as it was.
  if (ok) *result = xstrdup(dialog.editor->toPlainText().toUtf8().constData());
  return ok;
}

void qt_host::run_commands() {
  if (!dispatch_depth && window) window->run_commands();
}
