// Frames drawn off screen on the software rasteriser: the showcase carton
// and its tiled big brother, reuse of the context and the designs' graphics,
// and the inputs that must give no image rather than a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <algorithm>
#include <limits>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/render/glcontext.h"
#include "3d/render/offscreen.h"
#include "3d/render/pipeline.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/graphics/imagefiles.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/viewpaint.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/printerdc.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

using RenderFrames = RenderDocTest;

// Skips a test where EGL cannot start at all (no Mesa drivers installed).
bool haveegl() {
  ensurecapabilities();
  return renderstate().caps.glprobed != 0;
}

TEST(RenderContext, LlvmpipeCapabilities) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  const zglcaps& c = renderstate().caps;
  EXPECT_GE(c.glversion, 30);
  EXPECT_EQ(c.s3tc, 0);
  EXPECT_EQ(c.fbo, 1);
  EXPECT_EQ(c.pbufferext, 0);
  EXPECT_LE(c.maxtexsize, 4096);
  int tex = 0, aniso = 0, samples = 0;
  EXPECT_EQ(iGetHardwareSupport_impl(nullptr, &tex, &aniso, &samples), 1);
  EXPECT_EQ(tex, c.maxtexsize);
  EXPECT_GE(samples, 0);
  // With OpenGL off the options still show the limits, probed afresh.
  renderstate().caps.glprobed = 0;
  renderstate().caps.maxtexsize = 0;
  guseopengl = 0;
  int tex2 = 0, aniso2 = 0, samples2 = -1;
  iGetHardwareSupport_impl(nullptr, &tex2, &aniso2, &samples2);
  guseopengl = 1;
  EXPECT_EQ(tex2, tex);
  EXPECT_GE(samples2, 0);
  EXPECT_EQ(renderstate().caps.d3dprobed, 1);
}

// Each frame chooses, before its entries, which designs are drawn whole
// from their buffers, and the choice stands until the next frame.
TEST_F(RenderFrames, TheWayEachDesignIsDrawnIsChosenOnceAFrame) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  window800();
  auto frame = [&] {
    zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
    const bool drawn = im != nullptr;
    destroyimageitem(&im);
    return drawn;
  };
  struct {
    const char* what;
    std::function<void()> set, reset;
    bool whole;
  } cases[] = {
      {"plain", [] {}, [] {}, true},
      {"see-through design", [&] { d->transparency = 50; }, [&] { d->transparency = 0; }, false},
      {"see-through view", [&] { view_->camera.transparency = 1; }, [&] { view_->camera.transparency = 0; }, false},
      {"a selected bend", [&] { state()->bendselection.push_back({d->facelist, d, 1}); },
       [&] { state()->bendselection.clear(); }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    k.set();
    ASSERT_TRUE(frame());
    EXPECT_EQ(usevertexbuffers(d), k.whole);
    if (k.whole) {
      EXPECT_TRUE(hascartonbuffer(d));
      // Changed after the frame: the frame's choice stands.
      d->transparency = 50;
      EXPECT_TRUE(usevertexbuffers(d));
      d->transparency = 0;
    }
    k.reset();
  }
  // A design none of whose points can be placed is drawn face by face,
  // which draws nothing of it, and the frame goes on.
  zfolddesign* lost = carton();
  for (float& v : lost->transform.m) v = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(frame());
  EXPECT_FALSE(usevertexbuffers(lost));
  EXPECT_TRUE(usevertexbuffers(d));
  // Released graphics are not drawn whole until a frame builds them again.
  freedesigngraphics(doc_, d);
  EXPECT_FALSE(usevertexbuffers(d));
}

TEST_F(RenderFrames, AFaceWithoutThePointNumbersOfItsPrimitivesGivesTheFrameUp) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  window800();
  zimageitem* im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  destroyimageitem(&im);
  zfacemesh* m = d->facelist->next->curnode != nullptr ? d->facelist->next->curnode->mesh : nullptr;
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->nprimitives, 0);
  int32_t* indices = m->indices;
  m->indices = nullptr;
  im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
  m->indices = indices;
  EXPECT_EQ(im, nullptr);
  destroyimageitem(&im);
  EXPECT_EQ(renderstate().drawing, 0);
  // Whole again, the next frame draws.
  im = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
  EXPECT_NE(im, nullptr);
  destroyimageitem(&im);
}

