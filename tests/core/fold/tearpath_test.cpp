// The tear path across panels: the steps found, the tests that refuse a
// path, the tab length and the turning of steps away from a sliver.
#include "core/fold/tearpath.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/tearaway.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

class TearPath : public FoldDocTest {
 protected:
  // Three 10 x 10 panels in a row joined by folds at x = 10 and x = 20.
  zfolddesign* row(zfold** f1 = nullptr, zfold** f2 = nullptr) {
    zfolddesign* d = design({square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)});
    zfoldface* a = d->facelist;
    zfold* x = fold(d, a, a->next, 10, 0, 10, 10, 3.14159265f);
    zfold* y = fold(d, a->next, a->next->next, 20, 0, 20, 10, 3.14159265f);
    for (zfold* f : {x, y}) {
      f->items = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
      f->refpoint[0] = f->start[0];
      f->refpoint[1] = 5;
    }
    if (f1 != nullptr) *f1 = x;
    if (f2 != nullptr) *f2 = y;
    return d;
  }
};

TEST_F(TearPath, PanelsInARowMakeThreeSteps) {
  zfolddesign* d = row();
  zTearAwayAnimData t{};
  t.design = d;
  t.startface = d->facelist;
  t.startpoint[0] = 2;
  t.startpoint[1] = 5;
  ztearchainentry* steps = findtearpath(doc_, &t);
  ASSERT_NE(steps, nullptr);
  ASSERT_EQ(t.chainlength, 3);
  EXPECT_EQ(steps[0].face, d->facelist);
  EXPECT_EQ(steps[2].face, d->facelist->next->next);
  EXPECT_NE(steps[0].fold, nullptr);
  EXPECT_EQ(steps[2].fold, nullptr);
  EXPECT_NEAR(t.endpoint[0], 30.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(t.teardirection[0]), 1.0f, 1e-4f);
  EXPECT_EQ(t.stripfound, 0);
  // Without a sliver the design is held from the last step's face.
  EXPECT_EQ(d->basefacep, steps[2].face);
  // The first panel is 10 across and never widens: half its span.
  EXPECT_NEAR(t.tablength, 5.0f, 1e-3f);
  cleartearawaydata(&t);
}

// The folds are turned again from the new base face, those beside a bent
// face too.
TEST_F(TearPath, AnAcceptedPathTurnsTheFoldsBesideABentFace) {
  zfold* f1 = nullptr;
  zfold* f2 = nullptr;
  zfolddesign* d = row(&f1, &f2);
  f1->angle = f2->angle = 1.0f;
  zfoldface* middle = d->facelist->next;
  middle->benddata = reinterpret_cast<zbentface*>(middle);  // only its presence counts
  zTearAwayAnimData t{};
  t.design = d;
  t.startface = d->facelist;
  t.startpoint[0] = 2;
  t.startpoint[1] = 5;
  ASSERT_NE(findtearpath(doc_, &t), nullptr);
  middle->benddata = nullptr;
  ASSERT_EQ(t.chainlength, 3);
  // Held from the last panel: the first one is turned out of the plane.
  const zmatrix3d& m = d->facelist->facetransform;
  float moved = 0;
  for (int i = 0; i < 12; ++i) moved += std::fabs(m.m[i] - kIdentity3d.m[i]);
  EXPECT_GT(moved, 0.1f);
  cleartearawaydata(&t);
}

TEST_F(TearPath, BentOrOutweighedPathsAreRefused) {
  zfold* f1 = nullptr;
  zfold* f2 = nullptr;
  zfolddesign* d = row(&f1, &f2);
  ztearchainentry steps[3] = {{d->facelist, f1, 0, 0}, {d->facelist->next, f2, 0, 0}, {d->facelist->next->next, nullptr, 0, 0}};
  EXPECT_TRUE(stepfoldsparallel(steps, 3));
  // Folds meeting at 40 degrees: |dot| 0.77 is below 0.88.
  f2->direction[0] = std::sin(0.6981317f);
  f2->direction[1] = std::cos(0.6981317f);
  EXPECT_FALSE(stepfoldsparallel(steps, 3));
  // One small step beside two large neighbours.
  EXPECT_TRUE(stripareatest(d, steps, 3));
  EXPECT_FALSE(stripareatest(d, steps + 1, 1));
}

TEST_F(TearPath, SpansAndTabLengthsOfWideningFaces) {
  zitem* sq = square(0, 0, 10);
  zcoord_tag n{}, f{};
  EXPECT_NEAR(outlinespan(sq, {5, 5}, {1, 0}, &n, &f), 10.0f, 1e-4f);
  EXPECT_NEAR(n.x, 0.0f, 1e-4f);
  EXPECT_NEAR(f.x, 10.0f, 1e-4f);
  idelitemlist_impl(&sq);
  // A long face: half its span is capped at 20.
  zfolddesign* d = design({foldtest::outline({{0, 0}, {100, 0}, {100, 10}, {0, 10}})});
  zTearAwayAnimData t{};
  t.chain = static_cast<ztearchainentry*>(std::calloc(2, sizeof(ztearchainentry)));
  t.chain[0].face = d->facelist;
  t.chainlength = 1;
  t.startpoint[1] = 5;
  t.teardirection[0] = 1;
  teartablength(&t);
  EXPECT_NEAR(t.tablength, 20.0f, 1e-4f);
  // A tab 6 long before the face widens by 10.
  zfolddesign* e = design({foldtest::outline({{0, 0}, {6, 0}, {6, -5}, {40, -5}, {40, 15}, {6, 15}, {6, 10}, {0, 10}})});
  t.chain[0].face = e->facelist;
  teartablength(&t);
  EXPECT_NEAR(t.tablength, 7.0f, 1.01f);
  cleartearawaydata(&t);
}

