// Hole faces absorbed, the face purge, fold line checks and thin faces.
#include "core/fold/faceholes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

zitem* rect(float x, float y, float w, float h, bool clockwise = false) {
  if (clockwise) return foldtest::outline({{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}});
  return foldtest::outline({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

zitem* chain(std::vector<std::array<float, 4>> segs, int16_t code = 2) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& s : segs) {
    zlineitem* l = newlinexy(s[0], s[1], s[2], s[3]);
    l->typecode = code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

class FaceHoles : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    d_ = newfolddesign();
  }
  void TearDown() override {
    freefoldlist(&d_->foldlist);
    freefacelist(&d_->facelist);
    freefolddesign(d_);
  }
  zfoldface* face(zitem* outline, int16_t hole = 0, int16_t kind = 0) {
    zfoldface* f = newfoldface();
    f->outlineitems = outline;
    f->hole = hole;
    f->kind = kind;
    f->multiloop = 1;
    zfoldface** slot = &d_->facelist;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = f;
    return f;
  }
  zfold* fold(zfoldface* a, zfoldface* b, float x0 = 0, float y0 = 0, float x1 = 10, float y1 = 0) {
    zfold* f = newfold();
    f->items = chain({{x0, y0, x1, y1}});
    setfoldgeometry(f);
    f->firstface = a;
    f->secondface = b;
    zfold** slot = &d_->foldlist;
    while (*slot != nullptr) slot = &(*slot)->masterlink;
    *slot = f;
    return f;
  }
  int faces() const {
    int n = 0;
    for (zfoldface* f = d_->facelist; f != nullptr; f = f->next) ++n;
    return n;
  }
  int folds() const {
    int n = 0;
    for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
  zfolddesign* d_ = nullptr;
};

TEST_F(FaceHoles, HoleFacesJoinTheFaceAroundThem) {
  zfoldface* panel = face(rect(0, 0, 100, 100));
  zfoldface* other = face(rect(100, 0, 100, 100));
  zfoldface* tab = face(rect(30, 30, 40, 20));
  zfoldface* hole = face(rect(30, 50, 40, 20, true), 1);
  fold(panel, other, 100, 0, 100, 100);
  zfold* f = fold(tab, hole, 30, 50, 70, 50);
  EXPECT_TRUE(absorbholes(d_));
  EXPECT_EQ(faces(), 3);
  EXPECT_EQ(f->secondface, panel);
  EXPECT_EQ(panel->kind, 1);
  EXPECT_EQ(panel->multiloop, 2);
  EXPECT_NEAR(calcchainarea(panel->outlineitems), 10000.0f - 800.0f, 0.5f);
}

TEST_F(FaceHoles, LargeOrOrphanHoles) {
  // Three times the rest: the outer face, turned counter-clockwise.
  zfoldface* big = face(rect(0, 0, 100, 100, true), 1);
  zfoldface* small = face(rect(200, 0, 10, 10));
  zfoldface* orphan = face(rect(500, 0, 5, 5, true), 1);
  zfold* f = fold(small, orphan, 200, 0, 210, 0);
  fold(big, small, 100, 0, 100, 10);
  EXPECT_TRUE(absorbholes(d_));
  EXPECT_EQ(big->hole, 0);
  EXPECT_GT(calcchainarea(big->outlineitems), 0.0f);
  // The orphan went and its fold lost that side.
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(f->secondface, nullptr);
}

TEST_F(FaceHoles, PurgeKeepsWhatFolds) {
  // Small design: a face bordering one fold stays; a face bordering none goes.
  zfoldface* a = face(rect(0, 0, 10, 10));
  zfoldface* b = face(rect(10, 0, 10, 10));
  face(rect(50, 0, 10, 10));
  zfoldface* kept = face(rect(80, 0, 10, 10), 0, 5);
  fold(a, b);
  purgefaces(d_);
  EXPECT_EQ(faces(), 3);
  EXPECT_EQ(kept->kind, 5);
  EXPECT_EQ(folds(), 1);
}

TEST_F(FaceHoles, PurgeOfABigDesignDropsIsolatedPairs) {
  // A chain of four panels (three folds) plus a pair folding only with
  // each other: 4 folds, 6 faces.
  zfoldface* p[4];
  for (int k = 0; k < 4; ++k) p[k] = face(rect(k * 10.0f, 0, 10, 10));
  for (int k = 0; k < 3; ++k) fold(p[k], p[k + 1]);
  zfoldface* x = face(rect(100, 0, 10, 10));
  zfoldface* y = face(rect(110, 0, 10, 10));
  fold(x, y);
  purgefaces(d_);
  EXPECT_EQ(faces(), 4);
  EXPECT_EQ(folds(), 3);
  for (zfold* f = d_->foldlist; f != nullptr; f = f->masterlink) {
    EXPECT_NE(f->firstface, nullptr);
    EXPECT_NE(f->secondface, nullptr);
  }
}

TEST_F(FaceHoles, WithoutFoldsTheLargestFaceStays) {
  face(rect(0, 0, 10, 10));
  zfoldface* big = face(rect(20, 0, 30, 30));
  face(rect(60, 0, 5, 5));
  purgefaces(d_);
  EXPECT_EQ(faces(), 1);
  EXPECT_EQ(d_->facelist, big);
}

TEST_F(FaceHoles, FoldLineChecks) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 4>> segs;
    int result;
    int items;  // left after the check
  };
  const Case cases[] = {
      {"three collinear", {{0, 0, 10, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}}, 0, 3},
      {"a U", {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}}, 1, 3},
      {"a 90 degree hook", {{0, 1, 0, 0}, {0, 0, 30, 0}}, 1, 2},
      // The first piece turns more than 55 degrees from the start-to-end
      // direction: trimmed, shorter.
      {"a turned end piece", {{0.398f, 0.799f, 1, 0}, {1, 0, 30, 0}, {30, 0, 32, 2.4f}}, 2, 2},
      // A short hook turned 40 degrees runs along the fold, yet is drawn on:
      // it goes, but the fold counts as no shorter for it.
      {"a gentle hook at the end", {{0, 0, 30, 0}, {30, 0, 30.23f, 0.193f}}, 0, 1},
  };
  for (const Case& c : cases) {
    zfold* f = newfold();
    f->items = chain(c.segs);
    setfoldgeometry(f);
    EXPECT_EQ(checkfoldline(f), c.result) << c.what;
    EXPECT_EQ(countlist(f->items), c.items) << c.what;
    freefold(f);
  }
  // The check's 1 drops the fold, its 2 keeps it.
  zfoldface* a = face(rect(0, 0, 10, 10));
  zfoldface* b = face(rect(10, 0, 10, 10));
  zfold* u = fold(a, b);
  freefoldcontents(u);
  u->items = chain({{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}});
  setfoldgeometry(u);
  zfold* trimmed = fold(a, b);
  freefoldcontents(trimmed);
  trimmed->items = chain({{0.398f, 0.799f, 1, 0}, {1, 0, 30, 0}, {30, 0, 32, 2.4f}});
  setfoldgeometry(trimmed);
  dropbadfolds(d_, 1);
  ASSERT_EQ(folds(), 1);
  EXPECT_EQ(d_->foldlist, trimmed);
  // The merging pass drops a fold trimmed shorter, not one that only lost
  // a hook; the hooked fold's ends follow what is left of its chain.
  zfold* hooked = fold(a, b);
  freefoldcontents(hooked);
  hooked->items = chain({{0, 0, 30, 0}, {30, 0, 30.23f, 0.193f}});
  setfoldgeometry(hooked);
  dropbadfolds(d_, 2);
  ASSERT_EQ(folds(), 2);
  EXPECT_EQ(d_->foldlist->masterlink, hooked);
  EXPECT_FLOAT_EQ(hooked->end[0], 30.0f);
  EXPECT_FLOAT_EQ(hooked->end[1], 0.0f);
  EXPECT_EQ(countlist(hooked->items), 1);
}

