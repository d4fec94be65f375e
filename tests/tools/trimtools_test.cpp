// The split, trim and extend tools: their command texts, and the tools
// picking lines in a design view.
#include <cmath>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "platform/qt/menus.h"
#include "core/model/doc.h"
#include "tests/tools/toolsfixture.h"
#include "tools/trimtools.h"

namespace {

TEST(TrimTexts, SplitAndTrimFormsFromTheirFlags) {
  EXPECT_EQ(SplitText("(:,1)", true, 0.375f, "", "(:U1,1)"), "SPLIT (:,1) POS divide((:,1), 0.375000) itemref (:U1,1)");
  EXPECT_EQ(SplitText("(:,1)", false, 0.0f, "END((:,1))", ""), "SPLIT (:,1) POS END((:,1))");
  EXPECT_EQ(TrimExtendText("a", "b", 1, false), "INT a b LEFT KEEP 2 EXT");
  EXPECT_EQ(TrimExtendText("a", "b", 0, true), "INT b a RIGHT KEEP 1 EXT");
  struct row {
    char s1;
    bool k1;
    char s2;
    bool k2;
    const char* want;
  } rows[] = {
      {1, false, 0, false, "INT a b LEFT KEEP 3 EXT"},
      {0, false, 1, true, "INT a b RIGHT EXT"},
      // Both beyond: the corner keeps both, its side turned.
      {1, true, 1, true, "INT a b RIGHT KEEP 4 EXT"},
      {0, true, 1, true, "INT a b LEFT KEEP 4 EXT"},
      {1, true, 0, false, "INT b a RIGHT EXT"},
  };
  for (const row& r : rows) EXPECT_EQ(TrimCornerText("a", "b", r.s1, r.k1, r.s2, r.k2), r.want);
  EXPECT_EQ(TrimInteriorText(1, "p", "f", "t", ""), "TRIMP p TO t");
  EXPECT_EQ(TrimInteriorText(2, "p", "f", "t", ""), "TRIMP p FROM f");
  EXPECT_EQ(TrimInteriorText(3, "p", "f", "t", "(:U1,1)"), "TRIMP p TO t FROM f ITEMREF (:U1,1)");
  EXPECT_EQ(TrimInteriorText(4, "p", "f", "t", ""), "DELETE p");
  EXPECT_EQ(TrimInteriorText(5, "p", "f", "t", ""), "TRIMP p TO t FROM f");
  EXPECT_EQ(TrimInteriorText(0, "p", "f", "t", ""), "");
  EXPECT_EQ(TrimInteriorText(6, "p", "f", "t", ""), "");
}

class TrimTools : public ToolsTest {
 protected:
  // A design of the lines, fitted to the window.
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) draw(t);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  }
  void clickat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    click(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  }
  CPickingTool* tool() { return dynamic_cast<CPickingTool*>(view_->GetToolMgr()->GetCurrentTool()); }
};

