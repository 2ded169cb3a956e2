// The host seam: everything the engine needs from a window system.
//
// Two implementations: the headless host (tests, scripting) and the Qt
// shell. The engine calls the free functions below; they forward to the
// installed host.
//
// The contract of a host. While a program runs, the host is entered only
// from pump() (and wait_message()), that is in the middle of a statement.
// Code reached from a host event there (menu commands, close, resize,
// paint, input, timers) only sets run_state bits, queues input events on
// the current instance, or reads draw_buf; it never runs, parses or
// evaluates program code, and paint never evaluates attributes (it shows
// the pixels already drawn). A nested pump_slow or pump_now from such code
// does nothing.
#pragma once

#include <cstdint>
#include <ctime>

struct pixmap;

struct host {
  virtual ~host() = default;
  virtual void message_box(const char *caption, const char *text) = 0;
  // The boxes of reports (caption "Error") and the player's own warnings:
  // several texts in one box, in order; `error` when any of them is an
  // error (else they are warnings or notices). Without a box of its own a
  // host shows them one after another.
  virtual void message_list(const char *caption, const char *const *texts, int count,
                            bool error) {
    (void)error;
    for (int i = 0; i < count; i++) message_box(caption, texts[i]);
  }
  virtual void status(const char *text) = 0;
  virtual void location(const char *url) = 0;
  virtual void pump() = 0;              // dispatch what is pending, never block
  virtual void wait_message() = 0;      // block until one message arrived
  // Block until a message arrived or the tick reached `until`, whichever is
  // first; returning early is allowed (the caller loops).
  virtual void wait_until(uint32_t until) { (void)until; pump(); }
  virtual uint32_t tick();              // milliseconds, monotonic, from the first call
  virtual time_t calendar() { return ::time(nullptr); }
  virtual void pointer(int *x, int *y) { *x = *y = 0; }
  // The position a key event takes: the pointer's.
  virtual void key_pointer(int *x, int *y) { pointer(x, y); }
  virtual void move_pointer(int, int) {}
  virtual void present(const pixmap *, int, int, int, int) {}  // x, y, w, h
  virtual void repaint() {}
  virtual void fit_main_window(int, int) {}
  virtual void beep() {}
  // Starts playing a local wave file and returns at once; whether it plays
  // (a sound device may be missing) is not reported.
  virtual void play_wave(const char *) {}
  // Lets the user edit `text`; true with a fresh text in *result when the
  // edit was accepted, false (and *result untouched) otherwise.
  virtual bool edit_text(const char *text, char **result) { return false; }
  // Runs what host events asked for but could not do inside the dispatch
  // (opening a program, a reload's fetch). Called only where a program may
  // start on top of the running one: the executor's pump, the waiting loops
  // and the driver before a reload.
  virtual void run_commands() {}
  virtual int display_depth() { return 8; }
  // Watches the local file `path` for saves. Once a save has settled, the
  // pump calls `saved` until it returns true (it took the save). False when
  // the file cannot be watched.
  virtual bool watch_file(const char *path, bool (*saved)()) { return false; }
};

void host_install(host *h);  // the host stays owned by the caller; no pump is active after it
host *the_host();

void host_message_box(const char *caption, const char *text);
// "HEAD: TEXT" on standard error, with a newline when TEXT has none.
void echo_line(const char *head, const char *text);
void show_status(const char *text);
void show_location(const char *url);

// Program time in milliseconds: the host's tick, or under virtual time a
// clock that starts at 0 and moves only when the program waits, and by 1 ms
// every VIRTUAL_STATEMENTS statements so that a loop polling it still ends.
enum { VIRTUAL_STATEMENTS = 100000 };
uint32_t host_tick();
void clock_make_virtual();            // before the program starts
// Seconds since 1970 UTC: the host's calendar, or under virtual time a fixed
// day (VIRTUAL_EPOCH) plus the virtual tick, so clocks move and repeat.
enum : int64_t { VIRTUAL_EPOCH = 1704067200 };   // 2024-01-01 00:00:00 UTC
time_t host_calendar();
bool clock_is_virtual();
void clock_advance(uint32_t until);   // virtual time: the tick becomes at least `until`
// After `ms` of program time the run stops as when the window is closed;
// standard error gets "timeout: SHOWN s of program time".
void clock_set_timeout(uint32_t ms, const char *shown);
// Fires the timeout when it is due; true once it has fired. For loops of
// their own (a modal dialog's) that the pumps never see.
bool clock_timed_out();

// Waits until the tick reaches `until`, dispatching messages and blocking in
// the host between them; ends early only when the window is closed.
void host_wait_until(uint32_t until);
// Blocks in the host until one message arrived (or the run must stop).
void host_wait_message();
// The main window is gone: every loop ends and the program stops; this is
// not a program error.
void window_closed();

// The executor's pump, run between two statements. Its fast path is the
// executor counting `pump_countdown` down; at 0 it calls pump_slow, which
// looks at the clock and dispatches at most every few milliseconds, lets
// background transfers progress and acts on a signal that arrived.
enum { PUMP_PERIOD = 256 };   // statements between two looks at the clock
extern int32_t pump_countdown;
__attribute__((noinline)) void pump_slow();
// The pump without the countdown: for loops that wait (wait, sync, transfers).
void pump_now();
// The next statement dispatches, whatever the clock says: for a host that
// has the program to hold there (the page's message box). Real time only:
// the period it cuts short counts whole towards virtual time.
void pump_soon();
// Whether a pump is dispatching host events now.
bool pumping();

// Called from pump_slow and pump_now (the network loader's pollURLs).
extern void (*idle_hook)();

// Signals only record their number; the next pump ends the process through
// app_exit(signal).
void signals_install();
extern volatile int pending_signal;
