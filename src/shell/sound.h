// Wave playback that never blocks: each sound gets its own player, which
// goes when it has finished or failed. Without a sound device nothing is
// heard and nothing is said.
#pragma once

void play_wave_file(const char *path);
