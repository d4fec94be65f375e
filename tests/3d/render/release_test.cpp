// What is built for drawing is released design by design and built again
// by the next frame.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "core/fold/displaydata.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/textures.h"
#include "core/fold/foldrecords.h"
#include "core/fold/measure3d.h"
#include "core/fold/sharedgroups.h"
#include "core/fold/surfacefeatures.h"
#include "tests/facility.h"

namespace {

using RenderRelease = RenderDocTest;

TEST_F(RenderRelease, ReleasedGraphicsAreBuiltAgainByTheNextFrame) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  zfolddesign* d = carton();
  resetcamera3d(&view_->camera);
  view_->camera.viewangle = 0.0f;
  auto draw = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  // A design with a highlighted face is drawn face by face from lists.
  draw();
  ASSERT_NE(d->facelist->curnode, nullptr);
  d->facelist->curnode->highlight = 1;
  draw();
  const int64_t lists = facelistsbuilt(), textures = texturesmade();
  draw();
  EXPECT_EQ(facelistsbuilt(), lists);
  // Lists released, textures kept: every face's lists again, no texture.
  releasefacelists(d);
  draw();
  EXPECT_EQ(facelistsbuilt(), lists + 5);
  EXPECT_EQ(texturesmade(), textures);
  // The solid view's buffers go with the design's graphics, and only
  // that design's.
  d->facelist->curnode->highlight = 0;
  draw();
  const int64_t buffers = cartonbuffersbuilt();
  draw();
  EXPECT_EQ(cartonbuffersbuilt(), buffers);
  // The floor shadow goes with them, to be cast again.
  if (state()->shadowgrid == nullptr) state()->shadowgrid = new zshadowgrid;
  freedocumentgraphics(doc_);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  draw();
  EXPECT_EQ(cartonbuffersbuilt(), buffers + 1);
  zfolddesign* other = newfolddesign();
  freedesigngraphics(doc_, other);
  draw();
  EXPECT_EQ(cartonbuffersbuilt(), buffers + 1);
  freefolddesign(other);
}

TEST_F(RenderRelease, ADocumentsGraphicsTakeItsSharedPointGroupsWithThem) {
  zfolddesign* d = carton();
  // A built group as the placement leaves it.
  d->sharedgroups = new zsharedgroup[1]();
  d->sharedgroups[0].members = new zsharedmember[1]{{d->facelist, 0}};
  d->sharedgroups[0].count = d->sharedgroups[0].capacity = 1;
  d->ncornergroups = d->nsharedgroups = 1;
  d->pointgroupstate = 2;
  freedocumentgraphics(doc_);
  EXPECT_EQ(d->sharedgroups, nullptr);
  EXPECT_EQ(d->nsharedgroups, 0);
  EXPECT_EQ(d->ncornergroups, 0);
  EXPECT_EQ(d->pointgroupstate, 0);  // to be built again
}

TEST_F(RenderRelease, AFaceTakenForDrawingLaysItsRaisedFeatures) {
  zfolddesign* d = carton();
  zfoldface* f = d->facelist;
  float outline[8] = {1, 1, 1.5f, 1, 2, 1, 2.5f, 1};
  int reference = 0;
  zsurfacefeature feature;
  feature.kind = 2;
  feature.owner = f;
  feature.reference = &reference;
  feature.outline = outline;
  feature.npoints = 4;
  d->features = &feature;
  ASSERT_NE(facenode(doc_, d, f), nullptr);
  ASSERT_NE(feature.positions, nullptr);
  ASSERT_NE(feature.normals, nullptr);
  // The middle points of a bead 1.5 wide stand 1.5 / 9 above the outer
  // ones, off the face along its normal.
  const float* p = feature.positions;
  EXPECT_NEAR(std::fabs(p[3 * 1 + 2] - p[3 * 0 + 2]), 1.5f / 9, 1e-4);
  EXPECT_NEAR(std::fabs(p[3 * 2 + 2] - p[3 * 3 + 2]), 1.5f / 9, 1e-4);
  d->features = nullptr;
  freefeaturesurface(&feature);
}

}  // namespace
