// Bend angles from radii, the fold-to-meet choice and the drags drawn over
// the kept picture of the 3D view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../renderfixture.h"
#include "core/fold/gluegroups.h"
#include "core/fold/displaydata.h"
#include "3d/render/renderstate.h"
#include "3d/scene/bends.h"
#include "core/fold/foldscene.h"
#include "korvid/context.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(SceneBends, AngleFromRadius) {
  struct Case {
    float length, radius, angle;
  } cases[] = {
      {50, 0, kPi},                       // no radius: flat
      {0, 20, 3.124139f},                 // a bend of no length
      {10, 20, kPi - 0.5f},               // a half radian of turn
      {100, 10, 0.0f},                    // more than a half turn is limited
      {10, -20, 0.5f - kPi},              // the other way
      {100, -10, -1.745329e-7f},          // limited short of 0
      {10, NAN, kPi},
  };
  for (const Case& t : cases) EXPECT_NEAR(bendanglefromradius(t.length, t.radius), t.angle, 1e-6f) << t.length << " " << t.radius;
  EXPECT_FALSE(bendanglediffers(1.0f, 1.0f + 5e-6f));
  EXPECT_TRUE(bendanglediffers(1.0f, 1.0f + 2e-5f));
  EXPECT_TRUE(bendanglediffers(0.0f, 2e-8f));
}

TEST(SceneBends, FoldToMeetPrefersTheNearestSmallForwardTurn) {
  EXPECT_FLOAT_EQ(foldtomeetweight(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(foldtomeetweight(1.0f), 0.01f);
  EXPECT_FLOAT_EQ(foldtomeetweight(-1.0f), 0.02f);
  EXPECT_FLOAT_EQ(foldtomeetweight(-2.0f), 0.03141593f);
  EXPECT_NEAR(foldtomeetweight(2 * kPi + 1.0f), 0.01f, 1e-5f);
  // A flap along the x axis hinged on the y axis: turning its middle
  // (10, 0, 0) by +pi/2 about y... brings it to (0, 0, -10).
  const float mid[3] = {10, 0, 0}, h0[3] = {0, 0, 0}, h1[3] = {0, 1, 0};
  float out[3];
  turnaboutline(mid, h0, h1, kPi / 2, out);
  EXPECT_NEAR(out[0], 0, 1e-4f);
  EXPECT_NEAR(out[2], -10, 1e-4f);
  const float target[3] = {0, 0, -10};
  const float cand[4] = {kPi / 2, -kPi / 2, kPi / 2 + kPi, kPi - kPi / 2};
  float a = 0, b = 1;
  choosefoldtomeet(mid, h0, h1, cand, target, nullptr, nullptr, nullptr, &a, &b);
  EXPECT_FLOAT_EQ(a, kPi / 2);
  EXPECT_EQ(b, 0.0f);
}

using SceneDrags = RenderDocTest;

TEST_F(SceneDrags, RectangleAndBoxDrags) {
  renderstate().dragtimer = 0;
  state()->dragoverlay = 0;
  EXPECT_EQ(iSetRectangleDrag_impl(doc_, nullptr, 1, 10, 20, 30, 40), 1);
  EXPECT_EQ(state()->dragoverlay, 1);
  EXPECT_FLOAT_EQ(state()->dragrect[3], 40.0f);
  EXPECT_EQ(iSetRectangleDrag_impl(doc_, nullptr, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(state()->rectdrag, 0);
  // A redraw pending: the rectangle is kept, no capture is asked for.
  state()->dragoverlay = 0;
  renderstate().dragtimer = 2;
  EXPECT_EQ(iSetRectangleDrag_impl(doc_, nullptr, 1, 1, 2, 3, 4), 0);
  EXPECT_FLOAT_EQ(state()->dragrect[0], 1.0f);
  EXPECT_EQ(state()->dragoverlay, 0);
  renderstate().dragtimer = 0;

  setcurdoc(doc_);
  int p[5][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  char longlabel[64];
  std::memset(longlabel, 'x', sizeof longlabel - 1);
  longlabel[63] = '\0';
  iset3DBBoxDrag_impl(p[0], p[1], p[2], p[3], p[4], longlabel);
  EXPECT_EQ(state()->bboxdrag, 1);
  EXPECT_EQ(state()->bboxpts[1][0], 3);  // the third point is kept second
  EXPECT_EQ(std::strlen(state()->bboxlabel), 27u);
  iset3DBBoxDrag_impl(p[0], p[1], p[2], p[3], p[4], nullptr);
  EXPECT_STREQ(state()->bboxlabel, "");
  EXPECT_EQ(state()->dragoverlay, 1);
  EXPECT_EQ(iclear3DBBoxDrag_impl(), 1);
  EXPECT_EQ(state()->bboxdrag, 0);
  EXPECT_EQ(state()->dragoverlay, 0);  // the kept picture went with the overlay
  EXPECT_EQ(iclear3DBBoxDrag_impl(), 0);
}

}  // namespace

namespace {

TEST(SceneBendSelect, BendByDistance) {
  const float rec[5] = {20, 40, 3.14159265f, 3.14159265f, 3.14159265f};
  EXPECT_EQ(bendatdistance(rec, 10), 1);
  EXPECT_EQ(bendatdistance(rec, 30), 2);
  EXPECT_EQ(bendatdistance(rec, 50), 4);
  const float one[5] = {20, 0, 0, 0, 0};
  EXPECT_EQ(bendatdistance(one, 50), 2);
  EXPECT_EQ(bendatdistance(nullptr, 50), 1);
}

using SceneBendAngles = RenderDocTest;

TEST_F(SceneBendAngles, OnlySelectedBendsChange) {
  zfolddesign* d = tube({100}, 60, 3.14159265f);
  zfoldface* f = d->facelist;
  EXPECT_TRUE(togglebendselection(state(), d, f, 2));
  // The current angle (flat, no record yet) changes nothing.
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 0, 180.0f), 0);
  EXPECT_EQ(f->bendrecord, nullptr);
  // A glued body drawn as one is made again with the new bend.
  zgluegroup group;
  group.designs.push_back(d);
  group.body = new zgluebody{};
  d->gluegroup = &group;
  EXPECT_EQ(iSetBendAngle_impl(doc_, nullptr, 0, 90.0f), 1);
  EXPECT_EQ(group.body, nullptr);
  d->gluegroup = nullptr;
  ASSERT_NE(f->bendrecord, nullptr);
  EXPECT_FLOAT_EQ(f->bendrecord[2], 3.14159265f);
  EXPECT_NEAR(f->bendrecord[3], 1.5707963f, 1e-6f);
  EXPECT_FLOAT_EQ(f->bendrecord[4], 3.14159265f);
  // The same bend twice: the face leaves the selection.
  EXPECT_FALSE(togglebendselection(state(), d, f, 2));
  EXPECT_TRUE(state()->bendselection.empty());
  togglebendselection(state(), d, f, 1);
  // The highlighted panel is drawn afresh once the selection is cleared.
  ASSERT_NE(makeref(doc_, d, f, 1), nullptr);
  ASSERT_NE(f->curnode, nullptr);
  EXPECT_EQ(iClearSelectBend_impl(doc_), 1);
  EXPECT_EQ(f->curnode, nullptr);
  EXPECT_EQ(iClearSelectBend_impl(doc_), 0);
}

}  // namespace
