/*
 * Exercises the graphic window's coordinate conversions and drawers with no window on a screen. A
 * bare window object supplies a size and a view structure, and the tests call its conversions or
 * hand its drawers items built by hand. The drawers write to in-memory device contexts; some of
 * these record the calls they receive and pass them on, so a test can check both which primitive
 * was chosen and which pixels came out. World y runs up while device y runs down, and with the
 * initial view one pixel is 0.29 world units, which is why many sizes are written as pixels times
 * 0.29.
 */
#include "app/gwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/model/item.h"
#include "core/model/view.h"
#include "platform/base/rasterdc.h"

namespace {

// A window without a screen: the conversions and the drawers work on its
// window data alone.
class TestWnd : public CGWnd {
 public:
  TestWnd(int width, int height) { SetWindowSize(width, height); }
  ~TestWnd() override { freeview(&view_); }
  CKMView* GetView() override { return nullptr; }
  CCadView* GetCadView() override { return nullptr; }
  qb::desk::Window* GetWindow() override { return nullptr; }
  zdoc_tag* GetZDoc() override { return nullptr; }
  zview_tag* GetZView() override { return &view_; }
  bool IsCloseUp() override { return false; }
  // Opens the protected window data, so a test can set the transform directly or see whether a
  // device was left in it.
  zwnddata_tag& data() { return wnddata_; }

 private:
  // Filled by the lambda before the constructor body calls SetWindowSize. The destructor body
  // hands it to freeview while the member still exists.
  zview_tag view_ = [] {
    zview_tag v{};
    iinitview_impl(&v);
    return v;
  }();
};

// Notes every poly-draw batch before drawing it.
class CountingDC : public qb::RasterDC {
 public:
  CountingDC() : RasterDC(200, 200) {}
  // Copies the points and kinds, since both arrays belong to the caller, then lets the base class
  // draw so that pixel checks still work.
  void polydraw(const qb::dcpoint* points, const uint8_t* kinds, int count) override {
    batches.emplace_back(points, points + count);
    batchkinds.emplace_back(kinds, kinds + count);
    RasterDC::polydraw(points, kinds, count);
  }
  std::vector<std::vector<qb::dcpoint>> batches;
  std::vector<std::vector<uint8_t>> batchkinds;
};

// Gives a heap item that the calling test links through next and deletes itself; the drawers do
// not take it over.
zlineitem* line(float x1, float y1, float x2, float y2) {
  auto* l = new zlineitem{};
  l->type = 1;
  // The value -1 keeps this a straight line; the arcs in these tests carry a positive radius, a
  // centre and a sweep instead.
  l->geom.radius = -1;
  l->geom.startx = x1;
  l->geom.starty = y1;
  l->geom.endx = x2;
  l->geom.endy = y2;
  return l;
}

// World 2.32 is 2.32 / 0.29 = 8 pixels. In a window 400 high, world y 0 is device y 400 and world
// y 2.32 is 400 - 8 = 392.
TEST(GraphicWindow, WorldAndDeviceMeetAtPlotUnits) {
  TestWnd w(300, 400);
  CCoord d = w.WorldToDevice(CCoord(2.32f, 0));
  EXPECT_FLOAT_EQ(d.x, 8);
  EXPECT_FLOAT_EQ(d.y, 400);
  d = w.WorldToDevice(CCoord(0, 2.32f));
  EXPECT_FLOAT_EQ(d.x, 0);
  EXPECT_FLOAT_EQ(d.y, 392);
  const CCoord back = w.DeviceToWorld(CCoord(8, 400));
  EXPECT_NEAR(back.x, 2.32f, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
  qb::winrect r = w.WorldToDeviceRect(CFRect(0, 2.32f, 2.32f, 0));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 392);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 400);
  // 2.9 / 0.29 is just above 10 in single precision: the right edge rounds up.
  r = w.WorldToDeviceRect(CFRect(0, 2.32f, 2.9f, 0));
  EXPECT_EQ(r.right, 11);
  // The 2 in the transform doubles lengths: 2.32 gives 16 pixels instead of 8. With the other
  // values set as well, the trip from device to world and back proves that the two double versions
  // invert the whole transform, not just the scale.
  w.data().transform = ztransform_tag{0, 0, 2, 7, -3, 5};
  EXPECT_FLOAT_EQ(w.WorldToDeviceLength(2.32), 16);
  double x = 0, y = 0;
  w.DeviceToWorldD(16, 400, &x, &y);
  double dx = 0, dy = 0;
  w.WorldToDeviceD(x, y, &dx, &dy);
  EXPECT_NEAR(dx, 16, 1e-9);
  EXPECT_NEAR(dy, 400, 1e-9);
}

