// The position marker, temporary points, marker sizes and the fixed
// manufacturing layers.
#include <cstring>
#include <string>

#include "../core/model/designfixture.h"
#include "korvid/plotqueue.h"
#include "korvid/screendraw.h"
#include "korvid/viewmarkers.h"

namespace {

class ViewMarkersTest : public DesignTest {
 protected:
  // The base fixture is set up first, because screen_ points into the state of its view.
  void SetUp() override {
    DesignTest::SetUp();
    screen_ = viewscreenstate(&view);
  }
  zscreenstate* screen_ = nullptr;
};

TEST_F(ViewMarkersTest, MarkerMovesOnlyWhenItsPositionChanges) {
  doc.displayed = 1;
  screen_->wnd.shown = 1;
  zviewmarker& m = screen_->marker;
  m.on = 1;
  m.newx = 5;
  m.newy = 6;
  m.newangle = 1;
  // The marker is drawn only with the document displayed, the window shown and the marker on. The
  // position drawn is then kept in the last fields, and the next call compares the new fields with
  // it.
  updateviewcursor();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(m.lastx, 5.0f);
  EXPECT_EQ(m.lastangle, 1.0f);
  clearmsg();
  updateviewcursor();
  EXPECT_TRUE(msgok()) << code();
  // Suspended, off, or on a document not shown: nothing.
  m.newx = 7;
  m.suspended = 1;
  updateviewcursor();
  m.suspended = 0;
  doc.displayed = 0;
  updateviewcursor();
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(m.lastx, 5.0f);
  // The marker follows the end of a line along its end direction.
  doc.displayed = 1;
  // The line runs from (0, 0) up to (0, 10), so the marker goes to its end with the angle pi / 2.
  zitem* l = line(0, 0, 0, 0, 10);
  setviewcursor(l);
  EXPECT_EQ(m.lastx, 0.0f);
  EXPECT_EQ(m.lasty, 10.0f);
  EXPECT_NEAR(m.lastangle, 1.5707964f, 1e-6);
  // The line was never added to the document, so the test frees it.
  idelitemlist_impl(&l);
  clearmsg();
}

TEST_F(ViewMarkersTest, FeedbackMarkersOnAPlotDevice) {
  screen_->wnd.plotdevice = 1;
  screen_->wnd.visxmin = 0;
  screen_->wnd.visxmax = 100;
  screen_->wnd.visymin = 0;
  screen_->wnd.visymax = 100;
  drawmarkerpair(1, 0, 0, 200, 200, 300, 300);  // outside the visible extent
  EXPECT_TRUE(msgok()) << code();
  // Feedback is refused on a plot device (the marker is drawn normally).
  drawmarkerpair(1, 0, 0, 10, 10, 300, 300);
  EXPECT_EQ(code(), "ADVERS");
  clearmsg();
  drawtempmarker(false, {10, 10});
  EXPECT_EQ(code(), "ADVERS");
  clearmsg();
  drawtempmarker(true, {10, 10});
  EXPECT_TRUE(msgok()) << code();
  clearmsg();
  // One temporary item: the erase flag is the feedback mode.
  const zcoord_tag at{10, 10};
  zdoc_tag* d = addtemppoint(2, &at);
  ASSERT_EQ(d, &doc);
  // A new point goes to the end of the temporary list, so the last item is the one just added.
  const zitem* point = doc.templist;
  while (point->next != nullptr) point = point->next;
  // The flag works the other way round from drawtempmarker: there false is refused, here true is.
  drawtempitem(true, point);
  EXPECT_EQ(code(), "ADVERS");
  clearmsg();
  drawtempitem(false, point);
  // Without an item nothing is reported, even in the mode that was refused above.
  drawtempitem(true, nullptr);
  EXPECT_TRUE(msgok()) << code();
  clearmsg();
}

TEST_F(ViewMarkersTest, MarkerSizeOfAView) {
  zwnddata_tag w{};
  EXPECT_FLOAT_EQ(igetmarkersize_impl(&w), 2.6f);
  w.shown = 1;
  w.plotdevice = 1;
  // On a plot device the size depends on the visible height: 150 + 50 = 200 gives 2.6, and 0 + 50
  // = 50 below gives 1.15.
  w.visymin = -50;
  w.visymax = 150;
  EXPECT_FLOAT_EQ(igetmarkersize_impl(&w), 2.6f);
  w.visymax = 0;
  EXPECT_FLOAT_EQ(igetmarkersize_impl(&w), 1.15f);
  // A shown window that is no plot device takes the width of a text cell, whatever its extent.
  w.plotdevice = 0;
  float cell = 0.0f;
  textcellwidth(&cell);
  EXPECT_FLOAT_EQ(igetmarkersize_impl(&w), cell);
}

TEST_F(ViewMarkersTest, TemporaryPointsStayWithTheDocument) {
  endtemppoints();
  EXPECT_EQ(doc.templist, nullptr);
  const zcoord_tag a{1, 2}, b{3, 4};
  EXPECT_EQ(addtemppoint(1, &a), &doc);
  EXPECT_EQ(doc.tempchanged, 1);
  addshowtemppoint(b);
  endtemppoints();
  ASSERT_NE(doc.templist, nullptr);
  const zlineitem* first = asline(doc.templist);
  const zlineitem* last = asline(doc.templist->next);
  // The number given to addtemppoint becomes the type code; addshowtemppoint stores 2.
  EXPECT_EQ(first->typecode, 1);
  EXPECT_EQ(last->typecode, 2);
  EXPECT_EQ(last->geom.startx, 3.0f);
  EXPECT_EQ(last->geom.endy, 4.0f);
  // A temporary point is kept as a line whose start and end are the same, hence its length of
  // zero.
  EXPECT_EQ(last->geom.length, 0.0f);
  EXPECT_EQ(last->pointage, 32767);
  setcurdoc(nullptr);
  // Points belong to the current document, so without one nothing is stored and null comes back.
  EXPECT_EQ(addtemppoint(1, &a), nullptr);
  setcurdoc(&doc);
}

TEST_F(ViewMarkersTest, FixedManufacturingLayers) {
  EXPECT_EQ(igetNumFixedMfgLayers_impl(), 22);
  EXPECT_STREQ(igetMfgLayerSecName_impl(0), "L1");
  EXPECT_STREQ(igetMfgLayerSecName_impl(21), "COUNTER");
  // Valid indices are 0 to 21; one past the end and a negative index both give null.
  EXPECT_EQ(igetMfgLayerSecName_impl(22), nullptr);
  EXPECT_EQ(igetMfgLayerSecName_impl(-1), nullptr);
}

TEST_F(ViewMarkersTest, PaintExtentFromThePixelSize) {
  screen_->wnd.width = 100;
  screen_->wnd.height = 50;
  setpaintmargins();
  // The extent is the pixel size times 0.29: 100 * 0.29 = 29 and 50 * 0.29 = 14.5, starting from
  // zero.
  EXPECT_FLOAT_EQ(screen_->paintextent.xmax, 29.0f);
  EXPECT_FLOAT_EQ(screen_->paintextent.ymax, 14.5f);
  EXPECT_FLOAT_EQ(screen_->paintextent.xmin, 0.0f);
}

}  // namespace
