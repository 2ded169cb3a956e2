// The status line while a program animates: the frame counts never hide
// another text before it has stood two seconds.
#include <QtTest>

#include "shell/bars.h"
#include "shell_support.h"

class StatusTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

 private slots:
  void init() { w = fresh_window(); }

  void frame_counts_wait_until_another_text_has_stood() {
    StatusLine *s = w->status_line();
    struct { uint32_t at; const char *text, *shown; } steps[] = {
        {1000, "Frame 1", "Frame 1"},
        {1020, "Frame 2", "Frame 2"},                 // frames follow each other
        {1030, "Reloaded", "Reloaded"},               // another text at once
        {1040, "Frame 3", "Reloaded"},
        {3030, "Frame 4", "Reloaded"},                // still within its two seconds
        {3031, "Frame 5", "Frame 5"},
        {3040, "Loading URL x", "Loading URL x"},
        {3050, "Simulation is done", "Simulation is done"},   // texts replace texts
        {3060, "Frame 6", "Simulation is done"},
        {3070, "Frame", "Frame"},                     // not a frame count
    };
    for (auto &k : steps) {
      s->show_text(k.text, k.at);
      QCOMPARE(s->text(), QString(k.shown));
    }
    // Cleared after its two seconds, the line takes frames again.
    s->show_text("Recording saved as x.gif", 4000);
    s->tick(6001);
    QCOMPARE(s->text(), QString());
    s->show_text("Frame 7", 6002);
    QCOMPARE(s->text(), QString("Frame 7"));
  }

  // The texts of a run stand through the frames of a short animation.
  void the_texts_of_a_run_stand_through_its_frames() {
    program_file p("int x;\nmain() {\n  box points = ((x, 0), (x + 5, 5)), color = 0xFF0000;\n"
                   "  while (x < 30) { x = x + 1; output; wait(10); }\n}\n");
    status_log log(w);
    w->open_later(p.url());
    w->run_commands();
    QCOMPARE(log.texts, QStringList({"Parsing vesk-file", "Starting simulation", "Simulation is done"}));
  }
};

QTEST_MAIN(StatusTest)
#include "status_test.moc"
