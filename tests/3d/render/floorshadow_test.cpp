// The floor shadow on the screen: the grid drawn as a dark quad under the
// designs, its texture made once per grid, and the settings that hide it.
#include <gtest/gtest.h>

#include <cstdint>

#include "../renderfixture.h"
#include "3d/render/boundingbox.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/floorshadow.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "core/fold/foldscene.h"
#include "core/fold/measure3d.h"
#include "core/lang/message.h"
#include "tests/facility.h"

namespace {

class FloorShadow : public RenderDocTest {
 protected:
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  void SetUp() override {
    RenderDocTest::SetUp();
    window800();
    carton();
  }
  // A grid of fully shaded cells well around the designs, just under them.
  zshadowgrid* darkgrid() {
    clearshadowgrid(doc_);
    return darkshadowgrid(doc_);
  }
  // Pixels of a frame that are black: only the shadow draws black.
  int64_t blackpixels() {
    zimageitem* im = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
    EXPECT_NE(im, nullptr);
    if (im == nullptr) return -1;
    int64_t n = 0;
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        if (getimagepixel(im, r, c, p) && p[0] < 16 && p[1] < 16 && p[2] < 16) ++n;
      }
    destroyimageitem(&im);
    return n;
  }
};

TEST_F(FloorShadow, AlphaIsTheShadeOfEachCell) {
  zshadowgrid g;
  g.rows = 1;
  g.columns = 3;
  g.cells = {255, 0, 100};
  uint8_t a[3];
  shadowalpha(g, a);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 255);
  EXPECT_EQ(a[2], 155);
  // Every grid is known apart from the last, even at the same address.
  zshadowgrid h;
  EXPECT_NE(g.serial, h.serial);
}

TEST_F(FloorShadow, DrawnUnderTheDesignsOnlyWhileItIsShown) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  z3dstate* s = state();
  view_->camera.elevation = 0.6f;
  darkgrid();
  s->shadowmode = 0;
  const int64_t off = blackpixels();
  EXPECT_EQ(off, 0);
  s->shadowmode = 1;
  const int64_t made = shadowtexturesmade();
  const int64_t on = blackpixels();
  EXPECT_GT(on, 320 * 240 / 10);
  // A second frame draws the same grid with the texture it made.
  EXPECT_EQ(blackpixels(), on);
  EXPECT_EQ(shadowtexturesmade(), made + 1);
  // Hidden shadows, a cross section being placed and the background word
  // that shows none draw nothing; the grid stays.
  struct {
    int16_t* word;
    int16_t value;
  } hide[] = {{&s->hideshadows, 1}, {&s->csecactive, 1}};
  for (auto& h : hide) {
    const int16_t kept = *h.word;
    *h.word = h.value;
    EXPECT_EQ(blackpixels(), 0);
    *h.word = kept;
  }
  const uint32_t bg = view_->camera.background;
  view_->camera.background = 0x10000u;
  const int64_t darkshown = blackpixels();
  s->shadowmode = 0;
  EXPECT_EQ(blackpixels(), darkshown);
  s->shadowmode = 1;
  view_->camera.background = bg;
  // Seen from under the floor the shadow is not drawn.
  view_->camera.elevation = -0.6f;
  EXPECT_EQ(blackpixels(), 0);
  view_->camera.elevation = 0.6f;
  // A new grid gets a texture of its own: an unshaded one draws nothing.
  zshadowgrid* g = darkgrid();
  g->cells.assign(g->cells.size(), 255);
  EXPECT_EQ(blackpixels(), 0);
  EXPECT_EQ(shadowtexturesmade(), made + 2);
  EXPECT_TRUE(msgok());
}

// A device that ran out of graphics memory gets no shadow texture: the
// designs still draw, without their shadow.
TEST_F(FloorShadow, NoShadowTextureOnceGraphicsMemoryRanOut) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  z3dstate* s = state();
  view_->camera.elevation = 0.6f;
  darkgrid();
  s->shadowmode = 1;
  s->outofmemory = 1;
  const int64_t made = shadowtexturesmade();
  EXPECT_EQ(blackpixels(), 0);
  EXPECT_EQ(shadowtexturesmade(), made);
  s->outofmemory = 0;
  EXPECT_GT(blackpixels(), 320 * 240 / 10);
  EXPECT_EQ(shadowtexturesmade(), made + 1);
}

// The grid's texture is filtered by the document's image filter when it is
// drawn, not only as it was when the texture was made.
TEST_F(FloorShadow, TheImageFilterReachesAGridAlreadyMade) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  z3dstate* s = state();
  view_->camera.elevation = 0.6f;
  state()->designlist->invisible = 1;  // the shadow alone, on white
  zshadowgrid* g = darkgrid();
  for (int r = 0; r < g->rows; ++r)
    for (int c = 0; c < g->columns; ++c) g->cells[r * g->columns + c] = (r + c) % 2 != 0 ? 0 : 255;
  s->shadowmode = 1;
  auto greys = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
    EXPECT_NE(im, nullptr);
    if (im == nullptr) return int64_t{-1};
    int64_t n = 0;
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        if (getimagepixel(im, r, c, p) && p[0] > 40 && p[0] < 215) ++n;
      }
    destroyimageitem(&im);
    return n;
  };
  s->imagefilter = 1;
  const int64_t made = shadowtexturesmade();
  const int64_t smooth = greys();
  EXPECT_EQ(shadowtexturesmade(), made + 1);
  s->imagefilter = 0;
  const int64_t sharp = greys();
  EXPECT_EQ(shadowtexturesmade(), made + 1);
  EXPECT_GT(smooth, 320 * 240 / 20);
  EXPECT_LT(sharp, smooth / 4);
  EXPECT_TRUE(msgok());
}

TEST_F(FloorShadow, AFrameBuildsTheMissingGrid) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  z3dstate* s = state();
  s->shadowmode = 1;
  ASSERT_EQ(s->shadowgrid, nullptr);
  zimageitem* im = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  destroyimageitem(&im);
  ASSERT_NE(s->shadowgrid, nullptr);
  // The lights' own frames cast no shadow and leave the settings as they were.
  EXPECT_EQ(s->shadowmode, 1);
  int shaded = 0;
  for (uint8_t c : s->shadowgrid->cells) shaded += c < 255 ? 1 : 0;
  EXPECT_GT(shaded, 0);
  // With the shadow off no grid is built.
  clearshadowgrid(doc_);
  s->shadowmode = 0;
  im = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  destroyimageitem(&im);
  EXPECT_EQ(s->shadowgrid, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
