/*
 * Keeps program time and drives event dispatch for whichever host is installed. The executor's
 * pump_slow and the waiting loops all end in dispatch, which lets the host and the idle hook work
 * once and then runs deferred commands. Around it they check for a pending signal and for the
 * timeout; a timeout or a closed window sets RS_QUIT in run_state, which the waiting loops test.
 */
#include "base/host.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/run_state.h"

static host *current;

int32_t pump_countdown = 1;
void (*idle_hook)();
volatile int pending_signal;

enum { PUMP_MS = 4 };

host *the_host() { return current; }

uint32_t host::tick() {
  using namespace std::chrono;
  static const auto start = steady_clock::now();
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void echo_line(const char *head, const char *text) {
  size_t n = std::strlen(text);
  std::fprintf(stderr, "%s: %s%s", head, text, n && text[n - 1] == '\n' ? "" : "\n");
  std::fflush(stderr);
}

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

static bool virtual_clock;
static uint32_t virtual_now, virtual_statements;
static bool timeout_armed;
static uint32_t timeout_at;
static const char *timeout_shown;

// Tick comparisons that survive the wrap of the 32-bit counter.
static bool reached(uint32_t now, uint32_t until) {
  // With now = 3 and until = 0xFFFFFFFE the difference is 5, so the time counts as reached. This
  // holds while the two ticks lie less than 2^31 ms apart.
  return static_cast<int32_t>(now - until) >= 0;
}

uint32_t host_tick() {
  if (virtual_clock) return virtual_now;
  return current ? current->tick() : 0;
}

void clock_make_virtual() { virtual_clock = true; }
bool clock_is_virtual() { return virtual_clock; }

time_t host_calendar() {
  if (virtual_clock) return time_t(VIRTUAL_EPOCH + virtual_now / 1000);
  return current ? current->calendar() : ::time(nullptr);
}

void window_closed() { run_state |= RS_QUIT; }

static bool timeout_fired;

static void fire_timeout() {
  // Disarmed first so that the message is printed once; timeout_fired stays set for later callers
  // of clock_timed_out.
  timeout_armed = false;
  timeout_fired = true;
  std::fprintf(stderr, "timeout: %s s of program time\n", timeout_shown);
  std::fflush(stderr);
  window_closed();
}

void clock_set_timeout(uint32_t ms, const char *shown) {
  timeout_armed = true;
  timeout_at = ms;
  // Only the pointer is kept, so the text must live until the timeout fires.
  timeout_shown = shown;
}

static void check_timeout() {
  if (timeout_armed && reached(host_tick(), timeout_at)) fire_timeout();
}

bool clock_timed_out() {
  check_timeout();
  return timeout_fired;
}

// The virtual clock never passes the deadline without the timeout firing.
void clock_advance(uint32_t until) {
  if (!virtual_clock || reached(virtual_now, until)) return;
  // At tick 100, with a deadline of 300, an advance to 500 stops at 300 and fires.
  if (timeout_armed && reached(until, timeout_at)) {
    virtual_now = timeout_at;
    fire_timeout();
    return;
  }
  virtual_now = until;
}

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
  // What the events asked for may start a program: that runs outside them.
  if (current) current->run_commands();
}

void pump_now() {
  check_signal();
  check_timeout();
  dispatch();
}

void host_wait_until(uint32_t until) {
  if (!current && !virtual_clock) return;   // no clock would ever move
  for (;;) {
    check_timeout();
    uint32_t now = host_tick();
    if (reached(now, until) || (run_state & RS_QUIT)) return;
    // Never block past the deadline: waiting for 500 with a timeout at 300 waits only to 300, and
    // check_timeout fires on the next round.
    uint32_t bound = timeout_armed && reached(until, timeout_at) ? timeout_at : until;
    if (virtual_clock) clock_advance(bound);
    else if (current) current->wait_until(bound);
    pump_now();
  }
}

void host_wait_message() {
  check_timeout();
  if (run_state & RS_QUIT) return;
  if (current) current->wait_message();
  else window_closed();   // no host: nothing can ever arrive
  pump_now();
}

static bool soon;

void pump_soon() {
  soon = true;
  pump_countdown = 1;
}

void pump_slow() {
  static uint32_t last;
  pump_countdown = PUMP_PERIOD;
  check_signal();
  if (virtual_clock) {
    // 256 does not divide 100000, so the remainder is carried: the 391st call reaches 100096,
    // moves the clock 1 ms and leaves 96.
    virtual_statements += PUMP_PERIOD;
    if (virtual_statements >= VIRTUAL_STATEMENTS) {
      virtual_statements -= VIRTUAL_STATEMENTS;
      clock_advance(virtual_now + 1);
    }
  }
  check_timeout();
  uint32_t now = host_tick();
  // The unsigned difference stays right across the wrap of the tick. pump_soon gets past this gate
  // through the flag, which is cleared once used.
  if (now - last < PUMP_MS && !soon) return;
  last = now;
  soon = false;
  dispatch();
}

// Only stores the number, since little else is allowed in a signal handler; check_signal does the
// exit from ordinary code.
static void on_signal(int sig) { pending_signal = sig; }

void signals_install() {
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
}
