// Zipping two contours: every point of each looks for its cheapest partner
// on the other (near, and preferring corners to corners and points that
// face each other), the mutual partners anchor the strip, and the strip is
// walked once around both contours. The partner search runs over a tree of
// bounding boxes of consecutive contour points, so that a strip costs about
// n log n for contours of n points; a second box turned along each run of
// points and a tight facing bound keep near ties from opening whole runs.
#include "3d/render/lofttriangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kSame = 0.005f;
// More points than this a contour never gets, whatever the resolution asks.
constexpr int64_t kMaxContourPoints = 1 << 18;
constexpr double kNone = 1e30;

struct vec2 {
  double x = 0, y = 0;
};

vec2 unit2(double x, double y) {
  const double l = std::sqrt(x * x + y * y);
  if (!(l > 1e-12)) return {};
  return {x / l, y / l};
}

double closedlength(const std::vector<float>& c) {
  const size_t n = c.size() / 2;
  double len = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    len += std::hypot(double(c[2 * k]) - c[2 * i], double(c[2 * k + 1]) - c[2 * i + 1]);
  }
  return len;
}

// Each piece of the contour split into equal parts no longer than the step.
std::vector<float> resample(const std::vector<float>& c, double step) {
  const size_t n = c.size() / 2;
  std::vector<double> lens(n);
  int64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    lens[i] = std::hypot(double(c[2 * k]) - c[2 * i], double(c[2 * k + 1]) - c[2 * i + 1]);
  }
  auto count = [&](double l) -> int64_t {
    if (!(step > 0) || !std::isfinite(step)) return 1;
    const double q = l / step;
    return q < double(kMaxContourPoints) ? static_cast<int64_t>(q) + 1 : kMaxContourPoints;
  };
  (void)total;
  if (step > 0 && std::isfinite(step)) {
    double wanted = 0;
    for (double l : lens) wanted += l / step + 1;
    if (wanted > double(kMaxContourPoints)) step *= wanted / double(kMaxContourPoints - static_cast<int64_t>(n));
  }
  std::vector<float> out;
  for (size_t i = 0; i < n; ++i) {
    const size_t k = (i + 1) % n;
    const int64_t parts = count(lens[i]);
    for (int64_t q = 0; q < parts; ++q) {
      const double t = double(q) / double(parts);
      out.push_back(static_cast<float>(c[2 * i] + t * (double(c[2 * k]) - c[2 * i])));
      out.push_back(static_cast<float>(c[2 * i + 1] + t * (double(c[2 * k + 1]) - c[2 * i + 1])));
    }
  }
  return out;
}

// A contour of the strip with what the matching cost needs of each point.
struct contour {
  const float* p = nullptr;  // x, y, z per point
  int n = 0;
  std::vector<double> corner;   // 2 on a straight run, 0 at a reversal
  std::vector<vec2> normal;     // outward in plan for a counter-clockwise contour
  double length = 0;
  bool flat = false;
  // The box tree over consecutive points: node k covers [lo, hi).
  struct node {
    int lo, hi;
    double min[2], max[2];
    double mincorner, maxcorner;
    double nabs[2];  // the largest size of the normals' x and y
    double nmin[2], nmax[2];  // the normals' ranges
    int left, right;
    void extendturned(double px, double py) {
      const double u = px * axis[0] + py * axis[1], v = py * axis[0] - px * axis[1];
      umin = std::min(umin, u), umax = std::max(umax, u);
      vmin = std::min(vmin, v), vmax = std::max(vmax, v);
    }
    // A second box, turned along the chord of the node's points: on a
    // smooth contour it hugs the points far closer than the upright box,
    // which keeps near ties (a long flat minimum of the distance when the
    // contours lie far apart in height) from opening every leaf near them.
    double axis[2];
    double umin, umax, vmin, vmax;
  };
  std::vector<node> tree;

  double x(int i) const { return p[3 * i]; }
  double y(int i) const { return p[3 * i + 1]; }
  double z(int i) const { return p[3 * i + 2]; }

