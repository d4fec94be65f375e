// Face points in 3D: the folds of a face, bend points and rulings, bend
// frames, and the mapping of face points through flat, bent and linked
// faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/fold/bendpoints.h"
#include "core/fold/bendrulings.h"
#include "core/fold/bendpose.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldsolver.h"
#include "core/fold/helpers3d.h"
#include "core/fold/release3d.h"
#include "core/fold/rangefault.h"
#include "core/geom/primitives.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class FacePoints : public FoldDocTest {
 protected:
  // A straight fold line item list from (x0, y0) to (x1, y1).
  static zitem* line(float x0, float y0, float x1, float y1) { return newlinexy(x0, y0, x1, y1); }
  // A face of one domain whose rulings run across it at the given x from
  // y = 0 to y = 10, lifted to z = x * x / 10 (a parabolic cylinder).
  zfoldface* ruledface(zfolddesign* d, const std::vector<float>& xs) {
    zfoldface* f = d->facelist;
    zfold* a = fold(d, f, d->facelist->next, 0, 0, 10, 0, kPi);
    a->bend = newbend();
    a->bend->face1 = f;
    a->bend->nstrips = 1;
    const int n = static_cast<int>(xs.size());
    makestrippoints(&a->bend->strips[0], 2 * n);
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    t->ndomains = 1;
    t->nentries = 1;
    t->folds = new zfold*[1]{a};
    t->transforms = new zmatrix3d[1]{kIdentity3d};
    zfolddomain& dom = t->domains[0];
    dom.folda = a;
    dom.strip = &a->bend->strips[0];
    dom.outline = foldtest::outline({{xs.front(), 0}, {xs.back(), 0}, {xs.back(), 10}, {xs.front(), 10}});
    dom.nrulings = n;
    dom.rulings = new zbendruling[n]{};
    for (int i = 0; i < n; ++i) {
      zbendpoint* pa = &a->bend->strips[0].points[2 * i];
      zbendpoint* pb = &a->bend->strips[0].points[2 * i + 1];
      const float x = xs[i], z = x * x / 10;
      *pa = zbendpoint{x, 0, {0, 1}, {0, -1}, {x, 0, z}, {0, 1, 0}, {0, -1, 0}, 0};
      *pb = zbendpoint{x, 10, {0, -1}, {0, 1}, {x, 10, z}, {0, -1, 0}, {0, 1, 0}, 0};
      dom.rulings[i].a = pa;
      dom.rulings[i].b = pb;
      const zcoord_tag s{x, 0}, e{x, 10};
      makegeomline(&s, &e, &dom.rulings[i].line);
    }
    return f;
  }
};

TEST_F(FacePoints, FlatFacesMapThroughTheirPlacementAndPlainFacesWithoutAMaster) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfoldface* f = d->facelist;
  // A quarter turn about x, moved up by 5.
  f->facetransform = zmatrix3d{{1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 5}};
  const float p[2] = {3, 4};
  zpt3 q, n;
  getfacepoint3d(d, f, p, &q, &n);
  EXPECT_NEAR(q.x, 3, 1e-6);
  EXPECT_NEAR(q.y, 0, 1e-6);
  EXPECT_NEAR(q.z, 9, 1e-6);
  // Minus the third column.
  EXPECT_NEAR(n.x, 0, 1e-6);
  EXPECT_NEAR(n.y, 1, 1e-6);
  EXPECT_NEAR(n.z, 0, 1e-6);
  // A copy whose master has no face of the face's section maps the face as
  // a plain face.
  zfolddesign* master = design({foldtest::square(0, 0, 10)});
  zfolddesign* copy = design({foldtest::square(0, 0, 10)});
  copy->masterp = master;
  copy->facelist->facesection = reinterpret_cast<zitemtree*>(copy);
  zfacelink link{};
  link.state = link.mode = 1;
  link.object = d;
  copy->facelist->link = &link;
  EXPECT_EQ(masterface(doc_, copy, copy->facelist), nullptr);
  facelocalpoint(doc_, copy, copy->facelist, 2, 7, &q, &n);
  EXPECT_FLOAT_EQ(q.x, 2);
  EXPECT_FLOAT_EQ(q.y, 7);
  EXPECT_FLOAT_EQ(q.z, 0);
  EXPECT_FLOAT_EQ(n.z, -1);
}

TEST_F(FacePoints, LinkedFacesShiftByTheMeanCaliperAndFlipOnEqualSides) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfolddesign* other = design({foldtest::square(0, 0, 10)});
  d->reals3[1] = 1.0f;
  other->reals3[1] = 3.0f;
  zfoldface* f = d->facelist;
  zfoldface* g = other->facelist;
  g->facetransform.m[11] = 10;  // the linked face lies 10 higher
  zfacelinktarget target{other, g, 0};
  zfacelink link{};
  link.state = 1;
  link.mode = 1;
  link.ready = 1;
  link.object = g;
  link.target = &target;
  link.side = 1;
  f->link = &link;
  zpt3 q, n;
  facelocalpoint(doc_, d, f, 2, 3, &q, &n);
  EXPECT_FLOAT_EQ(q.x, 2);
  EXPECT_FLOAT_EQ(q.y, 3);
  // 10 up, then 2 (the mean caliper) along the normal (0, 0, -1).
  EXPECT_FLOAT_EQ(q.z, 8);
  EXPECT_FLOAT_EQ(n.z, -1);
  link.side = 0;  // the target's side word too: the normal flips
  facelocalpoint(doc_, d, f, 2, 3, &q, &n);
  EXPECT_FLOAT_EQ(n.z, 1);
  // Not ready and no closure: not linked.
  link.ready = 0;
  zfolddesign* ld = nullptr;
  zfoldface* lf = nullptr;
  EXPECT_FALSE(findlinkedface(d, f, f, &ld, &lf));
}

TEST_F(FacePoints, AJointFoldFrameSamplesOnlyItsOwnLine) {
  // The chain of a joint-shaped fold starts with a piece of rule type 0;
  // the sample that falls on it moves to the line's nearest point, and the
  // middle is weighted by where the samples now lie along the chain.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = ruledface(d, {0, 5, 10});
  zfold* joint = fold(d, f, nullptr, 0, 5, 8, 5, 2.0f);
  zlineitem* piece = newlinexy(0, 5, 3, 5);
  piece->typecode = 0;
  zlineitem* line = newlinexy(3, 5, 8, 5);
  line->typecode = 2;
  piece->next = line;
  joint->items = piece;
  for (const int shape : {4, 0}) {
    joint->shape = static_cast<int16_t>(shape);
    zmatrix3d m{};
    curvefoldframe(d, f, joint, &m);
    zpt3 pa, na, pb, nb, pq, nq;
    ccgetfold(d, f, shape == 4 ? 3 : 2, 5, &pa, &na);
    ccgetfold(d, f, 6, 5, &pb, &nb);
    ccgetfold(d, f, 4, 5, &pq, &nq);
    // The chain's middle (4, 5) goes to the weighted samples (2/3 on the
    // moved one) for the joint fold, to the surface point for a plain one.
    const zpt3 at = xformflatpt(4, 5, m);
    const zpt3 want = shape == 4 ? zpt3{(pb.x + 2 * pa.x) / 3, (pb.y + 2 * pa.y) / 3, (pb.z + 2 * pa.z) / 3} : pq;
    EXPECT_NEAR(at.x, want.x, 1e-4) << shape;
    EXPECT_NEAR(at.y, want.y, 1e-4) << shape;
    EXPECT_NEAR(at.z, want.z, 1e-4) << shape;
  }
  idelitemlist_impl(&joint->items);
}

TEST_F(FacePoints, RuledFaceInterpolatesExtrapolatesAndKeepsNormalsOriented) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = ruledface(d, {0, 5, 10});
  zpt3 q, n;
  ccgetfold(d, f, 2.5f, 5, &q, &n);
  EXPECT_NEAR(q.x, 2.5, 1e-5);
  EXPECT_NEAR(q.y, 5, 1e-5);
  EXPECT_NEAR(q.z, 1.25, 1e-5);  // halfway between z 0 and 2.5
  EXPECT_NEAR(std::hypot(n.x, std::hypot(n.y, n.z)), 1, 1e-5);
  EXPECT_NEAR(n.y, 0, 1e-5);
  // Beyond the last ruling: extrapolated from the last two.
  ccgetfold(d, f, 15, 5, &q, &n);
  EXPECT_NEAR(q.x, 15, 1e-4);
  EXPECT_NEAR(q.z, 10 + (10 - 2.5), 1e-4);
  // With a reference normal every normal turns to its side.
  f->facebend->refnormal[2] = 1;
  ccgetfold(d, f, 7, 5, &q, &n);
  EXPECT_GT(n.z, 0);
  f->facebend->refnormal[2] = -1;
  ccgetfold(d, f, 7, 5, &q, &n);
  EXPECT_LT(n.z, 0);
  // Far from every domain link a point maps as the rulings give it.
  zpt3 q2, n2;
  bentfacepoint(d, f, 7, 5, &q2, &n2);
  EXPECT_FLOAT_EQ(q2.z, q.z);
  getfacepoint3d(d, f, std::array<float, 2>{7, 5}.data(), &q2, &n2);
  EXPECT_FLOAT_EQ(q2.z, q.z);
  // Fold A missing from the face's folds: the limit check.
  f->facebend->folds[0] = nullptr;
  EXPECT_THROW(ccgetfold(d, f, 7, 5, &q, &n), zrangefault);
  EXPECT_EQ(foldindexinface(nullptr, d->foldlist), -1);
  EXPECT_EQ(foldindexinface(f->facebend, d->foldlist), -1);
}

// A ring domain whose closing rulings start apart is pushed along the
// normal by the normal part of the closing gap; the pair on the same row is
// no closed ring either.
TEST_F(FacePoints, RingDomainWithEndRulingsApartTakesTheRingCorrection) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = ruledface(d, {0, 5, 10});
  zfolddomain& dom = f->facebend->domains[0];
  // The closing ruling's far end stands 1 higher than its side direction
  // says: a gap the ring correction takes up.
  dom.rulings[2].b->p3[2] += 1;
  zpt3 open, nopen, ring, nring;
  ccgetfold(d, f, 7.5f, 5, &open, &nopen);
  dom.foldb2 = d->foldlist;
  ccgetfold(d, f, 7.5f, 5, &ring, &nring);
  dom.foldb2 = nullptr;
  EXPECT_GT(std::fabs(ring.z - open.z), 0.05f);
  // The shift runs along the normal.
  const zpt3 shift{ring.x - open.x, ring.y - open.y, ring.z - open.z};
  const float l = std::sqrt(shift.x * shift.x + shift.y * shift.y + shift.z * shift.z);
  const float along = (shift.x * nring.x + shift.y * nring.y + shift.z * nring.z) / l;
  EXPECT_NEAR(std::fabs(along), 1.0f, 1e-3);
}