TEST_F(FaceHoles, FoldLineCheckKeepsTheDirectionAndSetsTheKindAgain) {
  // Stored against its chain: the trimmed fold still runs from right to left.
  zfold* f = newfold();
  f->items = chain({{0.398f, 0.799f, 1, 0}, {1, 0, 30, 0}, {30, 0, 32, 2.4f}});
  setfoldgeometry(f);
  std::swap(f->start[0], f->end[0]);
  std::swap(f->start[1], f->end[1]);
  f->direction[0] = -f->direction[0];
  f->direction[1] = -f->direction[1];
  EXPECT_EQ(checkfoldline(f), 2);
  EXPECT_FLOAT_EQ(f->start[0], 32.0f);
  EXPECT_FLOAT_EQ(f->end[0], 1.0f);
  EXPECT_LT(f->direction[0], -0.99f);
  freefold(f);
  // A whole chain is classified again; a kind the solver set stays.
  for (int shape : {0, 4}) {
    zfold* g = newfold();
    g->items = chain({{0, 0, 10, 0}, {10, 0, 20, 0}, {20, 0, 30, 0}});
    setfoldgeometry(g);
    g->foldkind = 0;
    g->shape = static_cast<int16_t>(shape);
    EXPECT_EQ(checkfoldline(g), 0);
    EXPECT_EQ(g->foldkind, shape == 4 ? 0 : 1) << shape;
    freefold(g);
  }
}

