// The window picture held during drags: when it is taken, shown and
// dropped, and the plain background fill.
#include <gtest/gtest.h>

#include "../renderfixture.h"
#include "3d/render/dragbitmap.h"
#include "3d/render/glcontext.h"
#include "core/fold/render3d.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

uint32_t gnow = 0;
uint32_t testclock() { return gnow; }

class RenderDrag : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    gdragclock = testclock;
    renderstate().dragtimer = 0;
  }
  void TearDown() override {
    freedragbitmap3d(doc_);
    renderstate().dragtimer = 0;
    RenderDocTest::TearDown();
  }
  zwnddata_tag window(qb::RasterDC* dc) {
    zwnddata_tag w{};
    w.dc = dc;
    w.width = dc->width();
    w.height = dc->height();
    return w;
  }
  bool frame(zwnddata_tag* w, bool reset = false) {
    bool dropped = false;
    const bool blit = dragbitmapframe(doc_, w, 1, reset, &dropped);
    dropped_ = dropped;
    return blit;
  }
  bool held() { return renderstate().dragbitmap != nullptr; }
  bool dropped_ = false;
};

TEST_F(RenderDrag, TakenHeldAndDroppedPerWindow) {
  qb::RasterDC dc1(1001, 40, qb::rgbcolor(255, 0, 0)), dc2(300, 40);
  zwnddata_tag w1 = window(&dc1), w2 = window(&dc2);
  // No picture is wanted: nothing taken.
  EXPECT_FALSE(frame(&w1));
  EXPECT_FALSE(held());
  // Wanted: taken, and this frame already shows it.
  state()->dragoverlay = 1;
  EXPECT_TRUE(frame(&w1));
  int w = 0, h = 0;
  dragbitmapsize(&w, &h);
  EXPECT_EQ(w, 1004);
  EXPECT_EQ(h, 40);
  EXPECT_EQ(state()->dragoverlay, 2);
  EXPECT_TRUE(frame(&w1));
  // Another window's paint drops it and draws normally.
  EXPECT_FALSE(frame(&w2));
  EXPECT_FALSE(held());
  EXPECT_EQ(state()->dragoverlay, 0);
  // A drop asked for by a mouse operation tells the extras.
  state()->dragoverlay = 1;
  frame(&w1);
  state()->dragoverlay = 3;
  state()->snaplineon = 1;
  EXPECT_FALSE(frame(&w1));
  EXPECT_TRUE(dropped_);
  EXPECT_FALSE(held());
  EXPECT_EQ(state()->dragoverlay, 0);
  EXPECT_EQ(state()->snaplineon, 0);
  // A reset frame drops it and ends a redraw request.
  state()->dragoverlay = 1;
  frame(&w1);
  renderstate().dragtimer = 2;
  EXPECT_FALSE(frame(&w1, true));
  EXPECT_FALSE(held());
  EXPECT_EQ(renderstate().dragtimer, 0);
}

TEST_F(RenderDrag, RedrawRequestsAndZoomedWindows) {
  qb::RasterDC dc(200, 100);
  zwnddata_tag w = window(&dc);
  state()->dragoverlay = 1;
  frame(&w);
  ASSERT_TRUE(held());
  // A paint within 600 ms of the request drops the picture ...
  gnow = 1000;
  EXPECT_EQ(iClear3DBitmapDrag_impl(), 1);
  EXPECT_EQ(renderstate().dragtimer, 2);
  gnow = 1600;
  EXPECT_FALSE(frame(&w));
  EXPECT_TRUE(dropped_);
  EXPECT_FALSE(held());
  // ... a later one only lets the timer run out and keeps it.
  renderstate().dragtimer = 0;
  state()->dragoverlay = 1;
  frame(&w);
  ASSERT_TRUE(held());
  gnow = 5000;
  iClear3DBitmapDrag_impl();
  gnow = 5601;
  EXPECT_TRUE(frame(&w));
  EXPECT_EQ(renderstate().dragtimer, 3);
  EXPECT_TRUE(held());
  freedragbitmap3d(doc_);
  // A zoomed window arms the timer and never takes or shows the picture.
  renderstate().dragtimer = 0;
  state()->dragoverlay = 1;
  w.zoom = 1;
  EXPECT_FALSE(frame(&w));
  EXPECT_FALSE(held());
  EXPECT_EQ(renderstate().dragtimer, 1);
  // The core's drop of the picture asks the next paint for a full frame.
  w.zoom = 0;
  renderstate().dragtimer = 0;
  frame(&w);
  ASSERT_TRUE(held());
  EXPECT_EQ(iClearDragBitmap_impl(doc_), 1);
  EXPECT_FALSE(held());
  EXPECT_EQ(state()->dragoverlay, 3);
}