TEST_F(FacePoints, ARolledBendFaceTakesItsNormalFromAPlainDomainWhoseRulingsMeet) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = ruledface(d, {0, 5, 10});
  zfacebend* t = f->facebend;
  zfold* a = t->folds[0];
  a->refpoint[0] = 5;
  t->bendface = 1;
  const float up[3] = {0, 0, 1};
  bendframe(d, f, a, nullptr, up);
  zfolddomain& d0 = t->domains[0];
  d0.ext[0] = 0, d0.ext[1] = 10, d0.ext[2] = 0, d0.ext[3] = 10;
  treeadditems(doc_, icopyitemlist_impl(d0.outline, nullptr), 0, &d0.tree);
  // A plain domain beside it, sharing the edge x = 10; its two rulings run
  // from one bend point along y and along x.
  zbendpoint corner{}, alongy{}, alongx{};
  alongy.p3[1] = 10;
  alongx.p3[0] = 10;
  zfolddomain& d1 = t->domains[1];
  d1.folda = a;
  d1.outline = foldtest::square(10, 0, 10);
  d1.ext[0] = 10, d1.ext[1] = 20, d1.ext[2] = 0, d1.ext[3] = 10;
  treeadditems(doc_, icopyitemlist_impl(d1.outline, nullptr), 0, &d1.tree);
  d1.endsmeet = 1;
  d1.nrulings = 2;
  d1.rulings = new zbendruling[2]{};
  d1.rulings[0].a = d1.rulings[1].a = &corner;
  d1.rulings[0].b = &alongy;
  d1.rulings[1].b = &alongx;
  t->ndomains = 2;
  const float p[2] = {10, 5};
  zpt3 rq, rn, q, n;
  rolledbendpoint(d, f, p, &rq, &rn);
  ccgetfold(d, f, p[0], p[1], &q, &n);
  // The point is the rolled surface's; the normal is that of the rulings
  // that meet, y x x, not the rolled surface's.
  EXPECT_NEAR(q.x, rq.x, 1e-5);
  EXPECT_NEAR(q.y, rq.y, 1e-5);
  EXPECT_NEAR(q.z, rq.z, 1e-5);
  EXPECT_NEAR(n.x, 0, 1e-5);
  EXPECT_NEAR(n.y, 0, 1e-5);
  EXPECT_NEAR(n.z, -1, 1e-5);
  EXPECT_GT(std::fabs(rn.x) + std::fabs(rn.y), 0.5f);
  // Inside the ruled domain alone the rolled normal holds.
  ccgetfold(d, f, 5, 5, &q, &n);
  const float p2[2] = {5, 5};
  rolledbendpoint(d, f, p2, &rq, &rn);
  EXPECT_NEAR(n.x, rn.x, 1e-5);
  EXPECT_NEAR(n.y, rn.y, 1e-5);
  EXPECT_NEAR(n.z, rn.z, 1e-5);
}

TEST_F(FacePoints, EdgeZoneBlendsOnlyWhereTheSurfaceTurnsAndNarrowsAtFlaggedEnds) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  d->reals3[1] = 0.1f;  // half-width 10 x 0.2 = 2
  zfoldface* f = ruledface(d, {0, 2, 4, 6, 8, 10});
  zfacebend* t = f->facebend;
  t->nlinks = 1;
  t->links[0] = zdomainlink{{5, -20}, {5, 30}, 0, 0, 0, 0};
  zpt3 a, na, b, nb;
  ccgetfold(d, f, 5.5f, 5, &a, &na);
  bentfacepoint(d, f, 5.5f, 5, &b, &nb);
  // The samples at 7 and 3 (1.0 and 5.0 high between their rulings) turn
  // apart: the blend is the point along their chord, 2.5 of 4 from 3.
  EXPECT_NEAR(b.z, 0.375 * 1.0 + 0.625 * 5.0, 1e-4);
  EXPECT_GT(std::fabs(b.z - a.z), 0.01);
  // The end near the point is flagged: the half-width halves to a quarter of
  // the distance along (at 3 from the end: 1.5, so 0.5 off the link blends,
  // 1.6 off does not).
  t->links[0] = zdomainlink{{5, 2}, {5, 30}, 0, 0, 2, 0};
  bentfacepoint(d, f, 6.6f, 5, &b, &nb);
  ccgetfold(d, f, 6.6f, 5, &a, &na);
  EXPECT_FLOAT_EQ(b.z, a.z);
}

TEST_F(FacePoints, BendFramesAndSupplementAngles) {
  // pi - a wrapped into (-pi, pi]: -pi/2 gives 3 pi/2, one turn down.
  const float cases[][2] = {{0, kPi}, {-0.0000005f, -kPi}, {kPi, 0}, {kPi / 2, kPi / 2}, {-kPi / 2, -kPi / 2},
                            {3.14159f, 0}, {-3.14159f, 0}};
  for (const auto& c : cases) EXPECT_NEAR(supplementangle(c[0]), c[1], 1e-6) << c[0];
  // A cylinder without bend zones turning by 0: straight, moving along E1.
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = d->facelist;
  zfold* a = fold(d, f, f->next, 0, 0, 10, 0, kPi);
  a->refpoint[0] = 5;
  f->facebend = newfacebend();
  f->facebend->bendface = 1;
  const float up[3] = {0, 0, 1};
  bendframe(d, f, a, nullptr, up);
  zfacebend* t = f->facebend;
  EXPECT_EQ(t->cone, 0);
  EXPECT_FLOAT_EQ(std::fabs(t->width), 10);
  zpt3 q, n;
  const float p[2] = {4, 6};
  rolledbendpoint(d, f, p, &q, &n);
  EXPECT_NEAR(q.x, 4, 1e-5);
  EXPECT_NEAR(std::fabs(q.y) + std::fabs(q.z), 6, 1e-5);
  // Zones: a quarter turn over the first 5.
  zbendzones z{5, 0, kPi / 2, kPi, kPi};
  f->bendzones = &z;
  bendframe(d, f, a, nullptr, up);
  const float far[2] = {4, 8};
  rolledbendpoint(d, f, far, &q, &n);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  f->bendzones = nullptr;
  // A flat cone maps into the plane of E1 and V1 with the normal -V2.
  zfold* b = fold(d, f, f->next, 0, 10, 10, 0, kPi);
  b->refpoint[0] = 5;
  b->refpoint[1] = 5;
  bendframe(d, f, a, b, up);
  ASSERT_EQ(t->cone, 1);
  const float c[2] = {3, 2};
  rolledbendpoint(d, f, c, &q, &n);
  const zpt3 v2{t->v2[0], t->v2[1], t->v2[2]};
  const zpt3 rel{q.x - t->origin3[0], q.y - t->origin3[1], q.z - t->origin3[2]};
  EXPECT_NEAR(rel.x * v2.x + rel.y * v2.y + rel.z * v2.z, 0, 1e-4);
  EXPECT_NEAR(n.x, -v2.x, 1e-6);
  EXPECT_NEAR(n.y, -v2.y, 1e-6);
  EXPECT_NEAR(n.z, -v2.z, 1e-6);
  // Fold lines that meet only beyond their ends, drawn on, still make a
  // cone with its apex where they meet; parallel ones bound a cylinder as
  // wide as the second fold's start lies from the first.
  zfold* g = fold(d, f, f->next, 0, 10, 10, 5, kPi);
  g->refpoint[0] = 5;
  g->refpoint[1] = 7.5f;
  bendframe(d, f, a, g, up);
  EXPECT_EQ(t->cone, 1);
  EXPECT_NEAR(t->origin[0], 20, 1e-3);
  EXPECT_NEAR(t->origin[1], 0, 1e-3);
  zfold* par = fold(d, f, f->next, 0, 10, 10, 10, kPi);
  par->refpoint[0] = 5;
  par->refpoint[1] = 10;
  bendframe(d, f, a, par, up);
  EXPECT_EQ(t->cone, 0);
  EXPECT_NEAR(std::fabs(t->width), 10, 1e-4);
  // Fold ends in the frame of a table that does not list the fold.
  zpt3 s, e;
  EXPECT_THROW(foldends3d(t, a, false, &s, &e), zrangefault);
  foldends3d(nullptr, a, true, &s, &e);
  EXPECT_FLOAT_EQ(s.x, 10);
  EXPECT_FLOAT_EQ(e.x, 0);
}

TEST_F(FacePoints, FoldsOfAFaceAllGatheredAndStripFaces) {
  // A face of 120 sides, a fold along each.
  std::vector<zcoord_tag> corners;
  for (int i = 0; i < 120; ++i) {
    const double a = 2 * 3.14159265358979 * i / 120;
    corners.push_back({static_cast<float>(200 * std::cos(a)), static_cast<float>(200 * std::sin(a))});
  }
  zitem* ring = nullptr;
  for (int i = 119; i >= 0; --i) {
    zitem* it = line(corners[i].x, corners[i].y, corners[(i + 1) % 120].x, corners[(i + 1) % 120].y);
    static_cast<zitemhdr*>(it)->typecode = 2;
    it->next = ring;
    ring = it;
  }
  zfolddesign* d = design({ring, foldtest::square(0, -10, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* f = d->facelist;
  for (int i = 0; i < 120; ++i) {
    const zcoord_tag a = corners[i], b = corners[(i + 1) % 120];
    zfold* g = fold(d, f, f->next, a.x, a.y, b.x, b.y, kPi);
    g->items = line(a.x, a.y, b.x, b.y);
    g->refpoint[0] = (a.x + b.x) / 2;
    g->refpoint[1] = (a.y + b.y) / 2;
  }
  std::vector<zfold*> folds;
  EXPECT_EQ(gatherfacefolds(d, f, &folds), 120);
  // A fold that dips into the face between two ends on the outline.
  zfolddesign* e = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfold* dip = fold(e, e->facelist, e->facelist->next, 0, 0, 10, 0, kPi);
  dip->items = line(0, 0, 5, 0.5f);
  dip->items->next = line(5, 0.5f, 10, 0);
  zfold* inside = fold(e, e->facelist, e->facelist->next, 2, 5, 8, 5, kPi);
  inside->items = line(2, 5, 8, 5);
  EXPECT_EQ(gatherfacefolds(e, e->facelist, &folds), 1);
  EXPECT_EQ(folds[0], dip);
  // Four folds on two lines make a strip face; a third on one line does not.
  zfolddesign* s = design({foldtest::outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}), foldtest::square(0, -10, 10)});
  s->reals3[1] = 0.5f;
  zfoldface* p = s->facelist;
  zfold* four[4] = {fold(s, p, p->next, 0, 0, 10, 0, kPi), fold(s, p, p->next, 20, 0, 30, 0, kPi),
                    fold(s, p, p->next, 0, 20, 10, 20, kPi), fold(s, p, p->next, 20, 20, 30, 20, kPi)};
  zstriplines lines;
  EXPECT_TRUE(isstripface(s, p, four, 4, &lines));
  EXPECT_EQ(lines.nlines, 2);
  four[3] = fold(s, p, p->next, 32, 0, 39, 0, kPi);
  EXPECT_FALSE(isstripface(s, p, four, 4, &lines));
  // Ends closer than caliper + 1.5.
  four[3] = fold(s, p, p->next, 11.5f, 20, 18, 20, kPi);
  EXPECT_FALSE(isstripface(s, p, four, 4, nullptr));
}

// The master segment of a curved fold holds the whole curve: its curve-side
// face sees that, every other face the segment's own line; the fold's second
// list (its resampled line) is neither.
TEST_F(FacePoints, CurveSideFaceSeesTheWholeCurvedFold) {
  zfolddesign* d = design({foldtest::square(0, 0, 20), foldtest::square(0, -10, 20)});
  zfoldface* f = d->facelist;
  zfold* m = fold(d, f, f->next, 4, 0, 8, 0, kPi);
  m->items = line(4, 0, 8, 0);
  m->items2 = line(4, 0.5f, 8, 0.5f);
  m->items3 = line(0, 0, 20, 0);
  m->curveface = f;
  for (int16_t kind : {1, 3}) {
    m->kind = kind;
    EXPECT_EQ(facefoldline(m, f), m->items3) << kind;
    EXPECT_EQ(facefoldline(m, f->next), m->items) << kind;
  }
  m->kind = 2;
  EXPECT_EQ(facefoldline(m, f), m->items);
  // A master bounding a curved panel takes its curve points from the curve.
  m->kind = 3;
  zfacefold e;
  e.fold = m;
  e.line = m->items;
  makefacefoldentries(f, &e, 1);
  EXPECT_FLOAT_EQ(e.start[0], 4);
  EXPECT_FLOAT_EQ(e.cstart[0], 0);
  EXPECT_FLOAT_EQ(e.cend[0], 20);
  EXPECT_FLOAT_EQ(e.cmiddle[0], 10);
  EXPECT_FLOAT_EQ(e.cstart[1], 0);
}

// A strip face beside a curved panel leaves out the folds the conversion
// marked, unless they are further segments of the panel's own curved fold;
// a put-aside fold counts for the face on its first side.
TEST_F(FacePoints, GatheredFoldsSkipMarkedFoldsOfStripFacesAndTakePutAsideOnes) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* a = d->facelist;
  zfold* marked = fold(d, a, a->next, 0, 0, 10, 0, kPi);
  marked->items = line(0, 0, 10, 0);
  marked->refpoint[0] = 5;
  marked->mark = 1;
  zfold* panel = fold(d, a, a->next, 10, 10, 0, 10, kPi);
  panel->items = line(10, 10, 0, 10);
  panel->refpoint[0] = 5, panel->refpoint[1] = 10;
  panel->mark = 1;
  panel->kind = 4;
  zfold* edge = newfold();
  edge->firstface = a;
  edge->items = line(0, 10, 0, 0);
  edge->start[0] = 0, edge->start[1] = 10;
  edge->refpoint[1] = 5;
  d->matefolds = edge;
  std::vector<zfold*> folds;
  for (int16_t kind : {4, 0}) {
    a->kind = kind;
    gatherfacefolds(d, a, &folds);
    const bool withmarked = std::find(folds.begin(), folds.end(), marked) != folds.end();
    EXPECT_EQ(withmarked, kind != 4) << kind;
    EXPECT_NE(std::find(folds.begin(), folds.end(), panel), folds.end()) << kind;
    EXPECT_NE(std::find(folds.begin(), folds.end(), edge), folds.end()) << kind;
  }
  // Another face is not the put-aside fold's.
  gatherfacefolds(d, a->next, &folds);
  EXPECT_EQ(std::find(folds.begin(), folds.end(), edge), folds.end());
  d->matefolds = nullptr;
  freefold(edge);
  a->kind = 0;
}

