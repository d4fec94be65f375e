// Base face and fold order, the joints of fold loops, the angle propagation
// through them and the setting of fold angles on the fold selection.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldsolver.h"
#include "core/fold/helpers3d.h"
#include "core/fold/measure3d.h"
#include "core/geom/itemends.h"
#include "core/fold/rangefault.h"
#include "core/mfg/loops.h"
#include "core/model/view.h"
#include "foldfixture.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace {

constexpr float kPi = 3.14159265f;

std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.7g", v);
  return b;
}

std::string line(const std::string& name, const std::vector<double>& values) {
  std::string s = name;
  for (double v : values) s += " " + num(v);
  return s + "\n";
}

zfoldface* nthface(zfolddesign* d, int n) {
  zfoldface* f = d->facelist;
  while (n-- > 0) f = f->next;
  return f;
}

std::vector<zfold*> foldsof(zfolddesign* d) {
  std::vector<zfold*> v;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) v.push_back(f);
  return v;
}

int countjoints(const zfolddesign* d) {
  int n = 0;
  for (const zfoldjoint* j = d->joints; j != nullptr; j = j->next) ++n;
  return n;
}

class FoldOrder : public FoldDocTest {
 protected:
  // The tray: base B, walls F, R, K and L.
  zfolddesign* tray(zfold* folds[4]) {
    zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}}),
                             foldtest::outline({{0, -30}, {100, -30}, {100, 0}, {0, 0}}),
                             foldtest::outline({{100, 0}, {130, 0}, {130, 60}, {100, 60}}),
                             foldtest::outline({{0, 60}, {100, 60}, {100, 90}, {0, 90}}),
                             foldtest::outline({{-30, 0}, {0, 0}, {0, 60}, {-30, 60}})});
    d->reals3[1] = 0.5f;
    zfoldface *b = nthface(d, 0), *f = nthface(d, 1), *r = nthface(d, 2), *k = nthface(d, 3), *l = nthface(d, 4);
    folds[0] = fold(d, b, f, 0, 0, 100, 0, kPi);
    folds[1] = fold(d, r, b, 100, 60, 100, 0, kPi);
    folds[2] = fold(d, b, k, 100, 60, 0, 60, kPi);
    folds[3] = fold(d, b, l, 0, 60, 0, 0, kPi);
    return d;
  }
  // Four faces in a ring joined by parallel folds at the given x positions.
  zfolddesign* ring(const float x[4], zfold* folds[4]) {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10),
                             foldtest::square(60, 0, 10)});
    d->reals3[1] = 0.5f;
    for (int i = 0; i < 4; ++i)
      folds[i] = fold(d, nthface(d, i), nthface(d, (i + 1) % 4), x[i], 100.0f * i, x[i], 100.0f * i + 50, kPi);
    return d;
  }
  void selectall(zfolddesign* d) { selectfolds(doc_, d, nullptr, true); }
  void TearDown() override {
    clearfoldsel(doc_);
    FoldDocTest::TearDown();
  }
};

TEST_F(FoldOrder, TrayOrderReversalAndShortFolds) {
  zfold* f[4];
  zfolddesign* d = tray(f);
  zfoldface* b = nthface(d, 0);
  makebaseface(doc_, d, b, 1);
  EXPECT_EQ(d->basefacep, b);
  EXPECT_EQ(foldsof(d), (std::vector<zfold*>{f[0], f[1], f[2], f[3]}));
  EXPECT_EQ(f[1]->firstface, b);
  EXPECT_EQ(f[1]->secondface, nthface(d, 2));
  EXPECT_FLOAT_EQ(f[1]->start[0], 100);
  EXPECT_FLOAT_EQ(f[1]->start[1], 0);
  EXPECT_FLOAT_EQ(f[1]->end[1], 60);
  EXPECT_FLOAT_EQ(f[1]->direction[1], 1);
  for (zfold* g : f) EXPECT_EQ(g->order, 0);
  EXPECT_EQ(d->nfolds, 4);
  EXPECT_EQ(countjoints(d), 0);
  // The working list follows the fold order.
  std::vector<zfold*> working;
  for (zfold* g = d->workingfolds; g != nullptr; g = g->working) working.push_back(g);
  EXPECT_EQ(working, foldsof(d));
}

TEST_F(FoldOrder, ShortFoldsWalkLastAndTinyOnesAreSkipped) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -10, 10), foldtest::square(0, 100, 10),
                           foldtest::square(-10, 0, 10)});
  d->reals3[1] = 0.5f;
  zfoldface* base = nthface(d, 0);
  zfold* three = fold(d, base, nthface(d, 1), 0, 0, 3, 0, kPi);
  zfold* hundred = fold(d, base, nthface(d, 2), 0, 100, 100, 100, kPi);
  zfold* tiny = fold(d, base, nthface(d, 3), 0, 0, 0, 1.4f, kPi);
  makebaseface(doc_, d, base, 1);
  EXPECT_EQ(foldsof(d), (std::vector<zfold*>{hundred, three, tiny}));
  EXPECT_EQ(hundred->order, 0);
  EXPECT_EQ(three->order, 0);
  EXPECT_EQ(tiny->order, 1);
  // Mode 0 classes nothing: the tiny fold stays a tree fold.
  tiny->order = 0;
  makebaseface(doc_, d, base, 0);
  EXPECT_EQ(tiny->order, 0);
}

TEST_F(FoldOrder, BaseFaceWithoutFoldsPutsEdgeFoldsLast) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10)});
  zfold* edge = fold(d, nullptr, nthface(d, 1), 20, 0, 30, 0, kPi);
  edge->bendradius = 2;
  zfold* plain = fold(d, nthface(d, 1), nthface(d, 2), 30, 0, 30, 10, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  EXPECT_EQ(d->basefacep, nthface(d, 0));
  EXPECT_EQ(foldsof(d), (std::vector<zfold*>{plain, edge}));
  // The edge fold now has its face first and runs the other way.
  EXPECT_EQ(edge->firstface, nthface(d, 1));
  EXPECT_EQ(edge->secondface, nullptr);
  EXPECT_FLOAT_EQ(edge->start[0], 30);
  EXPECT_EQ(d->hasedgefolds, 1);
  EXPECT_EQ(countjoints(d), 0);
}

// A rebuild meets the folds through the order the lists had when it last
// made them; a list changed since (its last fold moved up behind the first,
// the kept order and the working list left as they were, an edge fold
// among the folds) must come out as it does when no order was kept.
TEST_F(FoldOrder, RebuildAfterTheListChangedMatchesOneWithoutAKeptOrder) {
  auto run = [&](bool keep, std::vector<int>* order, std::vector<int>* orders) {
    zfold* folds[5];
    zfolddesign* d = tray(folds);
    folds[4] = fold(d, nullptr, nthface(d, 2), 130, 0, 130, 60, kPi);
    folds[4]->bendradius = 2;
    makebaseface(doc_, d, nthface(d, 0), 1);
    std::vector<zfold*> v = foldsof(d);
    ASSERT_EQ(v.size(), 5u);
    v.insert(v.begin() + 1, v.back());
    v.pop_back();
    for (size_t k = 0; k < v.size(); ++k) v[k]->masterlink = k + 1 < v.size() ? v[k + 1] : nullptr;
    d->foldlist = v[0];
    if (!keep) d->workingorder.clear();
    makebaseface(doc_, d, nthface(d, 0), 1);
    std::vector<zfold*> working;
    for (zfold* f = d->workingfolds; f != nullptr; f = f->working) working.push_back(f);
    EXPECT_EQ(working, foldsof(d));
    EXPECT_EQ(d->nfolds, 5);
    for (zfold* f : foldsof(d)) {
      order->push_back(static_cast<int>(std::find(folds, folds + 5, f) - folds));
      orders->push_back(f->order);
    }
  };
  std::vector<int> kept, keptorders, fresh, freshorders;
  run(true, &kept, &keptorders);
  run(false, &fresh, &freshorders);
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept, fresh);
  EXPECT_EQ(keptorders, freshorders);
}

TEST_F(FoldOrder, NoJointsFlagKeepsLoopFoldsAsTreeFolds) {
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  d->nojoints = 1;
  makebaseface(doc_, d, nthface(d, 0), 1);
  for (zfold* g : f) EXPECT_EQ(g->order, 0);
  EXPECT_EQ(d->joints, nullptr);
}

TEST_F(FoldOrder, JointPrioritySortKeepsEqualOrder) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfold* a = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 10, 0, kPi);
  zfold* b = fold(d, nthface(d, 0), nthface(d, 1), 0, 1, 10, 1, kPi);
  zfold* c = fold(d, nthface(d, 0), nthface(d, 1), 0, 2, 10, 2, kPi);
  zfold* e = fold(d, nthface(d, 0), nthface(d, 1), 0, 3, 10, 3, kPi);
  zfold* tube[4] = {a, b, c, e};
  zfoldface* faces[4] = {nthface(d, 0), nthface(d, 1), nthface(d, 0), nthface(d, 1)};
  newjoint(d, nullptr, 1, tube, faces, 4, 0);
  zfold* pair[2] = {c, e};
  newjoint(d, nullptr, 0, pair, faces, 2, 0);
  EXPECT_EQ(jointpriority(d, a), 4);
  EXPECT_EQ(jointpriority(d, c), 9);
  zfold* loose = newfold();
  EXPECT_EQ(jointpriority(d, loose), -1);
  freefold(loose);
  sortbyjointpriority(d, &d->foldlist);
  EXPECT_EQ(foldsof(d), (std::vector<zfold*>{c, e, a, b}));
}

TEST_F(FoldOrder, MoveFoldOnlyFromItsList) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfold* a = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 10, 0, kPi);
  zfold* other = nullptr;
  EXPECT_TRUE(movefold(a, &d->foldlist, &other));
  EXPECT_EQ(d->foldlist, nullptr);
  EXPECT_FALSE(movefold(a, &d->foldlist, &other));
  EXPECT_TRUE(movefold(a, &other, &d->foldlist));
  linkfolds(d);
}

TEST_F(FoldOrder, PairJointsAndTheirReach) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  d->reals3[1] = 0.5f;
  zfold* g1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
  zfold* g2 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
  zfold* g3 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.8f, 100, 0.8f, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  EXPECT_EQ(d->joints->kind, 0);
  EXPECT_EQ(d->joints->nfolds, 2);
  EXPECT_TRUE(jointhasfold(d->joints, g1));
  EXPECT_TRUE(jointhasfold(d->joints, g2));
  EXPECT_FALSE(jointhasfold(d->joints, g3));
  EXPECT_EQ(g2->order, 2);
  // Within reach of both: a third fold joins the joint.
  zfold* g4 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.1f, 100, 0.1f, kPi);
  setfoldline(g4);
  EXPECT_EQ(pairjoint(d, g4, nthface(d, 0), g1, nthface(d, 1)), 1);
  EXPECT_EQ(d->joints->nfolds, 3);
}

TEST_F(FoldOrder, TubeKindsFromPanelWidths) {
  struct Case {
    float x[4];
    int kind;
  };
  const Case cases[] = {{{0, 10, 30, 20}, 1}, {{0, 10, 10, 0}, 3}, {{0, 41, 31, 21}, -1}};
  for (const Case& c : cases) {
    zfold* f[4];
    zfolddesign* d = ring(c.x, f);
    makebaseface(doc_, d, nthface(d, 0), 1);
    EXPECT_EQ(d->joints == nullptr ? -1 : d->joints->kind, c.kind) << c.x[1];
    EXPECT_LE(countjoints(d), 1);
  }
}

// The walk's place of a face in its table of faces stays on the face
// record after the walk (and goes with a copy of the record): a rebuild
// that met such places (each naming the place another face takes, or
// none the table has) must come out as one that met none, the tube found
// as before.
TEST_F(FoldOrder, PlacesLeftOnTheFacesByAnotherWalkChangeNothing) {
  struct Result {
    std::vector<int> order, orders;
    int joints = 0, kind = -1;
    bool operator==(const Result&) const = default;
  };
  auto run = [&](const std::array<int32_t, 4>& places) {
    const float x[4] = {0, 10, 30, 20};
    zfold* f[4];
    zfolddesign* d = ring(x, f);
    for (int i = 0; i < 4; ++i) nthface(d, i)->walkslot = places[static_cast<size_t>(i)];
    makebaseface(doc_, d, nthface(d, 0), 1);
    Result r;
    for (zfold* g : foldsof(d)) {
      r.order.push_back(static_cast<int>(std::find(f, f + 4, g) - f));
      r.orders.push_back(g->order);
    }
    r.joints = countjoints(d);
    r.kind = d->joints == nullptr ? -1 : d->joints->kind;
    return r;
  };
  const Result fresh = run({-1, -1, -1, -1});
  EXPECT_EQ(fresh.kind, 1);
  EXPECT_EQ(fresh.order.size(), 4u);
  EXPECT_TRUE(run({2, 3, 0, 1}) == fresh);
  EXPECT_TRUE(run({-7, INT32_MAX, 1 << 20, 3}) == fresh);
}

