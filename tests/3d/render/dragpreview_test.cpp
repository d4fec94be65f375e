// A window shows the selection where a drag of the move tool would take
// it: moved along the axis, turned about it, or laid out as the copies of a
// copy drag. Images of the document keep showing the scene as it stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../renderfixture.h"
#include "../windowpixels.h"
#include "3d/edit/arrayrefresh.h"
#include "3d/render/dragpreview.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/scene/drag3d.h"
#include "3d/scene/selection.h"
#include "core/fold/designmoves.h"
#include "core/fold/foldscene.h"
#include "core/fold/helpers3d.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/lang/message.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/facility.h"

namespace {

struct zink {
  int count = 0;
  double meanx = 0;
};

class DragPreview : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    drag3d() = z3ddrag{};
  }
  void TearDown() override {
    drag3d() = z3ddrag{};
    RenderDocTest::TearDown();
  }
  bool haveegl() {
    ensurecapabilities();
    return renderstate().caps.glprobed != 0;
  }
  // The carton to drag, selected, and a small standing tube far along x so
  // that the fitted view has room for the carton's new places.
  zfolddesign* scene() {
    zfolddesign* d = carton();
    far_ = tube({10, 10}, 10, 1.5707964f);
    shiftdesign(doc_, far_, 600, 0, 0);
    toggle3ddesign(doc_, d);
    window800();
    view_->fitstate = 1;
    setcurdoc(doc_);
    setcurview(view_);
    return d;
  }
  void drag(int mode, float dist, int value = 0) {
    z3ddrag& g = drag3d();
    g.doc = doc_;
    g.dragmode = mode;
    g.dragdist = dist;
    g.dragvalue = value;
  }
  zink window(const char* name = nullptr) {
    constexpr int w = 800, h = 600;
    const auto frame = windowframe(doc_, view_, w, h);
    const qb::RasterDC& dc = *frame;
    zink k;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (dc.getpixel(x, y) != qb::rgbcolor(255, 255, 255)) {
          ++k.count;
          k.meanx += x;
        }
    if (k.count > 0) k.meanx /= k.count;
    if (name != nullptr) writerasterpng(dc, outdir() / name);
    return k;
  }
  zfolddesign* far_ = nullptr;
};

TEST_F(DragPreview, AWindowShowsTheSelectionWhereTheDragTakesIt) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  zfolddesign* d = scene();
  const zink still = window("drag-still.png");
  zimageitem* before = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
  ASSERT_GT(still.count, 3000);
  EXPECT_EQ(d->moving, 0);

  state()->axisvec[0] = 1, state()->axisvec[1] = 0, state()->axisvec[2] = 0;
  // Moved 300 along x, the carton stands between where it was and the far
  // tube; turned half round about the vertical through x 200 it stands
  // about as far along, mirrored.
  drag(1, 300);
  const zink moved = window("drag-moved.png");
  EXPECT_EQ(d->moving, 1);
  EXPECT_EQ(far_->moving, 0);
  state()->axisvec[0] = 0, state()->axisvec[2] = 1;
  state()->pickpt[0] = 200;
  drag(3, 3.14159265f);
  // The turn the rotation would give: the origin comes to x 400.
  zmatrix3d t{};
  ASSERT_TRUE(dragmovematrix(doc_, &t));
  const zpt3 o = xformpt3d({0, 0, 0}, t), e = xformpt3d({10, 5, 3}, t);
  EXPECT_NEAR(o.x, 400, 1e-3);
  EXPECT_NEAR(o.y, 0, 1e-3);
  EXPECT_NEAR(e.x, 390, 1e-3);
  EXPECT_NEAR(e.y, -5, 1e-3);
  EXPECT_NEAR(e.z, 3, 1e-3);
  const zink turned = window("drag-turned.png");
  for (const zink& k : {moved, turned}) {
    EXPECT_GT(std::fabs(k.meanx - still.meanx), 100);
    EXPECT_GT(k.count, still.count / 3);
    EXPECT_LT(k.count, still.count * 3 / 2);
  }

  // Two copies 150 apart along x: three cartons, none over another.
  state()->axisvec[0] = 1, state()->axisvec[2] = 0;
  drag(2, 150, 2);
  const zink copies = window("drag-copies.png");
  EXPECT_GT(copies.count, still.count * 12 / 5);
  EXPECT_LT(copies.count, still.count * 18 / 5);
  EXPECT_GT(std::fabs(copies.meanx - still.meanx), 50);

  // An image during the drag is the scene as it stands.
  zimageitem* during = offscreen3dimage(doc_, view_, 400, 300, nullptr, kRenderImage);
  ASSERT_NE(before, nullptr);
  ASSERT_NE(during, nullptr);
  int differ = 0;
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) {
      uint8_t a[3], b[3];
      getimagepixel(before, r, c, a);
      getimagepixel(during, r, c, b);
      differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2] ? 1 : 0;
    }
  EXPECT_EQ(differ, 0);

  // The drag over, the window shows the carton back in its place.
  icleardrag3d_impl(doc_);
  const zink after = window();
  EXPECT_EQ(d->moving, 0);
  EXPECT_EQ(after.count, still.count);
  EXPECT_DOUBLE_EQ(after.meanx, still.meanx);
  for (zimageitem* im : {before, during}) destroyimageitem(&im);
  clearmsg();
}