TEST_F(FacePoints, FoldFailureIsRecordedOnce) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  d->bendsvalid = 1;
  setfolderror(doc_, d, d->facelist, 5);
  setfolderror(doc_, d, d->facelist->next, 3);
  EXPECT_TRUE(folderrorset(doc_));
  EXPECT_EQ(state()->failcode, 5);
  EXPECT_EQ(state()->failface, d->facelist);
  EXPECT_NE(state()->failitems, nullptr);
  EXPECT_EQ(d->bendsvalid, 0);
  clearfolderror(doc_);
  EXPECT_FALSE(folderrorset(doc_));
}

// A short fold across a slot beneath a curved fold shadows it: the slot's
// cut ends lie on its side of the arc as the arc runs at the nearest point,
// though not as it runs at its start.
TEST_F(FacePoints, ShortFoldAcrossASlotUnderAnArcIsAShadow) {
  const float y = 8.98f;
  zlineitem* top = newlinexy(10, 0, -10, 0);
  top->geom.radius = 10;
  top->geom.centrex = 0;
  top->geom.centrey = 0;
  top->geom.sweep = 3.14159265f;
  calcitemlength(top);
  top->typecode = 2;
  zitem* ring = top;
  zitem* tail = top;
  const float pts[][2] = {{-10, 0}, {-1, 0}, {-1, y}, {1, y}, {1, 0}, {10, 0}};
  for (int i = 0; i + 1 < 6; ++i) {
    zlineitem* l = newlinexy(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
    l->typecode = i == 2 ? 2 : 1;
    tail->next = l;
    tail = l;
  }
  zfolddesign* d = design({ring, foldtest::square(0, -10, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* f = d->facelist;
  zfold* arcfold = fold(d, f, f->next, 10, 0, -10, 0, kPi);
  arcfold->items = icopyitem_impl(top);
  arcfold->items->next = nullptr;
  arcfold->refpoint[1] = 10;
  zfold* slot = fold(d, f, f->next, -1, y, 1, y, kPi);
  slot->items = line(-1, y, 1, y);
  slot->refpoint[1] = 8.9f;
  std::vector<zfold*> folds;
  ASSERT_EQ(gatherfacefolds(d, f, &folds), 1);
  EXPECT_EQ(folds[0], arcfold);
}

TEST_F(FacePoints, BendPointNormalsAndSegmentRuns) {
  zfolddesign* d = design({foldtest::square(0, 0, 12), foldtest::square(0, -10, 12)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 4, 0, kPi);
  f->bend = newbend();
  f->bend->nstrips = 1;
  makestrippoints(&f->bend->strips[0], 5);
  zbendpoint* p = f->bend->strips[0].points;
  for (int i = 0; i < 5; ++i) p[i].x = static_cast<float>(i);
  p[0].n2[1] = 1;
  fixbendnormals(f);
  // Every side-1 normal is the chord's perpendicular, away from side 2.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(p[i].n1[0], 0) << i;
    EXPECT_FLOAT_EQ(p[i].n1[1], -1) << i;
  }
  // A first point without a side-1 normal takes the second's.
  p[0].n1[0] = p[0].n1[1] = 0;
  p[1].n1[0] = 0.6f, p[1].n1[1] = -0.8f;
  fixbendnormals(f);
  EXPECT_FLOAT_EQ(p[0].n1[0], 0.6f);
  // A segment of a curved fold whose ends lie nearest to master points 3
  // and 9: strips 2 and 0 get 7 points.
  zfold* m = fold(d, d->facelist, d->facelist->next, 0, 0, 11, 0, kPi);
  m->kind = 1;
  m->items3 = line(0, 0, 11, 0);
  m->bend = newbend();
  m->bend->nstrips = 1;
  makestrippoints(&m->bend->strips[0], 12);
  for (int i = 0; i < 12; ++i) m->bend->strips[0].points[i].x = static_cast<float>(i);
  zfold* s = fold(d, d->facelist, d->facelist->next, 3.1f, 0, 8.9f, 0, kPi);
  s->kind = 2;
  s->items = line(3.1f, 0, 8.9f, 0);
  s->refpoint[0] = 6;
  s->bend = newbend();
  // A row that already holds points keeps them when it grows.
  makestrippoints(&s->bend->strips[2], 2);
  s->bend->strips[2].points[1].x = 8.9f;
  int first = 0, last = 0;
  curvestripindices(d, s, &first, &last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(s->bend->strips[2].npoints, 7);
  EXPECT_EQ(s->bend->strips[2].nmade, 7);
  EXPECT_FLOAT_EQ(s->bend->strips[2].points[1].x, 8.9f);
  EXPECT_EQ(s->bend->strips[0].npoints, 7);
  EXPECT_EQ(s->bend->strips[0].nmade, 7);
}

// A face along a curved-fold segment takes its rulings across the fold in
// the pass of its own kind; only the pass of kind-2 faces leans them along
// the master's bend normal.
TEST_F(FacePoints, SegmentRulingsLeanAlongTheMasterOnlyInTheLastPass) {
  struct zcase {
    int pass;
    float endx;  // where the first ruling meets the offset line
  } cases[] = {{1, 0.0f}, {2, 7.5f}};
  for (const zcase& c : cases) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
    zfoldface* f = d->facelist;
    f->kind = static_cast<int16_t>(c.pass);
    zfold* m = fold(d, f, f->next, 0, 0, 10, 0, kPi);
    m->kind = 1;
    m->items = line(0, 0, 10, 0);
    m->items3 = line(0, 0, 10, 0);
    m->bend = newbend();
    m->bend->face1 = f;
    m->bend->nstrips = 1;
    makestrippoints(&m->bend->strips[0], 3);
    zfold* a = fold(d, f, f->next, 0, 0, 10, 0, kPi);
    a->kind = 2;
    a->items = line(0, 0, 10, 0);
    a->refpoint[0] = 5;
    a->bend = newbend();
    a->bend->face1 = f;
    a->bend->nstrips = 1;
    zbendstrip& st = a->bend->strips[2];
    makestrippoints(&st, 3);
    st.end[0] = 10;
    for (int i = 0; i < 3; ++i) {
      zbendpoint& mp = m->bend->strips[0].points[i];
      mp.x = st.points[i].x = 5.0f * static_cast<float>(i);
      mp.n1[0] = 0.6f, mp.n1[1] = 0.8f;
      mp.n2[0] = -0.6f, mp.n2[1] = -0.8f;
    }
    f->facebend = newfacebend();
    f->facebend->ndomains = 1;
    zfolddomain& dom = f->facebend->domains[0];
    dom.folda = a;
    dom.strip = &a->bend->strips[0];
    dom.outline = foldtest::square(0, 0, 10);
    treeadditems(doc_, icopyitemlist_impl(dom.outline, nullptr), 0, &dom.tree);
    buildbendrulings(doc_, d, f, c.pass, false);
    EXPECT_FALSE(folderrorset(doc_));
    EXPECT_EQ(dom.strip, &st);
    ASSERT_EQ(dom.nrulings, 3) << c.pass;
    EXPECT_NEAR(dom.rulings[0].line.startx, 0, 1e-4f) << c.pass;
    EXPECT_NEAR(dom.rulings[0].line.endx, c.endx, 1e-3f) << c.pass;
    EXPECT_NEAR(dom.rulings[0].line.endy, 10, 1e-3f) << c.pass;
    // A segment's ruling starts at its master's bend point.
    EXPECT_EQ(dom.rulings[0].a, &m->bend->strips[0].points[0]);
  }
}

TEST_F(FacePoints, RulingsBetweenBendsOfUnequalRowsFailAndShortEndRulingsGo) {
  const int32_t bends0 = livebends(), tables0 = livefacebends();
  {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
    zfoldface* f = d->facelist;
    zfold* a = fold(d, f, f->next, 0, 0, 10, 0, kPi);
    zfold* b = fold(d, f, f->next->next, 0, 10, 10, 10, kPi);
    for (zfold* g : {a, b}) {
      g->bend = newbend();
      g->bend->face1 = f;
      g->bend->nstrips = 1;
    }
    makestrippoints(&a->bend->strips[0], 7);
    makestrippoints(&b->bend->strips[0], 8);
    f->facebend = newfacebend();
    zfolddomain& dom = f->facebend->domains[0];
    f->facebend->ndomains = 1;
    dom.folda = a;
    dom.foldb = b;
    dom.strip = &a->bend->strips[0];
    dom.strip2 = &b->bend->strips[0];
    dom.outline = foldtest::square(0, 0, 10);
    treeadditems(doc_, icopyitemlist_impl(dom.outline, nullptr), 0, &dom.tree);
    makebends(doc_, d, false);
    EXPECT_TRUE(folderrorset(doc_));
    EXPECT_EQ(state()->failcode, 5);
    EXPECT_EQ(dom.nrulings, 0);
    EXPECT_EQ(d->bendsvalid, 0);
    // With 8 on both sides every ruling runs from bend to bend.
    clearfolderror(doc_);
    makestrippoints(&a->bend->strips[0], 8);
    for (int i = 0; i < 8; ++i) {
      a->bend->strips[0].points[i].x = static_cast<float>(i);
      b->bend->strips[0].points[i].x = static_cast<float>(7 - i);
      b->bend->strips[0].points[i].y = 10;
    }
    makebends(doc_, d, false);
    EXPECT_FALSE(folderrorset(doc_));
    EXPECT_EQ(d->bendsvalid, 1);
    ASSERT_EQ(dom.nrulings, 8);
    EXPECT_FLOAT_EQ(dom.rulings[3].line.length, 10);
    EXPECT_FLOAT_EQ(a->bend->strips[0].points[3].n1[1], 1);
    EXPECT_FLOAT_EQ(b->bend->strips[0].points[4].n1[1], -1);
  }
  // The first ruling, short against the middle one.
  struct zcase {
    float x0, y0, x1, y1;
    int kept;
  } cases[] = {{0, 0, 0, 0.05f, 4},         {0, 0, 0, 0.2f, 5},           {0, 0, 0.2f, 0.02f, 4},
               {0.95f, 0.5f, 1.05f, 0.72f, 4}, {0.8f, 1.2f, 0.9f, 1.4f, 4}, {-0.5f, 0, -0.4f, 0.2f, 5}};
  // The last two run nearly along their neighbour and would meet it only
  // when produced: 0.6 past its end (dropped), or 2 past it (kept).
  for (const zcase& c : cases) {
    zfolddomain dom{};
    dom.nrulings = 5;
    dom.rulings = new zbendruling[5]{};
    for (int i = 1; i < 5; ++i) {
      const zcoord_tag s{static_cast<float>(i), 0}, e{static_cast<float>(i), 1};
      makegeomline(&s, &e, &dom.rulings[i].line);
    }
    const zcoord_tag s{c.x0, c.y0}, e{c.x1, c.y1};
    makegeomline(&s, &e, &dom.rulings[0].line);
    trimendrulings(&dom);
    EXPECT_EQ(dom.nrulings, c.kept) << c.x1 << " " << c.y1;
    delete[] dom.rulings;
  }
  // Of three rulings, both short ends go and the middle one stays alone.
  {
    zfolddomain dom{};
    dom.nrulings = 3;
    dom.rulings = new zbendruling[3]{};
    const float ys[3] = {0.05f, 1, 0.05f};
    for (int i = 0; i < 3; ++i) {
      const zcoord_tag s{static_cast<float>(i), 0}, e{static_cast<float>(i), ys[i]};
      makegeomline(&s, &e, &dom.rulings[i].line);
    }
    trimendrulings(&dom);
    ASSERT_EQ(dom.nrulings, 1);
    EXPECT_FLOAT_EQ(dom.rulings[0].line.startx, 1);
    delete[] dom.rulings;
  }
  FoldDocTest::TearDown();
  FoldDocTest::SetUp();
  EXPECT_EQ(livebends(), bends0);
  EXPECT_EQ(livefacebends(), tables0);
}

}  // namespace

#include "core/fold/facedomains.h"
#include "core/fold/sidepieces.h"
#include "core/geom/points.h"
#include "core/mfg/loops.h"

namespace {

using FoldDomains = FacePoints;

TEST_F(FoldDomains, PlainTrayFacesGetNoTableAndTheToleranceKeepsItsBounds) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                           foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}})});
  d->reals3[1] = 0.5f;
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 100, 0, kPi);
  f->items = line(0, 0, 100, 0);
  finddesigndomains(doc_, d);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next) EXPECT_EQ(g->facebend, nullptr);
  EXPECT_EQ(f->bend, nullptr);
  const float cases[][3] = {{0.5f, 1, 0.7f}, {0.5f, 10, 3}, {0.5f, 100, 12}, {30, 100, 18.4f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(pairingtolerance(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// Two curved folds that follow each other along the outline pair when the
// outline turns left at their join: one domain lies between them, the rest
// of the face is a domain of its own. At a right turn (an inner corner)
// each fold bounds its domain alone.
TEST_F(FoldDomains, CurvedFoldsPairAtALeftTurnOnly) {
  struct zcase {
    std::vector<zcoord_tag> outline;
    float f[4], g[4];
    bool paired;
  } cases[] = {
      {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {0, 0, 20, 0}, {20, 0, 20, 20}, true},
      {{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, {20, 10, 10, 10}, {10, 10, 10, 20}, false},
  };
  for (const zcase& c : cases) {
    zitem* ring = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < c.outline.size(); ++i) {
      const zcoord_tag p = c.outline[i], q = c.outline[(i + 1) % c.outline.size()];
      appenditemtail(newlinexy(p.x, p.y, q.x, q.y), &ring, &tail);
      asline(tail)->typecode = 1;
    }
    zfolddesign* d = design({ring, foldtest::square(0, -10, 20), foldtest::square(20, 0, 10)});
    d->reals3[1] = 0.5f;
    zfoldface* a = d->facelist;
    for (int k = 0; k < 2; ++k) {
      const float* e = k == 0 ? c.f : c.g;
      zfold* f = fold(d, a, k == 0 ? a->next : a->next->next, e[0], e[1], e[2], e[3], kPi);
      f->items = line(e[0], e[1], e[2], e[3]);
      f->shape = 2;
      f->refpoint[0] = (e[0] + e[2]) / 2, f->refpoint[1] = (e[1] + e[3]) / 2;
    }
    finddesigndomains(doc_, d);
    ASSERT_FALSE(folderrorset(doc_)) << c.paired;
    const zfacebend* t = a->facebend;
    ASSERT_NE(t, nullptr);
    bool between = false;
    for (int i = 0; i < t->ndomains; ++i) {
      const zfolddomain& dom = t->domains[i];
      between = between || (dom.folda != nullptr && dom.foldb != nullptr && dom.folda != dom.foldb);
    }
    EXPECT_EQ(between, c.paired);
    if (c.paired) {
      EXPECT_EQ(t->ndomains, 2);
      EXPECT_NEAR(std::fabs(calcchainarea(t->domains[0].outline)), 200, 1e-2);
    }
  }
}

// Four folds round a face, three of them curved, make a closed four-fold
// face whatever way their lines run: the straight one whose reference point
// lies off its chord is taken as curved too.
TEST_F(FoldDomains, FourFoldFaceOfThreeCurvedFoldsTakesTheFourthAsCurved) {
  for (bool against : {false, true}) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}}),
                             foldtest::square(0, -10, 20), foldtest::square(20, 0, 10), foldtest::square(0, 10, 20),
                             foldtest::square(-10, 0, 10)});
    d->reals3[1] = 0.5f;
    zfoldface* a = d->facelist;
    zfoldface* others[4] = {a->next, a->next->next, a->next->next->next, a->next->next->next->next};
    const float ends[4][4] = {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 0, 10}, {0, 10, 0, 0}};
    zfold* folds[4] = {};
    for (int k = 0; k < 4; ++k) {
      float e[4] = {ends[k][0], ends[k][1], ends[k][2], ends[k][3]};
      if (k == 0 && against) std::swap(e[0], e[2]), std::swap(e[1], e[3]);
      zfold* f = fold(d, a, others[k], e[0], e[1], e[2], e[3], kPi);
      f->items = line(e[0], e[1], e[2], e[3]);
      f->shape = k == 2 ? 0 : 2;
      f->refpoint[0] = (e[0] + e[2]) / 2, f->refpoint[1] = (e[1] + e[3]) / 2;
      folds[k] = f;
    }
    folds[2]->refpoint[1] = 9.5f;
    finddesigndomains(doc_, d);
    EXPECT_FALSE(folderrorset(doc_)) << against;
    EXPECT_EQ(folds[2]->shape, 2) << against;
  }
}

