// The line-type label tool: proposals, sizes and the LTLABEL text, and a
// label attached to a rule in a design view.
#include "core/model/propdefaults.h"
#include "tests/tools/toolsfixture.h"
#include "tools/ltlabeltool.h"
#include "ui/common/util/ruletypes.h"

namespace {

TEST(LabelTexts, ProposalSizeAndCommand) {
  EXPECT_EQ(ProposedLabelText(0, "切割", "X"), "切割");
  EXPECT_EQ(ProposedLabelText(1, "切割", "特别"), "切割 特别");
  EXPECT_EQ(ProposedLabelText(2, "切割", ""), "切割");
  EXPECT_EQ(ProposedLabelText(2, "切割", "特别"), "特别");
  EXPECT_EQ(LabelSizeCheck(800.0f), 0u);
  EXPECT_EQ(LabelSizeCheck(800.01f), 21711u);
  EXPECT_EQ(LabelSizeCheck(0.0f), 21711u);
  EXPECT_EQ(LabelSizeCheck(12.0f), 0u);

  zltlabelprops d{};
  std::snprintf(d.fontname, sizeof d.fontname, "%s", "Arial");
  std::snprintf(d.fontfile, sizeof d.fontfile, "%s", "ARIAL");
  d.size = 25.4f / 100.0f * 12.0f;
  d.rot = 0.0f;
  d.kern = 1.0f;
  d.scale = 1.0f;
  d.dfclr = 1;
  d.artype = 2;
  d.arsize = 3;
  d.arthck = 72.0f / 25.4f;
  d.extlen = 2.0f;
  const std::string t = LtLabelText("a\"b", "(1,2)", "DIV((:,1), 0.5000)", d, 1.0f);
  EXPECT_EQ(t, "LTLABEL \"a\"\"b\" POS (1,2) TO DIV((:,1), 0.5000) FONT 'ARIAL' 'Arial' SIZE 3.048 ORIENT 0.00 "
               "EXPAND 1.000 WSCALE 1.000 HEADTYPE 2 HEADSIZE 3 SWIDTH 1.00000 LONG 0 EXTLEN 2.00000 BORDER 0");
  d.dfclr = 0;
  d.clr[0] = 5;
  d.usefil = 1;
  d.cfill[3] = 9;
  const std::string c = LtLabelText("x", "P", "R", d, 1.0f);
  EXPECT_NE(c.find(" WSCALE 1.000 CMYK 5 0 0 0 '' HEADTYPE"), std::string::npos) << c;
  EXPECT_EQ(c.substr(c.size() - 17), " FCMYK 0 0 0 9 ''") << c;
  // A built-in English rule name is written translated.
  const std::string english = LtLabelText("Cut & crease", "P", "R", d, 1.0f);
  EXPECT_NE(english.find("\"" + TranslateRuleTypeName("Cut & crease") + "\""), std::string::npos) << english;
  EXPECT_NE(TranslateRuleTypeName("Cut & crease"), "Cut & crease");
}

class LabelTool : public TrimToolsBase {};

TEST_F(LabelTool, RuleThenPositionWithTheProposedText) {
  lines({"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,40"});
  ASSERT_TRUE(RunFrameCommand(25862));
  auto* tool = dynamic_cast<CLinetypeLabelTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(pane(0), "点击规则至标签");
  moveat(50.0f, 0.0f);
  EXPECT_FALSE(tool->LabelText().empty());
  const std::string proposed = tool->LabelText();
  clickat(50.0f, 0.0f);
  ASSERT_EQ(tool->State(), 1);
  EXPECT_EQ(tool->LabelText(), proposed);
  clickat(60.0f, 20.0f);
  ASSERT_EQ(runs("loggeom 'LTLABEL ").size(), 1u) << (ran_.empty() ? "" : ran_.back());
  EXPECT_EQ(tool->LastCommand().rfind("LTLABEL \"" + proposed + "\" POS ", 0), 0u) << tool->LastCommand();
  EXPECT_NE(tool->LastCommand().find(" TO DIV("), std::string::npos) << tool->LastCommand();
  EXPECT_EQ(tool->State(), 0);

  // Sizes outside the points' range are refused with their message.
  EXPECT_FALSE(tool->ApplySize("800.01"));
  EXPECT_TRUE(tool->ApplySize("800"));
  EXPECT_FLOAT_EQ(tool->GetLabelDef().size, 800.0f * 25.4f / 100.0f);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "尺寸是应该在1和800点之间");
}

}  // namespace