TEST_F(DragPreview, ADragThatCannotBeShownLeavesTheSceneStanding) {
  QB_NEED(haveegl(), "an EGL display (Mesa)");
  scene();
  const zink still = window();
  state()->axisvec[0] = 1;
  // A distance that is no number, a turn about no axis, a copy drag of no
  // copies and another document's drag.
  const struct {
    const char* what;
    int mode;
    float dist;
    int value;
    float axis;
    zdoc_tag* doc;
  } cases[] = {
      {"NaN distance", 1, std::nanf(""), 0, 1, doc_},
      {"no axis", 3, 1.0f, 0, 0, doc_},
      {"no copies", 2, 150, 0, 1, doc_},
      {"another document", 1, 300, 0, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drag(c.mode, c.dist, c.value);
    drag3d().doc = c.doc;
    state()->axisvec[0] = c.axis;
    state()->axisvec[2] = 0;
    const zink k = window();
    EXPECT_EQ(k.count, still.count);
    EXPECT_DOUBLE_EQ(k.meanx, still.meanx);
  }
  // So many copies asked for that only the most a drag shows are drawn.
  state()->axisvec[0] = 1;
  drag(2, 0.0f, 1 << 30);
  EXPECT_EQ(dragcopycount(doc_), kMaxDragCopies);
  clearmsg();
}

TEST_F(DragPreview, MirrorAndArrayDragsPlaceTheirCopies) {
  zfolddesign* d = scene();
  state()->axisvec[0] = 1, state()->axisvec[1] = state()->axisvec[2] = 0;
  state()->pickpt[0] = 200;
  // A folded design shows its mirror copy; one with a bent fold cannot be
  // mirrored, so its drag shows nothing.
  drag(4, 100);
  EXPECT_EQ(dragcopycount(doc_), 1);
  d->foldlist->bendradius = 5;
  EXPECT_EQ(dragcopycount(doc_), 0);
  d->foldlist->bendradius = 0;
  // A placed model shows one copy, mirrored in x = 200 and 100 on.
  d->model = 1;
  ASSERT_EQ(dragcopycount(doc_), 1);
  zmatrix3d t{};
  ASSERT_TRUE(dragcopymatrix(doc_, 1, &t));
  const zpt3 p = xformpt3d({210, 5, 3}, t);
  EXPECT_NEAR(p.x, 290, 1e-3);
  EXPECT_NEAR(p.y, 5, 1e-4);
  EXPECT_NEAR(p.z, 3, 1e-4);
  EXPECT_FALSE(dragcopymatrix(doc_, 2, &t));
  d->model = 0;
  icleardrag3d_impl(doc_);

  // The array tool sizing its layout shows every copy where the commit
  // puts it, the originals marked moving; once committed, none.
  zarraycopy* a = new zarraycopy{};
  a->xaxis[0] = a->yaxis[1] = a->zaxis2[2] = 1.0f;
  a->dirsign[0] = a->dirsign[1] = 1.0f;
  a->step[0] = 120, a->step[1] = 80;
  a->counts[0] = 3, a->counts[1] = 2, a->counts[2] = 1;
  state()->arraycopydata = a;
  state()->editmode = 6;
  ASSERT_EQ(dragcopycount(doc_), 5);
  for (int n = 1; n <= 5; ++n) {
    float v[3];
    ASSERT_TRUE(arraycopyoffset(a, n, v));
    ASSERT_TRUE(dragcopymatrix(doc_, n, &t));
    EXPECT_FLOAT_EQ(t.m[0], 1);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(t.m[9 + k], v[k]);
  }
  markdraggeddesigns(doc_);
  EXPECT_EQ(d->moving, 1);
  EXPECT_EQ(far_->moving, 0);
  if (haveegl()) {
    const zink k = window("drag-array.png");
    EXPECT_GT(k.count, 0);
    EXPECT_EQ(d->moving, 1);
  }
  // Kept originals are shown back where the tool found them, a copy in
  // their cell.
  EXPECT_FALSE(dragmovematrix(doc_, &t));
  a->keep = 1;
  a->designs = static_cast<zfolddesign**>(std::calloc(1, sizeof(zfolddesign*)));
  a->designs[0] = d;
  a->ndesigns = 1;
  ASSERT_TRUE(designrefpoint(d, a->origin));
  a->origin[1] -= 50;
  EXPECT_EQ(dragcopycount(doc_), 6);
  ASSERT_TRUE(dragmovematrix(doc_, &t));
  EXPECT_NEAR(t.m[10], -50, 1e-3);
  a->committed = 1;
  EXPECT_EQ(dragcopycount(doc_), 0);
  markdraggeddesigns(doc_);
  EXPECT_EQ(d->moving, 0);
  iClearArrayCopyData_impl(doc_);
  state()->editmode = 0;
  clearmsg();
}

}  // namespace
