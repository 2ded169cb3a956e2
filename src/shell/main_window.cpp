#include "shell/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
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
#include "net/url.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell/desktop_open.h"
#include "shell/dialogs.h"
#include "shell/reference.h"
#include "shell/print.h"
#include "shell/save_watch.h"

enum { OPEN_FILE_PATH_LIMIT = 248 };
// The size Qt's own file dialog opens at, within the screen.
enum { FILE_DIALOG_WIDTH = 860, FILE_DIALOG_HEIGHT = 540 };

struct menu_item {
  int id;
  const char *text;
};

static const char *const demo_files[] = {
    "logo.oxa", "space-menu.oxa", "objects.oxa", "http.oxa", "mathgame.oxa", "breakout.oxa",
};
static const char *const demo_names[] = {
    "&Oxa-logo", "&Space-menu", "Ob&jects", "&Http", "&Math game", "&Breakout",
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

// Takes the first folder that exists, with the \"..\" resolved by canonicalPath. If neither
// exists, the path beside the executable is returned anyway, so a caller always gets a name but
// not always a folder.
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
  // Stretch 1 gives the client window all the spare height; the two bars keep theirs.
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
    // Focus goes back to the program even when the bar was empty and nothing is opened.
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
  // The lambda captures nothing and finds its window through `hooked`, so the destructor can
  // disarm the hook by clearing that pointer.
  run_hook = [] {
    if (hooked) hooked->follow_program();
  };
}

MainWindow::~MainWindow() {
  // Cleared only if it still points here: a window made later has taken the hook over and must
  // keep it.
  if (hooked == this) hooked = nullptr;
}