// A tube whose opposite panels are both next to nothing is a flattened
// tube once the walk is over; one narrow panel alone is no tube at all.
TEST_F(FoldOrder, NarrowTubePanelsFlattenOrDropTheTube) {
  struct Case {
    float x[4];
    int kind;
  };
  const Case cases[] = {{{0, 10, 10.05f, 0.05f}, 3}, {{0, 10, 10.05f, 20}, -1}};
  for (const Case& c : cases) {
    zfold* f[4];
    zfolddesign* d = ring(c.x, f);
    makebaseface(doc_, d, nthface(d, 0), 1);
    EXPECT_EQ(d->joints == nullptr ? -1 : d->joints->kind, c.kind) << c.x[3];
    EXPECT_LE(countjoints(d), 1);
  }
}

// Folds between the same two faces that are all flat keep their angles and
// companion values.
TEST_F(FoldOrder, AllFlatPairJointIsLeftAlone) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  zfold* a = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 30, 0, kPi);
  zfold* b = fold(d, nthface(d, 0), nthface(d, 1), 40, 0, 60, 0, -kPi);
  a->angle2 = 0.25f;
  b->value3 = 0.5f;
  zfold* folds[2] = {a, b};
  zfoldface* faces[2] = {nthface(d, 0), nthface(d, 1)};
  newjoint(d, nullptr, 0, folds, faces, 2, 0);
  equaljointangles(d);
  EXPECT_EQ(a->angle, kPi);
  EXPECT_EQ(b->angle, -kPi);
  EXPECT_EQ(a->angle2, 0.25f);
  EXPECT_EQ(b->value3, 0.5f);
}

TEST_F(FoldOrder, ACreaseLeavingATubeFoldAtAnAngleIsNoTube) {
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  // The panel between the first two folds: creased edges and a crease
  // running off the second fold at an angle.
  zfoldface* panel = nthface(d, 1);
  idelitemlist_impl(&panel->outlineitems);
  panel->outlineitems = foldtest::outline({{0, 0}, {10, 0}, {10, 150}, {0, 150}}, 2);
  zlineitem* crease = newlinexy(10, 120, 5, 130);
  crease->typecode = 2;
  crease->next = panel->outlineitems;
  panel->outlineitems = crease;
  makebaseface(doc_, d, nthface(d, 0), 1);
  EXPECT_EQ(d->joints, nullptr);
}

TEST_F(FoldOrder, TiedLoopCountsAsFoundWithoutNewJoint) {
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  for (zfold* g : f) setfoldline(g);
  zfoldface* faces[4] = {nthface(d, 0), nthface(d, 1), nthface(d, 2), nthface(d, 3)};
  zfold* ab[2] = {f[0], f[1]};
  zfold* bc[2] = {f[1], f[2]};
  zfold* cd[2] = {f[2], f[3]};
  newjoint(d, nullptr, 0, ab, faces, 2, 0);
  newjoint(d, nullptr, 0, bc, faces + 1, 2, 0);
  newjoint(d, nullptr, 0, cd, faces + 2, 2, 0);
  EXPECT_TRUE(tiedbyjoints(d, f));
  EXPECT_EQ(tubejoint(d, f[0], faces[0], f[1], faces[1], f[2], faces[2], f[3], faces[3]), 1);
  EXPECT_EQ(countjoints(d), 3);
  for (zfold* g : f) EXPECT_EQ(g->selmark, 0);
}

TEST_F(FoldOrder, GussetMainFoldFirstAndCounterClockwise) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10)});
  zfoldface *a = nthface(d, 0), *xa = nthface(d, 1), *b = nthface(d, 2);
  zfold* main = fold(d, a, b, 0, 0, 0, -10, kPi);
  zfold* s1 = fold(d, a, xa, 0, 0, 10, 10, kPi);
  zfold* s2 = fold(d, xa, b, 10, 10, 0, 0, kPi);
  for (zfold* g : {main, s1, s2}) setfoldline(g);
  // The side folds bow apart: s1 to the lower right, s2 to the upper left.
  s1->middle[0] = 6;
  s1->middle[1] = 4;
  s2->middle[0] = 4;
  s2->middle[1] = 6;
  ASSERT_EQ(gussetjoint(d, main, a, s1, xa, s2, b), 1);
  zfoldjoint* j = d->joints;
  EXPECT_EQ(j->kind, 5);
  EXPECT_EQ(j->folds[0], main);
  EXPECT_EQ(main->shape, 4);
  EXPECT_FLOAT_EQ(j->vertex[0], 0);
  EXPECT_FLOAT_EQ(j->vertex[1], 0);
  const float d1[2] = {j->folds[1]->middle[0], j->folds[1]->middle[1]};
  const float d2[2] = {j->folds[2]->middle[0], j->folds[2]->middle[1]};
  EXPECT_GT(d1[0] * d2[1] - d1[1] * d2[0], 0);
  EXPECT_EQ(findfoldjoint(d, s2), j);
  // The same faces again: found, no second joint.
  EXPECT_EQ(gussetjoint(d, main, a, s1, xa, s2, b), 1);
  EXPECT_EQ(countjoints(d), 1);
}

TEST_F(FoldOrder, FacePairJointTakesTheBentAngle) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  d->reals3[1] = 0.5f;
  fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 30, 0, kPi);
  fold(d, nthface(d, 0), nthface(d, 1), 40, 0, 60, 0, 1.2f);
  fold(d, nthface(d, 0), nthface(d, 1), 70, 0, 100, 0, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  EXPECT_EQ(d->joints->kind, 0);
  EXPECT_EQ(d->joints->nfolds, 3);
  for (zfold* g : foldsof(d)) EXPECT_FLOAT_EQ(g->angle, 1.2f);
}

TEST_F(FoldOrder, QuadLinkage) {
  const float w[4] = {10, 20, 10, 20};
  float out[3];
  solvequadlinkage(kPi / 3, w, out);
  EXPECT_NEAR(out[0], 2.094395f, 1e-5);
  EXPECT_NEAR(out[1], 1.047198f, 1e-5);
  EXPECT_NEAR(out[2], 2.094395f, 1e-5);
  solvequadlinkage(-kPi / 3, w, out);
  EXPECT_NEAR(out[0], -2.094395f, 1e-5);
  const float flat[4] = {0.001f, 0.001f, 0.001f, 0.001f};
  solvequadlinkage(1.0f, flat, out);
  for (float a : out) EXPECT_FLOAT_EQ(a, 1.5707964f);
  // Answers are kept by every input: one width or the angle's sign changed
  // is a linkage of its own, and the first comes back to the bit.
  float first[3], again[3];
  solvequadlinkage(kPi / 3, w, first);
  const float wider[4][4] = {{11, 20, 10, 20}, {10, 21, 10, 20}, {10, 20, 11, 20}, {10, 20, 10, 21}};
  for (const auto& v : wider) {
    solvequadlinkage(kPi / 3, v, out);
    EXPECT_NE(out[1], first[1]) << v[0] << " " << v[1] << " " << v[2] << " " << v[3];
  }
  solvequadlinkage(-kPi / 3, w, out);
  EXPECT_EQ(out[1], -first[1]);
  solvequadlinkage(kPi / 3, w, again);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i], first[i]) << i;
}

TEST_F(FoldOrder, CurvedFoldLookupsAndRadii) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
  zfoldface *panel = nthface(d, 0), *strip = nthface(d, 1), *other = nthface(d, 2);
  panel->kind = 3;
  strip->kind = 4;
  zfold* master = fold(d, panel, other, 0, 0, 10, 0, kPi);
  zfold* twin = fold(d, panel, other, 0, 2, 10, 2, kPi);
  zfold* segment = fold(d, strip, panel, 0, 1, 10, 1, kPi);
  master->kind = twin->kind = 3;
  segment->kind = 4;
  segment->refpoint[0] = 5;
  segment->refpoint[1] = 1;
  // Equally near: the earlier master wins.
  EXPECT_EQ(nearestcurvefold(d, segment), master);
  EXPECT_EQ(nearestcurvefold(d, master), master);
  EXPECT_EQ(curvepanelface(d, strip), panel);
  EXPECT_EQ(curvepanelface(d, panel), nullptr);
  master->items = newlinexy(0, 0, 10, 0);
  master->bendradius = 3;
  zitem* near = newlinexy(2, 0.4f, 8, 0.4f);
  zitem* far = newlinexy(2, 0.5f, 8, 0.5f);
  EXPECT_FLOAT_EQ(foldradiusatitem(d, near), 3);
  EXPECT_FLOAT_EQ(foldradiusatitem(d, far), 0);
  zfold* found = nullptr;
  EXPECT_FLOAT_EQ(foldradiusatchain(d, near, &found), 3);
  EXPECT_EQ(found, master);
  idelitemlist_impl(&near);
  idelitemlist_impl(&far);
}

TEST_F(FoldOrder, LimitChecks) {
  EXPECT_THROW(indexcheck(0, 0, "t"), zrangefault);
  EXPECT_THROW(indexcheck(-1, 5, "t"), zrangefault);
  EXPECT_NO_THROW(indexcheck(4, 5, "t"));
  EXPECT_NO_THROW(limitcheck(true, "t"));
  try {
    limitcheck(false, "t");
    FAIL();
  } catch (const zrangefault& e) {
    EXPECT_EQ(e.code(), 0xE0000001u);
  }
}

class FoldAngles : public FoldOrder {
 protected:
  void SetUp() override {
    FoldOrder::SetUp();
    iinitview_impl(&view_);
    setcurview(&view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    FoldOrder::TearDown();
  }
  zview_tag view_{};
};

TEST_F(FoldAngles, TrayWallsStandAndTheSameAngleChangesNothing) {
  zfold* f[4];
  zfolddesign* d = tray(f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  selectall(d);
  state()->recording = 1;
  // A fold's bend is marked for recomputing when its angle changes, and the
  // mark goes with the faces' moved marks.
  zbend bend;
  f[1]->bend = &bend;
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_TRUE(msgok());
  for (zfold* g : f) EXPECT_FLOAT_EQ(g->angle, 90 * 0.01745329f);
  EXPECT_EQ(undorecords3d(doc_), 1);
  EXPECT_EQ(bend.changed, 1);
  clearchangemarks(d);
  EXPECT_EQ(bend.changed, 0);
  f[1]->bend = nullptr;
  // The wall K now stands up from the base: its far edge is 30 above it.
  const zpt3 top = xformflatpt(50, 90, nthface(d, 3)->facetransform);
  EXPECT_NEAR(std::fabs(top.z), 30, 1e-3);
  EXPECT_NEAR(top.y, 60, 1e-3);
  // Again: no undo record, no face moved.
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_EQ(undorecords3d(doc_), 1);
  for (zfoldface* g = d->facelist; g != nullptr; g = g->next) EXPECT_EQ(g->reached, 0);
  // A drag keeps one record open for all its steps.
  iSetFoldAngle_impl(doc_, 1, 80);
  iSetFoldAngle_impl(doc_, 1, 70);
  EXPECT_EQ(state()->undoopen, 1);
  EXPECT_FLOAT_EQ(f[2]->angle, 70 * 0.01745329f);
}

TEST_F(FoldAngles, ReversedZeroEmptySelectionAndBadAngles) {
  zfold* f[4];
  zfolddesign* d = tray(f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  iSetFoldAngle_impl(doc_, 0, 45);
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(f[0]->angle, kPi);
  f[0]->reversedangle = 1;
  EXPECT_EQ(togglefoldsel(doc_, d, f[0]), 1);
  iSetFoldAngle_impl(doc_, 0, 0);
  EXPECT_FLOAT_EQ(f[0]->angle, -1e-7f);
  for (float bad : {NAN, 1e30f, INFINITY}) {
    clearmsg();
    iSetFoldAngle_impl(doc_, 0, bad);
    EXPECT_TRUE(msgis("BADANG"));
    EXPECT_TRUE(std::isfinite(f[0]->angle));
  }
  clearmsg();
  EXPECT_EQ(togglefoldsel(doc_, d, f[0]), 2);
  EXPECT_EQ(state()->foldselection, nullptr);
}

TEST_F(FoldAngles, SelectingAllWithAReferenceKeepsTuckFoldsApart) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(-10, 0, 10)});
  // The middle panel's right edge is a tuck fold (rule 206), its left a crease.
  for (zitem* it = nthface(d, 0)->outlineitems; it != nullptr; it = it->next) {
    const zgeomline& g = asline(it)->geom;
    if (g.startx == 10 && g.endx == 10) asline(it)->typecode = 206;
  }
  zfold* tuck = fold(d, nthface(d, 0), nthface(d, 1), 10, 0, 10, 10, kPi);
  zfold* crease = fold(d, nthface(d, 0), nthface(d, 2), 0, 10, 0, 0, kPi);
  auto selected = [&] {
    std::vector<zfold*> got;
    for (zselnode3d* g = state()->foldselection; g != nullptr; g = g->next)
      for (zselnode3d* n = g; n != nullptr; n = n->chain) got.push_back(n->fold);
    clearfoldsel(doc_);
    return got;
  };
  const struct {
    zfold* reference;
    std::vector<zfold*> want;
  } cases[] = {{nullptr, {tuck, crease}}, {tuck, {tuck}}, {crease, {crease}}};
  for (const auto& c : cases) {
    EXPECT_EQ(selectfolds(doc_, d, c.reference, true), 1);
    EXPECT_EQ(selected(), c.want);
  }
}

