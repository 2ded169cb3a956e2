// The image registry.
#pragma once

struct sim_instance;

void image_release_owner(sim_instance *owner);  // frees what `owner` loaded
void image_free_default();
