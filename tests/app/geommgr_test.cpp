// The geometry manager through a real design view: the order of the steps
// of each compound change as the core sees them, the item references, the
// selection kept over a selection command and the design settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/companions.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/plothint.h"
#include "platform/base/resources.h"
#include "app/stage.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "iface/designvars.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

class GeometryManager : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    // The command-error dialog answers at once; its two texts are kept.
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      if (d.templateid() == 614) commanderrors_.push_back(d.getdlgitemtext(3030) + "|" + d.getdlgitemtext(3032));
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    CKMDoc* doc = app_->NewDocumentFile();
    ASSERT_NE(doc, nullptr);
    view_ = dynamic_cast<CKMView*>(doc->views()[0]);
    ASSERT_NE(view_, nullptr);
    CGeometryMgr::CommandObserver() = [this](const std::string& t) { ran_.push_back(t); };
  }
  void TearDown() override {
    CGeometryMgr::CommandObserver() = nullptr;
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  std::vector<std::string> ran_, boxes_, trace_, commanderrors_;
  std::unique_ptr<CKMApp> app_;
  CKMView* view_ = nullptr;
};

// A change that fails without an error flag: the command-error dialog with
// the command as typed and the core's short text; with a flag the caller
// is told instead; while only boxes are answered (a scripted run) a box
// tells the same, so nothing waits for a user.
TEST_F(GeometryManager, AFailedChangeIsShownInTheCommandErrorDialogOrABoxWhenUnattended) {
  CGeometryMgr* g = view_->GetGeometryMgr();
  g->Execute("from 0,0 to", false, false, nullptr, true);
  ASSERT_EQ(commanderrors_.size(), 1u);
  const std::string& shown = commanderrors_[0];
  const size_t bar = shown.find('|');
  ASSERT_NE(bar, std::string::npos);
  EXPECT_GT(bar, 0u) << shown;
  EXPECT_EQ(shown.substr(bar + 1).rfind("'from 0,0 to", 0), 0u) << shown;
  EXPECT_TRUE(boxes_.empty());
  int failed = 0;
  g->Execute("from 0,0 to", false, false, &failed, true);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(commanderrors_.size(), 1u);
  // A checked log reports the text as it was run, without "loggeom ".
  CKMPlotHint hint(view_);
  EXPECT_FALSE(g->LogCommandChecked(&hint, "from 0,0 to"));
  ASSERT_EQ(commanderrors_.size(), 2u);
  EXPECT_NE(commanderrors_[1].find("|'from 0,0 to'"), std::string::npos) << commanderrors_[1];

  qb::desk::setmodalhook(nullptr);
  g->Execute("from 0,0 to", false, false, nullptr, true);
  EXPECT_EQ(commanderrors_.size(), 2u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].find("from 0,0 to"), std::string(qb::res::string(21660)).size() + 1) << boxes_[0];
}

// A manager whose next items go into a section that does not exist.
struct nosection : CGeometryMgr {
  using CGeometryMgr::CGeometryMgr;
  int GetItemRefSection() override { return 9999; }
};