  void prepare(const std::vector<float>& pts) {
    p = pts.data();
    n = static_cast<int>(pts.size() / 3);
    corner.assign(n, 2.0);
    normal.assign(n, vec2{});
    double xmin = kNone, xmax = -kNone, ymin = kNone, ymax = -kNone;
    for (int i = 0; i < n; ++i) {
      const int a = (i + n - 1) % n, b = (i + 1) % n;
      const vec2 u = unit2(x(i) - x(a), y(i) - y(a));
      const vec2 v = unit2(x(b) - x(i), y(b) - y(i));
      corner[i] = std::hypot(u.x + v.x, u.y + v.y);
      const vec2 t = unit2(u.x + v.x, u.y + v.y);
      normal[i] = {t.y, -t.x};
      length += std::hypot(x(b) - x(i), y(b) - y(i));
      xmin = std::min(xmin, x(i)), xmax = std::max(xmax, x(i));
      ymin = std::min(ymin, y(i)), ymax = std::max(ymax, y(i));
    }
    flat = n > 0 && (xmax - xmin) * 0.13 > (ymax - ymin);
    tree.clear();
    if (n > 0) build(0, n);
  }

  int build(int lo, int hi) {
    const int k = static_cast<int>(tree.size());
    tree.push_back({lo, hi, {kNone, kNone}, {-kNone, -kNone}, kNone, -kNone, {0, 0}, {kNone, kNone}, {-kNone, -kNone}, -1, -1,
                    {1, 0}, kNone, -kNone, kNone, -kNone});
    {
      const vec2 u = unit2(x(hi - 1) - x(lo), y(hi - 1) - y(lo));
      if (u.x != 0 || u.y != 0) tree[k].axis[0] = u.x, tree[k].axis[1] = u.y;
    }
    if (hi - lo > 8) {
      const int mid = (lo + hi) / 2;
      const int l = build(lo, mid);
      const int r = build(mid, hi);
      node& me = tree[k];
      me.left = l, me.right = r;
      for (int s : {l, r}) {
        const node& c = tree[s];
        for (int d = 0; d < 2; ++d) me.min[d] = std::min(me.min[d], c.min[d]), me.max[d] = std::max(me.max[d], c.max[d]);
        me.mincorner = std::min(me.mincorner, c.mincorner), me.maxcorner = std::max(me.maxcorner, c.maxcorner);
        me.nabs[0] = std::max(me.nabs[0], c.nabs[0]), me.nabs[1] = std::max(me.nabs[1], c.nabs[1]);
        for (int d = 0; d < 2; ++d) me.nmin[d] = std::min(me.nmin[d], c.nmin[d]), me.nmax[d] = std::max(me.nmax[d], c.nmax[d]);
        // The child's turned box holds its points: its corners bound them.
        for (const double cu : {c.umin, c.umax})
          for (const double cv : {c.vmin, c.vmax}) {
            const double px = cu * c.axis[0] - cv * c.axis[1], py = cu * c.axis[1] + cv * c.axis[0];
            me.extendturned(px, py);
          }
      }
    } else {
      node& me = tree[k];
      for (int i = lo; i < hi; ++i) {
        me.min[0] = std::min(me.min[0], x(i)), me.max[0] = std::max(me.max[0], x(i));
        me.min[1] = std::min(me.min[1], y(i)), me.max[1] = std::max(me.max[1], y(i));
        me.mincorner = std::min(me.mincorner, corner[i]), me.maxcorner = std::max(me.maxcorner, corner[i]);
        me.nabs[0] = std::max(me.nabs[0], std::fabs(normal[i].x)), me.nabs[1] = std::max(me.nabs[1], std::fabs(normal[i].y));
        me.nmin[0] = std::min(me.nmin[0], normal[i].x), me.nmax[0] = std::max(me.nmax[0], normal[i].x);
        me.nmin[1] = std::min(me.nmin[1], normal[i].y), me.nmax[1] = std::max(me.nmax[1], normal[i].y);
        me.extendturned(x(i), y(i));
      }
    }
    // Widened by far more than rounding could move a corner, so that the
    // box always holds its points.
    node& me = tree[k];
    for (double* e : {&me.umin, &me.vmin}) *e -= 1e-9 * (1 + std::fabs(*e));
    for (double* e : {&me.umax, &me.vmax}) *e += 1e-9 * (1 + std::fabs(*e));
    return k;
  }
};

