/*
 * Cuts a polygon given as one closed row of points into triangles, by index. splitpa finds where
 * the row goes out to a hole and comes back over the same points, and splitpolygon cuts from each
 * such hole to a vertex on its left, so that the parts no longer run round it. splittriangles then
 * halves each part by diagonals until three points remain. In mode 1 the parts are kept in a list
 * shared by the whole program instead, which handedpolygons returns. opencutins works earlier, on
 * item chains, and adds the vertices such cuts can end on.
 */
#include "core/fold/triangulate.h"

#include "core/mfg/loops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/fold/rangefault.h"
#include "core/lang/message.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr double kTol = 0.005;

struct pt {
  double x, y;
};

// Filled only in mode 1 and emptied at the start of the next mode 1 call, so a reference from
// handedpolygons shows the newest result and not a copy.
std::vector<std::vector<int32_t>> ghanded;

pt at(const zpolyjob* job, int32_t index) {
  return {job->points[2 * index], job->points[2 * index + 1]};
}

bool same(pt a, pt b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }

double dist(pt a, pt b) { return planardist(a.x - b.x, a.y - b.y); }

double segdist(pt p, pt a, pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  // A segment of no length is measured from its first point, which avoids dividing by zero.
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return dist(p, {a.x + t * dx, a.y + t * dy});
}

// The polygon of a cycle as points.
std::vector<pt> polygon(const zpolyjob* job, const std::vector<int32_t>& cycle) {
  std::vector<pt> p(cycle.size());
  for (size_t i = 0; i < cycle.size(); ++i) p[i] = at(job, cycle[i]);
  return p;
}

double boundarydistance(pt q, const std::vector<pt>& poly) {
  double best = 1e300;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) best = std::min(best, segdist(q, poly[i], poly[(i + 1) % n]));
  return best;
}

bool strictlyinside(pt q, const std::vector<pt>& poly) {
  bool in = false;
  const size_t n = poly.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const pt a = poly[i], b = poly[j];
    // The half-open comparison counts a vertex at the height of q once and skips level edges, so
    // the division below is never by zero. A cut-in walked out and back flips the result twice and
    // so has no effect.
    if ((a.y > q.y) != (b.y > q.y)) {
      const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (q.x < x) in = !in;
    }
  }
  return in;
}

// Inside or, within the tolerance of the boundary, on it.
bool insideortouching(pt q, const std::vector<pt>& poly, double tol) {
  if (boundarydistance(q, poly) <= tol) return true;
  return strictlyinside(q, poly);
}

bool intriangle(pt p, pt a, pt b, pt c) {
  auto side = [](pt u, pt v, pt w) { return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x); };
  const double d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
  // Mixed signs mean outside. The test works for both turning directions, and a point on an edge
  // counts as inside.
  const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

// A point inside the polygon: its centroid when that lies well inside (the
// splits then halve the polygon), else at a convex corner (the lowest
// vertex) the middle of its ear, or of the way to the nearest vertex inside
// the ear.
pt insidepoint(const std::vector<pt>& poly) {
  const size_t n = poly.size();
  {
    double a = 0, cx = 0, cy = 0;
    for (size_t i = 0; i < n; ++i) {
      const pt p = poly[i], q = poly[(i + 1) % n];
      const double w = p.x * q.y - q.x * p.y;
      a += w;
      cx += (p.x + q.x) * w;
      cy += (p.y + q.y) * w;
    }
    if (std::fabs(a) > 1e-9) {
      // a is twice the signed area, so the usual division by six areas becomes 3 * a. The sign
      // cancels, and either direction of the outline gives the same centroid.
      const pt c{cx / (3 * a), cy / (3 * a)};
      if (strictlyinside(c, poly) && boundarydistance(c, poly) > kTol) return c;
    }
  }
  size_t v = 0;
  for (size_t i = 1; i < n; ++i)
    if (poly[i].y < poly[v].y || (poly[i].y == poly[v].y && poly[i].x < poly[v].x)) v = i;
  const pt a = poly[(v + n - 1) % n], b = poly[v], c = poly[(v + 1) % n];
  double best = 1e300;
  const pt* nearest = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (i == v || i == (v + 1) % n || i == (v + n - 1) % n) continue;
    // Cut-ins repeat points, so a copy of one of the ear's corners may appear elsewhere in the
    // polygon. It must not be taken for a vertex inside the ear.
    if (same(poly[i], a) || same(poly[i], b) || same(poly[i], c)) continue;
    if (!intriangle(poly[i], a, b, c)) continue;
    const double d = dist(poly[i], b);
    if (d < best) {
      best = d;
      nearest = &poly[i];
    }
  }
  if (nearest != nullptr) return {(b.x + nearest->x) / 2, (b.y + nearest->y) / 2};
  return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}

