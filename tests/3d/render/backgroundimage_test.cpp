// The background picture of a 3D document: found by its section, lent to a
// temporary section, and painted alone by a view that edits it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../renderfixture.h"
#include "../scene/tinypng.h"
#include "3d/render/backgroundimage.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"

namespace {

class RenderBackgroundImage : public RenderDocTest {
 protected:
  zwnddata_tag window(qb::RasterDC* dc) {
    zwnddata_tag w{};
    w.dc = dc;
    w.width = dc->width();
    w.height = dc->height();
    w.transform = {0, 0, 1, 0, 0, 1};
    return w;
  }
  int count(const qb::RasterDC& dc, qb::colorref c) {
    int n = 0;
    for (int y = 0; y < dc.height(); ++y)
      for (int x = 0; x < dc.width(); ++x) n += dc.getpixel(x, y) == c ? 1 : 0;
    return n;
  }
};

TEST_F(RenderBackgroundImage, NoPictureDrawsNothing) {
  carton();
  window800();
  EXPECT_EQ(peekbackgroundimage(doc_), nullptr);
  EXPECT_EQ(getbackgroundimage(doc_), nullptr);
  EXPECT_EQ(makebackgroundsection(doc_), nullptr);
  EXPECT_EQ(peekbackgroundimage(nullptr), nullptr);
  qb::RasterDC dc(64, 48, qb::rgbcolor(1, 2, 3));
  zwnddata_tag w = window(&dc);
  state()->backgroundmode = 2;
  view_->camera.background = 0x00FFFFFFu;
  EXPECT_FALSE(paintbackgroundonly(doc_, view_, &w));
  // The window's frame in that mode draws nothing either, not the scene.
  EXPECT_EQ(draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 64, 48, 1), nullptr);
  EXPECT_EQ(count(dc, qb::rgbcolor(1, 2, 3)), 64 * 48);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST_F(RenderBackgroundImage, PictureFoundLentAndPainted) {
  carton();
  window800();
  setcurdoc(doc_);
  setcurview(view_);
  const std::string path = writetinypng("bgimage");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  std::remove(path.c_str());
  zimageitem* im = peekbackgroundimage(doc_);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->type, ITEM_IMAGE);
  EXPECT_EQ(getbackgroundimage(doc_), im);

  zitemtree* sec = makebackgroundsection(doc_);
  ASSERT_NE(sec, nullptr);
  ASSERT_NE(sec->header, nullptr);
  EXPECT_EQ(std::string(sec->header->name, 7), "BACKGRD");
  int leaves = 0;
  foreachsectionentry(sec, [&](zitemtree* n) { leaves += n->kind == TREE_LEAF && n->item == im ? 1 : 0; });
  EXPECT_EQ(leaves, 1);
  zitemtree* own = findsubsection(doc_->rootsection, "BACKGRD");
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(sec->extent.xmin, own->extent.xmin);
  EXPECT_FLOAT_EQ(sec->extent.ymax, own->extent.ymax);
  freebackgroundsection(&sec);
  EXPECT_EQ(sec, nullptr);
  // The document keeps its picture.
  EXPECT_EQ(peekbackgroundimage(doc_), im);

  // Painted flat over the camera's background colour.
  qb::RasterDC dc(64, 48, qb::rgbcolor(1, 2, 3));
  zwnddata_tag w = window(&dc);
  const zsize_tag& x = own->extent;
  const float k = 0.29f * 40.0f / (x.xmax - x.xmin);
  w.transform = {-x.xmin * k, -x.ymin * k, k, 0, 0, k};
  view_->camera.background = 0x0000FF00u;
  state()->backgroundmode = 2;
  // The window's screen state gives the flat painter its pixel columns.
  zscreenstate* screen = viewscreenstate(view_);
  ASSERT_NE(screen, nullptr);
  screen->wnd = w;
  // The renderer lets go of what it held for the scene.
  renderstate().lastdoc = doc_;
  EXPECT_EQ(draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 64, 48, 1), nullptr);
  EXPECT_EQ(renderstate().lastdoc, nullptr);
  const int green = count(dc, qb::rgbcolor(0, 255, 0)), red = count(dc, qb::rgbcolor(255, 0, 0));
  // The picture fills 40 x 20 pixels at the window's lower left.
  EXPECT_NEAR(red, 800, 60);
  EXPECT_EQ(green + red, 64 * 48);
  EXPECT_EQ(dc.getpixel(20, 40), qb::rgbcolor(255, 0, 0));
  EXPECT_EQ(dc.getpixel(50, 10), qb::rgbcolor(0, 255, 0));
  EXPECT_EQ(count(dc, qb::rgbcolor(1, 2, 3)), 0);
  releasescreenstate(view_);
  clearmsg();
}

