// Repairs of the geometry checks on a shown view: an item deleted is taken
// off the view, and an item whose end moved is drawn where it lies now.
#include "core/mfg/geomchecks.h"
#include "korvid/echo.h"
#include "plotfixture.h"

namespace {

class CheckEcho : public PlotTest {
 protected:
  void TearDown() override {
    ideleteanomalies_impl(&list);
    iDeleteCommandData_impl(&data);
    PlotTest::TearDown();
  }
  void show() {
    raster(100, 60);
    gwork->devicekind = 1;
    newscreendevicefor(&view);
    viewscreenstate(&view)->wnd.shown = 1;
    icopyenviron_impl(&doc.workenv, &view.dispenv);
    setbackgroundcolorvalue(qb::rgbcolor(0, 0, 0));
    clearoutput();
  }
  int inked() const { return pixelsnot(backgroundcolor()); }
  void detect(int code, float tolerance, float angle) {
    ASSERT_TRUE(iGetFilterCommandData_impl(&data, code));
    data.tolerance = tolerance;
    data.angle = angle;
    list = iGetAnomalies_impl(&doc, &view, &data);
    ASSERT_NE(list, nullptr);
  }
  zcommanddata data{};
  zanomaly* list = nullptr;
};

TEST_F(CheckEcho, ADeletedItemLeavesTheView) {
  addline(doc.rootsection, 100, 5, 5, 25, 5);
  show();
  zitemtree* leaf = nullptr;
  finditembynum(doc.rootsection, 100, &leaf);
  ASSERT_NE(leaf, nullptr);
  echoitem(leaf->item);
  ASSERT_GT(inked(), 10);
  detect(328, 30.0f, 0.1f);  // a lone line shorter than the tolerance
  iFixAnomalies_impl(&doc, &view, &data, &list, true);
  EXPECT_EQ(inked(), 0);
  resetbackgroundcolor();
}

TEST_F(CheckEcho, AMovedEndIsDrawnAnew) {
  addline(doc.rootsection, 100, 30, 0, 30, 10);
  addline(doc.rootsection, 200, 5, 5, 29.8f, 5);  // stops 0.2 short of 100
  show();
  ASSERT_EQ(inked(), 0);
  detect(250, 0.25f, 1.0f);
  iFixAnomalies_impl(&doc, &view, &data, &list, true);
  zitemtree* leaf = nullptr;
  finditembynum(doc.rootsection, 200, &leaf);
  ASSERT_NE(leaf, nullptr);
  EXPECT_FLOAT_EQ(asline(leaf->item)->geom.endx, 30.0f);
  EXPECT_GT(inked(), 10) << "the lengthened line is drawn";
  resetbackgroundcolor();
}

}  // namespace