TEST_F(FaceHoles, ThinFacesGoWhileTheirNeighboursStayJoined) {
  // Two panels joined through a thin strip of 10 x 0.8 and, when asked, a
  // fold of their own.
  for (bool bridged : {true, false}) {
    TearDown();
    SetUp();
    zfoldface* a = face(rect(0, 0, 10, 10));
    zfoldface* strip = face(rect(0, 10, 10, 0.8f));
    zfoldface* b = face(rect(0, 10.8f, 10, 10));
    fold(a, strip, 0, 10, 10, 10);
    fold(strip, b, 0, 10.8f, 10, 10.8f);
    if (bridged) fold(a, b, 10, 0, 10, 20);
    dropthinfaces(d_);
    EXPECT_EQ(faces(), bridged ? 2 : 3);
    EXPECT_EQ(folds(), bridged ? 1 : 2);
  }
  // 10 x 1.2 is not thin.
  TearDown();
  SetUp();
  zfoldface* a = face(rect(0, 0, 10, 10));
  zfoldface* wide = face(rect(0, 10, 10, 1.2f));
  fold(a, wide, 0, 10, 10, 10);
  dropthinfaces(d_);
  EXPECT_EQ(faces(), 2);
}

// Thin faces are judged together: two strips hanging one after the other
// on a panel go as one flap, while two strips in a row joining two panels
// stay.
TEST_F(FaceHoles, ThinStripsInARowAreJudgedTogether) {
  for (bool joining : {false, true}) {
    TearDown();
    SetUp();
    zfoldface* a = face(rect(0, 0, 10, 10));
    zfoldface* s1 = face(rect(0, 10, 10, 0.8f));
    zfoldface* s2 = face(rect(0, 10.8f, 10, 0.8f));
    fold(a, s1, 0, 10, 10, 10);
    fold(s1, s2, 0, 10.8f, 10, 10.8f);
    if (joining) {
      zfoldface* b = face(rect(0, 11.6f, 10, 10));
      fold(s2, b, 0, 11.6f, 10, 11.6f);
    }
    dropthinfaces(d_);
    EXPECT_EQ(faces(), joining ? 4 : 1) << joining;
    EXPECT_EQ(folds(), joining ? 3 : 0) << joining;
  }
}

TEST_F(FaceHoles, ATwentyFirstThinFaceStays) {
  zfoldface* base = face(rect(0, -100, 1000, 100));
  for (int k = 0; k < 21; ++k) {
    zfoldface* t = face(rect(k * 20.0f, 0, 10, 0.8f));
    fold(base, t, k * 20.0f, 0, k * 20.0f + 10, 0);
  }
  dropthinfaces(d_);
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(folds(), 1);
}

