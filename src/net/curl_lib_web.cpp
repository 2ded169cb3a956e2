// The libcurl table of the web build, served by the browser: URLs are
// parsed and resolved by its URL class, transfers run on fetch (http and
// https, under the page's origin rules). The loader above is the same as on
// the desktop: it steps the "multi handle" and waits on it, and a wait
// yields to the browser so that the body arrives.
#include "net/curl_lib.h"

#include <emscripten.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "base/memory.h"

// The routines' signatures are libcurl's, whose option enums are int-sized.
#pragma clang diagnostic ignored "-Wvarargs"

// ---------------------------------------------------------------- the page side

// `text` resolved against `base` (or "" for none) by the URL class, as
// "scheme\nhost\nport\npath\nquery" with "\x01" for a missing query; NULL
// when it does not parse.
EM_JS(char *, js_url_parts, (const char *text, const char *base), {
  var r;
  try {
    var b = UTF8ToString(base);
    var u = b ? new URL(UTF8ToString(text), b) : new URL(UTF8ToString(text));
    r = [u.protocol.replace(/:$/, ""), u.hostname, u.port, u.pathname,
         u.search ? u.search.substring(1) : String.fromCharCode(1)].join(String.fromCharCode(10));
  } catch (e) {
    return 0;
  }
  var n = lengthBytesUTF8(r) + 1, p = _malloc(n);
  stringToUTF8(r, p, n);
  return p;
});

EM_JS(int, js_fetch_start, (const char *url, const char *referrer), {
  var all = Module.orvantaFetches || (Module.orvantaFetches = {next: 1});
  var id = all.next++;
  var f = {chunks: [], received: 0, length: -1, status: 0, state: 0, abort: new AbortController()};
  all[id] = f;
  var init = {signal: f.abort.signal, cache: "no-store"};
  var ref = UTF8ToString(referrer);
  if (ref) init.referrer = ref;
  fetch(UTF8ToString(url), init).then(function(resp) {
    f.status = resp.status;
    var len = resp.headers.get("Content-Length");
    if (len !== null && !resp.headers.get("Content-Encoding")) f.length = Number(len);
    var reader = resp.body.getReader();
    function more() {
      return reader.read().then(function(c) {
        if (c.done) { f.state = 1; return; }
        f.chunks.push(c.value);
        f.received += c.value.length;
        return more();
      });
    }
    return more();
  }).catch(function() { f.state = 2; });
  return id;
});

// Received, expected (-1 unknown), status and state (0 running, 1 done,
// 2 failed) of fetch `id`.
EM_JS(void, js_fetch_info, (int id, double *out), {
  var f = Module.orvantaFetches[id];
  HEAPF64[out >> 3] = f.received;
  HEAPF64[(out >> 3) + 1] = f.length;
  HEAPF64[(out >> 3) + 2] = f.status;
  HEAPF64[(out >> 3) + 3] = f.state;
});

// Moves at most `max` bytes of what arrived into `buf`; the count.
EM_JS(int, js_fetch_take, (int id, char *buf, int max), {
  var f = Module.orvantaFetches[id], n = 0;
  while (f.chunks.length && n < max) {
    var c = f.chunks[0], k = Math.min(c.length, max - n);
    HEAPU8.set(c.subarray(0, k), buf + n);
    n += k;
    if (k == c.length) f.chunks.shift();
    else f.chunks[0] = c.subarray(k);
  }
  return n;
});

EM_JS(void, js_fetch_end, (int id), {
  var f = Module.orvantaFetches[id];
  if (f.state == 0) f.abort.abort();
  delete Module.orvantaFetches[id];
});

// ---------------------------------------------------------------- URLs

struct Curl_URL {
  std::string url;   // empty until set
  std::vector<std::string> parts;
};

static CURLU *url_new() { return new Curl_URL; }
static void url_cleanup(CURLU *h) { delete h; }

