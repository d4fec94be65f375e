// The window box of a paint and the plot extent of a view with and
// without its temporary dimensions.
#include <gtest/gtest.h>

#include "iface/viewpaint.h"
#include "korvid/screendraw.h"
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

}  // namespace
