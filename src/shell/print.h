// Printing the running program's picture on one page: the location bar's
// URL as the heading, the picture below it scaled to fit with its
// proportions kept.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;
struct pixmap;

enum { HEADING_LIMIT = 199 };

// Where the heading and the picture go on a page of `page` dots at dpi_x,
// dpi_y, for a heading of the given text size (0 by 0 when there is none).
struct page_layout {
  QRect heading, picture;
};
page_layout lay_out_page(QSize page, int dpi_x, int dpi_y, QSize text, QSize picture);

// The document's name for a program's URL: its file name ("logo.oxa").
QString document_name(const QString &url);
// Asks for the printer (print-setup dialog), prints, and shows a modeless
// dialog that can cancel while the page is sent; `owner` is disabled
// meanwhile. The document is named after `program`, the running program's
// URL. Failures show "Printer Error" boxes.
void term_printing(QWidget *owner, QPrinter &printer, const pixmap *picture,
                   const QString &heading, const QString &program);
// The job after the dialog: the document and the page.
void print_job(QWidget *owner, QPrinter &printer, const pixmap *picture,
               const QString &heading);
