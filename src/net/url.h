// The URL loader: turns a URL into a local file.
//
// A registry pairs every URL fetched with the temporary file that holds its
// bytes, so that each URL is fetched once per run. Relative URLs resolve
// against base_url. Transfers run on libcurl's multi interface: a waited-for
// one loops on the multi handle while pumping the host; background ones
// advance a step in each pollURLs. Only http and https are fetched (also
// across redirects); "file:" URLs name their local file directly.
#pragma once

#include <string>

extern char *base_url;   // the running program's URL, or NULL (owned)

void url_init();
void WWWFree();   // ends the loader and deletes its temporary files

// Every routine returns owned texts except localFileURL.
char *simplifyURL(const char *url);
char *loadURL(const char *url, int wait);
char *getURL(const char *url);               // loadURL(url, 1)
enum { BASE_FROM_URL = 0, BASE_FROM_LOCAL = 1 };   // setBaseURL modes
void setBaseURL(const char *name, int mode);
const char *localFileURL(const char *local);
void setLocalFileURL(const char *url, const char *local);
int reloadURL(const char *local);
void pollURLs();
// `owner` is the program asking: its descriptors close when it ends
// (closeURLs); a program that came over the network gets no local file
// while "AllowLocalAccess" is 0.
int openURL(const char *url, const char *mode, const void *owner = nullptr);
// Whether `fd` is a descriptor that openURL handed out: programs may use no
// other descriptor of the player's (its sockets, its own files).
bool url_descriptor(int fd);

// Why the last load failed in its transfer: the URL and the cause in a few
// words ("HTTP status 404", "connection refused", "host not found", "timed
// out: no data for 20 s"); both empty when the last load did not fail so.
// `stopped`: the user (Back, Reload, closing, the timeout) ended the wait.
struct url_failure {
  std::string url, cause;
  bool stopped;
};
const url_failure &last_url_failure();
// " (URL: cause)" for the last failure, or "" when there was none: what the
// messages of a failed load add after their catalogue text.
std::string url_failure_text();

// Closes every descriptor that openURL handed out to `owner`.
void closeURLs(const void *owner);
// Whether the running program came over the network (its file is one that
// the loader fetched).
bool url_remote_program();
// Whether `url` is a local file that the running program may not have: it
// came over the network and "AllowLocalAccess" is 0. Its pictures, sounds
// and calls then fail as for a missing file.
bool url_local_refused(const char *url);

// Limits that end a transfer that cannot finish, and the idle period after
// which a transfer counts as stalled. Tests shorten them.
struct url_limits {
  long connect_s;        // connect timeout
  long low_speed_bytes;  // below this many bytes a second ...
  long low_speed_s;      // ... for this long, the transfer is ended
  unsigned stall_ms;     // one idle period
};
extern url_limits url_limit;