// The count rises with both radius and sweep: a quarter turn takes 3 pieces at radius 10 and 6 at
// radius 100. A zero radius with a tiny sweep still gives 1, so a caller can divide by the result.
TEST(GraphicWindow, ArcSegmentsGrowWithRadiusAndSweep) {
  struct {
    int radius;
    float sweep;
    int segments;
  } cases[] = {{10, 1.5707964f, 3}, {100, 1.5707964f, 6}, {300, 6.2831855f, 39}, {0, 0.001f, 1}};
  for (const auto& c : cases) EXPECT_EQ(CGWnd::ArcSegments(c.radius, c.sweep), c.segments) << c.radius;
}

// Counts the device's own arcs.
class ArcDC : public qb::RasterDC {
 public:
  ArcDC() : RasterDC(800, 800) {}
  // Records the call and then draws it, so one test can check the arguments as well as the pixel
  // on the circle.
  void anglearc(int32_t x, int32_t y, int32_t radius, float start, float sweep) override {
    arcs.push_back({x, y, radius, start, sweep});
    RasterDC::anglearc(x, y, radius, start, sweep);
  }
  struct call {
    int32_t x, y, radius;
    float start, sweep;
  };
  std::vector<call> arcs;
};

TEST(GraphicWindow, LargeArcsAreTheDevicesSmallOnesSegments) {
  TestWnd w(800, 800);
  zlineitem circle{};
  circle.type = 1;
  // A radius of 300 pixels about device (400, 400): the world centre lies 400 pixels above the
  // bottom of an 800 pixel window, so the flip leaves y at 400.
  const float r = 300 * 0.29f, cx = 400 * 0.29f, cy = 400 * 0.29f;
  circle.geom.radius = r;
  circle.geom.centrex = cx;
  circle.geom.centrey = cy;
  circle.geom.startx = circle.geom.endx = cx + r;
  circle.geom.starty = circle.geom.endy = cy;
  circle.geom.sweep = 6.2831855f;
  ArcDC dc;
  w.DrawHints(&dc, &circle, false);
  ASSERT_EQ(dc.arcs.size(), 1u);
  EXPECT_EQ(dc.arcs[0].radius, 300);
  // Items hold their sweep in radians while the device takes degrees, so 2 pi must arrive as 360.
  EXPECT_NEAR(dc.arcs[0].sweep, 360.0f, 0.01f);
  // The topmost point of the circle is 300 pixels above the centre, at y 400 - 300 = 100.
  EXPECT_EQ(dc.getpixel(400, 100), qb::rgbcolor(0, 0, 0));
  // The same centre with a radius of 10 pixels and a quarter sweep. The end point has to move
  // along with the radius and sweep, as the item stores both ends besides the angle.
  zlineitem small = circle;
  small.geom.radius = 10 * 0.29f;
  small.geom.startx = cx + small.geom.radius;
  small.geom.endx = cx;
  small.geom.endy = cy + small.geom.radius;
  small.geom.sweep = 1.5707964f;
  ArcDC dc2;
  w.DrawHints(&dc2, &small, false);
  EXPECT_TRUE(dc2.arcs.empty());
}

