// Detail windows: scale, squaring, option and command text, and a detail
// made from two dragged windows in a design view.
#include "app/appservices.h"
#include "app/kmapp.h"
#include "core/model/propdefaults.h"
#include "tests/tools/toolsfixture.h"
#include "core/model/doc.h"
#include "tools/autoanchor.h"
#include "tools/detailtool.h"

namespace {

TEST(DetailTexts, ScaleSquareOptionAndCommand) {
  EXPECT_EQ(DetailScaleText(CCoord(0, 0), CCoord(10, 5), CCoord(20, 0), CCoord(40, 10)), "2.000");
  CCoord a, b;
  SquareCorners(CCoord(0, 0), CCoord(10, 4), &a, &b);
  EXPECT_FLOAT_EQ(a.x, 1.5f);
  EXPECT_FLOAT_EQ(a.y, -1.5f);
  EXPECT_FLOAT_EQ(b.x, 8.5f);
  EXPECT_FLOAT_EQ(b.y, 5.5f);
  EXPECT_EQ(DetailOption(0, true), 0);
  EXPECT_EQ(DetailOption(1, true), 1);
  EXPECT_EQ(DetailOption(0, false), 2);
  EXPECT_EQ(DetailOption(1, false), 3);
  EXPECT_EQ(DetailPointText(CCoord(1.5f, -2.0f)), "COORD( 1.500*#M,  -2.000*#M)");

  DetailCommandInput in;
  in.clip1 = "A";
  in.clip2 = "B";
  in.centre = "C";
  in.scale = "2.000";
  in.shape = 3;
  in.option = 2;
  in.layer = " layer :O1";
  const std::string plain = DetailCommandText(in);
  EXPECT_EQ(plain.rfind("detail window A B pos C scale 2.000 shape ", 0), 0u) << plain;
  EXPECT_EQ(plain.find(" text "), std::string::npos);
  EXPECT_EQ(plain.substr(plain.size() - 10), " layer :O1");
  in.label = "`A`";
  in.fonts = "`ARIAL` `Arial` ";
  const std::string labelled = DetailCommandText(in);
  EXPECT_NE(labelled.find(" text `A` font `ARIAL` `Arial`  SIZE TSIZE  layer :O1"), std::string::npos) << labelled;
}

TEST(DetailTexts, PageCommands) {
  const std::string ref = "detail (:O1,3)";
  EXPECT_EQ(DetailScaleCommand(ref, "2.5", " layer O1"), "detail (:O1,3) scale 2.5 layer O1");
  // Circle and square: no window part; ellipse and rectangle with two decimals.
  for (int shape : {1, 3})
    EXPECT_EQ(DetailShapeCommand(ref, shape, CCoord(0, 0), CCoord(10, 5), 1.0f, ""), ref + " shape " + std::to_string(shape));
  EXPECT_EQ(DetailShapeCommand(ref, 2, CCoord(0, 0), CCoord(10, 5), 1.0f, " layer O1"),
            "detail (:O1,3) shape 2 window (   0.00,   0.00) (  10.00,   5.00) layer O1");
  EXPECT_EQ(DetailShapeCommand(ref, 4, CCoord(25.4f, 0), CCoord(50.8f, 12.7f), 25.4f, ""),
            "detail (:O1,3) shape 4 window (   1.00,   0.00) (   2.00,   0.50)");
  // Border off with border type 0 is option 2; on again 0.
  EXPECT_EQ(DetailOptionCommand(ref, 0, false, ""), "detail (:O1,3) option 2");
  EXPECT_EQ(DetailOptionCommand(ref, 0, true, ""), "detail (:O1,3) option 0");
  EXPECT_EQ(DetailTextCommand(ref, "A \"B\"", "`F` `G` ", " layer O1"),
            "detail (:O1,3) text \"A \"\"B\"\"\" font `F` `G`  SIZE TSIZE  layer O1");
  EXPECT_EQ(DetailDeleteTextCommand("(:O1,4)"), "delete (:O1,4) group");
}

class DetailTool : public TrimToolsBase {
 protected:
  void drag(float x0, float y0, float x1, float y1) {
    const CCoord a = view_->WorldToDevice(CCoord(x0, y0)), b = view_->WorldToDevice(CCoord(x1, y1));
    move(static_cast<int>(a.x), static_cast<int>(a.y));
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(static_cast<int>(a.x), static_cast<int>(a.y)));
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(static_cast<int>(b.x), static_cast<int>(b.y)));
    view_->sendmessage(qb::kMsgLButtonUp, 0, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  }
};

