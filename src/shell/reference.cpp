// The reference window: a QTextBrowser on the manual's local pages; links
// out of the manual go to the desktop's browser.
#include "shell/reference.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

#ifndef ORVANTA_DOC_DIRS
#define ORVANTA_DOC_DIRS ""
#endif

QStringList reference_dirs() {
  QString env = qEnvironmentVariable("ORVANTA_DOC_DIR");
  // A set variable replaces the other folders, with no falling back to them if it holds no manual.
  if (!env.isEmpty()) return {env};
  QStringList dirs = {QCoreApplication::applicationDirPath() + "/../share/doc/orvanta/html"};
  // An empty part would otherwise be tried as "/index.html" at the file system's root.
  dirs += QString(ORVANTA_DOC_DIRS).split(':', Qt::SkipEmptyParts);
  return dirs;
}

QString reference_index() {
  for (const QString &d : reference_dirs()) {
    QFileInfo f(d + "/index.html");
    if (f.isFile()) return f.canonicalFilePath();
  }
  return {};
}

QTextBrowser *show_reference(QWidget *parent) {
  // Closing the window deletes it, which clears this pointer, so the next call builds a new one
  // instead of using a dead one.
  static QPointer<QTextBrowser> window;
  QString index = reference_index();
  if (index.isEmpty()) {
    QMessageBox::warning(parent, "Vesk Reference",
                         "The Vesk reference is not installed. It was looked for in:\n" +
                             reference_dirs().join("\n"));
    return nullptr;
  }
  if (!window) {
    window = new QTextBrowser;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Vesk Reference");
    window->setOpenExternalLinks(true);
    // A laptop's 768 lines hold no 700-line window with its frame and panel.
    QScreen *screen = parent ? parent->screen() : nullptr;
    // Nine tenths of a free 1366 by 768 area is 1229 by 691, so the window becomes 900 by 691.
    QSize room = screen ? screen->availableGeometry().size() * 0.9 : QSize(900, 700);
    window->resize(QSize(900, 700).boundedTo(room));
  }
  // Set on a window that is already open too, so asking again leads back to the index page.
  window->setSource(QUrl::fromLocalFile(index));
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}