TEST_F(FoldAngles, CurvedSegmentsToggleTogether) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10)});
  zfold* master = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 3, 0, kPi);
  zfold* s1 = fold(d, nthface(d, 0), nthface(d, 1), 3, 0, 6, 0, kPi);
  zfold* s2 = fold(d, nthface(d, 0), nthface(d, 1), 6, 0, 9, 0, kPi);
  zfold* plain = fold(d, nthface(d, 0), nthface(d, 1), 0, 5, 9, 5, kPi);
  master->kind = 1;
  s1->kind = s2->kind = 2;
  master->curvegroup = s1->curvegroup = s2->curvegroup = 1;
  s1->refpoint[0] = 4;
  s2->refpoint[0] = 7;
  EXPECT_EQ(selectfolds(doc_, d, s2, false), 1);
  int n = 0;
  for (zselnode3d* x = state()->foldselection; x != nullptr; x = x->chain) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(selectfolds(doc_, d, s1, false), 2);
  EXPECT_EQ(state()->foldselection, nullptr);
  EXPECT_EQ(selectfolds(doc_, d, plain, false), 1);
  EXPECT_EQ(state()->foldselection->fold, plain);
}

TEST_F(FoldAngles, PairJointFollowsItsFold) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  d->reals3[1] = 0.5f;
  zfold* g1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
  zfold* g2 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  togglefoldsel(doc_, d, g1);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  ASSERT_EQ(s.nentries, 2);
  EXPECT_EQ(s.entries[1].fold, g2);
  EXPECT_EQ(s.entries[1].status, 3);
  freefoldsolution(&s);
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_TRUE(msgok());
  EXPECT_FLOAT_EQ(g1->angle, 1.570796f);
  EXPECT_FLOAT_EQ(g2->angle, 1.570796f);
}

// Two same-angle joints share a fold and reach the same rank: the first
// state (of the fold selected first) is solved first and gives the shared
// fold its angle; the second then finds nothing left to set.
TEST_F(FoldAngles, OfTwoStatesOfOneRankTheFirstIsSolvedFirst) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(100, 0, 100), foldtest::square(200, 0, 100),
                           foldtest::square(300, 0, 100)});
  zfold* f[3];
  for (int i = 0; i < 3; ++i) {
    const float x = 100.0f * static_cast<float>(i + 1);
    f[i] = fold(d, nthface(d, i), nthface(d, i + 1), x, 0, x, 100, kPi);
  }
  for (zfold* g : f) setfoldline(g);
  zfoldface* faces[4] = {nthface(d, 0), nthface(d, 1), nthface(d, 2), nthface(d, 3)};
  zfold* first[2] = {f[0], f[1]};
  zfold* second[2] = {f[1], f[2]};
  newjoint(d, nullptr, 0, first, faces, 2, 0);
  newjoint(d, nullptr, 0, second, faces + 1, 2, 0);
  f[2]->reversedangle = 1;
  togglefoldsel(doc_, d, f[0]);
  togglefoldsel(doc_, d, f[2]);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 120, &s), 1);
  const float radians = 120 * 0.01745329f;
  bool found = false;
  for (int i = 0; i < s.nentries; ++i)
    if (s.entries[i].fold == f[1]) {
      found = true;
      EXPECT_FLOAT_EQ(s.entries[i].angle, radians);
    }
  EXPECT_TRUE(found);
  freefoldsolution(&s);
}

TEST_F(FoldAngles, ASelectedFoldNoJointListsIsMarkedAsItsAngleIsLeftToTheCaller) {
  zfolddesign* d =
      design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100), foldtest::square(100, 0, 100)});
  d->reals3[1] = 0.5f;
  fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
  fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
  zfold* free = fold(d, nthface(d, 0), nthface(d, 2), 100, 0, 100, 100, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  togglefoldsel(doc_, d, free);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->reached = 0;
  zfoldsolution s{};
  s.setleft = 0;
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  EXPECT_EQ(s.nentries, 0);
  EXPECT_EQ(free->selmark, 1);
  EXPECT_EQ(nthface(d, 0)->reached, 1);
  EXPECT_EQ(nthface(d, 2)->reached, 1);
  freefoldsolution(&s);
}

TEST_F(FoldAngles, SquareTubeStandsSquare) {
  const float x[4] = {0, 10, 0, 10};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  ASSERT_EQ(d->joints->kind, 1);
  togglefoldsel(doc_, d, f[0]);
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_TRUE(msgok());
  for (zfold* g : f) EXPECT_NEAR(std::fabs(g->angle), 1.570796f, 1e-5);
}

TEST_F(FoldAngles, ATubeSolveGivesItsFoldsTheirAnglesBackAndTheirCrossJointsFollow) {
  const float x[4] = {0, 10, 0, 10};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  // A fold beside the tube that a cross joint ties to one of its folds.
  zfold* tied = fold(d, nthface(d, 1), nthface(d, 2), 5, 300, 5, 350, 1.0f);
  zfold* pair[2] = {f[2], tied};
  zfoldface* faces[2] = {nthface(d, 1), nthface(d, 2)};
  newjoint(d, nullptr, 3, pair, faces, 2, 0);
  f[2]->angle = 2.0f;
  togglefoldsel(doc_, d, f[0]);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  freefoldsolution(&s);
  EXPECT_FLOAT_EQ(f[0]->angle, kPi);
  EXPECT_FLOAT_EQ(f[2]->angle, 2.0f);
  EXPECT_FLOAT_EQ(tied->angle, 2.0f);
  EXPECT_EQ(tied->selmark, 1);
}

// One solution used for pass after pass keeps its arrays: a joint added
// between two passes, with more joints than the kept room holds, is solved
// and followed like one that was there from the start.
TEST_F(FoldAngles, ASolutionKeptBetweenPassesSeesTheJointsAddedBetweenThem) {
  const float x[4] = {0, 10, 0, 10};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  togglefoldsel(doc_, d, f[0]);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  const int32_t room = s.roomstates;
  EXPECT_GE(room, 3);
  // Cross joints tying new folds to the tube's, more than the room left.
  std::vector<zfold*> tied;
  for (int k = 0; k < room + 1; ++k) {
    zfold* t = fold(d, nthface(d, 1), nthface(d, 2), 5, 300.0f + 60 * k, 5, 350.0f + 60 * k, 1.0f);
    zfold* pair[2] = {f[2], t};
    zfoldface* faces[2] = {nthface(d, 1), nthface(d, 2)};
    newjoint(d, nullptr, 3, pair, faces, 2, 0);
    tied.push_back(t);
  }
  f[2]->angle = 2.0f;
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  EXPECT_GT(s.roomstates, room);
  for (zfold* t : tied) {
    EXPECT_FLOAT_EQ(t->angle, 2.0f);
    EXPECT_EQ(t->selmark, 1);
  }
  // Dropping the joints again leaves the kept room larger than the pass.
  for (zfoldjoint** slot = &d->joints; *slot != nullptr;) {
    zfoldjoint* j = *slot;
    if (j->kind != 3) {
      slot = &j->next;
      continue;
    }
    *slot = j->next;
    j->next = nullptr;
    freejoint(j);
  }
  ASSERT_EQ(countjoints(d), 1);
  for (zfold* t : tied) t->angle = 1.0f;
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  for (zfold* t : tied) EXPECT_FLOAT_EQ(t->angle, 1.0f);
  freefoldsolution(&s);
  // The angle command's own solution, kept from call to call, alike.
  iSetFoldAngle_impl(doc_, 0, 80);
  EXPECT_TRUE(msgok());
  iSetFoldAngle_impl(doc_, 0, 70);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(std::fabs(f[0]->angle), 70 * 0.01745329f, 1e-5);
}

TEST_F(FoldAngles, ARebuiltTubeWithOneFlatFoldIsPosedAgain) {
  const float x[4] = {0, 10, 0, 10};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  for (int i = 0; i < 3; ++i) f[i]->angle = 1.5707964f;
  zselnode3d* before = state()->foldselection;
  // A drag picture held over the pose is to be dropped: it shows another
  // selection.
  state()->dragoverlay = 2;
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  for (zfold* g : f) EXPECT_NEAR(std::fabs(g->angle), 1.570796f, 1e-4);
  EXPECT_EQ(state()->foldselection, before);
  EXPECT_EQ(d->joints->next, nullptr);
  EXPECT_EQ(state()->dragoverlay, 3);
}

TEST_F(FoldAngles, GussetTakesItsSideAnglesFromTheBends) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10)});
  zfoldface *a = nthface(d, 0), *xa = nthface(d, 1), *b = nthface(d, 2);
  zfold* main = fold(d, a, b, 0, 0, 0, -10, kPi);
  zfold* s1 = fold(d, a, xa, 0, 0, 10, 10, kPi);
  zfold* s2 = fold(d, xa, b, 10, 10, 0, 0, kPi);
  for (zfold* g : {main, s1, s2}) setfoldline(g);
  ASSERT_EQ(gussetjoint(d, main, a, s1, xa, s2, b), 1);
  togglefoldsel(doc_, d, main);
  iSetFoldAngle_impl(doc_, 0, 90);
  // Side folds without bends measure their own trial angle: each takes the
  // half way e of the main fold's turn, and the main fold keeps 90 degrees.
  EXPECT_TRUE(msgok());
  const float e = (kPi / 2 - kPi) / 2 + kPi;
  EXPECT_NEAR(main->angle, kPi / 2, 1e-5);
  EXPECT_NEAR(s1->angle, e, 1e-5);
  EXPECT_NEAR(s2->angle, e, 1e-5);
  // A side fold turned: both side folds take its angle and the main fold
  // the sum of their measured angles less pi.
  clearfoldsel(doc_);
  togglefoldsel(doc_, d, s1);
  iSetFoldAngle_impl(doc_, 0, 150);
  EXPECT_TRUE(msgok());
  const float side = 150 * 0.01745329f;
  EXPECT_NEAR(s1->angle, side, 1e-4);
  EXPECT_NEAR(s2->angle, side, 1e-4);
  EXPECT_NEAR(main->angle, 2 * side - kPi, 1e-4);
}

