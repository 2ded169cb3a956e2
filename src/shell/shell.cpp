#include "shell/shell.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <cstdlib>

#include "base/host.h"
#include "base/memory.h"
#include "base/run_state.h"
#include "driver/driver.h"
#include "graphics/font.h"
#include "graphics/palette.h"
#include "graphics/render.h"
#include "net/url.h"
#include "shell/client.h"
#include "shell/close_watch.h"
#include "shell/main_window.h"
#include "shell/qt_host.h"

// The icon; outside shell_main, whose C linkage the resource's routine must not get.
static void init_resources() { Q_INIT_RESOURCE(orvanta); }

enum { SIGNAL_POLL_MS = 100 };

static void idle_loop(qt_host &h, MainWindow &w) {
  while (!w.closed() && !(run_state & RS_QUIT)) {
    if (pending_signal) app_exit(pending_signal);
    host_wait_message();   // the timeout too
    h.run_commands();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

extern "C" void shell_main(int argc, char **argv, const char *file, const char *settings_path,
                bool show_status_texts, void (*ran)()) {
  url_init();
  static qt_host h;
  h.show_status_texts = show_status_texts;
  host_install(&h);
  palette_init();
  fontconfig_shared = true;   // Qt's font database reads it too

  static QApplication *app = new QApplication(argc, argv);
  init_resources();
  QApplication::setApplicationName("Orvanta");
  QApplication::setWindowIcon(QIcon(":/orvanta.svg"));
  static MainWindow *w = new MainWindow;
  h.window = w;
  h.wake = new QTimer(w);
  h.wake->setSingleShot(true);
  // The whole screen first: fitting it to the picture then centres it.
  if (QScreen *screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->availableGeometry());
  w->show();
  watch_close(w);
  // Modal dialogs run loops of their own, where the executor's pump never
  // looks at a signal that arrived or at the timeout.
  QTimer *signal_poll = new QTimer(w);
  QObject::connect(signal_poll, &QTimer::timeout, [] {
    if (pending_signal) app_exit(pending_signal);
    if (QApplication::activeModalWidget() && clock_timed_out()) app_exit(0);
  });
  signal_poll->start(SIGNAL_POLL_MS);

  settings_start(settings_path);
  w->apply_settings();
  w->fit(640, 350);
  picture_flag = -1;
  w->client()->update();

  run_state = 0;
  if (file) {
    command_line_program(file);
    show_location(localFileURL(file));
    if (run_program_file() != RUN_NO_FILE && ran) ran();
    sim_dispose();
    w->sync_actions();
  }
  idle_loop(h, *w);
  (void)app;
  app_exit(0);
}
