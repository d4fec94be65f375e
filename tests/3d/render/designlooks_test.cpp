// How the designs look in the special cases of a frame: the background
// picture behind them, the designs being dragged in view mode 4, the board
// edges of the design whose base face is being chosen, and the plain
// colour pictures of view mode 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../renderfixture.h"
#include "../scene/tinypng.h"
#include "3d/render/backgrounddraw.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/textures.h"
#include "3d/scene/bends.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/projection.h"
#include "3d/scene/selection.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

class DesignLooks : public RenderDocTest {
 protected:
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  zimageitem* image(int w, int h) { return offscreen3dimage(doc_, view_, w, h, nullptr, kRenderImage); }
  // A window frame into a raster of w x h; the count of pixels not white.
  int windowinked(int w, int h, int16_t wantedges = 0) {
    const auto dc = windowframe(doc_, view_, w, h, wantedges);
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += dc->getpixel(x, y) != qb::rgbcolor(255, 255, 255) ? 1 : 0;
    return n;
  }
  static bool magentaish(const uint8_t p[3]) {
    return p[0] > 30 && p[2] > 30 && std::abs(p[0] - p[2]) < 24 && p[1] * 2 < std::min(p[0], p[2]);
  }
  static int count(const zimageitem* im, bool (*pred)(const uint8_t[3])) {
    int n = 0;
    for (int r = 0; r < im->height; ++r)
      for (int c = 0; c < im->width; ++c) {
        uint8_t p[3];
        if (getimagepixel(im, r, c, p) && pred(p)) ++n;
      }
    return n;
  }
};

bool isred(const uint8_t p[3]) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }

TEST_F(DesignLooks, TheBackgroundPictureIsDrawnBehindTheDesignsInEveryTile) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  setcurdoc(doc_);
  setcurview(view_);
  const std::string path = writetinypng("bgdraw");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, path.c_str()), 1);
  std::remove(path.c_str());
  // The 4 x 2 red picture fitted to the height of 1000 x 200: 400 wide,
  // from x 300 to 700, white either side.
  zimageitem* whole = image(1000, 200);
  ASSERT_NE(whole, nullptr);
  writepng(whole, outdir() / "background.png");
  auto at = [](const zimageitem* im, int r, int c) {
    uint8_t p[3] = {0, 0, 0};
    getimagepixel(im, r, c, p);
    return (p[0] << 16) | (p[1] << 8) | p[2];
  };
  EXPECT_EQ(at(whole, 2, 250), 0xFFFFFF);
  EXPECT_EQ(at(whole, 2, 750), 0xFFFFFF);
  EXPECT_EQ(at(whole, 2, 305), 0xFF0000);
  EXPECT_EQ(at(whole, 197, 695), 0xFF0000);
  // The carton stands in front of the picture.
  const int red = count(whole, isred);
  EXPECT_GT(red, 400 * 200 / 3);
  EXPECT_LT(red, 400 * 200);
  // Drawn again, the picture's texture is reused.
  const int made = backgroundtexturesmade();
  zimageitem* again = image(1000, 200);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(backgroundtexturesmade(), made);
  // In tiles each shows its own part of the same picture: 3000 x 1200 in
  // tiles of 1024, the picture from x 300 to 2700.
  zimageitem* one = image(3000, 1200);
  state()->outofmemory = 1;
  zimageitem* tiled = image(3000, 1200);
  state()->outofmemory = 0;
  ASSERT_NE(one, nullptr);
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(renderstate().lasttiles.columns, 3);
  EXPECT_EQ(renderstate().lasttiles.rows, 2);
  int differ = 0;
  for (int r = 0; r < 1200; ++r)
    for (int c = 0; c < 3000; ++c) differ += at(tiled, r, c) != at(one, r, c) ? 1 : 0;
  EXPECT_LT(differ, 3000);
  EXPECT_EQ(at(tiled, 1100, 299), 0xFFFFFF);
  EXPECT_EQ(at(tiled, 1100, 400), 0xFF0000);
  EXPECT_EQ(at(tiled, 5, 2695), 0xFF0000);
  // A picture that cannot be a texture is drawn as pixels, in the same
  // place.
  const std::string again2 = writetinypng("bgdraw2");
  ASSERT_EQ(iSet3DBackGroundImage_impl(doc_, view_, again2.c_str()), 1);
  std::remove(again2.c_str());
  gtextureuploadlimit = 2;
  const int before = backgroundtexturesmade();
  zimageitem* pixels = image(1000, 200);
  state()->outofmemory = 1;
  zimageitem* bigpixels = image(3000, 1200);
  state()->outofmemory = 0;
  gtextureuploadlimit = 0;
  ASSERT_NE(pixels, nullptr);
  ASSERT_NE(bigpixels, nullptr);
  EXPECT_EQ(backgroundtexturesmade(), before);
  differ = 0;
  for (int r = 0; r < 200; ++r)
    for (int c = 0; c < 1000; ++c) differ += at(pixels, r, c) != at(whole, r, c) ? 1 : 0;
  EXPECT_LT(differ, 600);
  differ = 0;
  for (int r = 0; r < 1200; ++r)
    for (int c = 0; c < 3000; ++c) differ += at(bigpixels, r, c) != at(one, r, c) ? 1 : 0;
  EXPECT_LT(differ, 3000);
  destroyimageitem(&pixels);
  destroyimageitem(&bigpixels);
  // With OpenGL off the picture's texture lives with the device: a device
  // made for another size makes it again, the same size keeps it.
  setuseopengl(0);
  int made3d[3] = {0, 0, 0}, i = 0;
  for (int h : {200, 200, 201}) {
    zimageitem* d3d = image(1000, h);
    ASSERT_NE(d3d, nullptr);
    EXPECT_GT(count(d3d, isred), 400 * 200 / 3);
    destroyimageitem(&d3d);
    made3d[i++] = backgroundtexturesmade();
  }
  setuseopengl(1);
  EXPECT_EQ(made3d[1], made3d[0]);
  EXPECT_EQ(made3d[2], made3d[1] + 1);
  // With printed graphics off a picture of the scene shows no background,
  // while the window goes on showing it.
  state()->graphflag = 0;
  zimageitem* plain = image(1000, 200);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(count(plain, isred), 0);
  destroyimageitem(&plain);
  const auto dc = windowframe(doc_, view_, 1000, 200);
  int windowred = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 300; x < 700; ++x) windowred += dc->getpixel(x, y) == qb::rgbcolor(255, 0, 0) ? 1 : 0;
  EXPECT_GT(windowred, 400 * 200 / 3);
  state()->graphflag = 1;
  // Switched off, or in an edge pass, no picture.
  state()->backgroundflag = 0;
  zimageitem* off = image(1000, 200);
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(count(off, isred), 0);
  for (zimageitem* im : {whole, again, one, tiled, off}) destroyimageitem(&im);
  clearmsg();
}