TEST_F(RenderFrames, ShowcaseCarton) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  const std::filesystem::path dir = outdir();
  // An empty 3D document gives no image.
  zimageitem* none = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  std::ofstream(dir / "empty-built.txt") << (none == nullptr ? "none" : "image") << "\n";
  EXPECT_EQ(none, nullptr);

  carton();
  zimageitem* im = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->width, 800);
  EXPECT_EQ(im->height, 600);
  writepng(im, dir / "built-carton.png");
  // The fitted carton fills a fair part of the picture, on white, and its
  // outside shows in shades of its colour (lit, so never brighter).
  const double ink = inked(im);
  EXPECT_GT(ink, 0.08);
  EXPECT_LT(ink, 0.9);
  uint8_t corner[3];
  getimagepixel(im, 0, 0, corner);
  EXPECT_EQ(corner[0], 255);
  int64_t bluish = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      uint8_t p[3];
      getimagepixel(im, y, x, p);
      if (p[2] > p[1] && p[1] > p[0] && p[2] > 40 && !(p[0] == 255 && p[1] == 255)) ++bluish;
    }
  EXPECT_GT(bluish, 800 * 600 / 20);

  // The same scene four times the size in tiles of 1024.
  doc_->foldmodel->outofmemory = 1;
  zimageitem* big = offscreen3dimage(doc_, view_, 3200, 2400, nullptr, kRenderImage);
  doc_->foldmodel->outofmemory = 0;
  ASSERT_NE(big, nullptr);
  const ztilegrid g = renderstate().lasttiles;
  std::ofstream(dir / "built-tiles.txt") << g.columns << ' ' << g.rows << ' ' << g.lastwidth << ' ' << g.lastheight << "\n";
  EXPECT_EQ(g.columns, 4);
  EXPECT_EQ(g.rows, 3);
  EXPECT_EQ(g.lastwidth, 128);
  EXPECT_EQ(g.lastheight, 352);
  writepng(big, dir / "built-carton-big.png");
  // The tiles join into the same picture: the big one's share of ink
  // matches, and sampled pixels agree with the small one's.
  EXPECT_NEAR(inked(big), ink, 0.01);
  int agree = 0, samples = 0;
  for (int y = 2; y < 600; y += 37)
    for (int x = 2; x < 800; x += 41) {
      uint8_t a[3], b[3];
      getimagepixel(im, y, x, a);
      getimagepixel(big, y * 4 + 1, x * 4 + 1, b);
      ++samples;
      if (std::abs(a[0] - b[0]) < 24 && std::abs(a[1] - b[1]) < 24 && std::abs(a[2] - b[2]) < 24) ++agree;
    }
  EXPECT_GT(agree, samples * 95 / 100);
  destroyimageitem(&im);
  destroyimageitem(&big);
}

TEST_F(RenderFrames, DefaultDistanceAndReuseFromFrameToFrame) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  // A camera without a distance stands 1.4 x the designs' diagonal away;
  // the view here is set by the user, so no fit moves it.
  resetcamera3d(&view_->camera);
  view_->fitstate = 0;
  view_->camera.viewangle = 0.9f;
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  const double diag = std::sqrt((box[3] - box[0]) * (box[3] - box[0]) + (box[4] - box[1]) * (box[4] - box[1]) +
                                (box[5] - box[2]) * (box[5] - box[2]));
  zimageitem* a = draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 200, 150, 1);
  EXPECT_EQ(a, nullptr);  // a window frame gives no image
  EXPECT_NEAR(view_->camera.distance, 1.4 * diag, 1e-3 * diag);

  zimageitem* first = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(first, nullptr);
  const int64_t buffers = cartonbuffersbuilt(), lists = facelistsbuilt();
  const int before = renderstate().resets;
  // View modes 0, 1, 2 and 4 keep the context; the carton's buffers are
  // drawn again, not rebuilt, while the look stays the same.
  for (int mode : {0, 2, 0}) {
    state()->viewmode = mode;
    zimageitem* again = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
    ASSERT_NE(again, nullptr) << mode;
    destroyimageitem(&again);
  }
  EXPECT_EQ(cartonbuffersbuilt(), buffers);
  for (int mode : {4, 1, 2}) {
    state()->viewmode = mode;
    zimageitem* again = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
    ASSERT_NE(again, nullptr) << mode;
    destroyimageitem(&again);
  }
  EXPECT_GT(facelistsbuilt(), lists);  // the wire frame draws face by face
  EXPECT_EQ(renderstate().resets, before);
  state()->viewmode = 3;
  zimageitem* three = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(renderstate().resets, before + 1);  // to 3 resets
  state()->viewmode = 1;
  zimageitem* wire = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(renderstate().resets, before + 2);  // and from 3
  // A wire frame inks far less than the solid carton.
  EXPECT_LT(inked(wire), inked(first) / 2);
  destroyimageitem(&first);
  destroyimageitem(&three);
  destroyimageitem(&wire);
}

