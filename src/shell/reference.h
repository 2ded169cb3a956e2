// Help → Vesk Reference: the manual's HTML pages in a window of their own,
// read from the disk (installed, or the build tree's), offline.
#pragma once

#include <QString>
#include <QStringList>

class QTextBrowser;
class QWidget;

// Folders that may hold the manual's index.html, in the order they are
// tried: $ORVANTA_DOC_DIR alone when it is set; else beside an installed
// binary, where it was installed, and the build tree.
QStringList reference_dirs();
// The index page found, or the empty text.
QString reference_index();
// Opens (or raises) the reference window on the index page; without the
// manual, a message box says where it was looked for. The window, or NULL.
QTextBrowser *show_reference(QWidget *parent);
