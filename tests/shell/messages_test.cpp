// A parse's messages in the window: one box for all of them, in order, with
// the error icon when one is an error; a file that is no program gives one
// message, before any parse.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include "shell/dialogs.h"
#include "shell_support.h"

namespace {

// The boxes met while a program was opened: lists and plain boxes.
struct boxes_seen {
  int lists = 0, plain = 0;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool scrolls = false;
};

void watch_boxes(boxes_seen *into) {
  on_modal([into](QWidget *m) {
    if (auto *list = qobject_cast<MessageListDialog *>(m)) {
      into->lists++;
      into->caption = list->windowTitle();
      into->text = list->texts->toPlainText();
      into->icon = list->icon;
      into->scrolls = list->texts->verticalScrollBar()->maximum() > 0;
    } else if (auto *box = qobject_cast<QMessageBox *>(m)) {
      into->plain++;
      into->caption = box->windowTitle();
      into->text = box->text();
      into->icon = box->icon();
    }
    static_cast<QDialog *>(m)->accept();
    watch_boxes(into);   // and the next one
  });
}

}  // namespace

class MessagesTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;

  void open(const program_file &p) {
    w->open_later(p.url());
    w->run_commands();
  }

 private slots:
  void init() { w = fresh_window(); }

  void the_messages_of_a_parse_share_one_box() {
    program_file p("int x;\nmain()\n{\n  box points = ((1, 1) (5, 5)), color = 1;\n"
                   "  x = 2\n  x = 3;\n}\n");
    boxes_seen seen;
    watch_boxes(&seen);
    status_log log(w);
    open(p);
    QCOMPARE(seen.lists, 1);
    QCOMPARE(seen.plain, 0);
    QCOMPARE(seen.caption, QString("Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QString at = "Parse error: \"" + p.path + "\", at line ";
    QCOMPARE(seen.text,
             at + "4: Error: No closing parenthesis ')' in point.\n\n" +
             at + "4: Warning: Essential attribute(s) missing - too few points.\n"
                  "Using default values.\n\n" +
             at + "4: Warning: Essential attribute COLOR missing for the object.\n"
                  "Using default color.\n\n" +
             at + "6: Error: Illegal statement.");
    // The parse ended before the box: the program did not start.
    QVERIFY(log.texts.indexOf("Parsing vesk-file") < log.texts.indexOf("Starting simulation"));
  }

  void warnings_alone_show_the_warning_icon_and_the_program_runs() {
    program_file p("int x;\nmain()\n{\n  box points = ((1, 1), (5, 5));\n  arc points = ((1, 1));\n"
                   "  x = 2;\n}\n");
    boxes_seen seen;
    watch_boxes(&seen);
    status_log log(w);
    open(p);
    QCOMPARE(seen.lists, 1);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(log.count("Simulation is done"), 1);
    QVERIFY2(seen.text.startsWith("Parse error: \"" + p.path + "\", at line 4: Warning: "),
             qPrintable(seen.text));
    QVERIFY(!seen.text.contains("\n."));
  }

  void a_file_of_junk_gives_one_box_of_a_hundred_and_one_messages() {
    std::string junk;
    for (int i = 0; i < 2000; i++) junk += "@ $ ` \\\n";
    program_file p(junk);
    boxes_seen seen;
    watch_boxes(&seen);
    open(p);
    QCOMPARE(seen.lists, 1);
    QCOMPARE(seen.plain, 0);
    QStringList texts = seen.text.split("\n\n");
    QCOMPARE(texts.size(), 101);
    QCOMPARE(texts.last(), "Parse error: \"" + p.path +
                               "\", at line 25: Error: Too many messages; parsing stopped "
                               "after 100.");
    QVERIFY(seen.scrolls);
  }

  // One text: a plain box, with the error icon for an error.
  void a_single_error_has_the_error_icon_and_no_stray_line() {
    program_file p("int a b;\nmain() { }\n");
    boxes_seen seen;
    watch_boxes(&seen);
    open(p);
    QCOMPARE(seen.lists + seen.plain, 1);
    QCOMPARE(seen.caption, QString("Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY2(!seen.text.contains('\n'), qPrintable(seen.text));
    QVERIFY(seen.text.endsWith("."));
  }

  void a_picture_is_refused_in_one_box_before_the_parse() {
    program_file p(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(14000, 'x'),
                   ".png");
    boxes_seen seen;
    watch_boxes(&seen);
    status_log log(w);
    open(p);
    QCOMPARE(seen.lists, 0);
    QCOMPARE(seen.plain, 1);
    QCOMPARE(seen.caption, QString("Error"));
    // Named by the URL it was opened as.
    QCOMPARE(seen.text, "file://localhost" + p.path + " is not a Vesk program (it holds binary data).");
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(log.count("Parsing vesk-file"), 0);
  }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
