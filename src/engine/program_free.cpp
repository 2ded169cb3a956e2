// Releasing a whole program model, also in the middle of a run.
#include <cstdlib>

#include "engine/engine.h"
#include "engine/frame.h"
#include "base/list.h"
#include "records/release.h"
#include "engine/vinst.h"
#include "records/objects.h"
#include "records/model.h"

// Releases what the declaration owns but not its binding; that variable must already be gone,
// since vinst_free reads the type and dimensions from the declaration.
static void vdecl_free(vdecl *d) {
  init_list_free(d->init);
  items_free(d->dims);
  elem_binding_free(d);
  std::free(d->name);
  delete d;
}

static void consts_free(constdecl *c) {
  list_free(c, [](constdecl *x) {
    // Only a text constant owns storage; the other types hold their value in the record itself.
    if (x->type == VT_TEXT) std::free(x->value.t);
    std::free(x->name);
    delete x;
  });
}

static void aparams_free(aparam *p) {
  list_free(p, [](aparam *x) {
    std::free(x->name);
    delete x;
  });
}

void program_free(sim_instance *s) {
  names_free(s);
  list_free(s->vars, [](vdecl *d) {
    // The variable goes first, while its declaration can still tell vinst_free how to release the
    // value.
    vinst_free(d->binding);
    d->binding = nullptr;
    vdecl_free(d);
  });
  s->vars = s->last_local = nullptr;

  // Frames left by a program released mid-run, from the top.
  for (frame *f = s->frame_top; f;) {
    // Frames go before the functions because a frame's owner may be a function, whose records
    // run_form_release reads.
    frame *up = f->up;
    frame_release(f);
    delete f;
    f = up;
  }
  s->frame_top = s->call_frame = s->return_frame = nullptr;
  while (frame *f = s->clean_frames) {
    s->clean_frames = f->up;
    delete f;
  }

  list_free(s->functions, [](fdecl *fn) {
    run_form_free(fn);   // before the declarations its records name
    std::free(fn->name);
    consts_free(fn->consts);
    list_free(fn->vars, vdecl_free);
    // A parameter's declaration is also in fn->vars, freed just above, so only the link record is
    // left.
    list_free(fn->formals, [](formal *x) { delete x; });
    // For a function in run form body is null; run_form_free has released its statements.
    action_list_free(fn->body, 1);
    if (fn->rettype == VT_TEXT) std::free(fn->retval.t);
    delete fn;
  });
  s->functions = nullptr;

  list_free(s->objects, [](odecl *od) {
    std::free(od->name);
    consts_free(od->consts);
    list_free(od->vars, vdecl_free);
    aparams_free(od->aparams());
    action_list_free(od->body, 1);
    delete od;
  });
  s->objects = nullptr;

  list_free(s->pending, [](pending_ref *p) {
    std::free(p->name);
    items_free(p->args);
    delete p;
  });
  s->pending = nullptr;

  input_events_reset(s);
}