TEST_F(GeometryManager, GeometryCommandRunsInsideOneUndoStepAfterTheCursorPosition) {
  CGeometryMgr* g = view_->GetGeometryMgr();
  const int steps = view_->GetZDoc()->undo.undocount;
  g->ExecuteGeometryCommand("from 0,0 to 40,0", 0);
  ASSERT_EQ(ran_.size(), 4u);
  EXPECT_EQ(ran_[0], "beginundo");
  EXPECT_EQ(ran_[1].rfind("loggeom 'move to ", 0), 0u) << ran_[1];
  // The design view's manager adds the current rule type and pointage.
  EXPECT_EQ(ran_[2].rfind("loggeom 'from 0,0 to 40", 0), 0u) << ran_[2];
  EXPECT_NE(ran_[2].find(" ITEMREF ("), std::string::npos) << ran_[2];
  EXPECT_NE(ran_[2].find(" type "), std::string::npos);
  EXPECT_NE(ran_[2].find(" poi "), std::string::npos);
  EXPECT_EQ(ran_[3], "endundo");
  EXPECT_EQ(view_->GetZDoc()->undo.undocount, steps + 1);
  // The item was made: the next reference has moved on.
  const std::string next = g->NextItemReference(0);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(ran_[2].find(" ITEMREF " + next), std::string::npos) << next;

  // The item commands log the plain reference; the recolouring one recolours
  // right after it.
  ran_.clear();
  g->ExecuteItemCommandRecolor("from 0,10 to 40,10", 0);
  ASSERT_EQ(ran_.size(), 5u);
  EXPECT_EQ(ran_[2].rfind("loggeom 'from 0,10", 0), 0u) << ran_[2];
  EXPECT_NE(ran_[2].find(" ITEMREF ("), std::string::npos) << ran_[2];
  EXPECT_EQ(ran_[2].find(" type "), std::string::npos) << ran_[2];
  EXPECT_EQ(ran_[3], "recolor");
  EXPECT_EQ(ran_[4], "endundo");
  EXPECT_TRUE(boxes_.empty());
}

// An item placed in a layer's section by its reference, first and again
// after an undo: the window goes on drawing the whole design, which it
// draws from its working section.
TEST_F(GeometryManager, ItemsInALayerLeaveTheViewWorkingOnTheWholeDesign) {
  CGeometryMgr* g = view_->GetGeometryMgr();
  g->ExecuteGeometryCommand("from 0,0 to 40,0", 0);
  zview_tag* core = view_->GetZView();
  const zitemtree* whole = core->workenv.node;
  ASSERT_NE(whole, nullptr);
  const int kinds[] = {3};
  ASSERT_TRUE(view_->EnsureLayerKind(kinds, 1, 22133));
  // The stage bar names the layer the tool now works in.
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->View(), view_);
  EXPECT_EQ(bar->LayerText(), "注释");
  ran_.clear();
  g->ExecuteItemCommand("from 0,10 to 40,10", 0);
  ASSERT_EQ(ran_.size(), 4u);
  EXPECT_NE(ran_[2].find(" ITEMREF (:O1:"), std::string::npos) << ran_[2];
  EXPECT_EQ(core->workenv.node, whole);
  ASSERT_EQ(view_->Undo(false, false, false), 0);
  EXPECT_EQ(view_->Redo(false, false), 0);
  EXPECT_EQ(core->workenv.node, whole);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(GeometryManager, ItemCommandGivesNoReferenceWhenNoneOrWhenItFails) {
  CGeometryMgr* g = view_->GetGeometryMgr();
  const std::string ref = g->LogItemCommand(nullptr, "from 0,0 to 10,0", 0);
  EXPECT_EQ(ref.rfind("(", 0), 0u) << ref;
  // A failed command: its reference is not handed out.
  int failed = 0;
  ran_.clear();
  std::string bad;
  {
    // The failure is reported; the test's box hook answers.
    bad = g->LogItemCommand(nullptr, "from 0,0 to", 0);
  }
  EXPECT_EQ(bad, "");
  EXPECT_EQ(ran_.size(), 1u);
  // Shown in the command-error dialog, the command without its "loggeom".
  ASSERT_EQ(commanderrors_.size(), 1u);
  EXPECT_NE(commanderrors_[0].find("|'from 0,0 to"), std::string::npos) << commanderrors_[0];
  EXPECT_TRUE(boxes_.empty());
  (void)failed;
  // No reference for the section: nothing runs at all.
  ran_.clear();
  nosection none(view_);
  EXPECT_EQ(none.LogItemCommand(nullptr, "from 0,0 to 10,0", 0), "");
  EXPECT_TRUE(ran_.empty());
  // A command past the line limit is refused whole, never cut.
  ran_.clear();
  const int steps = view_->GetZDoc()->undo.undocount;
  const std::string ref2 = g->LogItemCommand(nullptr, "from 0,0 to 10,0 " + std::string(5000, ' ') + "len 1", 0);
  EXPECT_EQ(ref2, "");
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITLNG");
  EXPECT_EQ(view_->GetZDoc()->undo.undocount, steps);
  clearmsg();
  // The empty command is logged as nothing quoted.
  ran_.clear();
  g->LogCommand(nullptr, "", &failed);
  ASSERT_EQ(ran_.size(), 1u);
  EXPECT_EQ(ran_[0], "loggeom ");
}