// Where segments p1-p2 and q1-q2 cross (parameters along each), if they do.
bool crossing(pt p1, pt p2, pt q1, pt q2, double* s, double* t) {
  const double rx = p2.x - p1.x, ry = p2.y - p1.y, sx = q2.x - q1.x, sy = q2.y - q1.y;
  const double den = rx * sy - ry * sx;
  // Parallel segments never cross here, even when they overlap, and s and t are then left unset.
  if (std::fabs(den) < 1e-12) return false;
  const double qx = q1.x - p1.x, qy = q1.y - p1.y;
  *s = (qx * sy - qy * sx) / den;
  *t = (qx * ry - qy * rx) / den;
  return *s >= -1e-9 && *s <= 1 + 1e-9 && *t >= -1e-9 && *t <= 1 + 1e-9;
}

// Tests whether the segment from vertex ia to vertex ib can split the polygon. Each edge it meets
// is judged by where the meeting point lies, and then the middle of the segment must lie inside.
// tol matters only for a middle that lies along the boundary.
bool diagonalok(const std::vector<pt>& poly, int ia, double tol, int ib) {
  const pt a = poly[ia], b = poly[ib];
  const double len = dist(a, b);
  const size_t n = poly.size();
  auto judge = [&](pt x, pt q1, pt q2) {
    const double da = dist(x, a), db = dist(x, b);
    // A meeting point more than 0.012 from both ends spoils the diagonal. Between 0.004 and 0.012
    // from an end it does so only if the edge crosses at more than about 6 degrees; nearer than
    // that it is taken as the end itself.
    bool fails = da > 0.012 && db > 0.012;
    if (!fails && da > 0.004 && db > 0.004) {
      const double ql = dist(q1, q2);
      if (len > 0 && ql > 0) {
        const double sine = std::fabs((b.x - a.x) * (q2.y - q1.y) - (b.y - a.y) * (q2.x - q1.x)) / (len * ql);
        fails = sine > 0.1;
      }
    }
    if (!fails) return true;
    // An edge that starts or ends at one of the diagonal's ends is forgiven, including edges at a
    // repeated copy of that point.
    return same(q1, a) || same(q2, a) || same(q1, b) || same(q2, b);
  };
  const double l2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
  for (size_t i = 0; i < n; ++i) {
    const pt q1 = poly[i], q2 = poly[(i + 1) % n];
    double s = 0, t = 0;
    if (crossing(a, b, q1, q2, &s, &t)) {
      if (!judge({a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)}, q1, q2)) return false;
      continue;
    }
    // An edge that only comes within the tolerance of the segment meets it
    // where its nearer end lies: a diagonal grazing a corner leaves a sliver.
    for (const pt q : {q1, q2}) {
      if (l2 <= 0 || segdist(q, a, b) > kTol) continue;
      const double u = std::clamp(((q.x - a.x) * (b.x - a.x) + (q.y - a.y) * (b.y - a.y)) / l2, 0.0, 1.0);
      if (!judge({a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)}, q1, q2)) return false;
    }
  }
  const pt mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  // Without any crossing the diagonal can still run wholly outside, across a notch, so its middle
  // is tested as well.
  if (boundarydistance(mid, poly) <= kTol) return insideortouching(mid, poly, tol);
  return strictlyinside(mid, poly);
}

