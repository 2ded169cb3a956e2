// The URL loader on libcurl: the registry of URLs and their local files,
// base URLs, waited-for and background transfers with their status texts,
// and the local-access policy of openURL.
#include "net/url.h"

#include "net/curl_lib.h"
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/run_state.h"
#include "base/memory.h"
#include "base/messages.h"
#include "base/settings.h"
#include "base/tempfile.h"
#include "base/list.h"
#include "base/host.h"

struct url_entry;

enum : int32_t { FETCH_RUNNING = 0, FETCH_FAILED = 1, FETCH_LOADED = 2 };

struct fetch_record {
  fetch_record *prev, *next;
  uint8_t listid;
  url_entry *entry;
  CURL *request;
  int32_t outcome;      // FETCH_*
  FILE *file;
  int waiters;          // loops blocked on this transfer
  long long shown;      // bytes at the last progress text
  uint8_t connecting;   // 1 a connection is being opened, 2 that was shown
  uint32_t idle_since;  // start of the current idle period (ms)
};

struct url_entry {
  url_entry *next;
  char *url;
  char *local_name;
  fetch_record *fetch;
  uint8_t temp_made;
  uint8_t reloading;   // a failed transfer keeps the entry (without its file)
};

char *base_url;
url_limits url_limit = {30, 1, 20, 500};

static url_entry *url_list;
static fetch_record *background_tail;
static CURLM *multi;
static int stall_count;
// The descriptors handed out by openURL, by number.
struct opened_fd {
  bool open;
  const void *owner;
};
static std::vector<opened_fd> opened;
static url_failure last_failure;

static uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The host's non-blocking pump; a signal that arrived ends the process here,
// and a timeout that is due stops the wait as closing the window does.
static void dispatch() {
  if (pending_signal) app_exit(pending_signal);
  clock_timed_out();
  if (the_host()) the_host()->pump();
}

static bool is_file_url(const char *u) { return std::strncmp(u, "file:", 5) == 0; }

// Whether `local` lies in the loader's private directory of fetched files.
static bool is_temp(const char *local) {
  const char *dir = temp_dir();
  size_t n = dir ? std::strlen(dir) : 0;
  return n && !std::strncmp(local, dir, n) && local[n] == '/';
}

// ---------------------------------------------------------------- URLs

static std::string take(char *s) {
  std::string r = s ? s : "";
  curl().free(s);
  return r;
}

