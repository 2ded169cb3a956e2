// The View menu's zoom: every picture pixel a square of 1 to 4 pixels, or
// the largest that fits; the picture centred on a dark field; mouse and
// pointer positions in picture pixels; the zoom kept in the settings file;
// what is printed, recorded and written as frames stays 1:1. Also run with
// QT_SCALE_FACTOR=2, where a square is twice as many device pixels.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

#include "base/settings.h"
#include "driver/driver.h"
#include "graphics/events.h"
#include "graphics/frames.h"
#include "graphics/gif.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "graphics/render.h"
#include "records/model.h"
#include "shell/client.h"
#include "shell_support.h"

namespace {

struct press {
  int button, x, y;
};
std::vector<press> presses;

const input_sink recorder = {
    [](int button, bool down, int x, int y) {
      if (down) presses.push_back({button, x, y});
    },
    [](int32_t, bool) {}, [](int) {}, [] {},
};

QColor shown(uint8_t index) {
  rgb_quad q = color_table[index];
  return QColor(q.red, q.green, q.blue);
}

}  // namespace

class ZoomTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  ClientWindow *c = nullptr;

  // A 64 by 48 program picture: a checkerboard of red and blue, one green pixel.
  void show_picture() {
    sim_create(64, 48, 0);
    uint8_t red = palette_nearest(255, 0, 0), blue = palette_nearest(0, 0, 255);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) *pixmap_at(current_sim->draw_buf, x, y) = (x + y) % 2 ? red : blue;
    *pixmap_at(current_sim->draw_buf, 5, 3) = palette_nearest(0, 255, 0);
    picture_flag = 1;
    c->present(current_sim->draw_buf, 0, 0, 64, 48);
  }

 private slots:
  void init() {
    w = fresh_window();
    c = w->client();
    w->fit(300, 250);
    QCoreApplication::processEvents();
    presses.clear();
  }
  void cleanup() {
    while (current_sim) sim_dispose();
    picture_flag = -1;
    settings_load("/nonexistent.ini");
  }

  void the_view_menu_holds_the_zooms() {
    QStringList texts;
    for (int id = CMD_ZOOM_FIT + 1; id <= CMD_ZOOM_FIT + 4; id++) texts << w->action(id)->text();
    texts << w->action(CMD_ZOOM_FIT)->text();
    QCOMPARE(texts, QStringList({"&1\u00d7", "&2\u00d7", "&3\u00d7", "&4\u00d7", "F&it"}));
    QVERIFY(w->action(CMD_ZOOM_FIT + 1)->isChecked());
    w->command(CMD_ZOOM_FIT + 2);
    QVERIFY(w->action(CMD_ZOOM_FIT + 2)->isChecked());
    QVERIFY(!w->action(CMD_ZOOM_FIT + 1)->isChecked());
  }

  // Each picture pixel is a square of one colour (no smoothing, also at a
  // screen scale of 2), the picture in the middle of a dark field.
  void each_zoom_shows_square_pixels_centred_on_a_dark_field() {
    show_picture();
    QCOMPARE(c->size(), QSize(300, 250));
    struct { int zoom, scale; } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 4}};
    for (auto &k : cases) {
      c->set_zoom(k.zoom);
      QCOMPARE(c->scale(), k.scale);
      QImage img = c->grab().toImage();
      int dpr = qRound(img.devicePixelRatio());
      int s = k.scale, ox = (300 - 64 * s) / 2, oy = (250 - 48 * s) / 2;
      QCOMPARE(c->picture_rect(), QRect(ox, oy, 64 * s, 48 * s));
      QColor field(img.pixel(0, 0));
      QVERIFY2(field.lightness() < 60 && field != shown(*pixmap_at(current_sim->draw_buf, 0, 0)),
               qPrintable(field.name()));
      QCOMPARE(QColor(img.pixel(img.width() - 1, img.height() - 1)), field);
      int wrong = 0;
      for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++) {
          QColor want = shown(*pixmap_at(current_sim->draw_buf, x, y));
          for (int dy = 0; dy < s * dpr; dy++)
            for (int dx = 0; dx < s * dpr; dx++)
              wrong += QColor(img.pixel((ox + x * s) * dpr + dx, (oy + y * s) * dpr + dy)) != want;
        }
      QVERIFY2(wrong == 0, qPrintable(QString("zoom %1: %2 pixels").arg(k.zoom).arg(wrong)));
      // Just outside the picture lies the field.
      QCOMPARE(QColor(img.pixel((ox - 1) * dpr, oy * dpr)), field);
      QCOMPARE(QColor(img.pixel((ox + 64 * s) * dpr, oy * dpr)), field);
    }
  }

  // A presented rectangle repaints its squares only.
  void a_presented_rectangle_shows_at_the_zoom() {
    show_picture();
    c->set_zoom(3);
    c->grab();
    uint8_t green = palette_nearest(0, 255, 0);
    *pixmap_at(current_sim->draw_buf, 20, 10) = green;
    c->present(current_sim->draw_buf, 20, 10, 1, 1);
    QImage img = c->grab().toImage();
    int dpr = qRound(img.devicePixelRatio());
    QPoint at = c->from_picture(QPoint(20, 10));
    QCOMPARE(QColor(img.pixel(at.x() * dpr, at.y() * dpr)), shown(green));
  }

  void mouse_and_pointer_positions_are_picture_pixels() {
    show_picture();
    c->sink = recorder;
    c->set_zoom(3);
    // The picture starts at (54, 53): 300 - 192 and 250 - 144, halved.
    struct { QPoint at, want; } cases[] = {
        {{54, 53}, {0, 0}}, {{56, 55}, {0, 0}}, {{57, 53}, {1, 0}}, {{54 + 3 * 10 + 2, 53 + 3 * 5}, {10, 5}},
        {{53, 52}, {-1, -1}}, {{54 + 192, 53}, {64, 0}},
    };
    for (auto &k : cases) {
      presses.clear();
      QTest::mousePress(c, Qt::LeftButton, {}, k.at);
      QTest::mouseRelease(c, Qt::LeftButton, {}, k.at);
      QCOMPARE(int(presses.size()), 1);
      QCOMPARE(QPoint(presses[0].x, presses[0].y), k.want);
    }
    c->sink = {ev_button, ev_key, ev_char, ev_focus_lost};
    qt_host &h = shell_host();
    h.move_pointer(10, 5);
    QCOMPARE(c->mapFromGlobal(QCursor::pos()), QPoint(54 + 30 + 1, 53 + 15 + 1));
    int x = 0, y = 0;
    h.pointer(&x, &y);
    QCOMPARE(QPoint(x, y), QPoint(10, 5));
  }

  // The window grows with the zoom; the choice is written back as Zoom and
  // the rest of the file stays as it was.
  void the_zoom_is_kept_in_the_settings_file() {
    QTemporaryDir dir;
    QString ini = dir.filePath("orvanta.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; mine\n[Orvanta]\nAllowLocalAccess=1\nReloadOnSave=0\n[Other]\nZoom=7\n");
    f.close();
    settings_load(ini.toUtf8().constData());
    w->apply_settings();
    QVERIFY(!w->action(CMD_RELOAD_ON_SAVE)->isChecked());
    QCOMPARE(c->zoom(), 1);
    w->fit(100, 60);
    QCOMPARE(c->size(), QSize(100, 60));
    w->command(CMD_ZOOM_FIT + 3);
    QCOMPARE(c->zoom(), 3);
    QCOMPARE(c->size(), QSize(300, 180));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString(f.readAll()),
             QString("; mine\n[Orvanta]\nAllowLocalAccess=1\nReloadOnSave=0\nZoom=3\n[Other]\nZoom=7\n"));
    f.close();
    // A new window takes it; Fit is stored as 0 and keeps the window's size.
    w = fresh_window();
    c = w->client();
    settings_load(ini.toUtf8().constData());
    w->apply_settings();
    QCOMPARE(c->zoom(), 3);
    QVERIFY(w->action(CMD_ZOOM_FIT + 3)->isChecked());
    w->fit(100, 60);
    QCOMPARE(c->size(), QSize(300, 180));
    w->command(CMD_ZOOM_FIT);
    QCOMPARE(c->zoom(), 0);
    QCOMPARE(c->size(), QSize(300, 180));
    settings_load(ini.toUtf8().constData());
    QCOMPARE(setting("Zoom", 1), 0);
  }

  // The program asks for 90 by 60 at 3x: the window shows 270 by 180,
  // while the recording and the frames hold the 90 by 60 picture.
  void recording_and_frames_stay_one_to_one() {
    QTemporaryDir dir;
    w->command(CMD_ZOOM_FIT + 3);
    QVERIFY(frames_to(dir.filePath("frames").toUtf8().constData()));
    char why[600];
    QString gif = dir.filePath("run.gif");
    QVERIFY(recording_start(gif.toUtf8().constData(), why, sizeof why));
    program_file prog("int x;\nmain()\n{\n  resizeWindow(90, 60);\n"
                      "  box points = ((x, 0), (x + 5, 5)), fill = 1, color = 0xFF0000;\n"
                      "  while (x < 3) { output; x = x + 1; }\n}\n");
    w->open_later(prog.url());
    w->run_commands();
    frame_hook = nullptr;
    QVERIFY(recording_stop(why, sizeof why));
    QCOMPARE(c->size(), QSize(270, 180));
    QStringList written = QDir(dir.filePath("frames")).entryList({"*.png"});
    QVERIFY(written.size() >= 3);
    for (const QString &name : written)
      QCOMPARE(QImage(dir.filePath("frames/" + name)).size(), QSize(90, 60));
    FILE *in = std::fopen(gif.toUtf8().constData(), "rb");
    QVERIFY(in);
    int width = 0, height = 0;
    gif_frames *r = gif_frames_open(in, &width, &height);
    QVERIFY(r);
    gif_frames_close(r);
    std::fclose(in);
    QCOMPARE(QSize(width, height), QSize(90, 60));
  }

  // A zoom at which the picture would leave the screen is greyed in the
  // menu; chosen anyway (from the settings), the window takes the largest
  // that fits and so does the picture.
  void a_zoom_too_large_for_the_screen_gives_way() {
    QSize screen = w->screen()->availableGeometry().size();
    QSize picture(screen.width() / 2 + 10, screen.height() / 3);
    w->fit(picture.width(), picture.height());
    QMenu *view = nullptr;
    for (QAction *a : w->menuBar()->actions())
      if (a->text() == "&View") view = a->menu();
    QVERIFY(view);
    emit view->aboutToShow();
    QVERIFY(w->action(CMD_ZOOM_FIT + 1)->isEnabled());
    for (int z = 2; z <= 4; z++) QVERIFY(!w->action(CMD_ZOOM_FIT + z)->isEnabled());
    c->set_zoom(4);
    w->fit(picture.width(), picture.height());
    QCOMPARE(c->size(), picture);
    sim_create(picture.width(), picture.height(), 0);
    picture_flag = 1;
    c->present(current_sim->draw_buf, 0, 0, picture.width(), picture.height());
    QCOMPARE(c->scale(), 1);
    QCOMPARE(c->picture_rect(), QRect(QPoint(0, 0), picture));
  }

  // In full screen the program's sizes are only noted; the picture fits.
  void full_screen_keeps_its_size() {
    w->command(CMD_ZOOM_FIT);
    w->command(CMD_FULL_SCREEN);
    QVERIFY(w->isFullScreen());
    QCoreApplication::processEvents();
    QSize full = c->size();
    w->fit(64, 48);
    QCoreApplication::processEvents();
    QCOMPARE(c->size(), full);
    show_picture();
    QCOMPARE(c->scale(), std::min(full.width() / 64, full.height() / 48));
    w->command(CMD_FULL_SCREEN);
    QVERIFY(!w->isFullScreen());
  }
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