// The segment's pieces between its crossings with the boundary, each
// inside or not by its middle: the part inside must be all of it but 0.01;
// a segment almost wholly on the boundary is judged by its midpoint.
bool diagonalinside(const std::vector<pt>& poly, int ia, int ib) {
  const pt a = poly[ia], b = poly[ib];
  const size_t n = poly.size();
  std::vector<double> cuts{0.0, 1.0};
  for (size_t i = 0; i < n; ++i) {
    double s = 0, t = 0;
    if (crossing(a, b, poly[i], poly[(i + 1) % n], &s, &t)) cuts.push_back(std::clamp(s, 0.0, 1.0));
  }
  std::sort(cuts.begin(), cuts.end());
  const double length = dist(a, b);
  double inside = 0.0;
  for (size_t k = 1; k < cuts.size(); ++k) {
    const double piece = (cuts[k] - cuts[k - 1]) * length;
    // Crossings at a shared vertex give equal cuts, and the empty pieces between them are skipped.
    if (piece <= 0.0) continue;
    const double m = (cuts[k] + cuts[k - 1]) / 2;
    const pt q{a.x + m * (b.x - a.x), a.y + m * (b.y - a.y)};
    if (boundarydistance(q, poly) > 1e-6 && strictlyinside(q, poly)) inside += piece;
  }
  if (inside < 0.01) return insideortouching({(a.x + b.x) / 2, (a.y + b.y) / 2}, poly, kTol);
  return inside >= length - 0.01;
}

// Picks the vertex that a diagonal from a should aim at: roughly straight ahead through the inside
// point and not far off. If no vertex lies ahead, the one half way round the cycle is returned.
// The caller still has to test the diagonal.
int oppositevertex(const std::vector<pt>& poly, pt inside, int a) {
  const int n = static_cast<int>(poly.size());
  int best = (a + n / 2) % n;
  pt i = inside;
  const pt pa = poly[a];
  // Along the bisector of the corner at a when the inside point lies ahead.
  const pt prev = poly[(a + n - 1) % n], next = poly[(a + 1) % n];
  double ux = prev.x - pa.x, uy = prev.y - pa.y, vx = next.x - pa.x, vy = next.y - pa.y;
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (lu > 0 && lv > 0) {
    // The sum of the unit vectors to both neighbours bisects the corner. On a straight corner they
    // cancel, and at a reflex one the sum points away from the inside, so in those cases the
    // inside point may stay as it was.
    double bx = ux / lu + vx / lv, by = uy / lu + vy / lv;
    const double lb = std::hypot(bx, by);
    if (lb > 1e-9) {
      bx /= lb;
      by /= lb;
      const double ahead = (i.x - pa.x) * bx + (i.y - pa.y) * by;
      const pt proj{pa.x + ahead * bx, pa.y + ahead * by};
      if (ahead > kTol && insideortouching(proj, poly, kTol)) i = proj;
    }
  }
  double dx = i.x - pa.x, dy = i.y - pa.y;
  const double l = dist(i, pa);
  if (l <= kTol) {
    dx = dy = 0;
  } else {
    const double h = std::hypot(i.x - pa.x, i.y - pa.y);
    dx = (i.x - pa.x) / h;
    dy = (i.y - pa.y) / h;
  }
  double bestscore = 1e300;
  for (int v = 0; v < n; ++v) {
    const double ahead = (poly[v].x - i.x) * dx + (poly[v].y - i.y) * dy;
    const double side = std::fabs((poly[v].x - i.x) * dy - (poly[v].y - i.y) * dx);
    if (!(ahead > kTol) || !(ahead < bestscore)) continue;
    // Sideways distance counts double, and eight times when it exceeds the distance ahead. A
    // vertex 10 ahead and 1 aside scores 12, while one 4 ahead and 5 aside scores 44, so the first
    // wins though it is farther.
    double score = ahead + 2 * side;
    if (ahead < side) score += 6 * side;
    if (score < bestscore) {
      bestscore = score;
      best = v;
    }
  }
  return best;
}