TEST_F(RenderDrag, AHeldPictureStandsInForTheScene) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  qb::RasterDC dc(160, 120, qb::rgbcolor(0, 0, 255));
  zwnddata_tag w = window(&dc);
  // The first frame fits the view (a view change: no picture to hold).
  qb::RasterDC first(160, 120);
  zwnddata_tag w0 = window(&first);
  draw3dscene(doc_, view_, &w0, kRenderWindow, nullptr, 160, 120, 1);
  state()->dragoverlay = 1;
  draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 160, 120, 1);
  // The blue picture was held and copied back: no carton drawn over it.
  EXPECT_TRUE(held());
  for (int y = 0; y < 120; y += 7)
    for (int x = 0; x < 160; x += 9) ASSERT_EQ(dc.getpixel(x, y), qb::rgbcolor(0, 0, 255)) << x << ' ' << y;
  // Dropped, the scene is drawn again.
  freedragbitmap3d(doc_);
  state()->dragoverlay = 0;
  draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 160, 120, 1);
  int changed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) changed += dc.getpixel(x, y) != qb::rgbcolor(0, 0, 255);
  EXPECT_GT(changed, 1000);
}

TEST_F(RenderDrag, AFrameThatStartsAfreshLetsTheHeldPictureGo) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  qb::RasterDC dc(160, 120, qb::rgbcolor(0, 0, 255));
  zwnddata_tag w = window(&dc);
  qb::RasterDC first(160, 120);
  zwnddata_tag w0 = window(&first);
  draw3dscene(doc_, view_, &w0, kRenderWindow, nullptr, 160, 120, 1);
  state()->dragoverlay = 1;
  draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 160, 120, 1);
  ASSERT_TRUE(held());
  // Another transparency starts the context afresh: the held picture would
  // show the scene as it was, so the frame draws the scene.
  view_->camera.transparency = view_->camera.transparency != 0 ? 0 : 1;
  draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 160, 120, 1);
  EXPECT_FALSE(held());
  int changed = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) changed += dc.getpixel(x, y) != qb::rgbcolor(0, 0, 255);
  EXPECT_GT(changed, 1000);
}

TEST_F(RenderDrag, BackgroundFillAndLensReset) {
  qb::RasterDC dc(20, 10);
  z3dcamera c{};
  c.words[0] = 10;
  c.words[1] = 5;
  c.background = 0x000000FFu;  // red
  fillbackground(&c, &dc);
  EXPECT_EQ(dc.getpixel(2, 2), qb::rgbcolor(255, 0, 0));
  EXPECT_EQ(dc.getpixel(15, 8), qb::rgbcolor(255, 255, 255));
  // A window on a scene without designs shows only its background, not the
  // picture it held before.
  qb::RasterDC win(30, 20);
  win.fillrect(qb::dcrect{0, 0, 30, 20}, qb::rgbcolor(0, 0, 255));
  zwnddata_tag w = window(&win);
  resetcamera3d(&view_->camera);
  view_->camera.background = 0x0000FF00u;  // green
  EXPECT_EQ(draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 30, 20, 1), nullptr);
  EXPECT_EQ(win.getpixel(0, 0), qb::rgbcolor(0, 255, 0));
  EXPECT_EQ(win.getpixel(29, 19), qb::rgbcolor(0, 255, 0));
  resetcamera3d(&view_->camera);
  view_->camera.distance = 300.0f;
  view_->camera.roll = 0.4f;
  view_->camera.viewangle = view_->camera.fixedfov = 1.1f;
  resetcameralens(view_);
  EXPECT_EQ(view_->camera.roll, 0.0f);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, 0.5235988f);
  EXPECT_FLOAT_EQ(view_->camera.fixedfov, 0.5235988f);
}

}  // namespace
