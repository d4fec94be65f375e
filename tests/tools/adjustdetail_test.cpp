// Adjusting detail windows: which side a click takes, how a dragged side
// of the detail carries the clip window, and the tool picking a detail and
// moving its parts in a design view.
#include <algorithm>

#include "app/viewselection.h"
#include "core/model/item.h"
#include "tests/tools/toolsfixture.h"
#include "tools/adjustdetail.h"

namespace {

TEST(AdjustDetailGeometry, SideBySector) {
  struct Case {
    float x, y;
    int side;
  } cases[] = {{9, 2.5f, 1}, {11, 4, 1}, {1, 2.5f, 2}, {-3, 1, 2}, {5, 4.9f, 3}, {5, 9, 3}, {5, 0.1f, 4}, {6, -7, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(DetailSideAt(CCoord(0, 0), CCoord(10, 5), CCoord(c.x, c.y)), c.side) << c.x << "," << c.y;
  // Corners given the other way round name the same sides.
  EXPECT_EQ(DetailSideAt(CCoord(10, 5), CCoord(0, 0), CCoord(9, 2.5f)), 1);
}

TEST(AdjustDetailGeometry, DetailSideCarriesTheClipSideByTheScale) {
  // Clip (0,0)-(10,5) at scale 2: the detail is 20 by 10 about (30, 5).
  CCoord d1, d2, centre;
  float offset = 0;
  DragDetailSide(1, CCoord(30, 5), 10, 5, CCoord(60, 7), &d1, &d2, &centre, &offset);
  EXPECT_FLOAT_EQ(d1.x, 20);
  EXPECT_FLOAT_EQ(d2.x, 60);
  EXPECT_FLOAT_EQ(d2.y, 10) << "a right side keeps its height";
  EXPECT_FLOAT_EQ(centre.x, 40);
  EXPECT_FLOAT_EQ(centre.y, 5);
  EXPECT_FLOAT_EQ(offset, 10);
  CCoord c1(0, 0), c2(10, 5);
  MoveClipForDetailSide(1, offset, 2, &c1, &c2);
  EXPECT_FLOAT_EQ(c2.x, 15) << "the clip's right side moves by half";
  EXPECT_FLOAT_EQ(c1.x, 0);
  // The bottom side moves the clip's first corner.
  DragDetailSide(4, CCoord(30, 5), 10, 5, CCoord(0, -10), &d1, &d2, &centre, &offset);
  EXPECT_FLOAT_EQ(offset, -5);
  c1 = CCoord(0, 0), c2 = CCoord(10, 5);
  MoveClipForDetailSide(4, offset, 2, &c1, &c2);
  EXPECT_FLOAT_EQ(c1.y, -2.5f);
  EXPECT_FLOAT_EQ(c2.y, 5);
  EXPECT_EQ(AdjustDetailPointText(CCoord(1.5f, -2)), "COORD( 1.500 , -2.000 )");
}

class AdjustDetail : public TrimToolsBase {
 protected:
  void SetUp() override {
    TrimToolsBase::SetUp();
    lines({"FROM 2,1 TO 8,4", "FROM -30,-30 TO 80,40"});
    draw("DETAIL WINDOW 0,0,10,5 POSITION 30,5 SCALE 2 SHAPE 4 ITEMREF (50)");
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  }
  void drag(float x0, float y0, float x1, float y1) {
    const CCoord a = view_->WorldToDevice(CCoord(x0, y0)), b = view_->WorldToDevice(CCoord(x1, y1));
    const int ax = static_cast<int>(std::lround(a.x)), ay = static_cast<int>(std::lround(a.y));
    const int bx = static_cast<int>(std::lround(b.x)), by = static_cast<int>(std::lround(b.y));
    move(ax, ay);
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(ax, ay));
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(bx, by));
    view_->sendmessage(qb::kMsgLButtonUp, 0, at(bx, by));
  }
  CAdjustDetailTool* start() {
    EXPECT_TRUE(RunFrameCommand(25618));
    return dynamic_cast<CAdjustDetailTool*>(current());
  }
};

TEST_F(AdjustDetail, PicksTheDetailThenDragsItsSide) {
  CAdjustDetailTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->State(), 1);
  EXPECT_EQ(pane(0), "请选择细节");
  EXPECT_FALSE(tool->Controls().ButtonsEnabled());
  // A click on the detail's outline picks it.
  clickat(40.0f, 5.0f);
  ASSERT_EQ(tool->State(), 0) << pane(0);
  EXPECT_EQ(pane(0), "选择调整选项");
  EXPECT_TRUE(tool->Controls().ButtonsEnabled());
  EXPECT_NEAR(tool->Properties().scale, 2.0f, 1e-3f);
  EXPECT_EQ(tool->Properties().shape, 4);
  // The right side of the detail dragged 20 to the right: its centre moves
  // by 10, the clip's right side by 5.
  tool->Controls().SetOption(2);
  ran_.clear();
  drag(40.0f, 5.0f, 60.0f, 5.0f);
  EXPECT_FALSE(tool->ClipSide());
  EXPECT_EQ(tool->Side(), 1);
  const std::string side = tool->LastCommand();
  ASSERT_EQ(side.rfind("detail ", 0), 0u) << side;
  // The points may be written anchored to the lines; the rebuilt detail
  // tells where they lie.
  EXPECT_NE(side.find(" window "), std::string::npos) << side;
  EXPECT_NE(side.find(" pos "), std::string::npos) << side;
  EXPECT_NE(side.find(" layer "), std::string::npos) << side;
  EXPECT_EQ(runs("loggeom 'detail ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  // The tool keeps its detail and the option for the next drag.
  ASSERT_EQ(tool->State(), 0);
  EXPECT_EQ(tool->Controls().Option(), 2);
  EXPECT_NEAR(tool->Properties().clip2.x, 15.0f, 0.05f) << side;
  EXPECT_NEAR(tool->Properties().clip1.x, 0.0f, 0.05f) << side;
  EXPECT_NEAR(tool->Properties().position.x, 40.0f, 0.05f) << side;
  EXPECT_NEAR(tool->Properties().scale, 2.0f, 1e-3f);

  // Moving the detail writes its position only.
  tool->Controls().SetOption(1);
  const CCoord at = CCoord(tool->Properties().position.x, tool->Properties().position.y);
  const CCoord from = view_->WorldToDevice(at), to = view_->WorldToDevice(CCoord(at.x + 10.0f, at.y + 20.0f));
  move(static_cast<int>(std::lround(from.x)), static_cast<int>(std::lround(from.y)));
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft,
                     this->at(static_cast<int>(std::lround(from.x)), static_cast<int>(std::lround(from.y))));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft,
                     this->at(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y))));
  ASSERT_EQ(tool->State(), 3);
  ASSERT_NE(tool->MovedItems(), nullptr) << "the detail's items follow the cursor";
  float top = -1e9f;
  for (const zitem* i = tool->MovedItems(); i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) top = std::max(top, std::max(asline(i)->geom.starty, asline(i)->geom.endy));
  EXPECT_NEAR(top, 10.0f + 20.0f, 0.5f) << "the detail's top edge, moved up by 20";
  view_->sendmessage(qb::kMsgLButtonUp, 0,
                     this->at(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y))));
  EXPECT_EQ(tool->MovedItems(), nullptr);
  const std::string moved = tool->LastCommand();
  EXPECT_NE(moved.find(" pos "), std::string::npos) << moved;
  EXPECT_EQ(moved.find(" window "), std::string::npos) << moved;
  EXPECT_NEAR(tool->Properties().position.y, at.y + 20.0f, 0.5f);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "      ");
}

TEST_F(AdjustDetail, SeveralDetailsAreRefused) {
  draw("DETAIL WINDOW 0,0,10,5 POSITION 30,40 SCALE 2 SHAPE 4 ITEMREF (51)");
  view_->GetViewSelection()->SetOwner(view_);
  view_->GetViewSelection()->SelectByText("(:,50) (:,51)", false);
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  CAdjustDetailTool* tool = start();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->State(), 1);
  EXPECT_EQ(pane(0), "选择单一细节");
  EXPECT_TRUE(view_->GetViewSelection()->IsEmpty()) << "the view's selection is let go";
  EXPECT_TRUE(runs("loggeom 'detail ").empty());
}

}  // namespace
