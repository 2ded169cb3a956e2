// Help → Vesk Reference: the manual opens in a window of its own from the
// disk, its links lead on inside it, and without the manual a box says so.
#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTextBrowser>
#include <QtTest>

#include "shell/reference.h"
#include "shell_support.h"

class ReferenceTest : public QObject {
  Q_OBJECT

  static QTextBrowser *browser() {
    for (QWidget *t : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QTextBrowser *>(t); b && b->isVisible()) return b;
    return nullptr;
  }

 private slots:
  void help_opens_the_manual() {
    MainWindow *w = fresh_window();
    QMenu *help = w->menuBar()->actions().last()->menu();
    QVERIFY(help);
    QCOMPARE(help->title(), QString("&Help"));
    QCOMPARE(help->actions().first()->text(), QString("Vesk &Reference"));
    help->actions().first()->trigger();
    QTextBrowser *b = browser();
    QVERIFY(b);
    QCOMPARE(b->windowTitle(), QString("Vesk Reference"));
    QVERIFY(b->source().isLocalFile());
    QCOMPARE(QFileInfo(b->source().toLocalFile()).fileName(), QString("index.html"));
    QVERIFY(b->toPlainText().contains("Writing Vesk"));
    // The window fits the screen (the offscreen one is 800 by 600).
    QRect room = w->screen()->availableGeometry();
    QVERIFY2(b->width() <= room.width() && b->height() <= room.height(),
             qPrintable(QString("%1x%2").arg(b->width()).arg(b->height())));
    QVERIFY(b->toHtml().contains("reference-builtins.html"));
    // A link of the index leads to the built-ins, in the same window.
    b->setSource(b->source().resolved(QUrl("reference-builtins.html")));
    QVERIFY(b->toPlainText().contains("int strlen(text s)"));
    // Asking again raises the one window instead of a second.
    help->actions().first()->trigger();
    int browsers = 0;
    for (QWidget *t : QApplication::topLevelWidgets())
      browsers += qobject_cast<QTextBrowser *>(t) && t->isVisible();
    QCOMPARE(browsers, 1);
    QVERIFY(browser()->toPlainText().contains("Writing Vesk"));
    browser()->close();
  }

  void without_the_manual_a_box_says_where_it_looked() {
    MainWindow *w = fresh_window();
    qputenv("ORVANTA_DOC_DIR", "/nonexistent/orvanta-docs");
    box_seen box;
    catch_box(&box);
    w->action(CMD_REFERENCE)->trigger();
    qunsetenv("ORVANTA_DOC_DIR");
    QVERIFY(box.shown);
    QVERIFY(box.text.contains("/nonexistent/orvanta-docs"));
    QVERIFY(!browser());
  }
};

QTEST_MAIN(ReferenceTest)
#include "reference_test.moc"
