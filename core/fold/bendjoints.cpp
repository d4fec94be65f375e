// Corner folds that reach a face where two bent folds meet at a kind-5
// joint: their frames are fitted between the two bends.
#include <cmath>
#include <vector>

#include "core/fold/bendpose.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/geom/points.h"
#include "core/geom/projections.h"

namespace {

using namespace vec3;

constexpr float kPi = 3.14159265f;

zpt3 pos3(const zbendpoint& p) { return {p.p3[0], p.p3[1], p.p3[2]}; }
zpt3 get3(const float* v) { return {v[0], v[1], v[2]}; }

// Must hold before firstpoint or lastpoint is called, as both read the first strip unchecked.
bool haspoints(const zfold* f) {
  return f != nullptr && f->bend != nullptr && f->bend->strips[0].points != nullptr && f->bend->strips[0].npoints > 0;
}
const zbendstrip& lastline(const zbend* b) { return b->strips[b->nstrips >= 2 ? 1 : 0]; }
const zbendpoint& firstpoint(const zfold* f) { return f->bend->strips[0].points[0]; }
const zbendpoint& lastpoint(const zfold* f) {
  const zbendstrip& s = lastline(f->bend);
  return s.points != nullptr && s.npoints > 0 ? s.points[s.npoints - 1] : firstpoint(f);
}
// Each coordinate is compared by itself, so an offset of (0.004, 0.004) passes although the
// distance is about 0.0057.
bool within(const zbendpoint& p, zcoord_tag a) { return std::fabs(p.x - a.x) <= 0.005f && std::fabs(p.y - a.y) <= 0.005f; }
bool bendface(const zfold* f, const zfoldface* face) {
  return f->bend != nullptr && (f->bend->face1 == face || f->bend->face2 == face);
}

// The nearest bend point of the fold's bend to P (first of equals).
const zbendpoint* nearestbendpoint(const zfold* f, zcoord_tag p) {
  // Stays null when the bend yields no point.
  const zbendpoint* best = nullptr;
  float least = 1e10f;
  for (int s = 0; s < f->bend->nstrips && s < 3; ++s) {
    const zbendstrip& st = f->bend->strips[s];
    for (int i = 0; i < st.npoints && st.points != nullptr; ++i) {
      const float d = pointdistance({st.points[i].x, st.points[i].y}, p);
      if (d < least) {
        least = d;
        best = &st.points[i];
      }
    }
  }
  return best;
}

}  // namespace

zmatrix3d segmenttransform3d(zpt3 x1, zpt3 x2, zpt3 y1, zpt3 y2) {
  const zvec3d p1{x1.x, x1.y, x1.z}, q1{x2.x, x2.y, x2.z}, p2{y1.x, y1.y, y1.z}, q2{y2.x, y2.y, y2.z};
  ztrans3d t;
  segtoseg3d(&p1, &q1, &p2, &q2, &t);
  return asmatrix3d(t);
}

namespace {

// The direction from the bent fold q's corner point b towards the fold
// that continues q across the face it shares with p.
zpt3 jointfolddir(zdoc_tag* doc, zfolddesign* design, zfold* q, zfold* p, const zbendpoint& b, bool side) {
  // The fallback is the bend point's own vector on the chosen side; it is returned when the shared
  // face has no table or no domain pairs q with a fold that has bend points.
  zpt3 out = get3(side ? b.n13 : b.n23);
  zfoldface* g = foldbordersface(p, q->firstface) ? q->firstface : q->secondface;
  if (g == nullptr || g->facebend == nullptr) return out;
  zfold* other = nullptr;
  for (int i = 0; i < g->facebend->ndomains && other == nullptr; ++i) {
    const zfolddomain& d = g->facebend->domains[i];
    if (d.folda == q && d.foldb != nullptr) other = d.foldb;
    else if (d.foldb == q && d.folda != nullptr) other = d.folda;
  }
  if (other == nullptr || !haspoints(other)) return out;
  zmatrix3d t;
  // Brings the other fold's points into the frame of q, where b is given; only then can the two be
  // subtracted.
  bendtransform(doc, design, q, g, other, &t);
  const zpt3 z1 = xformpt3d(pos3(firstpoint(other)), t), z2 = xformpt3d(pos3(lastpoint(other)), t);
  const zpt3 bp = pos3(b);
  // The cross product's length measures how far an end lies off the line through b along out, and
  // the end closer to that line is taken. With out (1, 0, 0) and offsets (5, 1, 0) and (5, 3, 0)
  // the lengths are 1 and 3, so z1 wins.
  const zpt3 z = len(cross(out, sub(z1, bp))) < len(cross(out, sub(z2, bp))) ? z1 : z2;
  return unitover(sub(z, bp), 1e-6f);
}

// What is left of v's direction once its part along a is removed; a must have unit length.
zpt3 perpto(zpt3 v, zpt3 a) {
  const zpt3 w = unitover(v);
  return unitover(sub(w, mul(a, dot(w, a))));
}

}  // namespace