// The first frame after an animation context was set starts the view's
// play clock, once.
TEST_F(RenderFrames, TheFrameAfterAnAnimationContextStampsTheView) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  view_->lastrotatetime = 0;
  renderstate().stampnext = 1;
  zimageitem* image = offscreen3dimage(doc_, view_, 64, 48, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  destroyimageitem(&image);
  EXPECT_NE(view_->lastrotatetime, 0u);
  EXPECT_EQ(renderstate().stampnext, 0);
}

// A texture level put back after a picture made at level 1 takes effect at
// the next frame: what was built at level 1 is built again; the same level
// put back rebuilds nothing.
TEST_F(RenderFrames, ATextureLevelPutBackRebuildsTheDesignsGraphics) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  auto frame = [&] {
    zimageitem* image = offscreen3dimage(doc_, view_, 64, 48, nullptr, kRenderImage);
    ASSERT_NE(image, nullptr);
    destroyimageitem(&image);
  };
  state()->texturelevel = 1;
  frame();
  const int64_t built = cartonbuffersbuilt();
  renderstate().pendinglevel = 1;
  frame();
  EXPECT_EQ(cartonbuffersbuilt(), built);
  EXPECT_EQ(renderstate().pendinglevel, 0);
  renderstate().pendinglevel = 3;
  frame();
  EXPECT_EQ(state()->texturelevel, 3);
  EXPECT_EQ(renderstate().pendinglevel, 0);
  EXPECT_GT(cartonbuffersbuilt(), built);
  // Coming down after a shortage ends it.
  state()->outofmemory = 1;
  settexturelevel(doc_, 2);
  EXPECT_EQ(state()->texturelevel, 2);
  EXPECT_EQ(state()->outofmemory, 0);
}

// A view oriented to its background picture is not fitted again when its
// window changes size; an ordinary fitted view is.
TEST_F(RenderFrames, AViewOrientedToItsBackgroundIsNotRefitted) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  for (int bgmode : {1, 0}) {
    resetcamera3d(&view_->camera);
    view_->camera.viewangle = 0.5f;
    view_->camera.distance = 5000.0f;
    placeeye(&view_->camera);
    view_->fitstate = 1;
    state()->backgroundmode = bgmode;
    EXPECT_EQ(draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 200 + bgmode, 150, 1), nullptr);
    if (bgmode == 1) {
      EXPECT_FLOAT_EQ(view_->camera.distance, 5000.0f);
    } else {
      EXPECT_NE(view_->camera.distance, 5000.0f);
    }
  }
  state()->backgroundmode = 0;
}

// A camera that lost only its lens (a field of view of 0) gets the default
// lens and keeps where it looks from and its look.
TEST_F(RenderFrames, ACameraWithoutALensKeepsItsAnglesAndLook) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  resetcamera3d(&view_->camera);
  view_->camera.azimuth = 1.0f;
  view_->camera.elevation = 0.3f;
  view_->camera.roll = 0.2f;
  view_->camera.background = 0x123456u;
  view_->camera.perspective = 0;
  view_->camera.viewangle = 0.0f;
  view_->camera.fixedfov = 0.0f;
  view_->fitstate = 0;
  zimageitem* image = draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 200, 150, 1);
  EXPECT_EQ(image, nullptr);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, 0.5235988f);
  EXPECT_FLOAT_EQ(view_->camera.fixedfov, 0.5235988f);
  EXPECT_FLOAT_EQ(view_->camera.roll, 0.0f);
  EXPECT_FLOAT_EQ(view_->camera.azimuth, 1.0f);
  EXPECT_FLOAT_EQ(view_->camera.elevation, 0.3f);
  EXPECT_EQ(view_->camera.background, 0x123456u);
  EXPECT_EQ(view_->camera.perspective, 0);
}

TEST_F(RenderFrames, AWindowPaintDrawsTheScene) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  qb::RasterDC dc(160, 120, qb::rgbcolor(255, 255, 255));
  zwnddata_tag window{};
  window.dc = &dc;
  window.width = 160;
  window.height = 120;
  EXPECT_EQ(draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, 160, 120, 1), nullptr);
  int ink = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) ink += dc.getpixel(x, y) != qb::rgbcolor(255, 255, 255);
  EXPECT_GT(ink, 160 * 120 / 10);
  // A hidden design is a grey ghost in the window when hidden designs may
  // be shown; not when the shadow setting is below 0.
  zfolddesign* d = state()->designlist;
  d->invisible = 1;
  state()->showinvisible = 1;
  auto paintink = [&] {
    qb::RasterDC ghost(160, 120, qb::rgbcolor(255, 255, 255));
    window.dc = &ghost;
    draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, 160, 120, 1);
    int n = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) n += ghost.getpixel(x, y) != qb::rgbcolor(255, 255, 255);
    window.dc = &dc;
    return n;
  };
  EXPECT_GT(paintink(), 100);
  state()->shadowmode = -1;
  EXPECT_EQ(paintink(), 0);
  state()->shadowmode = 0;
  d->invisible = 0;
  // The window's frame fits the view's own camera and keeps it.
  EXPECT_GT(view_->camera.distance, 0.0f);
  EXPECT_EQ(view_->fitstate, 1);
  EXPECT_EQ(view_->camera.words[0], 160);
}

