// Picking a panel and a target edge with the copy-panel tool, and the copy
// made on that edge.
#include "3d/edit/copypanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../renderfixture.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/fold/toolrecords.h"
#include "core/geom/primitives.h"

namespace {

constexpr float kPi = 3.14159265f;

class CopyPanelTool : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    // A body 100 x 40 with a flap 50 wide on its right edge, lying flat.
    d_ = tube({100, 50}, 40, kPi);
    zlineitem* crease = newlinexy(100, 0, 100, 40);
    crease->typecode = 2;
    d_->foldlist->items = crease;
    setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
    setcurdoc(doc_);
    setcurview(view_);
  }
  void TearDown() override {
    freecopypaneldata(state());
    setcurview(nullptr);
    RenderDocTest::TearDown();
  }
  // The pixel of the design's flat point on its face.
  void pixel(zfolddesign* d, zfoldface* f, float x, float y, int* px, int* py) {
    const float p[2] = {x, y};
    zpt3 q{}, n{};
    getfacepoint3d(d, f, p, &q, &n);
    const float w3[3] = {q.x, q.y, q.z};
    float w[2];
    projectpoint3d(&view_->camera, w3, w);
    *px = static_cast<int>(std::lround(w[0]));
    *py = static_cast<int>(std::lround(w[1]));
  }
  int pick(int step, zfolddesign* d, zfoldface* f, float x, float y, int option = 0) {
    int px = 0, py = 0;
    pixel(d, f, x, y, &px, &py);
    return iSetCopyPanel_impl(doc_, view_, nullptr, step, option, px, py, 6.0f);
  }
  static void box(const zfoldface* f, float b[4]) {
    b[0] = b[1] = 1e30f;
    b[2] = b[3] = -1e30f;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      zcoord_tag p{};
      itemstartpt(i, &p);
      b[0] = std::min(b[0], p.x), b[1] = std::min(b[1], p.y);
      b[2] = std::max(b[2], p.x), b[3] = std::max(b[3], p.y);
    }
  }
  zfoldface* body() { return d_->facelist; }
  zfoldface* flap() { return d_->facelist->next; }
  zfolddesign* d_ = nullptr;
};

TEST_F(CopyPanelTool, TheFlapCopiedOntoAnEdgeOfTheBody) {
  ASSERT_EQ(pick(1, d_, flap(), 125, 20), 1);
  zcopypanel* c = state()->copypaneldata;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->state, 1);
  EXPECT_EQ(c->option2, 1);
  ASSERT_EQ(c->faces.size(), 1u);
  EXPECT_EQ(c->faces[0], flap());
  ASSERT_FALSE(c->folds.empty());
  EXPECT_EQ(c->folds[0], c->hinge);
  // The panel is shown highlighted until the target is picked.
  ASSERT_EQ(state()->bendselection.size(), 1u);
  EXPECT_EQ(state()->bendselection[0].mask, 7);
  // Picking it again keeps it marked; picking the body marks the body's
  // side instead.
  ASSERT_EQ(pick(1, d_, flap(), 125, 20), 1);
  ASSERT_EQ(state()->bendselection.size(), 1u);
  EXPECT_EQ(state()->bendselection[0].face, flap());
  ASSERT_EQ(pick(1, d_, body(), 50, 20), 1);
  ASSERT_EQ(state()->bendselection.size(), 1u);
  EXPECT_EQ(state()->bendselection[0].face, body());
  ASSERT_EQ(pick(1, d_, flap(), 125, 20), 1);
  ASSERT_EQ(state()->bendselection.size(), 1u);
  EXPECT_EQ(state()->bendselection[0].face, flap());
  // The left edge is as long as the hinge, the bottom edge longer.
  EXPECT_EQ(pick(2, d_, body(), 0, 20), 1);
  EXPECT_TRUE(state()->bendselection.empty());
  EXPECT_EQ(pick(2, d_, body(), 50, 0), 2);
  EXPECT_EQ(c->state, 2);
  EXPECT_EQ(c->target, body());
  // The frame in the scene puts the centred crease at the edge's middle.
  EXPECT_NEAR(c->point2d[0], 0.5f * (c->edge[0][0] + c->edge[1][0]), 1e-3f);
  EXPECT_NEAR(c->point2d[1], 0.5f * (c->edge[0][1] + c->edge[1][1]), 1e-3f);
  EXPECT_NEAR(c->point3d[0], 0.5f * (c->edge3d[0][0] + c->edge3d[1][0]), 1e-3f);
  // Centred on the bottom edge, hanging below the body.
  EXPECT_EQ(iSetCopyPanelOptions_impl(doc_, 0, 1, 1), 1);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 3);
  EXPECT_EQ(d_->nfolds, 2);
  float b[4];
  box(flap()->next, b);
  EXPECT_NEAR(b[0], 30, 1e-3f);
  EXPECT_NEAR(b[2], 70, 1e-3f);
  EXPECT_NEAR(b[1], -50, 1e-3f);
  EXPECT_NEAR(b[3], 0, 1e-3f);
  clearmsg();
}

