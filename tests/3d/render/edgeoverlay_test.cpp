// The visible edges a 3D window traces from its edge image and draws over
// its scene in the view modes above 1.
#include <gtest/gtest.h>

#include <cmath>

#include "../renderfixture.h"
#include "../windowpixels.h"
#include "3d/render/camera.h"
#include "3d/render/edgeoverlay.h"
#include "3d/render/glcontext.h"
#include "3d/render/pipeline.h"
#include "3d/render/renderstate.h"
#include "3d/render/thicklines.h"
#include "core/geom/listhelpers.h"
#include "core/model/sectiontree.h"
#include "core/geom/primitives.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

class EdgeOverlay : public RenderDocTest {
 protected:
  void TearDown() override {
    if (wnd_.edgetree != nullptr) ideletetree_impl(&wnd_.edgetree);
    RenderDocTest::TearDown();
  }
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // A frame of the scene into the one window data the test keeps.
  std::unique_ptr<qb::RasterDC> paint(int w, int h) {
    auto dc = std::make_unique<qb::RasterDC>(w, h, qb::rgbcolor(255, 255, 255));
    wnd_.dc = dc.get();
    wnd_.width = w;
    wnd_.height = h;
    draw3dscene(doc_, view_, &wnd_, kRenderWindow, nullptr, w, h, 1);
    wnd_.dc = nullptr;
    return dc;
  }
  static int inked(const qb::RasterDC& dc) {
    int n = 0;
    for (int y = 0; y < dc.height(); ++y)
      for (int x = 0; x < dc.width(); ++x) n += (dc.getpixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu ? 1 : 0;
    return n;
  }
  // Whether a pixel within r of (x, y) is inked.
  static bool inkednear(const qb::RasterDC& dc, int x, int y, int r) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px >= 0 && py >= 0 && px < dc.width() && py < dc.height() &&
            (dc.getpixel(px, py) & 0xFFFFFFu) != 0xFFFFFFu)
          return true;
      }
    return false;
  }
  // The pixel the camera puts a world point on.
  static void pixelof(const z3dcamera& cam, const float p[3], int* x, int* y) {
    float fx = 0, fy = 0;
    worldtopixel(cam, p, &fx, &fy);
    *x = static_cast<int>(std::lround(fx));
    *y = static_cast<int>(std::lround(fy));
  }
  static void savepng(const qb::RasterDC& dc, const char* name) { ASSERT_EQ(writerasterpng(dc, outdir() / name), 1); }
  zwnddata_tag wnd_{};
};

// The hidden-line view: white faces under the traced edges, which lie on
// the carton's outline as the shaded view shows it. The tree is kept while
// the camera stays and traced again when it turns; a window that does not
// want edges draws the wire frame instead and traces none.
TEST_F(EdgeOverlay, AHiddenLineWindowDrawsItsTracedEdgesOnTheCarton) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  const auto shaded = paint(400, 300);
  EXPECT_EQ(wnd_.edgetree, nullptr);  // view mode 0 shows no edges
  state()->viewmode = 4;
  wnd_.wantedges = 1;
  const auto hidden = paint(400, 300);
  ASSERT_NE(wnd_.edgetree, nullptr);
  EXPECT_EQ(wnd_.edgewidth, 2400);
  EXPECT_EQ(wnd_.edgeheight, 1800);
  // The trace leaves the view its window's size.
  EXPECT_EQ(view_->winwidth, 400);
  EXPECT_EQ(view_->winheight, 300);
  savepng(*hidden, "carton-edges.png");
  const std::vector<zedgeoverlayline> lines = edgeoverlaylines(view_, &view_->camera, &wnd_);
  ASSERT_GT(lines.size(), 8u);
  // Every end projects to a drawn pixel (give or take one) that the shaded
  // carton covers or touches.
  z3dcamera cam = view_->camera;
  int ends = 0, drawn = 0, oncarton = 0;
  for (const zedgeoverlayline& l : lines)
    for (const float* p : {l.a, l.b}) {
      int x = 0, y = 0;
      pixelof(cam, p, &x, &y);
      ++ends;
      drawn += inkednear(*hidden, x, y, 1);
      oncarton += inkednear(*shaded, x, y, 2);
    }
  EXPECT_GT(drawn, ends * 9 / 10);
  EXPECT_GT(oncarton, ends * 9 / 10);
  // Lines only: a small part of what the shaded carton covers.
  EXPECT_GT(inked(*hidden), 300);
  EXPECT_LT(inked(*hidden), inked(*shaded) / 3);

  // The same camera keeps the tree; a turn traces it again.
  const zitemtree* kept = wnd_.edgetree;
  paint(400, 300);
  EXPECT_EQ(wnd_.edgetree, kept);
  view_->camera.azimuth += 0.3f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  paint(400, 300);
  EXPECT_NE(wnd_.edgetree, nullptr);
  EXPECT_FLOAT_EQ(wnd_.edgeazimuth, view_->camera.azimuth);

  // A window without edges: the wire frame, no tree.
  ideletetree_impl(&wnd_.edgetree);
  wnd_.wantedges = 0;
  const auto wires = paint(400, 300);
  EXPECT_EQ(wnd_.edgetree, nullptr);
  EXPECT_GT(inked(*wires), 300);
}

