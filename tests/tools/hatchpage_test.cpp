// The hatch page's manager, which turns each change of the selected
// hatches' values into one LOOPHATCH command, and the construction-line
// page.
#include "app/viewselection.h"
#include "tests/tools/toolsfixture.h"
#include "ui/common/util/ruletypes.h"
#include "ui/props/guipropsheet.h"
#include "ui/props/hatchpage.h"

namespace {

class HatchItems : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    draw("FROM 100,0 TO 100,50");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1..2)", false);
    ASSERT_TRUE(RunFrameCommand(26065));
    sheet_ = FindSelectionSheet();
    ASSERT_NE(sheet_, nullptr);
    page_ = std::make_unique<CHatchPage>(sheet_);
    page_->createmodeless(sheet_);
    ASSERT_EQ(page_->Manager().GetView(), view_);
    ran_.clear();
  }
  void TearDown() override {
    if (page_ != nullptr && page_->exists()) page_->destroywindow();
    page_.reset();
    ToolsTest::TearDown();
  }
  std::vector<std::string> hatches() { return runs("loggeom 'LOOPHATCH "); }
  CGuiPropSheet* sheet_ = nullptr;
  std::unique_ptr<CHatchPage> page_;
};

TEST_F(HatchItems, OnlyARealChangeSendsTheCommand) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  b.Width = 2.003f;
  m.OnWidthChanged(2.000f);
  EXPECT_TRUE(hatches().empty());
  EXPECT_TRUE(runs("beginundo").empty());
  m.OnWidthChanged(2.01f);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_FLOAT_EQ(b.Width, 2.01f);
  const std::string c = hatches()[0];
  EXPECT_NE(c.find("LOOPHATCH " + m.GetSelectionText() + " UPDATE  WIDTH "), std::string::npos) << c;
  EXPECT_NE(c.find("  AT 0.00 SCALE "), std::string::npos) << c;
  EXPECT_NE(c.find(" TYPE 0 POI 0'"), std::string::npos) << c;

  // Lines again after a solid fill take a spacing.
  ran_.clear();
  b.NoHatch = 1;
  b.Width = 0.0f;
  m.OnNoHatchChanged(0);
  EXPECT_FLOAT_EQ(b.Width, 3.175f);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_NE(hatches()[0].find(" WIDTH "), std::string::npos);
  // Solid: no WIDTH part.
  ran_.clear();
  m.OnNoHatchChanged(1);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_EQ(hatches()[0].find(" WIDTH "), std::string::npos);
}

TEST_F(HatchItems, CrossAnglesStrokesNamesAndWidths) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  struct row {
    float angle, cross, expected;
  } rows[] = {{45, 45, 135}, {120, 120, 30}, {30, 60, 60}};
  for (const row& r : rows) {
    b.AngleLine = r.angle;
    b.AngleCross = r.cross;
    m.OnCrossHatchChanged(1);
    EXPECT_FLOAT_EQ(b.AngleCross, r.expected) << r.angle;
    EXPECT_EQ(b.CrossHatch, 1);
  }
  EXPECT_EQ(hatches().size(), 3u) << "each switch sends";
  EXPECT_NE(hatches()[0].find(" FINISH 135.00"), std::string::npos) << hatches()[0];

  ran_.clear();
  b.HatchType = 1;
  b.StrokeJoin = 1;
  m.OnStrokeCapChanged(2);
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_NE(hatches()[0].find(" STROKE 8 SWIDTH "), std::string::npos) << hatches()[0];
  m.OnStrokeWidthChanged(1.0f);
  EXPECT_NEAR(b.StrokeWidth, 0.35277778f, 1e-6f);

  ran_.clear();
  m.OnNameChanged("grid");
  ASSERT_EQ(hatches().size(), 1u);
  const std::string named = m.BuildLoopHatchCommand(b);
  EXPECT_LT(named.find(" DESC 'grid' "), named.find(" STROKE ")) << named;
  b.HatchType = 0;
  m.OnSubTypeChanged(2);
  EXPECT_EQ(hatches().size(), 2u);
  const std::string typed = m.BuildLoopHatchCommand(b);
  EXPECT_NE(typed.find(" DESC 'grid'  TYPE 0 POI 0 SUBTYPE 2"), std::string::npos) << typed;
  // The outline switch always sends; off gives " OFF".
  ran_.clear();
  m.OnOutlineOffChanged(1);
  m.OnOutlineOffChanged(1);
  ASSERT_EQ(hatches().size(), 2u);
  EXPECT_NE(hatches()[0].find(" OFF"), std::string::npos);
  // The catalogue choice is kept only.
  ran_.clear();
  m.OnCustomChanged(0);
  EXPECT_TRUE(hatches().empty());
  EXPECT_EQ(b.Custom, 0);
}