// A window frame is the same picture whatever the window's picture is: a
// raster of packed triples, one of 32-bit words, or a context that takes
// its rows only as blue, green, red (a printer's page); and the same as an
// image of the view at that size.
TEST_F(RenderFrames, AWindowFrameIsOnePictureInEveryKindOfContext) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  state()->viewmode = 0;
  const auto white = qb::rgbcolor(255, 255, 255);
  qb::RasterDC triples(160, 120, white), words(160, 120, white, qb::pixelformat::xrgb32);
  qb::RasterPrinterDC page(16.0f, 12.0f, 254, 254);
  ASSERT_EQ(page.width(), 160);
  ASSERT_EQ(page.height(), 120);
  paintwindow(&triples, 160, 120);
  paintwindow(&words, 160, 120);
  paintwindow(&page, 160, 120);
  int ink = 0, wordsdiffer = 0, pagediffers = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const qb::colorref c = triples.getpixel(x, y);
      ink += c != white;
      wordsdiffer += words.getpixel(x, y) != c;
      pagediffers += page.getpixel(x, y) != c;
    }
  EXPECT_GT(ink, 160 * 120 / 10);
  EXPECT_EQ(wordsdiffer, 0);
  EXPECT_EQ(pagediffers, 0);
  // Every word is opaque, whatever the frame left in its fourth byte.
  const uint8_t* bytes = words.surface()->bits();
  int opaque = 0;
  for (int i = 0; i < 160 * 120; ++i) opaque += bytes[4 * i + 3] == 0xFF;
  EXPECT_EQ(opaque, 160 * 120);
  zimageitem* image = offscreen3dimage(doc_, view_, 160, 120, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  int imagediffers = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      uint8_t p[3] = {0, 0, 0};
      getimagepixel(image, y, x, p);
      imagediffers += qb::rgbcolor(p[0], p[1], p[2]) != triples.getpixel(x, y);
    }
  EXPECT_EQ(imagediffers, 0);
  destroyimageitem(&image);
}

// An image of a view ends a view change under way in it; the edge picture
// a window frame traces meanwhile does not. While an animation context
// goes, a paint draws nothing, not even an empty scene's background.
TEST_F(RenderFrames, AnImageEndsAViewChangeAndABusyEntryDrawsNothing) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  view_->drag.startx = 40;
  state()->entered = 0;
  zimageitem* image = offscreen3dimage(doc_, view_, 64, 48, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  destroyimageitem(&image);
  EXPECT_EQ(view_->drag.startx, -1);
  EXPECT_EQ(state()->entered, 1);
  // An image of its own size leaves the view its window's drawing size.
  view_->winwidth = 300;
  view_->winheight = 200;
  view_->fitstate = 1;
  image = offscreen3dimage(doc_, view_, 640, 100, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  destroyimageitem(&image);
  EXPECT_EQ(view_->winwidth, 300);
  EXPECT_EQ(view_->winheight, 200);

  const auto white = qb::rgbcolor(255, 255, 255);
  qb::RasterDC dc(120, 90, white);
  zwnddata_tag window{};
  window.dc = &dc;
  window.width = 120;
  window.height = 90;
  window.wantedges = 1;
  state()->viewmode = 2;
  view_->drag.startx = 40;
  EXPECT_EQ(draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, 120, 90, 1), nullptr);
  EXPECT_NE(window.edgetree, nullptr);
  EXPECT_EQ(view_->drag.startx, 40);
  if (window.edgetree != nullptr) ideletetree_impl(&window.edgetree);
  state()->viewmode = 0;
  view_->drag.startx = -1;

  auto ink = [&](qb::RasterDC& c) {
    int n = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) n += c.getpixel(x, y) != white;
    return n;
  };
  renderstate().animationbusy = 1;
  for (int empty : {0, 1}) {
    qb::RasterDC busy(120, 90, white);
    window.dc = &busy;
    zfolddesign* designs = state()->designlist;
    if (empty) state()->designlist = nullptr;
    view_->camera.background = 0x102030u;
    EXPECT_EQ(draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, 120, 90, 1), nullptr);
    state()->designlist = designs;
    EXPECT_EQ(ink(busy), 0) << "empty scene " << empty;
  }
  renderstate().animationbusy = 0;
}

