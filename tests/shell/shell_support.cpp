/*
 * Lets a test drive the real main window inside its own process. One host is built on first use
 * and kept, while its window is replaced for each test. Dialogs and running programs block the
 * call that starts them, so answers and actions are planted beforehand and run later from the
 * event loop. The helper objects that make files or change PATH undo this in their destructors.
 */
#include "shell_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

#include "base/host.h"
#include "base/memory.h"
#include "base/run_state.h"
#include "graphics/palette.h"
#include "graphics/render.h"
#include "net/url.h"
#include "shell/bars.h"
#include "shell/client.h"

qt_host &shell_host() {
  static qt_host *h = [] {
    // Qt's own dialogs keep their state (a file dialog's columns) in the
    // user's settings: the tests start from none and leave the user's alone.
    static QTemporaryDir qt_settings;
    // The path is set per format and does not reach QSettings objects that already exist, so both
    // calls come before anything else.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qt_settings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qt_settings.path());
    memory_init();
    url_init();
    auto *host = new qt_host;
    host_install(host);
    palette_init();
    return host;
  }();
  return *h;
}

// Deleting the old window also drops the timers and connections that earlier helpers tied to it.
// The wake timer belongs to the host and is kept.
MainWindow *fresh_window() {
  qt_host &h = shell_host();
  delete h.window;
  auto *w = new MainWindow;
  h.window = w;
  if (!h.wake) {
    h.wake = new QTimer;
    h.wake->setSingleShot(true);
  }
  w->show();
  w->fit(640, 350);
  picture_flag = -1;
  run_state = 0;
  QCoreApplication::processEvents();
  w->run_commands();   // the masks for the first size
  return w;
}

// Must be called before the call that opens the dialog; the dialog's own event loop then keeps the
// timer firing.
void on_modal(std::function<void(QWidget *)> answer) {
  // Owned by the window, so that an answer never met goes with its test.
  auto *t = new QTimer(shell_host().window);
  t->setInterval(5);
  QObject::connect(t, &QTimer::timeout, [t, answer] {
    QWidget *m = QApplication::activeModalWidget();
    if (!m) return;
    // Stopped before the answer runs, since the answer may enter an event loop itself and would
    // then be called again.
    t->stop();
    t->deleteLater();
    answer(m);
  });
  t->start();
}

void catch_box(box_seen *into) {
  on_modal([into](QWidget *m) {
    auto *box = qobject_cast<QMessageBox *>(m);
    // Another kind of dialog uses up the one answer and stays open.
    if (!box) return;
    into->shown = true;
    into->caption = box->windowTitle();
    into->text = box->text();
    into->icon = box->icon();
    box->accept();
  });
}

status_log::status_log(MainWindow *w) {
  link = QObject::connect(w->status_line(), &QLineEdit::textChanged, w, [this](const QString &t) {
    if (!t.isEmpty()) texts << t;
  });
}

// With nth = 2 the first match counts 1, the second runs fn and a third does nothing. The zero
// timer lets the code that set the text finish first.
void when_status(MainWindow *w, const QString &text, std::function<void()> fn, int nth) {
  auto seen = std::make_shared<int>(0);
  QObject::connect(w->status_line(), &QLineEdit::textChanged, w, [=](const QString &t) {
    if (t == text && ++*seen == nth) QTimer::singleShot(0, fn);
  });
}

program_file::program_file(const std::string &text, const char *suffix) {
  QTemporaryFile f(QDir::tempPath() + "/shell_test_XXXXXX" + suffix);
  // The file has to outlive this local object; the destructor below removes it by path.
  f.setAutoRemove(false);
  f.open();
  f.write(text.data(), qint64(text.size()));
  path = f.fileName();
}

program_file::~program_file() { QFile::remove(path); }

fake_xdg_open::fake_xdg_open(const char *body) {
  dir = QDir::tempPath() + "/fake_xdg_" + QString::number(getpid()) + "_" +
        QString::number(reinterpret_cast<quintptr>(this));
  QDir().mkpath(dir);
  calls_file = dir + "/calls";
  QFile::remove(calls_file);
  saved_path = qgetenv("PATH");
  if (body) {
    QFile f(dir + "/xdg-open");
    f.open(QIODevice::WriteOnly);
    f.write(("#!/bin/sh\necho \"$1\" >> '" + calls_file + "'\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The system's directories stay, for the tools a script uses.
  qputenv("PATH", (dir + ":/usr/bin:/bin").toUtf8());
  // With no body there is no script, and PATH holds only the empty folder, so an installed
  // xdg-open is not found either.
  if (!body) qputenv("PATH", dir.toUtf8());
}

fake_xdg_open::~fake_xdg_open() {
  qputenv("PATH", saved_path);
  QDir(dir).removeRecursively();
}

QStringList fake_xdg_open::calls() const {
  QFile f(calls_file);
  // No file means that the script was never called.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

long resident_kb() {
  long pages = 0, resident = 0;
  FILE *f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) std::fclose(f);
  // Pages to kilobytes: with pages of 4096 bytes, 2500 pages give 10000. A failed read gives 0.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
