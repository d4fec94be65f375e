// The bend pose of curved creases, bend transforms between bent folds,
// linked bends and the measured bend angle at a gusset corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "bendfixture.h"
#include "core/fold/bendpose.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldsolver.h"
#include "core/fold/mates.h"
#include "core/fold/foldrecords.h"
#include "core/geom/primitives.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/fold/foldtransform.h"
#include "core/fold/rangefault.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class BendPose : public FoldDocTest {
 protected:
  // Fixture C: a 100 x 60 panel and a flap above it joined along an arc of
  // radius 50 over 60 degrees: the master segment carries the bend, two
  // further segments refer to it.
  zfolddesign* fixturec(int lines, zfold** master, zfold** further) {
    zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, 60, 100)});
    bendtest::curvedcrease(
        d, [&](zfolddesign* e, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey,
               float angle) { return fold(e, a, b, sx, sy, ex, ey, angle); },
        lines, master, further);
    return d;
  }
};

TEST_F(BendPose, FlatAtPiAndLengthsKeptWhenFolded) {
  for (int lines : {1, 2}) {
    zfold *m, *s;
    fixturec(lines, &m, &s);
    posebend(nullptr, m);
    double z, nd, drift;
    bendtest::flatness(m->bend, &z, &nd, &drift);
    EXPECT_LT(z, 1e-5) << lines;
    EXPECT_LT(drift, 1e-4) << lines;
    EXPECT_LT(nd, 1e-5) << lines;
    for (float degrees : {120.0f, 30.0f, -90.0f}) {
      m->angle = degrees * kPi / 180;
      posebend(nullptr, m);
      double zmax = 0;
      for (int l = 0; l < lines; ++l) {
        double flat, posed;
        bendtest::linelengths(m->bend->strips[l], &flat, &posed);
        EXPECT_NEAR(posed / flat, 1, 1e-3) << lines << " " << degrees;
        for (int i = 0; i < m->bend->strips[l].npoints; ++i) {
          const zbendpoint& p = m->bend->strips[l].points[i];
          zmax = std::fmax(zmax, std::fabs(p.p3[2]));
          EXPECT_TRUE(std::isfinite(p.p3[0]) && std::isfinite(p.n13[2]) && std::isfinite(p.n23[2]));
          // Posed normals stay unit.
          EXPECT_NEAR(std::hypot(std::hypot(p.n13[0], p.n13[1]), p.n13[2]), 1, 1e-4);
          EXPECT_NEAR(std::hypot(std::hypot(p.n23[0], p.n23[1]), p.n23[2]), 1, 1e-4);
        }
      }
      // A folded curved crease leaves its plane.
      EXPECT_GT(zmax, 0.1) << lines << " " << degrees;
    }
    // With two lines the second starts where the first ends.
    if (lines == 2) {
      for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(m->bend->strips[1].points[0].p3[c], m->bend->strips[0].points[15].p3[c]);
    }
  }
}

TEST_F(BendPose, FoldsThatCarryNoPoseAreLeftAlone) {
  zfold *m, *s;
  fixturec(1, &m, &s);
  s->angle = 2;
  s->bend->strips[0].points[2].p3[2] = 7;
  posebend(nullptr, s);  // a further segment
  EXPECT_EQ(s->bend->strips[0].points[2].p3[2], 7);
  m->angle = std::nanf("");
  m->bend->strips[0].points[3].p3[2] = 5;
  posebend(nullptr, m);
  EXPECT_EQ(m->bend->strips[0].points[3].p3[2], 5);
  // A line of three points is too short to walk.
  m->angle = 2;
  m->bend->strips[0].npoints = 3;
  posebend(nullptr, m);
  EXPECT_EQ(m->bend->strips[0].points[1].p3[2], 0);
  zfolddesign* e = design({foldtest::square(0, 0, 1), foldtest::square(0, 1, 1)});
  zfold* plain = fold(e, e->facelist, e->facelist->next, 0, 1, 1, 1, 1);
  posebend(nullptr, plain);  // no bend
  EXPECT_EQ(plain->bend, nullptr);
}