TEST_F(RenderFrames, AHiddenMasterShowsAsAGhostOnlyWhileNoneOfItsCopiesShows) {
  zfolddesign* master = carton();
  zfolddesign* copy = carton();
  copy->masterp = master;
  master->invisible = 1;
  window800();
  auto entriesof = [&](const zfolddesign* d) {
    std::vector<zdrawentry> entries;
    float nearest = 0;
    filldrawentries(doc_, &view_->camera, 0, 1, &entries, &nearest);
    int n = 0;
    for (const zdrawentry& e : entries) n += e.design == d ? 1 : 0;
    return n;
  };
  EXPECT_EQ(entriesof(master), 0);
  EXPECT_GT(entriesof(copy), 0);
  copy->invisible = 1;
  EXPECT_GT(entriesof(master), 0);
  // A plain hidden design is shown as a ghost all the same.
  copy->masterp = nullptr;
  copy->invisible = 0;
  EXPECT_GT(entriesof(master), 0);
}

TEST_F(RenderFrames, ColoursOfHiddenSelectedAndTransparentDesigns) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  EXPECT_EQ(designdrawcolour(d, 0), 0x00A05020u);
  d->selected = 1;
  EXPECT_EQ(designdrawcolour(d, 0), kHighlightColour);
  zimageitem* sel = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(sel, nullptr);
  int64_t magenta = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t p[3];
      getimagepixel(sel, y, x, p);
      if (p[0] > 40 && p[2] > 40 && p[1] < 10 && std::abs(p[0] - p[2]) < 8) ++magenta;
    }
  EXPECT_GT(magenta, 320 * 240 / 20);
  d->selected = 0;
  d->invisible = 1;
  EXPECT_EQ(designdrawcolour(d, 0), kHiddenColour);
  // A hidden design is not drawn off screen: the picture is empty.
  zimageitem* hidden = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  if (hidden != nullptr) {
    EXPECT_EQ(inked(hidden), 0.0);
    destroyimageitem(&hidden);
  }
  d->invisible = 0;
  // A see-through design lets the white through.
  zimageitem* solid = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  // The transparency is a percentage: one percent is all but solid.
  d->transparency = 1.0f;
  zimageitem* faint = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  d->transparency = 75.0f;
  zimageitem* glass = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(faint, nullptr);
  ASSERT_NE(solid, nullptr);
  ASSERT_NE(glass, nullptr);
  auto brightness = [](const zimageitem* im) {
    double s = 0;
    for (int y = 0; y < im->height; ++y)
      for (int x = 0; x < im->width; ++x) {
        uint8_t p[3];
        getimagepixel(im, y, x, p);
        s += p[0] + p[1] + p[2];
      }
    return s;
  };
  EXPECT_GT(brightness(glass), brightness(solid));
  EXPECT_LT(brightness(faint) - brightness(solid), 0.1 * (brightness(glass) - brightness(solid)));
  destroyimageitem(&faint);
  // A highlighted face is solid magenta even in a see-through design, and
  // a see-through design is drawn face by face, not from buffers.
  const int64_t buffers = cartonbuffersbuilt();
  ASSERT_NE(d->facelist->next->curnode, nullptr);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->curnode->highlight = 1;
  zimageitem* lit = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(lit, nullptr);
  int64_t pink = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t p[3];
      getimagepixel(lit, y, x, p);
      if (p[0] > 40 && p[2] > 40 && p[1] < 10) ++pink;
    }
  EXPECT_GT(pink, 320 * 240 / 20);
  EXPECT_EQ(cartonbuffersbuilt(), buffers);
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) f->curnode->highlight = 0;
  destroyimageitem(&lit);
  destroyimageitem(&sel);
  destroyimageitem(&solid);
  destroyimageitem(&glass);
}

TEST_F(RenderFrames, AMeshOfMoreThan65535VerticesDrawsWhole) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  // A ring of 2000 narrow panels: some 72,000 vertices in one buffer.
  zfolddesign* d = tube(std::vector<float>(2000, 1.0f), 40, 3.14159265f - 6.2831853f / 2000);
  zcartonarrays a;
  buildcartonarrays(doc_, d, false, &a);
  ASSERT_GT(a.vertexcount(), 65535);
  uint32_t top = 0;
  for (const auto& g : a.groups)
    for (uint32_t i : g) top = std::max(top, i);
  EXPECT_EQ(static_cast<int64_t>(top), a.vertexcount() - 1);
  // Drawn from the buffer and face by face, the ring has one silhouette
  // (against black: view mode 4 draws white surfaces).
  view_->camera.background = 0;
  state()->viewmode = 0;
  zimageitem* whole = offscreen3dimage(doc_, view_, 240, 180, nullptr, kRenderImage);
  state()->viewmode = 4;
  zimageitem* faces = offscreen3dimage(doc_, view_, 240, 180, nullptr, kRenderImage);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(faces, nullptr);
  int64_t differ = 0, ink = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      uint8_t p[3], q[3];
      getimagepixel(whole, y, x, p);
      getimagepixel(faces, y, x, q);
      const bool a = p[0] + p[1] + p[2] != 0, b = q[0] + q[1] + q[2] != 0;
      ink += a;
      differ += a != b;
    }
  EXPECT_GT(ink, 240 * 180 / 30);
  EXPECT_LT(differ, 240 * 180 / 500);
  destroyimageitem(&whole);
  destroyimageitem(&faces);
}