// Whether the plan segments p-q and r-s cross (touching ends do not count).
bool segmentscross(double px, double py, double qx, double qy, double rx, double ry, double sx, double sy) {
  auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  };
  const double d1 = side(px, py, qx, qy, rx, ry), d2 = side(px, py, qx, qy, sx, sy);
  const double d3 = side(rx, ry, sx, sy, px, py), d4 = side(rx, ry, sx, sy, qx, qy);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool crossesedges(const contour& c, int skip, double px, double py, double qx, double qy) {
  for (int e = 0; e < c.n; ++e) {
    const int f = (e + 1) % c.n;
    if (e == skip || f == skip) continue;
    if (segmentscross(px, py, qx, qy, c.x(e), c.y(e), c.x(f), c.y(f))) return true;
  }
  return false;
}

struct strip {
  contour a, b;
  bool flat = false;

  double cost(int i, int j) const {
    const double dx = b.x(j) - a.x(i), dy = b.y(j) - a.y(i), dz = b.z(j) - a.z(i);
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    double c = d;
    const double ca = a.corner[i], cb = b.corner[j];
    const double m = std::max(ca, cb);
    const double k = m * m * m / 8.0;
    if (k < 0.5) {
      c *= k;
    } else if (ca > 1.5 && cb > 1.5 && d > 1e-12 && a.normal[i].x * b.normal[j].x + a.normal[i].y * b.normal[j].y > 0) {
      // Only points whose contours run the same way face each other: the
      // far side of the body, facing back, is no partner.
      const double t = std::fabs((dx * a.normal[i].x + dy * a.normal[i].y) / d * (dx * b.normal[j].x + dy * b.normal[j].y) / d);
      if (t > 0.6) c *= (1.6 - t) * (1.6 - t) * (1.6 - t);
    }
    if (flat && (crossesedges(a, i, a.x(i), a.y(i), b.x(j), b.y(j)) || crossesedges(b, j, a.x(i), a.y(i), b.x(j), b.y(j))))
      c += 1000.0;
    return c;
  }

  // The corner rule's reduction for the point against the box, and whether
  // the facing rule could apply to a point of the box at least d away.
  static double cornerfactor(const contour& from, int i, const contour::node& box, double d, bool* facing) {
    const double ci = from.corner[i];
    double factor = 1.0;
    const double m = std::max(ci, box.mincorner);
    if (m * m * m / 8.0 < 0.5) factor = m * m * m / 8.0;
    const vec2 nrm = from.normal[i];
    // The largest agreement of the point's normal with the box's normals.
    const double agree = nrm.x * (nrm.x > 0 ? box.nmax[0] : box.nmin[0]) + nrm.y * (nrm.y > 0 ? box.nmax[1] : box.nmin[1]);
    *facing = ci > 1.5 && box.maxcorner > 1.5 && d > 1e-12 && agree > 0;
    return factor;
  }

  // The reduction the corner and facing rules could give inside the box,
  // for a point at least d from it, from the corners of the upright box.
  static double boxfactor(const contour& from, int i, const contour::node& box, double d) {
    const double px = from.x(i), py = from.y(i);
    const vec2 nrm = from.normal[i];
    bool facing = false;
    double factor = cornerfactor(from, i, box, d, &facing);
    if (facing) {
      // How far along the point's normal the box reaches, against the distance.
      double q = 0;
      for (int cx = 0; cx < 2; ++cx)
        for (int cy = 0; cy < 2; ++cy)
          q = std::max(q, std::fabs((box.min[0] + cx * (box.max[0] - box.min[0]) - px) * nrm.x +
                                    (box.min[1] + cy * (box.max[1] - box.min[1]) - py) * nrm.y));
      // And along the box points' own normals.
      const double vx = std::max(std::fabs(box.min[0] - px), std::fabs(box.max[0] - px));
      const double vy = std::max(std::fabs(box.min[1] - py), std::fabs(box.max[1] - py));
      const double qb = vx * box.nabs[0] + vy * box.nabs[1];
      const double t = std::min(1.0, q / d) * std::min(1.0, qb / d);
      if (t > 0.6) factor = std::min(factor, (1.6 - t) * (1.6 - t) * (1.6 - t));
    }
    return factor;
  }