TEST_F(FoldDomains, FoldLinesAreSplitAtTheirSidePiecesOnlyWhenNoFailureIsRecorded) {
  for (bool failed : {false, true}) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                             foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}})});
    d->reals3[1] = 0.5f;
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 100, 0, kPi);
    f->items = line(0, 0, 100, 0);
    // A notch of the second face leaves the fold between 30 and 60.
    newloop(&f->sideloops[1]);
    zitem* notch = line(30, 0, 30, -5);
    notch->next = line(30, -5, 60, -5);
    notch->next->next = line(60, -5, 60, 0);
    f->sideloops[1]->items = notch;
    if (failed) setfolderror(doc_, d, d->facelist, 5);
    finddesigndomains(doc_, d);
    if (failed) {
      EXPECT_EQ(countlist(f->items), 1);
      clearfolderror(doc_);
      continue;
    }
    ASSERT_EQ(countlist(f->items), 3);
    const float ends[] = {30, 60, 100};
    const int classes[] = {0, 255, 0};
    int i = 0;
    for (const zitem* it = f->items; it != nullptr; it = it->next, ++i) {
      zcoord_tag s{}, e{};
      itemendpts(it, &s, &e);
      EXPECT_NEAR(e.x, ends[i], 1e-4f) << i;
      EXPECT_EQ(sidepiececlass(it), classes[i]) << i;
    }
  }
}

TEST_F(FoldDomains, ALoneDomainIsCutToItsFaceUnlessItsFoldIsJoinedToAnotherDesign) {
  zfolddesign* other = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* mate = fold(other, other->facelist, other->facelist->next, 0, 10, 10, 10, kPi);
  for (bool joined : {false, true}) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                             foldtest::outline({{0, -10}, {30, -10}, {30, 0}, {0, 0}})});
    d->reals3[1] = 0.5f;
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 30, 0, kPi);
    f->items = line(0, 0, 30, 0);
    f->shape = 2;
    f->refpoint[0] = 15;
    if (joined) f->sourcefold = mate;
    finddesigndomains(doc_, d);
    ASSERT_FALSE(folderrorset(doc_)) << joined;
    const zfacebend* t = d->facelist->facebend;
    ASSERT_NE(t, nullptr) << joined;
    ASSERT_GE(t->ndomains, 1) << joined;
    const float area = std::fabs(calcchainarea(t->domains[0].outline));
    if (joined) EXPECT_GT(area, 1000) << "the drawn outline reaches past the face";
    else EXPECT_NEAR(area, 600, 1e-2);
  }
}