// A design far behind pushes the planes out; seen in parallel, the design
// close to the eye stays in the picture all the same.
TEST_F(RenderFrames, AParallelViewKeepsWhatLiesBeforeTheNearPlane) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  tube({100, 100}, 60, 3.14159265f);
  window800();
  view_->camera.elevation = 1.5707964f;
  view_->camera.perspective = 0;
  setcamera3d(doc_, view_, 320, 240, 0, 0.3f);
  view_->fitstate = 0;
  zimageitem* alone = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(alone, nullptr);
  const double shown = inked(alone);
  destroyimageitem(&alone);
  ASSERT_GT(shown, 0.1);
  // Straight down, far below and far to the side: out of the picture, but
  // deep enough to lift the near plane past the first design.
  zfolddesign* far = tube({100, 100}, 60, 3.14159265f);
  zmatrix3d t = kIdentity3d;
  t.m[9] = 1e5f;
  t.m[11] = -200.0f * view_->camera.distance;
  transformdesign(t, far);
  zimageitem* both = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(both, nullptr);
  EXPECT_NEAR(inked(both), shown, shown / 50);
  destroyimageitem(&both);
}

// Smoothed edges are for what a window shows: its frame blends the
// outline, an image of the same view is drawn without samples.
TEST_F(RenderFrames, SmoothedEdgesBlendTheOutlineInAWindowOnly) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  auto mixed = [](const qb::RasterDC& dc) {
    // Pixels that are neither white nor a flat shade: blended edge pixels.
    const auto white = qb::rgbcolor(255, 255, 255);
    int64_t n = 0;
    for (int y = 1; y + 1 < dc.height(); ++y)
      for (int x = 1; x + 1 < dc.width(); ++x) {
        const auto p = dc.getpixel(x, y);
        const bool edge = dc.getpixel(x - 1, y) == white || dc.getpixel(x + 1, y) == white;
        if (p != white && edge && qb::redof(p) > 60) ++n;
      }
    return n;
  };
  auto paint = [&](qb::RasterDC* dc) {
    zwnddata_tag window{};
    window.dc = dc;
    window.width = dc->width();
    window.height = dc->height();
    EXPECT_EQ(draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, dc->width(), dc->height(), 1), nullptr);
  };
  qb::RasterDC sharp(320, 240, qb::rgbcolor(255, 255, 255));
  paint(&sharp);
  const int resets = renderstate().resets;
  state()->smoothedges = 4;
  qb::RasterDC smooth(320, 240, qb::rgbcolor(255, 255, 255));
  paint(&smooth);
  EXPECT_GT(renderstate().resets, resets);  // other samples: a fresh context
  const int maxsamples = renderstate().caps.maxsamples;
  if (maxsamples >= 4) {
    EXPECT_GT(mixed(smooth), mixed(sharp));
    ASSERT_NE(renderstate().framebuffer, nullptr);
    EXPECT_EQ(renderstate().framebuffer->samples, 4);
  }
  zimageitem* image = offscreen3dimage(doc_, view_, 320, 240, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(renderstate().framebuffer, nullptr);
  EXPECT_EQ(renderstate().framebuffer->samples, 0);
  EXPECT_EQ(renderstate().framebuffer->msfbo, 0u);
  destroyimageitem(&image);
  state()->smoothedges = 0;
}

TEST_F(RenderFrames, BadInputGivesNoImage) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  for (auto [w, h] : {std::pair{0, 100}, {100, -1}, {kMaxImageSide + 1, 10}, {20000, 20000}})
    EXPECT_EQ(offscreen3dimage(doc_, view_, w, h, nullptr, kRenderImage), nullptr) << w << "x" << h;
  EXPECT_EQ(offscreen3dimage(nullptr, view_, 100, 100, nullptr, kRenderImage), nullptr);
  // A faceless design and a face with a vertex that is not a number draw
  // nothing of themselves and leave the rest alone.
  zfolddesign* empty = newfolddesign();
  appenddesign(state(), empty);
  zfolddesign* broken = tube({10, 10}, 10, 3.14159265f);
  broken->transform.m[9] = std::numeric_limits<float>::quiet_NaN();
  zfolddesign* far = tube({10, 10}, 10, 3.14159265f);
  far->transform.m[10] = 1e30f;
  // The good carton still fills its picture as it does alone.
  zimageitem* im = offscreen3dimage(doc_, view_, 200, 150, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  EXPECT_GT(inked(im), 0.05);
  destroyimageitem(&im);
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  for (float v : box) EXPECT_LT(std::fabs(v), 1e6f);
}