TEST_F(RenderBackgroundImage, FitPlacesThePictureInTheWindowCentre) {
  carton();
  window800();
  setcurdoc(doc_);
  setcurview(view_);
  zwnddata_tag w{};
  w.width = 200;
  w.height = 100;
  w.transform = {3, 4, 2, 0, 0, 2};
  // Without a picture nothing changes.
  EXPECT_EQ(iscaleToFitBackgrdImage_impl(doc_, view_, &w), nullptr);
  EXPECT_FLOAT_EQ(w.transform.m11, 2.0f);
  EXPECT_EQ(state()->backgroundmode, 0);

  const std::string path = writetinypng("bgfit");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  std::remove(path.c_str());
  const zsize_tag x = findsubsection(doc_->rootsection, "BACKGRD")->extent;
  ASSERT_GT(x.xmax - x.xmin, 0.01f);
  // The answer is the picture that was fitted.
  const zitem* fitted = iscaleToFitBackgrdImage_impl(doc_, view_, &w);
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(fitted->type, ITEM_IMAGE);
  const float pw = 200 * 0.29f, ph = 100 * 0.29f;
  const float s = std::min((pw - 2) / (x.xmax - x.xmin), (ph - 2) / (x.ymax - x.ymin));
  const ztransform_tag& t = w.transform;
  EXPECT_NEAR(t.m11, s, 1e-4f * s);
  EXPECT_EQ(t.m12, 0.0f);
  EXPECT_EQ(t.m21, 0.0f);
  EXPECT_NEAR(t.m22, s, 1e-4f * s);
  // The picture's centre lands on the window's centre.
  EXPECT_NEAR(t.m11 * (x.xmin + x.xmax) / 2 + t.tx, pw / 2, 1e-3f);
  EXPECT_NEAR(t.m22 * (x.ymin + x.ymax) / 2 + t.ty, ph / 2, 1e-3f);
  EXPECT_EQ(state()->backgroundmode, 2);
  EXPECT_FLOAT_EQ(w.visxmax, pw);
  EXPECT_FLOAT_EQ(w.visymax, ph);
  EXPECT_FLOAT_EQ(view_->disptrans1.m11, t.m11);
  EXPECT_FLOAT_EQ(view_->disptrans1.tx, t.tx);
  clearmsg();
}

}  // namespace

namespace {

// A window over a background picture shows the scene from the view the
// document kept (the picture was taken from it) instead of fitting it, once.
TEST_F(RenderBackgroundImage, AFittedWindowOverThePictureTakesTheKeptView) {
  carton();
  window800();
  setcurdoc(doc_);
  setcurview(view_);
  qb::RasterDC dc(64, 48, qb::rgbcolor(1, 2, 3));
  zwnddata_tag w = window(&dc);
  for (bool picture : {false, true}) {
    if (picture) {
      const std::string path = writetinypng("bgview");
      ASSERT_FALSE(path.empty());
      ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
      std::remove(path.c_str());
    }
    // The view the picture belongs to.
    definevarbyname(doc_, "FOLD.");
    setrealvarbyname(doc_, "FOLD.VANGLE", 40.0f);
    setrealvarbyname(doc_, "FOLD.VELEV", 10.0f);
    clearmsg();
    state()->backgroundflag = 1;
    state()->backgroundmode = 0;
    view_->camera.azimuth = 0.0f;
    view_->fitstate = 1;
    draw3dscene(doc_, view_, &w, kRenderWindow, nullptr, 64, 48, 1);
    if (picture) {
      EXPECT_NEAR(view_->camera.azimuth, 40.0f * 0.01745329f, 1e-4f);
      EXPECT_NEAR(view_->camera.elevation, 10.0f * 0.01745329f, 1e-4f);
      EXPECT_EQ(view_->fitstate, 0);
    } else {
      EXPECT_EQ(view_->camera.azimuth, 0.0f);
      EXPECT_EQ(view_->fitstate, 1);
    }
  }
  clearmsg();
}

TEST_F(RenderBackgroundImage, ShownPictureGivesTheViewItsShape) {
  carton();
  window800();
  setcamera3d(doc_, view_, 800, 600, 0, 0.3f);
  setcurdoc(doc_);
  setcurview(view_);
  float sw = 0, sh = 0;
  ASSERT_EQ(iget3dviewaspect_impl(doc_, view_, &sw, &sh), 1);
  ASSERT_GT(sw, 0.0f);
  ASSERT_GT(sh, 0.0f);
  const std::string path = writetinypng("bgaspect");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  std::remove(path.c_str());
  // Placed but not shown: the scene still sets the shape.
  state()->backgroundflag = 0;
  float w = 0, h = 0;
  ASSERT_EQ(iget3dviewaspect_impl(doc_, view_, &w, &h), 1);
  EXPECT_FLOAT_EQ(w, sw);
  EXPECT_FLOAT_EQ(h, sh);
  // Shown: the picture's pixels.
  state()->backgroundflag = 1;
  ASSERT_EQ(iget3dviewaspect_impl(doc_, view_, &w, &h), 1);
  EXPECT_FLOAT_EQ(w, 4.0f);
  EXPECT_FLOAT_EQ(h, 2.0f);
  clearmsg();
}

}  // namespace
