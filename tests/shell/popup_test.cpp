// textPopup in the window: OK stores the edited text, Cancel leaves it; and
// sounds start without blocking, also with no sound device.
#include <QPlainTextEdit>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include "shell/bars.h"
#include "shell/sound.h"
#include "shell_support.h"

// The program shows its text in the location bar after the popup, as the
// last part of its URL.
static const char popup[] =
    "text t = \"draft\";\nint r;\nmain()\n{\n  r = textPopup(t);\n  setAnchor(t);\n}\n";

class PopupTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

  QString run_popup(bool ok, const QString &typed, QString *seen) {
    program_file p(popup);
    on_modal([=](QWidget *m) {
      auto *editor = m->findChild<QPlainTextEdit *>();
      *seen = editor->toPlainText();
      editor->setPlainText(typed);
      if (ok) static_cast<QDialog *>(m)->accept();
      else static_cast<QDialog *>(m)->reject();
    });
    w->open_later(p.url());
    w->run_commands();
    return QUrl(w->location_bar()->text()).fileName();
  }

 private slots:
  void init() { w = fresh_window(); }

  void ok_stores_the_edited_text() {
    QString seen;
    QCOMPARE(run_popup(true, "edited text", &seen), QString("edited text"));
    QCOMPARE(seen, QString("draft"));
  }

  void cancel_leaves_the_variable() {
    QString seen;
    QCOMPARE(run_popup(false, "thrown away", &seen), QString("draft"));
  }

  void a_sound_starts_without_waiting() {
    play_wave_file(SOURCE_DIR "/tests/programs/snd_click.wav");
    play_wave_file("/nonexistent/none.wav");
    for (int i = 0; i < 20; i++) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Ends as the player does, without the static destructors: Qt's sample cache
// can deadlock in its destructor while a sound is still being loaded.
int main(int argc, char **argv) {
  QApplication app(argc, argv);
  PopupTest test;
  int rc = QTest::qExec(&test, argc, argv);
  std::fflush(stdout);
  std::_Exit(rc);
}

#include "popup_test.moc"
