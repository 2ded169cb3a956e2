// Wave playback that never blocks. Each file is loaded once and played by
// voices that are kept for the next sound: sounds overlap (16 at once, the
// oldest gives way), each plays to its end, and nothing is made per sound.
// Without a sound device nothing is heard and nothing is said.
#pragma once

void play_wave_file(const char *path);
