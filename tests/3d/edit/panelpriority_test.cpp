// Stacking panels that lie in one another: the overlap search at a click,
// the levels, and the layer offsets the hinges take.
#include "3d/edit/panelpriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"

namespace {

constexpr float kPi = 3.14159265f;

class PanelPriority : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
  }
  void TearDown() override {
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  void fit() {
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    setcurdoc(doc_);
    setcurview(view_);
  }
  void pixel(float x, float y, float z, int* px, int* py) {
    const float p[3] = {x, y, z};
    float w[2];
    projectpoint3d(&view_->camera, p, w);
    *px = static_cast<int>(std::lround(w[0]));
    *py = static_cast<int>(std::lround(w[1]));
  }
  // An entry for the second face of the design, hanging on its first fold.
  static zoverlappanel entry(zfolddesign* d, float depth, int level) {
    zoverlappanel e;
    e.design = d;
    e.face = d->facelist->next;
    e.hinge = d->foldlist;
    e.depth = depth;
    e.level = level;
    return e;
  }
};

TEST_F(PanelPriority, TwoFlapsInOnePlaneTakeHalfACaliperEach) {
  // Two designs whose flaps, folded a quarter turn either way, stand on
  // each other in the plane x = 50.
  zfolddesign* a = tube({50, 50}, 40, kPi / 2);
  zfolddesign* b = tube({50, 50}, 30, -kPi / 2);
  const float mid[2] = {75, 20};
  zpt3 pa{}, pb{}, n{};
  getfacepoint3d(a, a->facelist->next, mid, &pa, &n);
  getfacepoint3d(b, b->facelist->next, mid, &pb, &n);
  shiftdesign(doc_, b, pa.x - pb.x, pa.y - pb.y, pa.z - pb.z);
  fit();
  int px = 0, py = 0;
  pixel(pa.x, pa.y, pa.z, &px, &py);
  ASSERT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 3.0f), 1);
  // Half a caliper each way, the layer signed by the level, the offset by
  // the side of the fold the panel is on and the fold's turn.
  EXPECT_FLOAT_EQ(a->foldlist->value3, -0.5f);
  EXPECT_FLOAT_EQ(b->foldlist->value3, 0.5f);
  EXPECT_FLOAT_EQ(a->foldlist->angle2, 0.5f);
  EXPECT_FLOAT_EQ(b->foldlist->angle2, 0.5f);
  // A panel nothing overlaps; empty space; a repeat copy.
  pixel(25, 20, 0, &px, &py);
  EXPECT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 3.0f), 2);
  pixel(25, 300, 0, &px, &py);
  EXPECT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 3.0f), 0);
  // Two pixels beyond the panel's free edge: within a tolerance of 3 the
  // panel is picked, within half a pixel nothing is.
  int ox = 0, oy = 0;
  pixel(25, 40, 0, &px, &py);
  pixel(25, 60, 0, &ox, &oy);
  py += oy > py ? 2 : -2;
  EXPECT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 3.0f), 2);
  EXPECT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 0.5f), 0);
  a->copynumber = b->copynumber = 1;
  pixel(pa.x, pa.y, pa.z, &px, &py);
  EXPECT_EQ(iSetPanelPriority_impl(doc_, view_, nullptr, px, py, 3.0f), 0);
  clearmsg();
}