// Whether an edge wholly to the left of h cuts the way from a to h. As h is its hole's leftmost
// point, the hole's own edges are passed over, and meetings at either end of the way do not count.
bool crossesleft(const zpolyjob* job, pt a, pt h, const std::vector<int32_t>& cycle) {
  const size_t n = cycle.size();
  const double ylo = std::min(a.y, h.y), yhi = std::max(a.y, h.y);
  for (size_t i = 0; i < n; ++i) {
    const pt q1 = at(job, cycle[i]), q2 = at(job, cycle[(i + 1) % n]);
    if (!(q1.x < h.x && q2.x < h.x)) continue;
    if (std::max(q1.y, q2.y) < ylo || std::min(q1.y, q2.y) > yhi) continue;
    double s = 0, t = 0;
    if (!crossing(a, h, q1, q2, &s, &t)) continue;
    const pt x{a.x + s * (h.x - a.x), a.y + s * (h.y - a.y)};
    if (dist(x, a) > kTol && dist(x, h) > kTol) return true;
  }
  return false;
}

void addtriangle(zpolyjob* job, int32_t a, int32_t b, int32_t c) {
  job->triangles.push_back(a);
  job->triangles.push_back(b);
  job->triangles.push_back(c);
}

// One cycle split by its diagonal into two, or finished as a triangle.
struct pending {
  std::vector<int32_t> cycle;
  int depth;
};

void splitone(zpolyjob* job, std::vector<int32_t>& cycle, std::vector<pending>* out, int depth) {
  const int n = static_cast<int>(cycle.size());
  if (n == 3) {
    addtriangle(job, cycle[0], cycle[1], cycle[2]);
    return;
  }
  limitcheck(n > 3, "splittr1");
  const std::vector<pt> poly = polygon(job, cycle);
  const pt inside = insidepoint(poly);
  int a = -1;
  double best = 1e300;
  for (int i = 0; i < n; ++i) {
    // In mode 2 a point that occurs twice in the cycle may not carry a diagonal, neither here nor
    // as the far end in farfor.
    if (job->mode == 2 && hastwin(job, cycle, i)) continue;
    const double d = dist(poly[i], inside);
    if (d < best) {
      best = d;
      a = i;
    }
  }
  int far = -1;
  if (job->mode == 2) {
    auto farfor = [&](int s) {
      int pick = -1;
      double low = 1e300;
      const pt ps = poly[s], pp = poly[(s + n - 1) % n], pn = poly[(s + 1) % n];
      for (int j = 0; j < n; ++j) {
        if (j == s || j == (s + 1) % n || j == (s + n - 1) % n) continue;
        if (dist(poly[j], ps) <= kTol || dist(poly[j], pp) <= kTol || dist(poly[j], pn) <= kTol) continue;
        if (hastwin(job, cycle, j)) continue;
        const double path = boundarypath(job, cycle, s, j);
        // The straight distance over the shorter way round favours necks. Two vertices 2 apart
        // with 20 of boundary between them score 0.1, and two that are 10 apart over the same 20
        // score 0.5, so the first pair is cut. The costly inside test runs only for a better
        // score.
        const double score = path > 0 ? dist(ps, poly[j]) / path : 1e300;
        if (score < low && diagonalinside(poly, s, j)) {
          low = score;
          pick = j;
        }
      }
      return pick;
    };
    if (a >= 0) far = farfor(a);
    for (int s = 0; far < 0 && s < n; ++s) {
      far = farfor(s);
      if (far >= 0) a = s;
    }
    // In mode 2 a cycle without any usable pair ends here and adds no triangles.
    if (far < 0) return;
  } else {
    if (a < 0) a = 0;
    far = oppositevertex(poly, inside, a);
  }
  int v = -1, w = -1;
  auto apart = [n](int e, int k) {
    // At least two steps apart both ways round, so that each part keeps three points or more.
    const int d = ((k - e) % n + n) % n;
    return d >= 2 && n - d >= 2;
  };
  for (double tol : {0.01, 0.004}) {
    // The search starts at the preferred pair and moves on round the cycle from there, first the
    // far end and then the near one, taking the first diagonal that passes.
    for (int dw = 0; dw < n && v < 0; ++dw) {
      const int e = (a + dw) % n;
      for (int di = 0; di < n; ++di) {
        const int k = (far + di) % n;
        if (!apart(e, k)) continue;
        if (diagonalok(poly, e, tol, k)) {
          v = e;
          w = k;
          break;
        }
      }
    }
    if (v >= 0) break;
  }
  if (v > w) std::swap(v, w);
  // With no diagonal found, the corner at index 1 is cut off regardless, so the work always ends.
  // A cycle 0 1 2 3 4 becomes 0 1 2 and 0 2 3 4.
  if (v < 0 || w - v + 1 < 3 || n - (w - v) + 1 < 3) {
    v = 0;
    w = 2;
  }
  limitcheck(v != w, "splittrb");
  // Both parts keep the direction of the cycle and share the two ends of the diagonal. With n = 8,
  // v = 0 and w = 2 they have 3 and 7 points, two more in sum than before.
  pending first{std::vector<int32_t>(cycle.begin() + v, cycle.begin() + w + 1), depth + 1};
  pending second{{}, depth + 1};
  second.cycle.assign(cycle.begin(), cycle.begin() + v + 1);
  second.cycle.insert(second.cycle.end(), cycle.begin() + w, cycle.end());
  // The second is handled after the first: pushed first onto the stack.
  out->push_back(std::move(second));
  out->push_back(std::move(first));
}

}  // namespace