TEST_F(CopyPanelTool, TheOptionsPlaceTheCopyAlongTheEdge) {
  ASSERT_EQ(pick(1, d_, flap(), 125, 20), 1);
  ASSERT_EQ(pick(2, d_, body(), 50, 0), 2);
  zcopypanel* c = state()->copypaneldata;
  // The bottom edge runs from (0, 0) to (100, 0) with the body on its left.
  struct Case {
    int option1, option2;
    float at;
  } cases[] = {{0, 0, 0}, {0, 1, 30}, {0, 2, 60}, {1, 1, 30}};
  for (const Case& k : cases) {
    EXPECT_EQ(iSetCopyPanelOptions_impl(doc_, k.option1, k.option2, 0), 1);
    EXPECT_NEAR(c->position[0], k.at, 1e-3f) << k.option1 << " " << k.option2;
    EXPECT_NEAR(c->position[1], 0, 1e-3f);
    EXPECT_EQ(c->mirror, k.option1);
    // The preview draws the copy where it will be made: the flap's 40 by
    // 50 outline below the edge, in the body's plane.
    ASSERT_GE(c->preview.size(), 4u * 6u);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t i = 0; i + 2 < c->preview.size(); i += 3)
      for (int j = 0; j < 3; ++j) lo[j] = std::min(lo[j], c->preview[i + j]), hi[j] = std::max(hi[j], c->preview[i + j]);
    float elo[3] = {1e30f, 1e30f, 1e30f}, ehi[3] = {-1e30f, -1e30f, -1e30f};
    const zmatrix3d& m = body()->facetransform;
    for (const float x : {k.at, k.at + 40})
      for (const float y : {-50.0f, 0.0f})
        for (int j = 0; j < 3; ++j) {
          const float v = m.m[j] * x + m.m[3 + j] * y + m.m[9 + j];
          elo[j] = std::min(elo[j], v), ehi[j] = std::max(ehi[j], v);
        }
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(lo[j], elo[j], 1e-3f) << k.option2;
      EXPECT_NEAR(hi[j], ehi[j], 1e-3f) << k.option2;
    }
  }
  // Cancelling frees the record; nothing was made.
  EXPECT_EQ(pick(0, d_, body(), 50, 0), 0);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
}

TEST_F(CopyPanelTool, NothingToCopyOrNowhereToCopyTo) {
  // Options before any pick: an empty record, no faces.
  EXPECT_EQ(iSetCopyPanelOptions_impl(doc_, 0, 1, 1), 0);
  ASSERT_NE(state()->copypaneldata, nullptr);
  freecopypaneldata(state());
  // A design without folds: no record.
  zfolddesign* plain = tube({30}, 30, kPi);
  shiftdesign(doc_, plain, 0, 100, 0);
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  EXPECT_EQ(pick(1, plain, plain->facelist, 15, 15), 0);
  EXPECT_EQ(state()->copypaneldata, nullptr);
  // The target on another design, or on the panel itself, makes nothing.
  ASSERT_EQ(pick(1, d_, flap(), 125, 20), 1);
  ASSERT_GT(pick(2, plain, plain->facelist, 15, 0), 0);
  EXPECT_EQ(iSetCopyPanelOptions_impl(doc_, 0, 1, 1), 1);
  ASSERT_GT(pick(2, d_, flap(), 125, 0), 0);
  EXPECT_EQ(iSetCopyPanelOptions_impl(doc_, 0, 1, 1), 1);
  countfoldsfaces(d_);
  EXPECT_EQ(d_->nfaces, 2);
  EXPECT_NE(state()->copypaneldata, nullptr);
}

}  // namespace
