// The scale and mirror tools: their texts, and scales and mirrors made in a
// view.
#include <cmath>

#include <QWidget>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "core/style/ruledefs.h"
#include "iface/plotstyles.h"
#include "tests/tools/toolsfixture.h"
#include "tools/scalemirror.h"

namespace {

TEST(ScaleMirrorText, Texts) {
  EXPECT_EQ(ScaleCommandText("(1,2)", "2"), "group about (1,2) scale 2");
  EXPECT_FALSE(IsDistinctHandle(CCoord(10, 10), CCoord(10.004f, 10.004f)));
  EXPECT_TRUE(IsDistinctHandle(CCoord(10, 10), CCoord(10.006f, 10.0f)));
  const struct {
    const char *in, *out;
  } defs[] = {
      {"1 2 -5 4", "1 2 5 4"}, {"1 2 5 4", "1 2 -5 4"}, {"  1   2   -5", "  1   2   5"}, {"1 2", "1 2"},
  };
  for (const auto& d : defs) EXPECT_EQ(MirrorLineTypeDefinition(d.in), d.out) << d.in;
  EXPECT_EQ(SecondPointText("END(L1)", "END(L2)", CCoord(0, 0), CCoord(1, 1)), "to END(L2)");
  EXPECT_EQ(SecondPointText("", "", CCoord(0, 0), CCoord(0, 10)), "at (90.000001) len (10.000000)");
  EXPECT_EQ(SecondPointText("END(L1)", "END(L1)", CCoord(0, 0), CCoord(10, 0)), "at (0.000000) len (10.000000)");
  const std::vector<std::string> groups = DistinctGroups("(:,1) (:,2)(:,1) (:S,3)");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], "(:,1)");
  EXPECT_EQ(groups[2], "(:S,3)");
}

class ScaleMirror : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) draw(line);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    CViewSelection* s = view_->GetViewSelection();
    s->SetKind(1);
    s->SetFromText("(:,1..2)", nullptr);
  }
  void clickworld(float x, float y, uint32_t mods = 0) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    click(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)), mods);
  }
  std::string all() const {
    std::string s;
    for (const std::string& r : ran_) s += r + "\n";
    return s;
  }
};

TEST_F(ScaleMirror, ScaleByATypedFactor) {
  ASSERT_TRUE(view_->SelectTool(25525));
  auto* tool = dynamic_cast<CScaleTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(tool->EnterValue("2"));
  clickworld(30.0f, 20.0f);
  EXPECT_EQ(tool->State(), 1);
  // A handle on the fixed point is refused.
  clickworld(30.0f, 20.0f);
  EXPECT_EQ(tool->State(), 1);
  clickworld(60.0f, 20.0f);
  ASSERT_EQ(tool->State(), 2);
  move(400, 300);
  ran_.clear();
  EXPECT_FALSE(tool->EnterValue("0"));
  EXPECT_TRUE(ran_.empty());
  ASSERT_TRUE(tool->EnterValue("2"));
  const auto scaled = runs("loggeom 'trans (:,1..2) group about (");
  ASSERT_EQ(scaled.size(), 1u) << all();
  EXPECT_NE(scaled[0].find(" scale (2)"), std::string::npos) << scaled[0];
  EXPECT_TRUE(runs("PICKUP").empty());
  EXPECT_TRUE(tool->IsFinished());
}

// The factor is a prompt on the frame's prompt bar while it is asked for:
// it follows the drag, and a factor typed there scales.
TEST_F(ScaleMirror, TheFactorTypedIntoThePromptBarScales) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_TRUE(frame != nullptr && frame->GetDialogBar() != nullptr);
  ASSERT_TRUE(view_->SelectTool(25525));
  auto* tool = dynamic_cast<CScaleTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  CPrompt* factor = tool->FactorPrompt();
  ASSERT_TRUE(factor->Edit().exists());
  EXPECT_TRUE(frame->GetDialogBar()->widget()->isAncestorOf(factor->Edit().widget()));
  EXPECT_FALSE(factor->Edit().isvisible());
  clickworld(30.0f, 20.0f);
  EXPECT_FALSE(factor->Edit().isvisible()) << "not before the handle";
  clickworld(60.0f, 20.0f);
  ASSERT_EQ(tool->State(), 2);
  EXPECT_TRUE(factor->Edit().isvisible());
  const CCoord far = view_->WorldToDevice(CCoord(90.0f, 20.0f));
  move(static_cast<int>(std::lround(far.x)), static_cast<int>(std::lround(far.y)));
  EXPECT_FALSE(factor->Edit().text().empty()) << "the dragged factor shows";
  ran_.clear();
  factor->Edit().settext("0");
  factor->OnKey(qb::kKeyReturn, 1, 0);
  EXPECT_TRUE(ran_.empty()) << "a factor of 0 is refused: " << all();
  factor->Edit().settext("3");
  factor->OnKey(qb::kKeyReturn, 1, 0);
  const auto scaled = runs("loggeom 'trans (:,1..2) group about (");
  ASSERT_EQ(scaled.size(), 1u) << all();
  EXPECT_NE(scaled[0].find(" scale (3)"), std::string::npos) << scaled[0];
  EXPECT_TRUE(tool->IsFinished());
}

