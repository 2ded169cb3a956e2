/*
 * Runs the program file again after each save: the watch callback either sets the reload bits of
 * the running program or, between runs, a flag that ends the wait.
 */
#include "driver/rerun.h"

#include "base/host.h"
#include "driver/driver.h"
#include "records/model.h"

static bool idle_saved;

static bool take_save() {
  if (!current_sim) {
    idle_saved = true;
    return true;
  }
  // A called program sits above its caller, so the save is refused.
  if (current_sim->next) return false;
  run_state |= RS_RELOAD | RS_RESTART;
  return true;
}

bool watch_program_file() {
  return the_host() && get_program_file() && the_host()->watch_file(get_program_file(), take_save);
}

void run_on_save(void (*after_run)(run_outcome opened)) {
  for (;;) {
    after_run(run_program_file());
    while (current_sim) sim_dispose();
    idle_saved = false;
    while (!idle_saved) {
      // Closing the window (a script, --timeout) ends the player.
      if (run_state & RS_QUIT) app_exit(0);
      the_host()->wait_message();
      pump_now();
    }
  }
}
