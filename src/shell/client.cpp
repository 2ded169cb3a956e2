/*
 * Keeps an indexed 8-bit copy of the presented picture, paints it at a whole-number scale and
 * passes mouse and key events on to the sink. present and repaint_all fill the copy and mark the
 * window dirty; paintEvent later draws from the copy, not from the program's buffer. Drawing and
 * pointer conversion both take their geometry from scale and picture_rect, so a click lands on the
 * pixel that is seen there.
 */
#include "shell/client.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cstring>

#include "graphics/events.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "records/model.h"
#include "shell/main_window.h"

enum { DROP_PATH_LIMIT = 252 };

// The handlers call the sink's pointers without testing them, so whoever replaces one must supply
// a callable function.
ClientWindow::ClientWindow(MainWindow *main)
    : QWidget(main), sink{ev_button, ev_key, ev_char, ev_focus_lost}, main_(main) {
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setBackgroundRole(QPalette::Base);
  // Paint covers every pixel: the picture, the field around it, or the idle picture.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  setMouseTracking(true);   // where the pointer was last, for keys
}

// Around a picture smaller than the window.
static const QColor dark_field(32, 32, 36);
// The idle picture is drawn for the start-up size when it fits the window.
static const QSize idle_size(640, 350);

static QList<QRgb> colour_list() {
  QList<QRgb> table(256);
  for (int i = 0; i < 256; i++)
    table[i] = qRgb(color_table[i].red, color_table[i].green, color_table[i].blue);
  return table;
}

QImage picture_image(const pixmap *p) {
  QImage img(p->width, p->height, QImage::Format_Indexed8);
  img.setColorTable(colour_list());
  // Copied row by row because QImage pads each scan line to a multiple of four bytes: a picture 5
  // wide has its rows 8 bytes apart.
  for (int y = 0; y < p->height; y++) std::memcpy(img.scanLine(y), pixmap_row(p, y), p->width);
  return img;
}

void ClientWindow::sync_colours() {
  // The colour count is tested too, because a new indexed image starts without a table even when
  // the palette has not changed.
  if (colours_generation_ == palette_generation && screen_.colorCount() == 256) return;
  screen_.setColorTable(colour_list());
  colours_generation_ = palette_generation;
}

void ClientWindow::present(const pixmap *p, int x, int y, int w, int h) {
  if (!p) return;
  if (screen_.width() != p->width || screen_.height() != p->height) {
    screen_ = QImage(p->width, p->height, QImage::Format_Indexed8);
    screen_.fill(0);
    colours_generation_ = ~0u;
  }
  sync_colours();
  // Clipping keeps the copies inside both buffers. A rectangle wholly outside becomes empty, with
  // its bottom above its top, so the loop copies nothing.
  QRect r = QRect(x, y, w, h).intersected(QRect(0, 0, p->width, p->height));
  for (int row = r.top(); row <= r.bottom(); row++)
    std::memcpy(screen_.scanLine(row) + r.left(), pixmap_at(p, r.left(), row), r.width());
  int s = scale();
  // From picture pixels to window pixels: with the picture's corner at (20, 40) and scale 3, a
  // change at (10, 5) is repainted from (50, 55).
  update(QRect(picture_rect().topLeft() + r.topLeft() * s, r.size() * s));
}

void ClientWindow::repaint_all() {
  // With a running program its buffer is copied afresh; otherwise the kept picture only gets the
  // new colours.
  if (current_sim && current_sim->draw_buf && picture_flag == 1) {
    const pixmap *p = current_sim->draw_buf;
    present(p, 0, 0, p->width, p->height);
  }
  sync_colours();
  update();
}

// The last picture of a program that has ended stays.
bool ClientWindow::showing_program() const { return picture_flag == 1 && !screen_.isNull(); }

void ClientWindow::set_zoom(int zoom) {
  zoom_ = zoom;
  update();
}

