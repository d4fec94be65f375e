/*
 * Turns flat bend points into posed 3D ones and fits the posed bends of a face to one another.
 * posebend lays a fold's middle segment flat and walks outwards from it, solving each vertex so
 * that its four flat sectors still close, and stores positions and side normals in the points.
 * Those points are the shared state: bendtransform fits two folds through them, copylinkedbends
 * hands them to mate folds, and bendfoldangle measures a corner on them at a trial angle. A fold
 * must therefore be posed before another is fitted to it.
 */
#include "core/fold/bendpose.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/fold/bendpoints.h"
#include "core/fold/closures.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/geom/points.h"

namespace {

using namespace vec3;

constexpr float kPi = 3.14159265f;

float cross2(const float* u, const float* v) { return u[0] * v[1] - u[1] * v[0]; }
float dot2(const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1]; }

// Unit flat direction from a to b, zero for points within 0.005.
void dir2(const zbendpoint& a, const zbendpoint& b, float* out) {
  zcoord_tag u{0, 0};
  float l = 0;
  unitvecdist({a.x, a.y}, {b.x, b.y}, &u, &l);
  // Written as a negated comparison so that a length that is not a number also gives the zero
  // direction.
  if (!(l >= 0.005f)) u = {0, 0};
  out[0] = u.x;
  out[1] = u.y;
}

zpt3 pos3(const zbendpoint& p) { return {p.p3[0], p.p3[1], p.p3[2]}; }
void setpos3(zbendpoint* p, zpt3 v) {
  p->p3[0] = v.x;
  p->p3[1] = v.y;
  p->p3[2] = v.z;
}
zpt3 get3(const float* v) { return {v[0], v[1], v[2]}; }
void set3(float* v, zpt3 a) {
  v[0] = a.x;
  v[1] = a.y;
  v[2] = a.z;
}
// Unit 3D direction from a to b, as it is when shorter than 1e-6.
zpt3 dir3(const zbendpoint& a, const zbendpoint& b) { return unitover(sub(pos3(b), pos3(a)), 1e-6f); }

float wrap2pi(float a) { return a < 0 ? a + 6.2831855f : a; }

// The walk of one pass: from the posed vertex c (whose neighbour p is posed
// too) along the line to its end, one vertex per step.
struct zposewalk {
  bool sideone;   // the side order of the pass: side 1 is ruling a
  float theta0;
};

// These accessors swap the two sides, because left and right change places when the line is walked
// the other way; one walk then serves both directions.
const float* na2(const zbendpoint& p, bool s1) { return s1 ? p.n1 : p.n2; }
const float* nb2(const zbendpoint& p, bool s1) { return s1 ? p.n2 : p.n1; }
float* na3(zbendpoint& p, bool s1) { return s1 ? p.n13 : p.n23; }

// The next vertex's 3D normals from the current one's, along the outgoing
// crease direction o (flat direction d).
void transfernormals(const zbendpoint& c, zbendpoint* v, const float* d, zpt3 o) {
  // The next flat normal is written as alpha times the crease plus beta times the current normal,
  // and the same mix is applied in 3D, which holds because the facet between two rulings is flat.
  // With d (1, 0), nc (0, 1) and nv (0.6, 0.8), alpha is 0.6 and beta 0.8. A normal parallel to
  // the crease gives det 0 and is carried over unchanged.
  for (int side = 0; side < 2; ++side) {
    const float* nc = side == 0 ? c.n1 : c.n2;
    const float* nv = side == 0 ? v->n1 : v->n2;
    const float* nc3 = side == 0 ? c.n13 : c.n23;
    const float det = d[0] * nc[1] - d[1] * nc[0];
    float alpha = 0, beta = 1;
    if (det != 0) {
      alpha = (nv[0] * nc[1] - nv[1] * nc[0]) / det;
      beta = (d[0] * nv[1] - d[1] * nv[0]) / det;
    }
    zpt3 r = unitover(add(mul(o, alpha), mul(get3(nc3), beta)));
    set3(side == 0 ? v->n13 : v->n23, r);
  }
}

