// Printing: the page layout, a real page printed to PDF and rendered back
// (heading, picture place, scale and orientation), cancelling, failures, and
// the Print command on a running program.
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "base/run_state.h"
#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "shell/print.h"
#include "shell_support.h"

namespace {

enum { RENDER_DPI = 50 };

// The page rendered by pdftoppm as an image, or a null image.
QImage render(const QString &pdf) {
  QString base = pdf + "-page";
  QProcess::execute("pdftoppm", {"-r", QString::number(RENDER_DPI), "-png", "-singlefile", pdf, base});
  return QImage(base + ".png");
}

QString pdf_text(const QString &pdf) {
  QProcess p;
  p.start("pdftotext", {pdf, "-"});
  p.waitForFinished();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Bounding box of the pixels for which `pick` holds, within `area`.
QRect box_of(const QImage &img, QRect area, bool (*pick)(QColor)) {
  QRect r;
  for (int y = area.top(); y <= area.bottom(); y++)
    for (int x = area.left(); x <= area.right(); x++)
      if (pick(QColor(img.pixel(x, y)))) r |= QRect(x, y, 1, 1);
  return r;
}

bool inked(QColor c) { return c.lightness() < 200; }
bool reddish(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }
bool bluish(QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; }
bool greenish(QColor c) { return c.green() > 180 && c.red() < 80 && c.blue() < 80; }

// 80 by 50: a green band on top, red below on the left, blue on the right.
pixmap *test_picture() {
  pixmap *p = pixmap_create(80, 50);
  uint8_t red = palette_nearest(255, 0, 0), blue = palette_nearest(0, 0, 255),
          green = palette_nearest(0, 250, 0);
  for (int y = 0; y < 50; y++)
    for (int x = 0; x < 80; x++) *pixmap_at(p, x, y) = y < 10 ? green : x < 40 ? red : blue;
  return p;
}

void to_pdf(QPrinter &printer, const QString &path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setFullPage(true);
}

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT
  MainWindow *w = nullptr;
  QTemporaryDir dir;

 private slots:
  void init() { w = fresh_window(); }

  void layout_fits_the_picture_in_width_or_height() {
    struct { QSize page; int dpi; QSize text, picture; QRect heading, placed; } cases[] = {
        // A wide picture on a portrait page is limited by the width.
        {{4960, 7015}, 600, {1000, 100}, {640, 400}, {1980, 300, 1000, 100}, {300, 700, 4360, 2725}},
        // A tall one by the height left under the heading.
        {{4960, 7015}, 600, {1000, 100}, {100, 1000}, {1980, 300, 1000, 100}, {300, 700, 601, 6015}},
        // No heading: the picture's top is (DY/2)*2 dots down.
        {{4960, 7015}, 601, {}, {640, 400}, {}, {300, 600, 4359, 2724}},
    };
    for (auto &c : cases) {
      page_layout l = lay_out_page(c.page, c.dpi, c.dpi, c.text, c.picture);
      QCOMPARE(l.heading, c.heading);
      QCOMPARE(l.picture, c.placed);
    }
  }

  void a_page_shows_the_heading_above_the_scaled_picture() {
    QString pdf = dir.filePath("page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    to_pdf(printer, pdf);
    pixmap *p = test_picture();
    print_job(w, printer, p, "http://example.org/vesk/logo.oxa");
    pixmap_free(p);
    QVERIFY(w->isEnabled());
    QVERIFY(pdf_text(pdf).contains("http://example.org/vesk/logo.oxa"));
    QImage page = render(pdf);
    QVERIFY(!page.isNull());
    const int inch = RENDER_DPI, W = page.width();
    QRect red = box_of(page, page.rect(), reddish), blue = box_of(page, page.rect(), bluish),
          green = box_of(page, page.rect(), greenish);
    QRect picture = red | blue | green;
    // Left edge half an inch in, as wide as the page less an inch, 80:50 kept.
    QVERIFY(qAbs(picture.left() - inch / 2) <= 1);
    QVERIFY(qAbs(picture.width() - (W - inch)) <= 2);
    QVERIFY(qAbs(picture.height() - picture.width() * 50 / 80) <= 2);
    // Upright: green on top, red left, blue right.
    QVERIFY(green.bottom() < red.top() && green.bottom() < blue.top());
    QVERIFY(red.right() < blue.left());
    QVERIFY(qAbs(green.height() - picture.height() / 5) <= 2);
    // The heading starts half an inch down, centred; the picture an inch and
    // the heading's height below the top.
    QRect heading = box_of(page, QRect(0, 0, W, picture.top() - 1), inked);
    QVERIFY(!heading.isEmpty());
    QVERIFY(heading.top() >= inch / 2 && heading.top() <= inch / 2 + inch / 5);
    QVERIFY(qAbs(heading.center().x() - W / 2) <= 3);
    QVERIFY(picture.top() > inch + heading.height() / 2 && picture.top() < inch + inch / 2);
  }

  // The picture goes into the PDF without loss: no JPEG ringing around the
  // palette's edges, each pixel its own colour.
  void the_picture_is_embedded_losslessly() {
    QString pdf = dir.filePath("lossless.pdf");
    QPrinter printer(QPrinter::HighResolution);
    to_pdf(printer, pdf);
    pixmap *p = test_picture();
    for (int y = 20; y < 50; y++)
      for (int x = 0; x < 80; x++)
        if ((x / 2 + y / 3) % 2) *pixmap_at(p, x, y) = palette_nearest(255, 255, 255);
    print_job(w, printer, p, "");
    QProcess list;
    list.start("pdfimages", {"-list", pdf});
    QVERIFY(list.waitForFinished());
    QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);   // two heading lines and the one picture
    QStringList image = rows[2].split(' ', Qt::SkipEmptyParts);
    QCOMPARE(image[3], QString("80"));
    QCOMPARE(image[4], QString("50"));
    QVERIFY2(image[8] != "jpeg", qPrintable(rows[2]));
    // The image itself, taken out again, holds the picture's colours exactly.
    QString base = dir.filePath("lossless-image");
    QCOMPARE(QProcess::execute("pdfimages", {"-png", pdf, base}), 0);
    QImage back(base + "-000.png");
    QCOMPARE(back.size(), QSize(80, 50));
    int wrong = 0;
    for (int y = 0; y < 50; y++)
      for (int x = 0; x < 80; x++) {
        rgb_quad q = color_table[*pixmap_at(p, x, y)];
        wrong += QColor(back.pixel(x, y)) != QColor(q.red, q.green, q.blue);
      }
    pixmap_free(p);
    QCOMPARE(wrong, 0);
  }

  // The print dialog's file is named after the running program.
  void the_document_is_named_after_the_program() {
    program_file prog("int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n");
    QString doc;
    when_status(w, "Starting simulation", [&] {
      on_modal([&](QWidget *m) {
        if (auto *d = qobject_cast<QPrintDialog *>(m)) doc = d->printer()->docName();
        static_cast<QDialog *>(m)->reject();
      });
      w->action(CMD_PRINT)->trigger();
      w->action(CMD_BACK)->trigger();
    });
    w->open_later(prog.url());
    w->run_commands();
    QCOMPARE(doc, QFileInfo(prog.path).fileName());
    QCOMPARE(document_name("http://example.org/vesk/logo.oxa?x=1"), QString("logo.oxa"));
    QCOMPARE(document_name(""), QString("orvanta"));
  }

  void cancelling_aborts_the_document() {
    QString pdf = dir.filePath("cancelled.pdf");
    QPrinter printer(QPrinter::HighResolution);
    to_pdf(printer, pdf);
    box_seen box;
    catch_box(&box);
    bool clicked = false;
    QTimer::singleShot(0, [&] {
      for (QWidget *top : QApplication::topLevelWidgets())
        for (QPushButton *b : top->findChildren<QPushButton *>())
          if (b->text() == "Cancel" && b->isVisible()) clicked = true, b->click();
    });
    pixmap *p = test_picture();
    print_job(w, printer, p, "heading");
    pixmap_free(p);
    QVERIFY(clicked);
    QVERIFY(!box.shown);
    QVERIFY(w->isEnabled());
    QVERIFY(render(pdf).isNull());
  }

  void a_document_that_cannot_start_shows_a_printer_error() {
    QPrinter printer(QPrinter::HighResolution);
    to_pdf(printer, "/nonexistent-dir/x.pdf");
    box_seen box;
    catch_box(&box);
    pixmap *p = test_picture();
    print_job(w, printer, p, "heading");
    pixmap_free(p);
    QVERIFY(box.shown);
    QCOMPARE(box.caption, QString("Printer Error"));
    QCOMPARE(box.text, QString("InitPrinting:  StartDoc FAILED"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(w->isEnabled());
  }

  void print_on_a_running_program_prints_its_picture_with_the_location() {
    QString pdf = dir.filePath("command.pdf");
    to_pdf(w->printer(), pdf);
    program_file prog("int n;\nmain()\n{\n  setAnchor(\"http://example.org/busy.oxa\");\n"
                      "  while (1) n = n + 1;\n}\n");
    bool dialog = false;
    when_status(w, "Starting simulation", [&] {
      on_modal([&](QWidget *m) {
        dialog = qobject_cast<QPrintDialog *>(m) != nullptr;
        static_cast<QDialog *>(m)->accept();
      });
      w->action(CMD_PRINT)->trigger();
      w->action(CMD_BACK)->trigger();
    });
    w->open_later(prog.url());
    w->run_commands();
    QVERIFY(dialog);
    QVERIFY(pdf_text(pdf).contains("http://example.org/busy.oxa"));
    // The picture is the program's 640 by 400 buffer: black, limited by the width.
    QImage page = render(pdf);
    QRect black = box_of(page, QRect(0, RENDER_DPI, page.width(), page.height() - RENDER_DPI),
                         [](QColor c) { return c.lightness() < 30; });
    QVERIFY(qAbs(black.width() - (page.width() - RENDER_DPI)) <= 2);
    QVERIFY(qAbs(black.height() - black.width() * 400 / 640) <= 2);
  }

  void cancelling_the_print_dialog_prints_nothing() {
    QString pdf = dir.filePath("never.pdf");
    to_pdf(w->printer(), pdf);
    program_file prog("int n;\nmain()\n{\n  while (1) n = n + 1;\n}\n");
    box_seen box;
    when_status(w, "Starting simulation", [&] {
      on_modal([&](QWidget *m) {
        static_cast<QDialog *>(m)->reject();
        catch_box(&box);
      });
      w->action(CMD_PRINT)->trigger();
      w->action(CMD_BACK)->trigger();
    });
    w->open_later(prog.url());
    w->run_commands();
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(!box.shown);
  }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
