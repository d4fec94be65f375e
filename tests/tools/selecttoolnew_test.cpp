// The design views' selection tool: its move texts, and moves made by
// dragging the selection in a view.
#include <cmath>

#include "app/cadview.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "tools/selecttoolnew.h"

namespace {

TEST(SelMoveText, Forms) {
  SelMoveInput in;
  in.sel = "(:,1)";
  in.press = CCoord(10, 10);
  in.cursor = CCoord(30, 15);
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by 20.0000*#M 5.0000*#M");
  in.copy = true;
  in.shift = true;
  in.vertical = false;
  EXPECT_EQ(SelMoveCommandText(in), "dup (:,1) group by 20.0000*#M 0.0");
  in.vertical = true;
  EXPECT_EQ(SelMoveCommandText(in), "dup (:,1) group by 0.0 5.0000*#M");
  in = SelMoveInput();
  in.sel = "(:,1)";
  in.pointsnap = in.fromnamed = true;
  in.from = "END((:,1))";
  in.point = "START((:,2))";
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) from END((:,1)) group pos START((:,2))");
  in.shift = in.vertical = true;
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by y yord(START((:,2)))-yord(END((:,1)))");
  in.unit = 25.4f;
  in.shift = false;
  in.fromnamed = false;
  in.press = CCoord(25.4f, 0);
  EXPECT_EQ(SelMoveCommandText(in), "trans (:,1) group by xord(START((:,2)))-1.0000*#I yord(START((:,2)))-0.0000*#I");
}

class SelectToolNew : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    ASSERT_TRUE(view_->SelectTool(25520));
    ASSERT_NE(tool(), nullptr);
  }
  CSelectToolNew* tool() { return dynamic_cast<CSelectToolNew*>(view_->GetToolMgr()->GetCurrentTool()); }
  CCoord dev(float x, float y) { return view_->WorldToDevice(CCoord(x, y)); }
  void press(CCoord d, uint32_t mods = 0) {
    move(static_cast<int>(d.x), static_cast<int>(d.y), mods);
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  void drag(CCoord d, uint32_t mods = 0) {
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft | mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  void release(CCoord d, uint32_t mods = 0) {
    view_->sendmessage(qb::kMsgLButtonUp, mods, at(static_cast<int>(d.x), static_cast<int>(d.y)));
  }
  std::string all() const {
    std::string s;
    for (const std::string& r : ran_) s += r + "\n";
    return s;
  }
};

TEST_F(SelectToolNew, APressOnAnItemSelectsAndMovesIt) {
  ASSERT_TRUE(view_->GetViewSelection()->IsEmpty());
  press(dev(30, 0));
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  ASSERT_TRUE(tool()->IsMoving());
  ran_.clear();
  drag(dev(30, 40));
  release(dev(30, 40));
  EXPECT_FALSE(tool()->IsMoving());
  EXPECT_EQ(runs("loggeom 'trans ").size(), 1u) << all();
  EXPECT_EQ(runs("beginundo").size(), 1u) << all();
}

TEST_F(SelectToolNew, EscapeAndTheRightButtonCancelAMove) {
  press(dev(30, 0));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(30, 40));
  ran_.clear();
  key(qb::kKeyEscape);
  EXPECT_FALSE(tool()->IsMoving());
  release(dev(30, 40));
  EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
  press(dev(30, 0));
  ASSERT_TRUE(tool()->IsMoving());
  drag(dev(30, 40));
  view_->sendmessage(qb::kMsgRButtonDown, 0, at(10, 10));
  EXPECT_FALSE(tool()->IsMoving());
  release(dev(30, 40));
  EXPECT_TRUE(runs("loggeom 'trans ").empty()) << all();
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentToolId(), 25520);
}

TEST_F(SelectToolNew, AWindowOffTheItemsSelectsInsideIt) {
  press(dev(-20, -20));
  EXPECT_FALSE(tool()->IsMoving());
  drag(dev(120, 20));
  release(dev(120, 20));
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  EXPECT_TRUE(runs("loggeom 'trans ").empty());
}

}  // namespace
