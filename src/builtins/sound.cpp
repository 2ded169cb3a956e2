// The sound built-ins: bell beeps, sound fetches a wave file by URL and
// starts it playing. Volume, pitch and duration are checked, not used.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/host.h"
#include "base/messages.h"
#include "builtins/library.h"
#include "net/url.h"

// Both routines report under bell's name and numbering, as programs know it.
static void check_ranges(int32_t *volume, int32_t *pitch, int32_t *duration) {
  if (*volume != -1 && (*volume < 0 || *volume > 100)) {
    report(MSG_NOTICE, msg(4381));
    *volume = -1;
  }
  if (*pitch != -1 && *pitch < 0) {
    report(MSG_NOTICE, msg(4382));
    *pitch = -1;
  }
  if (*duration != -1 && *duration < 0) {
    report(MSG_NOTICE, msg(4383));
    *duration = -1;
  }
}

bool wave_file(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  char head[12];
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head &&
            !std::memcmp(head, "RIFF", 4) && !std::memcmp(head + 8, "WAVE", 4);
  std::fclose(f);
  return ok;
}

int32_t bi_bell(expr_item *a) {
  int32_t volume = arg_int(&a, 1, "bell");
  int32_t pitch = arg_int(&a, 2, "bell");
  int32_t duration = arg_int(&a, 3, "bell");
  args_done(a, 3, "bell");
  check_ranges(&volume, &pitch, &duration);
  if (the_host()) the_host()->beep();
  return 1;
}

int32_t bi_sound(expr_item *a) {
  char *url = arg_text(&a, 1, "sound");
  int32_t volume = arg_int(&a, 2, "sound");
  int32_t pitch = arg_int(&a, 3, "sound");
  int32_t duration = arg_int(&a, 4, "sound");
  args_done(a, 4, "sound");
  check_ranges(&volume, &pitch, &duration);
  // A local sound that the program may not have is as one that is missing.
  bool refused = url && url_local_refused(url);
  char *local = url && !refused ? getURL(url) : nullptr;
  int32_t result = 0;
  if (local && std::strchr(url, '.') && wave_file(local)) {
    if (the_host()) the_host()->play_wave(local);
    result = 1;
  } else if (!local && !refused && !last_url_failure().stopped) {
    // A missing sound is no reason to stop the program: a warning.
    report(MSG_NOTICE, msg(4204, url ? url : "") + url_failure_text());
  }
  std::free(local);
  std::free(url);
  return result;
}