TEST_F(TearPath, StepsTurnAwayFromTheSliver) {
  zfolddesign* d = design({foldtest::outline({{0, 0}, {10, 0}, {10, 0.8f}, {0, 0.8f}}), square(0, 0.8f, 10)});
  zfoldface* strip = d->facelist;
  zfold* f = fold(d, strip, strip->next, 0, 0.8f, 10, 0.8f, 3.14159265f);
  ztearchainentry steps[2] = {{strip, f, 0, 0}, {strip->next, nullptr, 0, 0}};
  EXPECT_EQ(lastsliverentry(steps, 2), strip);
  zTearAwayAnimData t{};
  t.design = d;
  t.startpoint[1] = 0.4f;
  t.endpoint[1] = 5;
  t.teardirection[1] = 1;
  orienttearsteps(strip, &t, steps, 2);
  EXPECT_EQ(steps[0].face, strip->next);
  EXPECT_EQ(steps[0].fold, f);
  EXPECT_EQ(steps[1].fold, nullptr);
  EXPECT_FLOAT_EQ(t.endpoint[1], 0.4f);
  EXPECT_FLOAT_EQ(t.teardirection[1], -1.0f);
}

// A strip of three faces torn along rule-105 lines between two panels it is
// cut from: the strip is recognised whether or not the path is accepted.
class MarkedStrip : public FoldDocTest {
 protected:
  static zitem* coded(std::initializer_list<zcoord_tag> pts, std::initializer_list<int16_t> codes) {
    zitem* o = foldtest::outline(pts);
    auto c = codes.begin();
    for (zitem* i = o; i != nullptr && c != codes.end(); i = i->next, ++c) static_cast<zlineitem*>(i)->typecode = *c;
    return o;
  }
  // The second fold leans over by the given run across the strip's width.
  zfolddesign* strip(float lean) {
    zfolddesign* d = design({coded({{0, 10}, {10, 10}, {10, 12}, {0, 12}}, {105, 2, 105, 1}),
                             coded({{10, 10}, {20, 10}, {20 + lean, 12}, {10, 12}}, {105, 2, 105, 2}),
                             coded({{20, 10}, {30, 10}, {30, 12}, {20 + lean, 12}}, {105, 1, 105, 2}),
                             foldtest::outline({{0, 12}, {30, 12}, {30, 22}, {0, 22}}),
                             foldtest::outline({{0, 0}, {30, 0}, {30, 10}, {0, 10}})});
    zfoldface* s1 = d->facelist;
    zfoldface* s2 = s1->next;
    zfold* a = fold(d, s1, s2, 10, 10, 10, 12, 3.14159265f);
    zfold* b = fold(d, s2, s2->next, 20, 10, 20 + lean, 12, 3.14159265f);
    for (zfold* f : {a, b}) {
      f->items = newlinexy(f->start[0], f->start[1], f->end[0], f->end[1]);
      f->refpoint[0] = 0.5f * (f->start[0] + f->end[0]);
      f->refpoint[1] = 11;
    }
    return d;
  }
};

TEST_F(MarkedStrip, AStripIsRecordedAsMarkedWhetherItsPathIsAcceptedOrNot) {
  for (const float lean : {0.0f, 1.6782f}) {  // upright, then 40 degrees off the first fold
    zfolddesign* d = strip(lean);
    zcoord_tag inside{};
    bool border = false;
    EXPECT_TRUE(istearstripface(doc_, d, d->facelist, &inside, &border)) << lean;
    EXPECT_TRUE(border) << lean;
    // The panel beside the strip is no strip.
    EXPECT_FALSE(istearstripface(doc_, d, d->facelist->next->next->next, &inside, nullptr)) << lean;
    zTearAwayAnimData t{};
    t.design = d;
    t.startface = d->facelist;
    t.startpoint[0] = 1;
    t.startpoint[1] = 11;
    t.endpoint[0] = 29;
    t.endpoint[1] = 11;
    ztearchainentry* steps = findtearpath(doc_, &t);
    EXPECT_EQ(t.stripfound, 1) << lean;
    if (lean == 0.0f) {
      ASSERT_NE(steps, nullptr);
      EXPECT_GE(t.chainlength, 2);
      EXPECT_EQ(steps[0].face, d->facelist);
    } else {
      EXPECT_EQ(steps, nullptr);
      EXPECT_EQ(t.chainlength, 0);
    }
    cleartearawaydata(&t);
  }
}

}  // namespace