// Each step reads the position and normals of the current vertex and writes those of the next, so
// vertex c must be fully posed on entry. firstprev supplies the vertex behind c when it lies in
// another row.
void walk(zbendpoint* pts, int c, int p, int step, int last, const zposewalk& w, zbendpoint* firstprev) {
  float theta = w.theta0;
  zbendpoint* prev = firstprev != nullptr ? firstprev : &pts[p];
  while (c != last) {
    zbendpoint& cur = pts[c];
    zbendpoint& next = pts[c + step];
    float d[2], dp[2];
    dir2(cur, next, d);
    dir2(cur, *prev, dp);
    const float* ra = na2(cur, w.sideone);
    const float* rb = nb2(cur, w.sideone);
    // The four flat sectors in order round the vertex: back edge to ruling a, a to the forward
    // edge, forward edge to ruling b, b to the back edge. solvebendvertex relies on this order.
    const float cs[4] = {dot2(ra, dp), dot2(ra, d), dot2(rb, d), dot2(rb, dp)};
    const float sn[4] = {cross2(dp, ra), cross2(ra, d), cross2(d, rb), cross2(rb, dp)};
    // Pulls the angle back towards the fold's own so that it does not drift along the line. The
    // pull fades to nothing at pi: with theta0 1.5 and theta 1.0, s is about 0.46 and theta
    // becomes about 1.23.
    const float k = w.theta0 >= 0 ? (kPi - theta) / kPi : (theta + kPi) / kPi;
    const float s = k * k;
    theta = (1 - s) * theta + s * w.theta0;
    float rec[4] = {theta, 0, 0, 0};
    // The result can be ignored: when there is no solution the record holds flat rulings and the
    // unchanged crease angle, and the walk goes straight on.
    solvebendvertex(sn, cs, rec);
    const zpt3 e = dir3(cur, *prev);
    const zpt3 o = foldruling(e, get3(na3(cur, w.sideone)), ra, d, rec[1]);
    transfernormals(cur, &next, d, o);
    // Stepping by the flat distance keeps the crease segments at their flat length in 3D.
    const float flat = pointdistance({cur.x, cur.y}, {next.x, next.y});
    setpos3(&next, add(pos3(cur), mul(o, flat)));
    theta = rec[2];
    prev = &cur;
    c += step;
  }
}

}  // namespace

// Returns the 3D direction of the flat direction d2, hinged about a, whose flat direction is d1,
// at the angle theta from the side that u lies on. With u (0, -1, 0), a (1, 0, 0), d1 (1, 0) and
// d2 (0, 1), theta pi gives (0, 1, 0), the flat sheet, and theta 0 gives (0, -1, 0), folded back
// onto u.
zpt3 foldruling(zpt3 u, zpt3 a, const float d1[2], const float d2[2], float theta) {
  const zpt3 n1 = unitover(cross(u, a));
  const zpt3 n2 = unitover(cross(n1, a));
  const zpt3 w = add(mul(a, dot2(d1, d2)), mul(n2, d1[1] * d2[0] - d1[0] * d2[1]));
  // Rodrigues about a by -theta, taken as (pi - theta) - pi so that the
  // stored flat angle (pi as a float) turns by exactly a half turn.
  const float delta = kPi - theta;
  const float c = -std::cos(delta), s = -std::sin(delta);
  return add(add(mul(w, c), mul(cross(a, w), s)), mul(a, dot(a, w) * (1 - c)));
}

