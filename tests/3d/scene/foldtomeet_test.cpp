// Fold to meet: a flap folded until its far edge lies on a target edge, the
// pick checks, and the small angle and chain services beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "3d/scene/bends.h"
#include "3d/scene/foldtomeet.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"

namespace {

constexpr float kPi = 3.14159265f;

float normalised(float a) { return std::remainder(a, 2.0f * kPi); }

class FoldToMeet : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    d_ = tube({100, 100}, 50, kPi);
    f_ = d_->foldlist;
    a_ = d_->facelist;
    b_ = a_->next;
  }
  static void world(const zfoldface* face, float x, float y, float out[3]) {
    const zpt3 p = xformflatpt(x, y, face->facetransform);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
  }
  void setangle(float a) {
    f_->angle = a;
    refolddesignfaces(doc_, d_);
  }
  // Picks: the far edge of the second panel moves, the fold turns it, the
  // target is where that edge stands with the fold at the angle.
  void pick(float angle) {
    zmeetpicks& m = state()->meetpicks;
    setangle(angle);
    world(b_, 200, 0, m.target[0]);
    world(b_, 200, 50, m.target[1]);
    setangle(kPi);
    world(b_, 200, 0, m.moving[0]);
    world(b_, 200, 50, m.moving[1]);
    m.mode = 1;
    m.lastpick = 3;
    m.designs[0] = m.designs[1] = m.designs[2] = d_;
    m.faces[0] = b_;
    m.faces[1] = b_;
    m.faces[2] = a_;
    m.fold1 = f_;
  }
  float miss() {
    const zmeetpicks& m = state()->meetpicks;
    float p[3], q[3];
    world(b_, 200, 25, p);
    for (int i = 0; i < 3; ++i) q[i] = (m.target[0][i] + m.target[1][i]) * 0.5f;
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
  }
  zfolddesign* d_ = nullptr;
  zfold* f_ = nullptr;
  zfoldface* a_ = nullptr;
  zfoldface* b_ = nullptr;
};

TEST_F(FoldToMeet, FoldsTheFlapOntoTheTargetAndUndoFlattensIt) {
  for (float target : {1.5707964f, 2.2f, 0.8f}) {
    pick(target);
    const int before = undorecords3d(doc_);
    EXPECT_EQ(foldtomeet3d(doc_), 0) << target;
    EXPECT_LT(miss(), 0.5f) << target << " angle " << f_->angle;
    EXPECT_EQ(undorecords3d(doc_), before + 1);
    EXPECT_EQ(apply3dundo(0), 1);
    EXPECT_NEAR(f_->angle, kPi, 1e-5) << target;
  }
}

// Three panels standing on the middle one: its neighbours fold up until
// their free edges meet above it, and one undo lays both flat again.
TEST_F(FoldToMeet, TwoFoldsCloseTheirPanelsOntoEachOther) {
  zfolddesign* d = tube({100, 100, 100}, 50, kPi);
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfold* left = d->foldlist;
  zfold* right = left->masterlink;
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(guardedbaseface(doc_, d, b, 0));
  refolddesignfaces(doc_, d);
  zmeetpicks& m = state()->meetpicks;
  world(a, 0, 0, m.moving[0]);
  world(a, 0, 50, m.moving[1]);
  world(c, 300, 0, m.target[0]);
  world(c, 300, 50, m.target[1]);
  m.mode = 2;
  m.lastpick = 4;
  m.designs[0] = m.designs[1] = m.designs[2] = m.designs[3] = d;
  m.faces[0] = a;
  m.faces[1] = b;
  m.faces[2] = c;
  m.faces[3] = c;
  m.fold1 = left;
  m.fold2 = right;
  const int before = undorecords3d(doc_);
  ASSERT_EQ(foldtomeet3d(doc_), 0);
  float p[3], q[3];
  world(a, 0, 25, p);
  world(c, 300, 25, q);
  EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.5f)
      << left->angle << " " << right->angle;
  EXPECT_EQ(undorecords3d(doc_), before + 1);
  EXPECT_EQ(apply3dundo(0), 1);
  EXPECT_NEAR(left->angle, kPi, 1e-5);
  EXPECT_NEAR(right->angle, kPi, 1e-5);
  // The folds on two designs cannot meet.
  m.designs[2] = d_;
  EXPECT_EQ(foldtomeet3d(doc_), -2);
}