TEST_F(DesignLooks, InViewModeFourAWindowDrawsTheDraggedDesignsAsLines) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  window800();
  const int shaded = windowinked(400, 300);
  // View mode 4 draws white surfaces (the edge picture gives the lines);
  // a dragged design shows as its lines.
  state()->viewmode = 4;
  const int white = windowinked(400, 300, 1);
  // The drag of the selected design.
  toggle3ddesign(doc_, d);
  drag3d().doc = doc_;
  drag3d().dragmode = 1;
  const int lines = windowinked(400, 300, 1);
  drag3d() = z3ddrag{};
  EXPECT_GT(shaded, 5000);
  EXPECT_LT(white, shaded / 50);
  EXPECT_GT(lines, 300);
  EXPECT_LT(lines, shaded / 3);
  // Only a window's frame knows a drag: an image draws it as the others.
  zimageitem* im = image(400, 300);
  ASSERT_NE(im, nullptr);
  EXPECT_LT(inked(im) * 400 * 300, shaded / 50);
  destroyimageitem(&im);
}

TEST_F(DesignLooks, TheBaseFaceDesignShowsItsBoardEdgesMarked) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  // A thick board, so that the edges show.
  zfolddesign* d = tube({15, 100, 60, 100, 60}, 40, 1.5707964f, 6.0f);
  zfolddesign* other = tube({100, 60}, 40, 1.5707964f, 6.0f);
  (void)other;
  window800();
  zimageitem* plain = image(800, 600);
  state()->basefacedesign = d;
  state()->basefacemode = 1;
  zimageitem* marked = image(800, 600);
  writepng(marked, outdir() / "baseface.png");
  state()->basefacemode = 0;
  zimageitem* offered = image(800, 600);
  state()->basefacedesign = nullptr;
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(count(plain, magentaish), 0);
  EXPECT_GT(count(marked, magentaish), 500);
  EXPECT_EQ(count(offered, magentaish), 0);
  for (zimageitem* im : {plain, marked, offered}) destroyimageitem(&im);
}

TEST_F(DesignLooks, ViewModeThreeGivesUnprintedFaceSidesPicturesOfTheirColours) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  window800();
  // See-through: the design is drawn face by face.
  d->transparency = 20.0f;
  state()->viewmode = 3;
  state()->graphflag = 0;
  const int64_t before = colourpicturesmade();
  zimageitem* plain = image(400, 300);
  EXPECT_EQ(colourpicturesmade(), before);
  state()->graphflag = 1;
  zimageitem* pictured = image(400, 300);
  // One picture for the outside's colour, one for the inside's, kept.
  EXPECT_EQ(colourpicturesmade(), before + 2);
  zimageitem* again = image(400, 300);
  EXPECT_EQ(colourpicturesmade(), before + 2);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(pictured, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_GT(inked(pictured), 0.2);
  // Other view modes make none.
  state()->viewmode = 0;
  zimageitem* zero = image(400, 300);
  EXPECT_EQ(colourpicturesmade(), before + 2);
  for (zimageitem* im : {plain, pictured, again, zero}) destroyimageitem(&im);
}

}  // namespace