  // How much the corner and facing rules could cut the cost of a point of
  // the box, tightly: the displacement to the box's corners against the
  // corners of the box of its points' normals (the products are bilinear,
  // so their largest size is at a pair of corners), for a point at least d
  // from the box.
  static double tightfactor(const contour& from, int i, const contour::node& box, double d) {
    const double px = from.x(i), py = from.y(i);
    const vec2 nrm = from.normal[i];
    bool facing = false;
    double factor = cornerfactor(from, i, box, d, &facing);
    if (!facing) return factor;
    double q = 0;
    for (const double cx : {box.min[0] - px, box.max[0] - px})
      for (const double cy : {box.min[1] - py, box.max[1] - py}) q = std::max(q, std::fabs(cx * nrm.x + cy * nrm.y));
    // The facing rule needs both products above 0.6 of the distance.
    if (!(q > 0.6 * d)) return factor;
    double qb = 0;
    for (const double cx : {box.min[0] - px, box.max[0] - px})
      for (const double cy : {box.min[1] - py, box.max[1] - py})
        for (const double nx : {box.nmin[0], box.nmax[0]})
          for (const double ny : {box.nmin[1], box.nmax[1]}) qb = std::max(qb, std::fabs(cx * nx + cy * ny));
    const double t = std::min(1.0, q / d) * std::min(1.0, qb / d);
    if (t > 0.6) factor = std::min(factor, (1.6 - t) * (1.6 - t) * (1.6 - t));
    return factor;
  }

  // The least cost any point of the box can reach from the point: the
  // distance to the tighter of its two boxes, times the strongest
  // reduction the corner and facing rules could give inside it.
  static double lowerbound(const contour& from, int i, const contour::node& box, double dz) {
    const double px = from.x(i), py = from.y(i);
    const double ex = std::max({box.min[0] - px, 0.0, px - box.max[0]});
    const double ey = std::max({box.min[1] - py, 0.0, py - box.max[1]});
    const double pu = px * box.axis[0] + py * box.axis[1], pv = py * box.axis[0] - px * box.axis[1];
    const double eu = std::max({box.umin - pu, 0.0, pu - box.umax});
    const double ev = std::max({box.vmin - pv, 0.0, pv - box.vmax});
    // The turned box is measured a hair short, so that rounding never lets
    // its bound pass the cost of a point on its side.
    const double plan = std::max(ex * ex + ey * ey, (eu * eu + ev * ev) * (1 - 1e-9));
    const double d = std::sqrt(plan + dz * dz);
    return d * tightfactor(from, i, box, d) * (1 - 1e-9);
  }

  // The order children are searched in: a looser bound from the upright
  // box alone, kept so that of equally cheap partners the same one is
  // always found first.
  static double searchorder(const contour& from, int i, const contour::node& box, double dz) {
    const double px = from.x(i), py = from.y(i);
    const double ex = std::max({box.min[0] - px, 0.0, px - box.max[0]});
    const double ey = std::max({box.min[1] - py, 0.0, py - box.max[1]});
    const double d = std::sqrt(ex * ex + ey * ey + dz * dz);
    return d * boxfactor(from, i, box, d);
  }

  // The cheapest partner on the other contour of point i of `from`.
  // A hint (the partner of the previous point) starts the search low.
  int best(bool froma, int i, double* bestcost, int hint = -1) const {
    const contour& from = froma ? a : b;
    const contour& to = froma ? b : a;
    int bestj = -1;
    double bc = kNone;
    if (to.n == 0) return -1;
    const double dz = to.z(0) - from.z(i);
    if (hint >= 0)
      for (int k = -2; k <= 2; ++k) {
        const int j = ((hint + k) % to.n + to.n) % to.n;
        const double c = froma ? cost(i, j) : cost(j, i);
        if (c < bc) bc = c, bestj = j;
      }
    // Nodes wait with their bounds, so that each bound is computed once.
    int stack[128];
    double bounds[128];
    int top = 0;
    stack[top] = 0, bounds[top++] = 0.0;
    while (top > 0) {
      --top;
      if (bounds[top] >= bc) continue;
      const contour::node& nd = to.tree[stack[top]];
      if (nd.left < 0) {
        for (int j = nd.lo; j < nd.hi; ++j) {
          const double c = froma ? cost(i, j) : cost(j, i);
          if (c < bc) bc = c, bestj = j;
        }
        continue;
      }
      // A child that cannot beat the best found waits for nothing: the best
      // only gets cheaper. Of two that can, the nearer goes first.
      const double l = lowerbound(from, i, to.tree[nd.left], dz), r = lowerbound(from, i, to.tree[nd.right], dz);
      const bool keepl = l < bc, keepr = r < bc;
      if (!keepl || !keepr) {
        if (keepl) stack[top] = nd.left, bounds[top++] = l;
        if (keepr) stack[top] = nd.right, bounds[top++] = r;
        continue;
      }
      if (searchorder(from, i, to.tree[nd.left], dz) <= searchorder(from, i, to.tree[nd.right], dz)) {
        stack[top] = nd.right, bounds[top++] = r;
        stack[top] = nd.left, bounds[top++] = l;
      } else {
        stack[top] = nd.left, bounds[top++] = l;
        stack[top] = nd.right, bounds[top++] = r;
      }
    }
    if (bestcost != nullptr) *bestcost = bc;
    return bestj;
  }
};