TEST_F(FoldDomains, BentStripFaceEndsWithOneDomainAndASeventhRecordsAFailure) {
  const int32_t tables0 = livefacebends(), bends0 = livebends();
  {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                             foldtest::outline({{0, -10}, {30, -10}, {30, 0}, {0, 0}})});
    d->reals3[1] = 0.5f;
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 30, 0, kPi);
    f->items = line(0, 0, 30, 0);
    f->refpoint[0] = 15;
    zbendzones zones{5, 0, kPi / 2, kPi, kPi};
    d->facelist->bendzones = &zones;
    finddesigndomains(doc_, d);
    ASSERT_NE(d->facelist->facebend, nullptr);
    EXPECT_EQ(d->facelist->facebend->strip, 1);
    EXPECT_EQ(d->facelist->facebend->ndomains, 1);
    EXPECT_NEAR(std::fabs(calcchainarea(d->facelist->facebend->domains[0].outline)), 600, 1e-3);
    EXPECT_EQ(f->shape, 1);  // the passing mark is undone
    ASSERT_NE(f->bend, nullptr);
    EXPECT_EQ(f->bend->nstrips, 1);
    EXPECT_FALSE(folderrorset(doc_));
    d->facelist->bendzones = nullptr;
  }
  {
    // Seven curved folds along one edge, each alone.
    zfolddesign* d = design({foldtest::outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}),
                             foldtest::outline({{0, -10}, {40, -10}, {40, 0}, {0, 0}})});
    d->reals3[1] = 0.5f;
    for (int i = 0; i < 7; ++i) {
      const float x = 1 + 5.5f * static_cast<float>(i);
      zfold* f = fold(d, d->facelist, d->facelist->next, x, 0, x + 3, 0, kPi);
      f->items = line(x, 0, x + 3, 0);
      f->shape = 2;
      f->refpoint[0] = x + 1.5f;
    }
    finddesigndomains(doc_, d);
    EXPECT_TRUE(folderrorset(doc_));
    EXPECT_EQ(state()->failcode, 3);
    ASSERT_NE(d->facelist->facebend, nullptr);
    EXPECT_EQ(d->facelist->facebend->ndomains, 6);
  }
  FoldDocTest::TearDown();
  FoldDocTest::SetUp();
  EXPECT_EQ(livefacebends(), tables0);
  EXPECT_EQ(livebends(), bends0);
}

TEST_F(FoldDomains, StripFaceDomainTakesTheOutlineWithoutItsCutCorners) {
  // The two top corners cut by pieces of 0.3 x 0.3.
  zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 19.7f}, {29.7f, 20}, {0.3f, 20}, {0, 19.7f}}),
                           foldtest::outline({{0, -10}, {30, -10}, {30, 0}, {0, 0}})});
  d->reals3[1] = 0.5f;
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 30, 0, kPi);
  f->items = line(0, 0, 30, 0);
  f->refpoint[0] = 15;
  zbendzones zones{5, 0, kPi / 2, kPi, kPi};
  d->facelist->bendzones = &zones;
  finddesigndomains(doc_, d);
  ASSERT_FALSE(folderrorset(doc_));
  ASSERT_NE(d->facelist->facebend, nullptr);
  const zfolddomain& dom = d->facelist->facebend->domains[0];
  EXPECT_EQ(countlist(dom.outline), 4);
  EXPECT_NEAR(std::fabs(calcchainarea(dom.outline)), 600, 1e-3);
  EXPECT_EQ(countlist(d->facelist->outlineitems), 6);
  d->facelist->bendzones = nullptr;
}

TEST_F(FoldDomains, ASixthDomainLinkIsBeyondTheTable) {
  // Six unit squares in a row share 5 edges; in two rows of three, 7.
  for (int columns : {6, 3}) {
    zfacebend t{};
    zbendstrip strips[2];
    t.ndomains = 6;
    for (int i = 0; i < 6; ++i) {
      zfolddomain& d = t.domains[i];
      const float x = static_cast<float>(i % columns), y = static_cast<float>(i / columns);
      d.outline = foldtest::outline({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}, 14);
      d.ext[0] = x, d.ext[1] = x + 1, d.ext[2] = y, d.ext[3] = y + 1;
      d.strip = &strips[0];
      d.strip2 = &strips[1];
    }
    std::vector<zfacefold> none;
    if (columns == 6) {
      makedomainlinks(&t, none);
      EXPECT_EQ(t.nlinks, 5);
    } else {
      try {
        makedomainlinks(&t, none);
        ADD_FAILURE() << "no range fault";
      } catch (const zrangefault& e) {
        EXPECT_STREQ(e.tag(), "ndoms");
      }
    }
    for (int i = 0; i < 6; ++i) idelitemlist_impl(&t.domains[i].outline);
  }
}

}  // namespace

#include "core/fold/fitfold.h"
#include "core/geom/itemends.h"

namespace {

using FoldFitting = FacePoints;

int16_t code(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }

zitem* chain(std::initializer_list<zcoord_tag> pts, int16_t c) {
  std::vector<zcoord_tag> p(pts);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    zlineitem* l = newlinexy(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    l->typecode = c;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

TEST_F(FoldFitting, SimpleFoldRetypesAndSplitsTheEdgeUnderIt) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                           foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}})});
  zfold* f = fold(d, d->facelist, d->facelist->next, 20, 0, 80, 0, kPi);
  f->items = chain({{20, 0}, {80, 0}}, 2);
  f->drawnline = chain({{20, 0}, {50, 0}, {80, 0}}, 2);
  ASSERT_TRUE(issimplefoldonoutline(f));
  fitfoldoutlines(doc_, d, f);
  std::vector<float> cuts;
  for (const zitem* it = d->facelist->outlineitems; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    if (std::fabs(g.starty) < 1e-4 && std::fabs(g.endy) < 1e-4) {
      EXPECT_EQ(code(it), 2);
      cuts.push_back(g.endx);
    } else {
      EXPECT_EQ(code(it), 1);
    }
  }
  EXPECT_EQ(cuts, (std::vector<float>{20, 50, 80, 100}));
  EXPECT_NEAR(std::fabs(calcchainarea(d->facelist->outlineitems)), 6000, 1e-2);
}

TEST_F(FoldFitting, FittedOutlinesAndLoopsReachTheCopiesOfTheMaster) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                           foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}})});
  zfolddesign* copy = design({foldtest::square(0, 0, 1), foldtest::square(0, 0, 1)});
  copy->masterp = d;
  zfoldface* face = d->facelist;
  // A hole and a loop record left empty by an earlier fit.
  for (bool empty : {false, true}) {
    zholesec* l = nullptr;
    newloop(&l);
    if (!empty) l->items = foldtest::square(40, 20, 10);
    l->next = face->loops;
    face->loops = l;
  }
  zfold* f = fold(d, face, face->next, 20, 0, 80, 0, kPi);
  f->items = chain({{20, 0}, {80, 0}}, 2);
  f->drawnline = chain({{20, 0}, {50, 0}, {80, 0}}, 2);
  fitfoldoutlines(doc_, d, f);
  for (int k = 0; k < 2; ++k) {
    const zfoldface* mine = k == 0 ? face : face->next;
    const zfoldface* theirs = k == 0 ? copy->facelist : copy->facelist->next;
    EXPECT_EQ(countlist(theirs->outlineitems), countlist(mine->outlineitems)) << k;
    EXPECT_NEAR(std::fabs(calcchainarea(theirs->outlineitems)), k == 0 ? 6000 : 3000, 1e-2) << k;
  }
  EXPECT_EQ(countloops(face->loops), 1);
  ASSERT_EQ(countloops(copy->facelist->loops), 1);
  EXPECT_NEAR(std::fabs(calcchainarea(copy->facelist->loops->items)), 100, 1e-3);
}

TEST_F(FoldFitting, NearEndsSpliceUntrimmedFarEndsAreTrimmedFirst) {
  for (float off : {0.03f, 0.3f}) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                             foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}})});
    zfold* f = fold(d, d->facelist, d->facelist->next, 0, 0, 100, 0, kPi);
    // A fold line of two items, sticking out by off at both ends.
    f->items = chain({{-off, 0}, {50, 0}, {100 + off, 0}}, 3);
    zitem* outline = icopyitemlist_impl(d->facelist->outlineitems, nullptr);
    fitoutlinetofold(f, false, &outline);
    const float length = listlength(f->items);
    if (off < 0.05f) {
      EXPECT_FLOAT_EQ(length, 100 + 2 * off);
      // The outline began on the fold: it now begins far from it.
      const zgeomline& g = asline(outline)->geom;
      EXPECT_FLOAT_EQ(g.startx, 100);
      EXPECT_FLOAT_EQ(g.starty, 60);
    } else {
      EXPECT_NEAR(length, 100, 1e-3);
    }
    int folded = 0;
    for (const zitem* it = outline; it != nullptr; it = it->next)
      if (code(it) == 3) ++folded;
    EXPECT_GE(folded, 2) << off;
    EXPECT_NEAR(std::fabs(calcchainarea(outline)), 6000, 0.1) << off;
    idelitemlist_impl(&outline);
  }
}

TEST_F(FoldFitting, ShortDoublingBackCutsNeverTakeAFoldType) {
  // A notch down and back at x = 50 on the bottom edge: two cut items of the
  // given length retracing each other.
  for (float len : {0.3f, 0.35f}) {
    zitem* l = chain({{0, 0}, {50, 0}, {50, -len}, {50, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}}, 1);
    const zitem* notch = l->next;
    EXPECT_EQ(isshortspike(l, notch, 0.1f), len < 0.32f) << len;
    idelitemlist_impl(&l);
  }
  zitem* l = chain({{0, 0}, {50, 0}, {50, -0.3f}, {50, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}}, 1);
  zfolddesign* d = design({foldtest::square(0, 0, 1)});
  zfold* f = fold(d, d->facelist, d->facelist, 50, 0.2f, 50, -0.5f, kPi);
  f->items = chain({{50, 0.2f}, {50, -0.5f}}, 2);
  transferfoldtypes(f, l, 0.1f);
  EXPECT_EQ(code(l->next), 1);
  EXPECT_EQ(code(l->next->next), 1);
  idelitemlist_impl(&l);
  // An open chain grows at both ends; a closed one stays.
  zitem* open = chain({{0, 0}, {10, 0}}, 1);
  extendchainends(2, open);
  EXPECT_FLOAT_EQ(asline(open)->geom.startx, -2);
  EXPECT_FLOAT_EQ(asline(open)->geom.endx, 12);
  idelitemlist_impl(&open);
}

}  // namespace