TEST_F(BendPose, VertexSolverTable) {
  // A straight crease with rulings square to it keeps the incoming dihedral
  // and flat rulings; collinear rulings whose cosines do not match keep the
  // defaults.
  struct Case {
    float s[4], c[4], theta;
    int solved;
    float a, out, b;
  } cases[] = {
      {{1, 1, 1, 1}, {0, 0, 0, 0}, 2.0f, 1, kPi, 2.0f, kPi},
      {{1, 1, 1, 1}, {0, 0, 0, 0}, kPi, 0, kPi, kPi, kPi},
      {{0, 0.6f, 0, 0.8f}, {1, 0.8f, -1, 0.6f}, 2.0f, 0, kPi, 2.0f, kPi},
  };
  for (const Case& k : cases) {
    float rec[4] = {k.theta, 0, 0, 0};
    EXPECT_EQ(solvebendvertex(k.s, k.c, rec), k.solved) << k.theta;
    EXPECT_NEAR(rec[1], k.a, 1e-4);
    EXPECT_NEAR(rec[2], k.out, 1e-4);
    EXPECT_NEAR(rec[3], k.b, 1e-4);
  }
  // The ruling at pi lies on the far side of the axis in u's plane.
  const float d1[2] = {1, 0}, d2[2] = {0, 1};
  const zpt3 o = foldruling({0, -1, 0}, {1, 0, 0}, d1, d2, kPi);
  EXPECT_NEAR(o.y, 1, 1e-5);
  EXPECT_NEAR(o.z, 0, 1e-5);
}

TEST_F(BendPose, RotationBetweenDirections) {
  const zpt3 pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}}, {{1, 0, 0}, {-1, 0, 0}},
                           {{0.6f, 0.8f, 0}, {0, 0, -1}}};
  for (const auto& p : pairs) {
    const zmatrix3d r = rotationbetween3d(p[0], p[1]);
    const zpt3 q = xformpt3d(p[0], r);
    EXPECT_NEAR(q.x, p[1].x, 1e-5);
    EXPECT_NEAR(q.y, p[1].y, 1e-5);
    EXPECT_NEAR(q.z, p[1].z, 1e-5);
    EXPECT_NEAR(r.m[9] * r.m[9] + r.m[10] * r.m[10] + r.m[11] * r.m[11], 0, 1e-10);
  }
}

// The twist of a segment transform comes from each segment's own normal
// (the x axis crossed with it, the y axis for a segment along x), not from
// the shortest turn between the two directions.
TEST_F(BendPose, SegmentTransformTwistFromTheSegmentsNormals) {
  const zmatrix3d t = segmenttransform3d({1, 1, 1}, {3, 1, 1}, {5, 6, 7}, {5, 9, 7});
  const float images[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.m[3 * axis + k], images[axis][k], 1e-6) << axis << " " << k;
  const zpt3 a = xformpt3d({1, 1, 1}, t), b = xformpt3d({3, 1, 1}, t);
  EXPECT_NEAR(a.x, 5, 1e-5);
  EXPECT_NEAR(a.y, 6, 1e-5);
  EXPECT_NEAR(a.z, 7, 1e-5);
  EXPECT_NEAR(b.y, 8, 1e-5);
  // Along z onto along y: the normals (0, -1, 0) and (0, 0, 1) meet.
  const zmatrix3d u = segmenttransform3d({0, 0, 0}, {0, 0, 2}, {0, 0, 0}, {0, 4, 0});
  const zpt3 n = xformpt3d({0, -1, 0}, u);
  EXPECT_NEAR(n.z, 1, 1e-6);
}

TEST_F(BendPose, GussetSideFoldAngle) {
  zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10), foldtest::square(20, 0, 5)});
  zfoldface *a = d->facelist, *b = a->next, *c = b->next;
  zfold* f = fold(d, a, b, 0, 0, 10, 0, kPi);
  bendtest::straightbend(f, a, b, 0, 10, 0, 11);
  zfold* other = fold(d, b, c, 0, 0, 0, 10, kPi);
  zfold* main = fold(d, a, c, 0, 0, -10, 0, kPi);
  zfoldjoint j;
  j.kind = 5;
  j.nfolds = 3;
  j.folds[0] = main;
  j.folds[1] = f;
  j.folds[2] = other;
  const float atpi = bendfoldangle(doc_, d, kPi, f, &j);
  const float atneg = bendfoldangle(doc_, d, -kPi / 2, f, &j);
  EXPECT_NEAR(atpi, kPi, 1e-3);
  EXPECT_LT(atneg, 0);
  EXPECT_NEAR(atneg, -kPi / 2, 1e-3);
  EXPECT_FLOAT_EQ(f->angle, -kPi / 2);
}