int wrapindex(int i, int n) { return ((i % n) + n) % n; }

// The longest cyclic run of points without a match.
int longestunmatched(const std::vector<int>& match) {
  const int n = static_cast<int>(match.size());
  int first = -1;
  for (int i = 0; i < n; ++i)
    if (match[i] >= 0) { first = i; break; }
  if (first < 0) return n;
  int best = 0, run = 0;
  for (int k = 1; k <= n; ++k) {
    const int i = (first + k) % n;
    if (match[i] < 0) ++run;
    else best = std::max(best, run), run = 0;
  }
  return best;
}

}  // namespace

int stripcontours(const std::vector<float>& lower, const std::vector<float>& upper, int32_t first,
                  std::vector<zlofttriangle>* out) {
  strip s;
  s.a.prepare(lower);
  s.b.prepare(upper);
  s.flat = s.a.flat || s.b.flat;
  const int m = s.a.n, n = s.b.n;
  if (m == 0 || n == 0) return 0;
  const int32_t firstb = first + m;
  auto tri = [&](int32_t v0, int32_t v1, int32_t v2, int16_t up) {
    zlofttriangle t;
    t.v[0] = v0, t.v[1] = v1, t.v[2] = v2, t.upper = up;
    out->push_back(t);
  };

  std::vector<int> bestofa(m), bestofb(n);
  std::vector<double> costofa(m);
  for (int i = 0; i < m; ++i) bestofa[i] = s.best(true, i, &costofa[i], i > 0 ? bestofa[i - 1] : -1);
  for (int j = 0; j < n; ++j) bestofb[j] = s.best(false, j, nullptr, j > 0 ? bestofb[j - 1] : -1);
  std::vector<int> matcha(m, -1), matchb(n, -1);
  for (int i = 0; i < m; ++i)
    if (bestofa[i] >= 0 && bestofb[bestofa[i]] == i) matcha[i] = bestofa[i];

  // Matches that cross one another are dropped in pairs.
  bool largejump = false;
  int live = static_cast<int>(std::count_if(matcha.begin(), matcha.end(), [](int v) { return v >= 0; }));
  if (live >= 3) {
    bool removed = true;
    while (removed && live > 2) {
      removed = false;
      largejump = false;
      std::vector<int> order;
      for (int i = 0; i < m; ++i)
        if (matcha[i] >= 0) order.push_back(i);
      const int k = static_cast<int>(order.size());
      for (int q = 0; q < k && live > 2; ++q) {
        const int i0 = order[q], i1 = order[(q + 1) % k];
        if (matcha[i0] < 0 || matcha[i1] < 0) continue;
        int d = matcha[i1] - matcha[i0];
        if (d > 3 * n / 4) d -= n;
        if (d < -n / 4) d += n;
        if (d < 0) {
          matcha[i0] = matcha[i1] = -1;
          live -= i0 == i1 ? 1 : 2;
          removed = true;
        } else if (d > n / 3) {
          largejump = true;
        }
      }
    }
  }
  const int matches = live;
  for (int i = 0; i < m; ++i)
    if (matcha[i] >= 0) matchb[matcha[i]] = i;

  int mode = 0;
  const double la = s.a.length, lb = s.b.length;
  if (m > 1 && n > 1 && (matches < 4 || largejump || la > 1.5 * lb || lb > 1.5 * la)) {
    mode = 1;
    if (matches > 0 && (longestunmatched(matcha) < m / 4 || longestunmatched(matchb) < n / 4)) mode = 2;
  }

  // The start: the cheapest match, or without matches the cheapest pair.
  int i0 = -1;
  for (int i = 0; i < m; ++i)
    if (matcha[i] >= 0 && (i0 < 0 || costofa[i] < costofa[i0])) i0 = i;
  if (i0 < 0)
    for (int i = 0; i < m; ++i)
      if (bestofa[i] >= 0 && (i0 < 0 || costofa[i] < costofa[i0])) i0 = i;
  if (i0 < 0) i0 = 0;
  const int j0 = matcha[i0] >= 0 ? matcha[i0] : std::max(0, bestofa[i0]);

  int i = i0, j = j0, da = 0, db = 0;
  auto stepa = [&] {
    tri(firstb + j, first + i, first + (i + 1) % m, 0);
    i = (i + 1) % m, ++da;
  };
  auto stepb = [&] {
    tri(firstb + j, first + i, firstb + (j + 1) % n, 1);
    j = (j + 1) % n, ++db;
  };
  auto bycost = [&] {
    if (s.cost((i + 1) % m, j) > s.cost(i, (j + 1) % n)) stepb();
    else stepa();
  };
  if (mode == 2) {
    // From match to match, the advances on both contours interleaved.
    std::vector<int> order;
    for (int q = 0; q < m; ++q) {
      const int a = (i0 + q) % m;
      if (matcha[a] >= 0) order.push_back(a);
    }
    const int k = static_cast<int>(order.size());
    for (int q = 0; q < k; ++q) {
      const int na = q + 1 < k ? wrapindex(order[q + 1] - order[q], m) : m - da;
      int nb = q + 1 < k ? wrapindex(matcha[order[q + 1]] - matcha[order[q]], n) : n - db;
      if (q + 1 < k && db + nb > n) nb = n - db;
      int sa = 0, sb = 0;
      while (sa < na || sb < nb) {
        if (sb >= nb || (sa < na && (sa + 0.5) * nb < (sb + 0.5) * na)) stepa(), ++sa;
        else stepb(), ++sb;
      }
    }
    while (da < m) stepa();
    while (db < n) stepb();
    return mode;
  }
  while (da < m || db < n) {
    if (da >= m) { stepb(); continue; }
    if (db >= n) { stepa(); continue; }
    if (mode == 0) {
      // The mutual matches anchor the strip: a point whose partner lies
      // ahead on the other contour waits for it there.
      const bool holda = matcha[i] >= 0 && wrapindex(matcha[i] - j0, n) > db;
      const bool holdb = matchb[j] >= 0 && wrapindex(matchb[j] - i0, m) > da;
      if (holda && !holdb) stepb();
      else if (holdb && !holda) stepa();
      else bycost();
      continue;
    }
    if (lb >= la) {
      int d = wrapindex(bestofa[i] - j, n);
      if (d > n / 2) d -= n;
      if (d < 0) stepa();
      else if (d > 0) stepb();
      else bycost();
    } else {
      int d = wrapindex(bestofb[j] - i, m);
      if (d > m / 2) d -= m;
      if (d < 0) stepb();
      else if (d > 0) stepa();
      else bycost();
    }
  }
  return mode;
}

