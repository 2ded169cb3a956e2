#include "shell/desktop_open.h"

#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char **environ;

namespace {

// Between fork and exec only async-signal-safe calls: the player has threads.
[[noreturn]] void exec_watcher(int status_fd, char *const argv[]) {
  // Its own session: a Ctrl+C in the player's terminal, or the player's end,
  // leaves the editor alone.
  setsid();
  if (status_fd == 3) fcntl(3, F_SETFD, 0);
  else dup2(status_fd, 3);
  // Nothing of the player's (its display connection, its sockets) goes along.
  if (close_range(4, ~0U, 0) != 0)
    for (int fd = 4; fd < 1024; fd++) close(fd);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; s++) sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve("/bin/sh", argv, environ);
  _exit(127);
}

// Forks twice, so that the shell that waits for xdg-open belongs to init and
// never to the player: the player reaps the middle process at once, and
// nothing it leaves is a zombie or ends with it.
bool spawn_watcher(int status_fd, char *const argv[]) {
  pid_t middle = fork();
  if (middle < 0) return false;
  if (middle == 0) {
    pid_t watcher = fork();
    if (watcher == 0) exec_watcher(status_fd, argv);
    _exit(watcher < 0 ? 1 : 0);
  }
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void desktop_open(const QString &path, QObject *context, std::function<void()> failed) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return failed();
  // The name is an argument of the shell's script, never part of it.
  QByteArray file = QFile::encodeName(path);
  char sh[] = "sh", c[] = "-c", name[] = "sh";
  char script[] = "xdg-open \"$1\" </dev/null 3>&-; echo $? >&3";
  char *argv[] = {sh, c, script, name, file.data(), nullptr};
  bool started = spawn_watcher(p[1], argv);
  close(p[1]);
  if (!started) {
    close(p[0]);
    return failed();
  }
  int fd = p[0];
  auto *n = new QSocketNotifier(fd, QSocketNotifier::Read, context);
  QObject::connect(n, &QObject::destroyed, [fd] { close(fd); });
  QObject::connect(n, &QSocketNotifier::activated, context, [n, fd, failed] {
    char text[16] = {};
    ssize_t got = read(fd, text, sizeof text - 1);
    n->setEnabled(false);
    n->deleteLater();
    // No text: the watching shell was killed, and nothing is known.
    if (got > 0 && std::atoi(text) != 0) failed();
  });
}