TEST_F(BendPose, GussetSideFoldAngleFromTheBendsEnds) {
  // The corner direction runs from the first line's start to the last
  // line's end: a middle line skewed across the bend does not turn it.
  auto gusset = [&](zfold** f, zfoldjoint* j) {
    zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10), foldtest::square(20, 0, 5)});
    zfoldface *a = d->facelist, *b = a->next, *c = b->next;
    *f = fold(d, a, b, 0, 0, 10, 0, kPi);
    bendtest::straightbend(*f, a, b, 0, 10, 0, 11);
    zfold* other = fold(d, b, c, 0, 0, 0, 10, kPi);
    zfold* main = fold(d, a, c, 0, 0, -10, 0, kPi);
    j->kind = 5;
    j->nfolds = 3;
    j->folds[0] = main;
    j->folds[1] = *f;
    j->folds[2] = other;
    return d;
  };
  zfold* f;
  zfoldjoint j;
  zfolddesign* d = gusset(&f, &j);
  const float plain = bendfoldangle(doc_, d, -kPi / 2, f, &j);
  zbend* bd = f->bend;
  bd->nstrips = 3;
  for (int l : {1, 2}) {
    makestrippoints(&bd->strips[l], 11);
    for (int i = 0; i < 11; ++i) {
      zbendpoint& p = bd->strips[l].points[i];
      p = bd->strips[0].points[i];
      if (l == 1) p.y = 0.3f * static_cast<float>(i);
    }
  }
  EXPECT_NEAR(bendfoldangle(doc_, d, -kPi / 2, f, &j), plain, 1e-4);
  EXPECT_FALSE(folderrorset(doc_));
}

TEST_F(BendPose, GussetSideFoldAngleWithoutABendTransformKeepsItsNormals) {
  zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10), foldtest::square(20, 0, 5)});
  zfoldface *a = d->facelist, *b = a->next, *c = b->next;
  zfold* f = fold(d, a, b, 0, 0, 10, 0, kPi);
  bendtest::straightbend(f, a, b, 0, 10, 0, 11);
  zfold* other = fold(d, b, c, 0, 0, 0, 10, kPi);
  zfold* main = fold(d, a, c, 0, 0, -10, 0, kPi);
  zfoldjoint j;
  j.kind = 5;
  j.nfolds = 3;
  j.folds[0] = main;
  j.folds[1] = f;
  j.folds[2] = other;
  const float plain = bendfoldangle(doc_, d, -2.0f, f, &j);
  // The face beside the fold names the main fold in a domain, but no line
  // of the fold's bend reaches that domain: there is no transform between
  // the two bends.
  bendtest::straightbend(main, a, c, -10, -1, -5, 5);
  posebend(d, main);
  a->facebend = newfacebend();
  a->facebend->ndomains = 1;
  a->facebend->domains[0].folda = f;
  a->facebend->domains[0].foldb = main;
  EXPECT_NEAR(bendfoldangle(doc_, d, -2.0f, f, &j), plain, 1e-5);
  EXPECT_TRUE(folderrorset(doc_));
}

TEST_F(BendPose, LinkedBendsCopiedOrPosed) {
  // O's bent fold along y = 10 is mated onto the top edge of D's panel: the
  // mate fold is made as the mating makes it and the bend pass of D gives it
  // O's bend.
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  zfolddesign* o = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* linked = fold(o, o->facelist, o->facelist->next, 0, 10, 10, 10, 2.0f);
  linked->items = newlinexy(0, 10, 10, 10);
  linked->refpoint[0] = 5, linked->refpoint[1] = 10;
  zfoldmate* m = newfoldmate();
  m->design = o;
  m->face = o->facelist->next;
  m->fold = linked;
  zfoldmate* p = newfoldmate();
  p->design = d;
  p->face = d->facelist;
  m->partner = p;
  p->partner = m;
  o->mates = m;
  d->mates = p;
  zfold* own = makematefold(m);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(d->matefolds, own);
  // The mate fold bounds the panel it lies on.
  std::vector<zfold*> folds;
  EXPECT_EQ(gatherfacefolds(d, d->facelist, &folds, nullptr), 1);
  EXPECT_EQ(folds[0], own);
  bendtest::straightbend(own, d->facelist, nullptr, 0, 10, 10, 6);
  // The partner has no bend: posed from the fold's own angle.
  solverdesignrefresh(doc_, d);
  double z, nd;
  bendtest::flatness(own->bend, &z, &nd);
  EXPECT_GT(nd, 0.1);
  bendtest::straightbend(linked, o->facelist, o->facelist->next, 0, 10, 10, 6);
  linked->angle = 1.0f;
  posebend(o, linked);
  zlinkentry* e = new zlinkentry;
  e->kind = 1;
  e->fold = linked;
  e->face = d->facelist;
  d->links = e;
  // A link entry not in use is not followed.
  solverdesignrefresh(doc_, d);
  EXPECT_NE(std::memcmp(own->bend->strips[0].points[0].n13, linked->bend->strips[0].points[0].n13, sizeof(float) * 3), 0);
  e->active = 1;
  for (float turn : {1.0f, -1.0f}) {
    e->placement = {0, 0, 1, 0, 0, turn};
    solverdesignrefresh(doc_, d);
    for (int i = 0; i < 6; ++i) {
      const zbendpoint &p = own->bend->strips[0].points[i], &q = linked->bend->strips[0].points[i];
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p.p3[c], q.p3[c]);
        EXPECT_EQ(p.n13[c], turn > 0 ? q.n13[c] : q.n23[c]);
        EXPECT_EQ(p.n23[c], turn > 0 ? q.n23[c] : q.n13[c]);
      }
    }
  }
}

}  // namespace