void triangulateloft(float resolution, std::vector<zloftsection>* sections, int32_t* nvertices, int32_t* ntriangles,
                     std::vector<float>* vertices, std::vector<zlofttriangle>* triangles) {
  std::vector<zloftsection>& secs = *sections;
  const size_t count = secs.size();
  const double scale = std::exp(-2.0 * double(resolution)) * 0.1;
  for (zloftsection& s : secs) {
    const double len = closedlength(s.contour);
    if (len > kSame && std::isfinite(len)) {
      s.contour = resample(s.contour, scale * len);
      s.npoints = static_cast<int32_t>(s.contour.size() / 2);
    } else {
      s.contour.clear();
      s.npoints = 0;
    }
  }
  // A section without points keeps one vertex on the axis, where the
  // surface closes.
  int32_t nv = 0, nt = 0;
  for (size_t k = 0; k < count; ++k) {
    zloftsection& s = secs[k];
    s.firstvertex = nv;
    s.firsttriangle = nt;
    nv += std::max<int32_t>(s.npoints, 1);
    s.ntriangles = 0;
    if (k + 1 < count) {
      const int32_t next = secs[k + 1].npoints;
      s.ntriangles = next == 0 ? s.npoints : s.npoints + next;
    }
    nt += s.ntriangles;
  }
  vertices->assign(static_cast<size_t>(nv) * 3, 0.0f);
  triangles->assign(static_cast<size_t>(nt), zlofttriangle{});
  for (const zloftsection& s : secs) {
    float* v = vertices->data() + 3 * s.firstvertex;
    if (s.npoints == 0) {
      v[0] = v[1] = 0, v[2] = s.height;
      continue;
    }
    for (int32_t p = 0; p < s.npoints; ++p) v[3 * p] = s.contour[2 * p], v[3 * p + 1] = s.contour[2 * p + 1], v[3 * p + 2] = s.height;
  }
  std::vector<zlofttriangle> made;
  for (size_t k = 0; k + 1 < count; ++k) {
    const zloftsection& s = secs[k];
    const zloftsection& u = secs[k + 1];
    made.clear();
    if (s.npoints == 0 || u.npoints == 0) {
      // A fan between a contour and the axis point of its neighbour.
      const zloftsection& ring = s.npoints == 0 ? u : s;
      const int32_t axis = s.npoints == 0 ? s.firstvertex : u.firstvertex;
      for (int32_t p = 0; p < ring.npoints; ++p) {
        zlofttriangle t;
        const int32_t a = ring.firstvertex + p, b = ring.firstvertex + (p + 1) % ring.npoints;
        if (s.npoints == 0) t.v[0] = a, t.v[1] = axis, t.v[2] = b, t.upper = 1;
        else t.v[0] = axis, t.v[1] = a, t.v[2] = b;
        made.push_back(t);
      }
    } else {
      const std::vector<float> lower(vertices->begin() + 3 * s.firstvertex,
                                     vertices->begin() + 3 * (s.firstvertex + s.npoints));
      const std::vector<float> upper(vertices->begin() + 3 * u.firstvertex,
                                     vertices->begin() + 3 * (u.firstvertex + u.npoints));
      stripcontours(lower, upper, s.firstvertex, &made);
    }
    const size_t room = static_cast<size_t>(s.ntriangles);
    std::copy_n(made.begin(), std::min(room, made.size()), triangles->begin() + s.firsttriangle);
  }
  for (zloftsection& s : secs) std::vector<float>().swap(s.contour);
  *nvertices = nv;
  *ntriangles = nt;
}

