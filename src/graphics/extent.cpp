#include "graphics/extent.h"

#include "base/messages.h"
#include "graphics/text.h"

enum : uint8_t { ARC = 5, BOX = 13, IMAGE = 42, LINE = 49, POINT = 65, POLYGON = 67, TEXTOBJ = 81 };

// 32-bit arithmetic that wraps, as everywhere in the engine.
static int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
static int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

static int32_t px(const extent_input *in, int i) { return i < in->npoints ? in->points[2 * i] : 0; }
static int32_t py(const extent_input *in, int i) { return i < in->npoints ? in->points[2 * i + 1] : 0; }

void object_extent(const extent_input *in, rect *e) {
  if (in->inactive) {
    e->w = 0;
    return;
  }
  int32_t m = in->has_linewidth && !in->filled ? add(in->linewidth, 1) / 2 : 0;
  if (m == 0) m = 1;
  int32_t l, t, r, b;
  switch (in->kind) {
    case ARC:
    case BOX: {
      int32_t x0 = px(in, 0), y0 = py(in, 0), x1 = px(in, 1), y1 = py(in, 1);
      if (x0 < x1) l = sub(x0, m), r = add(x1, m);
      else l = add(x0, m), r = sub(x1, m);
      if (y0 < y1) t = sub(y0, m), b = add(y1, m);
      else t = add(y0, m), b = sub(y1, m);
      break;
    }
    case IMAGE:
      l = px(in, 0);
      t = py(in, 0);
      if (in->npoints < 2) {
        r = add(l, in->picture_w);
        b = add(t, in->picture_h);
      } else {
        // A second point level with the first stands for the picture's size.
        if (in->points[2] == l) in->points[2] = add(l, in->picture_w);
        if (in->points[3] == t) in->points[3] = add(t, in->picture_h);
        r = in->points[2];
        b = in->points[3];
      }
      break;
    case LINE:
    case POINT:
    case POLYGON: {
      l = r = px(in, 0);
      t = b = py(in, 0);
      for (int i = 1; i < in->npoints; i++) {
        if (in->points[2 * i] < l) l = in->points[2 * i];
        if (in->points[2 * i] > r) r = in->points[2 * i];
        if (in->points[2 * i + 1] < t) t = in->points[2 * i + 1];
        if (in->points[2 * i + 1] > b) b = in->points[2 * i + 1];
      }
      l = sub(l, m);
      t = sub(t, m);
      r = add(r, m);
      b = add(b, m);
      break;
    }
    case TEXTOBJ: {
      if (!in->layout) return;
      int left, top, right, bottom;
      layout_extent(in->layout, px(in, 0), py(in, 0), &left, &top, &right, &bottom);
      l = left, t = top, r = right, b = bottom;
      break;
    }
    default:
      report(MSG_ERROR, msg(4161));
      return;
  }
  if (in->window) {
    const rect &w = *in->window;
    l = add(l, w.x);
    t = add(t, w.y);
    r = add(r, w.x);
    b = add(b, w.y);
    int32_t wr = add(w.x, w.w), wb = add(w.y, w.h);
    if (r > wr) r = wr;
    if (b > wb) b = wb;
  }
  e->x = l;
  e->y = t;
  e->w = sub(r, l);
  e->h = sub(b, t);
}
