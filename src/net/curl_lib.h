// libcurl, loaded on first use: linking it would make every start resolve
// the symbols of its thirty-odd libraries, though most programs fetch
// nothing and name only local files.
#pragma once

#include <curl/curl.h>

struct curl_lib {
  CURLcode (*global_init)(long flags);
  void (*global_cleanup)();
  void (*free)(void *p);
  CURLU *(*url)();
  void (*url_cleanup)(CURLU *h);
  CURLUcode (*url_get)(const CURLU *h, CURLUPart what, char **part, unsigned flags);
  CURLUcode (*url_set)(CURLU *h, CURLUPart what, const char *part, unsigned flags);
  CURL *(*easy_init)();
  void (*easy_cleanup)(CURL *c);
  CURLcode (*easy_setopt)(CURL *c, CURLoption option, ...);
  CURLcode (*easy_getinfo)(CURL *c, CURLINFO info, ...);
  CURLM *(*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM *m);
  CURLMcode (*multi_add_handle)(CURLM *m, CURL *c);
  CURLMcode (*multi_remove_handle)(CURLM *m, CURL *c);
  CURLMcode (*multi_perform)(CURLM *m, int *running);
  CURLMcode (*multi_poll)(CURLM *m, struct curl_waitfd *fds, unsigned n, int timeout_ms,
                          int *ready);
  CURLMsg *(*multi_info_read)(CURLM *m, int *left);
  const char *(*easy_strerror)(CURLcode code);
};

// The loaded and globally initialised library. A player without it cannot
// work: the first call that finds none reports that and ends the process.
const curl_lib &curl();
// Undoes the global initialisation, if there was one; the next curl()
// initialises again.
void curl_end();
