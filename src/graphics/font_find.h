// Finding the file of a face: fontconfig on the desktop, the fonts bundled
// with the page in the web build. Only the family asked for counts; no
// other family stands in for it.
#pragma once

// The file and face index of `family` in the weight, slant and pitch asked
// for (or the nearest face of that family); false when the family is not
// there. *file is a fresh copy.
bool font_find(const char *family, bool bold, bool italic, int pitch, char **file, int *index);
// Releases what the finder holds (faces already made stay usable).
void font_find_end();

// The web build's finder fetches the bundled files from this folder's URL
// (ending in '/'); none set, no font is found.
extern const char *font_folder_url;