// scheme://host[:port]path[?query]: user, password and fragment are dropped,
// and file URLs always name the host "localhost".
static char *compose(CURLU *h) {
  char *scheme = nullptr, *host = nullptr, *port = nullptr, *path = nullptr, *query = nullptr;
  if (curl().url_get(h, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return nullptr;
  curl().url_get(h, CURLUPART_HOST, &host, 0);
  curl().url_get(h, CURLUPART_PORT, &port, CURLU_NO_DEFAULT_PORT);
  curl().url_get(h, CURLUPART_PATH, &path, 0);
  curl().url_get(h, CURLUPART_QUERY, &query, 0);
  std::string s = take(scheme);
  std::string r = s + "://";
  if (s == "file") r += "localhost", curl().free(host), curl().free(port);
  else {
    r += take(host);
    if (port) r += ":" + take(port);
  }
  std::string p = take(path);
  if (p.empty() || p[0] != '/') r += '/';
  r += p;
  if (query) r += "?" + take(query);
  return xstrdup(r.c_str());
}

// A libcurl URL handle, released on every exit.
struct url_handle {
  CURLU *h = curl().url();
  url_handle() {
    if (!h) out_of_memory();
  }
  ~url_handle() { curl().url_cleanup(h); }
  url_handle(const url_handle &) = delete;
  url_handle &operator=(const url_handle &) = delete;
  operator CURLU *() const { return h; }
};

// `text` resolved against `base` (or alone) and normalised; NULL when
// libcurl cannot parse it.
static char *resolve(const char *text, const char *base) {
  url_handle h;
  unsigned fl = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
  char *r = nullptr;
  if ((!base || curl().url_set(h, CURLUPART_URL, base, fl) == CURLUE_OK) &&
      curl().url_set(h, CURLUPART_URL, text, fl) == CURLUE_OK)
    r = compose(h);
  return r;
}

// A local path as the path of a file URL: every byte that may not stand in
// a path, "%" included, is escaped, so that decoding gives the path back.
static std::string escape_path(const std::string &p) {
  static const char keep[] = "-._~/!$&'()*+,;=:@";
  std::string r;
  for (unsigned char c : p) {
    if (std::isalnum(c) || std::strchr(keep, c)) r += static_cast<char>(c);
    else r += format("%%%02X", c);
  }
  return r;
}

// An absolute path with its "." and ".." segments taken out, as URL
// resolution takes them out.
static std::string without_dots(const std::string &p) {
  std::vector<std::string> segs;
  bool dir = false;
  for (size_t at = 1; at <= p.size();) {
    size_t end = std::min(p.find('/', at), p.size());
    std::string seg = p.substr(at, end - at);
    bool last = end == p.size();
    dir = false;
    if (seg == "." || seg == "..") {
      if (seg == ".." && !segs.empty()) segs.pop_back();
      dir = last;
    } else {
      segs.push_back(seg);
    }
    at = end + 1;
  }
  std::string r;
  for (const std::string &seg : segs) r += "/" + seg;
  if (dir || r.empty()) r += "/";
  return r;
}

// Control characters could smuggle commands into a request.
static bool clean(std::string &s) {
  size_t n = s.size();
  std::string r;
  for (unsigned char c : s)
    if (c >= 0x20 && c != 0x7f) r += static_cast<char>(c);
  s = r;
  return r.size() != n;
}

char *simplifyURL(const char *url) {
  std::string s = url ? url : "";
  size_t a = s.find_first_not_of(" \t\r\n\v\f");
  size_t b = s.find_last_not_of(" \t\r\n\v\f");
  s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
  if (clean(s)) report(MSG_ERROR, msg(4332));
  if (base_url || s.find(':') != std::string::npos) {
    char *r = resolve(s.c_str(), base_url);
    return r ? r : xstrdup(s.c_str());
  }
  std::string path = s;
  if (s.empty() || s[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
      report(MSG_ERROR, msg(4333));
      return nullptr;
    }
    path = std::string(cwd) + "/" + s;
  }
  // Built here rather than by libcurl, which a program that names only
  // local files never needs to load.
  std::string u = "file://localhost" + escape_path(without_dots(path));
  return xstrdup(u.c_str());
}

// The local file that a file URL names: its path, percent-decoded; NULL for
// a URL that names no local file.
static char *file_path(const char *u) {
  url_handle h;
  char *path = nullptr;
  char *r = nullptr;
  if (curl().url_set(h, CURLUPART_URL, u, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl().url_get(h, CURLUPART_PATH, &path, CURLU_URLDECODE) == CURLUE_OK)
    r = xstrdup(path);
  curl().free(path);
  return r;
}

// ---------------------------------------------------------------- registry

static url_entry *find_url(const char *u) {
  for (url_entry *e = url_list; e; e = e->next)
    if (!std::strcmp(e->url, u)) return e;
  return nullptr;
}

static url_entry *find_local(const char *local) {
  for (url_entry *e = url_list; e; e = e->next)
    if (!std::strcmp(e->local_name, local)) return e;
  return nullptr;
}

static void unlink_entry(url_entry *e) {
  for (url_entry **p = &url_list; *p; p = &(*p)->next)
    if (*p == e) {
      *p = e->next;
      return;
    }
}

static void free_entry(url_entry *e) {
  std::free(e->url);
  std::free(e->local_name);
  delete e;
}

// A failed transfer takes its entry (and the partial file) along, so that a
// later request tries again.
static void drop_entry(url_entry *e) {
  unlink_entry(e);
  if (e->temp_made) unlink(e->local_name);
  free_entry(e);
}

// ---------------------------------------------------------------- status texts

static long long bytes_read(fetch_record *f) {
  curl_off_t n = 0;
  if (f->request) curl().easy_getinfo(f->request, CURLINFO_SIZE_DOWNLOAD_T, &n);
  return n;
}

static long long expected_length(fetch_record *f) {
  curl_off_t n = -1;
  if (f->request) curl().easy_getinfo(f->request, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &n);
  return n;
}

// "Read" or "Stalled" with the share of the known length, else `plain`.
static std::string share_text(fetch_record *f, const char *verb, const char *plain) {
  long long n = bytes_read(f), len = expected_length(f);
  const char *u = f->entry->url;
  // A length from the server may be any 64-bit number.
  if (len > 0)
    return format("%s %lld%%(%lldK/%lldK) of %s", verb,
                  static_cast<long long>(static_cast<__int128>(n) * 100 / len),
                  n / 1024, len / 1024, u);
  return format(plain, u, n);
}

static void progress_handler(fetch_record *f, bool data) {
  stall_count = 0;
  f->idle_since = now_ms();
  if (!data) {
    show_status(format("Connecting to %s", f->entry->url).c_str());
    return;
  }
  f->shown = bytes_read(f);
  show_status(share_text(f, "Read", "Loading %s %lld bytes.").c_str());
}

static void stall_handler(fetch_record *f) {
  if (stall_count > 5)
    show_status(share_text(f, "Stalled", "Stalled on loading %s %lld bytes.").c_str());
  stall_count++;
}

// ---------------------------------------------------------------- transfers

static size_t write_body(char *data, size_t size, size_t n, void *user) {
  FILE *file = static_cast<FILE *>(user);
  size_t done = std::fwrite(data, size, n, file) * size;
  // A program may read the file while it arrives (openURL).
  return std::fflush(file) == 0 ? done : 0;
}

// Notes that a connection is being opened, for the next progress texts.
static curl_socket_t open_socket(void *user, curlsocktype, curl_sockaddr *a) {
  fetch_record *f = static_cast<fetch_record *>(user);
  if (!f->connecting) f->connecting = 1;
  return socket(a->family, a->socktype, a->protocol);
}

static void take_off_background(fetch_record *f) {
  if (f->listid != LISTID_ON) return;
  if (f == background_tail) background_tail = f->prev;
  remove_at(f);
}

static void release(fetch_record *f) {
  if (f->waiters == 0 && f->outcome) delete f;
}

// Why the transfer of `c` ended with `result` and the HTTP status `code`
// without a file; "" when it brought one.
static std::string cause_of(CURL *c, CURLcode result, long code) {
  long os = 0;
  switch (result) {
    case CURLE_OK: return code >= 200 && code < 300 ? "" : format("HTTP status %ld", code);
    case CURLE_COULDNT_RESOLVE_HOST: return "host not found";
    case CURLE_COULDNT_CONNECT:
      curl().easy_getinfo(c, CURLINFO_OS_ERRNO, &os);
      if (os == ECONNREFUSED) return "connection refused";
      return os ? format("cannot connect: %s", std::strerror(static_cast<int>(os)))
                : "cannot connect";
    case CURLE_OPERATION_TIMEDOUT:
      // A server that has answered and then went silent.
      if (code) return format("timed out: no data for %ld s", url_limit.low_speed_s);
      return "timed out";
    case CURLE_WRITE_ERROR: return "cannot write the local file";
    default: return curl().easy_strerror(result);
  }
}

// The end of a transfer: `stopped` names why it was ended before libcurl
// finished it. An HTTP error status is a failure, not a file.
static void done_handler(fetch_record *f, CURLcode result, const char *stopped = nullptr) {
  url_entry *e = f->entry;
  std::string why = stopped ? stopped : "";
  if (f->request) {
    long code = 0;
    curl().easy_getinfo(f->request, CURLINFO_RESPONSE_CODE, &code);
    if (!stopped) why = cause_of(f->request, result, code);
    curl().multi_remove_handle(multi, f->request);
    curl().easy_cleanup(f->request);
    f->request = nullptr;
  }
  if (f->file && std::fclose(f->file) != 0 && why.empty()) why = "cannot write the local file";
  f->file = nullptr;
  bool ok = why.empty();
  take_off_background(f);
  f->outcome = ok ? FETCH_LOADED : FETCH_FAILED;
  e->fetch = nullptr;
  f->entry = nullptr;
  std::string text = format(ok ? "Loaded %s succesfully" : "Error occured on loading %s", e->url);
  if (!ok) {
    last_failure = {e->url, why, stopped != nullptr};
    // A program being reloaded keeps its URL, so that what follows can name it.
    if (e->reloading) unlink(e->local_name);
    else drop_entry(e);
  }
  show_status(text.c_str());
  release(f);
}

// One non-blocking step of every open transfer: progress, then completions,
// then the host's pump. The handlers never pump themselves, so nothing that
// a pumped command does can pull the registry from under their loops.
static void step() {
  int running;
  curl().multi_perform(multi, &running);
  for (url_entry *e = url_list; e; e = e->next) {
    fetch_record *f = e->fetch;
    if (!f || !f->request) continue;
    if (f->connecting == 1) f->connecting = 2, progress_handler(f, false);
    if (bytes_read(f) != f->shown) progress_handler(f, true);
  }
  CURLMsg *m;
  while ((m = curl().multi_info_read(multi, &running))) {
    if (m->msg != CURLMSG_DONE) continue;
    fetch_record *f = nullptr;
    curl().easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &f);
    // The handler removes the handle, which ends the validity of `m`.
    CURLcode result = m->data.result;
    if (f) done_handler(f, result);
  }
  dispatch();
}

// Every full idle period of `f` counts once in the stall counter.
static void check_stall(fetch_record *f) {
  uint32_t now = now_ms();
  if (url_limit.stall_ms && now - f->idle_since >= url_limit.stall_ms) {
    f->idle_since = now;
    stall_handler(f);
    dispatch();
  }
}

// Blocks until `f` has ended. Each turn waits a little on the multi handle,
// so that the loop neither spins nor misses a stall period; a stop that the
// user asks for meanwhile (Back, Reload, closing the window, the timeout)
// ends the transfer as failed. Under virtual time a transfer that takes
// longer than VIRTUAL_GRACE_MS moves the clock by the real time beyond that,
// so that the timeout and scripted input reach one that never ends, while
// the quick transfers of a run leave its times as they are on every run.
enum { VIRTUAL_GRACE_MS = 1000 };

static void wait_for(fetch_record *f) {
  uint32_t stop0 = run_state & RS_STOP_MASK;
  uint32_t real0 = now_ms(), virtual0 = host_tick();
  f->waiters++;
  while (!f->outcome) {
    uint32_t spent = now_ms() - real0;
    if (clock_is_virtual() && spent > VIRTUAL_GRACE_MS)
      clock_advance(virtual0 + spent - VIRTUAL_GRACE_MS);
    step();
    if (f->outcome) break;
    if ((run_state & RS_STOP_MASK) & ~stop0) {
      done_handler(f, CURLE_OK, "stopped");
      break;
    }
    check_stall(f);
    if (f->outcome) break;
    curl().multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  f->waiters--;
}

// The multi handle, made for the first transfer.
static CURLM *multi_handle() {
  if (!multi) multi = curl().multi_init();
  if (!multi) out_of_memory();
  return multi;
}

static CURL *new_request(fetch_record *f) {
  CURL *c = curl().easy_init();
  if (!c) out_of_memory();
  curl().easy_setopt(c, CURLOPT_URL, f->entry->url);
  curl().easy_setopt(c, CURLOPT_PRIVATE, f);
  curl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl().easy_setopt(c, CURLOPT_WRITEDATA, f->file);
  curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
  curl().easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl().easy_setopt(c, CURLOPT_USERAGENT, "Orvanta Beta 3/Win95");
  curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, url_limit.connect_s);
  curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, url_limit.low_speed_bytes);
  curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, url_limit.low_speed_s);
  curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, open_socket);
  curl().easy_setopt(c, CURLOPT_OPENSOCKETDATA, f);
  // The referring program's URL, unless it is a local file: local paths are
  // nobody's business.
  if (base_url && !is_file_url(base_url)) curl().easy_setopt(c, CURLOPT_REFERER, base_url);
  return c;
}