namespace {

// A face between two straight bent folds: A along y = 0 (points running
// +x), B along y = 10 (points running -x, as the domain's outline meets
// them), one domain bounded by both.
class BendTables : public FoldDocTest {
 protected:
  zfolddesign* between(zfold** a, zfold** b, bool withb = true) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
    zfoldface *f = d->facelist, *below = f->next, *above = below->next;
    *a = fold(d, f, below, 0, 0, 10, 0, kPi);
    bendtest::straightbend(*a, f, below, 0, 10, 0, 6);
    for (int i = 0; i < 6; ++i) std::swap((*a)->bend->strips[0].points[i].n1[1], (*a)->bend->strips[0].points[i].n2[1]);
    *b = nullptr;
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    t->ndomains = 1;
    zfolddomain& dom = t->domains[0];
    dom.outline = foldtest::square(0, 0, 10);
    dom.folda = *a;
    dom.strip = &(*a)->bend->strips[0];
    (*a)->bend->strips[0].domain1 = &dom;
    if (withb) {
      *b = fold(d, f, above, 10, 10, 0, 10, kPi);
      bendtest::straightbend(*b, f, above, 10, 0, 10, 6);
      dom.foldb = *b;
      dom.strip2 = &(*b)->bend->strips[0];
      (*b)->bend->strips[0].domain1 = &dom;
    }
    for (zfold* g : {*a, *b})
      if (g != nullptr) posebend(d, g);
    return d;
  }
};

bool nearidentity(const zmatrix3d& m, float tol) {
  for (int i = 0; i < 12; ++i)
    if (std::fabs(m.m[i] - kIdentity3d.m[i]) > tol) return false;
  return true;
}

TEST_F(BendTables, OneDomainBetweenTwoBentFolds) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b);
  zfoldface* f = d->facelist;
  getfoldbt(doc_, d, f);
  ASSERT_FALSE(folderrorset(doc_));
  ASSERT_EQ(f->facebend->nentries, 2);
  EXPECT_EQ(f->facebend->folds[0], a);
  EXPECT_TRUE(nearidentity(f->facebend->transforms[0], 0));
  // Flat bends on both sides: B's frame is A's.
  EXPECT_TRUE(nearidentity(f->facebend->transforms[1], 1e-4));
  // Folded, B's end still meets the domain's far side at its flat distance.
  a->angle = 2.0f;
  posebend(d, a);
  getfoldbt(doc_, d, f);
  const zbendpoint& bp = b->bend->strips[0].points[0];
  const zpt3 q = xformpt3d({bp.p3[0], bp.p3[1], bp.p3[2]}, f->facebend->transforms[1]);
  const zbendpoint& ap = a->bend->strips[0].points[5];
  EXPECT_NEAR(std::hypot(std::hypot(q.x - ap.p3[0], q.y - ap.p3[1]), q.z - ap.p3[2]), 10, 0.05);
}

TEST_F(BendTables, ABentFaceShownGetsItsVerticesWhereItsSurfaceLies) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b);
  zfoldface* f = d->facelist;
  zfacebend* t = f->facebend;
  t->bendface = 1;
  t->bendfold = a;
  t->secondfold = b;
  zfacenode* node = newfacenode();
  node->mesh = newfacemesh();
  const float pts[] = {1, 1, 9, 1, 5, 9, 2, 6};
  node->mesh->npoints = 4;
  node->mesh->points = static_cast<float*>(std::malloc(sizeof pts));
  std::memcpy(node->mesh->points, pts, sizeof pts);
  f->curnode = node;
  for (const float angle : {kPi, 2.0f}) {
    a->angle = angle;
    posebend(d, a);
    getfoldbt(doc_, d, f);
    updatebendface(doc_, d, f);
    ASSERT_NE(node->positions, nullptr);
    float lift = 0;
    for (int i = 0; i < 4; ++i) {
      zpt3 p, n;
      facelocalpoint(doc_, d, f, pts[2 * i], pts[2 * i + 1], &p, &n);
      EXPECT_NEAR(node->positions[3 * i], p.x, 1e-4) << angle << " " << i;
      EXPECT_NEAR(node->positions[3 * i + 1], p.y, 1e-4) << angle << " " << i;
      EXPECT_NEAR(node->positions[3 * i + 2], p.z, 1e-4) << angle << " " << i;
      lift = std::fmax(lift, std::fabs(node->positions[3 * i + 2]));
    }
    // Flat, the face lies in its plane; folded, the bend lifts it.
    if (angle == kPi) { EXPECT_LT(lift, 1e-4); }
  }
  // A face that is not a bend face is left alone.
  zfoldface* other = f->next;
  other->curnode = node;
  std::free(node->positions);
  node->positions = nullptr;
  updatebendface(doc_, d, other);
  EXPECT_EQ(node->positions, nullptr);
  other->curnode = nullptr;
  f->curnode = nullptr;
  freefacemesh(node->mesh);
  node->mesh = nullptr;
  freefacenode(node);
}