double planardist(double dx, double dy) {
  dx = std::fabs(dx);
  dy = std::fabs(dy);
  const double big = std::max(dx, dy), small = std::min(dx, dy);
  // When one leg is negligible the longer one is returned as it is, so lengths along an axis stay
  // exact and two equal points give 0.
  if (small <= 1e-6 * (big + 0.005)) return big;
  return std::sqrt(dx * dx + dy * dy);
}

const std::vector<std::vector<int32_t>>& handedpolygons() { return ghanded; }

// Whether another position of the cycle lies on the same point within the tolerance, as both ends
// of a cut-in do. Points are compared by place, not by index.
bool hastwin(const zpolyjob* job, const std::vector<int32_t>& cycle, int position) {
  const pt p = at(job, cycle[position]);
  for (size_t i = 0; i < cycle.size(); ++i)
    if (static_cast<int>(i) != position && same(at(job, cycle[i]), p)) return true;
  return false;
}

// The length along the boundary between two positions, the shorter way round. With 20 in total and
// 15 from a to b, the result is 5. The order of a and b does not matter.
double boundarypath(const zpolyjob* job, const std::vector<int32_t>& cycle, int a, int b) {
  const int n = static_cast<int>(cycle.size());
  double one = 0.0, total = 0.0;
  for (int i = 0; i < n; ++i) {
    const double l = dist(at(job, cycle[i]), at(job, cycle[(i + 1) % n]));
    total += l;
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (i >= lo && i < hi) one += l;
  }
  return std::min(one, total - one);
}

// Outside mode 2 a cycle of n points gives n - 2 triangles, because each split leaves that sum
// unchanged: 6 points cut into 4 and 4 give 2 + 2.
void splittriangles(zpolyjob* job, const std::vector<int32_t>& cycle, int depth) {
  // Worked from a stack of its own: deep splits of long outlines must not
  // run the call stack out.
  std::vector<pending> stack;
  stack.push_back({cycle, depth});
  while (!stack.empty()) {
    pending p = std::move(stack.back());
    stack.pop_back();
    splitone(job, p.cycle, &stack, p.depth);
  }
}