TEST(RenderLimit, ImagesShrinkInShapeUnderThePixelLimit) {
  struct row {
    int32_t limit;
    int w, h;
  } rows[] = {{0, 800, 600}, {-5, 800, 600}, {480000, 800, 600}, {10000, 800, 600}, {kImagePixelLimit, 8192, 8192},
              {100, 1000, 1}, {1, 5, 3}, {7, 1, 3000}};
  for (const row& r : rows) {
    int w = r.w, h = r.h;
    limitimagepixels(r.limit, &w, &h);
    const int64_t asked = static_cast<int64_t>(r.w) * r.h;
    if (r.limit <= 0 || asked <= r.limit) {
      EXPECT_EQ(w, r.w) << r.limit;
      EXPECT_EQ(h, r.h) << r.limit;
      continue;
    }
    EXPECT_GE(w, 1);
    EXPECT_GE(h, 1);
    EXPECT_LE(static_cast<int64_t>(w) * h, r.limit) << r.limit << ": " << w << "x" << h;
    // Nearly all the pixels allowed are used, and the shape is kept.
    if (w > 10 && h > 10) {
      EXPECT_GT(static_cast<int64_t>(w) * h, r.limit * 95 / 100);
      EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(r.w) / r.h, 0.02);
    }
  }
}

TEST_F(RenderFrames, AnImageKeepsToThePixelLimitAndAWindowFrameDoesNot) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  ASSERT_EQ(gwork->imagepixellimit, kImagePixelLimit);
  gwork->imagepixellimit = 12000;
  zimageitem* im = offscreen3dimage(doc_, view_, 800, 600, nullptr, kRenderImage);
  zimageitem* shadowed = offscreen3dimage(doc_, view_, 400, 400, nullptr, kRenderShadowed);
  // A window is painted at its own size.
  qb::RasterDC dc(320, 240, qb::rgbcolor(255, 255, 255));
  zwnddata_tag wnd{};
  wnd.dc = &dc;
  wnd.width = 320;
  wnd.height = 240;
  draw3dscene(doc_, view_, &wnd, kRenderWindow, nullptr, 320, 240, 1);
  const ztilegrid windowtiles = renderstate().lasttiles;
  gwork->imagepixellimit = kImagePixelLimit;
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->width, 126);
  EXPECT_EQ(im->height, 94);
  EXPECT_GT(inked(im), 0.05);  // the scene is fitted to the smaller picture
  ASSERT_NE(shadowed, nullptr);
  EXPECT_LE(shadowed->width * shadowed->height, 12000);
  EXPECT_EQ(windowtiles.lastwidth, 320);
  EXPECT_EQ(windowtiles.lastheight, 240);
  destroyimageitem(&im);
  destroyimageitem(&shadowed);
}

TEST_F(RenderFrames, FailuresGiveNullWithoutEndlessRetries) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  // A target whose test render reads back the wrong colour fails at full
  // and half size; the retry fails the same way and gives up.
  gtestrenderskew = 1;
  const int frames = renderstate().framesdrawn;
  EXPECT_EQ(offscreen3dimage(doc_, view_, 300, 200, nullptr, kRenderImage), nullptr);
  gtestrenderskew = 0;
  EXPECT_EQ(renderstate().framesdrawn, frames);
  zimageitem* ok = offscreen3dimage(doc_, view_, 300, 200, nullptr, kRenderImage);
  ASSERT_NE(ok, nullptr);
  destroyimageitem(&ok);
  // EGL that cannot start: no image, no crash.
  iClose3DdisplayLists_impl();
  gfailegl = true;
  EXPECT_EQ(offscreen3dimage(doc_, view_, 300, 200, nullptr, kRenderImage), nullptr);
  gfailegl = false;
}

// Graphics memory that runs out while a frame makes its buffers lets go of
// everything and draws the frame again, once, short of memory from then on.
TEST_F(RenderFrames, AShortageWhileBuildingStartsTheFrameAgainOnce) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  zimageitem* first = offscreen3dimage(doc_, view_, 120, 90, nullptr, kRenderImage);
  ASSERT_NE(first, nullptr);
  const int resets = renderstate().resets;
  const int64_t buffers = cartonbuffersbuilt();
  gtestbuildshortage = 1;
  zimageitem* again = offscreen3dimage(doc_, view_, 120, 90, nullptr, kRenderImage);
  gtestbuildshortage = 0;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(renderstate().resets, resets + 1);
  EXPECT_EQ(state()->outofmemory, 1);
  EXPECT_GT(cartonbuffersbuilt(), buffers);  // made again after the release
  destroyimageitem(&first);
  destroyimageitem(&again);
  state()->outofmemory = 0;
  iClose3DdisplayLists_impl();
}

