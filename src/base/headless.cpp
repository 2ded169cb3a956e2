/*
 * Runs a program without a window: texts are echoed to standard error, and a wait either moves the
 * virtual clock to the next script event or naps towards it in real time. Both pump and
 * wait_message feed the script first.
 */
#include "base/headless.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

void headless_host::message_box(const char *caption, const char *text) {
  echo_line(caption, text);
}

void headless_host::status(const char *text) {
  if (show_status_texts) echo_line("status", text);
}

void headless_host::location(const char *url) {
  if (show_status_texts) echo_line("location", url);
}

void headless_host::pump() {
  feed();
  if (!watch) return;
  if (watch->saved(tick())) pending = true;
  // A refused save stays pending, so each later pump offers it again until on_save takes it.
  if (pending && on_save()) pending = false;
}

// Sleeps are short so that background transfers keep progressing.
enum { NAP_MS = 10 };

static void nap_until(uint32_t until) {
  // The signed difference survives the tick's wrap: until 5 and now 0xFFFFFFFE leave 7 ms.
  int32_t left = static_cast<int32_t>(until - host_tick());
  if (left > NAP_MS) left = NAP_MS;
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

void headless_host::wait_until(uint32_t until) { nap_until(first_due(until)); }

void headless_host::wait_message() {
  uint32_t next = feed();
  if (next == SCRIPT_END) {
    if (watch) watch->wait(NAP_MS);
    else window_closed();
    return;
  }
  if (clock_is_virtual()) clock_advance(next);
  else nap_until(next);
  script(host_tick());
}

bool headless_host::watch_file(const char *path, bool (*saved)()) {
  watch = std::make_unique<file_watch>(path);
  on_save = saved;
  pending = false;
  if (!watch->ok()) watch.reset();
  return watch != nullptr;
}