TEST(GraphicWindow, HugeArcsAreDrawnBetweenTheirCrossingsWithTheWindow) {
  // A circle of 10,000 pixels whose top dips 300 pixels into an 800 x 600
  // window: one straight piece between the crossings with the sides.
  TestWnd w(800, 600);
  zlineitem circle{};
  circle.type = 1;
  // The centre is at device y 600 + 9700 = 10300, so the top of the circle is at 10300 - 10000 =
  // 300, inside the window.
  const float r = 10000 * 0.29f, cx = 400 * 0.29f, cy = (600 - 10300) * 0.29f;
  circle.geom.radius = r;
  circle.geom.centrex = cx;
  circle.geom.centrey = cy;
  circle.geom.startx = circle.geom.endx = cx + r;
  circle.geom.starty = circle.geom.endy = cy;
  circle.geom.sweep = 6.2831855f;
  CountingDC dc;
  w.DrawHints(&dc, &circle, false);
  ASSERT_EQ(dc.batches.size(), 1u);
  ASSERT_EQ(dc.batches[0].size(), 2u);
  // Sorted because the test does not fix in which direction the piece is drawn.
  std::vector<int> xs{dc.batches[0][0].x, dc.batches[0][1].x};
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int>{0, 800}));
  // At the sides the circle is 400 pixels from its centre line and has dropped by about 400 * 400
  // / (2 * 10000) = 8 pixels from its top at 300, hence 308.
  for (const qb::dcpoint& p : dc.batches[0]) EXPECT_NEAR(p.y, 308, 1);
  // The lower half of the same circle never enters the window.
  zlineitem lower = circle;
  // Starting at the left end and turning half round anticlockwise in the world, the arc passes
  // below its centre, far under the window.
  lower.geom.startx = cx - r;
  lower.geom.sweep = 3.1415927f;
  CountingDC none;
  w.DrawHints(&none, &lower, false);
  EXPECT_TRUE(none.batches.empty());
  // A circle round the whole window crosses nothing and draws nothing.
  zlineitem around = circle;
  // With the centre moved to the middle of the window, the corners are 500 pixels away, well
  // inside the radius of 10000.
  around.geom.centrey = 300 * 0.29f;
  around.geom.starty = around.geom.endy = around.geom.centrey;
  CountingDC empty;
  w.DrawHints(&empty, &around, false);
  EXPECT_TRUE(empty.batches.empty());
}

TEST(GraphicWindow, BentArrowsAreTheDevicesArcs) {
  class ArcCallDC : public CountingDC {
   public:
    // Keeps just the start and end points; the bounding box in the first four arguments is passed
    // on but not recorded.
    void arc(int32_t l, int32_t t, int32_t r, int32_t b, int32_t xs, int32_t ys, int32_t xe, int32_t ye) override {
      ends.push_back({xs, ys, xe, ye});
      CountingDC::arc(l, t, r, b, xs, ys, xe, ye);
    }
    std::vector<std::vector<int32_t>> ends;
  };
  TestWnd w(200, 200);
  // Zeroed, so sweep is 0 at first and the arrow is drawn straight through the poly-draw batch.
  // The loop below sets a bend, and the same ends then go to the device's arc with no batch at
  // all.
  zarrowitem arrow{};
  arrow.type = 4;
  arrow.start = {10 * 0.29f, 100 * 0.29f};
  arrow.end = {110 * 0.29f, 100 * 0.29f};
  ArcCallDC straight;
  w.DrawHints(&straight, &arrow, false);
  EXPECT_TRUE(straight.ends.empty());
  ASSERT_EQ(straight.batches.size(), 1u);
  for (const float bend : {1.0f, -1.0f}) {
    arrow.sweep = bend;
    ArcCallDC bent;
    w.DrawHints(&bent, &arrow, false);
    ASSERT_EQ(bent.ends.size(), 1u) << bend;
    // From the first end to the second for a positive bend.
    EXPECT_EQ(bent.ends[0][0], bend > 0 ? 10 : 110) << bend;
    // For a negative bend the two ends are swapped: the call runs from x 110 back to x 10.
    EXPECT_EQ(bent.ends[0][2], bend > 0 ? 110 : 10) << bend;
    EXPECT_TRUE(bent.batches.empty()) << bend;
  }
}

TEST(GraphicWindow, LongRunsSplitIntoBatchesWithoutAGap) {
  CountingDC dc;
  CGWnd::PolyMoveTo(&dc, 0, 0);
  // One move and 4000 lines make 4001 points, more than one batch takes. The zigzag between x 0
  // and 100 means a lost or repeated point would show as a break in the shape.
  for (int k = 1; k <= 4000; ++k) CGWnd::PolyLineTo(&dc, k % 2 == 0 ? 0 : 100, k);
  // The last points are still waiting in the buffer; without the flush the second batch would not
  // reach the device.
  CGWnd::FlushPolyDraw(&dc);
  ASSERT_EQ(dc.batches.size(), 2u);
  const qb::dcpoint last = dc.batches[0].back();
  // The second batch must open with a move to where the first one stopped, or its first line would
  // start from an undefined place. That repeated point is the extra 1 in the total of 4002.
  EXPECT_EQ(dc.batchkinds[1][0], qb::kPointMoveTo);
  EXPECT_EQ(dc.batches[1][0].x, last.x);
  EXPECT_EQ(dc.batches[1][0].y, last.y);
  EXPECT_EQ(dc.batches[0].size() + dc.batches[1].size(), 4001u + 1u);
}