// Each pair holds two positions in the cycle that lie on the same point, with a hole visited
// between them. Every split uses up one pair and creates none, so the work runs out.
void splitpolygon(zpolyjob* job, std::vector<int32_t> cycle, std::vector<std::pair<int32_t, int32_t>> pairs,
                  int depth) {
  struct part {
    std::vector<int32_t> cycle;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int depth;
  };
  std::vector<part> work;
  work.push_back({std::move(cycle), std::move(pairs), depth});
  while (!work.empty()) {
    part p = std::move(work.back());
    work.pop_back();
    const int n = static_cast<int>(p.cycle.size());
    bool split = false;
    if (!p.pairs.empty()) {
      // Pairs come in order of their start, so stepping on while the next one ends earlier leads
      // to a nested pair. From (2, 20) and (5, 12) the second is used first.
      size_t use = 0;
      while (use + 1 < p.pairs.size() && p.pairs[use + 1].second < p.pairs[use].second) ++use;
      const auto [ks, ke] = p.pairs[use];
      int hpos = -1;
      // The hole's leftmost point, looked for strictly between the two ends of the pair.
      for (int i = ks + 1; i < ke; ++i)
        if (hpos < 0 || at(job, p.cycle[i]).x < at(job, p.cycle[hpos]).x) hpos = i;
      int bpos = -1;
      if (hpos >= 0) {
        const pt h = at(job, p.cycle[hpos]);
        // Looks left of the hole for a vertex at nearly the same height, taking the rightmost one
        // in a band that widens from 0.01 to 1.013, 2.3 and so on. In narrow bands only the winner
        // is tested for crossings; from 50 up each candidate is, so that a blocked one cannot hide
        // one that is free.
        for (double c = 0.01; c < 160.0 && bpos < 0; c = 1.3 * c + 1) {
          double bestx = -1e300;
          int cand = -1;
          for (int i = 0; i < n; ++i) {
            if (i > ks && i < ke) continue;
            const pt q = at(job, p.cycle[i]);
            if (!(std::fabs(q.y - h.y) <= c) || !(q.x < h.x)) continue;
            if (c >= 50.0 && crossesleft(job, q, h, p.cycle)) continue;
            if (q.x > bestx) {
              bestx = q.x;
              cand = i;
            }
          }
          if (cand >= 0 && !crossesleft(job, at(job, p.cycle[cand]), h, p.cycle)) bpos = cand;
        }
      }
      if (bpos >= 0) {
        const int lo = std::min(hpos, bpos), hi = std::max(hpos, bpos);
        std::vector<int32_t> one(p.cycle.begin() + lo, p.cycle.begin() + hi + 1);
        std::vector<int32_t> two(p.cycle.begin(), p.cycle.begin() + lo + 1);
        two.insert(two.end(), p.cycle.begin() + hi, p.cycle.end());
        if (one.size() > 2 && two.size() > 2) {
          part a{std::move(one), {}, p.depth + 1}, b{std::move(two), {}, p.depth + 1};
          for (size_t k = 0; k < p.pairs.size(); ++k) {
            if (k == use) continue;
            const auto [s, e] = p.pairs[k];
            if (s <= ke) continue;
            // A pair moves to a part only if both its ends fall there, and its positions are
            // renumbered. With lo = 3 and hi = 8 the second part keeps 0 to 3, and old positions 8
            // and 9 become 4 and 5.
            if (s >= lo && e <= hi) {
              a.pairs.push_back({s - lo, e - lo});
            } else if ((s <= lo || s >= hi) && (e <= lo || e >= hi)) {
              auto map = [&](int x) { return x <= lo ? x : x - (hi - lo) + 1; };
              b.pairs.push_back({map(s), map(e)});
            }
          }
          work.push_back(std::move(b));
          work.push_back(std::move(a));
          split = true;
        }
      }
    }
    if (split) continue;
    // A part also arrives here when no way to the left was found. It is then passed on whole, with
    // its cut-ins still in the cycle.
    if (job->mode == 1) {
      ghanded.push_back(p.cycle);
    } else {
      splittriangles(job, p.cycle, p.depth);
    }
  }
}