// A zoom too large for the window gives way to the largest that fits.
int ClientWindow::scale() const {
  QSize p = showing_program() ? screen_.size() : idle_size;
  // A 1400 by 1100 window holds 640 by 350 twice across and three times down, so 2 fits: zoom 4
  // becomes 2, zoom 1 stays 1 and zoom 0 takes 2. A window that is too small gives 0, raised to 1
  // because other methods divide by the scale.
  int fits = std::max(1, std::min(width() / p.width(), height() / p.height()));
  return zoom_ ? std::min(zoom_, fits) : fits;
}

// The idle picture fills the window, whatever the scale.
QSize ClientWindow::picture_size() const {
  if (showing_program()) return screen_.size();
  int s = scale();
  // Rounded up so that no strip stays bare: a width of 1001 at scale 2 gives 501 picture pixels,
  // which cover 1002.
  return QSize((width() + s - 1) / s, (height() + s - 1) / s);
}

QRect ClientWindow::picture_rect() const {
  QSize size = picture_size() * scale();
  // From the corner when even 1x is larger than the window, so that the origin shows.
  return QRect(std::max(0, (width() - size.width()) / 2), std::max(0, (height() - size.height()) / 2),
               size.width(), size.height());
}

// Plain division rounds toward zero and would put a point just left of the picture into pixel 0.
// Here, with b = 3, -1 gives -1 and -4 gives -2.
static int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

QPoint ClientWindow::to_picture(QPoint at) const {
  QPoint d = at - picture_rect().topLeft();
  int s = scale();
  return QPoint(floor_div(d.x(), s), floor_div(d.y(), s));
}

// The middle of the pixel's square.
QPoint ClientWindow::from_picture(QPoint at) const {
  int s = scale();
  // The added half is less than s, so to_picture takes the result back to the same pixel.
  return picture_rect().topLeft() + at * s + QPoint(s / 2, s / 2);
}

void ClientWindow::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  // Qt clears nothing beforehand in an opaque-paint widget, so the area is filled even when there
  // is no picture to show.
  if (picture_flag == 0) {
    p.fillRect(e->rect(), palette().color(QPalette::Base));
    return;
  }
  bool program = showing_program();
  if (program) sync_colours();
  // Held in a named variable because shown may refer to it until the drawing is done.
  QImage idle = program ? QImage() : idle_image();
  const QImage &shown = program ? screen_ : idle;
  QRect place = picture_rect();
  for (const QRect &r : QRegion(e->rect()).subtracted(place)) p.fillRect(r, dark_field);
  QRect want = e->rect().intersected(place);
  if (want.isEmpty()) return;
  // The whole picture pixels under the area, each drawn as its square
  // (no smoothing: the pixels stay sharp at any scale of the screen too).
  int s = scale();
  // Both corners are inclusive. At scale 3, offsets 4 to 10 touch pixels 1 to 3, which are drawn
  // whole over offsets 3 to 11; the painter clips what lies outside the damaged area.
  QPoint a = want.topLeft() - place.topLeft(), b = want.bottomRight() - place.topLeft();
  QRect src = QRect(QPoint(a.x() / s, a.y() / s), QPoint(b.x() / s, b.y() / s)).intersected(shown.rect());
  p.drawImage(QRect(place.topLeft() + src.topLeft() * s, src.size() * s), shown, src);
}

QImage ClientWindow::idle_image() {
  QSize size = picture_size();
  pixmap *target = pixmap_create(std::max(1, size.width()), std::max(1, size.height()));
  QColor back = palette().color(QPalette::Base);
  // The pixmap holds palette indexes, so the widget's background colour is replaced by its nearest
  // palette entry.
  uint8_t fill = palette_nearest(back.red(), back.green(), back.blue());
  for (int y = 0; y < target->height; y++) std::memset(pixmap_row(target, y), fill, target->width);
  idle_picture(target);
  // The image has its own copy of the pixels, so the pixmap can be freed before returning.
  QImage img = picture_image(target);
  pixmap_free(target);
  return img;
}

