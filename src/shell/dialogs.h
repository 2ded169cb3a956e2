// The player's dialogs: Open Location, About, Acknowledgment, the list of
// a parse's messages, and the text editor of textPopup.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPlainTextEdit;

// Several messages in one box, in order, scrollable, with one OK.
class MessageListDialog : public QDialog {
  Q_OBJECT
 public:
  MessageListDialog(QWidget *parent, const QString &caption, const QStringList &texts,
                    QMessageBox::Icon icon);
  QPlainTextEdit *texts;
  QMessageBox::Icon icon;
};

class OpenLocationDialog : public QDialog {
  Q_OBJECT
 public:
  explicit OpenLocationDialog(QWidget *parent);
  QString url() const;   // at most 159 characters
  QLineEdit *edit;
};

// A modal editor on `text`; OK keeps the edit.
class TextPopupDialog : public QDialog {
  Q_OBJECT
 public:
  TextPopupDialog(QWidget *parent, const QString &text);
  QPlainTextEdit *editor;
};

void about_box(QWidget *parent);
void acknowledgment_box(QWidget *parent);
// The texts of the Acknowledgment box: one notice per library linked.
QString acknowledgment_text();
