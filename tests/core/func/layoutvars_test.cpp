// What a layout tells expressions: the one-up layer and sheet queries, the
// marker size and the length texts written relative to it, and the process
// variables of layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/func/markersize.h"
#include "core/func/procvars.h"
#include "core/func/valuestack.h"
#include "core/mfg/layout.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "core/style/dimfields.h"
#include "core/style/dimsettings.h"
#include "exprfixture.h"
#include "korvid/context.h"

namespace {

class LayoutVarsTest : public ExprDocTest {
 protected:
  // A sheet of 1000 by 700, and on ":L1" a frame of cut rules 200 by 100
  // from (50, 40), an edge of the usable sheet, two one-ups of BOX.QRD and
  // one of LID.QRD (print items 1, 2 and 1 when asked for).
  void makelayout(bool printitems = false) {
    const int p = printitems ? 1 : 0;
    layout();
    zitemtree* r = root();
    zitemtree* sheet = section(r, "SHEET", 100);
    line(sheet, 100, 0, 0, 1000, 0, 98);
    line(sheet, 200, 1000, 0, 1000, 700, 98);
    zitemtree* l1 = section(r, "L1", 200);
    line(l1, 100, 50, 40, 250, 40, 1);
    line(l1, 200, 250, 40, 250, 140, 1);
    line(l1, 300, 10, 10, 900, 600, 97);  // not a rule of the one-ups
    place(l1, "L1O1", 400, "BOX.QRD", 0, 0, p);
    place(l1, "L1O2", 500, "box.qrd", 300, 0, 2 * p);
    place(l1, "L1O3", 600, "LID.QRD", 600, 0, p);
  }
};

TEST_F(LayoutVarsTest, OneUpLayerAndSheetQueries) {
  zsize_tag e;
  EXPECT_EQ(igetl1size_impl(&doc_, &e), 0);
  makelayout();
  ASSERT_EQ(igetl1size_impl(&doc_, &e), 1);
  EXPECT_FLOAT_EQ(e.xmin, 50.0f);
  EXPECT_FLOAT_EQ(e.ymax, 140.0f);
  EXPECT_EQ(countl1oneups(&doc_), 3);

  EXPECT_FLOAT_EQ(real("#SHTSIZEX"), 1000.0f) << failed_;
  EXPECT_FLOAT_EQ(real("#CUTSIZEX"), 200.0f);
  EXPECT_FLOAT_EQ(real("#SHTTRIML"), 50.0f);
  EXPECT_FLOAT_EQ(real("#SHTTRIMT"), 560.0f);
  EXPECT_FLOAT_EQ(real("#NUP"), 3.0f);
  EXPECT_FLOAT_EQ(real("#MANSIZEY"), 100.0f);
  useinch();
  EXPECT_FLOAT_EQ(real("#CUTSIZEX"), 200.0f / 25.4f);
}

TEST_F(LayoutVarsTest, OneUpsByDesignAndPrintItem) {
  makelayout(true);
  EXPECT_EQ(countl1includes(&doc_, "C:\\DESIGNS\\BOX.QRD", 0), 2);
  EXPECT_EQ(countl1includes(&doc_, "BOX.QRD", 2), 1);
  zdoc_tag* designs[4];
  int items[4], counts[4];
  EXPECT_EQ(listl1designs(&doc_, false, designs, items, counts, 4), 2);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(listl1designs(&doc_, true, designs, items, counts, 4), 3);
  // Rows beyond the caller's room are counted, never stored.
  EXPECT_EQ(listl1designs(&doc_, true, designs, items, counts, 1), 3);
  EXPECT_FLOAT_EQ(real("#NDESIGNS"), 2.0f);
  EXPECT_FLOAT_EQ(real("#NITEMS"), 3.0f);
  EXPECT_FLOAT_EQ(real("#NDESIGNSA"), 2.0f);
  EXPECT_FLOAT_EQ(real("#NUP"), 3.0f);
}

TEST_F(LayoutVarsTest, MarkerSizeAndLengthTexts) {
  char text[64];
  // Without a current document the absolute form is the inch form.
  setcurdoc(nullptr);
  lengthexprtext(&doc_, true, 50.0f, text, sizeof text);
  EXPECT_STREQ(text, "1.9685*#I");
  setcurdoc(&doc_);

  makelayout();
  EXPECT_FLOAT_EQ(markersize(&doc_), 200.0f);
  EXPECT_FLOAT_EQ(real("#MSIZE"), 200.0f) << failed_;
  lengthexprtext(&doc_, true, 50.0f, text, sizeof text);
  EXPECT_STREQ(text, "0.25000*#MSIZE");
  lengthexprtextrounded(&doc_, true, 50.0f, text, sizeof text);
  EXPECT_STREQ(text, "ROUNDUP(0.25000*#MSIZE,0.01*#I)");
  lengthexprtext(&doc_, false, 50.0f, text, sizeof text);
  EXPECT_STREQ(text, "50.00*#M");
  useinch();
  lengthexprtext(&doc_, false, 50.0f, text, sizeof text);
  EXPECT_STREQ(text, "1.9685*#I");
  // The text is cut to its buffer.
  char small[6];
  EXPECT_EQ(lengthexprtext(&doc_, false, 50.0f, small, sizeof small), 5);
  EXPECT_STREQ(small, "1.968");
  doc_.unitscale = 1.0f;

  // A marker of 254 mm: one inch is a tenth of it.
  zitemtree* l1 = findsection(&doc_, doc_.rootsection, ":L1");
  line(l1, 700, 50, 40, 304, 40, 1);
  EXPECT_FLOAT_EQ(msizefactor(100.0f), 0.1f);
}

TEST_F(LayoutVarsTest, DesignsMeasureTheirOutline) {
  // A design without layers measures 0 for every code.
  for (int code = kMeasureWidth; code <= kMeasureSize40; ++code)
    EXPECT_FLOAT_EQ(layoutmeasure(&doc_, code), 0.0f) << code;
  EXPECT_TRUE(msgok());
  // A cut rectangle of 100 by 60 with a gap of 0.1: the outline closes it.
  line(root(), 100, 0, 0, 49.95f, 0);
  line(root(), 200, 50.05f, 0, 100, 0);
  line(root(), 300, 100, 0, 100, 60);
  line(root(), 400, 100, 60, 0, 60);
  line(root(), 500, 0, 60, 0, 0);
  EXPECT_FLOAT_EQ(real("#MANSIZEX"), 100.0f) << failed_;
  EXPECT_FLOAT_EQ(real("#MANSIZEY"), 60.0f);
  EXPECT_FLOAT_EQ(real("#MSIZE"), 100.0f);
  // A measure reads the design's grain by name; the statement that asked for
  // it is still in the command buffer afterwards, where its undo record
  // takes its text from.
  const std::string statement = "distance END(1) START(2) SWIDTH 0.01980*#MSIZE";
  std::memcpy(gwork->cmdtext, statement.data(), statement.size());
  gwork->cmdtextlen = static_cast<int16_t>(statement.size());
  pvreal(PV_MSIZE);
  float v = 0.0f;
  ASSERT_TRUE(popreal(&v));
  EXPECT_FLOAT_EQ(v, 100.0f);
  EXPECT_EQ(std::string(gwork->cmdtext, static_cast<size_t>(gwork->cmdtextlen)), statement);
}

TEST_F(LayoutVarsTest, CutsThatEncloseNothingMeasureNothing) {
  line(root(), 100, 0, 0, 50, 0);
  line(root(), 200, 50, 0, 50, 30);
  for (int code = kMeasureWidth; code <= kMeasureSize40; ++code) {
    EXPECT_FLOAT_EQ(layoutmeasure(&doc_, code), 0.0f) << code;
    EXPECT_TRUE(msgok()) << code;
  }
  // An expression that asks goes on with 0.
  EXPECT_FLOAT_EQ(real("#MSIZE+#MANSIZEX"), 0.0f) << failed_;
}

TEST_F(LayoutVarsTest, WindowsCountAsHolesAndApertures) {
  // A cut blank of 100 by 60, a window of 20 by 10 and a smaller one of
  // 5 by 5 cut inside it, and a slit from the edge that encloses nothing.
  auto rect = [&](int first, float x0, float y0, float x1, float y1) {
    line(root(), first, x0, y0, x1, y0);
    line(root(), first + 100, x1, y0, x1, y1);
    line(root(), first + 200, x1, y1, x0, y1);
    line(root(), first + 300, x0, y1, x0, y0);
  };
  rect(100, 0, 0, 100, 60);
  rect(500, 10, 10, 30, 20);
  rect(900, 60, 40, 65, 45);
  line(root(), 1300, 100, 30, 80, 30);
  struct row {
    int code;
    float value;
  };
  const row rows[] = {
      {kMeasureArea, 6000.0f},
      {kMeasureAreaHoles, 6000.0f - 200.0f - 25.0f},
      {kMeasureWaste, 0.0f},
      {kMeasureWasteHoles, 225.0f / 6000.0f * 100.0f},
      {kMeasureApertureX, 20.0f},
      {kMeasureApertureY, 10.0f},
      {kMeasureWidth, 100.0f},
      {kMeasureMarker, 100.0f},
  };
  for (const row& r : rows) {
    EXPECT_NEAR(layoutmeasure(&doc_, r.code), r.value, 1e-3f * std::fmax(1.0f, r.value)) << r.code;
    EXPECT_TRUE(msgok()) << r.code;
  }
  // The measures leave the design as it was: its windows are still cut.
  zitemtree* n = nullptr;
  finditembynum(root(), 600, &n);
  ASSERT_TRUE(n != nullptr && n->item != nullptr);
  EXPECT_FLOAT_EQ(asline(n->item)->geom.startx, 30.0f);
}

TEST_F(LayoutVarsTest, RoundedOverallDimensionsGiveTheSizes) {
  line(root(), 100, 0, 0, 100, 0);
  line(root(), 200, 100, 0, 100, 60);
  line(root(), 300, 100, 60, 0, 60);
  line(root(), 400, 0, 60, 0, 0);
  // An overall dimension over the width that shows 101 (no decimals).
  zitem* item = nullptr;
  allocitem(&item, ITEM_DIM1);
  auto* d = static_cast<zdimitem*>(item);
  d->itemnum = 500;
  d->typecode = 20;
  d->pts.kind = ITEM_DIM1;
  d->pts.a = {0, -10};
  d->pts.b = {100, -10};
  d->pts.g = {0, -18};
  d->pts.h = {100, -18};
  d->pts.e1 = d->pts.e2 = 47;
  d->value = 101.4f;
  d->cell = ztextcell{2.0f, 0.0f, 0.0f, 50, -9, 4.0f, 2.0f};
  applydimformat(&doc_, 'D', 0, 0, d);
  additemnode(&doc_, d, root(), nullptr);
  const int16_t saved = coresettings->roundovdims;
  coresettings->roundovdims = 0;
  EXPECT_FLOAT_EQ(layoutmeasure(&doc_, kMeasureWidth), 100.0f);
  coresettings->roundovdims = 1;
  EXPECT_FLOAT_EQ(layoutmeasure(&doc_, kMeasureWidth), 101.0f);
  EXPECT_FLOAT_EQ(layoutmeasure(&doc_, kMeasureHeight), 60.0f);
  EXPECT_NEAR(layoutmeasure(&doc_, kMeasureWaste), (1.0f - 6000.0f / 6060.0f) * 100.0f, 1e-3f);
  coresettings->roundovdims = saved;
  EXPECT_TRUE(msgok());
}

TEST_F(LayoutVarsTest, LayerExtentsLessTheLaserAllowance) {
  zitemtree* strip = section(root(), "MSTRIP", 100);
  line(strip, 100, 0, 0, 8, 0);
  line(strip, 200, 0, 0, 0, 30);
  EXPECT_FLOAT_EQ(real("#UPPSIZEX"), 8.0f);
  definevarbyname(&doc_, "MSTRP.");
  setrealvarbyname(&doc_, "MSTRP.LASER", 1.0f);
  setrealvarbyname(&doc_, "MSTRP.EXPAND", 3.0f);
  EXPECT_FLOAT_EQ(real("#UPPSIZEY"), 24.0f);
  // Narrower than twice the allowance: the full width.
  setrealvarbyname(&doc_, "MSTRP.EXPAND", 5.0f);
  EXPECT_FLOAT_EQ(real("#UPPSIZEX"), 8.0f);
  EXPECT_FLOAT_EQ(real("#CBSIZEX"), 0.0f);
}

}  // namespace