// Returns indices into the points, three for each triangle, in a block from malloc that the caller
// has to free. The block has room for at least one index, even with no triangles. Mode 1 yields
// none, as its result is the handed polygons.
int32_t* splitpa(const float* points, int32_t count, int32_t mode, int32_t* ntriangles) {
  *ntriangles = 0;
  limitcheck(points != nullptr && count >= 3, "splitpa");
  for (int32_t i = 0; i < 2 * count; ++i) limitcheck(std::isfinite(points[i]), "splitpa");
  zpolyjob job;
  job.points = points;
  job.count = count;
  job.mode = mode;
  if (mode == 1) ghanded.clear();
  std::vector<int32_t> cycle(count);
  for (int32_t i = 0; i < count; ++i) cycle[i] = i;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (mode != 2) {
    auto p = [&](int i) { return at(&job, i); };
    // Points that coincide are found through the points sorted by x: only
    // those within the tolerance in x need the full test.
    std::vector<int32_t> byx(count);
    for (int32_t i = 0; i < count; ++i) byx[i] = i;
    std::sort(byx.begin(), byx.end(), [&](int32_t a, int32_t b) { return p(a).x < p(b).x || (p(a).x == p(b).x && a < b); });
    std::vector<int32_t> matches;
    for (int k = 0; k < count; ++k) {
      const double x = p(k).x;
      auto lo = std::lower_bound(byx.begin(), byx.end(), x - kTol, [&](int32_t a, double v) { return p(a).x < v; });
      matches.clear();
      for (auto it = lo; it != byx.end() && p(*it).x <= x + kTol; ++it)
        if (*it > k && same(p(k), p(*it))) matches.push_back(*it);
      // Back to index order, so the pairs are stored by rising start and then by rising end, which
      // splitpolygon relies on when it looks for a nested one.
      std::sort(matches.begin(), matches.end());
      for (const int j : matches) {
        // The run from k to j counts as a hole visit only with a level step longer than 0.04 that
        // is walked out and back. In the first case the step lies inside the run, at k + 1 and j -
        // 1; in the second it lies just outside, at k - 1 and j + 1.
        const bool a = j > k + 3 && same(p(k + 1), p(j - 1)) && std::fabs(p(k + 1).y - p(k).y) < kTol &&
                       p(k + 1).x < p(k).x - 0.04;
        const bool b = k >= 1 && j < count - 1 && same(p(k - 1), p(j + 1)) &&
                       std::fabs(p(k - 1).y - p(k).y) < kTol && p(k - 1).x > p(k).x + 0.04;
        if (!a && !b) continue;
        if (j == k + 2) break;
        pairs.push_back({k, j});
      }
    }
  }
  splitpolygon(&job, cycle, pairs, 0);
  *ntriangles = job.ntriangles();
  const size_t bytes = std::max<size_t>(1, job.triangles.size()) * sizeof(int32_t);
  auto* out = static_cast<int32_t*>(std::malloc(bytes));
  if (!job.triangles.empty()) std::memcpy(out, job.triangles.data(), job.triangles.size() * sizeof(int32_t));
  return out;
}

