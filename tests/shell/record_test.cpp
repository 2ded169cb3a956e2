// File → Record: a check item that starts and ends the recording into a new
// file in the user's videos folder, and says in the status line where it went.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include "graphics/gif.h"
#include "graphics/pixmap.h"
#include "graphics/record.h"
#include "shell/bars.h"
#include "shell_support.h"

class RecordTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  // Stands in for the user's home directory; it is removed with its recordings when the test
  // object goes.
  QTemporaryDir home;
  QByteArray saved_home, saved_config;

 private slots:
  // Runs once, before the first test. Both variables are redirected so that the videos folder
  // resolves to home/Videos and no recording lands in the real user's folder. The file is closed
  // before anything looks the folder up, so that its line is on disk by then.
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

  void start_and_stop_say_where_the_file_went() {
    QAction *a = w->action(CMD_RECORD);
    // Attached after the window is set up, so the first text it holds comes from the trigger
    // below.
    status_log log(w);
    a->trigger();
    QVERIFY(recording_on());
    QVERIFY(a->isChecked());
    QCOMPARE(log.texts.first(), QString("Record"));
    QString started = w->status_line()->text();
    QVERIFY2(started.startsWith("Recording into " + home.path() + "/Videos/orvanta-"),
             qPrintable(started));
    // The status line is the source of the path here; cutting off the prefix leaves the file name
    // to open later.
    QString path = started.mid(QString("Recording into ").size());
    QVERIFY(path.endsWith(".gif"));

    // What the window shows meanwhile.
    pixmap *p = pixmap_create(16, 12);
    // Feeds the recorder directly, without the client window. One call should give one image, with
    // the picture's 16 by 12 as the size of the file.
    recording_present(p, 0, 0, 16, 12);
    pixmap_free(p);

    // The second trigger ends the recording. This has to come before the file is read, as the GIF
    // is complete only then.
    a->trigger();
    QVERIFY(!recording_on());
    QVERIFY(!a->isChecked());
    QCOMPARE(w->status_line()->text(), "Recording saved as " + path);
    QCOMPARE(log.count("Record"), 2);

    FILE *in = std::fopen(path.toUtf8().constData(), "rb");
    QVERIFY(in);
    int width = 0, height = 0;
    gif_frames *r = gif_frames_open(in, &width, &height);
    QVERIFY(r);
    gif_frame f;
    QVERIFY(gif_frames_next(r, &f));
    // The caller owns the pixmap of each frame it gets. The next call finds the end of the file
    // and yields nothing to free.
    pixmap_free(f.pix);
    QVERIFY(!gif_frames_next(r, &f));
    gif_frames_close(r);
    std::fclose(in);
    QCOMPARE(width, 16);
    QCOMPARE(height, 12);
  }

  void a_running_program_is_recorded_under_its_name() {
    program_file prog(
        "int x = 2;\n"
        "main() {\n"
        "  resizeWindow(40, 30);\n"
        "  box points = ((x, 4), (x + 8, 12)), color = 0x00FF00, fill = 1;\n"
        "  output; wait(30); x = 12; output; wait(30); x = 24; output; wait(30);\n"
        "}\n");
    // Starts the recording once the program is running, so that the file can take its name. The
    // request must be in place before run_commands(), which returns only after the program has
    // ended.
    when_status(w, "Starting simulation", [this] { w->action(CMD_RECORD)->trigger(); });
    status_log log(w);
    w->open_later(prog.url());
    w->run_commands();
    QVERIFY(recording_on());
    // The recording outlasts the program, and its path is read while it is still on, before the
    // trigger below ends it.
    QString path = QString::fromUtf8(recording_path());
    QString stem = QFileInfo(prog.path).completeBaseName();
    QVERIFY2(QFileInfo(path).fileName().startsWith(stem + "-"), qPrintable(path));
    w->action(CMD_RECORD)->trigger();
    QCOMPARE(w->status_line()->text(), "Recording saved as " + path);

    // Counts the status texts that begin with "Frame ". The program has three outputs, so there
    // are at least three, and the GIF must hold exactly as many images.
    int presented = 0;
    for (const QString &t : log.texts) presented += t.startsWith("Frame ");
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
    QCOMPARE(images, presented);
    // The size set by resizeWindow(40, 30), not that of the buffer before it.
    QCOMPARE(width, 40);
    QCOMPARE(height, 30);
  }

  void a_folder_that_takes_no_file_leaves_the_item_unchecked() {
    // No file can be created directly in /proc, even by root. The config path does not exist
    // either, so no user-dirs file points elsewhere.
    qputenv("HOME", "/proc");
    qputenv("XDG_CONFIG_HOME", "/proc/none");
    QAction *a = w->action(CMD_RECORD);
    a->trigger();
    // Restored before the checks, because a failing QVERIFY returns at once and would leave later
    // tests with /proc as home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QVERIFY(!recording_on());
    QVERIFY(!a->isChecked());
    QString text = w->status_line()->text();
    QVERIFY2(text.startsWith("Cannot record to /proc/orvanta-"), qPrintable(text));
  }

  void a_recording_that_failed_on_the_way_shows_unchecked() {
    char why[600];
    // /dev/full can be opened, but writes to it fail with "No space left on device". The start
    // therefore succeeds and the error comes only with the picture data.
    QVERIFY(recording_start("/dev/full", why, sizeof why));
    QAction *a = w->action(CMD_RECORD);
    // The recording was started without the menu item, so its check mark is set by hand.
    a->setChecked(true);
    pixmap *p = pixmap_create(300, 300);
    for (int i = 0; i < 4 && recording_on(); i++) {
      // A varied pattern compresses poorly, so enough bytes come out to force a real write. The
      // term with i makes each frame differ from the last: k = 300 gives 53 in the first and 66 in
      // the second.
      for (int k = 0; k < 300 * 300; k++) p->bits[k] = uint8_t(k * 7 + i * 13 + k / 300);
      recording_present(p, 0, 0, 300, 300);
    }
    pixmap_free(p);
    QVERIFY(!recording_on());
    QCOMPARE(w->status_line()->text(), QString("Cannot record to /dev/full: No space left on device"));
    QMenu *file = w->menuBar()->actions().first()->menu();
    // Emitted by hand in place of opening the menu, which is when the item catches up with a
    // recording that ended by itself.
    emit file->aboutToShow();
    QVERIFY(!a->isChecked());
  }
};

QTEST_MAIN(RecordTest)
#include "record_test.moc"