TEST_F(FoldAngles, SizeLimits) {
  auto items = [](int n) {
    std::vector<zcoord_tag> p;
    for (int i = 0; i < n; ++i) {
      const double t = 2 * 3.14159265358979 * i / n;
      p.push_back({static_cast<float>(1000 * std::cos(t)), static_cast<float>(1000 * std::sin(t))});
    }
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (size_t i = 0; i < p.size(); ++i) {
      zlineitem* l = newlinexy(p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y);
      appenditemtail(l, &head, &tail);
    }
    return head;
  };
  zfolddesign* ok = design({items(16000)});
  EXPECT_EQ(checkfoldlimits(1, ok), 0);
  zfolddesign* big = design({items(16001)});
  EXPECT_EQ(checkfoldlimits(1, big), 14);
  zfolddesign* many = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10), foldtest::square(0, 20, 10),
                              foldtest::square(0, 30, 10)});
  for (int i = 0; i < 351; ++i) fold(many, nthface(many, i < 175 ? 0 : 2), nthface(many, i < 175 ? 1 : 3), 0, 10, 10, 10, kPi);
  EXPECT_EQ(checkfoldlimits(1, many), 0);
  for (int i = 0; i < 175; ++i) fold(many, nthface(many, 2), nthface(many, 1), 0, 10, 10, 10, kPi);
  EXPECT_EQ(checkfoldlimits(1, many), 14);
  zfolddesign* holed = design({foldtest::square(0, 0, 1000)});
  zfoldface* face = holed->facelist;
  for (int i = 0; i < 600; ++i) {
    zholesec* l = nullptr;
    newloop(&l);
    l->items = foldtest::square(static_cast<float>(i % 30) * 20 + 5, static_cast<float>(i / 30) * 20 + 5, 5);
    l->next = face->loops;
    face->loops = l;
  }
  face->multiloop = 2;
  EXPECT_EQ(checkfoldlimits(1, holed), 14);
  EXPECT_EQ(face->multiloop, 2);
  EXPECT_EQ(checkfoldlimits(0, holed), 0);
  EXPECT_EQ(face->loops, nullptr);
  // Left without holes, the face is one closed loop again.
  EXPECT_EQ(face->multiloop, 1);
}

zlinkentry* link(zfolddesign* d, zfoldface* face, zfold* fold, zfolddesign* named, zfolddesign* other) {
  zlinkentry* l = new zlinkentry;
  l->kind = 1;
  l->face = face;
  l->fold = fold;
  l->design = named;
  l->otherdesign = other;
  l->active = 1;
  l->next = d->links;
  d->links = l;
  return l;
}

TEST_F(FoldAngles, LinkedFoldTakesASecondEntryAndTheArrayGrows) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  zfolddesign* other = design({foldtest::square(200, 0, 10)});
  d->reals3[1] = 0.5f;
  zfold* g1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
  zfold* g2 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  link(d, nthface(d, 0), g1, other, other);
  // The fold counts say one entry is enough; the link needs more.
  d->nfolds = 1;
  other->nfolds = 0;
  togglefoldsel(doc_, d, g1);
  togglefoldsel(doc_, d, g2);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 60, &s), 1);
  ASSERT_EQ(s.nentries, 2);
  EXPECT_EQ(s.entries[0].fold, g1);
  EXPECT_EQ(s.entries[0].design, other);
  EXPECT_NE(s.entries[0].link, nullptr);
  EXPECT_EQ(s.entries[1].fold, g2);
  EXPECT_EQ(s.entries[1].design, d);
  EXPECT_NEAR(s.entries[1].angle, 60 * 0.01745329f, 1e-6);
  freefoldsolution(&s);
}

TEST_F(FoldAngles, LinkedDesignsAndJointSlotsHaveTheirLimits) {
  std::vector<zfolddesign*> chain;
  for (int i = 0; i < 201; ++i) chain.push_back(design({foldtest::square(0, 0, 10)}));
  for (int i = 0; i + 1 < 201; ++i) link(chain[i], chain[i]->facelist, nullptr, chain[i + 1], chain[i + 1]);
  std::vector<zfolddesign*> list(201);
  list[0] = chain[0];
  EXPECT_EQ(collectlinkeddesigns(list.data(), 1, false, 200), 200);
  EXPECT_EQ(list[199], chain[199]);
  // From one design: itself first, then at most 99 more; a kind-2 link is
  // followed only when asked.
  std::vector<zfolddesign*> hundred(100);
  EXPECT_EQ(linkeddesigns(chain[0], hundred.data(), false), 100);
  EXPECT_EQ(hundred[0], chain[0]);
  EXPECT_EQ(hundred[99], chain[99]);
  chain[150]->links->kind = 2;
  EXPECT_EQ(linkeddesigns(chain[140], hundred.data(), false), 11);
  EXPECT_EQ(linkeddesigns(chain[140], hundred.data(), true), 61);
  chain[150]->links->kind = 1;
  zlinkentry* l = chain[0]->links;
  zfold* f[2] = {nullptr, nullptr};
  zfoldface* faces[2] = {chain[0]->facelist, chain[0]->facelist};
  // An entry keeps every joint of its closed pair, the seventh too.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(addjointtolink(newjoint(chain[0], nullptr, 0, f, faces, 2, 0), l));
  zfoldjoint* again = l->joints[3];
  EXPECT_TRUE(addjointtolink(again, l));
  EXPECT_EQ(l->njoints, 7);
}

TEST_F(FoldAngles, TubeThroughALinkWithoutPartnerDoesNotClose) {
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  zfolddesign* other = design({foldtest::square(200, 0, 10)});
  link(d, nthface(d, 0), f[0], d, other);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  EXPECT_EQ(d->joints->kind, 2);
  EXPECT_EQ(d->joints->partner, other);
  EXPECT_EQ(d->links->njoints, 1);
  togglefoldsel(doc_, d, f[1]);
  iSetFoldAngle_impl(doc_, 0, 90);
  // The linked panel cannot meet the ring: the closure fails and no fold turns.
  EXPECT_FALSE(msgis("NOTIMP"));
  for (zfold* g : f) EXPECT_FLOAT_EQ(g->angle, kPi);
}

TEST_F(FoldAngles, PhasesAndPropagatedSelectedFolds) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  d->reals3[1] = 0.5f;
  zfold* g1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
  zfold* g2 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  state()->recording = 1;
  // Both selected: the second follows the first through their joint.
  togglefoldsel(doc_, d, g1);
  togglefoldsel(doc_, d, g2);
  g2->reversedangle = 1;
  iSetFoldAngle_impl(doc_, 0, 60);
  EXPECT_FLOAT_EQ(g1->angle, 60 * 0.01745329f);
  EXPECT_FLOAT_EQ(g2->angle, 60 * 0.01745329f);
  // Phase 2 poses again though nothing changes; phase 3 leaves no undo.
  const int records = undorecords3d(doc_);
  nthface(d, 1)->facetransform = kIdentity3d;
  iSetFoldAngle_impl(doc_, 2, 60);
  EXPECT_NE(nthface(d, 1)->facetransform.m[8], 1.0f);
  iSetFoldAngle_impl(doc_, 3, 50);
  EXPECT_FLOAT_EQ(g1->angle, 50 * 0.01745329f);
  EXPECT_LE(undorecords3d(doc_), records + 1);
  // Within the tolerance nothing changes (the reversed fold, which took
  // its joint's angle, would take the other sign).
  EXPECT_TRUE(foldanglechanged(doc_, 50.0000005f));
  g2->reversedangle = 0;
  EXPECT_FALSE(foldanglechanged(doc_, 50.0000005f));
  EXPECT_TRUE(foldanglechanged(doc_, 50.01f));
}

// A forced re-pose drops the shadow of the old pose whatever the shadow
// setting; a plain change keeps it.
TEST_F(FoldAngles, AForcedReposeDropsTheShadowData) {
  zfold* f[4];
  zfolddesign* d = tray(f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  togglefoldsel(doc_, d, f[0]);
  state()->shadowmode = 0;
  state()->shadowgrid = new zshadowgrid{};
  iSetFoldAngle_impl(doc_, 0, 90);
  EXPECT_FLOAT_EQ(f[0]->angle, 90 * 0.01745329f);
  EXPECT_NE(state()->shadowgrid, nullptr);
  iSetFoldAngle_impl(doc_, 2, 90);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  // With nothing selected a plain change does nothing; a forced re-pose
  // still drops the shadow and ends the drag, and leaves no undo record.
  clearfoldsel(doc_);
  const int records = undorecords3d(doc_);
  state()->shadowgrid = new zshadowgrid{};
  state()->dragfield = 3;
  iSetFoldAngle_impl(doc_, 0, 45);
  EXPECT_NE(state()->shadowgrid, nullptr);
  EXPECT_EQ(state()->dragfield, 3);
  iSetFoldAngle_impl(doc_, 2, 45);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  EXPECT_EQ(state()->dragfield, 0);
  EXPECT_EQ(undorecords3d(doc_), records);
  EXPECT_FLOAT_EQ(f[0]->angle, 90 * 0.01745329f);
}

TEST_F(FoldAngles, SeventeenFoldsBetweenTwoFacesMakeAJointOfSixteen) {
  zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
  d->reals3[1] = 0.5f;
  for (int i = 0; i < 17; ++i) fold(d, nthface(d, 0), nthface(d, 1), 0, 0.01f * i, 100, 0.01f * i, kPi);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  EXPECT_EQ(d->joints->nfolds, 16);
  selectfolds(doc_, d, nullptr, true);
  iSetFoldAngle_impl(doc_, 0, 45);
  EXPECT_TRUE(msgok());
  for (zfold* g : foldsof(d)) EXPECT_TRUE(std::isfinite(g->angle));
}

TEST_F(FoldAngles, SquareUpMakesATubeRectangular) {
  const float x[4] = {0, 10, 30, 20};
  zfold* f[4];
  zfolddesign* d = ring(x, f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  ASSERT_EQ(countjoints(d), 1);
  togglefoldsel(doc_, d, f[0]);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 1, 60, &s), 1);
  int solved = 0;
  for (int i = 0; i < s.nentries; ++i)
    if (s.entries[i].status >= 2) {
      ++solved;
      EXPECT_NEAR(std::fabs(s.entries[i].angle), 1.5707964f, 1e-4);
    }
  EXPECT_EQ(solved, 4);
  freefoldsolution(&s);
  // Without square-up the same tube follows the angle asked for.
  EXPECT_EQ(propagatefoldangles(doc_, 0, 60, &s), 1);
  bool other = false;
  for (int i = 0; i < s.nentries; ++i) other = other || std::fabs(std::fabs(s.entries[i].angle) - 1.5707964f) > 0.1f;
  EXPECT_TRUE(other);
  freefoldsolution(&s);
}

TEST_F(FoldAngles, PairJointsBroughtIntoLine) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10), foldtest::square(40, 0, 10)});
  zfold* m = fold(d, nthface(d, 0), nthface(d, 2), 0, 0, 0, -10, 1.0f);
  zfold* s1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 10, 10, kPi);
  zfold* s2 = fold(d, nthface(d, 1), nthface(d, 2), 10, 10, 0, 0, kPi);
  zfold* three[3] = {m, s1, s2};
  zfoldface* faces[3] = {nthface(d, 0), nthface(d, 1), nthface(d, 2)};
  zfoldjoint* j = newjoint(d, nullptr, 5, three, faces, 3, 0);
  syncpairjoint(j, m);
  EXPECT_FLOAT_EQ(s1->angle, (1.0f - kPi) / 2 + kPi);
  s1->angle = 2.0f;
  syncpairjoint(j, s1);
  EXPECT_FLOAT_EQ(m->angle, 2 * (2.0f - kPi) + kPi);
  EXPECT_FLOAT_EQ(s2->angle, 2.0f);
}

class PointJoints : public FoldAngles {
 protected:
  // Folds leaving the origin in the given directions (degrees), a face
  // between each two, joined as one joint of the kind.
  zfolddesign* vertex(std::initializer_list<float> degrees, int kind, std::vector<zfold*>* folds) {
    const int n = static_cast<int>(degrees.size());
    std::vector<zitem*> outlines;
    zfolddesign* d = design({foldtest::square(0, 0, 1), foldtest::square(0, 0, 1), foldtest::square(0, 0, 1),
                             foldtest::square(0, 0, 1), foldtest::square(0, 0, 1)});
    int i = 0;
    for (float a : degrees) {
      const float r = a * kPi / 180;
      folds->push_back(fold(d, nthface(d, (i + n - 1) % n), nthface(d, i), 0, 0, 50 * std::cos(r), 50 * std::sin(r), kPi));
      setfoldline(folds->back());
      ++i;
    }
    zfoldface* faces[5];
    for (int k = 0; k < n; ++k) faces[k] = nthface(d, k);
    zfoldjoint* j = newjoint(d, nullptr, kind, folds->data(), faces, n, 0);
    for (int k = 0; k < 5; ++k) j->refangles[k] = kPi;
    return d;
  }
  float closure(zfolddesign* d, const std::vector<zfold*>& folds) {
    std::vector<float> a;
    for (zfold* f : folds) a.push_back(f->angle);
    return jointclosureerror(d->joints->vertex, folds.data(), static_cast<int>(folds.size()), 0, a.data());
  }
};