// Treats the four sectors as a spherical quadrilateral and splits it along the arc between the two
// rulings. From the back crease's angle in record[0] it finds the angles at ruling a, the forward
// crease and ruling b, in record[1] to record[3]. The defaults are written first, so they stand on
// each return of 0.
int solvebendvertex(const float S[4], const float C[4], float record[4]) {
  const float theta = record[0];
  record[1] = kPi;
  record[2] = theta;
  record[3] = kPi;
  const float c = C[0] * C[3] + S[0] * S[3] * std::cos(theta);
  const float s = 1 - c * c > 0 ? std::sqrt(1 - c * c) : 0.0f;
  const float cosphi = (c - C[1] * C[2]) / (S[1] * S[2]);
  // A zero sine above yields infinity or not-a-number, which this negated comparison rejects too;
  // the small excess over 1 allows for rounding.
  if (!(std::fabs(cosphi) <= 1.00005f)) return 0;
  float u, v;
  bool degenerate = false;
  if (s >= 1e-5f) {
    u = (C[1] - C[2] * c) / (S[2] * s);
    v = (C[2] - C[1] * c) / (S[1] * s);
  } else if (std::fabs(C[1] - C[2]) < 1e-5f || std::fabs(C[1] + C[2]) < 1e-5f) {
    u = v = 0;
    degenerate = true;
  } else {
    return 0;
  }
  if (!(std::fabs(u) <= 1.00005f) || !(std::fabs(v) <= 1.00005f)) return 0;
  const float betaa = safeacos(v), betab = safeacos(u);
  // The vertex is set up with the back crease along x, ruling a in the xy plane and ruling b
  // turned out of it by theta.
  const zpt3 x{1, 0, 0};
  const zpt3 ra{C[0], S[0], 0};
  const zpt3 rb{C[3], S[3] * std::cos(theta), S[3] * std::sin(theta)};
  const zpt3 ba = cross(rb, ra);
  const float gammaa = safeacos(dot(unitover(cross(ra, x)), unitover(cross(ra, rb))));
  const float gammab = safeacos(dot(unitover(ba), unitover(cross(rb, x))));
  const float phi = safeacosmin(cosphi);
  // With the rulings in line, or the crease flat or fully closed, the triangle planes are not
  // defined well enough, so the defaults stay.
  if (len(ba) < 0.001f || std::fabs(std::sin(theta)) < 0.001f) return 0;
  const float thetaw = wrap2pi(theta);
  float best = 2000;
  // Each of the two triangles can lie on either side of the shared arc, which makes four
  // candidates. The one nearest to flat rulings and an unchanged crease angle wins, so the pose
  // stays continuous from vertex to vertex.
  for (int k = 0; k < 4; ++k) {
    const float s1 = k < 2 ? 1.0f : -1.0f, s2 = k % 2 == 0 ? 1.0f : -1.0f;
    const float aa = wrap2pi(s1 * gammaa + s2 * betaa);
    const float ao = wrap2pi(s2 * phi);
    const float ab = wrap2pi(s1 * gammab + s2 * betab);
    const float score = std::fabs(aa - kPi) + std::fabs(ao - thetaw) + std::fabs(ab - kPi);
    if (score < best) {
      best = score;
      record[1] = aa;
      record[2] = ao;
      record[3] = ab;
    }
  }
  if (degenerate) record[1] = record[3] = kPi;
  return 1;
}