TEST(GraphicWindow, ConnectedLinesDrawnContinuouslyAreOnePath) {
  TestWnd w(200, 200);
  zlineitem* a = line(0, 0, 10, 0);
  zlineitem* b = line(10, 0, 10, 10);
  zlineitem* c = line(10, 10, 0, 10);
  a->next = b;
  b->next = c;
  CountingDC dc;
  // Three lines meeting end to end need one move and three line points, 4 in all; with a move for
  // every line it would be 6.
  w.DrawHints(&dc, a, true);
  ASSERT_EQ(dc.batches.size(), 1u);
  int moves = 0;
  for (uint8_t k : dc.batchkinds[0]) moves += k == qb::kPointMoveTo;
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(dc.batches[0].size(), 4u);
  CountingDC apart;
  w.DrawHints(&apart, a, false);
  // Joined ends need no new move even when not continuous.
  EXPECT_EQ(apart.batches[0].size(), 4u);
  delete a;
  delete b;
  delete c;
}

TEST(GraphicWindow, ConstructionLinesStayInsideTheWindow) {
  for (float angle : {0.7853982f, 2.0f, 0.3f, 1.5707964f, 0.0f}) {
    int x1, y1, x2, y2;
    // The bounds come as bottom, then right: 150 is the height and 200 the width, so x is checked
    // against 200 and y against 150.
    CGWnd::ClipLineToRect(angle, CCoord(50, 60), 150, 200, &x1, &y1, &x2, &y2);
    for (int x : {x1, x2}) {
      EXPECT_GE(x, 0) << angle;
      EXPECT_LE(x, 200) << angle;
    }
    for (int y : {y1, y2}) {
      EXPECT_GE(y, 0) << angle;
      EXPECT_LE(y, 150) << angle;
    }
    // The clipped line must keep some length; ends that fell on one point would pass the range
    // checks above.
    EXPECT_TRUE(x1 != x2 || y1 != y2) << angle;
  }
}

// Angles are measured on the screen (y down), so a positive slope runs down to the right.
TEST(GraphicWindow, ConstructionLinesAreClippedAlongTheirScreenDirection) {
  // The ends are compared in order, not just as a pair. For 45 degrees through (50, 60), y - x
  // stays 10, giving (0, 10) on the left and (140, 150) at the bottom. For 135 degrees x + y stays
  // 110, giving (110, 0) first and (0, 110) second.
  struct Case {
    float angle;
    int x1, y1, x2, y2;
  } cases[] = {
      {0.7853982f, 0, 10, 140, 150},   // down-right: meets the left side and the bottom
      {2.3561945f, 110, 0, 0, 110},    // down-left: meets the top and the left side
      {6.2831855f, 0, 60, 200, 60},    // a full turn is horizontal
      {4.712389f, 50, 0, 50, 150},     // vertical
  };
  for (const Case& c : cases) {
    int x1, y1, x2, y2;
    CGWnd::ClipLineToRect(c.angle, CCoord(50, 60), 150, 200, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(x1, c.x1, 1) << c.angle;
    EXPECT_NEAR(y1, c.y1, 1) << c.angle;
    EXPECT_NEAR(x2, c.x2, 1) << c.angle;
    EXPECT_NEAR(y2, c.y2, 1) << c.angle;
  }
}

TEST(GraphicWindow, AConstructionLineRisingInTheWorldRisesOnTheScreen) {
  class SegmentDC : public qb::RasterDC {
   public:
    SegmentDC() : RasterDC(200, 200) {}
    void moveto(int32_t x, int32_t y) override {
      from = {x, y};
      RasterDC::moveto(x, y);
    }
    void lineto(int32_t x, int32_t y) override {
      to = {x, y};
      RasterDC::lineto(x, y);
    }
    std::pair<int, int> from{-1, -1}, to{-1, -1};
  };
  TestWnd w(200, 200);
  auto* c = new zconitem{};
  c->type = 9;
  c->kind = 0;
  // Taken back from device coordinates, so the line goes through pixel (100, 100) whatever the
  // world scale is.
  const CCoord base = w.DeviceToWorld(CCoord(100, 100));
  c->point.x = base.x;
  c->point.y = base.y;
  c->vector.x = 1;
  c->vector.y = 1;
  SegmentDC dc;
  w.DrawHints(&dc, c, false);
  // Through (100, 100) at 45 degrees upwards: from the bottom-left corner to the top-right one.
  const int lowx = std::min(dc.from.first, dc.to.first);
  // Picks the y that belongs to the leftmost end, as either end may be drawn first. Were the
  // world's upward direction not flipped, this y would come out near 0 instead of 200.
  const int lowxy = lowx == dc.from.first ? dc.from.second : dc.to.second;
  EXPECT_NEAR(lowx, 0, 1);
  EXPECT_NEAR(lowxy, 200, 1);
  EXPECT_NEAR(std::max(dc.from.first, dc.to.first), 200, 1);
  delete c;
}

TEST(GraphicWindow, AnUnboundViewPaintsNothing) {
  TestWnd w(100, 100);
  qb::RasterDC dc(100, 100);
  w.Paint(&dc);
  EXPECT_EQ(w.LastPaintResult(), 0);
  // The device is a local of the caller, so a pointer to it must not stay in the window data after
  // Paint returns.
  EXPECT_EQ(w.data().dc, nullptr);
  EXPECT_EQ(dc.getpixel(50, 50), qb::rgbcolor(255, 255, 255));
}

}  // namespace