// Rule-99 runs out and back along a joined gap: the loop between them is
// cut out of the list with both runs.
TEST(RetracedLoops, TheLoopBetweenTwoRetracedRunsIsCutOut) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 4>> segs;
    std::vector<int16_t> codes;
    int left, cut;
  };
  const Case cases[] = {
      {"back at once", {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 5, 0}, {5, 0, 0, 0}}, {1, 99, 99, 1}, 2, 0},
      {"a loop between",
       {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 6, 5}, {6, 5, 6, 0}, {6, 0, 5, 0}, {5, 0, 0, 0}},
       {1, 99, 1, 1, 99, 1},
       2,
       2},
      {"not back", {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 9, 5}}, {1, 99, 99}, 3, 0},
  };
  for (const Case& c : cases) {
    zitem* list = chain(c.segs);
    int k = 0;
    for (zitem* i = list; i != nullptr; i = i->next) asline(i)->typecode = c.codes[k++];
    zitem* cut = cutretracedloops(&list);
    EXPECT_EQ(countlist(list), c.left) << c.what;
    EXPECT_EQ(countlist(cut), c.cut) << c.what;
    idelitemlist_impl(&list);
    idelitemlist_impl(&cut);
  }
}

TEST_F(FaceHoles, AFaceThinOnlyByARetracedGapStays) {
  zfoldface* base = face(rect(0, -10, 10, 10));
  // A 3 x 3 panel whose outline runs out along a joined gap and back.
  zitem* o = chain({{0, 0, 3, 0}, {3, 0, 3, 3}, {3, 3, 3, 33}, {3, 33, 3.1f, 33}, {3.1f, 33, 3.1f, 3},
                    {3.1f, 3, 3, 3}, {3, 3, 0, 3}, {0, 3, 0, 0}},
                   1);
  int k = 0;
  for (zitem* i = o; i != nullptr; i = i->next, ++k)
    if (k == 2 || k == 5) asline(i)->typecode = 99;
  face(o);
  fold(base, d_->facelist->next, 0, 0, 3, 0);
  dropthinfaces(d_);
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(folds(), 1);
}

TEST_F(FaceHoles, DroppedFoldsLeaveTheWorkingList) {
  zfoldface* a = face(rect(0, 0, 10, 10));
  zfoldface* b = face(rect(10, 0, 10, 10));
  zfold* u = fold(a, b);
  freefoldcontents(u);
  u->items = chain({{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 0}});
  setfoldgeometry(u);
  zfold* kept = fold(a, b);
  linkfolds(d_);
  dropbadfolds(d_, 1);
  ASSERT_EQ(d_->workingfolds, kept);
  EXPECT_EQ(kept->working, nullptr);
}

}  // namespace

namespace {

// The crease from (0,0) to (100,0), bulging up to 10 in four lines.
zitem* bulgingcrease() { return chain({{0, 0, 25, 8}, {25, 8, 50, 10}, {50, 10, 75, 8}, {75, 8, 100, 0}}); }

// The outline of the face below the crease (down to -depth) and of the face
// above it (up to 50), each going along the crease.
zitem* belowcrease(float depth) {
  zitem* head = chain({{0, -depth, 100, -depth}, {100, -depth, 100, 0}}, 1);
  zitem* c = bulgingcrease();
  reverseitemlist(&c);
  iappitemlist_impl(c, &head);
  iappitemlist_impl(chain({{0, 0, 0, -depth}}, 1), &head);
  return head;
}

zitem* abovecrease() {
  zitem* head = bulgingcrease();
  iappitemlist_impl(chain({{100, 0, 100, 50}, {100, 50, 0, 50}, {0, 50, 0, 0}}, 1), &head);
  return head;
}

float lowesty(const zitem* list) {
  float y = 1e10f;
  for (const zitem* i = list; i != nullptr; i = i->next) y = std::min({y, asline(i)->geom.starty, asline(i)->geom.endy});
  return y;
}

float highesty(const zitem* list) {
  float y = -1e10f;
  for (const zitem* i = list; i != nullptr; i = i->next) y = std::max({y, asline(i)->geom.starty, asline(i)->geom.endy});
  return y;
}

}  // namespace