TEST_F(PointJoints, SectorsAndTheirTurn) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 80, 180, 280}, 6, &f);
  float s[4], c[4];
  EXPECT_FALSE(jointsectorangles(d->joints->vertex, f.data(), 4, s, c));
  EXPECT_NEAR(std::atan2(s[0], c[0]), 80 * kPi / 180, 1e-5);
  std::vector<zfold*> back(f.rbegin(), f.rend());
  float s2[4], c2[4];
  EXPECT_TRUE(jointsectorangles(d->joints->vertex, back.data(), 4, s2, c2));
  EXPECT_NEAR(std::atan2(s2[0], c2[0]), 100 * kPi / 180, 1e-5);
  EXPECT_NEAR(std::atan2(s2[3], c2[3]), 80 * kPi / 180, 1e-5);
  EXPECT_NEAR(closure(d, f), 0, 1e-6);
}

TEST_F(PointJoints, ACurvedFoldLeavesThePointAlongItsTangent) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 90, 180, 270}, 6, &f);
  // Fold 0 runs from the point to (50, 0) over an arc through (25, 10):
  // its centre lies at (25, -26.25), so it leaves the point at
  // atan2(25, 26.25) above the chord.
  f[0]->mid[0] = 25;
  f[0]->mid[1] = 10;
  const float up = std::atan2(25.0f, 26.25f);
  float s[4], c[4];
  EXPECT_FALSE(jointsectorangles(d->joints->vertex, f.data(), 4, s, c));
  EXPECT_NEAR(std::atan2(s[0], c[0]), kPi / 2 - up, 1e-4);
  EXPECT_NEAR(std::atan2(s[3], c[3]), kPi / 2 + up, 1e-4);
  // Bulging the other way, it leaves below the chord.
  f[0]->mid[1] = -10;
  jointsectorangles(d->joints->vertex, f.data(), 4, s, c);
  EXPECT_NEAR(std::atan2(s[0], c[0]), kPi / 2 + up, 1e-4);
  // A halfway point on the chord is a straight fold.
  f[0]->mid[1] = 0;
  jointsectorangles(d->joints->vertex, f.data(), 4, s, c);
  EXPECT_NEAR(std::atan2(s[0], c[0]), kPi / 2, 1e-5);
}

TEST_F(PointJoints, AFiveFoldJointPairsWithBothNeighbours) {
  // J at the origin meets K across its fold at 330 degrees and L across its
  // fold at 90 degrees; the fold at 30 degrees lies between J's two
  // narrowest sectors. K and L each have the shared fold first, next to
  // the fold between their own narrowest sectors.
  zfolddesign* d = design({foldtest::square(0, 0, 1)});
  zfoldface* face = d->facelist;
  auto dir = [](float deg, float r) { return zcoord_tag{r * std::cos(deg * kPi / 180), r * std::sin(deg * kPi / 180)}; };
  const zcoord_tag vk = dir(330, 100), vl = dir(90, 100);
  zfold* tok = fold(d, face, face, 0, 0, vk.x, vk.y, kPi);
  zfold* tol = fold(d, face, face, 0, 0, vl.x, vl.y, kPi);
  auto spoke = [&](zcoord_tag at, float deg) {
    const zcoord_tag e = dir(deg, 50);
    return fold(d, face, face, at.x, at.y, at.x + e.x, at.y + e.y, kPi);
  };
  zfoldface* faces[5] = {face, face, face, face, face};
  zfold* jf[5] = {spoke({0, 0}, 250), tok, spoke({0, 0}, 30), tol, spoke({0, 0}, 170)};
  zfold* kf[5] = {tok, spoke(vk, 210), spoke(vk, 270), spoke(vk, 350), spoke(vk, 70)};
  zfold* lf[5] = {tol, spoke(vl, 330), spoke(vl, 30), spoke(vl, 110), spoke(vl, 190)};
  zfoldjoint* j = newjoint(d, nullptr, 8, jf, faces, 5, 0);
  zfoldjoint* k = newjoint(d, nullptr, 8, kf, faces, 5, 0);
  zfoldjoint* l = newjoint(d, nullptr, 8, lf, faces, 5, 0);
  k->vertex[0] = vk.x, k->vertex[1] = vk.y;
  l->vertex[0] = vl.x, l->vertex[1] = vl.y;
  orderfivefoldjoints(d);
  EXPECT_EQ(j->variant, 1);
  EXPECT_EQ(k->variant, 1);
  EXPECT_EQ(l->variant, 1);
  // Paired with K first (the shared fold already second), then with L: the
  // fold shared with L becomes J's second fold, J's order turned round.
  const zfold* jwant[5] = {jf[4], tol, jf[2], tok, jf[0]};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(j->folds[i], jwant[i]) << i;
  EXPECT_EQ(k->folds[1], tok);
  EXPECT_EQ(l->folds[1], tol);
  for (const zfoldjoint* g : {j, k, l}) {
    EXPECT_FLOAT_EQ(g->refangles[0], 1.5707964f);
    EXPECT_FLOAT_EQ(g->refangles[2], -2.3561945f);
  }
}

TEST_F(PointJoints, FourFoldJointCloses) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 60, 170, 270}, 6, &f);
  togglefoldsel(doc_, d, f[0]);
  iSetFoldAngle_impl(doc_, 0, 150);
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(f[0]->angle, 150 * 0.01745329f, 1e-4);
  EXPECT_LT(closure(d, f), 0.03);
  int bent = 0;
  for (zfold* g : f) bent += std::fabs(std::fabs(g->angle) - kPi) > 1e-3 ? 1 : 0;
  EXPECT_GE(bent, 3);
  // The angles reached are kept as the joint's references.
  EXPECT_FLOAT_EQ(d->joints->refangles[0], f[0]->angle);
}

TEST_F(PointJoints, ALoneUnknownFoldIsSolvedWhereverItStands) {
  // Folds 0 and 2 make one straight crease through the point: folded alike
  // with 1 and 3 flat the joint closes.
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 90, 180, 270}, 6, &f);
  const float closed[4] = {2.0f, kPi, 2.0f, kPi};
  ASSERT_LT(jointclosureerror(d->joints->vertex, f.data(), 4, 0, closed), 1e-4);
  for (int unknown = 0; unknown < 4; ++unknown) {
    zfoldangleentry entries[4];
    zfoldsolution s{};
    s.entries = entries;
    s.nentries = 4;
    zjointstate st;
    st.joint = d->joints;
    for (int i = 0; i < 4; ++i) {
      entries[i].fold = f[i];
      entries[i].status = i == unknown ? 0 : 1;
      entries[i].angle = i == unknown ? 0.7f : closed[i];
      st.slots[i] = i + 1;
    }
    float angles[4];
    ASSERT_EQ(solvefourfoldjoint(doc_, 6, st, &s, angles), 1) << unknown;
    EXPECT_GT(std::fabs(angles[unknown] - 0.7f), 0.5f) << unknown;
    EXPECT_LT(jointclosureerror(d->joints->vertex, f.data(), 4, 0, angles), 0.03f) << unknown;
    s.entries = nullptr;
  }
}

TEST_F(PointJoints, ALoneUnknownAfterTheFirstFoldIsSolvedFromTheAnchorAlone) {
  // Unknown at 1: every other fold is solved again from the anchor (the
  // fold solved last), so a third fold given out of true is set right.
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 90, 180, 270}, 6, &f);
  zfoldangleentry entries[4];
  const float given[4] = {2.0f, 0.7f, 2.0f, 2.5f};
  const int16_t status[4] = {3, 0, 1, 1};
  zfoldsolution s{};
  s.entries = entries;
  s.nentries = 4;
  zjointstate st;
  st.joint = d->joints;
  for (int i = 0; i < 4; ++i) {
    entries[i].fold = f[i];
    entries[i].status = status[i];
    entries[i].angle = given[i];
    st.slots[i] = i + 1;
  }
  float angles[4];
  ASSERT_EQ(solvefourfoldjoint(doc_, 6, st, &s, angles), 1);
  EXPECT_FLOAT_EQ(angles[0], 2.0f);
  EXPECT_NEAR(std::fabs(angles[3]), kPi, 1e-3);
  EXPECT_NEAR(std::fabs(angles[1]), kPi, 1e-3);
  EXPECT_LT(jointclosureerror(d->joints->vertex, f.data(), 4, 0, angles), 0.03f);
  s.entries = nullptr;
}

TEST_F(PointJoints, FlatOrShutRequestsAreBisectedTowardsTheCurrentAngle) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 80, 180, 280}, 6, &f);
  for (float request : {0.0f, 180.0f}) {
    togglefoldsel(doc_, d, f[0]);
    clearmsg();
    iSetFoldAngle_impl(doc_, 0, request);
    EXPECT_TRUE(std::isfinite(f[0]->angle));
    EXPECT_GT(std::fabs(f[0]->angle), 0.008726645f * 0.99f);
    EXPECT_GT(std::fabs(std::fabs(f[0]->angle) - kPi), 0.008726645f * 0.99f);
    clearfoldsel(doc_);
  }
}

TEST_F(PointJoints, FiveFoldJointFromTwoAdjacentFolds) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 72, 144, 216, 288}, 8, &f);
  togglefoldsel(doc_, d, f[0]);
  togglefoldsel(doc_, d, f[1]);
  zfoldsolution s{};
  const int r = propagatefoldangles(doc_, 0, 160, &s);
  freefoldsolution(&s);
  EXPECT_EQ(r, 1);
  iSetFoldAngle_impl(doc_, 0, 160);
  EXPECT_TRUE(msgok());
  EXPECT_LT(closure(d, f), 0.03);
}

TEST_F(PointJoints, AJointWithTheWrongNumberOfFoldsIsRefused) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 80, 180}, 6, &f);
  togglefoldsel(doc_, d, f[0]);
  EXPECT_EQ(iSetFoldAngle_impl(doc_, 0, 120), 2);
  EXPECT_TRUE(msgis("FOLDJT"));
  for (zfold* g : f) EXPECT_FLOAT_EQ(g->angle, kPi);
}

// In a drag after its first step the folds no joint lists are set on the
// walk of the selection; a joint refused afterwards puts them all back,
// marked, and leaves the joint's folds as they were.
TEST_F(PointJoints, ARefusedJointPutsBackTheFoldsSetOnTheWay) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 80, 180}, 6, &f);
  zfold* loose[2] = {fold(d, nthface(d, 3), nthface(d, 4), 100, 0, 100, 50, kPi),
                     fold(d, nthface(d, 4), nthface(d, 3), 200, 0, 200, 50, 2.0f)};
  togglefoldsel(doc_, d, loose[0]);
  togglefoldsel(doc_, d, f[0]);
  togglefoldsel(doc_, d, loose[1]);
  state()->undoopen = 1;
  EXPECT_EQ(iSetFoldAngle_impl(doc_, 1, 120), 2);
  EXPECT_TRUE(msgis("FOLDJT"));
  EXPECT_FLOAT_EQ(loose[0]->angle, kPi);
  EXPECT_FLOAT_EQ(loose[1]->angle, 2.0f);
  for (zfold* g : loose) EXPECT_EQ(g->selmark, 1);
  for (zfold* g : f) EXPECT_FLOAT_EQ(g->angle, kPi);
}

zitem* arcitem(float cx, float cy, float r, float from, float sweep) {
  zlineitem* l = newlinexy(cx + r * std::cos(from), cy + r * std::sin(from), cx + r * std::cos(from + sweep),
                           cy + r * std::sin(from + sweep));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = sweep;
  l->geom.length = r * std::fabs(sweep);
  return l;
}

