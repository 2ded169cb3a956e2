// libcurl's routines looked up by name in the library opened on first use.
#include "net/curl_lib.h"

#include <dlfcn.h>

#include <cstdio>

#include "base/run_state.h"

// Keeps one table of function pointers for the process, filled by the first curl() and returned by
// reference from then on. Symbols are looked up once, while the global initialisation can be
// undone by curl_end() and repeated by a later curl().
static curl_lib lib;
static bool loaded, initialised;

// The routine `name` of `h` into `slot`; false when the library lacks it.
template <typename F>
static bool take(void *h, F &slot, const char *name) {
  // The cast takes its type from the slot, so the field's declaration alone fixes the signature.
  slot = reinterpret_cast<F>(dlsym(h, name));
  return slot != nullptr;
}

static bool load() {
  void *h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!h) return false;
  // The chain stops at the first missing routine, so dlerror() in curl() still describes that one.
  return take(h, lib.global_init, "curl_global_init") &&
         take(h, lib.global_cleanup, "curl_global_cleanup") && take(h, lib.free, "curl_free") &&
         take(h, lib.url, "curl_url") && take(h, lib.url_cleanup, "curl_url_cleanup") &&
         take(h, lib.url_get, "curl_url_get") && take(h, lib.url_set, "curl_url_set") &&
         take(h, lib.easy_init, "curl_easy_init") &&
         take(h, lib.easy_cleanup, "curl_easy_cleanup") &&
         take(h, lib.easy_setopt, "curl_easy_setopt") &&
         take(h, lib.easy_getinfo, "curl_easy_getinfo") &&
         take(h, lib.multi_init, "curl_multi_init") &&
         take(h, lib.multi_cleanup, "curl_multi_cleanup") &&
         take(h, lib.multi_add_handle, "curl_multi_add_handle") &&
         take(h, lib.multi_remove_handle, "curl_multi_remove_handle") &&
         take(h, lib.multi_perform, "curl_multi_perform") &&
         take(h, lib.multi_poll, "curl_multi_poll") &&
         take(h, lib.multi_info_read, "curl_multi_info_read") &&
         take(h, lib.easy_strerror, "curl_easy_strerror");
}

const curl_lib &curl() {
  if (!loaded) {
    if (!load()) {
      // Reading the message also clears it, hence the single call kept in a variable.
      const char *why = dlerror();
      std::fprintf(stderr, "orvanta: cannot use libcurl.so.4: %s\n", why ? why : "a routine is missing");
      app_exit(2);
    }
    loaded = true;
  }
  if (!initialised) {
    lib.global_init(CURL_GLOBAL_DEFAULT);
    initialised = true;
  }
  return lib;
}

void curl_end() {
  // Without a prior curl() this pointer is still null; `loaded` stays set, so the table remains
  // usable.
  if (initialised) lib.global_cleanup();
  initialised = false;
}