zmatrix3d jointtransforms(zdoc_tag* doc, zfolddesign* design, zfoldjoint* joint, const zmatrix3d& tq,
                          const zmatrix3d& tr) {
  zfold *p = joint->folds[0], *q = joint->folds[1], *r = joint->folds[2];
  // The point lookups below rely on all three folds having bend points.
  if (!haspoints(p) || !haspoints(q) || !haspoints(r)) return kIdentity3d;
  const zcoord_tag a{firstpoint(r).x, firstpoint(r).y};
  const bool rclosed = within(lastpoint(r), a);
  const bool qmeets = within(lastpoint(q), a);
  // a is where r starts, and b is the end of q away from it. qc below is the opposite choice, the
  // end of q at a.
  const zbendpoint& bq = qmeets ? firstpoint(q) : lastpoint(q);
  const zcoord_tag b{bq.x, bq.y};
  const bool s1 = bendface(q, p->bend->face1);
  const bool s2 = bendface(p, q->bend->face1);
  const bool s3 = bendface(p, r->bend->face1);
  const zbendpoint* pa = nearestbendpoint(p, a);
  const zbendpoint* pb = nearestbendpoint(p, b);
  const zbendpoint* qb = nearestbendpoint(q, b);
  const zbendpoint& qc = qmeets ? lastpoint(q) : firstpoint(q);
  const zbendpoint& rc = rclosed ? lastpoint(r) : firstpoint(r);
  // Both stay 0 when p has no items, which leads to the straight segment below.
  float posa = 0, posb = 0;
  if (p->items != nullptr) {
    nearestitem(p->items, a, nullptr, &posa);
    nearestitem(p->items, b, nullptr, &posb);
  }
  zpt3 x1, x2;
  // Positions 0.2 and 2.1 differ by 1.9 and use the bend points as they are; 0.2 and 1.0 differ by
  // only 0.8 and go onto the segment.
  if (std::fabs(posa - posb) >= 1.5f) {
    x1 = pos3(*pa);
    x2 = pos3(*pb);
  } else {
    // Close meeting points go onto the straight segment between the fold's
    // ends.
    zpt3 s, e;
    foldends3d(nullptr, p, false, &s, &e);
    const zbendpoint &f0 = firstpoint(p), &f1 = lastpoint(p);
    const float dx = f1.x - f0.x, dy = f1.y - f0.y, l2 = dx * dx + dy * dy;
    auto along = [&](zcoord_tag c) {
      // The share of the flat chord at which c projects is applied to the 3D chord: with ends (0,
      // 0) and (10, 0), c at (4, 1) gives 0.4. It is not clamped, so c may fall beyond an end. A
      // chord without length gives the start.
      const float t = l2 > 0 ? ((c.x - f0.x) * dx + (c.y - f0.y) * dy) / l2 : 0.0f;
      return add(s, mul(sub(e, s), t));
    };
    x1 = along(a);
    x2 = along(b);
  }
  const zpt3 y1 = xformpt3d(pos3(qc), tq), y2 = xformpt3d(pos3(*qb), tq);
  // Laying p's segment onto q's placed one still leaves a free turn about that line; the rest of
  // the function finds it.
  const zmatrix3d sm = segmenttransform3d(x1, x2, y1, y2);
  const zpt3 dq = jointfolddir(doc, design, q, p, qc, s2);
  const zpt3 dr = jointfolddir(doc, design, r, p, rc, s3);
  const zpt3 ax = unitover(sub(y2, y1));
  // s1 tells which side of p belongs to q, and r gets the opposite one.
  const zpt3 nq = rotateonly(get3(s1 ? pa->n13 : pa->n23), sm);
  const zpt3 nr = rotateonly(get3(s1 ? pa->n23 : pa->n13), sm);
  const zpt3 u1 = unitover(sub(perpto(nq, ax), perpto(nr, ax)));
  const zpt3 u2 = unitover(sub(perpto(rotateonly(dq, tq), ax), perpto(rotateonly(dr, tr), ax)));
  // The signed angle about ax from u1, the spread between p's two sides, to u2, the spread between
  // the directions of q and r. The extra half turn sets the two spreads against each other. The
  // axis passes through y1 in the placed frame, so this rotation has to follow sm.
  const float phi = std::atan2(dot(ax, cross(u1, u2)), dot(u1, u2));
  const float axis[3] = {ax.x, ax.y, ax.z}, at[3] = {y1.x, y1.y, y1.z};
  return followedby(sm, foldrotation3d(axis, at, phi + kPi));
}

