// Whole-number 3-D geometry on point sets held in parallel integer arrays:
// projection, rotation, scaling, translation, the back-face test, the
// painter's order, and distances. Each routine works on the common prefix
// of its arrays and marks the arrays it wrote.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/fmath.h"
#include "builtins/library.h"
#include "base/messages.h"
#include "records/operators.h"

namespace {

// 32-bit arithmetic that wraps.
int32_t add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
int32_t mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
// INT32_MIN / -1 overflows in C++, so -1 goes through the wrapping subtraction and INT32_MIN stays
// INT32_MIN. A zero divisor is the caller's to exclude.
int32_t quot(int32_t a, int32_t b) { return b == -1 ? sub(0, a) : a / b; }
// The sign follows the dividend: rem(-7, 5) is -2. INT32_MIN % -1 is undefined, though the
// remainder by -1 is 0 for every value.
int32_t rem(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
int32_t sq(int32_t a) { return mul(a, a); }
int32_t root(int32_t squared) { return f2i(std::sqrt(static_cast<double>(squared))); }

// The arrays of one call, in argument order, with the smallest size.
struct arrays {
  int32_t *a[6];
  // Kept because the cursor moves on, while mark needs the arguments again after the results are
  // written.
  expr_item *item[6];
  int32_t n;
};

// Takes `count` arrays, at most 6, and moves the caller's cursor past them. Sizes 10, 8 and 12
// give n = 8. A rejected array counts as size 0, so n becomes 0 and the callers' loops never touch
// its null pointer.
arrays take_arrays(expr_item **cursor, int first_pos, int count, const char *name) {
  arrays r{};
  for (int i = 0; i < count; i++) {
    int32_t size;
    r.item[i] = *cursor;
    r.a[i] = arg_int_array(cursor, first_pos + i, name, 1, &size);
    if (!r.a[i]) size = 0;
    if (i == 0 || size < r.n) r.n = size;
  }
  if (r.n < 0) r.n = 0;
  return r;
}

// Marks the arguments from `from` up to but not including `to`, counted within the arrays and not
// by argument position.
void mark(const arrays &r, int from, int to) {
  for (int i = from; i < to; i++) mark_arg_dependents(r.item[i]);
}

}  // namespace

// Perspective division: with d = 100, a point at X = 50, Z = 100 lands on 100 * 50 / 200 = 25.
// Multiplying first keeps the precision that dividing first would lose.
int32_t bi_project(expr_item *args) {
  const char *name = "project";
  int32_t d = arg_int(&args, 1, name);
  arrays r = take_arrays(&args, 2, 5, name);
  args_done(args, 6, name);
  int32_t *X = r.a[0], *Y = r.a[1], *Z = r.a[2], *ox = r.a[3], *oy = r.a[4];
  for (int32_t i = 0; i < r.n; i++) {
    int32_t f = add(d, Z[i]);
    // Such a point keeps its old output values. The test also keeps the divisor below positive.
    if (f <= 0) {
      report(MSG_NOTICE, msg(4378, i));
    } else if (d == 0) {
      // With d = 0 the formula would put every point at 0, so the coordinates are copied instead.
      ox[i] = X[i];
      oy[i] = Y[i];
    } else {
      ox[i] = quot(mul(d, X[i]), f);
      oy[i] = quot(mul(d, Y[i]), f);
    }
  }
  mark(r, 3, 5);
  return 0;
}

int32_t bi_rotate(expr_item *args) {
  const char *name = "rotate";
  double a = arg_float(&args, 1, name);
  double b = arg_float(&args, 2, name);
  double c = arg_float(&args, 3, name);
  arrays r = take_arrays(&args, 4, 6, name);
  args_done(args, 9, name);
  double ca = fmath::cos(a), sa = fmath::sin(a), cb = fmath::cos(b), sb = fmath::sin(b);
  double cc = fmath::cos(c), sc = fmath::sin(c);
  // The product of three rotations: about x by a first, then about z by c, then about y by b.
  // Changing the order changes the result.
  const double m[3][3] = {
      {cb * cc, sa * sb - ca * cb * sc, ca * sb + sa * cb * sc},
      {sc, ca * cc, -sa * cc},
      {-sb * cc, sa * cb + ca * sb * sc, ca * cb - sa * sb * sc},
  };
  for (int32_t i = 0; i < r.n; i++) {
    // All three coordinates are read before any is written, so the output arrays may be the input
    // arrays.
    double x = r.a[0][i], y = r.a[1][i], z = r.a[2][i];
    for (int k = 0; k < 3; k++) r.a[3 + k][i] = f2i(m[k][0] * x + m[k][1] * y + m[k][2] * z);
  }
  mark(r, 3, 6);
  return 0;
}

int32_t bi_scale(expr_item *args) {
  const char *name = "scale";
  int32_t s[3];
  // The factors become integers here, before any multiplication, so a fraction never reaches the
  // product.
  for (int k = 0; k < 3; k++) s[k] = f2i(arg_float(&args, k + 1, name));
  arrays r = take_arrays(&args, 4, 6, name);
  args_done(args, 9, name);
  for (int32_t i = 0; i < r.n; i++)
    for (int k = 0; k < 3; k++) r.a[3 + k][i] = mul(r.a[k][i], s[k]);
  mark(r, 3, 6);
  return 0;
}

// translate and addPoint are one routine; its messages name addPoint.
int32_t bi_addPoint(expr_item *args) {
  const char *name = "addPoint";
  int32_t count = arg_int(&args, 1, name);
  int32_t offset = arg_int(&args, 2, name);
  int32_t delta[3], modulus[3];
  for (int k = 0; k < 3; k++) delta[k] = arg_int(&args, 3 + k, name);
  for (int k = 0; k < 3; k++) modulus[k] = arg_int(&args, 6 + k, name);
  arrays r = take_arrays(&args, 9, 6, name);
  args_done(args, 14, name);
  // Widened to 64 bits so that the sum of offset and count cannot overflow.
  int64_t off = offset, cnt = count, n = r.n;
  if (off < 0 || cnt < 0 || n < off + cnt) {
    report(MSG_NOTICE, load_message(4380, nullptr));
    // A range that does not fit is repaired, not refused. With n = 10, offset -4 and count 20
    // become 4 and 10, then the count is cut to 6: points 4 to 9.
    off = std::min(std::llabs(off), static_cast<long long>(n));
    cnt = std::min(std::llabs(cnt), static_cast<long long>(n));
    if (off + cnt > n) cnt = n - off;
  }
  for (int64_t i = off; i < off + cnt; i++)
    for (int k = 0; k < 3; k++) {
      int32_t v = add(delta[k], r.a[k][i]);
      // A modulus of 0 means no wrapping. Otherwise 12 with modulus 10 gives 2, and -3 stays -3.
      r.a[3 + k][i] = modulus[k] ? rem(v, modulus[k]) : v;
    }
  for (int k = 0; k < 3; k++)
    if (delta[k]) mark(r, 3 + k, 4 + k);
  return 0;
}

int32_t bi_visibleSurface(expr_item *args) {
  const char *name = "visibleSurface";
  int32_t v[6];
  for (int k = 0; k < 6; k++) v[k] = arg_int(&args, k + 1, name);
  args_done(args, 6, name);
  // The cross product of the triangle's first two edges; its sign is the winding. (0,0), (1,0),
  // (1,1) gives 1, so visible; the reverse order gives -1, and points on one line give 0, both not
  // visible.
  int32_t turn = sub(mul(sub(v[0], v[2]), sub(v[3], v[5])), mul(sub(v[1], v[3]), sub(v[2], v[4])));
  return turn > 0;
}

// Writes each point's rank, not a list of indexes: distances 5 and 9 and a third point with d + Z
// not above 0 give 1, 0, -1.
int32_t bi_distSort(expr_item *args) {
  const char *name = "distSort";
  int32_t d = arg_int(&args, 1, name);
  arrays r = take_arrays(&args, 2, 4, name);
  args_done(args, 5, name);
  int32_t *X = r.a[0], *Y = r.a[1], *Z = r.a[2], *order = r.a[3];
  struct point {
    int32_t dist, index;
  };
  std::vector<point> seen;
  for (int32_t j = 0; j < r.n; j++) {
    int32_t f = add(d, Z[j]);
    if (f > 0) seen.push_back({root(add(add(sq(f), sq(Y[j])), sq(X[j]))), j});
  }
  // Farthest first, so that nearer points are painted over them. Points at equal distance come in
  // no fixed order.
  std::sort(seen.begin(), seen.end(), [](const point &p, const point &q) { return p.dist > q.dist; });
  // The inputs are no longer needed here, so the order array may be one of them.
  for (int32_t j = 0; j < r.n; j++) order[j] = -1;
  for (size_t k = 0; k < seen.size(); k++) order[seen[k].index] = static_cast<int32_t>(k);
  mark(r, 3, 4);
  return 0;
}

int32_t bi_pointDist(expr_item *args) {
  const char *name = "pointDist";
  int32_t v[6];
  for (int k = 0; k < 6; k++) v[k] = arg_int(&args, k + 1, name);
  args_done(args, 6, name);
  // From (0,0,0) to (3,4,12) the sum is 169 and the result 13.
  return root(add(add(sq(sub(v[3], v[0])), sq(sub(v[4], v[1]))), sq(sub(v[5], v[2]))));
}

// Distance from P to the segment from A to B, not to the endless line. t is where P projects on
// it, 0 at A and 1 at B. P = (3,4,0), A = (0,0,0), B = (10,0,0) give t = 30 / 100 and distance 4.
int32_t bi_lineDist(expr_item *args) {
  const char *name = "lineDist";
  int32_t v[9];
  for (int k = 0; k < 9; k++) v[k] = arg_int(&args, k + 1, name);
  args_done(args, 9, name);
  const int32_t *P = v, *A = v + 3, *B = v + 6;
  int32_t dot = 0, len = 0;
  for (int k = 0; k < 3; k++) {
    dot = add(dot, mul(sub(B[k], A[k]), sub(P[k], A[k])));
    len = add(len, sq(sub(B[k], A[k])));
  }
  double t = len ? static_cast<double>(dot) / len : 0.0;  // A = B: the distance to A
  // Beyond B the nearest point is B itself.
  if (t > 0 && t >= 1) {
    int32_t s = 0;
    for (int k = 0; k < 3; k++) s = add(s, sq(sub(P[k], B[k])));
    return root(s);
  }
  if (t > 0 && t < 1) {
    double s = 0;
    for (int k = 0; k < 3; k++) {
      // The foot of the perpendicular rarely has whole coordinates, so this case is worked out in
      // doubles.
      double e = A[k] + t * (static_cast<double>(B[k]) - A[k]) - P[k];
      s += e * e;
    }
    return f2i(std::sqrt(s));
  }
  // Here t is 0 or less, so A is the nearest point.
  int32_t s = 0;
  for (int k = 0; k < 3; k++) s = add(s, sq(sub(P[k], A[k])));
  return root(s);
}

// Reserved vector operations: arguments ignored, nothing changed.
int32_t bi_vectorAdd(expr_item *) { return 0; }  // also normVector
int32_t bi_vectorSub(expr_item *) { return 0; }
int32_t bi_vectorSum(expr_item *) { return 0; }
int32_t bi_vectorProd(expr_item *) { return -1; }