// Items after the menu bar's separator sit at its right end, and the
// arrow keys still walk through every menu of the one bar.
class MenuBarStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *ret) const override {
    if (hint == SH_DrawMenuBarSeparator) return 1;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QAction *MainWindow::add(QMenu *m, int id, const QString &text, QList<QKeySequence> keys) {
  QAction *a = m->addAction(text);
  a->setData(id);
  a->setShortcuts(keys);
  // Also the window's, so that the keys act while the menu bar is hidden.
  if (!keys.isEmpty()) addAction(a);
  connect(a, &QAction::triggered, this, [this, id] { command(id); });
  return a;
}

void MainWindow::build_menus() {
  QMenuBar *bar = menuBar();
  auto *style = new MenuBarStyle;
  style->setParent(bar);
  bar->setStyle(style);
  QMenu *file = bar->addMenu("&File");
  add(file, CMD_OPEN_URL, "Open &Url...");
  add(file, CMD_OPEN_FILE, "Open &File...", {QKeySequence(Qt::CTRL | Qt::Key_O)});
  add(file, CMD_LOCATION, "&Location", {QKeySequence(Qt::CTRL | Qt::Key_L)});
  add(file, CMD_BACK, "&Back", {QKeySequence(Qt::ALT | Qt::Key_Left)});
  add(file, CMD_RELOAD, "&Reload", {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
  QAction *on_save = file->addAction("Reload on Save");
  on_save->setData(CMD_RELOAD_ON_SAVE);
  on_save->setCheckable(true);
  on_save->setChecked(setting("ReloadOnSave", 1) != 0);
  connect(on_save, &QAction::toggled, this, [](bool on) { setting_store("ReloadOnSave", on); });
  add(file, CMD_VIEW_SOURCE, "&View Source", {QKeySequence(Qt::CTRL | Qt::Key_U)});
  add(file, CMD_PRINT, "&Print...", {QKeySequence(Qt::CTRL | Qt::Key_P)});
  QAction *rec = add(file, CMD_RECORD, "Re&cord");
  rec->setCheckable(true);
  // A recording that failed on the way has ended without the menu.
  connect(file, &QMenu::aboutToShow, this, [this, rec] {
    rec->setChecked(recording_on());
    sync_actions();
  });
  file->addSeparator();
  add(file, CMD_EXIT, "E&xit", {QKeySequence(Qt::CTRL | Qt::Key_Q)});

  QMenu *view = bar->addMenu("&View");
  auto *zooms = new QActionGroup(view);
  for (int z = 1; z <= 4; z++)
    zooms->addAction(add(view, CMD_ZOOM_FIT + z, QString("&%1\u00d7").arg(z)));
  zooms->addAction(add(view, CMD_ZOOM_FIT, "F&it"));
  for (QAction *a : zooms->actions()) a->setCheckable(true);
  view->addSeparator();
  QAction *full = add(view, CMD_FULL_SCREEN, "&Full Screen", {QKeySequence(Qt::Key_F11)});
  full->setCheckable(true);
  // A zoom at which the picture would not fit the screen is greyed.
  connect(view, &QMenu::aboutToShow, this, [this] {
    int most = largest_zoom(asked_.width(), asked_.height());
    for (int z = 1; z <= 4; z++) action(CMD_ZOOM_FIT + z)->setEnabled(z <= most);
  });

  // Help sits at the right end of the menu bar.
  right_ = bar->addSeparator();
  QMenu *help = bar->addMenu("&Help");
  add(help, CMD_REFERENCE, "Vesk &Reference");
  add(help, CMD_ABOUT, "&About...");
  add(help, CMD_ACKNOWLEDGMENT, "Ac&knowledgments");
  build_demo_menus();
  set_zoom(1);
  sync_actions();
}

// One Demos menu while both would open the same programs, else two.
void MainWindow::build_demo_menus() {
  qDeleteAll(demo_menus_);
  demo_menus_.clear();
  bool same = true;
  for (int i = 0; i < 6; i++) same = same && demo_url(CMD_DEMO_FIRST + i) == demo_url(CMD_DEMO_FIRST + 6 + i);
  const char *titles[] = {"&Demos", "Demos in &Europe", "Demos in &North America"};
  for (int m = 0; m < (same ? 1 : 2); m++) {
    auto *demos = new QMenu(titles[same ? 0 : 1 + m], this);
    for (int i = 0; i < 6; i++) add(demos, CMD_DEMO_FIRST + 6 * m + i, demo_names[i]);
    menuBar()->insertMenu(right_, demos);
    demo_menus_ << demos;
  }
}

void MainWindow::apply_settings() {
  if (QAction *on = action(CMD_RELOAD_ON_SAVE)) {
    QSignalBlocker quiet(on);
    on->setChecked(setting("ReloadOnSave", 1) != 0);
  }
  int z = setting("Zoom", 1);
  set_zoom(z >= 0 && z <= 4 ? z : 1);
  build_demo_menus();
}

void MainWindow::sync_actions() {
  const sim_instance *s = current_sim;
  const char *name = s ? s->file_name : nullptr;
  bool can[] = {s != nullptr, s != nullptr, s && s->draw_buf, name && *name};
  int ids[] = {CMD_BACK, CMD_RELOAD, CMD_PRINT, CMD_VIEW_SOURCE};
  for (int i = 0; i < 4; i++)
    if (QAction *a = action(ids[i])) a->setEnabled(can[i]);
}

// 1 to 4 times, or 0: the largest whole multiple that fits.
void MainWindow::set_zoom(int zoom) {
  client_->set_zoom(zoom);
  if (QAction *a = action(CMD_ZOOM_FIT + zoom)) a->setChecked(true);
}

void MainWindow::full_screen(bool on) {
  if (on) showFullScreen();
  else showNormal();
}

// Full screen, also when the window manager chose it: the picture takes the
// screen to its edges; the menu bar stays, to find the way back.
void MainWindow::changeEvent(QEvent *e) {
  QMainWindow::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || closed_) return;
  bool on = isFullScreen();
  location_->setVisible(!on);
  status_->setVisible(!on);
  int margin = on ? 0 : 1;
  centralWidget()->layout()->setContentsMargins(margin, margin, margin, margin);
  if (QAction *a = action(CMD_FULL_SCREEN)) a->setChecked(on);
}

// The search goes through all descendants, since the actions belong to menus and not to the
// window. Actions without data read as 0, which is not a command id. NULL when the id has no
// action.
QAction *MainWindow::action(int id) const {
  for (QAction *a : findChildren<QAction *>())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// For id 1020 the setting Demo1020 wins if it is not empty; otherwise (1020 - 1012) % 6 = 2 picks
// objects.oxa. The modulo makes both demo menus share the bundled files.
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
    case CMD_LOCATION:
      location_->setFocus(Qt::ShortcutFocusReason);
      location_->selectAll();
      break;
    case CMD_FULL_SCREEN: full_screen(!isFullScreen()); break;
    case CMD_REFERENCE: show_reference(this); break;
    default:
      if (id >= CMD_DEMO_FIRST && id <= CMD_DEMO_LAST) open_later(demo_url(id));
      if (id >= CMD_ZOOM_FIT && id <= CMD_ZOOM_FIT + 4) {
        set_zoom(id - CMD_ZOOM_FIT);
        setting_store("Zoom", id - CMD_ZOOM_FIT);
        fit(asked_.width(), asked_.height());
      }
      break;
  }
}

void MainWindow::open_url_dialog() {
  OpenLocationDialog d(this);
  if (d.exec() == QDialog::Accepted && !d.url().isEmpty()) open_later(d.url());
}

// A program fetched over the network runs from a temporary file: no save
// of the user's can change it.
static QString local_program_file(const sim_instance *s) {
  const char *name = s->file_name;
  if (!name || !*name) return QString();
  // A name without a URL, or with a file: URL, counts as local; any other scheme gives an empty
  // string, which reload_on_save takes as nothing to watch.
  const char *url = localFileURL(name);
  if (url && std::strncmp(url, "file:", 5) != 0) return QString();
  return QFileInfo(QString::fromUtf8(name)).absoluteFilePath();
}

// The URL as a person reads it: the loader's "file://localhost/" is "file:///".
static QString instance_url(const sim_instance *s) {
  if (!s->file_name) return QString();
  const char *url = localFileURL(s->file_name);
  if (!url) return QUrl::fromLocalFile(QFileInfo(QString::fromUtf8(s->file_name)).absoluteFilePath()).toString();
  QString u = QString::fromUtf8(url);
  if (u.startsWith("file://localhost/")) u.remove(7, 9);
  return u;
}

void MainWindow::show_program() {
  if (closed_) return;
  if (current_sim) program_url_ = instance_url(current_sim);
  location_->setText(program_url_);
  QString name = QUrl(program_url_).fileName();
  setWindowTitle(name.isEmpty() ? QString("Orvanta") : name + " \u2013 Orvanta");
}

// The desktop's own dialog, in the running program's folder, else the demos'.
// Qt's own file dialog, where the desktop gives none, opens too small for
// its columns (sizes, kinds and dates cut short): it opens larger, and each
// folder it shows fits the columns to what they hold.
static void fit_file_dialog(QFileDialog *d, const QWidget *over) {
  auto *tree = d->findChild<QTreeView *>();
  auto *model = d->findChild<QFileSystemModel *>();
  if (!tree || !model) return;   // the desktop's own dialog
  QRect room = over->screen()->availableGeometry();
  d->resize(std::min<int>(FILE_DIALOG_WIDTH, room.width() * 9 / 10),
            std::min<int>(FILE_DIALOG_HEIGHT, room.height() * 8 / 10));
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  QObject::connect(model, &QFileSystemModel::directoryLoaded, tree, [tree] {
    for (int c = 1; c < tree->header()->count(); c++) tree->resizeColumnToContents(c);
  });
}

void MainWindow::open_file() {
  QString running = current_sim ? local_program_file(current_sim) : QString();
  QString folder = running.isEmpty() ? demos_dir() : QFileInfo(running).absolutePath();
  QFileDialog d(this, QString(), folder, "Vesk programs (*.oxa);;All files (*)");
  d.setFileMode(QFileDialog::ExistingFile);
  fit_file_dialog(&d, this);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  open_later(file_url(d.selectedFiles().first().left(OPEN_FILE_PATH_LIMIT)));
}

void MainWindow::reload() {
  if (!current_sim) return;
  run_state |= RS_RELOAD | RS_RESTART;
  // The name is copied because the fetch happens later in run_commands, which does not look at
  // current_sim for it.
  reload_file_ = current_sim->file_name ? current_sim->file_name : "";
  reload_ = true;
}

void MainWindow::follow_program() {
  show_program();
  // A program that has not drawn yet shows its own empty picture.
  if (const pixmap *p = current_sim ? current_sim->draw_buf : nullptr)
    client_->present(p, 0, 0, p->width, p->height);
  sync_actions();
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

// The user's editor through the desktop's handler of the file (xdg-open):
// no command line is ever built from the name. xdg-open may start and still
// open nothing (no application, no terminal for a terminal editor), which
// only its exit status tells.
void MainWindow::view_source() {
  if (!current_sim) return;
  const char *name = current_sim->file_name ? current_sim->file_name : "";
  QFileInfo f(QString::fromUtf8(name));
  if (!f.isFile() || !f.isReadable()) {
    report(MSG_ERROR, msg(4162, name));
    return;
  }
  QString path = f.absoluteFilePath();
  desktop_open(path, this, [path] {
    // Say so, and where to look.
    std::string text = "No application could open " + path.toStdString() + ".";
    const char *t = text.c_str();
    if (host *h = the_host()) h->message_list("View Source", &t, 1, false);
  });
}

void MainWindow::print() {
  if (!current_sim || !current_sim->draw_buf) return;
  const char *name = current_sim->file_name ? current_sim->file_name : "";
  const char *url = localFileURL(name);
  term_printing(this, printer_, current_sim->draw_buf, program_url_,
                QString::fromUtf8(url ? url : name));
}

// A recording begins with what the window shows: a still picture is
// recorded too.
void MainWindow::record_screen() {
  if (picture_flag == 0) return;   // the window shows nothing yet
  QImage shown = picture_flag == 1 && !client_->screen_copy().isNull() ? client_->screen_copy()
                                                                        : client_->idle_image();
  pixmap *p = pixmap_create(shown.width(), shown.height());
  for (int y = 0; y < shown.height(); y++)
    std::memcpy(pixmap_row(p, y), shown.constScanLine(y), size_t(shown.width()));
  recording_present(p, 0, 0, p->width, p->height);
  pixmap_free(p);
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
    bool started = recording_start(path, why, sizeof why);
    show_status(started ? text.c_str() : why);
    std::free(path);
    if (started) record_screen();
  }
  action(CMD_RECORD)->setChecked(recording_on());
}

void MainWindow::open_later(const QString &url) {
  if (closed_) return;
  opens_.push_back(url.toStdString());
  client_->setFocus();
}

void MainWindow::run_commands() {
  if (reload_) {
    reload_ = false;
    reloadURL(reload_file_.c_str());
  }
  while (!opens_.empty() && !closed_) {
    std::string url = opens_.front();
    opens_.pop_front();
    // A program the user opens that never starts leaves the one below running.
    if (run_nested(url.c_str()) != RUN_DONE) run_state &= ~RS_ERROR;
    // A URL that did not open leaves the bar to the program that runs.
    show_program();
  }
  if (!closed_) sync_actions();
}

void MainWindow::fit(int w, int h) {
  asked_ = QSize(w, h);
  if (isFullScreen() || isMaximized() || w <= 0 || h <= 0) return;
  if (!client_->zoom() && client_->width() >= w && client_->height() >= h) return;
  // Measured after any pending change of the menus has been laid out.
  layout()->activate();
  centralWidget()->layout()->activate();
  QRect frame = frameGeometry();
  int z = std::min(client_->zoom() ? client_->zoom() : 1, largest_zoom(w, h));
  w *= z;
  h *= z;
  int nw = w + (frame.width() - client_->width());
  int nh = h + (frame.height() - client_->height());
  if (nw == frame.width() && nh == frame.height()) return;
  int left = std::max(0, frame.x() - (nw - frame.width()) / 2);
  int top = std::max(0, frame.y() - (nh - frame.height()) / 2);
  QSize decoration = frame.size() - size();
  move(left, top);
  resize(nw - decoration.width(), nh - decoration.height());
}

// The largest zoom at which a w by h picture fits the screen with the bars
// above and below it (at least 1). The window's thin side borders may lie
// beyond the screen: 2x of 640 fills a screen 1280 wide.
int MainWindow::largest_zoom(int w, int h) const {
  QScreen *sc = screen();
  if (!sc || w <= 0 || h <= 0) return 4;
  QSize room = sc->availableGeometry().size() - QSize(0, frameGeometry().height() - client_->height());
  return std::clamp(std::min(room.width() / w, room.height() / h), 1, 4);
}

void MainWindow::closeEvent(QCloseEvent *e) {
  window_closed();
  closed_ = true;
  opens_.clear();
  status_ = nullptr;
  e->accept();
}