// Gives one entry for each kind-5 joint led by f that can be tied to this face. The face's table
// may grow on the way.
std::vector<zjointentry> jointfoldtransforms(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfold* f) {
  std::vector<zjointentry> out;
  zfacebend* t = face->facebend;
  if (t == nullptr) return out;
  for (zfoldjoint* j = design->joints; j != nullptr; j = j->next) {
    if (j->kind != 5 || j->nfolds < 3 || j->folds[0] != f) continue;
    zfold *q = j->folds[1], *r = j->folds[2];
    if (q == nullptr || r == nullptr) continue;
    int e = -1;
    // When both bent folds are in the table the later entry is taken.
    for (int i = 0; i < t->nentries; ++i)
      if (t->folds[i] == q || t->folds[i] == r) e = i;
    zfold* h = nullptr;
    if (e < 0)
      for (zfold* g = design->foldlist; g != nullptr; g = g->masterlink)
        if ((g == q || g == r) && foldbordersface(g, face)) h = g;
    if (e < 0 && h == nullptr) continue;
    zfoldface* shared = foldbordersface(r, q->firstface) ? q->firstface
                        : foldbordersface(r, q->secondface) ? q->secondface
                                                            : nullptr;
    // The two placements are read from the first two entries of the shared face's table, so it
    // must have at least two.
    if (shared == nullptr || shared->facebend == nullptr || shared->facebend->nentries < 2) continue;
    if (e < 0) {
      // The bent fold borders the face: it joins the table as it stands.
      appendtableentry(face, h, kIdentity3d);
      e = t->nentries - 1;
    }
    const zfacebend* g = shared->facebend;
    // Only the first entry is compared: if it is not q, the second is taken as q's and the first
    // as r's.
    const bool qfirst = g->folds[0] == q;
    const zmatrix3d tq = g->transforms[qfirst ? 0 : 1], tr = g->transforms[qfirst ? 1 : 0];
    const zmatrix3d jm = jointtransforms(doc, design, j, tq, tr);
    const zmatrix3d& tx = t->folds[e] == q ? tq : tr;
    zjointentry en;
    en.joint = j;
    en.e = e;
    en.shared = shared;
    // Null when the table already had the bent fold, so a caller can tell an appended entry from
    // an existing one.
    en.added = h;
    en.q = q;
    en.r = r;
    // The joint's placement is in the shared face's frame. Undoing the placement of the fold at
    // entry e expresses it relative to that fold.
    en.m = followedby(inverse3d(tx), jm);
    out.push_back(en);
  }
  return out;
}
