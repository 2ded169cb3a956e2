/*
 * Prints one picture, with an optional heading line above it, on a single page. term_printing
 * names the document and shows the print dialog; print_job then does the painting, taking its
 * geometry from lay_out_page. The job runs on the calling thread, so Cancel is noticed only where
 * print_job calls go_on, once before drawing and once before finishing. The owner window stays
 * disabled in between, and each way out of print_job has to enable it again.
 */
#include "shell/print.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>

#include "graphics/palette.h"
#include "graphics/pixmap.h"
#include "shell/client.h"

// Fits the picture, in device pixels, below the heading with half-inch margins, using the smaller
// scale to keep its proportions. For a 4800 by 6400 page at 600 dpi, text 100 high and a 640 by
// 350 picture, sy is 5400 / 350 = 15.4 and sx is 4200 / 640 = 6.5625, so the picture lands at
// (300, 700), sized 4200 by 2296. Both picture dimensions are divisors and must not be zero.
page_layout lay_out_page(QSize page, int dpi_x, int dpi_y, QSize text, QSize picture) {
  page_layout l;
  int W = page.width(), H = page.height();
  if (text.width() > 0)
    l.heading = QRect(W / 2 - text.width() / 2, dpi_y / 2, text.width(), text.height());
  int th = text.width() > 0 ? text.height() : 0;
  double sy = double(H - dpi_y / 2 - th - dpi_y) / picture.height();
  double sx = double(W - dpi_x) / picture.width();
  double s = sy > sx ? sx : sy;
  l.picture = QRect(dpi_x / 2, (dpi_y / 2) * 2 + th, int(picture.width() * s),
                    int(picture.height() * s));
  return l;
}

static void printer_error(QWidget *owner, const char *text) {
  QMessageBox::critical(owner, "Printer Error", text);
}

// The modeless dialog that cancels printing. It has no parent: the owner is
// disabled while it is up, which would disable a child too.
class AbortDialog : public QDialog {
 public:
  bool cancelled = false;
  AbortDialog(QWidget *owner, const QString &name) : QDialog(nullptr) {
    if (owner) move(owner->window()->geometry().center() - QPoint(80, 40));
    setWindowTitle(name.isEmpty() ? QString("Printing") : name.left(255));
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel("Cancel Printing");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto *cancel = new QPushButton("Cancel");
    cancel->setDefault(true);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled = true; hide(); });
  }
};

// The abort procedure: pending events are handled, the dialog's among them.
static bool go_on(AbortDialog &d) {
  if (!d.cancelled) QCoreApplication::processEvents();
  // Read again after the events, because the click that sets the flag arrives during
  // processEvents. Once set it stays set, so a job cancelled before drawing also takes the abort
  // branch.
  return !d.cancelled;
}

void print_job(QWidget *owner, QPrinter &printer, const pixmap *picture,
               const QString &heading) {
  QString name = owner ? owner->window()->windowTitle().left(255) : QString();
  if (printer.docName().isEmpty()) printer.setDocName(name);
  QFont font("Arial");
  font.setWeight(QFont::Normal);
  // Integer division comes first: 600 dpi gives 8 * 14 = 112 pixels.
  font.setPixelSize(printer.logicalDpiY() / 72 * 14);
  AbortDialog abort(owner, name);
  abort.show();
  if (owner) owner->setEnabled(false);
  QPainter p;
  if (!p.begin(&printer)) {
    if (owner) owner->setEnabled(true);
    printer_error(owner, "InitPrinting:  StartDoc FAILED");
    return;
  }
  if (go_on(abort)) {
    QString text = heading.left(HEADING_LIMIT);
    p.setFont(font);
    QFontMetrics fm(font, &printer);
    QSize text_size = text.isEmpty() ? QSize() : QSize(fm.horizontalAdvance(text), fm.height());
    QImage img = picture_image(picture);
    QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    page_layout l = lay_out_page(page.size(), printer.logicalDpiX(), printer.logicalDpiY(),
                                 text_size, img.size());
    // drawText takes the baseline, hence the ascent added to the top edge.
    if (!text.isEmpty()) p.drawText(l.heading.left(), l.heading.top() + fm.ascent(), text);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Palette pixels and text: JPEG would ring around every edge.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(l.picture, img);
  }
  if (go_on(abort)) {
    if (!p.end()) printer_error(owner, "TermPrinting:  EndDoc FAILED");
  } else {
    // Aborted before the painter ends, since end() would complete the document.
    bool aborted = printer.abort();
    p.end();
    // Printing to a file cannot be aborted by the engine: the file goes.
    QString file = printer.outputFileName();
    if (!aborted && !file.isEmpty()) aborted = QFile::remove(file);
    if (!aborted) printer_error(owner, "TermPrinting:  AbortDoc FAILED");
  }
  if (owner) owner->setEnabled(true);
}

QString document_name(const QString &url) {
  QString name = QUrl(url).fileName();
  return name.isEmpty() ? QString("orvanta") : name;
}

void term_printing(QWidget *owner, QPrinter &printer, const pixmap *picture,
                   const QString &heading, const QString &program) {
  // The dialog proposes a file named after the document.
  printer.setDocName(document_name(program));
  QPrintDialog dialog(&printer, owner);
  // The dialog's choices stay in the caller's printer for the next job.
  if (dialog.exec() != QDialog::Accepted) return;
  print_job(owner, printer, picture, heading);
}