TEST_F(FoldOrder, MirroredCreasesOfAStripFace) {
  for (const float extra : {2.0f, 6.0f}) {
    zfolddesign* d = design({foldtest::square(0, 0, 1), foldtest::square(0, 0, 1), foldtest::square(0, 0, 1)});
    zfoldface *strip = nthface(d, 0), *below = nthface(d, 1), *above = nthface(d, 2);
    // Two arcs 50 long bowing apart about y = 57; the upper one runs on
    // by a straight piece.
    const float h = kPi / 2;
    zitem* lower = arcitem(0, 100, 50, -h - 0.5f, 1.0f);
    zitem* upper = arcitem(0, 14, 50, h + 0.5f, -1.0f);
    zcoord_tag e{};
    itemendpt(upper, &e);
    upper->next = newlinexy(e.x, e.y, e.x + extra, e.y);
    zfold* p = fold(d, below, strip, 0, 0, 1, 0, kPi);
    zfold* q = fold(d, strip, above, 0, 0, 1, 0, kPi);
    zcoord_tag a{}, b{};
    chainends(lower, &a, &b);
    p->start[0] = a.x, p->start[1] = a.y, p->end[0] = b.x, p->end[1] = b.y;
    chainends(upper, &a, &b);
    q->start[0] = a.x, q->start[1] = a.y, q->end[0] = b.x, q->end[1] = b.y;
    p->items = lower;
    q->items = upper;
    p->shape = q->shape = 2;
    zfold* r1 = fold(d, below, above, 0, 0, 1, 0, kPi);
    zfold* r2 = fold(d, below, above, 0, 1, 1, 1, kPi);
    zfold* pair[2] = {r1, r2};
    zfoldface* faces[2] = {below, above};
    newjoint(d, nullptr, 0, pair, faces, 2, 0);
    mirroredcurvepairs(d);
    if (extra == 2.0f) {
      ASSERT_EQ(countjoints(d), 2) << extra;
      EXPECT_EQ(d->joints->kind, 4);
      EXPECT_EQ(d->joints->faces[0], strip);
      EXPECT_EQ(d->joints->faces[1], below);
      EXPECT_EQ(d->joints->faces[2], above);
      EXPECT_EQ(pairedfold(d, p), q);
      zfoldface *j1 = nullptr, *j2 = nullptr;
      jointfaces(d, p, &j1, &j2);
      EXPECT_EQ(j1, below);
      EXPECT_EQ(j2, above);
    } else {
      EXPECT_EQ(countjoints(d), 1) << extra;
    }
  }
}

// Damaged designs: one-face folds, a face on both sides, zero-length and
// NaN folds, folds far too many for a joint. Ordering and propagation end in
// a state, a refusal or the limit exception, and the pools come back.
TEST_F(FoldAngles, RandomDamagedDesigns) {
  std::mt19937 rng(84);
  std::uniform_int_distribution<int> pick(0, 7);
  std::uniform_real_distribution<float> coord(-20, 20);
  const int32_t joints0 = livejoints();
  for (int round = 0; round < 60; ++round) {
    const int32_t folds0 = livefolds(), faces0 = livefoldfaces(), nodes0 = liveselnodes();
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(0, 10, 10),
                             foldtest::square(10, 10, 10)});
    d->reals3[1] = 0.5f;
    const int n = 3 + round % 30;
    for (int i = 0; i < n; ++i) {
      const int a = pick(rng) % 5, b = pick(rng) % 5;
      zfoldface* fa = a < 4 ? nthface(d, a) : nullptr;
      zfoldface* fb = b < 4 ? nthface(d, b) : nullptr;
      float sx = coord(rng), sy = coord(rng), ex = coord(rng), ey = coord(rng);
      switch (pick(rng)) {
        case 0: ex = sx, ey = sy; break;
        case 1: sx = NAN; break;
        case 2: sy = ey = 0.1f * i, sx = 0, ex = 20; break;
        default: break;
      }
      zfold* g = fold(d, fa, fb, sx, sy, ex, ey, pick(rng) == 0 ? NAN : kPi - 0.1f * pick(rng));
      g->bendradius = pick(rng) == 0 ? 1.0f : 0.0f;
    }
    for (int mode = 0; mode < 3; ++mode) {
      // A working list that lost its folds.
      if (mode == 2 && round % 5 == 0) d->workingfolds = d->foldlist != nullptr ? d->foldlist->masterlink : nullptr;
      if (mode == 2 && round % 5 == 0 && d->workingfolds != nullptr) d->workingfolds->working = nullptr;
      try {
        makebaseface(doc_, d, nthface(d, round % 4), mode);
      } catch (const zrangefault&) {
      }
      int count = 0;
      for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink) ++count;
      EXPECT_EQ(count, n);
    }
    selectfolds(doc_, d, nullptr, true);
    zfoldsolution s{};
    try {
      propagatefoldangles(doc_, round % 2, 30.0f + round, &s);
    } catch (const zrangefault&) {
    }
    freefoldsolution(&s);
    clearmsg();
    iSetFoldAngle_impl(doc_, 0, 45.0f);
    clearmsg();
    clearfoldsel(doc_);
    state()->designlist = nullptr;
    zfolddesign* list = d;
    freedesignlist(&list, 0);
    EXPECT_EQ(livefolds(), folds0);
    EXPECT_EQ(livefoldfaces(), faces0);
    EXPECT_EQ(liveselnodes(), nodes0);
    EXPECT_EQ(livejoints(), joints0);
  }
}

}  // namespace

namespace {

// The fold order and fold angles of a few small designs, a line each, for a
// reader to check against the expected figures.
class FoldShowcase : public FoldAngles {};

std::string names(const std::vector<zfold*>& order, const std::vector<zfold*>& named) {
  std::string s;
  for (zfold* f : order)
    for (size_t i = 0; i < named.size(); ++i)
      if (named[i] == f) s += " f" + std::to_string(i + 1);
  return s;
}

TEST_F(FoldShowcase, Angles) {
  std::vector<std::string> out;
  {
    zfold* f[4];
    zfolddesign* d = tray(f);
    makebaseface(doc_, d, nthface(d, 0), 1);
    out.push_back("order" + names(foldsof(d), {f[0], f[1], f[2], f[3]}) + "\n");
    const char* facenames = "BFRKL";
    auto facename = [&](zfoldface* g) { return std::string(1, facenames[getfacenumber(d, g) - 1]); };
    out.push_back(line("f2 " + facename(f[1]->firstface) + " " + facename(f[1]->secondface),
                       {f[1]->start[0], f[1]->start[1], f[1]->end[0], f[1]->end[1]}));
    selectall(d);
    iSetFoldAngle_impl(doc_, 0, 90);
    out.push_back(line("tray90", {f[0]->angle, f[1]->angle, f[2]->angle, f[3]->angle}));
    clearfoldsel(doc_);
    // A fold of reversed angle set flat keeps a sign: the least negative
    // value stands for "flat, the other way".
    f[0]->reversedangle = 1;
    togglefoldsel(doc_, d, f[0]);
    iSetFoldAngle_impl(doc_, 0, 0);
    out.push_back(line("reversed", {f[0]->angle}));
    clearfoldsel(doc_);
  }
  {
    zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -10, 10), foldtest::square(0, 100, 10),
                             foldtest::square(-10, 0, 10)});
    d->reals3[1] = 0.5f;
    zfoldface* base = nthface(d, 0);
    fold(d, base, nthface(d, 1), 0, 0, 3, 0, kPi);
    fold(d, base, nthface(d, 2), 0, 100, 100, 100, kPi);
    fold(d, base, nthface(d, 3), 0, 0, 0, 1.4f, kPi);
    makebaseface(doc_, d, base, 1);
    std::vector<double> v;
    for (zfold* g : foldsof(d)) v.push_back(foldlength(g));
    for (zfold* g : foldsof(d)) v.push_back(g->order);
    out.push_back(line("short", v));
  }
  {
    zfolddesign* d = design({foldtest::square(0, 0, 100), foldtest::square(0, -100, 100)});
    d->reals3[1] = 0.5f;
    zfold* g1 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 100, 0, kPi);
    zfold* g2 = fold(d, nthface(d, 0), nthface(d, 1), 0, 0.2f, 100, 0.2f, kPi);
    makebaseface(doc_, d, nthface(d, 0), 1);
    togglefoldsel(doc_, d, g1);
    zfoldsolution s{};
    const int r = propagatefoldangles(doc_, 0, 90, &s);
    freefoldsolution(&s);
    iSetFoldAngle_impl(doc_, 0, 90);
    out.push_back(line("pair", {static_cast<double>(countjoints(d)), static_cast<double>(d->joints->kind), g1->angle,
                                g2->angle, static_cast<double>(r)}));
    clearfoldsel(doc_);
  }
  {
    std::vector<double> kinds;
    const float rings[3][4] = {{0, 10, 30, 20}, {0, 10, 10, 0}, {0, 41, 31, 21}};
    for (const auto& x : rings) {
      zfold* f[4];
      zfolddesign* d = ring(x, f);
      makebaseface(doc_, d, nthface(d, 0), 1);
      kinds.push_back(d->joints == nullptr ? -1 : d->joints->kind);
    }
    out.push_back(line("tube", kinds));
  }
  {
    const float x[4] = {0, 10, 0, 10};
    zfold* f[4];
    zfolddesign* d = ring(x, f);
    makebaseface(doc_, d, nthface(d, 0), 1);
    togglefoldsel(doc_, d, f[0]);
    iSetFoldAngle_impl(doc_, 0, 90);
    out.push_back(line("square", {std::fabs(f[0]->angle), std::fabs(f[1]->angle), std::fabs(f[2]->angle),
                                  std::fabs(f[3]->angle)}));
    clearfoldsel(doc_);
    const float w[4] = {10, 20, 10, 20};
    float q[3];
    solvequadlinkage(kPi / 3, w, q);
    out.push_back(line("quad", {q[0], q[1], q[2]}));
  }
  {
    auto ring16 = [&](int n) {
      zitem* head = nullptr;
      zitem* tail = nullptr;
      for (int i = 0; i < n; ++i) appenditemtail(newlinexy(static_cast<float>(i), 0, static_cast<float>(i + 1), 0), &head, &tail);
      return design({head});
    };
    std::vector<double> v{static_cast<double>(checkfoldlimits(1, ring16(16000))),
                          static_cast<double>(checkfoldlimits(1, ring16(16001)))};
    zfolddesign* many = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10), foldtest::square(0, 20, 10),
                                foldtest::square(0, 30, 10)});
    for (int i = 0; i < 351; ++i)
      fold(many, nthface(many, i < 175 ? 0 : 2), nthface(many, i < 175 ? 1 : 3), 0, 10, 10, 10, kPi);
    v.push_back(checkfoldlimits(1, many));
    zfolddesign* holed = design({foldtest::square(0, 0, 1000)});
    for (int i = 0; i < 600; ++i) {
      zholesec* l = nullptr;
      newloop(&l);
      l->items = foldtest::square(static_cast<float>(i % 30) * 20 + 5, static_cast<float>(i / 30) * 20 + 5, 5);
      l->next = holed->facelist->loops;
      holed->facelist->loops = l;
    }
    v.push_back(checkfoldlimits(1, holed));
    out.push_back(line("limits", v));
  }
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  FILE* file = std::fopen((dir / "angles.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < out.size(); ++i) std::fprintf(file, "%s%s", i == 0 ? "" : "\n", out[i].c_str());
  std::fclose(file);
  EXPECT_EQ(out[0], "order f1 f2 f3 f4\n");
  EXPECT_EQ(out[1], "f2 B R 100 0 100 60\n");
  EXPECT_EQ(out[2], "tray90 1.570796 1.570796 1.570796 1.570796\n");
  EXPECT_EQ(out[3], "reversed -1e-07\n");
  EXPECT_EQ(out[4], "short 100 3 1.4 0 0 1\n");
  EXPECT_EQ(out[5], "pair 1 0 1.570796 1.570796 1\n");
  EXPECT_EQ(out[6], "tube 1 3 -1\n");
  EXPECT_EQ(out[7], "square 1.570796 1.570796 1.570796 1.570796\n");
  EXPECT_EQ(out[8], "quad 2.094395 1.047198 2.094395\n");
  EXPECT_EQ(out[9], "limits 0 14 0 14\n");
}

}  // namespace

#include "core/fold/outlinehelpers.h"

