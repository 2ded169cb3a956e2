// The client window: mouse and key messages to the event makers, the
// picture it shows, and fitting the main window around it.
#include <QCursor>
#include <QPainter>
#include <QtTest>

#include <cstring>
#include <vector>

#include "graphics/events.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "graphics/wdraw.h"
#include "driver/driver.h"
#include "records/model.h"
#include "shell/bars.h"
#include "shell/client.h"
#include "shell_support.h"

namespace {

// One record shape serves all four callbacks. Fields a callback has no value for are stored as 0,
// so operator== can compare whole records: a left press at (10, 20) is {'b', 1, 1, 10, 20}, the
// character 'a' is {'c', 'a', 0, 0, 0}.
struct call {
  char kind;   // b button, k key, c character, f focus lost
  int a, b, x, y;
  bool operator==(const call &o) const {
    return kind == o.kind && a == o.a && b == o.b && x == o.x && y == o.y;
  }
};
std::vector<call> calls;

// The lambdas capture nothing and so reach their log through the namespace-level vector. A test
// that needs the real state handling replaces the whole sink.
const input_sink recorder = {
    [](int button, bool down, int x, int y) { calls.push_back({'b', button, down, x, y}); },
    [](int32_t key, bool down) { calls.push_back({'k', key, down, 0, 0}); },
    [](int ch) { calls.push_back({'c', ch, 0, 0, 0}); },
    [] { calls.push_back({'f', 0, 0, 0, 0}); },
};

}  // namespace

class ClientTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  // Belongs to the current window. init() has to fetch it again each time, because fresh_window()
  // deletes the window before.
  ClientWindow *c = nullptr;

 private slots:
  // Qt Test runs this before each test slot. The log is cleared last, so calls caused by showing
  // the window or moving the focus are not counted by the test.
  void init() {
    w = fresh_window();
    c = w->client();
    c->sink = recorder;
    c->setFocus();
    calls.clear();
  }

  void mouse_buttons_become_button_events() {
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(11, 21));
    QTest::mousePress(c, Qt::MiddleButton, {}, QPoint(5, 6));
    QTest::mousePress(c, Qt::RightButton, Qt::ShiftModifier, QPoint(600, 300));
    QTest::mouseRelease(c, Qt::RightButton, {}, QPoint(600, 300));
    // Left, middle and right are numbered 1, 2 and 3, and positions arrive in client coordinates,
    // unscaled. The Shift held during the right press adds no key record of its own.
    std::vector<call> want = {{'b', 1, 1, 10, 20}, {'b', 1, 0, 11, 21}, {'b', 2, 1, 5, 6},
                              {'b', 3, 1, 600, 300}, {'b', 3, 0, 600, 300}};
    QVERIFY(calls == want);
  }

  void keys_become_named_keys_or_characters() {
    // The expected records leave out trailing fields, which C++ sets to 0, so {'k', KEY_LEFT, 1}
    // matches a key going down with x and y 0.
    struct { Qt::Key key; QString text; call want; } cases[] = {
        {Qt::Key_Left, "", {'k', KEY_LEFT, 1}},   {Qt::Key_Right, "", {'k', KEY_RIGHT, 1}},
        {Qt::Key_Up, "", {'k', KEY_UP, 1}},       {Qt::Key_Down, "", {'k', KEY_DOWN, 1}},
        {Qt::Key_F1, "", {'k', KEY_F1, 1}},       {Qt::Key_F10, "", {'k', KEY_F10, 1}},
        {Qt::Key_A, "a", {'c', 'a'}},             {Qt::Key_A, "A", {'c', 'A'}},
        {Qt::Key_Return, "\r", {'c', 13}},        {Qt::Key_Enter, "\r", {'c', 13}},
        {Qt::Key_Backspace, "\b", {'c', 8}},      {Qt::Key_Tab, "\t", {'c', 9}},
        {Qt::Key_Escape, "\x1b", {'c', 27}},      {Qt::Key_Space, " ", {'c', ' '}},
        {Qt::Key_Adiaeresis, "\u00e4", {'c', 0xe4}},
    };
    for (auto &k : cases) {
      calls.clear();
      QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
      QApplication::sendEvent(c, &press);
      QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier, k.text);
      QApplication::sendEvent(c, &release);
      // Press and release together give one record: for these keys the release is silent, unlike
      // Shift and Control, which report both.
      QCOMPARE(int(calls.size()), 1);
      QVERIFY2(calls[0] == k.want, qPrintable(QString::number(k.key, 16)));
    }
    // Tab stays in the client window instead of moving the focus.
    QVERIFY(c->hasFocus());
    // F11 and characters beyond Latin-1 give nothing.
    calls.clear();
    // keyClick sends both a press and a release, so neither may be recorded.
    QTest::keyClick(c, Qt::Key_F11);
    // U+20AC is above 0xff, whereas the a-umlaut in the table, 0xe4, still fits in Latin-1 and is
    // passed on.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, "\u20ac");
    QApplication::sendEvent(c, &euro);
    QVERIFY(calls.empty());
  }

  // A key takes the pointer's place inside the client window; outside, the
  // last place it had inside, or the centre when it never was inside.
  void keys_outside_take_the_last_place_inside() {
    c->sink = {ev_button, ev_key, ev_char, ev_focus_lost};
    sim_create(640, 400, 0);
    auto key_at = [this] {
      QTest::keyClick(c, Qt::Key_Left);
      input_event *e = current_sim->event_last;
      return e ? QPoint(e->x, e->y) : QPoint(-1, -1);
    };
    QPoint outside = c->mapToGlobal(QPoint(-40, -30));
    QCursor::setPos(outside);
    QCOMPARE(key_at(), c->rect().center());
    // The pointer crosses the picture on its way to the location bar, say.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), c->mapToGlobal(QPointF(30, 40)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    QCursor::setPos(outside);
    QCOMPARE(key_at(), QPoint(30, 40));
    QCursor::setPos(c->mapToGlobal(QPoint(200, 100)));
    QCOMPARE(key_at(), QPoint(200, 100));
    QCursor::setPos(c->mapToGlobal(QPoint(c->width() + 5, 10)));
    QCOMPARE(key_at(), QPoint(200, 100));
    sim_dispose();
  }

  void shift_and_control_go_down_and_up_once() {
    QTest::keyPress(c, Qt::Key_Shift);
    // The last argument marks this as an auto-repeat. It must not add a second down record, so the
    // expected list has one down and one up for Shift.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, "", true);
    QApplication::sendEvent(c, &repeat);
    QTest::keyRelease(c, Qt::Key_Shift);
    QTest::keyPress(c, Qt::Key_Control);
    QTest::keyRelease(c, Qt::Key_Control);
    std::vector<call> want = {{'k', KEY_SHIFT, 1}, {'k', KEY_SHIFT, 0}, {'k', KEY_CONTROL, 1},
                              {'k', KEY_CONTROL, 0}};
    QVERIFY(calls == want);
  }

  void losing_the_focus_clears_the_input_state() {
    w->location_bar()->setFocus();
    QCOMPARE(int(calls.size()), 1);
    QCOMPARE(calls[0].kind, 'f');
  }

  void the_real_event_makers_keep_the_modifier_state() {
    // Replaces the recorder with the functions that update modifier_state. That variable is
    // global, so it is zeroed first in case an earlier test left bits set.
    c->sink = {ev_button, ev_key, ev_char, ev_focus_lost};
    modifier_state = 0;
    QTest::keyPress(c, Qt::Key_Shift);
    QTest::mousePress(c, Qt::LeftButton, Qt::ShiftModifier, QPoint(3, 3));
    QCOMPARE(modifier_state, uint32_t(SHIFT_MASK | BUTTON1_MASK));
    // Neither Shift nor the button has been released here, so only the loss of focus can clear
    // both bits.
    w->location_bar()->setFocus();
    QCOMPARE(modifier_state, 0u);
  }

  void presented_rectangles_show_through_the_palette() {
    pixmap *p = pixmap_create(64, 48);
    // Rows 0 to 9 hold index 20 and the others 30. Since only rows 0 to 4 are presented next, (3,
    // 4) reads 20, while (3, 5) still reads 0 although the source has 20 there.
    for (int y = 0; y < 48; y++) std::memset(pixmap_row(p, y), y < 10 ? 20 : 30, 64);
    c->present(p, 0, 0, 64, 5);
    const QImage &s = c->screen_copy();
    QCOMPARE(s.format(), QImage::Format_Indexed8);
    QCOMPARE(s.size(), QSize(64, 48));
    QCOMPARE(s.pixelIndex(3, 4), 20);
    QCOMPARE(s.pixelIndex(3, 5), 0);   // outside the presented rectangle
    QCOMPARE(QColor(s.pixel(3, 4)),
             QColor(color_table[20].red, color_table[20].green, color_table[20].blue));
    // A palette change shows in the colour table without new pixels.
    int32_t before = (color_table[20].red << 16) | (color_table[20].green << 8) | color_table[20].blue;
    // The colour is packed as 0xRRGGBB, the same form in which the old entry was saved for
    // restoring.
    set_palette_index(20, 0xff0000);
    // Presents a single pixel at (0, 20), well away from (3, 4). The new red there can therefore
    // only come from the colour table.
    c->present(p, 0, 20, 1, 1);
    QCOMPARE(QColor(c->screen_copy().pixel(3, 4)), QColor(255, 0, 0));
    // The palette is shared by the whole process, so later tests would see the red entry if it
    // stayed.
    set_palette_index(20, before);
    pixmap_free(p);
  }

  void the_window_shows_the_idle_picture_then_the_program() {
    auto colour = [](int r, int g, int b) {
      rgb_quad q = color_table[palette_nearest(r, g, b)];
      return QColor(q.red, q.green, q.blue);
    };
    picture_flag = -1;
    QImage shot = c->grab().toImage();
    // The first grey line runs from (0, 340) towards (10, 0); the banner is
    // blue and black.
    auto grey_near = [&](const QImage &img, int x, int y) {
      for (int dx = -1; dx <= 1; dx++)
        if (QColor(img.pixel(x + dx, y)) == colour(192, 192, 192)) return true;
      return false;
    };
    QCOMPARE(QColor(shot.pixel(0, 340)), colour(192, 192, 192));
    QVERIFY(grey_near(shot, 5, 170));
    int black = 0, blue = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 19; x < 200; x++) {
        QColor px(shot.pixel(x, y));
        black += px == colour(0, 0, 0);
        blue += px == colour(0, 0, 255);
      }
    QVERIFY(black > 50);
    QVERIFY(blue > 20);
    // After the first output the running program's buffer shows 1:1.
    sim_create(640, 400, 0);
    *pixmap_at(current_sim->draw_buf, 100, 200) = palette_nearest(255, 0, 0);
    c->present(current_sim->draw_buf, 0, 0, 640, 400);
    picture_flag = 1;
    shot = c->grab().toImage();
    QCOMPARE(QColor(shot.pixel(100, 200)), colour(255, 0, 0));
    QCOMPARE(QColor(shot.pixel(101, 200)), colour(0, 0, 0));
    QVERIFY(!grey_near(shot, 5, 170));
    // With no program left its last picture stays, also when the window is
    // repainted at another size.
    sim_dispose();
    QCOMPARE(QColor(c->grab().toImage().pixel(100, 200)), colour(255, 0, 0));
    w->fit(700, 420);
    QCoreApplication::processEvents();
    shot = c->grab().toImage();
    QCOMPARE(QColor(shot.pixel(c->from_picture(QPoint(100, 200)))), colour(255, 0, 0));
    QVERIFY(!grey_near(shot, 5, 170));
    picture_flag = -1;
  }

  // A program that has ended leaves its picture until the next one starts,
  // which shows its own (empty) picture until it draws.
  void the_last_picture_stays_until_another_program_starts() {
    program_file drawn("int x;\nmain() {\n  box points = ((100, 200), (110, 210)), color = 0xFF0000, fill = 1;\n"
                       "  output;\n}\n");
    program_file next("int x;\nmain() { wait(30); x = 1; }\n");
    c->sink = {ev_button, ev_key, ev_char, ev_focus_lost};
    w->open_later(drawn.url());
    w->run_commands();
    QVERIFY(!current_sim);
    auto red_at = [this] {
      return QColor(c->grab().toImage().pixel(c->from_picture(QPoint(105, 205)))) == QColor(255, 0, 0);
    };
    QVERIFY(red_at());
    c->update();
    w->fit(660, 380);
    QCoreApplication::processEvents();
    QVERIFY(red_at());
    bool red_while_next = true;
    when_status(w, "Starting simulation", [&] { red_while_next = red_at(); });
    w->open_later(next.url());
    w->run_commands();
    QVERIFY(!red_while_next);
    picture_flag = -1;
  }

  // The banner names the build's version, in the black of its middle pass;
  // no address is advertised below.
  void the_idle_picture_names_the_version_and_no_address() {
    picture_flag = -1;
    QImage idle = c->idle_image();
    pixmap *want = pixmap_create(idle.width(), idle.height());
    std::memset(want->bits, 255, size_t(want->stride) * want->height);
    pixmap *open = pixmap_create(idle.width(), idle.height());
    std::memset(open->bits, 255, size_t(open->stride) * open->height);
    painter *paint = painter_new(idle.width(), idle.height());
    gc *g = paint->draw_gc;
    gc_set_clip_rectangle(g, 0, 0, idle.width(), idle.height());
    gc_set_clip_mask(g, open);
    gc_set_foreground(g, rgb_to_colorref(0x000000));
    const char banner[] = "Orvanta " ORVANTA_VERSION;
    draw_text(*paint, want, g, 20, 15, banner, int(sizeof banner - 1));
    painter_free(paint);
    uint8_t black = palette_nearest(0, 0, 0);
    int differ = 0, inked = 0;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 320; x++) {
        bool a = idle.pixelIndex(x, y) == black, b = *pixmap_at(want, x, y) == black;
        differ += a != b;
        inked += b;
      }
    pixmap_free(want);
    pixmap_free(open);
    QVERIFY(inked > 50);
    QCOMPARE(differ, 0);
    uint8_t blue = palette_nearest(0, 0, 255);
    int blue_below = 0;
    for (int y = 280; y < 320; y++)
      for (int x = 40; x < idle.width(); x++) blue_below += idle.pixelIndex(x, y) == blue;
    QCOMPARE(blue_below, 0);
  }

  void fit_keeps_the_centre_and_stays_on_screen() {
    // Only the top left corner of `want` is compared; its size is left at 0. In the first case x =
    // 300 - (800 - 640) / 2 = 220 and y = 200 - (600 - 350) / 2 = 75. In the last, 10 - (900 -
    // 640) / 2 = -120 is raised to 0.
    struct { QPoint at; QSize client; QRect want; } cases[] = {
        // Grows by 160 by 250 around the old centre.
        {{300, 200}, {800, 600}, {220, 75, 0, 0}},
        // Shrinks: the window moves right and down by half the change.
        {{300, 200}, {320, 200}, {460, 275, 0, 0}},
        // Near the corner the left and top edges stop at 0.
        {{10, 10}, {900, 700}, {0, 0, 0, 0}},
    };
    for (auto &k : cases) {
      // Each case starts from the same client size. The move comes after this call because fit()
      // itself may shift the window.
      w->fit(640, 350);
      w->move(k.at);
      QCoreApplication::processEvents();
      // What the frame adds around the client area. It has to be the same after the resize, or the
      // bars would have taken space from the picture.
      QSize extra = w->frameGeometry().size() - c->size();
      w->fit(k.client.width(), k.client.height());
      QCoreApplication::processEvents();
      QCOMPARE(c->size(), k.client);
      QCOMPARE(w->frameGeometry().size(), k.client + extra);
      QCOMPARE(w->frameGeometry().topLeft(), k.want.topLeft());
    }
    // The same size again moves nothing.
    QPoint at = w->frameGeometry().topLeft();
    w->fit(c->width(), c->height());
    QCOMPARE(w->frameGeometry().topLeft(), at);
  }
};

// Supplies main() with a QApplication. The class is declared in a source file, so the moc output
// has to be included after it.
QTEST_MAIN(ClientTest)
#include "client_test.moc"