// Writes the 3D positions and side normals of rows 0 and 1 in a frame of the fold's own, where the
// middle segment keeps its flat coordinates at z 0. Folds that return early keep the data they
// had.
void posebend(zfolddesign* design, zfold* fold) {
  if (fold == nullptr || fold->bend == nullptr || fold->kind == 2 || fold->kind == 4) return;
  if (fold->shape == 0 || fold->shape == 4) fixbendnormals(fold);
  if (closurerole(design, fold) >= 0) {
    fixbendnormals(fold);
    if (closurekind(design, 2, fold) > 0) return;
  }
  zbend* b = fold->bend;
  const float theta0 = fold->angle;
  // An angle that is not a number leaves the last pose as it was.
  if (!std::isfinite(theta0)) return;
  const int lines = b->nstrips >= 2 ? 2 : 1;
  zbendstrip& s0 = b->strips[0];
  zbendstrip& s1 = b->strips[1];
  const int n0 = s0.npoints;
  if (s0.points == nullptr || n0 > s0.nmade) return;
  // Lines too short to walk are left alone.
  if (lines == 1 && n0 < 4) return;
  if (lines == 2 && (n0 < 3 || s1.npoints < 2 || s1.points == nullptr || s1.npoints > s1.nmade)) return;
  zbendpoint* p = s0.points;
  // The seed is the segment from m - 1 to m. Five points in one row give m 2, so the walks pose
  // point 0 and points 3 and 4. With two rows it is the last segment of the first, and the forward
  // walk runs in the second.
  const int m = lines == 2 ? n0 - 1 : n0 / 2;
  float d0[2];
  dir2(p[m], p[m - 1], d0);
  // Ruling a has to lie counterclockwise from the edge pointing back. That edge reverses between
  // the two passes, so they take opposite sides.
  const bool side = cross2(d0, p[m].n1) >= 0;
  // Seed of the backward pass: the middle segment stays flat.
  const bool back = !side;
  for (int i : {m, m - 1}) {
    p[i].p3[0] = p[i].x;
    p[i].p3[1] = p[i].y;
    p[i].p3[2] = 0;
  }
  const zpt3 e = dir3(p[m], p[m - 1]);
  for (int i : {m, m - 1}) {
    const float* a2 = na2(p[i], back);
    float* a3 = na3(p[i], back);
    a3[0] = a2[0];
    a3[1] = a2[1];
    a3[2] = 0;
    const zpt3 other = foldruling(get3(a3), e, d0, nb2(p[i], back), theta0);
    set3(back ? p[i].n23 : p[i].n13, other);
  }
  walk(p, m - 1, m, -1, 0, {back, theta0}, nullptr);
  if (lines == 1) {
    walk(p, m, m - 1, 1, n0 - 1, {side, theta0}, nullptr);
    return;
  }
  // The second line starts where the first ends.
  zbendpoint* q = s1.points;
  const zbendpoint& last = p[n0 - 1];
  const zbendpoint& before = p[n0 - 2];
  setpos3(&q[0], pos3(last));
  float g[2];
  dir2(before, last, g);
  // The shared point has its own flat normals in the second row, so they are derived from the
  // point before it rather than copied from the first row's end.
  transfernormals(before, &q[0], g, dir3(before, last));
  walk(q, 0, 0, 1, s1.npoints - 1, {side, theta0}, &p[n0 - 2]);
}

// ---- fold-transform tables

zmatrix3d rotationbetween3d(zpt3 a, zpt3 b) {
  const zpt3 ba = cross(b, a);
  const float l = len(ba);
  const float origin[3] = {0, 0, 0};
  if (l < 1e-5f) {
    // Parallel directions leave no axis to turn about: equal ones need no turn, while opposite
    // ones take a half turn about a direction square to a. The y axis is tried when a runs along
    // x.
    if (dot(a, b) >= 0) return kIdentity3d;
    zpt3 axis = cross({1, 0, 0}, a);
    if (len(axis) < 1e-5f) axis = cross({0, 1, 0}, a);
    axis = unitover(axis);
    const float ax[3] = {axis.x, axis.y, axis.z};
    return foldrotation3d(ax, origin, 2 * kPi);
  }
  const float phi = std::atan2(l, dot(a, b));
  const zpt3 n = unitover(cross(a, b));
  const float ax[3] = {n.x, n.y, n.z};
  // foldrotation3d turns by its angle less pi.
  return foldrotation3d(ax, origin, phi + kPi);
}

