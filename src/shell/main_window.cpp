#include "shell/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/host.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "base/settings.h"
#include "driver/driver.h"
#include "driver/nested.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "graphics/render.h"
#include "graphics/wdraw.h"
#include "net/url.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell/dialogs.h"
#include "shell/reference.h"
#include "shell/print.h"
#include "shell/save_watch.h"

enum { OPEN_FILE_PATH_LIMIT = 248 };

struct menu_item {
  int id;
  const char *text;
};

static const char *const demo_files[] = {
    "logo.oxa", "space-menu.oxa", "objects.oxa", "http.oxa", "mathgame.oxa", "breakout.oxa",
};
static const char *const demo_names[] = {
    "Oxa-logo", "Space-menu", "Objects", "Http", "Math game", "Breakout",
};

// The texts that each command writes into the status line first.
static const char *status_text(int id) {
  switch (id) {
    case CMD_OPEN_URL: return "Open URL";
    case CMD_OPEN_FILE: return "Open File";
    case CMD_SAVE: return "Save";
    case CMD_BACK: return "Back";
    case CMD_RELOAD: return "Reload";
    case CMD_VIEW_SOURCE: return "View";
    case CMD_PRINT: return "Print";
    case CMD_RECORD: return "Record";
    case CMD_INFO: return "Info";
    case CMD_ABOUT: return "About";
    case CMD_ACKNOWLEDGMENT: return "Acknowledgment";
    default: return id >= CMD_DEMO_FIRST && id <= CMD_DEMO_LAST ? "Open URL" : nullptr;
  }
}

QString demos_dir() {
  QString exe = QCoreApplication::applicationDirPath();
  for (const char *rel : {"/demos", "/../share/orvanta/demos"}) {
    QDir d(exe + rel);
    if (d.exists()) return d.canonicalPath();
  }
  return exe + "/demos";
}

QString file_url(const QString &path) {
  return "file://" + QFileInfo(path).absoluteFilePath();
}

// The window whose Reload on Save follows each run.
static MainWindow *hooked;

MainWindow::MainWindow() {
  setWindowTitle("Orvanta");
  auto *central = new QWidget;
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(1);
  location_ = new LocationBar(central);
  client_ = new ClientWindow(this);
  status_ = new StatusLine(central);
  layout->addWidget(location_);
  layout->addWidget(client_, 1);
  layout->addWidget(status_);
  setCentralWidget(central);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(128, 128, 128));
  central->setPalette(pal);
  central->setAutoFillBackground(true);
  client_->setMinimumSize(1, 1);
  // An empty bar names nothing to open.
  connect(location_, &LocationBar::open, this, [this](const QString &url) {
    client_->setFocus();
    if (!url.isEmpty()) open_later(url);
  });
  save_watch_ = new SaveWatch(this);
  connect(save_watch_, &SaveWatch::saved, this, &MainWindow::reload_on_save);
  build_menus();
  setFocusProxy(client_);
  // Keys go to the program from the start, not into the location bar.
  client_->setFocus();
  hooked = this;
  run_hook = [] {
    if (hooked) hooked->follow_program();
  };
}

MainWindow::~MainWindow() {
  if (hooked == this) hooked = nullptr;
}

void MainWindow::build_menus() {
  auto add = [this](QMenu *m, int id, const char *text) {
    QAction *a = m->addAction(QString::fromUtf8(text));
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, id] { command(id); });
  };
  QMenu *file = menuBar()->addMenu("&File");
  add(file, CMD_OPEN_URL, "Open &Url..");
  add(file, CMD_OPEN_FILE, "Open &File..");
  add(file, CMD_BACK, "&Back");
  add(file, CMD_RELOAD, "&Reload");
  QAction *on_save = file->addAction("Reload on Save");
  on_save->setData(CMD_RELOAD_ON_SAVE);
  on_save->setCheckable(true);
  on_save->setChecked(setting("ReloadOnSave", 1) != 0);
  connect(on_save, &QAction::toggled, this, [](bool on) { setting_store("ReloadOnSave", on); });
  add(file, CMD_VIEW_SOURCE, "&View Source");
  add(file, CMD_PRINT, "&Print");
  add(file, CMD_RECORD, "Re&cord");
  QAction *rec = action(CMD_RECORD);
  rec->setCheckable(true);
  // A recording that failed on the way has ended without the menu.
  connect(file, &QMenu::aboutToShow, this, [rec] { rec->setChecked(recording_on()); });
  file->addSeparator();
  add(file, CMD_EXIT, "E&xit");
  const char *menus[] = {"Demos in &Europe", "Demos in &North America"};
  for (int m = 0; m < 2; m++) {
    QMenu *demos = menuBar()->addMenu(menus[m]);
    for (int i = 0; i < 6; i++) add(demos, CMD_DEMO_FIRST + 6 * m + i, demo_names[i]);
  }
  // Help sits at the right end of the menu bar.
  auto *right = new QMenuBar(menuBar());
  QMenu *help = right->addMenu("&Help");
  add(help, CMD_REFERENCE, "Vesk &Reference");
  add(help, CMD_ABOUT, "&About...");
  add(help, CMD_ACKNOWLEDGMENT, "Ac&knowledgments");
  menuBar()->setCornerWidget(right, Qt::TopRightCorner);
}