TEST_F(TrimTools, SplitAtAFreeClickDividesTheLine) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,40 TO 100,40"});
  ASSERT_TRUE(RunFrameCommand(25512));
  ASSERT_NE(tool(), nullptr);
  // End points are shown while the tool is active.
  EXPECT_EQ(view_->GetZView()->plot.options.endpoints, 1);
  clickat(37.5f, 0.0f);
  EXPECT_EQ(tool()->Stage(), 1);
  EXPECT_TRUE(ran_.empty());
  clickat(37.5f, 0.0f);
  const auto split = runs("loggeom 'SPLIT (:,1) POS divide((:,1), 0.37");
  ASSERT_EQ(split.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_NE(split[0].find(" itemref ("), std::string::npos) << split[0];
  EXPECT_EQ(tool()->Stage(), 0);
  // A position on an end point is that point, not a fraction.
  ran_.clear();
  clickat(50.0f, 40.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  clickat(100.0f, 40.0f);
  const auto atpoint = runs("loggeom 'SPLIT (:,2) POS ");
  ASSERT_EQ(atpoint.size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(atpoint[0].find("divide("), std::string::npos) << atpoint[0];
  // Another tool: the user's display comes back.
  ASSERT_TRUE(RunFrameCommand(25569));
  EXPECT_EQ(view_->GetZView()->plot.options.endpoints, 0);
}

TEST_F(TrimTools, ExtendOneLineToAnotherAndRefuseLinesThatNeverMeet) {
  lines({"FROM 0,0 TO 50,0", "FROM 80,-30 TO 80,30", "FROM 0,20 TO 50,20"});
  ASSERT_TRUE(RunFrameCommand(25514));
  clickat(25.0f, 0.0f);
  ASSERT_EQ(tool()->Stage(), 1);
  clickat(80.0f, 12.0f);
  const auto extended = runs("loggeom 'INT ");
  ASSERT_EQ(extended.size(), 1u);
  EXPECT_TRUE(extended[0].rfind("loggeom 'INT (:,1) (:,2) ", 0) == 0 ||
              extended[0].rfind("loggeom 'INT (:,2) (:,1) ", 0) == 0)
      << extended[0];
  EXPECT_NE(extended[0].find(" EXT'"), std::string::npos) << extended[0];
  EXPECT_EQ(tool()->Stage(), 0);
  // The first line now reaches the second.
  int failed = -1;
  EXPECT_NEAR(view_->EvaluateReal("XORD(END((:,1)))", &failed), 80.0f, 0.01f);
  EXPECT_EQ(failed, 0);
  // Parallel lines: nothing runs and the tool starts over.
  ran_.clear();
  clickat(25.0f, 20.0f);
  clickat(10.0f, 0.0f);
  EXPECT_TRUE(runs("loggeom 'INT ").empty());
  EXPECT_EQ(tool()->Stage(), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // The refusal stays in sight until the next click, which takes up the
  // prompt of its stage again.
  ASSERT_NE(CMainFrame::Get(), nullptr);
  EXPECT_EQ(CMainFrame::Get()->panetext(0), "线条没有交叉");
  EXPECT_TRUE(CMainFrame::Get()->messageiserror()) << "a refusal shows as an error";
  clickat(25.0f, 0.0f);
  EXPECT_EQ(CMainFrame::Get()->panetext(0), "指出修剪相反的或延伸相遇的线");
  EXPECT_FALSE(CMainFrame::Get()->messageiserror()) << "a prompt is none";
}

TEST_F(TrimTools, CornerOfTwoLinesAndTrimBetweenNeighbours) {
  lines({"FROM 0,0 TO 40,0", "FROM 60,10 TO 60,50"});
  ASSERT_TRUE(RunFrameCommand(25513));
  clickat(20.0f, 0.0f);
  clickat(60.0f, 30.0f);
  const auto corner = runs("loggeom 'INT ");
  ASSERT_EQ(corner.size(), 1u);
  EXPECT_NE(corner[0].find("EXT'"), std::string::npos) << corner[0];

  // A line crossed on neither side is deleted whole by the trim tool.
  ran_.clear();
  draw("FROM 200,200 TO 240,200");
  ASSERT_TRUE(RunFrameCommand(25725));
  view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  clickat(220.0f, 200.0f);
  const auto trimmed = runs("loggeom '");
  bool deleted = false, trimp = false;
  for (const std::string& t : trimmed) {
    deleted = deleted || t.rfind("loggeom 'DELETE ", 0) == 0;
    trimp = trimp || t.rfind("loggeom 'TRIMP ", 0) == 0;
  }
  EXPECT_TRUE(deleted || trimp) << (trimmed.empty() ? "" : trimmed.back());
}

// The trim-between tool is offered among the adjusting tools of the design
// window's menu, and its entry starts it with no selection needed. The
// design window's menu gives each command one name (the shortcut list names
// its rows by it), so the tool has no second entry there; the move of the
// current point has none at all: no tool is made for it alone.
TEST_F(TrimTools, TheDesignMenuStartsTheTrimBetweenTool) {
  lines({"FROM 0,0 TO 40,0"});
  ASSERT_NE(CMainFrame::Get(), nullptr);
  qb::menubar* menu = CMainFrame::Get()->menumodel();
  ASSERT_NE(menu, nullptr);
  auto popup = [](std::vector<qb::menuitem>& items, const std::string& text) -> std::vector<qb::menuitem>* {
    for (qb::menuitem& i : items)
      if (i.kind == qb::menuitemkind::popup && i.text == text) return &i.items;
    return nullptr;
  };
  std::vector<qb::menuitem>* tools = popup(menu->items, "(&T)工具");
  ASSERT_NE(tools, nullptr);
  std::vector<qb::menuitem>* adjust = popup(*tools, "(&A)调整");
  ASSERT_NE(adjust, nullptr);
  qb::menuitem* entry = qb::desk::findmenuitem(*adjust, 25725);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text, "(&I)修剪工具");
  EXPECT_EQ(qb::desk::findmenuitem(menu->items, 25725), entry) << "one entry, so one name in the shortcut list";
  EXPECT_EQ(qb::desk::findmenuitem(menu->items, 25550), nullptr);
  qb::desk::updatemenu(menu->items, CMainFrame::Get());
  EXPECT_TRUE(entry->enabled);
  ASSERT_TRUE(RunFrameCommand(25725));
  EXPECT_EQ(view_->GetToolMgr()->GetCurrentToolId(), 25725);
  EXPECT_NE(dynamic_cast<CTrimInteriorTool*>(tool()), nullptr);
  EXPECT_EQ(CMainFrame::Get()->panetext(0), "指出将被修剪的线");
}

}  // namespace

namespace {

// A pick made by hand, handed to a tool as if the framework had made it.
struct StepAccess : CPickingTool {
  static void Step(CPickingTool* tool, const ToolPick& pick) { (tool->*(&StepAccess::PickStep))(pick); }
};

TEST_F(TrimTools, OnlyTheStagedToolsStartFromNoSelection) {
  lines({"FROM 0,0 TO 40,0"});
  for (int id : {25514, 25513, 25725}) {
    CViewSelection* selection = view_->GetViewSelection();
    selection->SetKind(1);
    ASSERT_NE(selection->SelectAtPoint(20.0f, 0.0f, 1.0f), 0) << id;
    ASSERT_TRUE(RunFrameCommand(id)) << id;
    EXPECT_EQ(selection->IsEmpty(), id != 25725) << id;
    selection->Clear(true);
  }
}

TEST_F(TrimTools, LinesInsideAOneUpAreRefusedAndTheToolStartsOver) {
  lines({"FROM 0,0 TO 40,0", "FROM 60,10 TO 60,50"});
  ToolPick inside;
  inside.found = true;
  inside.inoneup = true;
  inside.itemtext = "(:,1)";
  inside.point = CCoord(20.0f, 0.0f);
  for (int id : {25512, 25514, 25513, 25725}) {
    ASSERT_TRUE(RunFrameCommand(id)) << id;
    ASSERT_NE(tool(), nullptr) << id;
    boxes_.clear();
    ran_.clear();
    StepAccess::Step(tool(), inside);
    ASSERT_EQ(boxes_.size(), 1u) << id;
    EXPECT_EQ(boxes_[0], "不能改变包含在单模中的线.");
    EXPECT_EQ(tool()->Stage(), 0) << id;
    EXPECT_TRUE(runs("loggeom '").empty()) << id;
  }
  // The corner tool changes both lines: a second line inside a one-up is
  // refused too; the single-line tool only reads the second line.
  for (int id : {25513, 25514}) {
    ASSERT_TRUE(RunFrameCommand(id));
    clickat(20.0f, 0.0f);
    ASSERT_EQ(tool()->Stage(), 1) << id;
    boxes_.clear();
    ran_.clear();
    ToolPick second;
    second.found = true;
    second.inoneup = true;
    second.itemtext = "(:,2)";
    second.point = CCoord(60.0f, 30.0f);
    second.line = zgeomline{};
    StepAccess::Step(tool(), second);
    EXPECT_EQ(tool()->Stage(), 0) << id;
    EXPECT_EQ(boxes_.size(), id == 25513 ? 1u : 0u) << id;
  }
}

}  // namespace
