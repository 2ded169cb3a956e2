#include "shell/dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <jpeglib.h>

#include "shell/bars.h"

OpenLocationDialog::OpenLocationDialog(QWidget *parent) : QDialog(parent) {
  setWindowTitle("Open Location");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Open Location:"));
  edit = new QLineEdit;
  edit->setMinimumWidth(360);
  layout->addWidget(edit);
  auto *buttons = new QDialogButtonBox;
  QPushButton *open = buttons->addButton("Open", QDialogButtonBox::AcceptRole);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  open->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString OpenLocationDialog::url() const { return edit->text().left(LOCATION_LIMIT); }

MessageListDialog::MessageListDialog(QWidget *parent, const QString &caption,
                                     const QStringList &list, QMessageBox::Icon kind)
    : QDialog(parent), icon(kind) {
  setWindowTitle(caption);
  auto *layout = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  auto *picture = new QLabel;
  QStyle::StandardPixmap which = kind == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical
                                 : kind == QMessageBox::Warning ? QStyle::SP_MessageBoxWarning
                                                                : QStyle::SP_MessageBoxInformation;
  int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  picture->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(side, side));
  picture->setAlignment(Qt::AlignTop);
  row->addWidget(picture);
  texts = new QPlainTextEdit(list.join("\n\n"));
  texts->setReadOnly(true);
  texts->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  texts->setMinimumSize(560, 120);
  // Tall enough for a few messages; more scroll.
  int lines = std::min(int(texts->document()->lineCount()), 14);
  texts->setFixedHeight(std::max(120, lines * texts->fontMetrics().lineSpacing() + 16));
  row->addWidget(texts, 1);
  layout->addLayout(row);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

TextPopupDialog::TextPopupDialog(QWidget *parent, const QString &text) : QDialog(parent) {
  setWindowTitle("Orvanta");
  auto *layout = new QVBoxLayout(this);
  editor = new QPlainTextEdit(text);
  editor->setMinimumSize(480, 320);
  layout->addWidget(editor);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The box of About and Acknowledgment: an icon, the texts, a line, OK.
static void info_box(QWidget *parent, const QString &caption, const QStringList &texts,
                     bool bold_last) {
  QDialog box(parent);
  box.setWindowTitle(caption);
  auto *layout = new QVBoxLayout(&box);
  auto *icon = new QLabel;
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  layout->addWidget(icon);
  for (int i = 0; i < texts.size(); i++) {
    auto *label = new QLabel(texts[i]);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold_last && i == texts.size() - 1) {
      QFont f("Arial", 8);
      f.setBold(true);
      label->setFont(f);
    }
    layout->addWidget(label);
  }
  auto *line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  box.exec();
}

void about_box(QWidget *parent) {
  info_box(parent, "About Orvanta",
           {"Orvanta, the player of Vesk programs",
            QString("Version %1").arg(ORVANTA_VERSION),
            "Copyright \u00a9 the Orvanta authors",
            "Vesk and Orvanta are names of the Orvanta project."},
           true);
}

QString acknowledgment_text() {
  QStringList t;
  t << QString("This program uses libcurl. Copyright \u00a9 1996 - 2022, Daniel Stenberg, "
               "<daniel@haxx.se>, and many contributors. Permission to use, copy, modify, and "
               "distribute this software for any purpose with or without fee is hereby granted, "
               "provided that the above copyright notice and this permission notice appear in "
               "all copies.");
  t << QString("JPEG pictures are decoded with libjpeg-turbo (libjpeg API version %1). "
               "This software is based in part on the work of the Independent JPEG Group.")
           .arg(JPEG_LIB_VERSION);
  t << QString("Portions of this software are copyright \u00a9 2006-2022 The FreeType Project "
               "(www.freetype.org). All rights reserved. (FreeType %1.%2.%3)")
           .arg(FREETYPE_MAJOR).arg(FREETYPE_MINOR).arg(FREETYPE_PATCH);
  t << QString("Fonts are found with fontconfig %1.%2.%3. Copyright \u00a9 2000-2007 Keith "
               "Packard and others; used under the fontconfig permission notice.")
           .arg(FC_MAJOR).arg(FC_MINOR).arg(FC_REVISION);
  t << QString("Frames are written with libpng %1. Copyright \u00a9 1995-2022 The PNG "
               "Reference Library Authors.").arg(PNG_LIBPNG_VER_STRING);
  t << QString("The window is made with Qt %1, Copyright \u00a9 The Qt Company Ltd. and other "
               "contributors, used under the GNU Lesser General Public License version 3.")
           .arg(qVersion());
  t << "GIF pictures are decoded by Orvanta's own decoder.";
  return t.join("\n\n");
}

void acknowledgment_box(QWidget *parent) {
  info_box(parent, "Acknowledgment", acknowledgment_text().split("\n\n"), false);
}
