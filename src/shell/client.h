// The client window: shows the running program's drawing buffer through the
// program palette (the idle picture before any program presented one; the
// last program's picture after it ended), each pixel a square of the zoom's
// size, centred on a dark field; turns mouse and key messages into input
// events at picture pixels, and takes dropped files.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>

struct pixmap;
class MainWindow;

// A picture as an indexed image through the program palette.
QImage picture_image(const pixmap *p);

// What the window's messages become; tests put recorders in its place.
struct input_sink {
  void (*button)(int button, bool down, int x, int y);
  void (*key)(int32_t key, bool down);
  void (*character)(int ch);
  void (*focus_lost)();
};

class ClientWindow : public QWidget {
  Q_OBJECT
 public:
  explicit ClientWindow(MainWindow *main);

  input_sink sink;

  // The rectangle of `p` goes to the screen copy, which is repainted there.
  void present(const pixmap *p, int x, int y, int w, int h);
  // The palette changed: the whole buffer of the running program again.
  void repaint_all();
  const QImage &screen_copy() const { return screen_; }
  // The idle picture that fills the window at the zoom, through the palette.
  QImage idle_image();
  // Where a key event happens, in the window's coordinates: the pointer
  // while it is inside the window, else the last place it had inside, else
  // the centre.
  QPoint key_position();

  // 1 to 4: each picture pixel that many pixels wide and high, as far as
  // the window holds it; 0: the largest whole multiple that fits the window
  // (at least 1).
  void set_zoom(int zoom);
  int zoom() const { return zoom_; }
  int scale() const;
  // Where the picture lies in the window, and a point of one in the other.
  QRect picture_rect() const;
  QPoint to_picture(QPoint at) const;
  QPoint from_picture(QPoint at) const;

 protected:
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseDoubleClickEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void focusOutEvent(QFocusEvent *e) override;
  bool focusNextPrevChild(bool) override { return false; }   // Tab is a key
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dropEvent(QDropEvent *e) override;

 private:
  void sync_colours();
  void mouse(QMouseEvent *e, bool down);
  bool showing_program() const;
  QSize picture_size() const;

  MainWindow *main_;
  QImage screen_;                  // what was presented, indexed 8-bit
  QPoint inside_;                  // the pointer's last place inside
  bool been_inside_ = false;
  uint32_t colours_generation_ = ~0u;
  int zoom_ = 1;
};

// Qt's key code as a named key (KEY_ codes), or 0.
int32_t named_key(int qt_key);