// Over a background that is not white the hidden-line window shows the
// traced edges on that background: the designs themselves are not drawn,
// while an image of the same view, which has no traced edges, shows them.
TEST_F(EdgeOverlay, AHiddenLineWindowShowsItsEdgesOnTheBackground) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  view_->camera.background = 0x808080u;
  auto background = [](const qb::RasterDC& dc) {
    int n = 0;
    for (int y = 0; y < dc.height(); ++y)
      for (int x = 0; x < dc.width(); ++x) n += (dc.getpixel(x, y) & 0xFFFFFFu) == 0x808080u ? 1 : 0;
    return n;
  };
  const auto shaded = paint(400, 300);
  state()->viewmode = 4;
  wnd_.wantedges = 1;
  const auto hidden = paint(400, 300);
  ASSERT_NE(wnd_.edgetree, nullptr);
  const int all = 400 * 300;
  EXPECT_LT(background(*shaded), all * 9 / 10);  // the carton covers a good part
  EXPECT_GT(background(*hidden), all - (all - background(*shaded)) / 2);
  EXPECT_LT(background(*hidden), all);  // the edges are there
  zimageitem* image = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
  ASSERT_NE(image, nullptr);
  int grey = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      uint8_t p[3];
      getimagepixel(image, y, x, p);
      grey += p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80;
    }
  destroyimageitem(&image);
  EXPECT_LT(grey, all * 9 / 10);
}

// A zoomed window traces the edges its own camera sees: they land on what
// it draws, not where the unzoomed view would have them.
TEST_F(EdgeOverlay, AZoomedWindowTracesWhatItsOwnCameraSees) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  carton();
  window800();
  view_->fitstate = 1;
  state()->viewmode = 4;
  wnd_.wantedges = 1;
  paint(400, 300);  // fitted first
  wnd_.zoom = 2.0f;
  const auto dc = paint(400, 300);
  savepng(*dc, "carton-edges-zoomed.png");
  ASSERT_NE(wnd_.edgetree, nullptr);
  z3dcamera cam = wnd_.zoomcamera;
  const std::vector<zedgeoverlayline> lines = edgeoverlaylines(view_, &cam, &wnd_);
  ASSERT_GT(lines.size(), 4u);
  int ends = 0, drawn = 0;
  for (const zedgeoverlayline& l : lines)
    for (const float* p : {l.a, l.b}) {
      int x = 0, y = 0;
      pixelof(cam, p, &x, &y);
      if (x < 1 || y < 1 || x > 398 || y > 298) continue;
      ++ends;
      drawn += inkednear(*dc, x, y, 1);
    }
  ASSERT_GT(ends, 4);
  EXPECT_GT(drawn, ends * 9 / 10);
  EXPECT_FLOAT_EQ(wnd_.edgedist, cam.distance);
}