TEST_F(GeometryManager, SelectionCommandKeepsTheSelection) {
  int failed = -1;
  view_->RunCommand("FROM 0,0 TO 100,0", &failed);
  ASSERT_EQ(failed, 0);
  CViewSelection* selection = view_->GetViewSelection();
  selection->SetKind(1);
  selection->SelectByText("(:,1)", false);
  std::string before;
  selection->GetText(&before);
  ASSERT_FALSE(before.empty());
  ran_.clear();
  view_->GetGeometryMgr()->ExecuteSelectionCommand("trans (:,1) by 10*#M 0", false, true);
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[0], "beginundo");
  EXPECT_EQ(ran_[1].rfind("loggeom 'trans (:,1) by 10", 0), 0u) << ran_[1];
  EXPECT_EQ(ran_[2], "endundo");
  std::string after;
  selection->GetText(&after);
  EXPECT_EQ(after, before);
}

TEST_F(GeometryManager, GrainAndSideRunOnlyWhenTheyChangeOrTurn) {
  CGeometryMgr* g = view_->GetGeometryMgr();
  zdoc_tag* doc = view_->GetZDoc();
  EXPECT_TRUE(g->SetGrain(doc, view_->GetZView(), 1, false, 0));
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[0], "BEGINUNDO");
  EXPECT_EQ(ran_[1], "LOGGEOM 'GRAIN 1'");
  EXPECT_EQ(ran_[2], "ENDUNDO");
  ASSERT_NE(iIsGrainVarDef(doc), 0);
  ASSERT_EQ(iGetDesGrain(doc), 1);
  ran_.clear();
  EXPECT_FALSE(g->SetGrain(doc, view_->GetZView(), 1, false, 0));
  EXPECT_TRUE(ran_.empty());
  // A rotation runs although the grain stays; angle 0 adds no number.
  EXPECT_TRUE(g->SetGrain(doc, view_->GetZView(), 1, true, 0));
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[1], "LOGGEOM 'GRAIN 1 ROTATE'");
  ran_.clear();
  g->SetGrain(doc, view_->GetZView(), 2, true, -90);
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[1], "LOGGEOM 'GRAIN 2 ROTATE -90'");

  // A change of side or grain is a change to save; a side left as it was
  // is none.
  ASSERT_NE(view_->GetDocument(), nullptr);
  EXPECT_TRUE(view_->GetDocument()->modified());
  ran_.clear();
  view_->GetDocument()->setmodified(false);
  EXPECT_TRUE(g->SetSide(1, false));
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[1], "LOGGEOM 'SIDE 1'");
  EXPECT_TRUE(view_->GetDocument()->modified());
  view_->GetDocument()->setmodified(false);
  ran_.clear();
  EXPECT_FALSE(g->SetSide(1, false));
  EXPECT_FALSE(view_->GetDocument()->modified());
  EXPECT_TRUE(ran_.empty());
  EXPECT_TRUE(g->SetSide(1, true));
  EXPECT_EQ(ran_[1], "LOGGEOM 'SIDE 1 NEGATE'");
  ran_.clear();
  g->SetSides(1, -1, false);
  ASSERT_EQ(ran_.size(), 3u);
  EXPECT_EQ(ran_[1], "LOGGEOM 'SIDE 1 -1'");
  ran_.clear();
  if (iIsDSideVarDef(doc) != 0 && iGetDieSide(doc) == -1) {
    g->SetSides(1, -1, false);
    EXPECT_TRUE(ran_.empty());
  }
}

}  // namespace
