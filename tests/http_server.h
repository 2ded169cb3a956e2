// The test HTTP server (tests/http_server.py) on 127.0.0.1 with a port of its
// own, started for the lifetime of the object, serving files from a private
// directory.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support.h"

struct http_server {
  std::string root;
  pid_t pid = -1;
  int port = 0;

  http_server() {
    char t[] = "/tmp/orvanta-http-XXXXXX";
    root = mkdtemp(t) ? t : "/tmp";
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::string script = std::string(SOURCE_DIR) + "/tests/http_server.py";
      execlp("python3", "python3", script.c_str(), root.c_str(), (char *)nullptr);
      _exit(127);
    }
    close(fds[1]);
    FILE *in = fdopen(fds[0], "r");
    if (!in || std::fscanf(in, "%d", &port) != 1) port = 0;
    if (in) std::fclose(in);
  }

  ~http_server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::system(("rm -rf '" + root + "'").c_str());
  }

  std::string url(const std::string &path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  void put(const std::string &name, const std::string &contents) const {
    std::ofstream(root + "/" + name, std::ios::binary) << contents;
  }

  // The request lines so far, one per request.
  std::string log() const { return slurp(root + "/requests.log"); }

  int requests(const std::string &path) const {
    std::istringstream in(log());
    std::string line;
    int n = 0;
    while (std::getline(in, line)) n += line.rfind(path + " ", 0) == 0;
    return n;
  }
};

// A port on 127.0.0.1 where nothing listens: bound once, then closed.
inline int closed_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}
