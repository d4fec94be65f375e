// A 3D document that goes takes the renderer's hold on it along: its drag
// picture, the context it was last drawn in, its designs' display data and
// its floor shadow; the state is current no more.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/boundingbox.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/floorshadow.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/measure3d.h"
#include "core/fold/render3d.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

class DocRelease : public RenderDocTest {
 protected:
  void TearDown() override {
    freedragbitmap3d(doc_);
    renderstate().dragtimer = 0;
    RenderDocTest::TearDown();
  }
};

TEST_F(DocRelease, AGoingDocumentTakesTheRenderersHoldOnItAlong) {
  qb::RasterDC dc(64, 16);
  zwnddata_tag w{};
  w.dc = &dc;
  w.width = 64;
  w.height = 16;
  ASSERT_TRUE(grabdragbitmap(doc_, &w));
  // Taken over another window (this document no longer holds it): it stays.
  state()->dragoverlay = 0;
  releasedragbitmap(doc_);
  EXPECT_NE(renderstate().dragbitmap, nullptr);

  // Held by this document, it goes with the state, as do the meshes of its
  // designs and the renderer's memory of it as the last document drawn.
  state()->dragoverlay = 2;
  renderstate().dragtimer = 1;
  state()->thickflag = 0;
  zfolddesign* d = tube({10, 10}, 10, 1.0f);
  makeref(doc_, d, d->facelist, 0);
  makeref(doc_, d, d->facelist->next, 0);
  ASSERT_NE(d->facelist->mesh, nullptr);
  renderstate().lastdoc = doc_;
  state()->shadowgrid = new zshadowgrid;
  setcur3dstate(state());
  const int32_t states = live3dstates(), meshes = facemeshesonfree(), nodes = facenodesonfree();
  free3dstate(doc_);
  EXPECT_EQ(doc_->foldmodel, nullptr);
  EXPECT_EQ(getcur3dstate(), nullptr) << "the freed state stayed current";
  EXPECT_EQ(live3dstates(), states - 1);
  EXPECT_EQ(renderstate().dragbitmap, nullptr);
  EXPECT_EQ(renderstate().dragtimer, 0);
  EXPECT_EQ(renderstate().lastdoc, nullptr);
  EXPECT_EQ(facemeshesonfree(), meshes + 2);
  EXPECT_EQ(facenodesonfree(), nodes + 2);
  // Nothing is left to free twice.
  free3dstate(doc_);
  EXPECT_EQ(live3dstates(), states - 1);
}

// The shadow's texture goes with its renderer objects while the grid stays;
// clearing the shadow takes the grid too.
TEST_F(DocRelease, TheShadowsRendererObjectsGoApartFromItsData) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  window800();
  carton();
  zshadowgrid* g = darkshadowgrid(doc_);
  state()->shadowmode = 1;
  auto frame = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 64, 48, nullptr, kRenderImage);
    ASSERT_NE(im, nullptr);
    destroyimageitem(&im);
  };
  const int64_t made = shadowtexturesmade();
  frame();
  frame();
  EXPECT_EQ(shadowtexturesmade(), made + 1);
  releaseshadowgl(doc_);
  EXPECT_EQ(state()->shadowgrid, g);
  frame();
  EXPECT_EQ(shadowtexturesmade(), made + 2) << "the texture was kept";
  clearshadow(doc_);
  EXPECT_EQ(state()->shadowgrid, nullptr);
  clearshadow(doc_);
}

}  // namespace
