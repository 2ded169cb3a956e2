// The built-ins of the program's picture: output, resizeWindow, and the
// points of a point-list parameter.
#include "base/errstream.h"
#include "base/messages.h"
#include "base/run_state.h"
#include "builtins/library.h"
#include "engine/eval.h"
#include "engine/items.h"
#include "graphics/image.h"
#include "records/objects.h"
#include "graphics/pixmap.h"
#include "graphics/render.h"
#include "records/model.h"

// An attribute whose expression reaches output (directly or through a
// function) is evaluated by the output that is bringing the picture up to
// date: the inner output does nothing, instead of recursing without end.
// A program started by `call` from such an attribute has outputs of its own.
static sim_instance *in_output;

static void output_run(sim_instance *s) {
  picture_flag = 1;
  attr_phase(OWNER_WINDOW);
  attr_phase(OWNER_GOBJECT);
  // An attribute's call may have ended or replaced the program's run.
  if (s != current_sim || !s->draw_buf) return;
  painter &p = *s->paint;
  if (!s->first_output_done) {
    static_phase(p, s);
    s->first_output_done = 1;
  }
  render_cycle(p, s);
}

int32_t bi_output(expr_item *a) {
  args_done(a, 0, "output");
  sim_instance *s = current_sim;
  if (!s || in_output == s) return 1;
  sim_instance *outer = in_output;
  in_output = s;
  output_run(s);
  in_output = outer;
  return 1;
}

int32_t bi_resizeWindow(expr_item *a) {
  int32_t w = arg_int(&a, 1, "resizeWindow");
  int32_t h = arg_int(&a, 2, "resizeWindow");
  args_done(a, 2, "resizeWindow");
  if (!current_sim) return 1;
  // Buffers are held to the sizes a picture may have; a size outside them
  // would leave the program without a drawing buffer.
  if (w < 1 || h < 1 || !image_size_ok(w, h)) {
    report(MSG_NOTICE, format("Warning: resizeWindow(%d, %d): the size cannot be had. Ignoring", w, h));
    return 1;
  }
  buffers_resize(*current_sim->paint, current_sim, w, h);
  return 1;
}

static int32_t point_coordinate(expr_item *a, int which, const char *name) {
  op *o = a ? a->expr : nullptr;
  if (a) a = a->next;
  int32_t i = arg_int(&a, 2, name);
  args_done(a, 2, name);
  const point_list_ref *pl =
      o && o->flag == K_APARAM && o->type == DO_VINST ? static_cast<const point_list_ref *>(o->left.p) : nullptr;
  if (!pl || i < 1 || i > pl->npoints) {
    std::fputs("Error index larger than number of points in pointlist.\n", error_stream);
    std::fflush(error_stream);
    return 0;
  }
  op *c = pl->pairs[2 * (i - 1) + which];
  return c ? calculate(c) : 0;
}

int32_t bi_getXPoint(expr_item *a) { return point_coordinate(a, 0, "getXPoint"); }
int32_t bi_getYPoint(expr_item *a) { return point_coordinate(a, 1, "getYPoint"); }