namespace {

using FoldBadInput = FacePoints;

// Faces and folds of random, degenerate and broken geometry: every call ends
// with points, a fold failure or the range fault, and the pools are back
// where they were afterwards.
TEST_F(FoldBadInput, RandomBrokenFacesNeverCrashOrGiveNaN) {
  const int32_t tables0 = livefacebends(), bends0 = livebends(), faces0 = livefoldfaces(), folds0 = livefolds();
  std::mt19937 rng(1283);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto coord = [&]() -> float {
    switch (pick(12)) {
      case 0: return NAN;
      case 1: return 1e30f;
      case 2: return 0.0f;
      default: return static_cast<float>(pick(2000)) / 10.0f - 100.0f;
    }
  };
  int faults = 0, failures = 0, points = 0;
  for (int round = 0; round < 150; ++round) {
    const int nfaces = 1 + pick(4);
    std::vector<zitem*> outlines;
    for (int i = 0; i < nfaces; ++i) {
      if (pick(8) == 0) {
        outlines.push_back(nullptr);
        continue;
      }
      const float x = coord(), y = coord(), w = pick(5) == 0 ? 0.0f : 1.0f + static_cast<float>(pick(50));
      outlines.push_back(foldtest::outline({{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}}));
    }
    zfolddesign* d = newfolddesign();
    zfoldface** slot = &d->facelist;
    for (zitem* o : outlines) {
      zfoldface* f = newfoldface();
      f->outlineitems = o;
      *slot = f;
      slot = &f->next;
    }
    appenddesign(state(), d);
    countfoldsfaces(d);
    d->reals3[1] = pick(2) == 0 ? 0.5f : static_cast<float>(pick(10));
    std::vector<zfoldface*> faces;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) faces.push_back(f);
    zbendzones zones{5, 0, kPi / 2, kPi, kPi};
    if (pick(3) == 0) faces[0]->bendzones = &zones;
    const int nfolds = pick(6);
    for (int i = 0; i < nfolds; ++i) {
      const float sx = coord(), sy = coord();
      const float ex = pick(4) == 0 ? sx : coord(), ey = pick(4) == 0 ? sy : coord();
      zfold* g = fold(d, faces[pick(nfaces)], faces[pick(nfaces)], sx, sy, ex, ey, kPi);
      g->items = newlinexy(sx, sy, ex, ey);
      g->shape = static_cast<int16_t>(pick(6));
      g->refpoint[0] = (sx + ex) / 2;
      g->refpoint[1] = (sy + ey) / 2;
      if (pick(3) == 0) {
        g->bend = newbend();
        g->bend->nstrips = 1 + pick(2);
        g->bend->face1 = g->firstface;
        makestrippoints(&g->bend->strips[0], pick(3));
        for (int k = 0; k < g->bend->strips[0].nmade; ++k) g->bend->strips[0].points[k].x = coord();
      }
    }
    clearfolderror(doc_);
    try {
      finddesigndomains(doc_, d);
      makebends(doc_, d, false);
      if (folderrorset(doc_)) ++failures;
    } catch (const zrangefault&) {
      ++faults;
    }
    for (zfoldface* f : faces)
      for (const zitem* it = f->outlineitems; it != nullptr; it = it->next) {
        const float p[2] = {asline(it)->geom.startx, asline(it)->geom.starty};
        try {
          zpt3 q, n;
          getfacepoint3d(d, f, p, &q, &n);
          EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << round;
          EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << round;
          ++points;
        } catch (const zrangefault&) {
          ++faults;
        }
      }
    faces[0]->bendzones = nullptr;
  }
  EXPECT_GT(points, 100);
  EXPECT_GT(faults, 0);
  clearfolderror(doc_);
  FoldDocTest::TearDown();
  FoldDocTest::SetUp();
  EXPECT_EQ(livefacebends(), tables0);
  EXPECT_EQ(livebends(), bends0);
  EXPECT_EQ(livefoldfaces(), faces0);
  EXPECT_EQ(livefolds(), folds0);
  (void)failures;
}

}  // namespace

namespace {

using FoldDomainOutlines = FacePoints;

TEST_F(FoldDomainOutlines, PairedCurvedFoldsBoundOneDomainAndTheRestJoinsIt) {
  for (float reach : {30.0f, 12.0f}) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                             foldtest::outline({{0, -10}, {30, -10}, {30, 0}, {0, 0}}),
                             foldtest::outline({{0, 20}, {30, 20}, {30, 30}, {0, 30}})});
    d->reals3[1] = 0.5f;
    zfoldface* p = d->facelist;
    zfold* bottom = fold(d, p, p->next, 0, 0, reach, 0, kPi);
    bottom->items = line(0, 0, reach, 0);
    zfold* top = fold(d, p, p->next->next, 0, 20, reach, 20, kPi);
    top->items = line(0, 20, reach, 20);
    for (zfold* f : {bottom, top}) {
      f->shape = 2;
      f->refpoint[0] = reach / 2;
      f->refpoint[1] = f == top ? 20 : 0;
    }
    finddesigndomains(doc_, d);
    ASSERT_FALSE(folderrorset(doc_));
    ASSERT_NE(p->facebend, nullptr);
    const zfacebend* t = p->facebend;
    ASSERT_GE(t->ndomains, 1) << reach;
    const zfolddomain& dom = t->domains[0];
    EXPECT_NE(dom.strip, nullptr);
    EXPECT_NE(dom.strip2, nullptr);
    EXPECT_TRUE((dom.folda == bottom && dom.foldb == top) || (dom.folda == top && dom.foldb == bottom));
    float area = 0;
    for (int i = 0; i < t->ndomains; ++i) area += std::fabs(calcchainarea(t->domains[i].outline));
    EXPECT_NEAR(area, 600, 0.5) << reach;
    ASSERT_NE(bottom->bend, nullptr);
    EXPECT_EQ(bottom->bend->strips[0].domain1 == &dom || bottom->bend->strips[0].domain2 == &dom, true);
  }
}

}  // namespace

namespace {

// The bend points come with the domains: each row lies along its fold's
// line between the row's ends, rows that a domain joins point by point
// have one count, and the rulings and the pose follow on a real pair.
TEST_F(FoldDomainOutlines, RowsGetTheirPointsWithTheDomainsAndCarryRulings) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
                           foldtest::outline({{0, -10}, {30, -10}, {30, 0}, {0, 0}}),
                           foldtest::outline({{0, 20}, {30, 20}, {30, 30}, {0, 30}})});
  d->reals3[1] = 0.5f;
  zfoldface* p = d->facelist;
  zfold* bottom = fold(d, p, p->next, 0, 0, 30, 0, 2.0f);
  bottom->items = line(0, 0, 30, 0);
  // The top fold's line is six items: its row keeps their vertices, and
  // the bottom row, joined to it point by point, takes as many points.
  zfold* top = fold(d, p, p->next->next, 0, 20, 30, 20, 2.0f);
  const float xs[7] = {0, 5, 11, 15, 20, 25, 30};
  zitem** tail = &top->items;
  for (int i = 0; i < 6; ++i) {
    *tail = line(xs[i], 20, xs[i + 1], 20);
    tail = &(*tail)->next;
  }
  for (zfold* f : {bottom, top}) {
    f->shape = 2;
    f->refpoint[0] = 15;
    f->refpoint[1] = f == top ? 20 : 0;
  }
  finddesigndomains(doc_, d);
  ASSERT_FALSE(folderrorset(doc_));
  int counts[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const zfold* f = k == 0 ? bottom : top;
    ASSERT_NE(f->bend, nullptr);
    const zbendstrip& s = f->bend->strips[0];
    ASSERT_GE(s.npoints, 5);
    ASSERT_EQ(s.nmade, s.npoints);
    counts[k] = s.npoints;
    const float y = k == 0 ? 0 : 20;
    EXPECT_NEAR(s.points[0].x, s.start[0], 1e-3);
    EXPECT_NEAR(s.points[s.npoints - 1].x, s.end[0], 1e-3);
    bool inner = false;
    for (int i = 0; i < s.npoints; ++i) {
      EXPECT_NEAR(s.points[i].y, y, 1e-3) << k << " " << i;
      if (i > 0) {
        EXPECT_NE(s.points[i].x, s.points[i - 1].x);
      }
      inner = inner || std::fabs(s.points[i].x - 11) < 1e-3;
    }
    if (k == 1) {
      EXPECT_TRUE(inner);
    }
  }
  EXPECT_EQ(counts[1], 7);
  EXPECT_EQ(counts[0], counts[1]);
  makebends(doc_, d, false);
  ASSERT_FALSE(folderrorset(doc_));
  ASSERT_NE(p->facebend, nullptr);
  const zfolddomain& dom = p->facebend->domains[0];
  ASSERT_EQ(dom.nrulings, counts[0]);
  for (int i = 0; i < dom.nrulings; ++i) {
    ASSERT_NE(dom.rulings[i].a, nullptr);
    ASSERT_NE(dom.rulings[i].b, nullptr);
    EXPECT_NEAR(std::fabs(dom.rulings[i].line.starty - dom.rulings[i].line.endy), 20, 1e-3) << i;
  }
  // Folded, the rows leave the plane.
  posebend(d, bottom);
  const zbendstrip& s = bottom->bend->strips[0];
  for (int i = 0; i < s.npoints; ++i) {
    EXPECT_TRUE(std::isfinite(s.points[i].p3[2]));
    EXPECT_NEAR(s.points[i].n13[0] * s.points[i].n13[0] + s.points[i].n13[1] * s.points[i].n13[1] +
                    s.points[i].n13[2] * s.points[i].n13[2],
                1, 1e-3);
  }
}

TEST_F(FoldDomainOutlines, OutlinesGoToTheCopiesOfTheMaster) {
  zfolddesign* master = design({foldtest::square(0, 0, 10)});
  zfolddesign* copy = design({foldtest::square(50, 50, 1)});
  copy->masterp = master;
  zfolddesign* other = design({foldtest::square(70, 70, 1)});
  propagatefaceoutline(doc_, master, master->facelist);
  EXPECT_NEAR(std::fabs(calcchainarea(copy->facelist->outlineitems)), 100, 1e-3);
  EXPECT_NEAR(std::fabs(calcchainarea(other->facelist->outlineitems)), 1, 1e-3);
}

}  // namespace

namespace {

TEST_F(FoldDomainOutlines, RulingsAlongOneBendReachAcrossAndCutTheDomainOutline) {
  // A strip running against the outline is read backwards, its rulings
  // still in the order of its points.
  for (int run = 0; run < 3; ++run) {
    const bool replace = run == 1, backwards = run == 2;
    zfolddesign* d = design({foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}), foldtest::square(0, -10, 10)});
    zfoldface* f = d->facelist;
    zfold* a = fold(d, f, f->next, 0, 0, 30, 0, kPi);
    a->items = line(0, 0, 30, 0);
    a->refpoint[0] = 15;
    a->bend = newbend();
    a->bend->face1 = f;
    a->bend->nstrips = 1;
    zbendstrip& s = a->bend->strips[0];
    makestrippoints(&s, 5);
    s.start[0] = backwards ? 30 : 0;
    s.end[0] = backwards ? 0 : 30;
    auto xat = [&](int i) { return backwards ? 30 - 7.5f * static_cast<float>(i) : 7.5f * static_cast<float>(i); };
    for (int i = 0; i < 5; ++i) {
      zbendpoint& p = s.points[i];
      p.x = p.p3[0] = xat(i);
      p.n13[1] = 1;
    }
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    t->ndomains = 1;
    t->nentries = 1;
    t->folds = new zfold*[1]{a};
    t->transforms = new zmatrix3d[1]{kIdentity3d};
    zfolddomain& dom = t->domains[0];
    dom.folda = a;
    dom.strip = &s;
    dom.outline = icopyitemlist_impl(f->outlineitems, nullptr);
    treeadditems(doc_, icopyitemlist_impl(dom.outline, nullptr), 0, &dom.tree);
    makebends(doc_, d, replace);
    ASSERT_FALSE(folderrorset(doc_));
    ASSERT_EQ(dom.nrulings, 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_NEAR(dom.rulings[i].line.endy, 20, 1e-4) << i;
      EXPECT_NEAR(dom.rulings[i].line.endx, xat(i), 1e-3) << i;
      EXPECT_EQ(dom.rulings[i].a, &s.points[i]) << i;
      EXPECT_EQ(dom.rulings[i].b, nullptr);
      EXPECT_FLOAT_EQ(s.points[i].n1[1], 1);
    }
    // The three inner rulings start on the bottom edge and end on the top
    // one: six more vertices.
    EXPECT_EQ(countlist(dom.outline), 10);
    EXPECT_EQ(countlist(f->outlineitems), replace ? 10 : 4);
    zpt3 q, n;
    ccgetfold(d, f, 10, 10, &q, &n);
    EXPECT_NEAR(q.x, 10, 1e-4);
    EXPECT_NEAR(q.y, 10, 1e-4);
    EXPECT_NEAR(q.z, 0, 1e-4);
    EXPECT_NEAR(std::fabs(n.z), 1, 1e-4);
  }
}

}  // namespace