namespace {

// A bend line of A that faces a domain bounded by B, with the domain's
// other strip and the order flags as seen from A's line.
struct zcountedline {
  zbendstrip* line;
  zbendstrip* other;
  bool ordera, orderb;
};

bool firstface(const zfold* f, const zfoldface* face) { return f->bend != nullptr && f->bend->face1 == face; }

const float* sidenormal2(const zbendpoint& p, bool first) { return first ? p.n1 : p.n2; }
const float* sidenormal3(const zbendpoint& p, bool first) { return first ? p.n13 : p.n23; }

// Whether the point's side normal runs nearly along its strip.
bool alongstrip(const zbendstrip& s, int i, bool first) {
  const int n = s.npoints;
  if (n < 2) return true;
  float d[2];
  if (i == 0)
    dir2(s.points[0], s.points[1], d);
  else
    dir2(s.points[i - 1], s.points[i], d);
  // 0.18 is about 10 degrees. A missing normal gives 0 here and so counts as along the strip,
  // which keeps it out of the averages in bendtransform.
  return std::fabs(cross2(sidenormal2(s.points[i], first), d)) < 0.18f;
}

float flatdist(const zbendpoint& a, const zbendpoint& b) { return pointdistance({a.x, a.y}, {b.x, b.y}); }

}  // namespace

