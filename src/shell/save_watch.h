// Reload on Save: the headless player's file watch (base/watch.h) on the Qt
// event loop, so that the window and --watch count the same saves.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;
struct file_watch;

class SaveWatch : public QObject {
  Q_OBJECT
 public:
  explicit SaveWatch(QObject *parent);
  ~SaveWatch() override;
  // Watches `path` (absolute), or nothing when it is empty.
  void watch(const QString &path);
  const QString &file() const { return file_; }

 signals:
  // Once per save, after its writes have settled.
  void saved();

 private:
  void take();

  std::unique_ptr<file_watch> watch_;
  QSocketNotifier *notifier_ = nullptr;
  QTimer settle_;
  QString file_;
};