TEST_F(HatchItems, RuleTypesByNumberOrByName) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  m.OnLineTypeChanged("2");
  EXPECT_EQ(b.LineType, 2);
  EXPECT_EQ(hatches().size(), 1u);
  const std::string name = GetRuleTypeName(view_->GetZDoc(), view_->GetZView(), 1);
  ASSERT_FALSE(name.empty());
  int code = -1;
  EXPECT_TRUE(RuleTypeCodeByName(view_, name, &code));
  EXPECT_EQ(code, 1);
  m.OnLineTypeChanged(name);
  EXPECT_EQ(b.LineType, 1);
  EXPECT_EQ(hatches().size(), 2u);
  // A name the design does not know keeps the type and sends nothing.
  m.OnLineTypeChanged("没有这种线");
  EXPECT_EQ(b.LineType, 1);
  EXPECT_EQ(hatches().size(), 2u);
}

TEST_F(HatchItems, NoItemsNoCommandAndAMissingPatternIsTold) {
  CHatchItemPropMgr& m = page_->Manager();
  HatchSelProps& b = page_->Block();
  b.PatternOption = 1;
  std::snprintf(b.PatternFile, sizeof b.PatternFile, "%s", "NOSUCHPATTERN.WSP");
  boxes_.clear();
  EXPECT_EQ(m.BuildLoopHatchCommand(b), "");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "不能寻找文件 \"NOSUCHPATTERN.WSP\"");
  b.PatternOption = 0;
  view_->GetViewSelection()->Clear(false);
  m.OnAngleLineChanged(30.0f);
  EXPECT_TRUE(hatches().empty());
  EXPECT_TRUE(runs("beginundo").empty());
}

class ConlinePageTest : public ToolsTest {};

TEST_F(ConlinePageTest, TheChosenKindChangesTheSelectedLines) {
  draw("con from (0,0) at 30 type 33");
  CViewSelection* s = view_->GetViewSelection();
  s->Clear(false);
  s->SetKind(1);
  s->SelectByText("(:,1)", false);
  bool same = false;
  int type = 0;
  ASSERT_TRUE(ReadSelectedConlineType(view_, &same, &type));
  EXPECT_TRUE(same);
  EXPECT_EQ(type, 33);
  ASSERT_TRUE(RunFrameCommand(26065));
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CConlinePage*>(sheet->ConlinePage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(sheet->HasPage(page));
  auto* list = dynamic_cast<qb::desk::ComboBox*>(page->getdlgitem(5521));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getcount(), 3);
  EXPECT_EQ(list->getlbtext(list->getcursel()), "辅助线2");
  std::string selection;
  s->GetText(&selection);
  ran_.clear();
  // The kind it has already: nothing.
  EXPECT_FALSE(page->OnTypeChanged());
  list->setcursel(2);
  EXPECT_EQ(list->getlbtext(2), "辅助线1");
  EXPECT_TRUE(page->OnTypeChanged());
  EXPECT_EQ(runs("loggeom 'change " + selection + " level 0 to type 34").size(), 1u)
      << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(page->Type(), 34);
  list->setcursel(0);
  EXPECT_TRUE(page->OnTypeChanged());
  EXPECT_EQ(runs("loggeom 'change ").size(), 2u);
}

}  // namespace