// Starts the transfer of `e` into its local file, or takes over the one
// that runs; with `wait` blocks until it has ended. Returns the record; the
// caller reads the outcome and releases it; after a failure the entry is
// gone.
static fetch_record *start_transfer(url_entry *e, int wait) {
  fetch_record *f = e->fetch;
  if (!f) {
    f = alloc_zeroed<fetch_record>();
    f->entry = e;
    f->file = std::fopen(e->local_name, "wb");
    if (!f->file) {
      report(MSG_ERROR, std::strerror(errno));
      report(MSG_ERROR, msg(4162, e->local_name));
      f->outcome = FETCH_FAILED;
      last_failure = {e->url, "cannot write the local file", false};
      if (!e->reloading) drop_entry(e);
      return f;
    }
    e->fetch = f;
    if (!wait) {
      if (background_tail) place_next(background_tail, f);
      else init_list(f);
      background_tail = f;
    }
    f->request = new_request(f);
    curl().multi_add_handle(multi_handle(), f->request);
  } else if (wait) {
    take_off_background(f);
  }
  show_status(msg(4610, e->url).c_str());
  stall_count = 0;
  f->idle_since = now_ms();
  if (wait) wait_for(f);
  return f;
}

// Waits for `f` when asked and gives its outcome (0 still running).
static int finish(fetch_record *f, int wait) {
  f->waiters++;
  if (wait && !f->outcome) wait_for(f);
  f->waiters--;
  int outcome = f->outcome;
  release(f);
  return outcome;
}

