// The measure tool: values of lines, arcs, vectors and bridges, and the
// tool hovering, pinning and switching modes in a design view.
#include <QFontMetrics>
#include <QImage>
#include <QString>
#include <QWidget>
#include <cmath>
#include <memory>

#include "core/mfg/bridgedata.h"
#include "defaults/catalogue/catalogtables.h"
#include "tests/tools/toolsfixture.h"
#include "tools/measuretool.h"
#include "ui/common/util/formatting.h"

namespace {

TEST(MeasureValues, LinesVectorsAndWidths) {
  const MeasureRows up = MeasureLine(CCoord(0, 0), CCoord(10, 10), 1.0f);
  EXPECT_EQ(up.kind, 0);
  EXPECT_EQ(up.values[0], FormatValue(45.0f, 68, 2));
  EXPECT_EQ(up.values[1], FormatLengthForUnits(10.0f * std::sqrt(2.0f), -1));
  EXPECT_EQ(up.values[2], FormatLengthForUnits(10.0f, -1));
  EXPECT_EQ(up.values[3], FormatLengthForUnits(10.0f, -1));
  EXPECT_TRUE(up.values[4].empty());
  // Right to left: between 180 and 360 degrees, X negative.
  const MeasureRows back = MeasureLine(CCoord(10, 10), CCoord(0, 5), 1.0f);
  const float angle = std::stof(back.values[0]);
  EXPECT_GT(angle, 180.0f);
  EXPECT_LT(angle, 360.0f);
  EXPECT_EQ(back.values[2], FormatLengthForUnits(-10.0f, -1));
  // Inch designs: lengths divided by 25.4.
  const MeasureRows inch = MeasureLine(CCoord(0, 0), CCoord(25.4f, 0), 25.4f);
  EXPECT_EQ(inch.values[1], FormatLengthForUnits(1.0f, -1));
  // Two picks on one point: the point itself from the origin.
  const MeasureRows point = MeasureVector(CCoord(3, 4), CCoord(3.001f, 4.002f), 1.0f);
  EXPECT_EQ(point.kind, 4);
  EXPECT_EQ(point.values[1], FormatLengthForUnits(std::hypot(3.001f, 4.002f), -1));
  EXPECT_EQ(MeasureTitle(point.kind), " 点");
  EXPECT_EQ(MeasureVector(CCoord(0, 0), CCoord(3, 4), 1.0f).kind, 5);
  EXPECT_EQ(MeasureCaption(0, 1), "起始角度");
  EXPECT_EQ(MeasureCaption(0, 3), "半径");

  const auto groups = GroupWidths({3.0f, 3.0f, 6.0f, 3.0f}, 1.0f);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first, FormatLengthForUnits(3.0f, -1));
  EXPECT_EQ(groups[0].second, "x3");
  EXPECT_EQ(groups[1].first, FormatLengthForUnits(6.0f, -1));
  EXPECT_EQ(groups[1].second, "");
  EXPECT_EQ(BridgeWidthText(25.4f, 25.4f), FormatLengthForUnits(1.0f, -1));
  EXPECT_EQ(BridgeWidthText(3.0f, 1.0f), FormatLengthForUnits(3.0f, -1));
}