// The drag moves the factor in steps of 0.05; a click takes the factor the
// prompt shows. The prompt takes input only while the factor is asked for.
TEST_F(ScaleMirror, AClickScalesByTheDraggedFactorInItsSteps) {
  ASSERT_TRUE(view_->SelectTool(25525));
  auto* tool = dynamic_cast<CScaleTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  CPrompt* factor = tool->FactorPrompt();
  ASSERT_TRUE(factor->Edit().exists());
  EXPECT_FALSE(factor->Edit().isenabled());
  clickworld(30.0f, 20.0f);
  EXPECT_FALSE(factor->Edit().isenabled());
  clickworld(60.0f, 20.0f);
  ASSERT_EQ(tool->State(), 2);
  EXPECT_TRUE(factor->Edit().isenabled());
  const CCoord at = view_->WorldToDevice(CCoord(76.0f, 20.0f));
  move(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
  // 46 of the handle's 30 is cut toward zero to the step below.
  EXPECT_NEAR(tool->DragFactor(), 1.5f, 1e-4f);
  EXPECT_EQ(factor->Edit().text(), "1.50");
  ran_.clear();
  clickworld(76.0f, 20.0f);
  const auto scaled = runs("loggeom 'trans (:,1..2) group about (");
  ASSERT_EQ(scaled.size(), 1u) << all();
  EXPECT_NE(scaled[0].find(" scale 1.50'"), std::string::npos) << scaled[0];
  EXPECT_TRUE(tool->IsFinished());
}

TEST_F(ScaleMirror, MirrorAboutTwoPointsDrawsAndDeletesItsLine) {
  ASSERT_TRUE(view_->SelectTool(25733));
  auto* tool = dynamic_cast<CCopyMirrorLineTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  clickworld(200.0f, 200.0f);
  ASSERT_EQ(tool->Mode(), 1);
  ran_.clear();
  clickworld(200.0f, 300.0f);
  EXPECT_TRUE(tool->IsFinished());
  EXPECT_EQ(runs("beginundo").size(), 1u) << all();
  EXPECT_EQ(runs("loggeom 'at (90").size() + runs("loggeom 'at (89").size(), 1u) << all();
  EXPECT_EQ(runs("loggeom 'trans (:,1..2) group aboutline ").size(), 1u) << all();
  EXPECT_EQ(runs("loggeom 'del ").size(), 1u) << all();
  EXPECT_EQ(ran_.back(), "endundo") << all();
}

TEST_F(ScaleMirror, CtrlMirrorsCopies) {
  ASSERT_TRUE(view_->SelectTool(25733));
  auto* tool = dynamic_cast<CCopyMirrorLineTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->panetext(0), "选择线、辅助线，或者两个点（按住Ctrl以复制镜像）");
  // The tool sets its cursor over the whole view, copy or not.
  EXPECT_TRUE(tool->OnSetCursor(view_, qb::kHitClient, 0));
  EXPECT_TRUE(tool->OnSetCursor(nullptr, qb::kHitClient, 0));
  tool->SetCopy(true);
  clickworld(200.0f, 200.0f, qb::kModControl);
  ran_.clear();
  clickworld(200.0f, 300.0f, qb::kModControl);
  EXPECT_EQ(runs("loggeom 'dup (:,1..2) group aboutline ").size(), 1u) << all();
  EXPECT_EQ(runs("loggeom 'del ").size(), 1u) << all();
  // The copies are selected, not the originals, and the selection command
  // that selected them has left copy mode.
  EXPECT_EQ(view_->GetToolFlag() & 1, 0);
  std::string selected;
  view_->GetViewSelection()->GetText(&selected);
  EXPECT_FALSE(selected.empty());
  EXPECT_EQ(view_->GetViewSelection()->GetTexts().size(), 1u);
  EXPECT_EQ(view_->GetViewSelection()->GetTexts()[0].find("1..2"), std::string::npos);
}

// A click on a line mirrors about that line, named as an item: the core
// takes a named end for a point and refuses it as a mirror line.
TEST_F(ScaleMirror, AClickOnALineMirrorsAboutIt) {
  ASSERT_TRUE(view_->SelectTool(25733));
  auto* tool = dynamic_cast<CCopyMirrorLineTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  ran_.clear();
  clickworld(0.0f, 25.0f);  // on the left side
  EXPECT_TRUE(tool->IsFinished());
  const auto mirrored = runs("loggeom 'trans (:,1..2) group aboutline ");
  ASSERT_EQ(mirrored.size(), 1u) << all();
  EXPECT_EQ(mirrored[0].find("START("), std::string::npos) << mirrored[0];
  EXPECT_TRUE(commanderrors_.empty()) << commanderrors_.front();
  // The bottom line now lies mirrored left of the side.
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("xord(END(1))", &failed), -100.0f, 0.01f);
  EXPECT_EQ(failed, 0);
}

