#include "driver/nested.h"

#include <cstdlib>

#include "driver/driver.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "base/host.h"
#include "net/url.h"
#include "records/model.h"

// The caller's picture goes to the screen again as one new frame.
static void present_all(sim_instance *s) {
  if (pixmap *p = s->draw_buf) present_area(s, 0, 0, p->width, p->height);
}

run_outcome run_nested(const char *url) {
  // Host events only set bits (base/host.h): no program starts inside a pump.
  if (pumping()) return RUN_NO_START;
  // Taken before the fetch, which makes the first URL loaded the base.
  char *before = xstrdup(base_url);
  char *local = url ? getURL(url) : nullptr;
  if (!local) {
    // Nothing ran: the caller keeps its base, not the URL that failed.
    std::free(base_url);
    base_url = before;
    // A wait that the user ended needs no box to say so.
    if (!last_url_failure().stopped)
      report(MSG_NOTICE, msg(4204, url ? url : "") + url_failure_text());
    return RUN_NO_FILE;
  }
  set_program_file(local);
  setBaseURL(local, BASE_FROM_LOCAL);
  run_outcome result = run_program_file();
  sim_dispose();
  if (sim_instance *caller = current_sim) {
    set_program_file(xstrdup(caller->file_name));
    const char *own = localFileURL(caller->file_name);
    // The program named on the command line has no URL: it gets back the
    // base it had, instead of an error that would stop it.
    if (own) {
      setBaseURL(caller->file_name, BASE_FROM_LOCAL);
    } else {
      std::free(base_url);
      base_url = before;
      before = nullptr;
    }
    show_location(own);
    show_status("Continuing simulation");
    present_all(caller);
  }
  std::free(before);
  run_state &= ~RS_EXIT;
  return result;
}