// The bridge lists: single widths grouped; a crease's end nicks that reach
// over its ends listed apart as its returns; common widths counted.
TEST(MeasureValues, BridgeListsAndCreaseReturns) {
  using rows = std::vector<std::pair<std::string, std::string>>;
  auto w = [](float v) { return FormatLengthForUnits(v, -1); };
  auto b = std::make_unique<zbridgedata>();
  b->count = 3;
  b->varying = 1;
  b->widths[0] = 3.0f, b->widths[1] = 6.0f, b->widths[2] = 3.0f;
  b->nickcount = 3;
  // Over the start, in the middle, over the end of a line 100 long.
  b->nickwidths[0] = 4.0f, b->nickcentres[0] = 1.0f;
  b->nickwidths[1] = 2.0f, b->nickcentres[1] = 50.0f;
  b->nickwidths[2] = 4.0f, b->nickcentres[2] = 99.0f;
  EXPECT_EQ(BridgeRows(*b, true, 100.0f, 1.0f),
            (rows{{"桥宽:", w(3) + "    x2"}, {"桥宽:", w(6) + "    "}, {"Nick width:", w(2) + "    "},
                  {"折线切割返回", w(4)}, {"折线切割返回", w(4)}}));
  EXPECT_EQ(BridgeRows(*b, false, 100.0f, 1.0f),
            (rows{{"桥宽:", w(3) + "    x2"}, {"桥宽:", w(6) + "    "}, {"Nick width:", w(4) + "    x2"},
                  {"Nick width:", w(2) + "    "}}));
  // The middle nick alone does not reach an end.
  b->nickcentres[0] = 10.0f, b->nickcentres[2] = 90.0f;
  EXPECT_EQ(BridgeRows(*b, true, 100.0f, 1.0f).size(), 4u);
  b->varying = 0;
  b->count = 2, b->width = 5.0f;
  b->nickcount = 1, b->nickwidth = 2.0f;
  EXPECT_EQ(BridgeRows(*b, true, 100.0f, 1.0f), (rows{{"桥宽:", w(5) + "    x2"}, {"Nick width:", w(2) + "    "}}));
  b->count = 0, b->nickcount = 0;
  EXPECT_TRUE(BridgeRows(*b, false, 100.0f, 1.0f).empty());
}

TEST(MeasureValues, TheSubtypeIsNamedByTheSecondTableFirst) {
  CSubtypeCatalog one{nullptr, ""}, two{nullptr, ""};
  auto* o = static_cast<CSubtypeItem*>(one.CreateRow("Subtypes"));
  o->AddSubtype("SubtypeNum0", 5, "Five");
  o->AddSubtype("SubtypeNum1", 12, "Twelve");
  one.Add(o);
  auto* t = static_cast<CSubtypeItem*>(two.CreateRow("Subtypes"));
  t->AddSubtype("SubtypeNum0", 12, "Mine");
  two.Add(t);
  EXPECT_EQ(SubtypeText(12, &two, &one), "12   Mine");
  EXPECT_EQ(SubtypeText(5, &two, &one), "5   Five");
  EXPECT_EQ(SubtypeText(5, &two, nullptr), "5");
  EXPECT_EQ(SubtypeText(7, &two, &one), "7");
}

TEST(MeasureBox, BesideTheCursorOrOnTheOtherSide) {
  const qb::winrect client{0, 0, 800, 600};
  struct Case {
    int x, y;
    qb::winrect box;
  } cases[] = {
      {100, 100, {110, 110, 230, 170}},   // right of and below
      {750, 100, {620, 110, 740, 170}},   // too far right: to the left
      {100, 580, {110, 510, 230, 570}},   // too low: above
      {750, 580, {620, 510, 740, 570}},   // the corner: both
  };
  for (const Case& c : cases) {
    const qb::winrect r = MeasureBoxPlace(c.x, c.y, 120, 60, client);
    EXPECT_EQ(r.left, c.box.left) << c.x << "," << c.y;
    EXPECT_EQ(r.right, c.box.right) << c.x << "," << c.y;
    EXPECT_EQ(r.top, c.box.top) << c.x << "," << c.y;
    EXPECT_EQ(r.bottom, c.box.bottom) << c.x << "," << c.y;
  }
  // The band through the box leaves the part inside out.
  const qb::winrect box{100, 100, 200, 150};
  auto pieces = BandAroundBox(CCoord(0, 125), CCoord(300, 125), box);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FLOAT_EQ(pieces[0].second.x, 100.0f);
  EXPECT_FLOAT_EQ(pieces[1].first.x, 300.0f);
  EXPECT_FLOAT_EQ(pieces[1].second.x, 200.0f);
  // Past it, or with no box, the whole band.
  EXPECT_EQ(BandAroundBox(CCoord(0, 0), CCoord(300, 50), box).size(), 1u);
  EXPECT_EQ(BandAroundBox(CCoord(0, 125), CCoord(300, 125), qb::winrect{}).size(), 1u);
}

