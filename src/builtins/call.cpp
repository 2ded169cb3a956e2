// The built-ins that run another program by URL and move the running
// program's URL: call and setAnchor.
#include "base/host.h"
#include "base/messages.h"
#include "builtins/library.h"
#include "net/url.h"
#include "records/model.h"

void (*nested_run)(const char *url);

int32_t bi_call(expr_item *a) {
  return with_text_arg(a, "call", 0, [](const char *url) {
    // A local program that the caller may not have is as one that is missing.
    if (url_local_refused(url)) report(MSG_ERROR, msg(4162, url));
    else if (nested_run) nested_run(url);
    return 0;
  });
}

int set_anchor(const char *url) {
  setBaseURL(url, BASE_FROM_URL);
  // The registry keeps URLs in their simplified form, as loadURL looks them up.
  if (current_sim && base_url) setLocalFileURL(base_url, current_sim->file_name);
  show_location(url);
  return 1;
}

int32_t bi_setAnchor(expr_item *a) {
  return with_text_arg(a, "setAnchor", 1, [](const char *url) { return set_anchor(url), 1; });
}