namespace {

int itemcount(const zitem* l) {
  int n = 0;
  for (; l != nullptr; l = l->next) ++n;
  return n;
}

TEST(FoldOutlines, StartAtCorner) {
  // An L-shaped outline: the longest cut line after a corner leads.
  zitem* l = foldtest::outline({{0, 0}, {10, 0}, {10, 5}, {30, 5}, {30, 10}, {0, 10}});
  startatcorner(&l);
  zcoord_tag s{};
  itemstartpt(l, &s);
  EXPECT_FLOAT_EQ(s.x, 30);
  EXPECT_FLOAT_EQ(s.y, 10);
  EXPECT_EQ(itemcount(l), 6);
  // Without cut items nothing moves.
  zitem* m = foldtest::outline({{0, 0}, {10, 0}, {10, 10}}, 2);
  zitem* first = m;
  startatcorner(&m);
  EXPECT_EQ(m, first);
  idelitemlist_impl(&l);
  idelitemlist_impl(&m);
}

TEST(FoldOutlines, SplitEquallyAndAtCutters) {
  zitem* l = newlinexy(0, 0, 30, 0);
  splititemequal(l, 0);
  EXPECT_EQ(itemcount(l), 1);
  splititemequal(l, 2);
  ASSERT_EQ(itemcount(l), 3);
  zcoord_tag e{};
  itemendpt(l, &e);
  EXPECT_NEAR(e.x, 10, 1e-5);
  itemendpt(l->next->next, &e);
  EXPECT_NEAR(e.x, 30, 1e-5);
  idelitemlist_impl(&l);
  zitem* m = newlinexy(0, 0, 20, 0);
  zitem* cutters = newlinexy(0.3f, -1, 0.3f, 1);
  cutters->next = newlinexy(12, -1, 12, 1);
  cutters->next->next = newlinexy(7, -1, 7, 1);
  splitatcutters(cutters, m);
  ASSERT_EQ(itemcount(m), 3);
  itemendpt(m, &e);
  EXPECT_NEAR(e.x, 7, 1e-4);
  itemendpt(m->next, &e);
  EXPECT_NEAR(e.x, 12, 1e-4);
  idelitemlist_impl(&m);
  idelitemlist_impl(&cutters);
}

// Both parts of a cut outline close, and the cut runs once each way.
TEST(FoldOutlines, CutGroupOutlineIntoTwo) {
  struct {
    float x0, y0, x1, y1, step;
    bool cut;
    int pieces;
  } cases[] = {
      {-0.16f, 10, 35, 10, 10, false, 0},  // an end 0.16 from the outline
      {0, 10, 35, 10, 10, true, 4},
      {0, 10, 35, 10, 0, true, 1},
      {10, 0, 10, 200, 10, true, 11},
  };
  for (const auto& c : cases) {
    zitemgroup* g = allocitemgroup();
    g->items = foldtest::outline({{0, 0}, {35, 0}, {35, 200}, {0, 200}});
    g->uservals[0] = 7;
    g->next = nullptr;
    zitem* l = newlinexy(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(cutgroupoutline(l, nullptr, c.step, g), c.cut);
    if (!c.cut) {
      EXPECT_EQ(itemcount(g->items), 4);
      EXPECT_EQ(g->next, nullptr);
    } else {
      ASSERT_NE(g->next, nullptr);
      EXPECT_EQ(g->next->uservals[0], 7);
      int made[2] = {0, 0};
      for (int k = 0; k < 2; ++k) {
        const zitemgroup* part = k == 0 ? g : g->next;
        zcoord_tag first{}, last{};
        itemstartpt(part->items, &first);
        const zitem* i = part->items;
        for (; i->next != nullptr; i = i->next) made[k] += static_cast<const zitemhdr*>(i)->typecode == 14 ? 1 : 0;
        made[k] += static_cast<const zitemhdr*>(i)->typecode == 14 ? 1 : 0;
        itemendpt(i, &last);
        EXPECT_NEAR(first.x, last.x, 1e-3);
        EXPECT_NEAR(first.y, last.y, 1e-3);
      }
      EXPECT_EQ(made[0], c.pieces);
      EXPECT_EQ(made[1], c.pieces);
      // The two parts share the outline's area.
      const float w = g->extent.xmax - g->extent.xmin + g->next->extent.xmax - g->next->extent.xmin;
      const float h = g->extent.ymax - g->extent.ymin + g->next->extent.ymax - g->next->extent.ymin;
      EXPECT_TRUE(std::fabs(w - 35) < 1e-3 || std::fabs(h - 200) < 1e-3);
    }
    idelitemlist_impl(&l);
    freeitemgroups(g);
  }
}

}  // namespace

namespace {

using FoldSides = FoldDocTest;

TEST_F(FoldSides, EachFaceTakesTheSideItsOutlineRunsOn) {
  // Two squares sharing the line x = 10, creased (rule 2) there.
  zitem* left = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zitem* right = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  static_cast<zitemhdr*>(left->next)->typecode = 2;               // (10,0) up to (10,10)
  static_cast<zitemhdr*>(right->next->next->next)->typecode = 2;  // (10,10) down to (10,0)
  zfolddesign* d = design({left, right});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  zitem* source = newlinexy(10, 0, 10, 10);
  f->sourceitem = source;
  f->refpoint[0] = 10;
  f->refpoint[1] = 5;
  setfoldsides(d, d->facelist);
  setfoldsides(d, d->facelist->next);
  EXPECT_EQ(f->sideface[0], d->facelist);
  EXPECT_EQ(f->sideitem[0], left->next);
  EXPECT_EQ(f->sideface[1], d->facelist->next);
  // A reference point 0.2 off the outline gives no side.
  zfold* g = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, kPi);
  g->sourceitem = source;
  g->refpoint[0] = 10.2f;
  g->refpoint[1] = -0.2f;
  f->sourceitem = nullptr;
  setfoldsides(d, d->facelist);
  EXPECT_EQ(g->sideface[0], nullptr);
  EXPECT_EQ(g->sideface[1], nullptr);
  zitem* s = source;
  idelitemlist_impl(&s);
}

}  // namespace

namespace {

// Two given folds of a regular five-fold point that bring folds 2 and 4
// together: no candidate closes the joint, and the one nearest the
// reference angles is taken.
TEST_F(PointJoints, WithoutAClosingCandidateTheReferencesChoose) {
  std::vector<zfold*> f;
  zfolddesign* d = vertex({0, 72, 144, 216, 288}, 8, &f);
  const float c72 = std::cos(72 * kPi / 180);
  const float r = std::acos(c72 / (1 + c72));
  zfoldangleentry e[5];
  zfoldsolution s{};
  s.entries = e;
  s.nentries = s.capentries = 5;
  zjointstate st{};
  st.joint = d->joints;
  for (int i = 0; i < 5; ++i) {
    e[i] = zfoldangleentry{};
    e[i].fold = f[i];
    e[i].angle = i < 2 ? r : kPi;
    e[i].status = i < 2 ? 1 : 0;
    st.slots[i] = i + 1;
  }
  auto positive = [](float a) { return a < 0 ? a + 2 * kPi : a; };
  auto distance = [&](const float* a) {
    float sum = 0;
    for (int k = 2; k < 5; ++k) sum += std::fabs(positive(a[k]) - d->joints->refangles[k]);
    return sum;
  };
  float first[5];
  ASSERT_EQ(solvefivefoldadjacent(st, &s, 0, first), 1);
  EXPECT_GT(jointclosureerror(d->joints->vertex, f.data(), 5, 0, first), 0.03f);
  // References away from the first answer take another candidate, no
  // farther from them than the first.
  for (int k = 2; k < 5; ++k) d->joints->refangles[k] = positive(-first[k]);
  float second[5];
  ASSERT_EQ(solvefivefoldadjacent(st, &s, 0, second), 1);
  bool other = false;
  for (int k = 2; k < 5; ++k) other = other || std::fabs(second[k] - first[k]) > 1e-3f;
  EXPECT_TRUE(other);
  EXPECT_LE(distance(second), distance(first));
  // References on the first answer take it back.
  for (int k = 2; k < 5; ++k) d->joints->refangles[k] = positive(first[k]);
  float third[5];
  ASSERT_EQ(solvefivefoldadjacent(st, &s, 0, third), 1);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(third[k], first[k], 1e-5) << k;
}

}  // namespace

#include <algorithm>
#include <array>
#include <sstream>

#include "core/fold/facebends.h"

