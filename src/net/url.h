// The URL loader: turns a URL into a local file.
//
// A registry pairs every URL fetched with the temporary file that holds its
// bytes, so that each URL is fetched once per run. Relative URLs resolve
// against base_url. Transfers run on libcurl's multi interface: a waited-for
// one loops on the multi handle while pumping the host; background ones
// advance a step in each pollURLs. Only http and https are fetched (also
// across redirects); "file:" URLs name their local file directly.
#pragma once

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
int openURL(const char *url, const char *mode);
// Whether `fd` is a descriptor that openURL handed out: programs may use no
// other descriptor of the player's (its sockets, its own files).
bool url_descriptor(int fd);

// Limits that end a transfer that cannot finish, and the idle period after
// which a transfer counts as stalled. Tests shorten them.
struct url_limits {
  long connect_s;        // connect timeout
  long low_speed_bytes;  // below this many bytes a second ...
  long low_speed_s;      // ... for this long, the transfer is ended
  unsigned stall_ms;     // one idle period
};
extern url_limits url_limit;