namespace {

TEST_F(FoldDomainOutlines, OutlinesSplitByRulingsComeBackStraightened) {
  // The face's top edge bulges: an arc from (30, 20) over (15, 20.93) to
  // (0, 20).
  zitem* o = foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
  zlineitem* top = asline(o->next->next);
  top->geom.radius = std::hypot(15.0f, 120.0f);
  top->geom.centrex = 15;
  top->geom.centrey = -100;
  top->geom.sweep = 2 * std::atan2(15.0f, 120.0f);
  calcitemlength(top);
  zfolddesign* d = design({o, foldtest::square(0, -10, 10)});
  zfoldface* f = d->facelist;
  zfold* a = fold(d, f, f->next, 0, 0, 30, 0, kPi);
  a->items = line(0, 0, 30, 0);
  a->refpoint[0] = 15;
  a->bend = newbend();
  a->bend->face1 = f;
  a->bend->nstrips = 1;
  zbendstrip& s = a->bend->strips[0];
  makestrippoints(&s, 5);
  s.end[0] = 30;
  for (int i = 0; i < 5; ++i) {
    zbendpoint& p = s.points[i];
    p.x = p.p3[0] = 7.5f * static_cast<float>(i);
    p.n13[1] = 1;
  }
  f->facebend = newfacebend();
  zfacebend* t = f->facebend;
  t->ndomains = 1;
  t->nentries = 1;
  t->folds = new zfold*[1]{a};
  t->transforms = new zmatrix3d[1]{kIdentity3d};
  zfolddomain& dom = t->domains[0];
  dom.folda = a;
  dom.strip = &s;
  dom.outline = icopyitemlist_impl(f->outlineitems, nullptr);
  treeadditems(doc_, icopyitemlist_impl(dom.outline, nullptr), 0, &dom.tree);
  makebends(doc_, d, true);
  ASSERT_FALSE(folderrorset(doc_));
  ASSERT_EQ(dom.nrulings, 5);
  for (const zitem* list : {static_cast<const zitem*>(f->outlineitems), static_cast<const zitem*>(dom.outline)}) {
    int arcs = 0;
    for (const zitem* it = list; it != nullptr; it = it->next)
      if (asline(it)->geom.radius > 0 && asline(it)->geom.sweep != 0) ++arcs;
    EXPECT_EQ(arcs, 0);
    EXPECT_GT(countlist(list), 6);
    // The bulge is kept by its segments, whose chords cut a little off it.
    const double bulge = 2.0 / 3 * 30 * (std::hypot(15.0, 120.0) - 120);
    EXPECT_GT(std::fabs(calcchainarea(list)), 600 + 0.9 * bulge);
    EXPECT_LT(std::fabs(calcchainarea(list)), 600 + bulge + 0.01);
  }
}

}  // namespace

namespace {

using BendPointRows = FacePoints;

TEST_F(BendPointRows, CountsAgreeAcrossPlainDomainsBrokenEndsRepairAndSegmentsLink) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
  zfoldface* f = d->facelist;
  zfold* a = fold(d, f, f->next, 0, 0, 10, 0, kPi);
  zfold* b = fold(d, f, f->next->next, 0, 10, 10, 10, kPi);
  for (zfold* g : {a, b}) {
    g->bend = newbend();
    g->bend->face1 = f;
    g->bend->nstrips = 1;
  }
  makestrippoints(&a->bend->strips[0], 5);
  makestrippoints(&b->bend->strips[0], 7);
  f->facebend = newfacebend();
  f->facebend->ndomains = 1;
  zfolddomain& dom = f->facebend->domains[0];
  dom.folda = a;
  dom.foldb = b;
  dom.strip = &a->bend->strips[0];
  dom.strip2 = &b->bend->strips[0];
  a->bend->strips[0].domain1 = &dom;
  b->bend->strips[0].domain1 = &dom;
  EXPECT_TRUE(harmonisestripcounts(d, 1));
  EXPECT_EQ(a->bend->strips[0].npoints, 7);
  EXPECT_EQ(b->bend->strips[0].npoints, 7);
  EXPECT_FALSE(harmonisestripcounts(d, 1));
  // A broken 3D direction at the row's first point takes the second's.
  zbendpoint* p = a->bend->strips[0].points;
  p[1].n13[2] = 1;
  p[1].n23[2] = -1;
  p[0].n13[0] = 0.5f;
  fixbend3dnormals(d);
  EXPECT_FLOAT_EQ(p[0].n13[2], 1);
  EXPECT_FLOAT_EQ(p[0].n23[2], -1);
  // The strips pick their domains; a segment without a domain of its master
  // still gets its strip ends.
  linkbenddomains(d);
  EXPECT_EQ(a->bend->strips[0].domain1, &dom);
  zfold* m = fold(d, f, f->next, 0, 5, 4, 5, kPi);
  m->kind = 1;
  m->items3 = line(0, 5, 4, 5);
  zfold* s = fold(d, f, f->next, 4, 5, 8, 5, kPi);
  s->kind = 2;
  s->items = line(4, 5, 8, 5);
  s->refpoint[0] = 6;
  s->refpoint[1] = 5;
  s->bend = newbend();
  s->bend->face1 = f->next;
  linkbenddomains(d);
  EXPECT_EQ(s->bend->strips[0].domain1, nullptr);
  EXPECT_FLOAT_EQ(s->bend->strips[2].start[0], 4);
  EXPECT_FLOAT_EQ(s->bend->strips[2].end[0], 8);
}

// Rows are laid along their fold line between their own ends, whichever
// way they read it: an arc gives a point at least every tenth of a turn, the
// two halves of a bend meet at the middle point, a line that does not reach
// a row's ends leaves it straight, and a row without settled ends is left
// without points.
TEST_F(BendPointRows, RowsFollowTheirFoldLineBetweenTheirEnds) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = d->facelist;
  zfold* arc = fold(d, f, f->next, 10, 0, -10, 0, kPi);
  zlineitem* top = newlinexy(10, 0, -10, 0);
  top->geom.radius = 10;
  top->geom.centrex = 0;
  top->geom.centrey = 0;
  top->geom.sweep = kPi;
  calcitemlength(top);
  arc->items = top;
  arc->kind = 1;
  arc->bend = newbend();
  arc->bend->nstrips = 2;
  zbendstrip* s = arc->bend->strips;
  auto setends = [](zbendstrip* r, float x0, float y0, float x1, float y1) {
    r->start[0] = x0, r->start[1] = y0, r->end[0] = x1, r->end[1] = y1;
  };
  setends(&s[0], 10, 0, 0, 10);
  setends(&s[1], 0, 10, -10, 0);
  // The whole row reads the arc backwards.
  setends(&s[2], -10, 0, 10, 0);
  zfold* straight = fold(d, f, f->next, 0, -20, 10, -20, kPi);
  straight->items = line(0, -20, 10, -20);
  straight->bend = newbend();
  straight->bend->nstrips = 1;
  setends(&straight->bend->strips[0], 0, -25, 10, -25);
  zfold* unsettled = fold(d, f, f->next, 0, -30, 10, -30, kPi);
  unsettled->items = line(0, -30, 10, -30);
  unsettled->bend = newbend();
  unsettled->bend->nstrips = 1;
  placestrippoints(d);
  const int least[3] = {3, 3, 5};
  for (int k = 0; k < 3; ++k) {
    const zbendstrip& r = s[k];
    ASSERT_NE(r.points, nullptr) << k;
    ASSERT_GE(r.npoints, least[k]) << k;
    EXPECT_EQ(r.nmade, r.npoints);
    EXPECT_NEAR(r.points[0].x, r.start[0], 1e-3) << k;
    EXPECT_NEAR(r.points[0].y, r.start[1], 1e-3) << k;
    EXPECT_NEAR(r.points[r.npoints - 1].x, r.end[0], 1e-3) << k;
    EXPECT_NEAR(r.points[r.npoints - 1].y, r.end[1], 1e-3) << k;
    for (int i = 0; i < r.npoints; ++i) {
      EXPECT_NEAR(std::hypot(r.points[i].x, r.points[i].y), 10, 1e-3) << k << " " << i;
      if (i == 0) continue;
      // The turn from the point before, about the arc's centre.
      const zbendpoint &a = r.points[i - 1], &b = r.points[i];
      const float turn = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
      const float step = k == 2 ? -turn : turn;
      EXPECT_GT(step, 0.01f) << k << " " << i;
      EXPECT_LE(step, 2 * kPi / 10 + 1e-3f) << k << " " << i;
    }
  }
  EXPECT_NEAR(s[0].points[s[0].npoints - 1].x, s[1].points[0].x, 1e-4);
  EXPECT_NEAR(s[0].points[s[0].npoints - 1].y, s[1].points[0].y, 1e-4);
  const zbendstrip& r = straight->bend->strips[0];
  ASSERT_GE(r.npoints, 5);
  for (int i = 0; i < r.npoints; ++i) {
    EXPECT_NEAR(r.points[i].y, -25, 1e-4) << i;
    if (i > 0) {
      EXPECT_GT(r.points[i].x, r.points[i - 1].x) << i;
    }
  }
  EXPECT_NEAR(r.points[r.npoints - 1].x, 10, 1e-4);
  EXPECT_EQ(unsettled->bend->strips[0].points, nullptr);
  EXPECT_EQ(unsettled->bend->strips[0].npoints, 0);
}

// A segment's rows take all but the position of their master's nearest
// point within 1 (strip 2, and strip 0 for a segment of kind 2); a point with
// no master point that near keeps its own.
TEST_F(BendPointRows, SegmentRowsTakeTheirMastersNearestPointData) {
  zfolddesign* d = design({foldtest::square(0, 0, 12), foldtest::square(0, -10, 12)});
  zfoldface* f = d->facelist;
  zfold* m = fold(d, f, f->next, 0, 0, 10, 0, kPi);
  m->kind = 1;
  m->items3 = line(0, 0, 10, 0);
  m->bend = newbend();
  m->bend->nstrips = 1;
  makestrippoints(&m->bend->strips[0], 3);
  for (int i = 0; i < 3; ++i) {
    zbendpoint& q = m->bend->strips[0].points[i];
    q.x = 5.0f * static_cast<float>(i);
    q.n1[0] = 0.6f, q.n1[1] = 0.8f;
    q.n2[0] = 0.6f, q.n2[1] = -0.8f;
    q.p3[0] = q.x, q.p3[2] = static_cast<float>(i + 1);
    q.n13[2] = 1;
    q.n23[2] = -1;
    q.word = static_cast<int16_t>(7 + i);
  }
  zfold* s = fold(d, f, f->next, 0, 0, 10, 0, kPi);
  s->kind = 2;
  s->items = line(0, 0, 10, 0);
  s->refpoint[0] = 5;
  s->bend = newbend();
  s->bend->nstrips = 1;
  makestrippoints(&s->bend->strips[2], 3);
  makestrippoints(&s->bend->strips[0], 1);
  zbendpoint* r = s->bend->strips[2].points;
  r[0].x = 0.4f, r[1].x = 5.5f, r[2].x = 8.0f;
  s->bend->strips[0].points[0].x = 4.6f;
  copymasterbendpoints(d);
  const int expect[3] = {0, 1, -1};
  for (int i = 0; i < 3; ++i) {
    if (expect[i] < 0) {
      EXPECT_FLOAT_EQ(r[i].n1[0], 0) << i;
      EXPECT_FLOAT_EQ(r[i].p3[2], 0) << i;
      EXPECT_EQ(r[i].word, 0) << i;
      continue;
    }
    const zbendpoint& q = m->bend->strips[0].points[expect[i]];
    EXPECT_FLOAT_EQ(r[i].n1[1], q.n1[1]) << i;
    EXPECT_FLOAT_EQ(r[i].n2[1], q.n2[1]) << i;
    EXPECT_FLOAT_EQ(r[i].p3[2], q.p3[2]) << i;
    EXPECT_FLOAT_EQ(r[i].n13[2], 1) << i;
    EXPECT_FLOAT_EQ(r[i].n23[2], -1) << i;
    EXPECT_EQ(r[i].word, q.word) << i;
  }
  // Positions stay the segment's own.
  EXPECT_FLOAT_EQ(r[0].x, 0.4f);
  EXPECT_FLOAT_EQ(r[1].x, 5.5f);
  const zbendpoint& z = s->bend->strips[0].points[0];
  EXPECT_FLOAT_EQ(z.x, 4.6f);
  EXPECT_FLOAT_EQ(z.p3[2], 2);
  EXPECT_EQ(z.word, 8);
  // The master keeps its own points.
  EXPECT_FLOAT_EQ(m->bend->strips[0].points[2].x, 10);
  EXPECT_EQ(m->bend->strips[0].points[2].word, 9);
}