static int button_number(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

void ClientWindow::mouse(QMouseEvent *e, bool down) {
  int b = button_number(e->button());
  if (!b) return;
  QPoint seen = e->position().toPoint();
  // A button held while the pointer leaves the window is released outside it. That release is
  // still sent, perhaps with negative coordinates, but does not change the remembered inside
  // position.
  if (rect().contains(seen)) inside_ = seen, been_inside_ = true;
  QPoint at = to_picture(seen);
  sink.button(b, down, at.x(), at.y());
}

void ClientWindow::mouseMoveEvent(QMouseEvent *e) {
  QPoint at = e->position().toPoint();
  if (rect().contains(at)) {
    inside_ = at;
    been_inside_ = true;
  }
}

QPoint ClientWindow::key_position() {
  // The cursor is asked directly, since it may have moved without a move event reaching this
  // widget. been_inside_ tells a remembered point from the initial (0, 0).
  QPoint at = mapFromGlobal(QCursor::pos());
  if (rect().contains(at)) {
    inside_ = at;
    been_inside_ = true;
    return at;
  }
  return been_inside_ ? inside_ : rect().center();
}

void ClientWindow::mousePressEvent(QMouseEvent *e) { mouse(e, true); }
void ClientWindow::mouseReleaseEvent(QMouseEvent *e) { mouse(e, false); }
// A double click is a second press.
void ClientWindow::mouseDoubleClickEvent(QMouseEvent *e) { mouse(e, true); }

int32_t named_key(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Shift: return KEY_SHIFT;
    case Qt::Key_Control: return KEY_CONTROL;
    case Qt::Key_Left: return KEY_LEFT;
    case Qt::Key_Right: return KEY_RIGHT;
    case Qt::Key_Up: return KEY_UP;
    case Qt::Key_Down: return KEY_DOWN;
    default:
      // Relies on consecutive codes on both sides: F3 becomes KEY_F1 + 2, while F11 is outside the
      // range and gives 0.
      if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F10) return KEY_F1 + (qt_key - Qt::Key_F1);
      return 0;
  }
}

// Return, BackSpace, Tab and Escape come as their characters, as typed keys do.
static int key_character(QKeyEvent *e) {
  switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    default: break;
  }
  QString t = e->text();
  // Only a single UTF-16 unit from 1 to 255 passes: é (233) is accepted, € (8364) gives -1, as
  // does a key without text.
  if (t.size() != 1) return -1;
  char16_t c = t[0].unicode();
  return c > 0 && c < 256 ? c : -1;
}

void ClientWindow::keyPressEvent(QKeyEvent *e) {
  if (int32_t k = named_key(e->key())) {
    bool modifier = k == KEY_SHIFT || k == KEY_CONTROL;
    // Holding Shift or Control reports one press; a held arrow or function key reports each
    // repeat.
    if (!(modifier && e->isAutoRepeat())) sink.key(k, true);
    return;
  }
  int c = key_character(e);
  if (c >= 0) sink.character(c);
  else QWidget::keyPressEvent(e);
}

void ClientWindow::keyReleaseEvent(QKeyEvent *e) {
  int32_t k = named_key(e->key());
  // Other named keys report no release, so a receiver must not wait for one.
  if ((k == KEY_SHIFT || k == KEY_CONTROL) && !e->isAutoRepeat()) sink.key(k, false);
}

void ClientWindow::focusOutEvent(QFocusEvent *e) {
  QWidget::focusOutEvent(e);
  // A key released after the focus has gone sends its release elsewhere, so the sink has to be
  // told here.
  sink.focus_lost();
}

void ClientWindow::dragEnterEvent(QDragEnterEvent *e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void ClientWindow::dropEvent(QDropEvent *e) {
  QList<QUrl> urls = e->mimeData()->urls();
  e->acceptProposedAction();
  if (urls.size() != 1) {
    QMessageBox::information(main_, "Orvanta", "One file at a time, please.");
    return;
  }
  QString path = urls[0].toLocalFile();
  // A URL that is not a local file has an empty path and is ignored without a message.
  if (path.isEmpty()) return;
  main_->open_later(file_url(path.left(DROP_PATH_LIMIT)));
}