TEST_F(BendTables, CornerFoldsFollowOnlyKindFiveJoints) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b);
  zfoldface* f = d->facelist;
  zfold* corner = fold(d, f, f->next, 0, 0, 0, 10, kPi);
  getfoldbt(doc_, d, f);
  EXPECT_TRUE(jointfoldtransforms(doc_, d, f, corner).empty());
  // A joint of another kind, and a kind-5 joint whose bent folds share no
  // face with a table: still nothing.
  zfoldjoint j4, j5;
  j4.kind = 4;
  j4.nfolds = 3;
  j4.folds[0] = corner, j4.folds[1] = a, j4.folds[2] = b;
  j5 = j4;
  j5.kind = 5;
  zfolddesign* other = design({foldtest::square(50, 0, 5), foldtest::square(60, 0, 5)});
  j5.folds[2] = fold(other, other->facelist, other->facelist->next, 55, 0, 55, 5, kPi);
  j4.next = &j5;
  d->joints = &j4;
  EXPECT_TRUE(jointfoldtransforms(doc_, d, f, corner).empty());
  // The corner fold is placed from the nearest table ends instead.
  getfoldbt(doc_, d, f);
  EXPECT_FALSE(folderrorset(doc_));
  EXPECT_EQ(f->facebend->nentries, 3);
  EXPECT_EQ(f->facebend->folds[2], corner);
  d->joints = nullptr;
}

TEST_F(BendTables, GussetJointsHangOnTheFaceTheirBentFoldsShare) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b);
  zfoldface* f = d->facelist;
  zfold* corner = fold(d, f, f->next, 0, 0, 0, 10, kPi);
  zfolddesign* other = design({foldtest::square(50, 0, 5), foldtest::square(60, 0, 5)});
  zfold* away = fold(other, other->facelist, other->facelist->next, 55, 0, 55, 5, kPi);
  zfoldjoint j[4];
  for (zfoldjoint& k : j) {
    k.kind = 5;
    k.nfolds = 3;
    k.folds[0] = corner, k.folds[1] = a, k.folds[2] = b;
  }
  j[1].kind = 4;                  // not a gusset
  j[3].folds[2] = away;           // bent folds that share no face
  for (int i = 0; i < 3; ++i) j[i].next = &j[i + 1];
  d->joints = &j[0];
  f->facebend->jointlink = &j[3];
  markjointfaces(d);
  // The later gusset replaces the earlier; the others link nothing.
  EXPECT_EQ(f->facebend->jointlink, &j[2]);
  d->joints = &j[3];
  markjointfaces(d);
  EXPECT_EQ(f->facebend->jointlink, nullptr);
  d->joints = nullptr;
}

TEST_F(BendTables, BaseDomainWithoutSecondFoldAndMissingBend) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b, false);
  zfoldface* f = d->facelist;
  getfoldbt(doc_, d, f);
  EXPECT_FALSE(folderrorset(doc_));
  EXPECT_EQ(f->facebend->nentries, 1);
  // A domain whose second fold faces no line of the first: failure 6,
  // recorded once, and the bend pass stops there.
  zfold *a2, *b2;
  zfolddesign* e = between(&a2, &b2);
  a2->bend->strips[0].domain1 = nullptr;
  e->basefacep = e->facelist;
  e->facelist->facebend->refknown = 0;
  computebends3d(doc_, e);
  EXPECT_TRUE(folderrorset(doc_));
  EXPECT_EQ(state()->failcode, 6);
  // setfaceorientations did not run: the reference point stays unknown.
  EXPECT_EQ(e->facelist->facebend->refknown, 0);
  clearfolderror(doc_);
}

