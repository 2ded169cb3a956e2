#include "base/host.h"

#include <csignal>
#include <cstdio>

#include "base/run_state.h"

static host *current;

int32_t pump_countdown = 1;
void (*idle_hook)();
volatile int pending_signal;

enum { PUMP_MS = 4 };

host *the_host() { return current; }

void host_message_box(const char *caption, const char *text) {
  if (current) current->message_box(caption, text);
  else std::fprintf(stderr, "%s: %s\n", caption, text);
}

void show_status(const char *text) {
  if (current) current->status(text ? text : "");
}

void show_location(const char *url) {
  if (current) current->location(url ? url : "");
}

uint32_t host_tick() { return current ? current->tick() : 0; }

static void check_signal() {
  if (pending_signal) app_exit(pending_signal);
}

static bool in_pump;

bool pumping() { return in_pump; }

// A host installed starts outside any dispatch.
void host_install(host *h) {
  current = h;
  in_pump = false;
}

// One dispatch; a pump reached from inside it returns at once.
static void dispatch() {
  if (in_pump) return;
  in_pump = true;
  if (current) current->pump();
  if (idle_hook) idle_hook();
  in_pump = false;
}

void pump_now() {
  check_signal();
  dispatch();
}

void pump_slow() {
  static uint32_t last;
  pump_countdown = PUMP_PERIOD;
  check_signal();
  uint32_t now = host_tick();
  if (now - last < PUMP_MS) return;
  last = now;
  dispatch();
}

static void on_signal(int sig) { pending_signal = sig; }

void signals_install() {
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
}