#include <QImage>
#include <array>

#include "core/lang/longstr.h"
#include "core/model/itemlist.h"
#include "platform/qt/qtdc.h"

namespace {

// Counts the device's own Bezier curves.
class BezierDC : public CountingDC {
 public:
  // The three points passed here are the two control points and the end; the start is the device's
  // current position.
  void polybezierto(const qb::dcpoint* points, int count) override {
    curves.emplace_back(points, points + count);
    CountingDC::polybezierto(points, count);
  }
  std::vector<std::vector<qb::dcpoint>> curves;
};

TEST(GraphicWindow, BeziersTakeTheCoresSegmentCount) {
  TestWnd w(200, 200);
  // Identity transform: within 0.14 of the curve. Spread 4 + 5 + 4 = 13
  // gives 1 + int(0.5 sqrt(13 / 0.14)) = 5 segments; a hundred times the
  // size, 49, is the device's own curve.
  for (float scale : {1.0f, 100.0f}) {
    zbezieritem b{};
    b.type = ITEM_BEZIER;
    const zcoord_tag p[4] = {{0, 0}, {0, 4 * scale}, {10 * scale, 4 * scale}, {10 * scale, 0}};
    std::copy(p, p + 4, b.p);
    BezierDC dc;
    w.DrawHints(&dc, &b, false);
    if (scale == 1.0f) {
      ASSERT_EQ(dc.batches.size(), 1u);
      // Five segments are one move and five line points.
      EXPECT_EQ(dc.batches[0].size(), 6u);
      EXPECT_TRUE(dc.curves.empty());
    } else {
      ASSERT_EQ(dc.curves.size(), 1u);
      // World x 1000 is 1000 / 0.29, about 3448 pixels, far outside the window: the curve goes to
      // the device with its true end, not one cut to the window.
      const CCoord end = w.WorldToDevice(CCoord(1000, 0));
      EXPECT_EQ(dc.curves[0][2].x, static_cast<int>(std::lround(end.x)));
      EXPECT_TRUE(dc.batches.empty());
    }
  }
}

TEST(GraphicWindow, TextsAmongLinesAreInvertedAndComeBack) {
  TestWnd w(200, 200);
  zitem* text = nullptr;
  allocitem(&text, ITEM_TEXT);
  auto* t = static_cast<ztextitem*>(text);
  t->next = nullptr;
  t->cell = ztextcell{8, 0, 0, 10, 20, 30, 8};
  t->widthscale = 1;
  t->text = nullptr;
  makelongstr("AB", 2, &t->text);
  zlineitem* a = line(0, 5, 50, 5);
  zlineitem* b = line(0, 50, 50, 50);
  a->next = text;
  text->next = b;
  qb::desk::QtDC dc(200, 200);
  // A deep copy, so later drawing into the device cannot change the picture kept for comparison.
  const QImage before = dc.image().copy();
  w.DrawItemsWithText(&dc, a);
  const QImage once = dc.image().copy();
  EXPECT_NE(once, before);
  // Both lines are drawn, in the pen's black.
  for (float y : {5.0f, 50.0f}) {
    const qb::winpoint p = w.WorldToDevice(CCoord(25, y)).ToPoint();
    EXPECT_EQ(dc.getpixel(p.x, p.y), 0u) << y;
  }
  // Drawn again, the text goes: only the lines differ from the blank picture.
  w.DrawItemsWithText(&dc, a);
  qb::desk::QtDC lines(200, 200);
  // Takes the text out of the chain, so the reference picture holds the two lines alone. Equality
  // shows that the second pass undid the text but left the lines, which are drawn plainly rather
  // than inverted.
  a->next = b;
  w.DrawHints(&lines, a, false);
  EXPECT_EQ(dc.image(), lines.image());
  // A window without a document has no strokes for a text: nothing drawn.
  text->next = nullptr;
  qb::desk::QtDC blank(200, 200);
  w.DrawHints(&blank, text, false);
  EXPECT_EQ(blank.image(), qb::desk::QtDC(200, 200).image());
  // The text was cut off from b above, so this frees the text and its string but not b, which is
  // deleted on its own below.
  idelitemlist_impl(&text);
  delete a;
  delete b;
}

TEST(GraphicWindow, OverlayListsInTheirColours) {
  TestWnd w(200, 200);
  zlineitem* a = line(10, 10, 40, 10);
  a->geom.length = 30;
  a->typecode = 1;
  const CCoord points[2] = {CCoord(20, 30), CCoord(30, 30)};
  CPointSetNode set{qb::rgbcolor(0, 255, 0), 2, points, nullptr};
  CPenListNode pens{qb::rgbcolor(255, 0, 0), a, nullptr, 3};
  CCircleListNode circles{qb::rgbcolor(0, 0, 255), a, nullptr};
  qb::RasterDC dc(200, 200);
  w.DrawPenLists(&dc, &pens);
  w.DrawPointSets(&dc, &set);
  w.DrawCircleLists(&dc, &circles);
  const auto count = [&](qb::colorref c) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) n += dc.getpixel(x, y) == c;
    return n;
  };
  EXPECT_GT(count(qb::rgbcolor(255, 0, 0)), 0);
  // Two points leaving more than 20 green pixels means they are drawn as marks, not as single
  // pixels.
  EXPECT_GT(count(qb::rgbcolor(0, 255, 0)), 20);
  // The device's pen is its own again.
  EXPECT_EQ(dc.pen().color, 0u);
  // Filled outlines: an outline list (section item of code 10, then lines)
  // fills in blue; lines alone are outlined.
  zitem* square = nullptr;
  // Each edge is put in front of the last, so the list runs round the square backwards; neighbours
  // in the list still share a corner.
  for (const auto& e : {std::array<float, 4>{10, 10, 40, 10}, {40, 10, 40, 40}, {40, 40, 10, 40},
                        {10, 40, 10, 10}}) {
    zlineitem* l = line(e[0], e[1], e[2], e[3]);
    l->next = square;
    square = l;
  }
  auto* head = new zsectionitem{};
  head->type = ITEM_SECTION;
  head->next = square;
  head->typecode = 10;
  qb::RasterDC fill(200, 200);
  w.DrawFillList(&fill, head);
  const CCoord mid = w.WorldToDevice(CCoord(25, 25));
  // A colour value keeps blue in its high byte, so 0xFF0000 is blue here and not red.
  EXPECT_EQ(fill.getpixel(static_cast<int>(mid.x), static_cast<int>(mid.y)), 0xFF0000u);
  qb::RasterDC outline(200, 200);
  // The same four lines without the section head in front: the centre, 15 units from each side,
  // stays white.
  w.DrawFillList(&outline, square);
  EXPECT_EQ(outline.getpixel(static_cast<int>(mid.x), static_cast<int>(mid.y)), qb::rgbcolor(255, 255, 255));
  delete head;
  while (square != nullptr) {
    // The next pointer is read before its item goes, and the cast makes delete see the type the
    // item was created as.
    zitem* n = square->next;
    delete static_cast<zlineitem*>(square);
    square = n;
  }
  delete a;
}

}  // namespace
