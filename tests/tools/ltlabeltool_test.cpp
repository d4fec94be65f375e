// The line-type label tool: proposals, sizes and the LTLABEL text, and a
// label attached to a rule in a design view.
#include <cmath>

#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "tests/tools/toolsfixture.h"
#include "tools/ltlabelpages.h"
#include "tools/ltlabeltool.h"
#include "ui/common/util/formatting.h"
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

  zltlabeldefaults d{};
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

// On an arc the label's rule point is the share of the arc's own length,
// not of its chord.
TEST_F(LabelTool, APointOnAnArcIsNamedByItsShareOfTheArc) {
  lines({"move to 100 0", "arc through 50 50 to 0 0"});
  ASSERT_TRUE(RunFrameCommand(25862));
  auto* tool = dynamic_cast<CLinetypeLabelTool*>(current());
  ASSERT_NE(tool, nullptr);
  // A quarter of the way round the half circle.
  const float x = 50.0f + 50.0f * std::cos(0.7853982f), y = 50.0f * std::sin(0.7853982f);
  moveat(x, y);
  ASSERT_FALSE(tool->LabelText().empty());
  clickat(x, y);
  ASSERT_EQ(tool->State(), 1);
  clickat(60.0f, 80.0f);
  const std::string& c = tool->LastCommand();
  const size_t at = c.find(" TO DIV(");
  ASSERT_NE(at, std::string::npos) << c;
  const size_t comma = c.find(", ", at);
  ASSERT_NE(comma, std::string::npos) << c;
  const float share = std::stof(c.substr(comma + 2));
  EXPECT_NEAR(std::fmin(share, 1.0f - share), 0.25f, 0.02f) << c;
}

TEST_F(LabelTool, PreviewsTheLabelFromTheRulePointAndFollowsTheGuidesOnlyForTheRule) {
  lines({"FROM 0,0 TO 100,0"});
  ASSERT_TRUE(RunFrameCommand(25862));
  auto* tool = dynamic_cast<CLinetypeLabelTool*>(current());
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetMarkerFlags() & 1u, 1u);
  moveat(50.0f, 0.0f);
  EXPECT_EQ(tool->GetAlignMode(), 1536);
  ASSERT_FALSE(tool->LabelText().empty());
  clickat(50.0f, 0.0f);
  ASSERT_EQ(tool->State(), 1);
  moveat(60.0f, 20.0f);
  EXPECT_EQ(tool->GetAlignMode(), 0);
  const zitem* first = tool->PreviewItems();
  ASSERT_NE(first, nullptr);
  // The arrow, the leader and the text: more than a single item.
  int count = 0;
  for (const zitem* i = first; i != nullptr; i = i->next) ++count;
  EXPECT_GT(count, 1);
  // Erased and drawn again at the same cursor: the same items.
  tool->EraseRubberBand();
  tool->RepeatLastMove();
  EXPECT_EQ(tool->PreviewItems(), first);
  tool->Restart();
  EXPECT_EQ(tool->PreviewItems(), nullptr);
}

uintptr_t notice(uint32_t id, uint32_t code) { return (static_cast<uintptr_t>(code) << 16) | id; }

TEST_F(LabelTool, TheStripSizesTypesEditsAndStoresTheDefaults) {
  lines({"FROM 0,0 TO 100,0"});
  ASSERT_TRUE(RunFrameCommand(25862));
  auto* tool = dynamic_cast<CLinetypeLabelTool*>(current());
  ASSERT_NE(tool, nullptr);
  CLinetypeLabelCtrl& strip = tool->Controls();
  ASSERT_TRUE(strip.exists());
  for (uint32_t id : {2460u, 1004u, 1198u, 2436u, 2461u}) EXPECT_NE(strip.getdlgitem(id), nullptr) << id;
  EXPECT_EQ(strip.DefaultsButton().text(), "更新属性默认值");
  EXPECT_EQ(strip.PropertiesButton().text(), "...");
  EXPECT_EQ(strip.SizeCombo().text(), FormatValue(tool->GetLabelDef().size * 100.0f / 25.4f, 68, 2));

  // A size typed into the combo: refused outside the points' range, else taken.
  const float before = tool->GetLabelDef().size;
  strip.SizeCombo().settext("900");
  strip.sendmessage(qb::kMsgCommand, notice(2460, qb::kNotifyComboKillFocus), 0);
  EXPECT_FLOAT_EQ(tool->GetLabelDef().size, before);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "尺寸是应该在1和800点之间");
  strip.SizeCombo().settext("30");
  strip.sendmessage(qb::kMsgCommand, notice(2460, qb::kNotifyComboKillFocus), 0);
  EXPECT_FLOAT_EQ(tool->GetLabelDef().size, 30.0f * 25.4f / 100.0f);

  // The defaults button stores the record as the strip left it.
  zltlabeldefaults stored{};
  app_->TransferLineTypeLabelDefaults(&stored, 1, view_);
  EXPECT_NE(stored.size, tool->GetLabelDef().size);
  strip.sendmessage(qb::kMsgCommand, notice(1198, qb::kNotifyButtonClicked), 0);
  app_->TransferLineTypeLabelDefaults(&stored, 1, view_);
  EXPECT_FLOAT_EQ(stored.size, 30.0f * 25.4f / 100.0f);

  // Typed text wins over the hovered rule's, and the proposal choice is off.
  strip.TextEdit().settext("我的标签");
  strip.sendmessage(qb::kMsgCommand, notice(2436, qb::kNotifyEditUpdate), 0);
  EXPECT_EQ(tool->LabelText(), "我的标签");
  EXPECT_FALSE(strip.SourceCombo().isenabled());
  moveat(50.0f, 0.0f);
  EXPECT_EQ(tool->LabelText(), "我的标签");

  // The "..." button: the dialog's text goes to the edit and the tool.
  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    auto& p = static_cast<CLinetypeLabelPropDlg&>(d);
    p.Control().setdlgitemtext(1420, "新标签");
    p.onok();
    return qb::kAnswerOk;
  });
  strip.sendmessage(qb::kMsgCommand, notice(1004, qb::kNotifyButtonClicked), 0);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(tool->LabelText(), "新标签");
  EXPECT_EQ(strip.TextEdit().text(), "新标签");

  // Emptied, the proposal comes back.
  strip.TextEdit().settext("");
  strip.sendmessage(qb::kMsgCommand, notice(2436, qb::kNotifyEditKillFocus), 0);
  EXPECT_TRUE(strip.SourceCombo().isenabled());
}

}  // namespace