// Splits the item that lies level with the leftmost point of each hole on its left, so that a
// vertex stands there. splitpolygon's narrowest band looks for just such a vertex. The chain's
// head never changes, because new items go in after existing ones.
void opencutins(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // The extent, so that an arc bulging out to the left counts by its bulge.
  zsize_tag box{};
  itemlistextent(*chain, &box);
  const double minx = box.xmin;
  for (zitem* s = *chain; s != nullptr; s = s->next) {
    if (s->type != ITEM_LINE || asline(s)->typecode != 99) continue;
    const zgeomline& gs = asline(s)->geom;
    // The way back from the hole is the first later line of the same type code that starts where
    // this one ends. The items between the two are the hole.
    zitem* close = nullptr;
    for (zitem* t = s->next; t != nullptr; t = t->next) {
      if (t->type != ITEM_LINE || asline(t)->typecode != 99) continue;
      const zgeomline& gt = asline(t)->geom;
      if (same({gt.startx, gt.starty}, {gs.endx, gs.endy})) {
        close = t;
        break;
      }
    }
    if (close == nullptr) continue;
    pt leftmost{1e300, 0};
    for (zitem* h = s->next; h != close; h = h->next) {
      if (h->type != ITEM_LINE) continue;
      const zgeomline& g = asline(h)->geom;
      if (g.endx < leftmost.x) leftmost = {g.endx, g.endy};
    }
    // No line item lay between the two, so there is no point to look left from.
    if (leftmost.x > 1e299) continue;
    zitem* hit = nullptr;
    double hitx = -1e300;
    // The horizontal from the hole's leftmost point out to the left of
    // the chain, for the arcs that cross it.
    zlineitem* ray = newlinexy(static_cast<float>(minx - 1.0), static_cast<float>(leftmost.y),
                               static_cast<float>(leftmost.x), static_cast<float>(leftmost.y));
    auto consider = [&](zitem* it, double x) {
      // The nearest crossing to the left of the hole wins, whichever scan finds it.
      if (x > hitx && x < leftmost.x && x > minx - 1.0) {
        hitx = x;
        hit = it;
      }
    };
    auto scan = [&](zitem* from, zitem* to) {
      for (zitem* it = from; it != to && it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        const zgeomline& g = asline(it)->geom;
        // Only items that run downward past the height count. One that merely starts or ends there
        // is passed over, so the division below is never by zero.
        if (!(g.starty > leftmost.y && g.endy < leftmost.y)) continue;
        if (g.radius > 0.0f) {
          int16_t count = 0;
          intentry hits[kMaxIntEntries];
          intitems(ray, it, static_cast<float>(kTol), &count, hits);
          for (int k = 0; k < count; ++k) consider(it, hits[k].x);
          continue;
        }
        // For a line from (2, 10) to (0, 0) and a height of 4, t is 0.6 and the crossing lies at x
        // = 0.8.
        const double t = (leftmost.y - g.starty) / (static_cast<double>(g.endy) - g.starty);
        consider(it, g.startx + t * (static_cast<double>(g.endx) - g.startx));
      }
    };
    // Items before the way in and after the way back are scanned; the hole's own items are left
    // out.
    scan(*chain, s);
    scan(close->next, nullptr);
    zitem* r = ray;
    ideleteitem_impl(&r);
    clearmsg();
    if (hit == nullptr) continue;
    zlineitem* l = asline(hit);
    const pt cross{hitx, leftmost.y};
    // A crossing at an end of the item already has its vertex, and splitting there would leave a
    // piece of almost no length.
    if (dist(cross, {l->geom.startx, l->geom.starty}) <= kTol || dist(cross, {l->geom.endx, l->geom.endy}) <= kTol)
      continue;
    // The found item keeps the first half and the copy takes the second. Linking the copy directly
    // behind it keeps the chain in walking order.
    zitem* copy = icopyitem_impl(hit);
    zlineitem* c = asline(copy);
    if (l->geom.radius > 0.0f) {
      // Both halves stay on the circle, each with its share of the sweep.
      const zcoord_tag at{static_cast<float>(cross.x), static_cast<float>(cross.y)};
      setitemend(1, &at, hit);
      setitemend(2, &at, copy);
    } else {
      l->geom.endx = c->geom.startx = static_cast<float>(cross.x);
      l->geom.endy = c->geom.starty = static_cast<float>(cross.y);
      calcitemlength(l);
      calcitemlength(c);
    }
    copy->next = hit->next;
    hit->next = copy;
  }
}

void opencutinloops(zholesec* loops) {
  // Loops of class 3, loops with a tree and loops without items are left as they are.
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->cls != 3 && l->tree == nullptr && l->items != nullptr) opencutins(&l->items);
}