QAction *MainWindow::action(int id) const {
  for (QAction *a : findChildren<QAction *>())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

QString MainWindow::demo_url(int id) const {
  std::string key = "Demo" + std::to_string(id);
  std::string set = setting_text(key.c_str());
  if (!set.empty()) return QString::fromStdString(set);
  int i = (id - CMD_DEMO_FIRST) % 6;
  return file_url(demos_dir() + "/" + demo_files[i]);
}

void MainWindow::command(int id) {
  if (const char *s = status_text(id)) show_status(s);
  switch (id) {
    case CMD_OPEN_URL: open_url_dialog(); break;
    case CMD_OPEN_FILE: open_file(); break;
    case CMD_BACK: run_state |= RS_EXIT; break;
    case CMD_RELOAD: reload(); break;
    case CMD_VIEW_SOURCE: view_source(); break;
    case CMD_PRINT: print(); break;
    case CMD_RECORD: record(); break;
    case CMD_EXIT: close(); break;
    case CMD_ABOUT: about_box(this); break;
    case CMD_ACKNOWLEDGMENT: acknowledgment_box(this); break;
    case CMD_REFERENCE: show_reference(this); break;
    default:
      if (id >= CMD_DEMO_FIRST && id <= CMD_DEMO_LAST) open_later(demo_url(id));
      break;
  }
}

void MainWindow::open_url_dialog() {
  OpenLocationDialog d(this);
  if (d.exec() == QDialog::Accepted && !d.url().isEmpty()) open_later(d.url());
}

void MainWindow::open_file() {
  QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                              "Vesk programs (*.oxa);;All files (*)", nullptr,
                                              QFileDialog::DontUseNativeDialog);
  if (!path.isEmpty()) open_later(file_url(path.left(OPEN_FILE_PATH_LIMIT)));
}

void MainWindow::reload() {
  if (!current_sim) return;
  run_state |= RS_RELOAD | RS_RESTART;
  reload_file_ = current_sim->file_name ? current_sim->file_name : "";
  reload_ = true;
}

// A program fetched over the network runs from a temporary file: no save
// of the user's can change it.
static QString local_program_file(const sim_instance *s) {
  const char *name = s->file_name;
  if (!name || !*name) return QString();
  const char *url = localFileURL(name);
  if (url && std::strncmp(url, "file:", 5) != 0) return QString();
  return QFileInfo(QString::fromUtf8(name)).absoluteFilePath();
}

void MainWindow::follow_program() {
  if (current_sim) save_watch_->watch(local_program_file(current_sim));
  if (announce_) {
    announce_ = false;
    show_status("Reloaded");
  }
}

// The running program is reloaded; a program that has ended (or did not
// parse) is opened again.
void MainWindow::reload_on_save() {
  QAction *on = action(CMD_RELOAD_ON_SAVE);
  if (closed_ || !on || !on->isChecked() || save_watch_->file().isEmpty()) return;
  if (!current_sim) {
    announce_ = true;
    open_later(file_url(save_watch_->file()));
  } else if (local_program_file(current_sim) == save_watch_->file()) {
    announce_ = true;
    command(CMD_RELOAD);
  }
}

// The user's editor through the desktop's handler of the file: no command
// line is ever built from the name.
void MainWindow::view_source() {
  if (!current_sim) return;
  const char *name = current_sim->file_name ? current_sim->file_name : "";
  QFileInfo f(QString::fromUtf8(name));
  if (!f.isFile() || !f.isReadable()) {
    report(MSG_ERROR, msg(4162, name));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(f.absoluteFilePath()));
}

void MainWindow::print() {
  if (!current_sim || !current_sim->draw_buf) return;
  term_printing(this, printer_, current_sim->draw_buf, location_->text());
}

// Starts or ends the recording; the status line says where it goes.
void MainWindow::record() {
  char why[600];
  if (recording_on()) {
    std::string text = std::string("Recording saved as ") + recording_path();
    show_status(recording_stop(why, sizeof why) ? text.c_str() : why);
  } else {
    // Named after the running program: its URL, else its file.
    const char *program = current_sim ? current_sim->file_name : nullptr;
    if (const char *url = program ? localFileURL(program) : nullptr) program = url;
    char *path = recording_file_name(program, std::time(nullptr));
    std::string text = std::string("Recording into ") + path;
    show_status(recording_start(path, why, sizeof why) ? text.c_str() : why);
    std::free(path);
  }
  action(CMD_RECORD)->setChecked(recording_on());
}

void MainWindow::open_later(const QString &url) {
  if (closed_) return;
  opens_.push_back(url.toStdString());
  client_->setFocus();
}

void MainWindow::run_commands() {
  if (resize_ && !closed_) {
    resize_ = false;
    // The masks of the drawing layer cover the client window.
    work_masks_fit(client_->width(), client_->height());
  }
  if (reload_) {
    reload_ = false;
    reloadURL(reload_file_.c_str());
  }
  while (!opens_.empty() && !closed_) {
    std::string url = opens_.front();
    opens_.pop_front();
    if (shape_bitmap)
      std::memset(shape_bitmap->bits, 0, size_t(shape_bitmap->stride) * shape_bitmap->height);
    run_nested(url.c_str());
  }
}

void MainWindow::fit(int w, int h) {
  QRect frame = frameGeometry();
  int nw = w + (frame.width() - client_->width());
  int nh = h + (frame.height() - client_->height());
  if (nw == frame.width() && nh == frame.height()) return;
  int left = std::max(0, frame.x() - (nw - frame.width()) / 2);
  int top = std::max(0, frame.y() - (nh - frame.height()) / 2);
  QSize decoration = frame.size() - size();
  move(left, top);
  resize(nw - decoration.width(), nh - decoration.height());
}

void MainWindow::closeEvent(QCloseEvent *e) {
  run_state |= RS_QUIT | RS_ERROR;
  closed_ = true;
  opens_.clear();
  status_ = nullptr;
  e->accept();
}