TEST(MeasureBox, PinnedWindowsStayInsideTheMainWindowOrOnTheDesktop) {
  const qb::winrect main{100, 100, 900, 700}, desktop{0, 0, 1000, 800};
  struct Case {
    qb::winpoint anchor;
    bool owned;
    qb::winpoint at;
  } cases[] = {
      {{200, 200}, true, {205, 205}},
      {{850, 200}, true, {700, 205}},   // moved left by what sticks out
      {{200, 690}, true, {205, 600}},   // moved up
      {{200, 200}, false, {205, 205}},
      {{950, 760}, false, {745, 655}},  // off the desktop: left of and above the anchor
  };
  for (const Case& c : cases) {
    const qb::winpoint at = PinnedPlace(c.anchor, 200, 100, c.owned ? &main : nullptr, desktop);
    EXPECT_EQ(at.x, c.at.x) << c.anchor.x << "," << c.anchor.y << " " << c.owned;
    EXPECT_EQ(at.y, c.at.y) << c.anchor.x << "," << c.anchor.y << " " << c.owned;
  }
}

class MeasureTool : public TrimToolsBase {};

TEST_F(MeasureTool, HoverPinAndModes) {
  lines({"FROM 0,0 TO 10,10", "FROM 0,0 TO 40,0"});
  ASSERT_TRUE(RunFrameCommand(25603));
  auto* tool = dynamic_cast<CMeasureTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "选择点或线 (对图素保持Ctrl键)");
  moveat(4.0f, 4.0f);
  ASSERT_EQ(tool->HoverClass(), 0);
  ASSERT_GE(tool->HoverRows().size(), 4u);
  EXPECT_EQ(tool->HoverRows()[0].second, FormatValue(45.0f, 68, 2));
  // Tab: the attributes of the same line at once.
  key(qb::kKeyTab);
  EXPECT_EQ(tool->Mode(), 1);
  ASSERT_FALSE(tool->HoverRows().empty());
  EXPECT_EQ(tool->HoverRows()[0].first, "类型:");
  key(39);
  EXPECT_EQ(tool->Mode(), 0);

  // A click on the line pins it; two clicks on one free point pin the point.
  clickat(4.0f, 4.0f);
  CKMView* k = view_;
  ASSERT_EQ(PinnedWindows(k, false).size(), 1u);
  EXPECT_EQ(PinnedWindows(k, false)[0]->Title(), "线");
  clickat(25.0f, 30.0f);
  EXPECT_EQ(tool->State(), 1);
  EXPECT_EQ(pane(0), "选择另外的点 (对图素保持Ctrl键)");
  clickat(25.0f, 30.0f);
  EXPECT_EQ(tool->State(), 0);
  ASSERT_EQ(PinnedWindows(k, false).size(), 2u);
  EXPECT_EQ(PinnedWindows(k, false)[1]->Title(), " 点");
  // The point's window holds its X and Y alone.
  const auto& point = PinnedWindows(k, false)[1]->Rows();
  ASSERT_EQ(point.size(), 2u);
  EXPECT_EQ(point[0].first, "X");
  EXPECT_EQ(point[1].first, "Y");
  CloseAllPinned(k);
  EXPECT_TRUE(PinnedWindows(k, false).empty());
  EXPECT_TRUE(runs("loggeom").empty());
}