TEST_F(FaceHoles, StraightCreasesGetNoTabs) {
  zfoldface* a = face(rect(0, 0, 10, 10));
  zfoldface* b = face(rect(10, 0, 10, 10));
  zfold* f = fold(a, b, 10, 0, 10, 10);
  curvedcreasetabs(d_);
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(folds(), 1);
  EXPECT_EQ(d_->facelist, a);
  EXPECT_EQ(f->foldkind, 0);
  EXPECT_EQ(countlist(a->outlineitems), 4);
}

TEST_F(FaceHoles, CurvedCreasesGetATabOnEachSideTurnedByPi) {
  d_->reals3[1] = 0.5f;
  zfoldface* a = face(belowcrease(50));
  zfoldface* b = face(abovecrease());
  zfold* f = newfold();
  f->items = bulgingcrease();
  setfoldgeometry(f);
  f->foldkind = 2;
  f->firstface = a;
  f->secondface = b;
  d_->foldlist = f;
  float insets[6] = {};
  ASSERT_TRUE(creaseinsets(d_, 2, nullptr, insets));
  const float depth = -insets[5];  // the crease depth, never above 0
  EXPECT_LE(depth, 0.0f);
  curvedcreasetabs(d_);
  // Two tab faces first, two tab folds after the crease.
  ASSERT_EQ(faces(), 4);
  ASSERT_EQ(folds(), 3);
  zfoldface* t1 = d_->facelist;
  zfoldface* t2 = t1->next;
  EXPECT_EQ(t1->kind, 2);
  EXPECT_EQ(t2->kind, 2);
  EXPECT_EQ(t2->next, a);
  EXPECT_EQ(f->foldkind, 2);
  // The crease now parts the two tabs.
  EXPECT_TRUE((f->firstface == t1 && f->secondface == t2) || (f->firstface == t2 && f->secondface == t1));
  // Height: the depth, the bulge away from the face, 3 and 0.13 of the span.
  const float below = depth + 0.0f + 3.0f + 13.0f, above = depth + 10.0f + 3.0f + 13.0f;
  for (zfold* top = f->masterlink; top != nullptr; top = top->masterlink) {
    EXPECT_FLOAT_EQ(top->angle, 3.1415927f);
    ASSERT_NE(top->items, nullptr);
    EXPECT_EQ(ashdr(top->items)->typecode, 101);
    EXPECT_EQ(top->firstface->kind, 2);
    const bool ina = top->secondface == a;
    EXPECT_TRUE(ina || top->secondface == b);
    EXPECT_NEAR(top->start[1], ina ? -below : above, 1e-3f);
    EXPECT_NEAR(top->end[1], top->start[1], 1e-4f);
    // A tenth of the height in from each end of the crease.
    EXPECT_NEAR(std::fabs(top->end[0] - top->start[0]), 100.0f - 0.2f * (ina ? below : above), 1e-3f);
  }
  // Each face goes round its tab: its rectangle less the trapezoid.
  auto trapezoid = [](float y) { return (200.0f - 0.2f * y) * 0.5f * y; };
  EXPECT_NEAR(calcchainarea(a->outlineitems), 5000.0f - trapezoid(below), 0.05f);
  EXPECT_NEAR(calcchainarea(b->outlineitems), 5000.0f - trapezoid(above), 0.05f);
  EXPECT_NEAR(lowesty(a->outlineitems), -50.0f, 1e-4f);
}

