/*
 * Builds the player's dialogs: an address prompt, a list of messages, an editable text, and the
 * box shared by About and Acknowledgment. The dialog classes only lay out widgets and connect
 * buttons to accept or reject; running them and using the result is left to the caller. info_box
 * instead runs its own dialog and returns when it closes. cstdio has to stay ahead of jpeglib.h,
 * which uses FILE without declaring it.
 */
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
#include <QTextBrowser>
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
  // Widgets made without a parent become children of the dialog once they are in its layout, and
  // are deleted with it.
  layout->addWidget(new QLabel("Open Location:"));
  edit = new QLineEdit;
  edit->setMinimumWidth(360);
  layout->addWidget(edit);
  auto *buttons = new QDialogButtonBox;
  QPushButton *open = buttons->addButton("Open", QDialogButtonBox::AcceptRole);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  // Enter in the text field then presses Open.
  open->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The field itself is not given this limit, so the cut happens on reading: of 200 typed characters
// the first 159 are returned.
QString OpenLocationDialog::url() const { return edit->text().left(LOCATION_LIMIT); }

MessageListDialog::MessageListDialog(QWidget *parent, const QString &caption,
                                     const QStringList &list, QMessageBox::Icon kind)
    : QDialog(parent), icon(kind) {
  setWindowTitle(caption);
  auto *layout = new QVBoxLayout(this);
  auto *row = new QHBoxLayout;
  auto *picture = new QLabel;
  // Any kind other than Critical or Warning, a question included, gets the information picture.
  QStyle::StandardPixmap which = kind == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical
                                 : kind == QMessageBox::Warning ? QStyle::SP_MessageBoxWarning
                                                                : QStyle::SP_MessageBoxInformation;
  // The size comes from the style, so the picture matches the one in the desktop's ordinary
  // message boxes.
  int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  picture->setPixmap(style()->standardIcon(which, nullptr, this).pixmap(side, side));
  picture->setAlignment(Qt::AlignTop);
  row->addWidget(picture);
  // A blank line parts the messages, and those blanks count as lines in the height below.
  texts = new QPlainTextEdit(list.join("\n\n"));
  texts->setReadOnly(true);
  texts->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  texts->setMinimumSize(560, 120);
  // Tall enough for a few messages; more scroll.
  int lines = std::min(int(texts->document()->lineCount()), 14);
  // Three one-line messages make 5 lines with their blanks. At a line spacing of 17 that is 5 * 17
  // + 16 = 101, so the minimum of 120 holds; 14 lines or more stop at 254.
  texts->setFixedHeight(std::max(120, lines * texts->fontMetrics().lineSpacing() + 16));
  row->addWidget(texts, 1);
  layout->addLayout(row);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Without this the text pane, first in the dialog, would take the focus, and Enter would not
  // close the box.
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

TextPopupDialog::TextPopupDialog(QWidget *parent, const QString &text) : QDialog(parent) {
  setWindowTitle("Orvanta");
  auto *layout = new QVBoxLayout(this);
  // The text can be edited, and Cancel does not put the old text back: the caller must look at the
  // dialog's result before using what the editor holds.
  editor = new QPlainTextEdit(text);
  editor->setMinimumSize(480, 320);
  layout->addWidget(editor);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The box of About and Acknowledgment: the icon beside the texts, a line,
// OK. The texts sit in `body`.
static void info_box(QWidget *parent, const QString &caption, QWidget *body) {
  // The box lives on the stack while body is adopted by its layout, so body must come from new and
  // is deleted on return. Callers must not touch it afterwards.
  QDialog box(parent);
  box.setWindowTitle(caption);
  auto *layout = new QVBoxLayout(&box);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->setSpacing(12);
  auto *top = new QHBoxLayout;
  top->setSpacing(18);
  auto *icon = new QLabel;
  icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  top->addWidget(body, 1);
  // The stretch gives spare height to the icon and texts, while the line and the button keep
  // theirs.
  layout->addLayout(top, 1);
  auto *line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  box.exec();
}

void about_box(QWidget *parent) {
  auto *body = new QWidget;
  auto *texts = new QVBoxLayout(body);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(6);
  // The order matters: the fonts below are set by position, 0 for the title and 3 for the last
  // line. A line added or moved here needs those indexes changed as well.
  const QString lines[] = {
      "Orvanta, the player of Vesk programs", QString("Version %1").arg(ORVANTA_VERSION),
      "Copyright \u00a9 the Orvanta authors", "Vesk and Orvanta are names of the Orvanta project.",
  };
  for (const QString &t : lines) {
    auto *label = new QLabel(t);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(label);
  }
  QFont first = texts->itemAt(0)->widget()->font();
  // Relative to the label's own font, so the title follows the desktop's setting: 10 points become
  // 12.5.
  first.setPointSizeF(first.pointSizeF() * 1.25);
  first.setBold(true);
  texts->itemAt(0)->widget()->setFont(first);
  QFont last("Arial", 8);
  last.setBold(true);
  texts->itemAt(3)->widget()->setFont(last);
  // Takes up spare height below the labels, which stay together at the top.
  texts->addStretch(1);
  // Measured after the fonts are set, because the larger bold title may be the widest line. A hint
  // of 300 gives a minimum of 324.
  body->setMinimumWidth(body->sizeHint().width() + 24);
  info_box(parent, "About Orvanta", body);
}

static const char curl_notice[] =
    "COPYRIGHT AND PERMISSION NOTICE\n\n"
    "Copyright \u00a9 1996 - 2022, Daniel Stenberg, <daniel@haxx.se>, and many contributors, see "
    "the THANKS file.\n\nAll rights reserved.\n\n"
    "Permission to use, copy, modify, and distribute this software for any purpose with or "
    "without fee is hereby granted, provided that the above copyright notice and this permission "
    "notice appear in all copies.\n\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR "
    "PURPOSE AND NONINFRINGEMENT OF THIRD PARTY RIGHTS. IN NO EVENT SHALL THE AUTHORS OR "
    "COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION "
    "OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR "
    "THE USE OR OTHER DEALINGS IN THE SOFTWARE.\n\n"
    "Except as contained in this notice, the name of a copyright holder shall not be used in "
    "advertising or otherwise to promote the sale, use or other dealings in this Software without "
    "prior written authorization of the copyright holder.";

static const char fontconfig_notice[] =
    "Copyright \u00a9 2001,2003 Keith Packard\n\n"
    "Permission to use, copy, modify, distribute, and sell this software and its documentation "
    "for any purpose is hereby granted without fee, provided that the above copyright notice "
    "appear in all copies and that both that copyright notice and this permission notice appear "
    "in supporting documentation, and that the name of Keith Packard not be used in advertising "
    "or publicity pertaining to distribution of the software without specific, written prior "
    "permission. Keith Packard makes no representations about the suitability of this software "
    "for any purpose. It is provided \"as is\" without express or implied warranty.\n\n"
    "KEITH PACKARD DISCLAIMS ALL WARRANTIES WITH REGARD TO THIS SOFTWARE, INCLUDING ALL IMPLIED "
    "WARRANTIES OF MERCHANTABILITY AND FITNESS, IN NO EVENT SHALL KEITH PACKARD BE LIABLE FOR ANY "
    "SPECIAL, INDIRECT OR CONSEQUENTIAL DAMAGES OR ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF "
    "USE, DATA OR PROFITS, WHETHER IN AN ACTION OF CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, "
    "ARISING OUT OF OR IN CONNECTION WITH THE USE OR PERFORMANCE OF THIS SOFTWARE.";

// The versions of libjpeg, FreeType, fontconfig and libpng come from header macros and tell what
// the player was built with; qVersion reports the Qt library loaded at run time, which can be
// newer than its headers.
QString acknowledgment_text() {
  QStringList t;
  t << QString("This program uses libcurl.\n\n") + QString::fromUtf8(curl_notice);
  t << QString("JPEG pictures are decoded with libjpeg-turbo (libjpeg API version %1). "
               "This software is based in part on the work of the Independent JPEG Group.")
           .arg(JPEG_LIB_VERSION);
  // Each arg call replaces the lowest numbered marker still left, so the calls must stay in the
  // order major, minor, patch.
  t << QString("Portions of this software are copyright \u00a9 2006-2022 The FreeType Project "
               "(www.freetype.org). All rights reserved. (FreeType %1.%2.%3)")
           .arg(FREETYPE_MAJOR).arg(FREETYPE_MINOR).arg(FREETYPE_PATCH);
  // The numbers are filled in before the notice is appended, so arg never searches the licence
  // text for markers.
  t << QString("Fonts are found with fontconfig %1.%2.%3.\n\n").arg(FC_MAJOR).arg(FC_MINOR).arg(FC_REVISION) +
           QString::fromUtf8(fontconfig_notice);
  t << QString("Frames are written with libpng %1. Copyright \u00a9 1995-2022 The PNG "
               "Reference Library Authors.").arg(PNG_LIBPNG_VER_STRING);
  t << QString("The window is made with Qt %1, Copyright \u00a9 The Qt Company Ltd. and other "
               "contributors, used under the GNU Lesser General Public License version 3.")
           .arg(qVersion());
  t << "GIF pictures are decoded by Orvanta's own decoder.";
  // Two blank lines part the sections, since single blank lines already occur inside the notices.
  return t.join("\n\n\n");
}

// Every notice whole, in a pane that scrolls.
void acknowledgment_box(QWidget *parent) {
  auto *pane = new QTextBrowser;
  // Set as plain text because a notice contains angle brackets, which would be taken for a tag if
  // read as HTML.
  pane->setPlainText(acknowledgment_text());
  pane->setMinimumSize(520, 360);
  // The pane belongs to info_box from here and is gone when the call returns.
  info_box(parent, "Acknowledgment", pane);
}
