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

static int dispatch_depth;

enum { WAIT_MS = 50 };   // a blocking wait looks at the run state this often

static QMessageBox::Icon box_icon(const char *caption, const char *text) {
  if (!std::strcmp(caption, "Printer Error")) return QMessageBox::Critical;
  if (!std::strncmp(text, "Error", 5) || !std::strncmp(text, "Internal error", 14))
    return QMessageBox::Warning;
  return QMessageBox::Information;
}

void qt_host::message_box(const char *caption, const char *text) {
  QString t = QString::fromUtf8(text);
  while (t.endsWith('\n')) t.chop(1);
  QMessageBox box(box_icon(caption, text), QString::fromUtf8(caption), t, QMessageBox::Ok,
                  window && !window->closed() ? window : nullptr);
  ++dispatch_depth;
  box.exec();
  --dispatch_depth;
}

void qt_host::status(const char *text) {
  if (show_status_texts) echo_line("status", text);
  if (window && window->status_line())
    window->status_line()->show_text(QString::fromUtf8(text), tick());
}

void qt_host::location(const char *url) {
  if (show_status_texts) echo_line("location", url);
  if (window && !window->closed()) window->location_bar()->setText(QString::fromUtf8(url));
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
  if (wake) wake->start(ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (wake) wake->stop();
  --dispatch_depth;
}

void qt_host::wait_message() { wait_events(wake, WAIT_MS); }

void qt_host::wait_until(uint32_t until) {
  int32_t left = static_cast<int32_t>(until - tick());
  if (left <= 0) return pump();
  wait_events(wake, left < WAIT_MS ? left : WAIT_MS);
}

void qt_host::pointer(int *x, int *y) {
  ClientWindow *c = window ? window->client() : nullptr;
  QPoint p = c ? c->to_picture(c->mapFromGlobal(QCursor::pos())) : QPoint();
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
  if (ok) *result = xstrdup(dialog.editor->toPlainText().toUtf8().constData());
  return ok;
}

void qt_host::run_commands() {
  if (!dispatch_depth && window) window->run_commands();
}