// A construction line is a mirror axis as much as a line is.
TEST_F(ScaleMirror, AClickOnAConstructionLineMirrorsAboutIt) {
  draw("con from (-20,0) at 90 type 34");
  ASSERT_TRUE(view_->SelectTool(25733));
  auto* tool = dynamic_cast<CCopyMirrorLineTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  ran_.clear();
  clickworld(-20.0f, 25.0f);
  EXPECT_TRUE(tool->IsFinished()) << "mode " << tool->Mode();
  EXPECT_EQ(runs("loggeom 'trans (:,1..2) group aboutline ").size(), 1u) << all();
  EXPECT_TRUE(commanderrors_.empty()) << commanderrors_.front();
  int failed = 0;
  EXPECT_NEAR(view_->EvaluateReal("xord(END(1))", &failed), -140.0f, 0.01f);
  EXPECT_EQ(failed, 0);
}

// Mirrored copies of lines of a special rule take the mirrored rule; the
// originals keep theirs.
TEST_F(ScaleMirror, CopiesMirroredAboutALineTakeTheMirroredRule) {
  const int code = idefnewltype(view_->GetZDoc(), "Zip", "", -1, "0.5 1 -5 4", "1 2 3 4 5", "23.8 0.05 0 0", "ZL", "");
  clearmsg();
  ASSERT_EQ(code, 41);
  draw("cha (:,1..2) lev 0 lines bezier to type 41");
  ASSERT_TRUE(view_->SelectTool(25733));
  auto* tool = dynamic_cast<CCopyMirrorLineTool*>(view_->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  tool->SetCopy(true);
  ran_.clear();
  clickworld(0.0f, 25.0f, qb::kModControl);  // on the left side
  ASSERT_TRUE(tool->IsFinished()) << all();
  ASSERT_EQ(runs("loggeom 'dup (:,1..2) group aboutline ").size(), 1u) << all();
  const auto retyped = runs("loggeom 'cha ");
  ASSERT_EQ(retyped.size(), 1u) << all();
  EXPECT_EQ(retyped[0].find("(:,1..2)"), std::string::npos) << retyped[0];
  EXPECT_NE(retyped[0].find(" lev 0 lines bezier to type 42"), std::string::npos) << retyped[0];
}

// A special rule on only some of its lines: the mirrored rule is defined
// by its command under a name of its own, every definition text in its
// place, and the selected lines take it.
TEST_F(ScaleMirror, MirroredSpecialRulesAreDefinedByTheirCommand) {
  zdoc_tag* doc = view_->GetZDoc();
  const int code = idefnewltype(doc, "Zip", "", -1, "0.5 1 -5 4", "1 2 3 4 5", "23.8 0.05 0 0", "ZL", "");
  clearmsg();
  ASSERT_EQ(code, 41);
  draw("cha (:,1..3) lev 0 lines bezier to type 41");
  ran_.clear();
  MirrorSelectedLineTypes(view_);
  const auto defined = runs("loggeom 'newltype \"Zip_mirror\" \" \" \"RZIPPER\"");
  ASSERT_EQ(defined.size(), 1u) << all();
  zruletexts mirrored;
  mirrored.name = "Zip_mirror";
  ASSERT_NE(igetruledata(doc, view_->GetZView(), 0, &mirrored), 0) << all();
  clearmsg();
  EXPECT_EQ(mirrored.kind, -1);
  EXPECT_FLOAT_EQ(parsevalueword(valueword(mirrored.texta, 3)), 5.0f) << mirrored.texta;
  EXPECT_FLOAT_EQ(parsevalueword(valueword(mirrored.textb, 5)), 5.0f) << mirrored.textb;
  EXPECT_FLOAT_EQ(parsevalueword(valueword(mirrored.common, 1)), 23.8f) << mirrored.common;
  EXPECT_EQ(mirrored.label, "ZL");
  EXPECT_EQ(runs("loggeom 'cha (:,1..2) lev 0 lines bezier to type 42").size(), 1u) << all();
}

// Lines whose mirrored rule is a type that comes later in the table are
// retyped once: that type's own turn does not mirror them back.
TEST_F(ScaleMirror, LinesRetypedToALaterRuleAreNotMirroredBack) {
  zdoc_tag* doc = view_->GetZDoc();
  ASSERT_EQ(idefnewltype(doc, "Zip", "", -1, "0.5 1 -5 4", "1 2 3 4 5", "23.8 0.05 0 0", "ZL", ""), 41);
  ASSERT_EQ(idefnewltype(doc, "Zop", "", -1, "0.5 1 5 4", "1 2 3 4 5", "23.8 0.05 0 0", "ZL", ""), 42);
  clearmsg();
  draw("cha (:,1..2) lev 0 lines bezier to type 41");
  ran_.clear();
  MirrorSelectedLineTypes(view_);
  const auto retyped = runs("loggeom 'cha ");
  ASSERT_EQ(retyped.size(), 1u) << all();
  EXPECT_EQ(retyped[0].find("to type 41"), std::string::npos) << retyped[0];
}

}  // namespace
