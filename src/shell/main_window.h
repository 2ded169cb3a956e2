// The main window: the menus and their commands, the location bar at the
// top, the client window in the middle and the status line at the bottom;
// and the queue of what its commands start outside Qt's dispatch.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPrinter>
#include <QString>

#include <deque>
#include <string>

class QAction;
class QMenu;
class ClientWindow;
class SaveWatch;
class LocationBar;
class StatusLine;

// The menu commands by their ids.
enum command_id {
  CMD_OPEN_URL = 1001, CMD_OPEN_FILE = 1002, CMD_SAVE = 1003, CMD_BACK = 1004,
  CMD_RELOAD = 1005, CMD_VIEW_SOURCE = 1006, CMD_PRINT = 1007, CMD_RECORD = 1008,
  CMD_RELOAD_ON_SAVE = 1009, CMD_EXIT = 1010,
  CMD_INFO = 1011, CMD_DEMO_FIRST = 1012, CMD_DEMO_LAST = 1023,
  CMD_ABOUT = 1119, CMD_ACKNOWLEDGMENT = 1120, CMD_REFERENCE = 1121,
  // Beyond the original menus: the location bar's shortcut and the View menu.
  CMD_LOCATION = 1130, CMD_FULL_SCREEN = 1131, CMD_ZOOM_FIT = 1140,   // 1141 to 1144: 1x to 4x
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  ~MainWindow() override;

  ClientWindow *client() const { return client_; }
  LocationBar *location_bar() const { return location_; }
  StatusLine *status_line() const { return status_; }   // NULL once closed
  QAction *action(int id) const;
  QPrinter &printer() { return printer_; }
  bool closed() const { return closed_; }

  // The URL a demo item opens: the settings' DemoNNNN, else the bundled demo.
  QString demo_url(int id) const;
  // Resizes so that the client window holds a w by h picture at the zoom
  // (at most the largest that fits the screen), keeping the centre; in full
  // screen or maximised only noted. At Fit the window only grows to hold
  // the picture once.
  void fit(int w, int h);
  // Takes what the settings file says: Reload on Save, the zoom, the Demos menus.
  void apply_settings();
  // Enables Back, Reload, Print and View Source when they can act.
  void sync_actions();

  // Queues `url` to be opened by run_commands.
  void open_later(const QString &url);
  // Runs the queued work: the masks for a new client size, a reload's fetch,
  // then the programs asked for, each on top of the running one. Only called
  // outside Qt's dispatch.
  void run_commands();
  bool has_commands() const { return !opens_.empty() || reload_; }

  // Reload on Save: the file watched, the running program's when it came
  // from a local file (else none; the last one stays while nothing runs).
  SaveWatch *save_watch() const { return save_watch_; }
  // At the start of each run: its name, its picture, its file watched.
  void follow_program();

  // The running program's URL (file:// for a local file) in the location
  // bar and its name in the title; while none runs, the last one's, whose
  // picture stays.
  void show_program();
  const QString &program_url() const { return program_url_; }

 public slots:
  void command(int id);

 protected:
  void closeEvent(QCloseEvent *e) override;
  void changeEvent(QEvent *e) override;

 private:
  QAction *add(QMenu *m, int id, const QString &text, QList<QKeySequence> keys = {});
  void build_menus();
  void build_demo_menus();
  void set_zoom(int zoom);
  void full_screen(bool on);
  int largest_zoom(int w, int h) const;
  void open_file();
  void open_url_dialog();
  void view_source();
  void print();
  void reload();
  void record();
  void record_screen();
  void reload_on_save();

  ClientWindow *client_;
  LocationBar *location_;
  StatusLine *status_;
  QPrinter printer_{QPrinter::HighResolution};
  std::deque<std::string> opens_;
  std::string reload_file_;
  bool reload_ = false;
  bool closed_ = false;
  SaveWatch *save_watch_;
  bool announce_ = false;   // "Reloaded" when the next run starts
  QString program_url_;
  QSize asked_{640, 350};   // the picture size of the last fit
  QList<QMenu *> demo_menus_;
  QAction *right_ = nullptr;   // the menu bar's separator before Help

  friend class ClientWindow;
};

// The bundled demos' folder: demos/ beside the executable, else the
// installed share/orvanta/demos.
QString demos_dir();
// "file://" and the absolute path: the URL of a local file for the loader.
QString file_url(const QString &path);
