// Animation frames built by hand: frame lists and counts, the frame table
// entry inserted in step, bends stored as bend angles and design poses.
#include "core/fold/tearframes.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/foldchanges.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class TearFrames : public FoldDocTest {
 protected:
  void TearDown() override {
    freeallanimations(doc_);
    FoldDocTest::TearDown();
  }
};

TEST_F(TearFrames, FramesAreAppendedEmptyAndCounted) {
  z3danimation* a = newanimation(doc_, 0);
  ASSERT_NE(a, nullptr);
  countanimframes(a);
  EXPECT_EQ(a->framecount, 1);  // no frames yet
  frametable(a);
  ASSERT_NE(a->frametable, nullptr);
  z3dchange* first = newanimframe(a, &a->ahead);
  EXPECT_EQ(a->frametable, nullptr);  // the table no longer matches
  z3dchange* second = newanimframe(a, &a->ahead);
  newanimframe(a, &a->behind);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->duration, 0.0f);
  EXPECT_TRUE(changeempty(second));
  countanimframes(a);
  EXPECT_EQ(a->framecount, 4);
}

TEST_F(TearFrames, KeyEntryTakesThePreviousViewAngle) {
  z3danimation* a = newanimation(doc_, 0);
  a->framecount = 3;
  zframeinfo* t = frametable(a);
  for (int i = 1; i <= 3; ++i) t[i].viewangle = static_cast<float>(10 * i);
  insertkeyentry(a, 4, 3);
  a->framecount = 4;
  t = a->frametable;
  EXPECT_EQ(t[1].viewangle, 10.0f);
  EXPECT_EQ(t[2].viewangle, 20.0f);
  EXPECT_EQ(t[3].viewangle, 20.0f);  // new, from entry 2
  EXPECT_EQ(t[4].viewangle, 30.0f);
  EXPECT_EQ(t[5].viewangle, 0.0f);   // the end mark
  insertkeyentry(a, 5, 1);
  a->framecount = 5;
  EXPECT_EQ(a->frametable[1].viewangle, 0.0f);
  EXPECT_EQ(a->frametable[2].viewangle, 10.0f);
  // Without a table nothing is made.
  z3danimation* b = newanimation(doc_, 1);
  insertkeyentry(b, 2, 1);
  EXPECT_EQ(b->frametable, nullptr);
}

TEST_F(TearFrames, BendAnglesAreStoredFromPi) {
  const struct {
    float in, out;
  } cases[] = {{0.0f, kPi}, {kPi, 0.0f}, {2 * kPi, kPi}, {kPi / 2, -kPi / 2}, {-kPi, 0.0f}, {7 * kPi, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(bendangleof(c.in), c.out, 1e-5f) << c.in;

  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfoldface* plain = d->facelist;
  zfoldface* bent = plain->next;
  int zone = 0;
  bent->benddata = reinterpret_cast<zbentface*>(&zone);  // only its presence counts
  z3dchange* frame = newchange();
  EXPECT_EQ(addbendchange(d, plain, 20, frame, 0, 0, 0, 1, 2, false), nullptr);
  EXPECT_EQ(frame->curves, nullptr);
  z3dchangecurve* c = addbendchange(d, bent, 20, frame, 0, kPi, kPi / 2, 3, 5, false);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->further[0], 2);
  EXPECT_NEAR(c->bend[2], kPi, 1e-5f);
  EXPECT_NEAR(c->bend[3], 0.0f, 1e-5f);
  EXPECT_NEAR(c->bend[4], -kPi / 2, 1e-5f);
  // Seen from the other end: first and last angles trade places, the
  // positions are measured from the far side.
  z3dchangecurve* r = addbendchange(d, bent, 20, frame, 0, kPi, kPi / 2, 3, 5, true);
  EXPECT_EQ(frame->curves, r);
  EXPECT_NEAR(r->bend[0], 15.0f, 1e-5f);
  EXPECT_NEAR(r->bend[1], 17.0f, 1e-5f);
  EXPECT_NEAR(r->bend[2], -kPi / 2, 1e-5f);
  EXPECT_NEAR(r->bend[4], kPi, 1e-5f);
  bent->benddata = nullptr;
  freechange(&frame);
}

TEST_F(TearFrames, DesignPoseTurnsThenMoves) {
  zfolddesign* d = design({foldtest::square(0, 0, 10)});
  z3dchange* frame = newchange();
  zmatrix3d t = kIdentity3d;
  const float u[3] = {0, 0, 1}, p[3] = {0, 0, 0}, v[3] = {1, 0, 0};
  // An angle of pi turns nothing: only the move of 5 along x.
  z3dchangedesign* n = framedesignpose(doc_, d, u, p, kPi, v, 5, frame, &t);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->placement.m[9], 5.0f, 1e-5f);
  EXPECT_NEAR(n->placement.m[0], 1.0f, 1e-5f);
  // pi / 2: a quarter turn about z carries the translation along.
  n = framedesignpose(doc_, d, u, p, kPi / 2, v, 0, frame, &t);
  EXPECT_NEAR(std::fabs(t.m[10]), 5.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(t.m[9]), 0.0f, 1e-4f);
  EXPECT_NEAR(n->placement.m[10], t.m[10], 1e-6f);
  freechange(&frame);
}

}  // namespace
