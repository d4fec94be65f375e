// The strip group: a carton whose bottom edges carry an edge band shows
// the board's profile swept along them, in the profile's colour, from
// buffers kept while the pose stays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/stripgroup.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/lang/message.h"
#include "tests/facility.h"

namespace {

class StripGroup : public RenderDocTest {
 protected:
  void TearDown() override {
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next) d->edgeprofile = nullptr;
    idelitemlist_impl(&profile_);
    RenderDocTest::TearDown();
  }
  // The showcase carton with an edge band along every panel's bottom edge
  // and a triangular profile 4 across and 4 out, in red.
  zfolddesign* bandedcarton() {
    zfolddesign* d = tube({15, 100, 60, 100, 60}, 40, 1.5707964f, 0.5f);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) asline(f->outlineitems)->typecode = 261;
    profile_ = foldtest::outline({{0, 0}, {4, 0}, {0, 4}});
    d->edgeprofile = profile_;
    d->profilematerial = 0x0000FF;
    return d;
  }
  zitem* profile_ = nullptr;
};

TEST_F(StripGroup, TheProfileRunsAlongTheBandedEdgesInTheWorld) {
  zfolddesign* d = bandedcarton();
  std::vector<float> positions, normals;
  std::vector<uint32_t> triangles;
  ASSERT_TRUE(stripgrouparrays(doc_, d, &positions, &normals, &triangles));
  ASSERT_NE(d->renderrecord, nullptr);
  ASSERT_EQ(d->renderrecord->nfurther, 1);
  const int64_t n = static_cast<int64_t>(positions.size() / 3);
  EXPECT_EQ(n, d->renderrecord->further[0].nvertices);
  EXPECT_EQ(normals.size(), positions.size());
  EXPECT_EQ(static_cast<int64_t>(triangles.size()), 3 * d->renderrecord->further[0].ntriangles);
  for (uint32_t i : triangles) EXPECT_LT(i, static_cast<uint32_t>(n));
  // Every vertex within the profile's reach of the bottom of the folded
  // tube (model y 0: the rendering frame's z), and the unit normals.
  for (int64_t v = 0; v < n; ++v) {
    EXPECT_LE(std::fabs(positions[3 * v + 2]), 4.01f) << v;
    const float* q = &normals[3 * v];
    EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 1.0f, 1e-3f) << v;
  }
  // A design without a profile has no strip group.
  d->edgeprofile = nullptr;
  EXPECT_FALSE(stripgrouparrays(doc_, d, &positions, &normals, &triangles));
  EXPECT_TRUE(positions.empty());
}

TEST_F(StripGroup, DrawnInTheProfileColourFromKeptBuffers) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = bandedcarton();
  window800();
  d->edgeprofile = nullptr;
  zimageitem* plain = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(plain, nullptr);
  d->edgeprofile = profile_;
  droprenderrecord(doc_, d);
  const int64_t before = stripbuffersbuilt();
  zimageitem* banded = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(banded, nullptr);
  writepng(banded, outdir() / "carton-strips.png");
  EXPECT_GT(reddishpixels(banded), reddishpixels(plain) + 300);
  EXPECT_EQ(stripbuffersbuilt(), before + 1);
  // The next frame draws the same from the same buffers.
  zimageitem* again = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(stripbuffersbuilt(), before + 1);
  EXPECT_EQ(reddishpixels(again), reddishpixels(banded));
  for (zimageitem* im : {plain, banded, again}) destroyimageitem(&im);
}

}  // namespace
