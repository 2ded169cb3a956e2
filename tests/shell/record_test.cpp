// File → Record: a check item that starts and ends the recording into a new
// file in the user's videos folder, and says in the status line where it went.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "graphics/gif.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "graphics/render.h"
#include "shell/bars.h"
#include "shell_support.h"

// The cases share one window pointer, which init points at a new window before each of them, and
// one temporary home, which lasts for the whole run. Whether a recording is on belongs to the
// process and not to the window, so the cases that start one through the menu item also end it
// through the item.
class RecordTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  QTemporaryDir home;
  QByteArray saved_home, saved_config;

 private slots:
  // Runs once, before the first init. The recorder finds the videos folder through HOME and the
  // XDG user-dirs file, so both point into the temporary home and no recording lands in the real
  // one. The folders come first because QFile does not create missing directories.
  void initTestCase() {
    saved_home = qgetenv("HOME");
    saved_config = qgetenv("XDG_CONFIG_HOME");
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("Videos");
    QFile dirs(home.path() + "/config/user-dirs.dirs");
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    dirs.close();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  }
  void cleanupTestCase() {
    qputenv("HOME", saved_home);
    qputenv("XDG_CONFIG_HOME", saved_config);
  }
  void init() { w = fresh_window(); }

  void the_item_is_a_check_item_of_the_file_menu() {
    QAction *a = w->action(CMD_RECORD);
    QVERIFY(a);
    QCOMPARE(a->text(), QString("Re&cord"));
    QVERIFY(a->isCheckable());
    QVERIFY(!a->isChecked());
    QMenu *file = w->menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(a));
  }

  // Follows one recording from the first trigger to the second and then reads the file back.
  void start_and_stop_say_where_the_file_went() {
    QAction *a = w->action(CMD_RECORD);
    status_log log(w);
    a->trigger();
    QVERIFY(recording_on());
    QVERIFY(a->isChecked());
    QCOMPARE(log.texts.first(), QString("Record"));
    QString started = w->status_line()->text();
    QVERIFY2(started.startsWith("Recording into " + home.path() + "/Videos/orvanta-"),
             qPrintable(started));
    // The path is known only from the status text, so it is cut out here, before the second
    // trigger replaces that text.
    QString path = started.mid(QString("Recording into ").size());
    QVERIFY(path.endsWith(".gif"));

    // What the window shows meanwhile.
    pixmap *p = pixmap_create(16, 12);
    recording_present(p, 0, 0, 16, 12);
    // Freed while the recording still runs: the recorder must have taken what it needs from the
    // picture by now.
    pixmap_free(p);

    a->trigger();
    QVERIFY(!recording_on());
    QVERIFY(!a->isChecked());
    QCOMPARE(w->status_line()->text(), "Recording saved as " + path);
    // Once for each trigger. The log sees only changes of the text, so the second entry also shows
    // that something else stood there in between.
    QCOMPARE(log.count("Record"), 2);

    FILE *in = std::fopen(path.toUtf8().constData(), "rb");
    QVERIFY(in);
    int width = 0, height = 0;
    gif_frames *r = gif_frames_open(in, &width, &height);
    QVERIFY(r);
    gif_frame f;
    QVERIFY(gif_frames_next(r, &f));
    pixmap_free(f.pix);
    // Exactly one image, the 16 by 12 one presented above; the window's own 640 by 350 picture
    // must not come before it.
    QVERIFY(!gif_frames_next(r, &f));
    gif_frames_close(r);
    std::fclose(in);
    QCOMPARE(width, 16);
    QCOMPARE(height, 12);
  }

  // The recording starts from inside the program's run: the first wait gives the event loop time
  // to fire the trigger before the first output. The three outputs draw the box at x = 2, 12 and
  // 24, so that the pictures differ.
  void a_running_program_is_recorded_under_its_name() {
    program_file prog(
        "int x = 2;\n"
        "main() {\n"
        "  wait(30);\n  resizeWindow(40, 30);\n"
        "  box points = ((x, 4), (x + 8, 12)), color = 0x00FF00, fill = 1;\n"
        "  output; wait(30); x = 12; output; wait(30); x = 24; output; wait(30);\n"
        "}\n");
    int first_frame = -1;
    when_status(w, "Starting simulation", [&] {
      w->action(CMD_RECORD)->trigger();
      // Read right after the start, so that pictures shown earlier are not counted below.
      first_frame = frame_counter;
    });
    w->open_later(prog.url());
    w->run_commands();
    // The program's end does not end the recording; the second trigger does.
    QVERIFY(recording_on());
    QString path = QString::fromUtf8(recording_path());
    QString stem = QFileInfo(prog.path).completeBaseName();
    QVERIFY2(QFileInfo(path).fileName().startsWith(stem + "-"), qPrintable(path));
    w->action(CMD_RECORD)->trigger();
    QCOMPARE(w->status_line()->text(), "Recording saved as " + path);

    // The picture on the screen when the recording began gave way to the
    // program's, of another size.
    int presented = frame_counter - first_frame;
    QVERIFY(presented >= 3);
    FILE *in = std::fopen(path.toUtf8().constData(), "rb");
    QVERIFY(in);
    int width = 0, height = 0, images = 0;
    gif_frames *r = gif_frames_open(in, &width, &height);
    QVERIFY(r);
    gif_frame f;
    while (gif_frames_next(r, &f)) {
      images++;
      pixmap_free(f.pix);
    }
    gif_frames_close(r);
    std::fclose(in);
    // One image for each picture presented since the start: a dropped or doubled one fails here.
    QCOMPARE(images, presented);
    QCOMPARE(width, 40);
    QCOMPARE(height, 30);
  }

  // Recording the idle window, or a program that ended, gives one image of
  // what the window shows, a GIF that other readers open too.
  void a_still_picture_is_recorded_as_one_image() {
    program_file still("int x;\nmain() {\n  resizeWindow(48, 32);\n"
                       "  box points = ((4, 4), (20, 20)), color = 0xFF0000, fill = 1;\n  output;\n}\n");
    // The idle window has to come first: both cases use the same window, and the program leaves it
    // with a 48 by 32 picture.
    struct { const char *what; bool program; QSize size; } cases[] = {
        {"the idle window", false, {640, 350}},
        {"an ended program", true, {48, 32}},
    };
    for (auto &c : cases) {
      if (c.program) {
        w->open_later(still.url());
        w->run_commands();
      }
      QAction *a = w->action(CMD_RECORD);
      a->trigger();
      QString path = QString::fromUtf8(recording_path());
      QTest::qWait(30);
      a->trigger();
      QCOMPARE(w->status_line()->text(), "Recording saved as " + path);
      FILE *in = std::fopen(path.toUtf8().constData(), "rb");
      QVERIFY2(in, c.what);
      int width = 0, height = 0, images = 0;
      gif_frames *r = gif_frames_open(in, &width, &height);
      QVERIFY2(r, c.what);
      gif_frame f;
      while (gif_frames_next(r, &f)) {
        if (c.program) {
          // The point (10, 10) lies inside the box from (4, 4) to (20, 20), so it must have the
          // palette entry nearest to 0xFF0000.
          QCOMPARE(int(*pixmap_at(f.pix, 10, 10)), int(palette_nearest(255, 0, 0)));
        }
        images++;
        pixmap_free(f.pix);
      }
      gif_frames_close(r);
      std::fclose(in);
      QCOMPARE(images, 1);
      QCOMPARE(QSize(width, height), c.size);
      // Other readers: ImageMagick and PIL.
      QProcess identify;
      // The backslash and n reach identify as two characters, and it turns them into a line end
      // itself. It prints a line for each image, so a second image would break the comparison
      // with, say, "48 32".
      identify.start("identify", {"-format", "%w %h\\n", path});
      QVERIFY2(identify.waitForFinished(), "identify");
      QCOMPARE(identify.exitCode(), 0);
      QCOMPARE(QString(identify.readAllStandardOutput()).trimmed(),
               QString("%1 %2").arg(c.size.width()).arg(c.size.height()));
      QProcess pil;
      // Opening reads little more than the header; load() makes PIL decode the pixels, and an
      // exception there gives a nonzero exit code.
      pil.start("/usr/bin/python3", {"-c", "import sys; from PIL import Image; "
                                           "im = Image.open(sys.argv[1]); im.load(); print(*im.size)",
                                     path});
      QVERIFY2(pil.waitForFinished(), "PIL");
      QCOMPARE(pil.exitCode(), 0);
      QCOMPARE(QString(pil.readAllStandardOutput()).trimmed(),
               QString("%1 %2").arg(c.size.width()).arg(c.size.height()));
    }
  }

  // With nothing to record the file goes, and the status line says so.
  void a_recording_of_nothing_leaves_no_file() {
    picture_flag = 0;   // before the window shows anything
    QAction *a = w->action(CMD_RECORD);
    a->trigger();
    // Asked for while the recording is on, since the path is still needed after the stop.
    QString path = QString::fromUtf8(recording_path());
    QVERIFY(QFile::exists(path));
    picture_flag = -1;
    a->trigger();
    QCOMPARE(w->status_line()->text(), QString("Nothing was recorded (no picture was shown)"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!a->isChecked());
  }

  // Not even root can create a file in /proc, so the start fails whoever runs the test.
  void a_folder_that_takes_no_file_leaves_the_item_unchecked() {
    qputenv("HOME", "/proc");
    qputenv("XDG_CONFIG_HOME", "/proc/none");
    QAction *a = w->action(CMD_RECORD);
    a->trigger();
    // Put back before the checks: a failing QVERIFY returns at once and would leave the later
    // cases with /proc as their home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QVERIFY(!recording_on());
    QVERIFY(!a->isChecked());
    QString text = w->status_line()->text();
    QVERIFY2(text.startsWith("Cannot record to /proc/orvanta-"), qPrintable(text));
  }

  void a_recording_that_failed_on_the_way_shows_unchecked() {
    char why[600];
    // /dev/full opens like any file but refuses each write with "No space left on device", so the
    // start succeeds and the failure comes later. The menu item is bypassed here, hence the check
    // mark set by hand.
    QVERIFY(recording_start("/dev/full", why, sizeof why));
    QAction *a = w->action(CMD_RECORD);
    a->setChecked(true);
    pixmap *p = pixmap_create(300, 300);
    // Up to four pictures, as the error may show only once buffered output is really written; the
    // loop ends as soon as the recording has stopped itself.
    for (int i = 0; i < 4 && recording_on(); i++) {
      // From one picture to the next every pixel changes by 13 modulo 256, so no part of it
      // repeats the one before.
      for (int k = 0; k < 300 * 300; k++) p->bits[k] = uint8_t(k * 7 + i * 13 + k / 300);
      recording_present(p, 0, 0, 300, 300);
    }
    pixmap_free(p);
    QVERIFY(!recording_on());
    QCOMPARE(w->status_line()->text(), QString("Cannot record to /dev/full: No space left on device"));
    QMenu *file = w->menuBar()->actions().first()->menu();
    // Stands for the user opening the menu, by which time the check mark has to agree with the
    // recorder.
    emit file->aboutToShow();
    QVERIFY(!a->isChecked());
  }
};

QTEST_MAIN(RecordTest)
#include "record_test.moc"
