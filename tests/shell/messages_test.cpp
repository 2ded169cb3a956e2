// A parse's messages in the window: one box for all of them, in order, with
// the error icon when one is an error; a file that is no program gives one
// message, before any parse.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <iterator>
#include <string>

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

// One program opened in the window and the boxes it gave: `lists` boxes of
// several messages and `plain` boxes, the last with `caption` and `icon`;
// `more` checks the case's texts (given the program's path and the status
// texts shown).
struct message_case {
  const char *name;
  std::string source;
  const char *suffix;
  int lists, plain;
  const char *caption;
  QMessageBox::Icon icon;
  std::function<void(const QString &path, const boxes_seen &, const status_log &)> more;
};

std::string junk() {
  std::string j;
  for (int i = 0; i < 2000; i++) j += "@ $ ` \\\n";
  return j;
}

const message_case cases[] = {
    {"the messages of a parse share one box",
     "int x;\nmain()\n{\n  box points = ((1, 1) (5, 5)), color = 1;\n  x = 2\n  x = 3;\n}\n", ".oxa",
     1, 0, "Error", QMessageBox::Critical,
     [](const QString &path, const boxes_seen &seen, const status_log &log) {
       QString at = "Parse error: \"" + path + "\", at line ";
       QCOMPARE(seen.text,
                at + "4: Error: No closing parenthesis ')' in point.\n\n" +
                at + "4: Warning: Essential attribute(s) missing - too few points.\n"
                     "Using default values.\n\n" +
                at + "4: Warning: Essential attribute COLOR missing for the object.\n"
                     "Using default color.\n\n" +
                at + "6: Error: Illegal statement.");
       // The parse ended before the box: the program did not start.
       QVERIFY(log.texts.indexOf("Parsing vesk-file") < log.texts.indexOf("Starting simulation"));
     }},
    {"warnings alone show the warning icon and the program runs",
     "int x;\nmain()\n{\n  box points = ((1, 1), (5, 5));\n  arc points = ((1, 1));\n  x = 2;\n}\n",
     ".oxa", 1, 0, "Error", QMessageBox::Warning,
     [](const QString &path, const boxes_seen &seen, const status_log &log) {
       QCOMPARE(log.count("Simulation is done"), 1);
       QVERIFY2(seen.text.startsWith("Parse error: \"" + path + "\", at line 4: Warning: "),
                qPrintable(seen.text));
       QVERIFY(!seen.text.contains("\n."));
     }},
    {"a file of junk gives one box of a hundred and one messages", junk(), ".oxa", 1, 0, "Error",
     QMessageBox::Critical,
     [](const QString &path, const boxes_seen &seen, const status_log &) {
       QStringList texts = seen.text.split("\n\n");
       QCOMPARE(texts.size(), 101);
       QCOMPARE(texts.last(), "Parse error: \"" + path +
                                  "\", at line 25: Error: Too many messages; parsing stopped "
                                  "after 100.");
       QVERIFY(seen.scrolls);
     }},
    // One text: a plain box, with the error icon for an error.
    {"a single error has the error icon and no stray line", "int a b;\nmain() { }\n", ".oxa", 0, 1,
     "Error", QMessageBox::Critical,
     [](const QString &, const boxes_seen &seen, const status_log &) {
       QVERIFY2(!seen.text.contains('\n'), qPrintable(seen.text));
       QVERIFY(seen.text.endsWith("."));
     }},
    {"a picture is refused in one box before the parse",
     std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(14000, 'x'), ".png", 0, 1,
     "Error", QMessageBox::Critical,
     [](const QString &path, const boxes_seen &seen, const status_log &log) {
       // Named by the URL it was opened as.
       QCOMPARE(seen.text, "file://localhost" + path + " is not a Vesk program (it holds binary data).");
       QCOMPARE(log.count("Parsing vesk-file"), 0);
     }},
};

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

  void boxes_data() {
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < std::size(cases); i++) QTest::newRow(cases[i].name) << int(i);
  }

  void boxes() {
    QFETCH(int, index);
    const message_case &c = cases[index];
    program_file p(c.source, c.suffix);
    boxes_seen seen;
    watch_boxes(&seen);
    status_log log(w);
    open(p);
    QCOMPARE(seen.lists, c.lists);
    QCOMPARE(seen.plain, c.plain);
    QCOMPARE(seen.caption, QString(c.caption));
    QCOMPARE(seen.icon, c.icon);
    c.more(p.path, seen, log);
  }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