void makemodelcell(zloftmodel* model, uint32_t colour) {
  if (model == nullptr) return;
  zloftcell cell;
  cell.points = model->vertices;
  for (const zlofttriangle& t : model->triangles)
    for (int32_t v : t.v) cell.indices.push_back(v);
  auto fan = [&](const zloftsection& s, bool bottom) {
    if (s.npoints <= 2) return;
    const int32_t c = cell.npoints();
    cell.points.insert(cell.points.end(), {0.0f, 0.0f, model->vertices[3 * s.firstvertex + 2]});
    for (int32_t p = 0; p < s.npoints; ++p) {
      const int32_t a = s.firstvertex + p, b = s.firstvertex + (p + 1) % s.npoints;
      if (bottom) cell.indices.insert(cell.indices.end(), {c, b, a});
      else cell.indices.insert(cell.indices.end(), {c, a, b});
    }
  };
  if (!model->sections.empty()) {
    fan(model->sections.front(), true);
    if (model->sections.size() > 1) fan(model->sections.back(), false);
  }
  const int32_t nt = cell.ntriangles();
  cell.starts.resize(static_cast<size_t>(nt) + 1);
  for (int32_t k = 0; k <= nt; ++k) cell.starts[k] = 3 * k;
  setmaterialfromcolour(&cell.material, colour, 0.0f);
  model->cells.clear();
  model->cells.push_back(std::move(cell));
}
