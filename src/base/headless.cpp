#include "base/headless.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

static void line(const char *head, const char *text) {
  size_t n = std::strlen(text);
  bool nl = n && text[n - 1] == '\n';
  std::fprintf(stderr, "%s: %s%s", head, text, nl ? "" : "\n");
  std::fflush(stderr);
}

void headless_host::message_box(const char *caption, const char *text) {
  line(caption, text);
}

void headless_host::status(const char *text) {
  if (show_status_texts) line("status", text);
}

void headless_host::location(const char *url) {
  if (show_status_texts) line("location", url);
}

void headless_host::pump() {
  if (!watch) return;
  if (watch->saved(tick())) pending = true;
  if (pending && on_save()) pending = false;
}

// Only a save can arrive; without a watched file sleep a little so that
// waiting loops do not spin.
void headless_host::wait_message() {
  if (watch) watch->wait(10);
  else std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool headless_host::watch_file(const char *path, bool (*saved)()) {
  watch = std::make_unique<file_watch>(path);
  on_save = saved;
  pending = false;
  if (!watch->ok()) watch.reset();
  return watch != nullptr;
}

uint32_t headless_host::tick() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now() - start).count());
}
