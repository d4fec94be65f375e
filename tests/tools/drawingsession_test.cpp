// One drawing session with the construction, arc, lasso and arrow tools
// over a rectangle, in a view of 5 pixels per unit with the world origin at
// pixel (150, 425), saved as a design file.
#include <cmath>
#include <filesystem>

#include "buildpaths.h"
#include "app/gwnd.h"
#include "tests/tools/toolsfixture.h"
#include "tools/adjustarc.h"
#include "tools/arc3pts.h"
#include "tools/arrowtool.h"
#include "tools/contools.h"
#include "tools/lassotool.h"

namespace fs = std::filesystem;

namespace {

class DrawingSession : public TrimToolsBase {
 protected:
  void fixedview() {
    constexpr float kPixel = 0.29f;
    ztransform_tag& t = view_->GetWndData()->transform;
    t = ztransform_tag{150.0f * kPixel, (600.0f - 425.0f) * kPixel, 5.0f * kPixel, 0.0f, 0.0f, 5.0f * kPixel};
  }
  float num(const std::string& expression) {
    int failed = 0;
    const float v = view_->EvaluateReal(expression, &failed);
    EXPECT_EQ(failed, 0) << expression;
    return v;
  }
};

TEST_F(DrawingSession, ArcAdjustDivideStretchArrowAndSave) {
  for (const char* t : {"FROM 0,0 TO 100,0", "FROM 100,0 TO 100,50", "FROM 100,50 TO 0,50", "FROM 0,50 TO 0,0",
                        "ASIZE 5"})
    draw(t);
  fixedview();
  const CCoord o = view_->WorldToDevice(CCoord(0, 0));
  ASSERT_NEAR(o.x, 150.0f, 0.01f);
  ASSERT_NEAR(o.y, 425.0f, 0.01f);

  // The arc through (10, 0), (90, 0) and the apex (50, 20): radius 50.
  ASSERT_TRUE(RunFrameCommand(25696));
  clickat(10.0f, 0.0f);
  clickat(90.0f, 0.0f);
  clickat(50.0f, 20.0f);
  ASSERT_EQ(runs("loggeom 'arc through ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NEAR(std::fabs(num("RADIUS((:U1,1))")), 50.0f, 0.05f);

  // Adjusted to radius 60.
  ASSERT_TRUE(RunFrameCommand(25627));
  auto* adjust = dynamic_cast<CAdjustArc*>(current());
  ASSERT_NE(adjust, nullptr);
  clickat(50.0f, 20.0f);
  ASSERT_EQ(adjust->State(), 1);
  adjust->TypeValue("60");
  EXPECT_NEAR(std::fabs(num("RADIUS((:U1,1))")), 60.0f, 0.05f);

  // The right side stretched 10 to the right.
  ASSERT_TRUE(RunFrameCommand(25517));
  auto* lasso = dynamic_cast<CStretchByLassoTool*>(current());
  ASSERT_NE(lasso, nullptr);
  const CCoord a = view_->WorldToDevice(CCoord(95, 60)), b = view_->WorldToDevice(CCoord(105, -10));
  move(static_cast<int>(a.x), static_cast<int>(a.y));
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(static_cast<int>(a.x), static_cast<int>(a.y)));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  ASSERT_EQ(lasso->State(), 3);
  clickat(100.0f, 0.0f);
  ASSERT_EQ(lasso->State(), 5);
  // The destination snapped to the end of a mark 10 to the right.
  draw("FROM 110,0 TO 120,-10");
  clickat(110.0f, 0.0f);
  ASSERT_EQ(lasso->LastCommands().size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NEAR(num("XORD(START((:,2)))"), 110.0f, 0.01f);
  EXPECT_NEAR(num("XORD(END((:,1)))"), 110.0f, 0.01f);
  EXPECT_NEAR(num("YORD(START((:,2)))"), 0.0f, 0.01f);

  // An arrow from (10, 40), 20 along X.
  ASSERT_TRUE(RunFrameCommand(25561));
  auto* arrow = dynamic_cast<CArrowTool*>(current());
  ASSERT_NE(arrow, nullptr);
  clickat(10.0f, 40.0f);
  ASSERT_TRUE(arrow->HasStartPoint());
  EXPECT_TRUE(arrow->EnterValue("0"));
  arrow->SetCurrentPrompt(CLineTool::kLength);
  EXPECT_TRUE(arrow->EnterValue("20"));
  ASSERT_EQ(runs("loggeom 'arrow from ").size(), 1u) << (ran_.empty() ? "" : ran_.back());

  // The bottom line divided by 4 after 2.5 is refused.
  ASSERT_TRUE(RunFrameCommand(25504));
  auto* div = dynamic_cast<CConDiv*>(current());
  ASSERT_NE(div, nullptr);
  div->CountEdit().settext("2.5");
  clickat(5.0f, 0.0f);
  EXPECT_EQ(pane(1), "请输入一个整数");
  div->CountEdit().settext("4");
  ASSERT_TRUE(div->Divide());
  EXPECT_EQ(div->LastCommand(), "condivide start((:,1))  end((:,1))  TIMES 4 type 34");
  // The lines went to a notes layer made for them (its question answered yes).
  EXPECT_NE(runs("loggeom 'condivide ")[0].find(" ITEMREF (:O1:C1,"), std::string::npos);

  const fs::path out = fs::path(QB_TEST_OUTPUT_DIR);
  fs::create_directories(out);
  const fs::path saved = out / "drawn.QRD";
  fs::remove(saved);
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {saved.string()};
    return r;
  });
  EXPECT_TRUE(RunFrameCommand(57603));
  EXPECT_TRUE(fs::exists(saved));
}

}  // namespace
