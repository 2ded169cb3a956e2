// The player's dialogs: Open Location, About, Acknowledgment, and the text
// editor of textPopup.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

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
