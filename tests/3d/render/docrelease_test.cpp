// A 3D document that goes takes the renderer's hold on it along: its drag
// picture, the context it was last drawn in and its designs' display data.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/renderstate.h"
#include "core/fold/displaydata.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/render3d.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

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
  const int32_t states = live3dstates(), meshes = facemeshesonfree(), nodes = facenodesonfree();
  free3dstate(doc_);
  EXPECT_EQ(doc_->foldmodel, nullptr);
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

}  // namespace