// The refresh after the poses repairs a row end whose 3D directions the
// pose left broken (a row too short to walk keeps what it had).
TEST_F(BendPointRows, RefreshRepairsBrokenRowEndsAfterThePose) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = d->facelist;
  zfold* a = fold(d, f, f->next, 0, 0, 10, 0, kPi);
  a->bend = newbend();
  a->bend->face1 = f;
  a->bend->nstrips = 1;
  makestrippoints(&a->bend->strips[0], 3);
  zbendpoint* p = a->bend->strips[0].points;
  for (int i = 0; i < 3; ++i) {
    p[i].x = 5.0f * i;
    p[i].n13[2] = 1;
    p[i].n23[2] = -1;
  }
  p[0].n13[2] = 0.5f;
  p[2].n23[0] = 1;
  solverdesignrefresh(doc_, d);
  EXPECT_FLOAT_EQ(p[0].n13[2], 1);
  EXPECT_FLOAT_EQ(p[0].n23[2], -1);
  EXPECT_FLOAT_EQ(p[2].n23[0], 0);
  EXPECT_FLOAT_EQ(p[2].n23[2], -1);
}

TEST_F(BendPointRows, ReferenceNormalIsFoundOnceAndOrientsTheFace) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* f = ruledface(d, {0, 5, 10});
  float ref[2] = {0, 0};
  zpt3 xt;
  facereferencenormal(doc_, d, f, ref, &xt);
  const zfacebend* t = f->facebend;
  EXPECT_EQ(t->refknown, 1);
  EXPECT_GT(ref[0], 0);
  EXPECT_LT(ref[0], 10);
  EXPECT_GT(ref[1], 0);
  EXPECT_LT(ref[1], 10);
  const float len = std::sqrt(t->refnormal[0] * t->refnormal[0] + t->refnormal[1] * t->refnormal[1] +
                              t->refnormal[2] * t->refnormal[2]);
  EXPECT_NEAR(len, 1, 1e-4);
  // Every normal of the face now turns to the reference's side.
  for (float x : {1.0f, 4.0f, 6.0f, 9.0f}) {
    zpt3 q, n;
    ccgetfold(d, f, x, 5, &q, &n);
    EXPECT_GT(n.x * t->refnormal[0] + n.y * t->refnormal[1] + n.z * t->refnormal[2], 0) << x;
  }
  const float again[2] = {ref[0], ref[1]};
  facereferencenormal(doc_, d, f, ref, nullptr);
  EXPECT_FLOAT_EQ(ref[0], again[0]);
  EXPECT_FLOAT_EQ(ref[1], again[1]);
}

}  // namespace

namespace {

using FaceRest = FacePoints;

TEST_F(FaceRest, RestOfTheFaceComesInPiecesAndSurvivesATakingOutThatFails) {
  using pts = std::vector<zcoord_tag>;
  auto loop = [](const pts& p) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < p.size(); ++i) {
      const zcoord_tag a = p[i], b = p[(i + 1) % p.size()];
      appenditemtail(newlinexy(a.x, a.y, b.x, b.y), &head, &tail);
    }
    return head;
  };
  const pts band{{10, 0}, {20, 0}, {20, 20}, {10, 20}};
  struct row {
    const char* what;
    std::vector<pts> domains;
    std::vector<float> areas;  // of the pieces, smallest first
  };
  const row rows[] = {
      {"no domain", {}, {600}},
      {"a band across the middle", {band}, {200, 200}},
      // The second taking out finds nothing left to take.
      {"the same band twice", {band, band}, {200, 200}},
      {"a domain off the face", {{{40, 0}, {50, 0}, {50, 10}, {40, 10}}}, {600}},
      {"the left two thirds", {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}, {200}},
  };
  for (const row& r : rows) {
    zitem* face = foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    std::vector<zfolddomain> doms(r.domains.size());
    for (size_t i = 0; i < doms.size(); ++i) doms[i].outline = loop(r.domains[i]);
    std::vector<zitem*> pieces = facerestpieces(face, doms.data(), static_cast<int>(doms.size()));
    EXPECT_TRUE(msgok()) << r.what;
    std::vector<float> areas;
    for (zitem*& p : pieces) {
      areas.push_back(std::fabs(calcchainarea(p)));
      idelitemlist_impl(&p);
    }
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), r.areas.size()) << r.what;
    for (size_t i = 0; i < areas.size(); ++i) EXPECT_NEAR(areas[i], r.areas[i], 0.05) << r.what;
    for (zfolddomain& d : doms) idelitemlist_impl(&d.outline);
    idelitemlist_impl(&face);
  }
  {
    // A band whose outline opens by 0.03 at a corner: too wide a gap for the
    // loops of the taking out, which takes nothing; the combination of the
    // two still cuts the face in two.
    zitem* face = foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    zfolddomain gap;
    gap.outline = loop(band);
    asline(gap.outline)->geom.startx += 0.03f;
    asline(gap.outline)->geom.length -= 0.03f;
    std::vector<zitem*> pieces = facerestpieces(face, &gap, 1);
    ASSERT_EQ(pieces.size(), 2u);
    for (zitem*& p : pieces) {
      EXPECT_NEAR(std::fabs(calcchainarea(p)), 200, 0.05);
      idelitemlist_impl(&p);
    }
    idelitemlist_impl(&gap.outline);
    idelitemlist_impl(&face);
  }
  // An island domain leaves a ring: the hole's loop goes with its outline.
  zitem* face = foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
  zfolddomain island;
  island.outline = loop({{10, 5}, {20, 5}, {20, 15}, {10, 15}});
  std::vector<zitem*> pieces = facerestpieces(face, &island, 1);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(countlist(pieces[0]), 8);
  idelitemlist_impl(&pieces[0]);
  idelitemlist_impl(&island.outline);
  idelitemlist_impl(&face);
}

TEST_F(FaceRest, LoopsGoToTheFacesOfTheSameSectionInTheMastersCopies) {
  zfolddesign* master = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* copy = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfolddesign* other = design({foldtest::square(0, 0, 10)});
  copy->masterp = master;
  zitemtree* sections[2] = {newnamedtreenode("FACE1"), newnamedtreenode("FACE2")};
  // The copy lists its faces the other way round: faces pair by section.
  master->facelist->facesection = copy->facelist->next->facesection = other->facelist->facesection = sections[0];
  master->facelist->next->facesection = copy->facelist->facesection = sections[1];
  zfoldface* face = master->facelist;
  for (int i = 0; i < 2; ++i) {
    zholesec* l = nullptr;
    newloop(&l);
    l->items = foldtest::square(2 + 4 * i, 2, 2);
    l->next = face->loops;
    face->loops = l;
  }
  sharefaceloops(doc_, master, face);
  EXPECT_EQ(countloops(copy->facelist->next->loops), 2);
  EXPECT_EQ(copy->facelist->loops, nullptr);
  EXPECT_EQ(other->facelist->loops, nullptr);
  ASSERT_NE(copy->facelist->next->loops, nullptr);
  EXPECT_NE(copy->facelist->next->loops->items, face->loops->items);
  EXPECT_NEAR(std::fabs(calcchainarea(copy->facelist->next->loops->items)), 4, 1e-4);
  for (zfolddesign* d : {master, copy, other})
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->facesection = nullptr;
  for (zitemtree*& s : sections) ideletetree_impl(&s);
}

}  // namespace

#include "core/fold/teargroups.h"

namespace {

TEST_F(FacePoints, AFlatPieceFaceIsLaidOntoABentFaceAtItsMiddle) {
  // The intact design's face is bent (z = x * x / 10); the piece's face,
  // cut from the same flat design, is flat and placed elsewhere.
  zfolddesign* a = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfoldface* fa = ruledface(a, {0, 2, 4, 6, 8, 10});
  zfolddesign* b = design({foldtest::square(0, 0, 10)});
  zfoldface* fb = b->facelist;
  fb->facetransform = zmatrix3d{{0, 1, 0, -1, 0, 0, 0, 0, 1, 30, 0, 0}};
  alignface(a, fa, b, fb);
  // At the face's middle the piece now lies on the bent face, along its
  // tangent and on its side.
  const float mid[2] = {5, 5};
  zpt3 qa, na, qb, nb;
  getfacepoint3d(a, fa, mid, &qa, &na);
  getfacepoint3d(b, fb, mid, &qb, &nb);
  EXPECT_NEAR(qb.x, qa.x, 1e-3);
  EXPECT_NEAR(qb.y, qa.y, 1e-3);
  EXPECT_NEAR(qb.z, qa.z, 1e-3);
  EXPECT_NEAR(nb.x * na.x + nb.y * na.y + nb.z * na.z, 1, 1e-3);
  const float along[2] = {5.01f, 5};
  zpt3 ta, tb;
  getfacepoint3d(a, fa, along, &ta, &na);
  getfacepoint3d(b, fb, along, &tb, &nb);
  const zpt3 da{ta.x - qa.x, ta.y - qa.y, ta.z - qa.z}, db{tb.x - qb.x, tb.y - qb.y, tb.z - qb.z};
  const float la = std::sqrt(da.x * da.x + da.y * da.y + da.z * da.z);
  const float lb = std::sqrt(db.x * db.x + db.y * db.y + db.z * db.z);
  EXPECT_NEAR((da.x * db.x + da.y * db.y + da.z * db.z) / (la * lb), 1, 1e-3);
  // The result is a rigid placement.
  const zmatrix3d& t = fb->facetransform;
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(t.m[3 * c] * t.m[3 * c] + t.m[3 * c + 1] * t.m[3 * c + 1] + t.m[3 * c + 2] * t.m[3 * c + 2], 1, 1e-5);
}

TEST_F(FacePoints, AnOutlineFindsTheFaceHoldingItOrElseTheOneNearest) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10)});
  zfoldface* second = d->facelist->next;
  zfoldface* third = second->next;
  struct Case {
    float x, y, size;
    zfoldface* want;
  };
  const Case cases[] = {
      // The same square: the face holding its inside point wins.
      {10, 0, 10, second},
      // A smaller square in the third face's corner shares two of its sides.
      {24, 4, 6, third},
      // Moved off every face by 0.1: matched by the looser distance.
      {10, 10.1f, 10, second},
  };
  for (const Case& c : cases) {
    zitem* o = foldtest::square(c.x, c.y, c.size);
    EXPECT_EQ(matchface(d, o), c.want) << c.x << "," << c.y;
    idelitemlist_impl(&o);
  }
}

}  // namespace