// Lines of an edge image of another size land where they would on the
// window: the ends are scaled from the image's pixels to the window's.
TEST_F(EdgeOverlay, TreeEndsAreScaledFromTheEdgeImageIntoTheWindow) {
  window800();
  view_->camera.words[0] = 400;
  view_->camera.words[1] = 300;
  view_->camera.viewangle = view_->camera.viewangleinuse = 0.8f;
  view_->camera.distance = 500.0f;
  placeeye(&view_->camera);
  setviewmatrix(&view_->camera);
  zitemtree* root = newnamedtreenode("L");
  zlineitem* line = newlinexy(600, 450, 1800, 1350);  // image centre to three quarters
  line->typecode = 1;
  additemnode(doc_, line, root, nullptr);
  wnd_.edgetree = root;
  wnd_.edgewidth = 2400;
  wnd_.edgeheight = 1800;
  const auto lines = edgeoverlaylines(view_, &view_->camera, &wnd_);
  ASSERT_EQ(lines.size(), 1u);
  z3dcamera cam = view_->camera;
  float v[3], x = 0, y = 0;
  worldtoview3d(&cam, lines[0].a, v);
  EXPECT_NEAR(v[1], cam.distance, 1e-3f * cam.distance);  // on the target plane
  viewtopixel3d(&cam, v, &x, &y);
  EXPECT_NEAR(x, 100.0f, 0.05f);
  EXPECT_NEAR(y, 75.0f, 0.05f);
  worldtoview3d(&cam, lines[0].b, v);
  viewtopixel3d(&cam, v, &x, &y);
  EXPECT_NEAR(x, 300.0f, 0.05f);
  EXPECT_NEAR(y, 225.0f, 0.05f);
  // Without an image size there is nothing to scale by.
  wnd_.edgewidth = 0;
  EXPECT_TRUE(edgeoverlaylines(view_, &view_->camera, &wnd_).empty());
}

// Tree lines traced from folds carry the fold's rule; a hidden-line window
// showing its edges with fold lines on queues those (on the target plane,
// as the tree saw them) instead of every fold.
TEST_F(EdgeOverlay, FoldLinesOfAHiddenLineWindowComeFromItsTree) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = carton();
  // The panels' edges along their folds are creases, as a design's are.
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
    for (zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      auto* l = static_cast<zlineitem*>(i);
      if (i->type == ITEM_LINE && l->geom.startx == l->geom.endx && l->geom.startx > 0.5f && l->geom.startx < 334.5f)
        l->typecode = 2;
    }
  window800();
  state()->viewmode = 4;
  wnd_.wantedges = 1;
  paint(400, 300);
  ASSERT_NE(wnd_.edgetree, nullptr);
  std::vector<zedgeoverlayline> folds;
  for (const zedgeoverlayline& l : edgeoverlaylines(view_, &view_->camera, &wnd_))
    if (l.rule != 1) folds.push_back(l);
  ASSERT_GE(folds.size(), 2u);
  for (const zedgeoverlayline& l : folds) EXPECT_NE(isfoldtype(l.rule), 0) << l.rule;
  const uint32_t colour = folds.front().colour & 0xFFFFFFu;
  auto queuedfolds = [&] {
    std::vector<zthickline> out;
    const zthickqueue& q = thicklinequeue();
    for (int i = 0; i < q.count; ++i)
      if (q.lines[i].colour == colour) out.push_back(q.lines[i]);
    return out;
  };
  const z3dcamera cam = view_->camera;
  auto ontarget = [&](const zthickline& l) {
    float v[3];
    worldtoview3d(&cam, l.from, v);
    return std::fabs(v[1] - cam.distance) < 1e-3f * cam.distance;
  };
  state()->creasepink = 1;
  const zitemtree* kept = wnd_.edgetree;
  paint(400, 300);
  ASSERT_EQ(wnd_.edgetree, kept);
  size_t same = 0;
  for (const zedgeoverlayline& l : folds) same += (l.colour & 0xFFFFFFu) == colour ? 1 : 0;
  const std::vector<zthickline> fromtree = queuedfolds();
  EXPECT_EQ(fromtree.size(), same);
  for (const zthickline& l : fromtree) EXPECT_TRUE(ontarget(l));
  // Without the tree nothing of it is queued.
  ideletetree_impl(&wnd_.edgetree);
  wnd_.wantedges = 0;
  paint(400, 300);
  for (const zthickline& l : queuedfolds()) EXPECT_FALSE(ontarget(l));
  state()->creasepink = 0;
}

}  // namespace
