/*
 * Puts a native event filter in front of Qt that looks for the window manager's close request
 * among the XCB events. While a modal widget is active, a request for the main window ends the
 * process; otherwise the event goes on to Qt.
 */
#include "shell/close_watch.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/run_state.h"

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  // A failed request leaves XCB_ATOM_NONE; the reply is allocated by xcb and must be freed.
  xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
  std::free(r);
  return a;
}

class close_filter : public QAbstractNativeEventFilter {
 public:
  close_filter(QWidget *main, xcb_connection_t *c)
      : main_(main), protocols_(atom(c, "WM_PROTOCOLS")), delete_(atom(c, "WM_DELETE_WINDOW")) {}

  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (type != "xcb_generic_event_t") return false;
    auto *e = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, as close requests are, so it is masked
    // off before comparing.
    if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
    if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != delete_) return false;
    if (m->window != xcb_window_t(main_->winId()) || !QApplication::activeModalWidget())
      return false;
    // The box's own loop would go on: the run stops and the player ends now.
    window_closed();
    app_exit(0);
  }

 private:
  QWidget *main_;
  xcb_atom_t protocols_, delete_;
};

}  // namespace

void watch_close(QWidget *main) {
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  // Built on the first call only; later calls keep the first main, which must outlive the filter.
  static close_filter filter(main, x11->connection());
  qApp->installNativeEventFilter(&filter);
}