// ---------------------------------------------------------------- interface

void url_init() { idle_hook = pollURLs; }

void WWWFree() {
  if (idle_hook == pollURLs) idle_hook = nullptr;
  for (url_entry *e = url_list; e; e = e->next) {
    fetch_record *f = e->fetch;
    if (!f) continue;
    curl().multi_remove_handle(multi, f->request);
    curl().easy_cleanup(f->request);
    if (f->file) std::fclose(f->file);
    take_off_background(f);
    if (!f->waiters) delete f;
    e->fetch = nullptr;
  }
  if (multi) curl().multi_cleanup(multi);
  multi = nullptr;
  curl_end();
  while (url_entry *e = url_list) {
    url_list = e->next;
    // A failed reload took the file already.
    if (!is_file_url(e->url) && e->temp_made && unlink(e->local_name) != 0 && errno != ENOENT)
      report(MSG_ERROR, msg(4330, e->local_name));
    free_entry(e);
  }
  background_tail = nullptr;
  std::free(base_url);
  base_url = nullptr;
}

char *loadURL(const char *url, int wait) {
  last_failure = {};
  owned_text u(simplifyURL(url));
  if (!u) return nullptr;
  if (!base_url) base_url = simplifyURL(u.get());
  url_entry *e = find_url(u.get());
  if (e) {
    // A failed reload left the entry without its file: fetch it again.
    bool gone = !e->fetch && e->temp_made && access(e->local_name, F_OK) != 0;
    if ((gone || (e->fetch && wait)) &&
        finish(start_transfer(e, gone ? wait : 1), 0) == FETCH_FAILED)
      return nullptr;
    return xstrdup(e->local_name);
  }
  e = alloc_zeroed<url_entry>();
  e->url = u.release();
  if (is_file_url(e->url)) {
    e->local_name = file_path(e->url);
    if (!e->local_name) {
      free_entry(e);
      return nullptr;
    }
    e->next = url_list;
    url_list = e;
    return xstrdup(e->local_name);
  }
  e->local_name = temp_create();
  if (!e->local_name) {
    report(MSG_ERROR, msg(4162, "(temporary file)"));
    free_entry(e);
    return nullptr;
  }
  e->temp_made = 1;
  e->next = url_list;
  url_list = e;
  if (finish(start_transfer(e, wait), 0) == FETCH_FAILED) return nullptr;
  return xstrdup(e->local_name);
}