// Finds the placement that carries fold b's posed points into fold a's frame across the face. Both
// folds must be posed already. When no domain of the face joins them it records an error, leaves
// the identity in out and returns 0.
int bendtransform(zdoc_tag* doc, zfolddesign* design, zfold* a, zfoldface* face, zfold* b, zmatrix3d* out) {
  *out = kIdentity3d;
  std::vector<zcountedline> counted;
  if (a != nullptr && a->bend != nullptr && b != nullptr) {
    zbend* ab = a->bend;
    const bool first = ab->face1 == face;
    for (int i = 0; i < ab->nstrips && i < 3; ++i) {
      zbendstrip* line = &ab->strips[i];
      zfolddomain* dom = first ? line->domain1 : line->domain2;
      if (dom == nullptr || (dom->folda != b && dom->foldb != b)) continue;
      const bool own = dom->strip == line;
      zbendstrip* other = own ? dom->strip2 : dom->strip;
      if (line->points == nullptr || line->npoints < 1 || other == nullptr || other->points == nullptr ||
          other->npoints < 1)
        continue;
      counted.push_back({line, other, (own ? dom->order1 : dom->order2) != 0, (own ? dom->order2 : dom->order1) != 0});
    }
  }
  if (counted.empty()) {
    setfolderror(doc, design, face, 6);
    return 0;
  }
  const zcountedline& c0 = counted.front();
  const zcountedline& cl = counted.back();
  const zbendpoint* as = &c0.line->points[0];
  const zbendpoint* ae = &cl.line->points[cl.line->npoints - 1];
  if (cl.ordera) std::swap(as, ae);
  const zbendstrip* s1 = c0.other;
  const zbendstrip* s2 = cl.other;
  const zbendpoint *bs, *be;
  // The rows' nearer ends are taken as the place where they meet, so the two outer ends become the
  // ends of b's line. With one counted row both tests are equal and its own ends are used.
  if (flatdist(s2->points[0], s1->points[s1->npoints - 1]) <= flatdist(s1->points[0], s2->points[s2->npoints - 1])) {
    bs = &s1->points[0];
    be = &s2->points[s2->npoints - 1];
  } else {
    bs = &s2->points[0];
    be = &s1->points[s1->npoints - 1];
  }
  if (!cl.orderb) std::swap(bs, be);
  const bool close = flatdist(*as, *bs) <= 1.5f && flatdist(*ae, *be) <= 1.5f;
  const bool afirst = firstface(a, face), bfirst = firstface(b, face);
  zpt3 ca{0, 0, 0}, cb{0, 0, 0};
  float a2[2] = {0, 0}, b2[2] = {0, 0}, wsum = 0;
  zpt3 na{0, 0, 0}, nb{0, 0, 0};
  for (size_t k = 0; k < counted.size(); ++k) {
    const zcountedline& cd = counted[k];
    const int n = cd.line->npoints;
    const int no = cd.other->npoints;
    for (int i = 0; i < n; ++i) {
      const int ia = cd.ordera ? n - 1 - i : i;
      const int ib = cd.orderb ? i : no - 1 - i;
      // Rows of unequal count pair up as far as the shorter goes: 5 against 3 in reverse order
      // gives partners 2, 1, 0 and then none.
      if (ib < 0 || ib >= no) continue;
      const zbendpoint& pa = cd.line->points[ia];
      const zbendpoint& pb = cd.other->points[ib];
      float w;
      if (close) {
        const bool wanted = (k == 0 && &pa == &c0.line->points[0]) ||
                            (k + 1 == counted.size() && &pa == &cl.line->points[cl.line->npoints - 1]);
        if (!wanted) continue;
        w = 1;
      } else {
        const float d = flatdist(pa, pb);
        // Close pairs weigh most: a distance of 1 gives about 1, a distance of 10 about 0.1. The
        // added 0.005 keeps coinciding points from dividing by zero.
        w = 1.0f / (d + 0.005f);
        if (d > 0.1f && (alongstrip(*cd.line, ia, afirst) || alongstrip(*cd.other, ib, bfirst))) w = 0;
      }
      ca = add(ca, mul(pos3(pa), w));
      cb = add(cb, mul(pos3(pb), w));
      a2[0] += w * pa.x, a2[1] += w * pa.y;
      b2[0] += w * pb.x, b2[1] += w * pb.y;
      wsum += w;
    }
    for (int i = 0; i < n; ++i)
      if (!alongstrip(*cd.line, i, afirst)) na = add(na, get3(sidenormal3(cd.line->points[i], afirst)));
    for (int i = 0; i < no; ++i)
      if (!alongstrip(*cd.other, i, bfirst)) nb = add(nb, get3(sidenormal3(cd.other->points[i], bfirst)));
  }
  if (wsum > 0) {
    ca = mul(ca, 1 / wsum);
    cb = mul(cb, 1 / wsum);
    for (int i = 0; i < 2; ++i) a2[i] /= wsum, b2[i] /= wsum;
  }
  const float delta = std::hypot(a2[0] - b2[0], a2[1] - b2[1]);
  const zpt3 da = unitover(sub(pos3(*ae), pos3(*as)), 1e-6f);
  const zpt3 db = unitover(sub(pos3(*be), pos3(*bs)), 1e-6f);
  na = unitover(na);
  // The two side normals point towards each other across the face, so one is reversed to make them
  // comparable.
  nb = mul(unitover(nb), -1);
  if (close) {
    na = unitover(cross(cross(da, na), da));
    nb = unitover(cross(cross(db, nb), db));
  }
  zfacebend* fb = face->facebend;
  if (fb != nullptr && fb->bendface != 0 && b->bend->strips[0].points != nullptr) {
    bendframe(design, face, a, b, &na.x);
    const zbendstrip& last = b->bend->strips[b->bend->nstrips >= 2 ? 1 : 0];
    const zbendpoint& g1 = b->bend->strips[0].points[0];
    const zbendpoint& g2 = last.points[last.npoints > 0 ? last.npoints - 1 : 0];
    zpt3 G1, G2, M, N1;
    const float p1[2] = {g1.x, g1.y}, p2[2] = {g2.x, g2.y};
    rolledbendpoint(design, face, p1, &G1, &N1);
    rolledbendpoint(design, face, p2, &G2, &M);
    float fd[2];
    dir2(g1, g2, fd);
    const zpt3 gg = unitover(sub(G2, G1), 1e-6f);
    const zmatrix3d r1 = rotationbetween3d({fd[0], fd[1], 0}, gg);
    const zmatrix3d r1only = r1;
    const zpt3 rn = xformpt3d(nb, r1only);
    zpt3 w = unitover(cross(gg, rn));
    if (fd[0] * (g1.x - fb->origin[0]) + fd[1] * (g1.y - fb->origin[1]) > 0) w = mul(w, -1);
    const zmatrix3d r2 = rotationbetween3d(w, M);
    zmatrix3d t = followedby(r1, r2);
    const zpt3 moved = xformpt3d(pos3(g1), t);
    t.m[9] += G1.x - moved.x;
    t.m[10] += G1.y - moved.y;
    t.m[11] += G1.z - moved.z;
    *out = t;
    return 1;
  }
  // The first turn matches the normals, the second the line directions. Both vectors given to the
  // second are square to na, so a turn about na from one to the other leaves the first match in
  // place.
  const zmatrix3d r1 = rotationbetween3d(nb, na);
  const zpt3 r1db = xformpt3d(db, r1);
  const zmatrix3d r2 = rotationbetween3d(unitover(cross(r1db, na)), unitover(cross(da, na)));
  zmatrix3d t = followedby(r1, r2);
  // The flat gap between the centres is restored along a's normal: with ca at the origin, na (1,
  // 0, 0) and delta 10, b's centre lands at (10, 0, 0).
  const zpt3 target = add(ca, mul(na, delta));
  const zpt3 moved = xformpt3d(cb, t);
  t.m[9] += target.x - moved.x;
  t.m[10] += target.y - moved.y;
  t.m[11] += target.z - moved.z;
  *out = t;
  return 1;
}

