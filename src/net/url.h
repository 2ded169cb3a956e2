// The URL loader.
#pragma once

void url_init();
void WWWFree();   // ends the loader and deletes its temporary files