TEST_F(BendTables, BendPassWithoutJointsPlacesTheBaseFace) {
  zfold *a, *b;
  zfolddesign* d = between(&a, &b);
  d->basefacep = d->facelist;
  computebends3d(doc_, d);
  ASSERT_FALSE(folderrorset(doc_));
  zfacebend* t = d->facelist->facebend;
  EXPECT_EQ(t->jointlink, nullptr);
  EXPECT_EQ(t->nentries, 2);
  EXPECT_EQ(t->refknown, 1);
  // The flat base face is laid onto its flat layout: a point of the face
  // maps to itself.
  zpt3 p, n;
  ccgetfold(d, d->facelist, 5, 5, &p, &n);
  EXPECT_NEAR(p.x, 5, 1e-3);
  EXPECT_NEAR(p.y, 5, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-3);
}

}  // namespace

namespace {

// Four panels in a row and a glue flap on the last, glued back onto the
// first panel through a link: at 90 degrees on every fold the flap lies on
// the first panel.
class TubeClosure : public FoldDocTest {
 protected:
  zfolddesign* tube(zfourfoldslot* frame, zfold** folds, float gluewidth = 10) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                             foldtest::square(30, 0, 10),
                             foldtest::outline({{40, 0}, {40 + gluewidth, 0}, {40 + gluewidth, 10}, {40, 10}})});
    bendtest::gluedtube(
        doc_, d,
        [&](zfolddesign* e, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, float angle) {
          return fold(e, a, b, sx, sy, ex, ey, angle);
        },
        frame, folds, gluewidth);
    return d;
  }
};

TEST_F(TubeClosure, ClosedTubeStaysAndAnOpenOneCloses) {
  zfourfoldslot frame[5];
  zfold* folds[4];
  zfolddesign* d = tube(frame, folds);
  zfoldface* flap = d->facelist->next->next->next->next;
  zpt3 a, b, n;
  const float pa[2] = {45, 5}, pb[2] = {5, 5};
  getfacepoint3d(d, flap, pa, &a, &n);
  getfacepoint3d(d, d->facelist, pb, &b, &n);
  ASSERT_LT(dist3d(a, b), 1e-3);
  zfolddesign* designs[1] = {d};
  float slots[4] = {kPi / 2, kPi / 2, kPi / 2, kPi / 2};
  ztubeclosure st;
  EXPECT_EQ(closetubejoint(doc_, frame, designs, 1, slots, &st), 1);
  EXPECT_EQ(st.iterations, 1);
  EXPECT_LT(st.gap, 0.005f);
  // Started 5 degrees open on the second fold: the driven folds bring it
  // back within 15 iterations.
  const float open[4] = {kPi / 2, kPi / 2 + 5 * kPi / 180, kPi / 2, kPi / 2};
  for (int i = 0; i < 4; ++i) slots[i] = open[i];
  EXPECT_EQ(closetubejoint(doc_, frame, designs, 1, slots, &st), 1);
  EXPECT_LE(st.iterations, 30);
  EXPECT_LT(st.gap, 0.5f);
  getfacepoint3d(d, flap, pa, &a, &n);
  getfacepoint3d(d, d->facelist, pb, &b, &n);
  EXPECT_LT(dist3d(a, b), 0.5f);
}

// Before the tube is closed, a link face's outline chain is taken again
// from its section (as a chain of its own); a face without a section keeps
// the chain it has.
TEST_F(TubeClosure, TheLinkFacesTakeTheirChainsFromTheirSections) {
  zfourfoldslot frame[5];
  zfold* folds[4];
  zfolddesign* d = tube(frame, folds);
  zlinkentry* link = frame[3].link;
  ASSERT_NE(link, nullptr);
  zfoldface* flap = link->face;
  zfoldface* panel = link->partner->face;
  zitemtree* section = nullptr;
  treeadditems(doc_, icopyitemlist_impl(flap->outlineitems, nullptr), 0, &section);
  ASSERT_NE(section, nullptr);
  flap->outlinesection = section;
  // A stale chain: one line that the section does not hold.
  idelitemlist_impl(&flap->outlineitems);
  flap->outlineitems = newlinexy(0, 0, 1, 1);
  const zitem* panelchain = panel->outlineitems;
  zfolddesign* designs[1] = {d};
  float slots[4] = {kPi / 2, kPi / 2, kPi / 2, kPi / 2};
  ztubeclosure st;
  EXPECT_EQ(closetubejoint(doc_, frame, designs, 1, slots, &st), 1);
  zitem* held = nullptr;
  gettreeitems(section, &held);
  int n = 0;
  const zitem* c = flap->outlineitems;
  for (const zitem* h = held; h != nullptr; h = h->next, c = c != nullptr ? c->next : nullptr, ++n) {
    ASSERT_NE(c, nullptr) << n;
    EXPECT_NE(c, h) << "the chain is the face's own copy";
    EXPECT_EQ(itemstartpoint(c).x, itemstartpoint(h).x) << n;
    EXPECT_EQ(itemstartpoint(c).y, itemstartpoint(h).y) << n;
  }
  EXPECT_GT(n, 1);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(panel->outlineitems, panelchain);
  flap->outlinesection = nullptr;
  ideletetree_impl(&section);
}