static CURLUcode url_set(CURLU *h, CURLUPart what, const char *part, unsigned) {
  if (what != CURLUPART_URL || !part) return CURLUE_UNSUPPORTED_SCHEME;
  char *r = js_url_parts(part, h->url.c_str());
  if (!r) return CURLUE_MALFORMED_INPUT;
  std::vector<std::string> parts;
  for (const char *s = r;;) {
    const char *e = std::strchr(s, '\n');
    parts.emplace_back(s, e ? e - s : std::strlen(s));
    if (!e) break;
    s = e + 1;
  }
  std::free(r);
  if (parts.size() != 5) return CURLUE_MALFORMED_INPUT;
  h->parts = parts;
  std::string &q = parts[4];
  h->url = parts[0] + "://" + parts[1] + (parts[2].empty() ? "" : ":" + parts[2]) + parts[3] +
           (q == "\x01" ? "" : "?" + q);
  return CURLUE_OK;
}

static int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

static std::string url_decode(const std::string &s) {
  std::string r;
  for (size_t i = 0; i < s.size(); i++) {
    int a, b;
    if (s[i] == '%' && i + 2 < s.size() && (a = hex(s[i + 1])) >= 0 && (b = hex(s[i + 2])) >= 0) {
      r += static_cast<char>(a * 16 + b);
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

static CURLUcode url_get(const CURLU *h, CURLUPart what, char **part, unsigned flags) {
  *part = nullptr;
  if (h->parts.size() != 5) return CURLUE_MALFORMED_INPUT;
  std::string v;
  switch (what) {
    case CURLUPART_SCHEME: v = h->parts[0]; break;
    case CURLUPART_HOST:
      if (h->parts[1].empty()) return CURLUE_NO_HOST;
      v = h->parts[1];
      break;
    case CURLUPART_PORT:
      if (h->parts[2].empty()) return CURLUE_NO_PORT;
      v = h->parts[2];
      break;
    case CURLUPART_PATH: v = h->parts[3]; break;
    case CURLUPART_QUERY:
      if (h->parts[4] == "\x01") return CURLUE_NO_QUERY;
      v = h->parts[4];
      break;
    default: return CURLUE_UNKNOWN_PART;
  }
  if (flags & CURLU_URLDECODE) v = url_decode(v);
  *part = xstrdup(v.c_str());
  return CURLUE_OK;
}

// ---------------------------------------------------------------- transfers

typedef size_t (*write_fn)(char *, size_t, size_t, void *);

struct easy {
  std::string url, referrer;
  void *user;          // CURLOPT_PRIVATE
  write_fn write;
  void *write_data;
  int fetch;           // the page's fetch, 0 before the start
  double info[4];      // as js_fetch_info gives it
  bool done;
  CURLMsg msg;
};

struct multi {
  std::vector<easy *> handles;
  std::deque<CURLMsg *> finished;
};

// libcurl's handles are opaque (void) to its users.
static easy *E(CURL *c) { return static_cast<easy *>(c); }
static multi *M(CURLM *m) { return static_cast<multi *>(m); }

static CURL *easy_init() { return new easy{}; }

static void easy_cleanup(CURL *h) {
  easy *c = E(h);
  if (c && c->fetch) js_fetch_end(c->fetch);
  delete c;
}

// easy_setopt and easy_getinfo in one: an option stores its argument, an
// information writes through its pointer (libcurl numbers the two apart).
static CURLcode easy_field(CURL *h, int what, va_list ap) {
  easy *c = E(h);
  switch (what) {
    case CURLOPT_URL: c->url = va_arg(ap, const char *); break;
    case CURLOPT_REFERER: c->referrer = va_arg(ap, const char *); break;
    case CURLOPT_PRIVATE: c->user = va_arg(ap, void *); break;
    case CURLOPT_WRITEFUNCTION: c->write = va_arg(ap, write_fn); break;
    case CURLOPT_WRITEDATA: c->write_data = va_arg(ap, void *); break;
    case CURLINFO_SIZE_DOWNLOAD_T: *va_arg(ap, curl_off_t *) = curl_off_t(c->info[0]); break;
    case CURLINFO_CONTENT_LENGTH_DOWNLOAD_T:
      *va_arg(ap, curl_off_t *) = curl_off_t(c->info[1]);
      break;
    case CURLINFO_RESPONSE_CODE: *va_arg(ap, long *) = long(c->info[2]); break;
    case CURLINFO_PRIVATE: *va_arg(ap, void **) = c->user; break;
    default: break;   // redirects, encodings and time limits are the browser's
  }
  return CURLE_OK;
}

static CURLcode easy_setopt(CURL *h, CURLoption option, ...) {
  va_list ap;
  va_start(ap, option);
  CURLcode r = easy_field(h, option, ap);
  va_end(ap);
  return r;
}

static CURLcode easy_getinfo(CURL *h, CURLINFO info, ...) {
  va_list ap;
  va_start(ap, info);
  CURLcode r = easy_field(h, info, ap);
  va_end(ap);
  return r;
}

static CURLM *multi_init() { return new multi; }

static CURLMcode multi_cleanup(CURLM *m) {
  delete M(m);
  return CURLM_OK;
}

static CURLMcode multi_add_handle(CURLM *mh, CURL *h) {
  multi *m = M(mh);
  easy *c = E(h);
  c->info[1] = -1;
  c->fetch = js_fetch_start(c->url.c_str(), c->referrer.c_str());
  m->handles.push_back(c);
  return CURLM_OK;
}

static CURLMcode multi_remove_handle(CURLM *mh, CURL *h) {
  multi *m = M(mh);
  easy *c = E(h);
  if (!m || !c) return CURLM_OK;
  for (size_t i = 0; i < m->handles.size(); i++)
    if (m->handles[i] == c) m->handles.erase(m->handles.begin() + long(i));
  for (auto i = m->finished.begin(); i != m->finished.end();)
    i = (*i)->easy_handle == c ? m->finished.erase(i) : i + 1;
  return CURLM_OK;
}

// Hands what arrived to the write routines and notes the ends.
static CURLMcode multi_perform(CURLM *mh, int *running) {
  static char buf[65536];
  multi *m = M(mh);
  *running = 0;
  for (easy *c : m->handles) {
    if (c->done) continue;
    double info[4];
    js_fetch_info(c->fetch, info);
    CURLcode result = CURLE_OK;
    while (int n = js_fetch_take(c->fetch, buf, sizeof buf))
      if (c->write(buf, 1, size_t(n), c->write_data) != size_t(n)) result = CURLE_WRITE_ERROR;
    std::memcpy(c->info, info, sizeof info);
    if (info[3] == 0 && result == CURLE_OK) {
      ++*running;
      continue;
    }
    c->done = true;
    c->msg.msg = CURLMSG_DONE;
    c->msg.easy_handle = c;
    // The browser tells no more of a failed fetch than that it failed.
    c->msg.data.result = result != CURLE_OK ? result : info[3] == 1 ? CURLE_OK : CURLE_COULDNT_CONNECT;
    m->finished.push_back(&c->msg);
  }
  return CURLM_OK;
}

// Yields to the browser, which is where the bytes arrive.
static CURLMcode multi_poll(CURLM *, curl_waitfd *, unsigned, int timeout_ms, int *ready) {
  emscripten_sleep(timeout_ms < 4 ? timeout_ms : 4);
  if (ready) *ready = 0;
  return CURLM_OK;
}

static CURLMsg *multi_info_read(CURLM *mh, int *left) {
  multi *m = M(mh);
  if (m->finished.empty()) return *left = 0, nullptr;
  CURLMsg *r = m->finished.front();
  m->finished.pop_front();
  *left = int(m->finished.size());
  return r;
}

static CURLcode global_init(long) { return CURLE_OK; }
static void global_cleanup() {}
static void free_text(void *p) { std::free(p); }

static const char *easy_strerror(CURLcode code) {
  switch (code) {
    case CURLE_OK: return "no error";
    case CURLE_WRITE_ERROR: return "cannot write the local file";
    case CURLE_COULDNT_CONNECT: return "the browser could not fetch it";
    default: return "the transfer failed";
  }
}

static const curl_lib lib = {
    global_init, global_cleanup, free_text, url_new, url_cleanup, url_get, url_set,
    easy_init, easy_cleanup, easy_setopt, easy_getinfo, multi_init, multi_cleanup,
    multi_add_handle, multi_remove_handle, multi_perform, multi_poll, multi_info_read,
    easy_strerror,
};

const curl_lib &curl() { return lib; }
void curl_end() {}