char *getURL(const char *url) { return loadURL(url, 1); }

void setBaseURL(const char *name, int mode) {
  std::free(base_url);
  base_url = nullptr;
  if (mode == BASE_FROM_URL) {
    base_url = simplifyURL(name);
    return;
  }
  url_entry *e = name ? find_local(name) : nullptr;
  if (e) base_url = xstrdup(e->url);
  else report(MSG_ERROR, msg(4331, name ? name : ""));
}

const char *localFileURL(const char *local) {
  url_entry *e = local ? find_local(local) : nullptr;
  return e ? e->url : nullptr;
}

void setLocalFileURL(const char *url, const char *local) {
  url_entry *e = local ? find_local(local) : nullptr;
  if (!e || !url) return;
  std::free(e->url);
  e->url = xstrdup(url);
}

int reloadURL(const char *local) {
  last_failure = {};
  url_entry *e = local ? find_local(local) : nullptr;
  // A file that the loader did not fetch is the user's own, such as the
  // program named on the command line: it is read again as it is.
  if (!e && local && !is_temp(local) && access(local, F_OK) == 0) {
    set_program_file(xstrdup(local));
    return 1;
  }
  if (!e) {
    show_status(msg(4335, local ? local : "").c_str());
    return 0;
  }
  if (is_file_url(e->url)) {
    set_program_file(xstrdup(e->local_name));
    return 1;
  }
  if (!e->temp_made) {
    // The URL was pointed at a file of the user's: never overwrite it.
    char *t = temp_create();
    if (!t) {
      show_status(msg(4334, e->url, e->local_name).c_str());
      return 0;
    }
    std::free(e->local_name);
    e->local_name = t;
    e->temp_made = 1;
    set_program_file(xstrdup(t));
  }
  std::string url = e->url, name = e->local_name;
  e->reloading = 1;
  int outcome = finish(start_transfer(e, 1), 0);
  e->reloading = 0;
  if (outcome == FETCH_FAILED) {
    show_status(msg(4334, url.c_str(), name.c_str()).c_str());
    return 0;
  }
  show_status(msg(4611, url.c_str(), name.c_str()).c_str());
  return 1;
}

