// The window box of a paint and the plot extent of a view with and
// without its temporary dimensions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/fold/foldscene.h"
#include "iface/viewpaint.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"
#include "platform/base/rasterdc.h"
#include "tests/core/model/designfixture.h"

namespace {

TEST(IfaceViewPaint, WindowBoxOfAPixelRectangleOrTheWholeWindow) {
  zwnddata_tag window{};
  window.width = 200;
  window.height = 100;
  const float rect[4] = {10, 20, 110, 70};  // left, top, right, bottom
  setviewwindowbox(nullptr, &window, rect);
  EXPECT_NEAR(window.visxmin, 2.32f, 1e-4f);
  EXPECT_NEAR(window.visxmax, 32.48f, 1e-4f);
  EXPECT_NEAR(window.visymin, 8.41f, 1e-4f);
  EXPECT_NEAR(window.visymax, 23.49f, 1e-4f);
  setviewwindowbox(nullptr, &window, nullptr);
  EXPECT_FLOAT_EQ(window.visxmin, 0.0f);
  EXPECT_NEAR(window.visxmax, 58.0f, 1e-4f);
  EXPECT_NEAR(window.visymax, 29.0f, 1e-4f);
  setviewwindowbox(nullptr, nullptr, rect);  // nothing to set
}

class IfacePlotExtent : public DesignTest {};

TEST_F(IfacePlotExtent, TemporaryDimensionsCountOnlyWhileShown) {
  // The view works in a section of its own; the temporary dimensions lie
  // beside it below the root.
  zitemtree* work = addsection(doc.rootsection, "S", 100);
  addline(work, 100, 0, 0, 10, 5);
  initenviron(&doc, work, &view.workenv);
  zitemtree* temp = addsection(doc.rootsection, "TEMPDIMS", 29300);
  addline(temp, 100, 50, 40, 60, 45);
  zsize_tag e{};
  view.plot.tempdims = 0;
  ASSERT_EQ(igetplotsize(&doc, &view, &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 10.0f);
  view.plot.tempdims = 1;
  ASSERT_EQ(igetplotsize(&doc, &view, &e), 1);
  EXPECT_FLOAT_EQ(e.xmax, 60.0f);
  EXPECT_FLOAT_EQ(e.ymax, 45.0f);
  EXPECT_FLOAT_EQ(e.xmin, 0.0f);
}

TEST_F(IfacePlotExtent, FitsTheBoxTogetherWithWhatTheViewShows) {
  zwnddata_tag window{};
  window.width = 120;
  window.height = 80;
  const float box[4] = {100, 110, 0, 5};
  auto inside = [&](float x, float y) {
    const ztransform_tag& t = window.transform;
    const float wx = t.tx + t.m11 * x + t.m21 * y, wy = t.ty + t.m12 * x + t.m22 * y;
    return wx >= -1e-3f && wx <= 120 * 0.29f + 1e-3f && wy >= -1e-3f && wy <= 80 * 0.29f + 1e-3f;
  };
  // Nothing shown: the box alone.
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, box), 0);
  EXPECT_TRUE(inside(110, 5));
  EXPECT_TRUE(inside(100, 0));
  setcurdoc(&doc);
  setcurview(&view);
  addline(doc.rootsection, 100, -50, 0, 0, 0);
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, box), 1);
  EXPECT_TRUE(inside(-50, 0));
  EXPECT_TRUE(inside(110, 5));
  EXPECT_EQ(iscaletofitrect5(&doc, &view, &window, nullptr), 0);
  setcurdoc(&doc);
  setcurview(&view);
}

// A 3D document whose view works in ":FOLDED" paints its scene, or in the
// flat display mode the flat design; the 3D flag asks for the 2D paint.
TEST_F(IfacePlotExtent, ThreeDDocumentsPaintByDisplayModeAndFlag) {
  struct row {
    int32_t displaymode;
    int flat3d;
    int result;
    const char* code;
    bool ink;
  };
  for (const row& r : {row{0, 0, 0, "NOTIMP", false}, row{2, 0, 0, "      ", true}, row{0, 1, 1, "      ", true}}) {
    newfolddocument(&doc, false);
    zitemtree* folded = sec(":FOLDED");
    ASSERT_NE(folded, nullptr);
    addline(folded, 100, 0, 0, 100, 50);
    initenviron(&doc, folded, &view.workenv);
    doc.foldmodel->displaymode = r.displaymode;
    doc.foldmodel->paintstatus[0] = 1;
    doc.foldmodel->paintstatus[1] = 0;
    doc.foldmodel->viewmode = 3;
    qb::RasterDC dc(120, 80, qb::rgbcolor(255, 255, 255));
    zwnddata_tag window{};
    window.dc = &dc;
    window.width = 120;
    window.height = 80;
    iscaletofit(&doc, &view, &window, 5.0f);
    std::memcpy(gifacemsg, "      ", 7);
    EXPECT_EQ(ipaintarea(&doc, &view, &window, 0, nullptr, nullptr, nullptr, 1, r.flat3d), r.result);
    EXPECT_EQ(std::string(gifacemsg, 6), r.code);
    int ink = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) ink += dc.getpixel(x, y) != qb::rgbcolor(255, 255, 255);
    EXPECT_EQ(ink > 0, r.ink) << r.displaymode << " " << r.flat3d;
    // A paint of the 3D way hands the repaint request on.
    const bool threed = r.flat3d == 0;
    EXPECT_EQ(doc.foldmodel->paintstatus[0], threed ? 0 : 1);
    EXPECT_EQ(doc.foldmodel->paintstatus[1], threed ? 1 : 0);
    EXPECT_EQ(doc.foldmodel->viewmode, threed ? 0 : 3);
    setcurdoc(&doc);
    setcurview(&view);
  }
}

}  // namespace