// ---- linked bends and the bend angle at a joint

void copylinkedbends(zfolddesign* design) {
  for (zfold* f = design->matefolds; f != nullptr; f = f->masterlink) {
    fixbendnormals(f);
    zfold* linked = f->sourcefold;
    if (linked == nullptr || f->bend == nullptr) continue;
    // A source without a bend has no pose to copy, so the mate is posed by itself.
    if (linked->bend == nullptr) {
      posebend(design, f);
      continue;
    }
    zlinkentry* e = findlinkentry(design, linked);
    if (e == nullptr) continue;
    if (e->face != f->firstface && e->partner != nullptr) e = e->partner;
    f->frame = linked->frame;
    const ztransform_tag& m = e->placement;
    for (int i = 0; i < linked->bend->nstrips && i < f->bend->nstrips && i < 3; ++i) {
      zbendstrip& own = f->bend->strips[i];
      const zbendstrip& src = linked->bend->strips[i];
      if (own.points == nullptr || src.points == nullptr || own.npoints < 1 || src.npoints < 1) continue;
      const float* n = own.points[0].n1;
      const float* mm = src.points[0].n1;
      // Turns the row's first n1 by the link's placement and compares it with the source's. When
      // they point apart, the two folds count their sides the other way round, and the 3D normals
      // are swapped for the whole row.
      const bool agree = mm[0] * (m.m11 * n[0] + m.m12 * n[1]) + mm[1] * (m.m21 * n[0] + m.m22 * n[1]) > 0;
      // The copy runs over the linked points that this line also has.
      const int count = src.npoints < own.nmade ? src.npoints : own.nmade;
      for (int k = 0; k < count; ++k) {
        zbendpoint& to = own.points[k];
        const zbendpoint& from = src.points[k];
        for (int c = 0; c < 3; ++c) {
          // Positions go over without the placement: they stay in the source's pose frame, to
          // which the copied frame above belongs.
          to.p3[c] = from.p3[c];
          to.n13[c] = agree ? from.n13[c] : from.n23[c];
          to.n23[c] = agree ? from.n23[c] : from.n13[c];
        }
      }
    }
  }
}

namespace {

// The bend line that ends the bend: the last one in use.
int lastline(const zbend* b) { return b->nstrips >= 3 ? 2 : b->nstrips == 2 ? 1 : 0; }

// The angle between the two side normals about the corner direction c,
// with the sign of the trial angle e.
float cornerangle(zpt3 n1, zpt3 n2, zpt3 c, float e) {
  // Crossing with c drops whatever part of a normal runs along the corner, so the angle is
  // measured about c alone. Opposite normals, as on a flat sheet, give pi; normals at right angles
  // give half of that.
  const zpt3 a = unitover(cross(n1, c)), b = unitover(cross(n2, c));
  const float k = dot(a, b);
  const float root = std::fabs(k) >= 1 ? 0.0f : std::sqrt(1 - k * k);
  const float angle = std::atan2(root, k);
  return e < 0 ? -angle : angle;
}

}  // namespace