TEST_F(FaceHoles, ATabClearsTheTopOfAnArcBetweenItsEnds) {
  // An arc from (0,0) to (80,20) bulging up to its top at 90 degrees from
  // its centre, then a line down to (100,0): the tab above stands on that top.
  const double cx = 40.0 + 40.0 * 20.0 / std::sqrt(6800.0), cy = 10.0 - 40.0 * 80.0 / std::sqrt(6800.0);
  const double r = std::hypot(cx, cy);
  const double a0 = std::atan2(-cy, -cx), a1 = std::atan2(20.0 - cy, 80.0 - cx);
  auto crease = [&]() {
    zlineitem* arc = newlinexy(0, 0, 80, 20);
    arc->typecode = 2;
    arc->geom.radius = static_cast<float>(r);
    arc->geom.centrex = static_cast<float>(cx);
    arc->geom.centrey = static_cast<float>(cy);
    arc->geom.sweep = static_cast<float>(a1 - a0);
    arc->geom.length = static_cast<float>(r * std::fabs(a1 - a0));
    zitem* head = arc;
    iappitemlist_impl(chain({{80, 20, 100, 0}}), &head);
    return head;
  };
  zitem* below = chain({{0, -50, 100, -50}, {100, -50, 100, 0}}, 1);
  zitem* c = crease();
  reverseitemlist(&c);
  iappitemlist_impl(c, &below);
  iappitemlist_impl(chain({{0, 0, 0, -50}}, 1), &below);
  zitem* above = crease();
  iappitemlist_impl(chain({{100, 0, 100, 60}, {100, 60, 0, 60}, {0, 60, 0, 0}}, 1), &above);
  zfoldface* a = face(below);
  zfoldface* b = face(above);
  zfold* f = newfold();
  f->items = crease();
  setfoldgeometry(f);
  f->foldkind = 2;
  f->firstface = a;
  f->secondface = b;
  d_->foldlist = f;
  float insets[6] = {};
  ASSERT_TRUE(creaseinsets(d_, 2, nullptr, insets));
  const float depth = -insets[5];
  curvedcreasetabs(d_);
  const float top = static_cast<float>(cy + r);
  int seen = 0;
  for (zfold* t = f->masterlink; t != nullptr; t = t->masterlink)
    if (t->secondface == b) {
      ++seen;
      EXPECT_NEAR(t->start[1], depth + top + 3.0f + 13.0f, 1e-3f);
    }
  EXPECT_EQ(seen, 1);
}

TEST_F(FaceHoles, ATabThatWouldCutAcrossTheFaceStraightensTheCrease) {
  d_->reals3[1] = 0.5f;
  zfoldface* a = face(belowcrease(10));  // too shallow for a tab of 16
  zfoldface* b = face(abovecrease());
  zfold* f = newfold();
  f->items = bulgingcrease();
  setfoldgeometry(f);
  f->foldkind = 2;
  f->firstface = a;
  f->secondface = b;
  d_->foldlist = f;
  curvedcreasetabs(d_);
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(folds(), 1);
  EXPECT_EQ(f->foldkind, 0);
  ASSERT_NE(f->items, nullptr);
  EXPECT_EQ(f->items->next, nullptr);
  EXPECT_EQ(ashdr(f->items)->typecode, 2);
  // Both faces meet along the straight line.
  EXPECT_NEAR(highesty(a->outlineitems), 0.0f, 1e-4f);
  EXPECT_NEAR(lowesty(b->outlineitems), 0.0f, 1e-4f);
}

TEST_F(FaceHoles, ABarelyCurvedCreaseBecomesAStraightOne) {
  // Bulging 5 over 100: its length is under 1.01 times its span.
  zfoldface* a = face(rect(0, -50, 100, 50));
  zfoldface* b = face(rect(0, 0, 100, 50));
  zfold* f = newfold();
  f->items = chain({{0, 0, 25, 4}, {25, 4, 50, 5}, {50, 5, 75, 4}, {75, 4, 100, 0}});
  setfoldgeometry(f);
  f->foldkind = 2;
  f->firstface = a;
  f->secondface = b;
  d_->foldlist = f;
  curvedcreasetabs(d_);
  EXPECT_EQ(faces(), 2);
  EXPECT_EQ(folds(), 1);
  EXPECT_EQ(f->foldkind, 0);
  ASSERT_NE(f->items, nullptr);
  EXPECT_EQ(f->items->next, nullptr);
}