// The strip: four controls side by side from (5, 5), each its text's width
// and 20 more, 25 apart past the text; the radios as high as their text.
TEST_F(MeasureTool, TheControlsStandInARow) {
  ASSERT_TRUE(RunFrameCommand(25603));
  auto* tool = dynamic_cast<CMeasureTool*>(current());
  ASSERT_NE(tool, nullptr);
  CMeasureControls& strip = tool->Controls();
  ASSERT_TRUE(strip.exists());
  const int texth = QFontMetrics(strip.widget()->font()).height();
  int x = 5;
  for (int i = 0; i < 4; ++i) {
    qb::desk::Button& b = strip.ButtonAt(i);
    ASSERT_TRUE(b.exists()) << i;
    const int w = QFontMetrics(strip.widget()->font()).horizontalAdvance(QString::fromUtf8(b.text().c_str()));
    const qb::winrect r = b.windowrect();
    const qb::winpoint at = strip.screentoclient(qb::winpoint{r.left, r.top});
    EXPECT_EQ(at.x, x) << i;
    EXPECT_EQ(at.y, 5) << i;
    EXPECT_EQ(r.right - r.left, w + 20) << i;
    EXPECT_EQ(r.bottom - r.top, i < 2 ? texth : 20) << i;
    x += w + 25;
  }
}

TEST_F(MeasureTool, TheHoverBoxCoversThePictureAndGivesItBack) {
  lines({"FROM 0,0 TO 40,0", "FROM 0,20 TO 40,20"});
  ASSERT_TRUE(RunFrameCommand(25603));
  auto* tool = dynamic_cast<CMeasureTool*>(current());
  ASSERT_NE(tool, nullptr);
  moveat(30.0f, 10.0f);
  ASSERT_FALSE(tool->BoxShown());
  const QImage before = view_->picture().copy();
  moveat(20.0f, 0.0f);
  ASSERT_EQ(tool->HoverClass(), 0);
  ASSERT_TRUE(tool->BoxShown());
  const qb::winrect r = tool->BoxRect();
  const CCoord cursor = view_->WorldToDevice(CCoord(20.0f, 0.0f));
  EXPECT_GE(r.left, static_cast<int>(cursor.x) + 10 - 1);
  // Its face where no text is: the row margin inside the edge.
  EXPECT_EQ(view_->picture().pixel(r.left + 3, r.top + 3) & 0xFFFFFF, 0xF0F0F0u);
  // Away from the lines, the picture under it is as it was.
  moveat(30.0f, 10.0f);
  EXPECT_FALSE(tool->BoxShown());
  const QImage after = view_->picture();
  for (int y = r.top; y < r.bottom; y += 3)
    for (int x = r.left; x < r.right; x += 3) ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;
  // Ctrl over a line away from its points: a line's reference names no
  // point, so the line itself is measured.
  const CCoord d = view_->WorldToDevice(CCoord(13.0f, 20.0f));
  move(static_cast<int>(d.x), static_cast<int>(d.y), qb::kModControl);
  EXPECT_EQ(tool->HoverClass(), 0);
  EXPECT_TRUE(tool->BoxShown());
  tool->Suspend(true);
  EXPECT_FALSE(tool->BoxShown()) << "a tool run over this one finds no box";
  tool->Suspend(false);
}

TEST_F(MeasureTool, AHundredPinnedWindowsAtMostAndAClosedOnesPlaceIsTakenAgain) {
  lines({"FROM 0,0 TO 40,0"});
  ASSERT_TRUE(RunFrameCommand(25603));
  CKMView* k = view_;
  // Two clicks on one free point pin that point.
  for (int n = 0; n < 101; ++n) {
    clickat(20.0f, 30.0f);
    clickat(20.0f, 30.0f);
  }
  ASSERT_EQ(PinnedWindows(k, false).size(), 100u) << "the 101st is not made";
  PinnedWindows(k, false)[5]->oncancel();
  EXPECT_EQ(PinnedWindows(k, false).size(), 99u);
  // A line pinned now goes into the place the closed one left.
  clickat(20.0f, 0.0f);
  const std::vector<CMeasureDlg*> after = PinnedWindows(k, false);
  ASSERT_EQ(after.size(), 100u);
  EXPECT_EQ(after[5]->Title(), "线");
  EXPECT_EQ(after[6]->Title(), " 点");
  CloseAllPinned(k);
  EXPECT_TRUE(PinnedWindows(k, false).empty());
}

}  // namespace