// Poses the fold at the trial angle e and returns the angle found at the joint, or e itself when
// there is nothing to measure. The fold keeps e and its pose afterwards, so a caller trying
// several angles must finish with the one to keep.
float bendfoldangle(zdoc_tag* doc, zfolddesign* design, float e, zfold* f, zfoldjoint* joint) {
  if (f == nullptr || joint == nullptr) return e;
  f->angle = e;
  posebend(design, f);
  zbend* bd = f->bend;
  if (bd == nullptr || bd->strips[0].points == nullptr || bd->strips[0].npoints < 1) return e;
  zfold* s = joint->folds[1] == f ? joint->folds[2] : joint->folds[1];
  zfoldface* g = f->firstface;
  // Takes the face of f that the joint's other fold does not border, and looks there for the fold
  // r across a domain.
  if (s != nullptr && (g == s->firstface || g == s->secondface)) g = f->secondface;
  zfold* r = nullptr;
  if (g != nullptr && g->facebend != nullptr)
    for (int i = 0; i < g->facebend->ndomains && r == nullptr; ++i) {
      const zfolddomain& d = g->facebend->domains[i];
      if (d.folda == f && d.foldb != nullptr) r = d.foldb;
      else if (d.foldb == f && d.folda != nullptr) r = d.folda;
    }
  const zbendstrip& ls = bd->strips[lastline(bd)];
  const zbendpoint& first = bd->strips[0].points[0];
  const zbendpoint& last = ls.points != nullptr && ls.npoints > 0 ? ls.points[ls.npoints - 1] : first;
  const zpt3 c = unitover(sub(pos3(last), pos3(first)), 1e-6f);
  const zcoord_tag at{joint->vertex[0], joint->vertex[1]};
  const zbendpoint& p = pointdistance({last.x, last.y}, at) < pointdistance({first.x, first.y}, at) ? last : first;
  zpt3 n1 = get3(p.n13), n2 = get3(p.n23);
  if (r != nullptr && r->bend != nullptr && r->bend->strips[0].points != nullptr && r->bend->strips[0].npoints > 0) {
    zmatrix3d t;
    // Without a transform to the other fold the corner is measured from
    // the fold's own normals; the failure stays recorded.
    if (bendtransform(doc, design, f, g, r, &t) == 0) return cornerangle(n1, n2, c, e);
    const zbendstrip& rl = r->bend->strips[lastline(r->bend)];
    const zbendpoint& r0 = r->bend->strips[0].points[0];
    const zbendpoint& r1 = rl.points != nullptr && rl.npoints > 0 ? rl.points[rl.npoints - 1] : r0;
    const zpt3 q0 = xformpt3d(pos3(r0), t), q1 = xformpt3d(pos3(r1), t);
    const zpt3 pp = pos3(p);
    // The distance of q from the line through the corner point along n, as n has unit length.
    auto crossdist = [&](zpt3 n, zpt3 q) { return len(cross(n, sub(q, pp))); };
    auto least = [&](zpt3 q) { return std::fmin(crossdist(n1, q), crossdist(n2, q)); };
    const zpt3 q = least(q1) <= least(q0) ? q1 : q0;
    const zpt3 towards = unitover(sub(q, pp), 1e-6f);
    // The normal that passes nearer to r's chosen end is replaced by the direction to that end, so
    // the corner is measured to where the neighbouring fold really lies.
    if (crossdist(n1, q) < crossdist(n2, q))
      n1 = towards;
    else
      n2 = towards;
  }
  return cornerangle(n1, n2, c, e);
}