TEST_F(TubeClosure, TubeThatCannotCloseFails) {
  zfourfoldslot frame[5];
  zfold* folds[4];
  zfolddesign* d = tube(frame, folds, 10);
  // The partner's glue point lies far beyond reach of the flap.
  d->links->partner->anchor[0] = -200;
  zfolddesign* designs[1] = {d};
  float slots[4] = {kPi / 2, kPi / 2, kPi / 2, kPi / 2};
  ztubeclosure st;
  EXPECT_EQ(closetubejoint(doc_, frame, designs, 1, slots, &st), 0);
  EXPECT_GE(st.gap, 0.5f);
  EXPECT_LE(st.iterations, 30);
  for (float s : slots) EXPECT_FLOAT_EQ(s, kPi / 2);
}

}  // namespace

namespace {

// Damaged bends, angles that are not numbers and tubes that cannot close,
// from a fixed seed: never a crash, a pose that is not finite or an endless
// walk, and the bend records go back to their pools.
class BendBadInput : public FoldDocTest {};

TEST_F(BendBadInput, RandomDamageIsSurvived) {
  const int32_t bends0 = livebends(), tables0 = livefacebends();
  std::mt19937 rng(129);
  std::uniform_real_distribution<float> u(-1, 1);
  const float angles[] = {kPi, 2.0f, -2.0f, 0.0f, -kPi, std::nanf(""), 1e-7f, 3.0f};
  for (int round = 0; round < 40; ++round) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
    zfoldface *f = d->facelist, *below = f->next, *above = below->next;
    zfold* a = fold(d, f, below, 0, 0, 10, 0, kPi);
    zfold* b = fold(d, f, above, 10, 10, 0, 10, kPi);
    const int n = 1 + static_cast<int>(rng() % 9);
    bendtest::straightbend(a, f, below, 0, 10, 0, n);
    bendtest::straightbend(b, f, above, 10, 0, 10, n);
    a->bend->nstrips = 1 + static_cast<int>(rng() % 2);
    if (a->bend->nstrips == 2) makestrippoints(&a->bend->strips[1], static_cast<int>(rng() % 4));
    for (int i = 0; i < n; ++i) {
      zbendpoint& p = a->bend->strips[0].points[i];
      if (rng() % 3 == 0 && i > 0) p.x = a->bend->strips[0].points[i - 1].x;  // zero-length segment
      if (rng() % 4 == 0) p.n1[0] = u(rng), p.n1[1] = u(rng);
      if (rng() % 5 == 0) p.n2[0] = p.n2[1] = 0;
    }
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    t->ndomains = 1;
    t->domains[0].outline = foldtest::square(0, 0, 10);
    t->domains[0].folda = a;
    t->domains[0].foldb = rng() % 4 == 0 ? nullptr : b;
    t->domains[0].strip = &a->bend->strips[0];
    t->domains[0].strip2 = &b->bend->strips[0];
    if (rng() % 3 != 0) a->bend->strips[0].domain1 = &t->domains[0];
    b->bend->strips[0].domain1 = &t->domains[0];
    a->angle = angles[rng() % 8];
    b->angle = angles[rng() % 8];
    d->basefacep = f;
    posebend(d, a);
    posebend(d, b);
    try {
      computebends3d(doc_, d);
    } catch (const zrangefault&) {
    }
    for (const zfold* g : {a, b})
      for (int s = 0; s < g->bend->nstrips; ++s)
        for (int i = 0; i < g->bend->strips[s].npoints; ++i)
          if (std::isfinite(g->angle)) {
            EXPECT_TRUE(std::isfinite(g->bend->strips[s].points[i].p3[2])) << round;
          }
    clearfolderror(doc_);
  }
  // Tubes started at angles that are not numbers or far off.
  for (int round = 0; round < 6; ++round) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                             foldtest::square(30, 0, 10), foldtest::square(40, 0, 10)});
    zfourfoldslot frame[5];
    zfold* tf[4];
    bendtest::gluedtube(
        doc_, d,
        [&](zfolddesign* e, zfoldface* x, zfoldface* y, float sx, float sy, float ex, float ey, float angle) {
          return fold(e, x, y, sx, sy, ex, ey, angle);
        },
        frame, tf, 10);
    zfolddesign* designs[1] = {d};
    float slots[4];
    for (float& s : slots) s = round == 0 ? std::nanf("") : kPi / 2 + 2 * u(rng);
    ztubeclosure st;
    int r = -1;
    try {
      r = closetubejoint(doc_, frame, designs, 1, slots, &st);
    } catch (const zrangefault&) {
    }
    EXPECT_LE(st.iterations, 30);
    if (round == 0) {
      EXPECT_EQ(r, 0);
      for (zfold* g : tf) EXPECT_TRUE(std::isfinite(g->angle));
    }
  }
  clearmsg();
  zfolddesign* list = state()->designlist;
  state()->designlist = nullptr;
  freedesignlist(&list, 0);
  EXPECT_EQ(livebends(), bends0);
  EXPECT_EQ(livefacebends(), tables0);
}

}  // namespace