TEST_F(PanelPriority, LevelsBecomeLayerOffsets) {
  zfolddesign* d[3] = {tube({50, 50}, 40, 1.5f), tube({50, 50}, 40, -1.5f), tube({50, 50}, 40, 3.0f)};
  const float up[3] = {0, 0, 1};
  struct Case {
    zfolddesign* design;
    int level;
    float layer, offset;
  } cases[] = {
      // The second face is the fold's second: -m unless the angle is negative.
      {d[0], 0, -0.5f, 0.5f},
      {d[1], 1, 0.5f, 0.5f},
      // Turned 170 degrees or more: no offset.
      {d[2], 1, 0.0f, 0.0f},
  };
  std::vector<zoverlappanel> list;
  for (const Case& k : cases) {
    k.design->reals3[1] = 0.5f;
    k.design->foldlist->angle2 = k.design->foldlist->value3 = 0.25f;
    list.push_back(entry(k.design, 10.0f, k.level));
  }
  applypanelstack(doc_, list.data(), 3, 2, up);
  for (const Case& k : cases) {
    EXPECT_FLOAT_EQ(k.design->foldlist->value3, k.layer) << k.level;
    EXPECT_FLOAT_EQ(k.design->foldlist->angle2, k.offset) << k.level;
  }
  // Depths apart by more than twice the caliper and 0.005: nothing changes.
  list[1].depth = 11.006f;
  d[0]->foldlist->value3 = 0.25f;
  applypanelstack(doc_, list.data(), 2, 2, up);
  EXPECT_FLOAT_EQ(d[0]->foldlist->value3, 0.25f);
  list[1].depth = 11.004f;
  applypanelstack(doc_, list.data(), 2, 2, up);
  EXPECT_NE(d[0]->foldlist->value3, 0.25f);
  clearmsg();
}

TEST_F(PanelPriority, ANearlyParallelPanelIsTurnedParallel) {
  // A flap folded 0.05 short of flat lies 0.05 off the plane of the stack.
  zfolddesign* d = tube({50, 50}, 40, kPi - 0.05f);
  zfolddesign* e = tube({50, 50}, 40, kPi);
  const float up[3] = {0, 0, 1};
  zoverlappanel list[2] = {entry(d, 10.0f, 0), entry(e, 10.0f, 1)};
  applypanelstack(doc_, list, 2, 2, up);
  EXPECT_NEAR(std::fabs(d->foldlist->angle - kPi), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(e->foldlist->angle, kPi);
  clearmsg();
}

TEST_F(PanelPriority, EveryDesignOfAStackIsFoldedAgain) {
  // Twelve designs in one stack, each with a fold the stack does not touch
  // turned without folding the design again: every design stands in its
  // new shape afterwards.
  std::vector<zoverlappanel> list;
  std::vector<zfolddesign*> designs;
  std::vector<zmatrix3d> stale;
  for (int i = 0; i < 12; ++i) {
    zfolddesign* d = tube({50, 50, 50}, 40, kPi);
    designs.push_back(d);
    list.push_back(entry(d, 10.0f, i % 2));
    d->foldlist->masterlink->angle = 1.5f;
    stale.push_back(d->facelist->next->next->facetransform);
  }
  const float up[3] = {0, 0, 1};
  applypanelstack(doc_, list.data(), 12, 2, up);
  for (size_t i = 0; i < designs.size(); ++i) {
    const zmatrix3d& now = designs[i]->facelist->next->next->facetransform;
    float moved = 0.0f;
    for (int k = 0; k < 12; ++k) moved = std::max(moved, std::fabs(now.m[k] - stale[i].m[k]));
    EXPECT_GT(moved, 1.0f) << i;
  }
  clearmsg();
}

TEST_F(PanelPriority, StacksAndLines) {
  // Spread past 0.45 caliper: three entries keep those level with the top.
  zfolddesign* d = tube({50, 50}, 40, kPi);
  d->reals3[1] = 1.0f;
  const float up[3] = {0, 0, 1};
  zoverlappanel list[3] = {entry(d, 10.0f, 0), entry(d, 10.01f, 0), entry(d, 11.0f, 0)};
  list[2].hit[2] = 1.0f;
  int n = 3;
  EXPECT_EQ(trimoverlapstack(list, &n, up), 0);
  EXPECT_EQ(n, 2);
  list[1].hit[2] = 1.0f;
  list[1].depth = 11.0f;
  EXPECT_EQ(trimoverlapstack(list, &n, up), 1);
  const float hinges[3][4] = {{0, 0, 10, 0}, {0, 5, 10, 5}, {20, 5, 30, 5.004f}};
  EXPECT_TRUE(hingeslinedup(hinges, 1, 3));
  EXPECT_FALSE(hingeslinedup(hinges, 0, 3));
  EXPECT_FALSE(hingeslinedup(hinges, 2, 3));
}

}  // namespace