// A corner: flaps on two sides of a square, along folds square to each
// other, stand up until the edges they share at the corner meet.
TEST_F(FoldToMeet, TwoFoldsAcrossACornerMeet) {
  zfolddesign* d = design({foldtest::outline({{-100, 0}, {0, 0}, {0, 100}, {-100, 100}}), foldtest::square(0, 0, 100),
                           foldtest::outline({{0, -100}, {100, -100}, {100, 0}, {0, 0}})});
  zfoldface* a = d->facelist;
  zfoldface* b = a->next;
  zfoldface* c = b->next;
  zfold* left = fold(d, a, b, 0, 0, 0, 100, kPi);
  zfold* low = fold(d, c, b, 0, 0, 100, 0, kPi);
  ASSERT_TRUE(guardedbaseface(doc_, d, b, 0));
  refolddesignfaces(doc_, d);
  zmeetpicks& m = state()->meetpicks;
  world(a, -100, 0, m.moving[0]);
  world(a, 0, 0, m.moving[1]);
  world(c, 0, -100, m.target[0]);
  world(c, 0, 0, m.target[1]);
  m.mode = 2;
  m.lastpick = 4;
  m.designs[0] = m.designs[1] = m.designs[2] = m.designs[3] = d;
  m.faces[0] = a;
  m.faces[1] = b;
  m.faces[2] = b;
  m.faces[3] = c;
  m.fold1 = left;
  m.fold2 = low;
  ASSERT_EQ(foldtomeet3d(doc_), 0);
  float p[3], q[3];
  world(a, -50, 0, p);
  world(c, 0, -50, q);
  EXPECT_LT(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.5f) << left->angle << " " << low->angle;
  EXPECT_NEAR(std::fabs(normalised(left->angle)), kPi / 2, 1e-3);
}

TEST_F(FoldToMeet, BadPicksAnswerCodesAndLeaveNoStep) {
  pick(1.5707964f);
  zmeetpicks& m = state()->meetpicks;
  // Incomplete.
  m.lastpick = 2;
  EXPECT_EQ(foldtomeet3d(doc_), -4);
  m.lastpick = 3;
  // The fold on another design than both edges.
  zfolddesign* other = tube({100}, 50, kPi);
  m.designs[1] = other;
  EXPECT_EQ(foldtomeet3d(doc_), -2);
  m.designs[1] = d_;
  // The moving edge along the fold line.
  world(b_, 100, 0, m.moving[0]);
  world(b_, 100, 50, m.moving[1]);
  EXPECT_EQ(foldtomeet3d(doc_), -3);
  // Points that are not numbers.
  m.moving[0][0] = std::nanf("");
  EXPECT_EQ(foldtomeet3d(doc_), -3);
  EXPECT_EQ(undorecords3d(doc_), 0);
  EXPECT_NEAR(f_->angle, kPi, 1e-6);
  m.mode = 0;
  EXPECT_EQ(foldtomeet3d(doc_), -4);
}

TEST(SceneServices, AnglesMultiplesAndChainGaps) {
  // The weights of candidate angles: forwards is cheap, backwards dear.
  EXPECT_NEAR(foldtomeetweight(kPi / 4), 0.00785398f, 1e-6);
  EXPECT_NEAR(foldtomeetweight(-kPi / 4), 0.01570796f, 1e-6);
  EXPECT_NEAR(foldtomeetweight(-3.0f), 0.03141593f, 1e-7);
  // Bend angles from a bend width and radius.
  EXPECT_NEAR(bendanglefromradius(10, 5), kPi - 2, 1e-6);
  EXPECT_NEAR(bendanglefromradius(10, -5), 2 - kPi, 1e-6);
  EXPECT_NEAR(bendanglefromradius(10, 0.001f), kPi, 1e-7);
  struct {
    float a, b;
    int multiple;
  } cases[] = {{10.0005f, 2.5f, 1}, {10.01f, 2.5f, 0}, {7.5f, 2.5f, 1}, {1, 0, 0}, {std::nanf(""), 1, 0}, {1e30f, 1e-30f, 0}};
  for (const auto& c : cases) EXPECT_EQ(ismultipleof(c.a, c.b), c.multiple) << c.a << " " << c.b;
  zitem* closed = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(countchaingaps(closed), 0);
  // The same four lines as an open chain: one gap, from the end back to the start.
  zitem* open = nullptr;
  zitem* tail = nullptr;
  const float pts[5][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 20}};
  for (int k = 0; k < 4; ++k)
    appenditemtail(newlinexy(pts[k][0], pts[k][1], pts[k + 1][0], pts[k + 1][1]), &open, &tail);
  EXPECT_EQ(countchaingaps(open), 1);
  EXPECT_EQ(countchaingaps(nullptr), 0);
  idelitemlist_impl(&closed);
  idelitemlist_impl(&open);
}

TEST(SceneServices, AxisParts) {
  const float axis[3] = {0, 0, 1};
  const float v[3] = {3, 0, 4};
  float l, perp[3], c, s;
  axisparts(v, axis, &l, perp, &c, &s);
  EXPECT_NEAR(l, 3, 1e-6);
  EXPECT_NEAR(perp[0], 1, 1e-6);
  EXPECT_NEAR(c, 0.8f, 1e-6);
  EXPECT_NEAR(s, 0.6f, 1e-6);
  const float tiny[3] = {0.001f, 0, 0};
  axisparts(tiny, axis, &l, perp, &c, &s);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(s, 0.0f);
}

}  // namespace