namespace {

// 3D points of the tray's outline corners at 90, 0 and 180 degrees, the
// strip test of a few panels and the turning angle of a few fold angles.
std::string figure(double v) {
  // The noise of single-precision turns (180 degrees is 5e-7 short of pi in
  // radians) is printed as the zero it stands for.
  return num(std::fabs(v) < 5e-5 ? 0.0 : v);
}

std::string figures(const std::string& name, const std::vector<double>& values) {
  std::string s = name;
  for (double v : values) s += " " + figure(v);
  return s + "\n";
}

TEST_F(FoldShowcase, Points) {
  std::vector<std::string> out;
  zfold* f[4];
  zfolddesign* d = tray(f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  selectall(d);
  const char* facenames = "BFRKL";
  std::vector<std::vector<zpt3>> at90(5);
  for (float degrees : {90.0f, 0.0f, 180.0f}) {
    iSetFoldAngle_impl(doc_, 0, degrees);
    ASSERT_TRUE(msgok());
    int index = 0;
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next, ++index) {
      for (zitem* it = g->outlineitems; it != nullptr; it = it->next) {
        const zgeomline& l = asline(it)->geom;
        const float p[2] = {l.startx, l.starty};
        zpt3 q, n;
        getfacepoint3d(d, g, p, &q, &n);
        if (degrees == 90.0f) at90[index].push_back(q);
        const std::string name = degrees == 90.0f ? "pt90" : degrees == 0.0f ? "pt0" : "pt180";
        out.push_back(figures(name + " " + facenames[index], {p[0], p[1], q.x, q.y, q.z, n.x, n.y, n.z}));
      }
    }
  }
  clearfoldsel(doc_);
  // Neighbouring walls meet at the corners: F's (100, -30) and R's (130, 0),
  // R's (130, 60) and K's (100, 90), K's (0, 90) and L's (-30, 60), L's
  // (-30, 0) and F's (0, -30).
  const std::pair<std::pair<int, int>, std::pair<int, int>> corners[] = {
      {{1, 1}, {2, 1}}, {{2, 2}, {3, 2}}, {{3, 3}, {4, 3}}, {{4, 0}, {1, 0}}};
  for (const auto& c : corners)
    EXPECT_LT(dist3d(at90[c.first.first][c.first.second], at90[c.second.first][c.second.second]), 0.001f);

  {
    zfolddesign* s = design({foldtest::square(0, 0, 1)});
    auto strip = [&](zitem* outline, std::initializer_list<std::array<float, 4>> lines) {
      zfolddesign* e = design({outline});
      e->reals3[1] = 0.5f;
      std::vector<zfold*> folds;
      for (const auto& l : lines) folds.push_back(fold(e, e->facelist, s->facelist, l[0], l[1], l[2], l[3], kPi));
      return isstripface(e, e->facelist, folds.data(), static_cast<int>(folds.size()), nullptr) ? 1.0 : 0.0;
    };
    const std::vector<double> v{
        strip(foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}), {{0, 0, 30, 0}}),
        strip(foldtest::outline({{0, 0}, {30, 0}, {30, 1}, {0, 1}}), {{0, 0, 30, 0}}),
        strip(foldtest::outline({{0, 0}, {30, 0}, {30, 20}, {0, 20}}),
              {{0, 0, 10, 0}, {20, 0, 30, 0}, {0, 20, 10, 20}, {20, 20, 30, 20}}),
        strip(foldtest::outline({{0, 0}, {40, 0}, {40, 20}, {0, 20}}),
              {{0, 0, 10, 0}, {15, 0, 25, 0}, {30, 0, 40, 0}, {0, 20, 10, 20}, {20, 20, 30, 20}})};
    out.push_back(line("strip", v));
  }
  out.push_back(line("supp", {supplementangle(0), supplementangle(-0.0000005f), supplementangle(kPi),
                              supplementangle(kPi / 2)}));

  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  FILE* file = std::fopen((dir / "points.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < out.size(); ++i) std::fprintf(file, "%s%s", i == 0 ? "" : "\n", out[i].c_str());
  std::fclose(file);
  auto has = [&](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
  EXPECT_TRUE(has("pt90 B 100 60 100 60 0 0 0 -1\n"));
  EXPECT_TRUE(has("strip 1 0 1 0\n"));
  EXPECT_TRUE(has("supp 3.141593 -3.141593 0 1.570796\n"));
  // Every wall stands upright on its fold, all on one side s of the base,
  // with a horizontal normal s times outward.
  auto mapped = [&](const std::string& prefix) {
    std::vector<double> v;
    for (const std::string& l : out)
      if (l.rfind(prefix, 0) == 0) {
        std::istringstream in(l.substr(prefix.size()));
        for (double x; in >> x;) v.push_back(x);
      }
    return v;
  };
  const std::vector<double> f0 = mapped("pt90 F 0 -30 ");
  ASSERT_EQ(f0.size(), 6u);
  const double side = f0[2] > 0 ? 1 : -1;
  const struct {
    const char* prefix;
    double x, y, nx, ny;
  } walls[] = {{"pt90 F 0 -30 ", 0, 0, 0, -1},
               {"pt90 R 130 60 ", 100, 60, 1, 0},
               {"pt90 K 0 90 ", 0, 60, 0, 1},
               {"pt90 L -30 0 ", 0, 0, -1, 0}};
  for (const auto& w : walls) {
    const std::vector<double> v = mapped(w.prefix);
    ASSERT_EQ(v.size(), 6u) << w.prefix;
    const double want[6] = {w.x, w.y, 30 * side, side * w.nx, side * w.ny, 0};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(v[k], want[k], 1e-4) << w.prefix << k;
  }
  EXPECT_TRUE(has("pt0 F 100 -30 100 30 0 0 0 1\n") || has("pt0 F 100 -30 100 30 0 0 0 -1\n"));
  EXPECT_TRUE(has("pt0 R 130 0 70 0 0 0 0 1\n") || has("pt0 R 130 0 70 0 0 0 0 -1\n"));
  for (const std::string& l : out)
    if (l.rfind("pt180", 0) == 0) {
      std::istringstream in(l.substr(8));
      double x, y, X, Y, Z;
      in >> x >> y >> X >> Y >> Z;
      EXPECT_NEAR(X, x, 1e-4) << l;
      EXPECT_NEAR(Y, y, 1e-4) << l;
      EXPECT_NEAR(Z, 0, 1e-4) << l;
    }
}

}  // namespace

#include "bendfixture.h"
#include "core/fold/bendpose.h"
#include "core/fold/meshtriangles.h"
#include "core/fold/pointtree.h"
#include "core/geom/transform.h"
#include "meshfixture.h"

namespace {

// The folded shape of fixture C's curved crease, the measured angle of a
// straight bend and the fold-transform table of a face between two bends.
TEST_F(FoldShowcase, Bends) {
  std::vector<std::string> out;
  auto folder = [&](zfolddesign* e, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey, float angle) {
    return fold(e, a, b, sx, sy, ex, ey, angle);
  };
  zfold *m, *s;
  zfolddesign* c = design({foldtest::square(0, 0, 100), foldtest::square(0, 60, 100)});
  bendtest::curvedcrease(c, folder, 2, &m, &s);
  posebend(c, m);
  double z, nd;
  bendtest::flatness(m->bend, &z, &nd);
  out.push_back(line("flat", {z, nd}));
  EXPECT_LT(z, 1e-5);
  EXPECT_LT(nd, 1e-5);
  m->angle = 120 * kPi / 180;
  posebend(c, m);
  for (int l = 0; l < m->bend->nstrips; ++l) {
    double flat, posed;
    bendtest::linelengths(m->bend->strips[l], &flat, &posed);
    out.push_back(line("arclen", {flat, posed}));
    EXPECT_NEAR(posed / flat, 1, 1e-3);
  }
  {
    zfolddesign* d =
        design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10), foldtest::square(20, 0, 5)});
    zfoldface *a = d->facelist, *b = a->next, *k = b->next;
    zfold* f = fold(d, a, b, 0, 0, 10, 0, kPi);
    bendtest::straightbend(f, a, b, 0, 10, 0, 11);
    zfoldjoint j;
    j.kind = 5;
    j.nfolds = 3;
    j.folds[0] = fold(d, a, k, 0, 0, -10, 0, kPi);
    j.folds[1] = f;
    j.folds[2] = fold(d, b, k, 0, 0, 0, 10, kPi);
    const float atpi = bendfoldangle(doc_, d, kPi, f, &j);
    const float atneg = bendfoldangle(doc_, d, -kPi / 2, f, &j);
    out.push_back(line("bfa", {atpi, atneg}));
    EXPECT_NEAR(atpi, kPi, 1e-3);
    EXPECT_LT(atneg, 0);
  }
  {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, -10, 10), foldtest::square(0, 10, 10)});
    zfoldface *f = d->facelist, *below = f->next, *above = below->next;
    zfold* a = fold(d, f, below, 0, 0, 10, 0, kPi);
    bendtest::straightbend(a, f, below, 0, 10, 0, 6);
    zfold* b = fold(d, f, above, 10, 10, 0, 10, kPi);
    bendtest::straightbend(b, f, above, 10, 0, 10, 6);
    for (int i = 0; i < 6; ++i) std::swap(a->bend->strips[0].points[i].n1[1], a->bend->strips[0].points[i].n2[1]);
    f->facebend = newfacebend();
    zfacebend* t = f->facebend;
    t->ndomains = 1;
    zfolddomain& dom = t->domains[0];
    dom.outline = foldtest::square(0, 0, 10);
    dom.folda = a;
    dom.foldb = b;
    dom.strip = &a->bend->strips[0];
    dom.strip2 = &b->bend->strips[0];
    a->bend->strips[0].domain1 = b->bend->strips[0].domain1 = &dom;
    posebend(d, a);
    posebend(d, b);
    getfoldbt(doc_, d, f);
    bool identity = true;
    for (int i = 0; i < 12; ++i) identity = identity && t->transforms[0].m[i] == kIdentity3d.m[i];
    out.push_back(line("table", {static_cast<double>(t->nentries), identity ? 1.0 : 0.0}));
    EXPECT_EQ(out.back(), "table 2 1\n");
  }
  {
    // Triangles of a ccw and a clockwise rectangle and of a strip of rows
    // A0-A5 (y = 10) and B0-B5 (y = 0), plain and as a bend strip.
    std::vector<zcoord_tag> strip{{0, 0}};
    for (int k = 0; k < 6; ++k) strip.push_back({2.0f * k, 10});
    for (int k = 5; k >= 1; --k) strip.push_back({2.0f * k, 0});
    const std::vector<zcoord_tag> rect{{0, 0}, {10, 0}, {10, 5}, {0, 5}}, cw{{0, 0}, {0, 5}, {10, 5}, {10, 0}};
    auto count = [&](const std::vector<zcoord_tag>& p, int kind, int16_t key) {
      zitem* head = nullptr;
      zitem* tail = nullptr;
      for (size_t i = 0; i < p.size(); ++i) {
        zlineitem* l = newlinexy(p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y);
        l->typecode = i == 0 ? key : 1;
        appenditemtail(l, &head, &tail);
      }
      std::vector<float> xy;
      for (const zcoord_tag& q : p) xy.push_back(q.x), xy.push_back(q.y);
      zpointtree tree{};
      initpointtree(xy.data(), static_cast<int32_t>(p.size()), static_cast<int32_t>(p.size()), &tree);
      zitemlistnode g{nullptr, head, kind, {}};
      std::vector<int32_t> out(3 * 64);
      const int32_t n = splitpc(nullptr, &g, &tree, 50, out.data(), 64);
      freepointtree(&tree);
      idelitemlist_impl(&head);
      return static_cast<double>(n);
    };
    out.push_back(line("tri", {count(rect, 1, 1), count(cw, 1, 1), count(strip, 2, 2), count(strip, 2, 4)}));
    EXPECT_EQ(out.back(), "tri 2 0 10 8\n");
  }
  {
    // A bend strip region split into quads: a narrow rule-4 bend leaves its
    // second gap open.
    std::vector<double> v;
    zfolddesign* d = design({foldtest::square(0, 0, 10)});
    for (int code : {4, 2}) v.push_back(meshtest::bendstripquads(d, code));
    out.push_back(line("quads", v));
    EXPECT_EQ(out.back(), "quads 4 5\n");
  }
  {
    // A tube glued onto itself whose glue points already meet.
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10), foldtest::square(20, 0, 10),
                             foldtest::square(30, 0, 10), foldtest::square(40, 0, 10)});
    zfourfoldslot frame[5];
    zfold* tf[4];
    bendtest::gluedtube(doc_, d, folder, frame, tf, 10);
    zfolddesign* designs[1] = {d};
    float slots[4] = {kPi / 2, kPi / 2, kPi / 2, kPi / 2};
    ztubeclosure st;
    const int r = closetubejoint(doc_, frame, designs, 1, slots, &st);
    out.push_back(line("tube", {static_cast<double>(r), static_cast<double>(st.iterations), st.gap}));
    EXPECT_EQ(r, 1);
    EXPECT_LT(st.gap, 0.005f);
  }
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  FILE* file = std::fopen((dir / "bends.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < out.size(); ++i) std::fprintf(file, "%s%s", i == 0 ? "" : "\n", out[i].c_str());
  std::fclose(file);
}

}  // namespace

#include "meshfixture.h"

namespace {

TEST_F(FoldShowcase, Mesh) {
  const auto lines = meshtest::meshshowcase(doc_);
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  FILE* file = std::fopen((dir / "mesh.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (const auto& [got, want] : lines) {
    std::fprintf(file, "%s\n", got.c_str());
    EXPECT_EQ(got, want);
  }
  std::fclose(file);
}

}  // namespace

namespace displaytest {
std::vector<std::pair<std::string, std::string>> displayshowcase(zdoc_tag* doc, zfolddesign* tray, float s);
}

namespace {

// The display data of the tray at 90 degrees, placed with the identity.
TEST_F(FoldShowcase, Display) {
  zfold* f[4];
  zfolddesign* d = tray(f);
  makebaseface(doc_, d, nthface(d, 0), 1);
  selectall(d);
  iSetFoldAngle_impl(doc_, 0, 90.0f);
  ASSERT_TRUE(msgok());
  clearfoldsel(doc_);
  // The side of the base the walls rise to.
  const zfoldface* front = nthface(d, 1);
  const zpt3 top = xformpt3d({50, -30, 0}, front->facetransform);
  const float s = top.z > 0 ? 1.0f : -1.0f;
  const auto lines = displaytest::displayshowcase(doc_, d, s);
  const std::filesystem::path dir = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(dir);
  FILE* file = std::fopen((dir / "display.txt").string().c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::fprintf(file, "%s%s\n", i == 0 ? "" : "\n", lines[i].first.c_str());
    EXPECT_EQ(lines[i].first, lines[i].second);
  }
  std::fclose(file);
}

}  // namespace

// An angle goes on through a joint that the walk first meets on the way:
// a, b share one joint and b, c the next, so selecting a moves c as well.
TEST_F(FoldAngles, AnAngleRunsOnThroughAJointReachedOnTheWay) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(20, 0, 10)});
  zfold* a = fold(d, nthface(d, 0), nthface(d, 1), 0, 0, 10, 0, kPi);
  zfold* b = fold(d, nthface(d, 0), nthface(d, 1), 0, 1, 10, 1, kPi);
  zfold* c = fold(d, nthface(d, 0), nthface(d, 1), 0, 2, 10, 2, kPi);
  zfoldface* faces[2] = {nthface(d, 0), nthface(d, 1)};
  zfold* ab[2] = {a, b};
  zfold* bc[2] = {b, c};
  newjoint(d, nullptr, 0, ab, faces, 2, 0);
  newjoint(d, nullptr, 0, bc, faces, 2, 0);
  togglefoldsel(doc_, d, a);
  zfoldsolution s{};
  EXPECT_EQ(propagatefoldangles(doc_, 0, 90, &s), 1);
  ASSERT_EQ(s.nentries, 3);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(s.entries[k].angle, 90 * 0.01745329f) << k;
  EXPECT_EQ(s.entries[2].fold, c);
  EXPECT_EQ(s.entries[2].status, 3);
  freefoldsolution(&s);
}