void pollURLs() {
  if (!background_tail || !multi) return;
  fetch_record *f = background_tail;
  step();
  // The tail may have ended in that step; only a running one can stall.
  if (f == background_tail) check_stall(f);
}

bool url_remote_program() {
  const char *file = get_program_file();
  url_entry *e = file ? find_local(file) : nullptr;
  return e ? e->temp_made : file && is_temp(file);
}

bool url_local_refused(const char *url) {
  if (setting("AllowLocalAccess") || !url_remote_program()) return false;
  owned_text u(simplifyURL(url));
  return u && is_file_url(u.get());
}

const url_failure &last_url_failure() { return last_failure; }

std::string url_failure_text() {
  if (last_failure.cause.empty()) return "";
  return " (" + last_failure.url + ": " + last_failure.cause + ")";
}

int openURL(const char *url, const char *mode, const void *owner) {
  owned_text u(simplifyURL(url));
  if (!u) return -1;
  if (!mode) mode = "";
  bool w = std::strchr(mode, 'w'), r = std::strchr(mode, 'r');
  int flags = w && r ? O_RDWR | O_CREAT | O_TRUNC : w ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  if (is_file_url(u.get())) {
    bool access = setting("AllowLocalAccess") != 0, write = setting("AllowLocalWrite") != 0;
    bool allowed = w && r ? access && write : w ? write && (access || !url_remote_program()) : access;
    if (!allowed) {
      report(MSG_NOTICE, msg(w ? 4387 : 4388));
      return -1;
    }
  } else {
    flags = O_RDONLY;
  }
  owned_text local(loadURL(u.get(), 0));
  if (!local) return -1;
  // Programs' files are data: the umask decides the rest.
  int fd = open(local.get(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (static_cast<size_t>(fd) >= opened.size()) opened.resize(fd + 1);
  opened[fd] = {true, owner};
  return fd;
}

void closeURLs(const void *owner) {
  for (size_t fd = 0; fd < opened.size(); fd++)
    if (opened[fd].open && opened[fd].owner == owner) {
      close(static_cast<int>(fd));
      opened[fd] = {};
    }
}

bool url_descriptor(int fd) {
  return fd >= 0 && static_cast<size_t>(fd) < opened.size() && opened[fd].open;
}