TEST_F(DetailTool, ClipThenDetailMakeTheDetail) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,50", "FROM 100,50 TO 0,50"});
  ASSERT_TRUE(RunFrameCommand(25559));
  auto* tool = dynamic_cast<CDetailTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "选择修剪窗口的第一个角");
  // A window of no size is ignored and the drag goes on.
  drag(10.0f, 10.0f, 10.0f, 10.0f);
  EXPECT_EQ(tool->State(), 1);
  drag(10.0f, 10.0f, 30.0f, 20.0f);
  ASSERT_EQ(tool->State(), 2);
  EXPECT_EQ(pane(0), "选择细节窗口的第一个角");
  drag(50.0f, 20.0f, 90.0f, 40.0f);
  EXPECT_TRUE(tool->IsFinished());
  ASSERT_EQ(runs("loggeom 'detail window ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(tool->LastCommand().find(" scale 2.0"), std::string::npos) << tool->LastCommand();
  EXPECT_NE(tool->LastCommand().find(" layer "), std::string::npos) << tool->LastCommand();
}

// A point on an item anchors to it, except in a sheet layout, where the
// tool's own text stands.
TEST_F(DetailTool, AnchorTextSkipsLayouts) {
  lines({"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,50"});
  const zsize_tag box{99.0f, 101.0f, -1.0f, 1.0f};
  const std::string fallback = "COORD(100,0)";
  const std::string anchored = AutoAnchorText(view_, &box, CCoord(100.0f, 0.0f), fallback);
  EXPECT_NE(anchored, fallback);
  EXPECT_FALSE(anchored.empty());
  zdoc_tag* doc = view_->GetZDoc();
  const auto mode = doc->docmode;
  doc->docmode = 3;
  EXPECT_EQ(AutoAnchorText(view_, &box, CCoord(100.0f, 0.0f), fallback), fallback);
  doc->docmode = mode;
  EXPECT_EQ(AutoAnchorText(nullptr, &box, CCoord(100.0f, 0.0f), fallback), fallback);
}

// A window drag that loses the mouse asks for its corner again, and no
// detail is made from a corner never given.
TEST_F(DetailTool, LostCaptureAsksForTheCornerAgain) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,50"});
  ASSERT_TRUE(RunFrameCommand(25559));
  auto* tool = dynamic_cast<CDetailTool*>(current());
  ASSERT_NE(tool, nullptr);
  auto press = [&](float x, float y) {
    const CCoord a = view_->WorldToDevice(CCoord(x, y));
    move(static_cast<int>(a.x), static_cast<int>(a.y));
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(static_cast<int>(a.x), static_cast<int>(a.y)));
  };
  auto release = [&](float x, float y) {
    const CCoord b = view_->WorldToDevice(CCoord(x, y));
    view_->sendmessage(qb::kMsgLButtonUp, 0, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  };
  press(10.0f, 10.0f);
  ASSERT_EQ(tool->State(), 1);
  qb::desk::releasecapture();
  release(30.0f, 20.0f);
  EXPECT_EQ(tool->State(), 0);
  EXPECT_EQ(pane(0), "选择修剪窗口的第一个角");
  drag(10.0f, 10.0f, 30.0f, 20.0f);
  ASSERT_EQ(tool->State(), 2);
  press(50.0f, 20.0f);
  ASSERT_EQ(tool->State(), 3);
  qb::desk::releasecapture();
  release(90.0f, 40.0f);
  EXPECT_EQ(tool->State(), 2);
  EXPECT_TRUE(runs("loggeom 'detail window ").empty());
  drag(50.0f, 20.0f, 90.0f, 40.0f);
  EXPECT_TRUE(tool->IsFinished());
  EXPECT_EQ(runs("loggeom 'detail window ").size(), 1u);
}

}  // namespace
