// The manufacturing fields of a special rule: cost per metre or inch, the
// die representation and the texts handed back for the definition.
#include "app/viewselection.h"
#include "core/model/doc.h"
#include "defaults/catalogue/specialrules.h"
#include "tests/tools/toolsfixture.h"
#include "ui/props/rulemfgpage.h"

namespace {

class RuleMfg : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    draw("FROM 0,0 TO 100,0");
    CViewSelection* s = view_->GetViewSelection();
    s->Clear(false);
    s->SetKind(1);
    s->SelectByText("(:,1)", false);
    ASSERT_TRUE(RunFrameCommand(26065));
    sheet_ = FindSelectionSheet();
    ASSERT_NE(sheet_, nullptr);
    item_ = table_.BuildRow("R", -13);
    auto* rotary = item_->At<CDefaultContainer>(0);
    rotary->SetNumber("RuleCost", 0.05);
    rotary->SetNumber("RuleHeight", 23.5);
    rotary->SetText("RuleLabel", "band");
    auto* burn = item_->At<CDefaultContainer>(1);
    burn->SetNumber("Type", 1);
    burn->SetNumber("Slot", 0);
  }
  void TearDown() override {
    delete item_;
    view_->GetZDoc()->unitscale = 1.0f;
    ToolsTest::TearDown();
  }
  CGuiPropSheet* sheet_ = nullptr;
  CSpecialRuleTable table_{nullptr, ""};
  CSpecialRuleTableItem* item_ = nullptr;
};

TEST_F(RuleMfg, CostPerMetreAndAChannelWithoutWidth) {
  CRuleManufacturingPage page(sheet_);
  page.createmodeless(sheet_);
  page.SetProperties(view_, item_);
  EXPECT_EQ(page.getdlgitemtext(5334), "嵌线成本/米:");
  EXPECT_EQ(page.getdlgitemtext(4972), "50.000");
  // A channel of no width shows as drawn by its pointage.
  EXPECT_EQ(page.Representation(), 0);
  EXPECT_EQ(page.isdlgbuttonchecked(5045), qb::kChecked);
  EXPECT_FALSE(page.getdlgitem(5050)->isenabled());
  page.RepresentationChosen(2);
  EXPECT_EQ(page.getdlgitemtext(5050), "0.711");
  EXPECT_TRUE(page.getdlgitem(5050)->isenabled());
  // An edge band takes the representation between its first two words.
  std::string first = "a b c", second = "x";
  page.setdlgitemtext(5050, "0.7112");
  page.InsertRepresentation(-13, &first, &second);
  EXPECT_EQ(first, "a 1 b 0.711200");
  EXPECT_EQ(second, "x");
  page.InsertRepresentation(4, &first, &second);
  EXPECT_EQ(second, "1 0.711200");
  std::string manufacturing, label;
  page.GetManufacturingTexts(&manufacturing, &label, 1.0f);
  EXPECT_EQ(manufacturing, "23.500000 0.0500 0 0 0.000000 0.000000 0.000000");
  EXPECT_EQ(label, "band");
  page.destroywindow();
  // Without a window the row gives the texts.
  page.GetManufacturingTexts(&manufacturing, &label, 1.0f);
  EXPECT_EQ(manufacturing, "23.500 0.050 0 0 0.000 0.000 0.000");
}

TEST_F(RuleMfg, AnInchDesignShowsTheCostPerInch) {
  view_->GetZDoc()->unitscale = 25.4f;
  CRuleManufacturingPage page(sheet_);
  page.createmodeless(sheet_);
  page.SetProperties(view_, item_);
  EXPECT_EQ(page.getdlgitemtext(5334), "嵌线成本/英寸:");
  EXPECT_EQ(page.getdlgitemtext(4972), "1.270");
  page.destroywindow();
}

// A length typed on the page is applied as soon as its edit takes it;
// with no geometry page to take the change the rule's own value comes back.
TEST_F(RuleMfg, ATypedLengthIsAppliedWhenItsEditTakesIt) {
  CRuleManufacturingPage page(sheet_);
  page.createmodeless(sheet_);
  page.showwindow(qb::kShowNormal);
  page.SetProperties(view_, item_);
  for (uint32_t id : {4971u, 4972u, 5050u, 5491u, 5492u, 5049u}) {
    auto* edit = dynamic_cast<CValueEdit*>(page.getdlgitem(id));
    ASSERT_NE(edit, nullptr) << id;
    const std::string before = page.getdlgitemtext(id);
    page.setdlgitemtext(id, "99");
    edit->SetDirty(1);
    EXPECT_TRUE(edit->Commit()) << id;
    EXPECT_EQ(page.getdlgitemtext(id), before) << id;
  }
  page.destroywindow();
}

}  // namespace