namespace {

// A square face ringed by bent folds along its edges (counter-clockwise),
// domain k bounded by folds k and k + 1, and a plain fold inside it.
class BendRings : public FoldDocTest {
 protected:
  zfolddesign* ringed(int nfolds, float shorten, std::vector<zfold*>* folds, zfold** extra) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 20, 10)});
    zfoldface *f = d->facelist, *o = f->next;
    const float c[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    for (int k = 0; k < nfolds; ++k) {
      const float* p = c[k];
      const float* q = c[k + 1];
      const float dx = q[0] - p[0], dy = q[1] - p[1];
      const float s[2] = {p[0] + shorten * dx, p[1] + shorten * dy};
      zfold* g = fold(d, f, o, s[0], s[1], q[0], q[1], 2.5f);
      g->items = newlinexy(s[0], s[1], q[0], q[1]);
      g->bend = newbend();
      g->bend->face1 = f;
      g->bend->face2 = o;
      g->bend->nstrips = 1;
      makestrippoints(&g->bend->strips[0], 6);
      for (int i = 0; i < 6; ++i) {
        zbendpoint& b = g->bend->strips[0].points[i];
        b.x = s[0] + (q[0] - s[0]) * i / 5.0f;
        b.y = s[1] + (q[1] - s[1]) * i / 5.0f;
        // Side 1 looks into the face (left of the ccw edge).
        const float l = std::hypot(dx, dy);
        b.n1[0] = -dy / l, b.n1[1] = dx / l;
        b.n2[0] = dy / l, b.n2[1] = -dx / l;
      }
      posebend(d, g);
      folds->push_back(g);
    }
    t->ndomains = nfolds - 1;
    for (int k = 0; k + 1 < nfolds; ++k) {
      zfolddomain& dom = t->domains[k];
      dom.outline = foldtest::square(0, 0, 10);
      dom.folda = (*folds)[static_cast<size_t>(k)];
      dom.foldb = (*folds)[static_cast<size_t>(k + 1)];
      dom.strip = &dom.folda->bend->strips[0];
      dom.strip2 = &dom.foldb->bend->strips[0];
      dom.folda->bend->strips[0].domain1 = &dom;
    }
    *extra = fold(d, f, o, 4, 5, 6, 5, kPi);
    return d;
  }
};

TEST_F(BendRings, RingsCloseOrStayOpen) {
  struct Case {
    int folds;
    float shorten;
    int entries;   // the extra fold joins the table only when the ring closed
  } cases[] = {{4, 0, 5}, {4, 0.8f, 4}, {3, 0, 3}};
  for (const Case& k : cases) {
    std::vector<zfold*> folds;
    zfold* extra;
    zfolddesign* d = ringed(k.folds, k.shorten, &folds, &extra);
    zfoldface* f = d->facelist;
    getfoldbt(doc_, d, f);
    EXPECT_FALSE(folderrorset(doc_)) << k.folds << " " << k.shorten;
    EXPECT_EQ(f->facebend->nentries, k.entries) << k.folds << " " << k.shorten;
    for (int i = 0; i < f->facebend->nentries; ++i)
      for (float v : f->facebend->transforms[i].m) EXPECT_TRUE(std::isfinite(v));
    if (k.folds == 3) {
      // Three bent folds go to the corner-by-corner closure, which marks them.
      for (zfold* g : folds) EXPECT_EQ(g->selmark, 2);
    }
    clearfolderror(doc_);
  }
}

}  // namespace