namespace {

TEST_F(DesignLooks, TheCrossSectionDesignIsDrawnAtLeastAFewPixelsThick) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  // Two boards too thin to be drawn thick; the first is the section's.
  zfolddesign* section = tube({100, 60}, 40, 1.5707964f, 0.1f);
  zfolddesign* other = tube({100, 60}, 40, 1.5707964f, 0.1f);
  window800();
  state()->csecdesign = section;
  auto thickness = [](const zfolddesign* d) {
    const zfoldface* f = d->facelist;
    return f->curnode != nullptr ? f->curnode->thickness : -1.0f;
  };
  windowinked(800, 600);
  // Drawn with the caliper that shows 2.1 pixels at the view's scale,
  // which the design gives back after the frame; the other keeps its own.
  const float scale = view3dpixelscale(doc_, &view_->camera);
  EXPECT_NEAR(thickness(section) * scale, 2.1f, 0.01f);
  EXPECT_FLOAT_EQ(section->caliper(), 0.1f);
  EXPECT_FLOAT_EQ(thickness(other), 0.0f);
  // Another section (none): the design is made again with its own board.
  state()->csecdesign = nullptr;
  windowinked(800, 600);
  EXPECT_FLOAT_EQ(thickness(section), 0.0f);
  EXPECT_FLOAT_EQ(section->caliper(), 0.1f);
  clearmsg();
}

}  // namespace

namespace {

bool isbluish(const uint8_t p[3]) { return p[2] > p[0] + 60; }

TEST_F(DesignLooks, AFaceWithSelectedBendsShowsThemMagenta) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  window800();
  zimageitem* plain = image(800, 600);
  ASSERT_NE(plain, nullptr);
  // Panels without bend limits are one bend each: choosing the first bend
  // of every face marks them all, a third bend none of them; the faces
  // with a choice are drawn plain in the board's inside colour.
  const struct {
    int mask;
    bool magenta;
  } cases[] = {{1, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) togglebendselection(state(), d, f, c.mask);
    const int64_t made = markedfacebuffersbuilt();
    zimageitem* marked = image(800, 600);
    const int64_t first = markedfacebuffersbuilt() - made;
    zimageitem* again = image(800, 600);
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(markedfacebuffersbuilt() - made, first);
    if (c.magenta) {
      EXPECT_GT(count(marked, magentaish), 20000);
      writepng(marked, outdir() / "bends-marked.png");
    } else {
      EXPECT_EQ(count(marked, magentaish), 0);
    }
    EXPECT_EQ(count(marked, isbluish), 0);
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) togglebendselection(state(), d, f, c.mask);
    ASSERT_TRUE(state()->bendselection.empty());
    for (zimageitem* im : {marked, again}) destroyimageitem(&im);
  }
  // With no bend chosen the carton looks as it did.
  EXPECT_EQ(count(plain, magentaish), 0);
  EXPECT_GT(count(plain, isbluish), 5000);
  zimageitem* after = image(800, 600);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(count(after, isbluish), count(plain, isbluish));
  for (zimageitem* im : {plain, after}) destroyimageitem(&im);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(DesignLooks, AHighlightedCartonWithTexturePairsShowsTheMagentaTexture) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  d->selected = 1;
  window800();
  // Printed graphics shown: the buffers carry texture pairs and the
  // surfaces take the one magenta texture, made once.
  const int64_t made = placeholdertexturesmade();
  zimageitem* textured = image(400, 300);
  zimageitem* again = image(400, 300);
  EXPECT_EQ(placeholdertexturesmade() - made, 1);
  EXPECT_TRUE(hascartonbuffer(d));
  // It looks as the plain magenta of a carton without printed graphics.
  state()->graphflag = 0;
  zimageitem* plain = image(400, 300);
  ASSERT_NE(textured, nullptr);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_GT(count(textured, magentaish), 5000);
  int differ = 0;
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) {
      uint8_t a[3], b[3];
      getimagepixel(textured, r, c, a);
      getimagepixel(plain, r, c, b);
      differ += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 6 ? 1 : 0;
    }
  EXPECT_LT(differ, 400 * 300 / 100);
  for (zimageitem* im : {textured, again, plain}) destroyimageitem(&im);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(DesignLooks, ASeeThroughViewShowsTheDesignsAtHalfTheirOpacityInAWindow) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  // The carton's own colour, deep enough not to be mistaken for a blend
  // with the white behind it.
  auto deep = [](uint32_t c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return b > 60 && r + g + b < 300;
  };
  auto window = [&] {
    const auto dc = windowframe(doc_, view_, 400, 300);
    int n = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) n += deep(dc->getpixel(x, y)) ? 1 : 0;
    return n;
  };
  const int solid = window();
  zimageitem* before = image(400, 300);
  view_->camera.transparency = 1;
  const int seethrough = window();
  zimageitem* after = image(400, 300);
  view_->camera.transparency = 0;
  EXPECT_GT(solid, 3000);
  EXPECT_LT(seethrough, solid / 10);
  // An image of a folded design keeps its opacity.
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_NEAR(inked(after), inked(before), 0.01);
  for (zimageitem* im : {before, after}) destroyimageitem(&im);
  clearmsg();
}

}  // namespace