// A retry (after a shortage or a lost read-back) still has a target, in
// tiles of at most 1024 pixels while memory is short.
TEST_F(RenderFrames, ARetryStillDrawsIntoAFramebuffer) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  ASSERT_TRUE(createglcontext());
  int tw = 0, th = 0;
  InitOffScreenRendering(1, 2000, 800, 1, &tw, &th);
  EXPECT_EQ(tw, 1024);
  EXPECT_EQ(th, 800);
  InitOffScreenRendering(0, 300, 200, 1, &tw, &th);
  EXPECT_EQ(tw, 300);
  EXPECT_EQ(th, 200);
  DeleteGLFramebuffer();
  releasecurrentcontext();
}

// A view or document freed and made again at the same address is a new
// record: nothing of the old one's fitting or memory shortage carries over.
TEST_F(RenderFrames, ANewViewOrDocumentAtAReusedAddressStartsClean) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  // A camera without a field of view is fitted automatically.
  draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 160, 120, 1);
  ASSERT_EQ(view_->fitstate, 1);
  // The same storage as a new view whose camera the user placed: a frame
  // of another size leaves that camera where it is.
  std::memset(static_cast<void*>(view_), 0, sizeof *view_);
  resetcamera3d(&view_->camera);
  view_->camera.distance = 900.0f;
  view_->camera.viewangle = view_->camera.viewangleinuse = 0.9f;
  draw3dscene(doc_, view_, nullptr, kRenderWindow, nullptr, 200, 150, 1);
  EXPECT_EQ(view_->fitstate, 0);
  EXPECT_FLOAT_EQ(view_->camera.distance, 900.0f);
  EXPECT_EQ(view_->camera.words[0], 200);

  // A document short of graphics memory draws in small tiles ...
  doc_->foldmodel->outofmemory = 1;
  zimageitem* im = offscreen3dimage(doc_, view_, 2000, 800, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(renderstate().lasttiles.tilewidth, 1024);
  destroyimageitem(&im);
  // ... a new one in its place does not.
  close3dcontextfor(doc_);
  freedoc(doc_);
  std::memset(static_cast<void*>(doc_), 0, sizeof *doc_);
  initdoc(doc_);
  newfolddocument(doc_, false);
  new3dstate(&doc_->foldmodel);
  setcurdoc(doc_);
  carton();
  EXPECT_EQ(doc_->foldmodel->outofmemory, 0);
  im = offscreen3dimage(doc_, view_, 2000, 800, nullptr, kRenderImage);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(renderstate().lasttiles.tilewidth, 2000);
  destroyimageitem(&im);
}

}  // namespace

namespace {

int coloured(const qb::RasterDC& dc, int w, int h) {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((dc.getpixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) ++n;
  return n;
}

// A zoomed window draws a magnified part of its view through its own
// camera and leaves the view's camera and size as they were.
TEST_F(RenderFrames, AZoomedWindowMagnifiesThroughItsOwnCamera) {
  ensurecapabilities();
  QB_NEED(renderstate().caps.glprobed != 0, "an EGL display (Mesa)");
  carton();
  window800();
  // Far enough for the whole carton to show small.
  view_->camera.distance = 1500.0f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  view_->fitstate = 0;
  qb::RasterDC plain(400, 300, qb::rgbcolor(255, 255, 255));
  paintwindow(&plain, 400, 300);
  const z3dcamera fitted = view_->camera;
  zwnddata_tag window{};
  qb::RasterDC zoomed(400, 300, qb::rgbcolor(255, 255, 255));
  window.dc = &zoomed;
  window.width = 400;
  window.height = 300;
  window.zoom = 2.0f;
  draw3dscene(doc_, view_, &window, kRenderWindow, nullptr, 400, 300, 1);
  EXPECT_GT(window.zoomcamera.distance, 0.0f);
  EXPECT_EQ(view_->winwidth, 400);
  EXPECT_FLOAT_EQ(view_->camera.viewangle, fitted.viewangle);
  // Twice the size: close to four times the pixels.
  EXPECT_GT(coloured(zoomed, 400, 300), 3 * coloured(plain, 400, 300));
  EXPECT_LT(coloured(plain, 400, 300), 400 * 300 / 8);
}

}  // namespace
