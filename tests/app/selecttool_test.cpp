// The select tool's summary of a single selected line, its double click
// that opens the selection's properties, and the close-up lookup of a
// window selection.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/props/guipropsheet.h"
#include "app/closeups.h"
#include "app/mainframe.h"
#include "ui/props/layerclasses.h"
#include "app/selcommand.h"
#include "app/companions.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/stage.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/model/view.h"
#include "iface/draftaids.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "iface/items.h"
#include "core/geom/primitives.h"
#include "platform/base/resources.h"
#include "ui/common/util/formatting.h"

namespace {

class SelectTool : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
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
    for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0", "con from (50,0) at 90 type 34"}) {
      int failed = -1;
      view_->RunCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    view_->SetWindowSize(800, 600);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    resetcorestart();
    qb::desk::pumpmessages();
    ResetStageRecords();
    qb::desk::setmessageboxhook(nullptr);
    clearmsg();
  }
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  void click(int x, int y, uint32_t mods = 0) {
    view_->sendmessage(qb::kMsgMouseMove, mods, at(x, y));
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(x, y));
    view_->sendmessage(qb::kMsgLButtonUp, mods, at(x, y));
  }
  CSelectTool* tool() { return dynamic_cast<CSelectTool*>(view_->GetToolMgr()->GetCurrentTool()); }
  std::unique_ptr<CKMApp> app_;
  CKMView* view_ = nullptr;
};

TEST_F(SelectTool, OneSelectedLineIsSummedUpAndAnythingElseIsNot) {
  ASSERT_TRUE(view_->SelectTool(25601));
  ASSERT_NE(tool(), nullptr);
  EXPECT_EQ(tool()->Controls().SummaryText(), "");
  // The construction line at x 50 lies under the middle of the window.
  const CCoord c = view_->WorldToDevice(CCoord(50.0f, 25.0f));
  click(static_cast<int>(c.x), static_cast<int>(c.y));
  const std::string summary = tool()->Controls().SummaryText();
  // A construction line is not a line or arc: no summary.
  EXPECT_EQ(summary, "");
  // One side of the rectangle through the view's own selection.
  view_->GetViewSelection()->Clear(false);
  view_->GetViewSelection()->SetKind(1);
  uint8_t kinds[kKindFlags];
  BuildKindFilter(kinds, 0);
  view_->GetViewSelection()->SelectAtPoint(20.0f, 0.0f, 1.0f, 0, 0, kinds, 0, false);
  tool()->UpdateSelectionSummary();
  const std::string line = tool()->Controls().SummaryText();
  EXPECT_EQ(line.rfind("长度： ", 0), 0u) << line;
  EXPECT_NE(line.find("100"), std::string::npos) << line;
  EXPECT_NE(line.find("角度： 0.00"), std::string::npos) << line;
  // Two lines: nothing.
  view_->GetViewSelection()->SelectAtPoint(100.0f, 25.0f, 1.0f, 0, 0, kinds, 0, false);
  tool()->UpdateSelectionSummary();
  EXPECT_EQ(tool()->Controls().SummaryText(), "");
}

// An arrow key moves the selection by one pixel and names the step in the
// bar in the design's length format; without a selection it says nothing.
TEST_F(SelectTool, AnArrowKeyNudgesByOnePixelAndShowsTheStep) {
  ASSERT_TRUE(view_->SelectTool(25601));
  CMainFrame* frame = view_->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  frame->SetStatusText("before", 0);
  view_->sendmessage(qb::kMsgKeyDown, 39, 0);
  EXPECT_EQ(frame->messagetext(), "before");
  const CCoord c = view_->WorldToDevice(CCoord(50.0f, 25.0f));
  click(static_cast<int>(c.x), static_cast<int>(c.y));
  ASSERT_FALSE(view_->GetViewSelection()->IsEmpty());
  view_->sendmessage(qb::kMsgKeyDown, 39, 0);
  const float step = view_->DeviceToWorldLength(1.0f) / view_->GetUnitScale();
  const std::string expected = std::string(qb::res::string(18783)) + std::string(qb::res::string(18787)) +
                               std::string(qb::res::string(18785)) + FormatLengthForUnits(step, 0);
  EXPECT_EQ(frame->messagetext(), expected);
}

// Enabling the controls takes the application's nudge flags as they are
// then; disabling leaves the copy alone.
TEST_F(SelectTool, EnablingTheControlsCopiesTheNudgeFlags) {
  CCadApp* app = GetCadApp();
  ASSERT_NE(app, nullptr);
  nudgesettings* nudge = app->GetNudgeSettings();
  const nudgesettings saved = *nudge;
  ASSERT_TRUE(view_->SelectTool(25601));
  CSelectToolControls& controls = tool()->Controls();
  ASSERT_TRUE(controls.Exists());
  const uint32_t flags[4] = {1, 0, 1, 1};
  for (int k = 0; k < 4; ++k) nudge->w[k] = flags[k];
  nudge->w[4] = 77;
  controls.Enable(true);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(controls.NudgeFlags()[k], flags[k]) << k;
  nudge->w[0] = 0;
  controls.Enable(false);
  EXPECT_EQ(controls.NudgeFlags()[0], 1u);
  controls.Enable(true);
  EXPECT_EQ(controls.NudgeFlags()[0], 0u);
  *nudge = saved;
}

TEST_F(SelectTool, ADoubleClickThatChangedTheSelectionOpensItsProperties) {
  ASSERT_TRUE(view_->SelectTool(25601));
  const CCoord c = view_->WorldToDevice(CCoord(50.0f, 25.0f));
  const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
  clearmsg();
  // Press, release, double click, release: the first click selected.
  view_->sendmessage(qb::kMsgMouseMove, 0, at(x, y));
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(x, y));
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(x, y));
  EXPECT_FALSE(view_->GetViewSelection()->IsEmpty());
  view_->sendmessage(qb::kMsgLButtonDblClk, qb::kButtonLeft, at(x, y));
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(x, y));
  // The property sheet is shown.
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isvisible());
  clearmsg();
  // Clicking the same item again changes nothing: no sheet.
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | qb::kModShift, at(x, y));
  view_->sendmessage(qb::kMsgLButtonUp, qb::kModShift, at(x, y));
  view_->sendmessage(qb::kMsgLButtonDblClk, qb::kButtonLeft | qb::kModShift, at(x, y));
  view_->sendmessage(qb::kMsgLButtonUp, qb::kModShift, at(x, y));
  EXPECT_FALSE(sheet->isvisible());
}

TEST_F(SelectTool, APointOverACloseUpGoesToTheCloseUp) {
  CZoomWnd* w = CZoomWnd::Create(view_, 600, 150, 1, 1.0f, true);
  ASSERT_NE(w, nullptr);
  view_->AddCloseUp(w);
  w->showwindow(qb::kShowNormal);
  qb::desk::pumpmessages();
  // A view point covered by the close-up's client area.
  const qb::winrect r = w->clientrect();
  const qb::winpoint inside = view_->screentoclient(w->clienttoscreen(qb::winpoint{r.right / 2, r.bottom / 2}));
  int x = inside.x, y = inside.y;
  EXPECT_EQ(WindowUnderPoint(view_, &x, &y), static_cast<CGWnd*>(w));
  EXPECT_EQ(x, r.right / 2);
  EXPECT_EQ(y, r.bottom / 2);
  // Far from it: the view, the point unchanged.
  x = 5, y = 590;
  const qb::winpoint far = w->screentoclient(view_->clienttoscreen(qb::winpoint{5, 590}));
  if (far.x < 0 || far.y < 0 || far.x >= r.right || far.y >= r.bottom) {
    EXPECT_EQ(WindowUnderPoint(view_, &x, &y), static_cast<CGWnd*>(view_));
    EXPECT_EQ(x, 5);
  }
  EXPECT_EQ(WindowUnderPoint(nullptr, &x, &y), nullptr);
  view_->CloseAllCloseUps();
}


// A picking tool that lets the test see its marks and pick record.
struct snaptool : CDragTool {
  snaptool() : CDragTool(25541, 0) {}
  bool HasRubberBand() override { return true; }
  using CDragTool::pointtext_;
  using CDragTool::snapkind_;
  using CDragTool::snappoint_;
  using CDragTool::world_;
};

TEST_F(SelectTool, FreePointsAlignWithTheGuidesAndItemPointsDoNot) {
  snaptool tool;
  tool.Start(view_);
  CCoord p(12.0f, 7.0f);
  std::string text;
  // No guides: nothing to align with.
  EXPECT_FALSE(tool.AlignFreePoint(&p, &text));
  zview_tag* zv = view_->GetZView();
  ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {30, 40}, "END((:,2))"));
  const zsize_tag window{0, 100, 0, 50};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
  ASSERT_TRUE(tool.AlignFreePoint(&p, &text));
  EXPECT_EQ(p.x, 30.0f);
  EXPECT_EQ(p.y, 7.0f);
  EXPECT_EQ(text, "CooRD((XORD(CONX(END((:,2)))),7.000*#m))");
  // With both guides on, a free coordinate pick is rewritten to their
  // crossing; a point of an item never is.
  app_->SetAutoHorizVert(1);
  std::string status;
  EXPECT_TRUE(tool.PickAt(view_, CCoord(80.0f, 20.0f), &status)) << status;
  EXPECT_EQ(tool.PointText(), "(XORD(CONX(END((:,2)))),YORD(CONY(END((:,2)))))");
  EXPECT_EQ(tool.GetSnapKind(), 6);
  EXPECT_TRUE(tool.IsAlignmentEnabled());
  EXPECT_TRUE(tool.PickAt(view_, CCoord(100.0f, 50.0f), &status));
  EXPECT_EQ(tool.PointText().find("XORD"), std::string::npos) << tool.PointText();
  app_->SetAutoHorizVert(0);
  EXPECT_FALSE(tool.IsAlignmentEnabled());
  zitem* lines = iDeleteAutoHorizVert(zv);
  EXPECT_NE(lines, nullptr);
  idelitemlist(&lines);
  tool.Stop();
}

// With both guides on, a hover over free space offers their crossing: the
// cursor goes there and the mark shows, while the tool's pick stays as it was.
TEST_F(SelectTool, AHoverAwayFromItemsTakesTheGuidesCrossing) {
  snaptool tool;
  tool.Start(view_);
  SetAppSnapFlags(0x700);
  zview_tag* zv = view_->GetZView();
  ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {30, 40}, "END((:,2))"));
  const zsize_tag window{0, 100, 0, 50};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
  const CCoord at = view_->WorldToDevice(CCoord(80.0f, 20.0f));
  app_->SetAutoHorizVert(0);
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_GT(std::fabs(tool.world_.x - 30.0f), 1.0f) << "guides off: the cursor stays";
  app_->SetAutoHorizVert(1);
  tool.pointtext_ = "kept";
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_NEAR(tool.world_.x, 30.0f, 1e-3f);
  EXPECT_NEAR(tool.world_.y, 40.0f, 1e-3f);
  EXPECT_TRUE(tool.IsSnapMarkShown());
  // The guides are drawn to the marked crossing, not to the last release.
  EXPECT_NEAR(tool.snappoint_.x, 30.0f, 1e-3f);
  EXPECT_NEAR(tool.snappoint_.y, 40.0f, 1e-3f);
  EXPECT_EQ(tool.pointtext_, "kept");
  app_->SetAutoHorizVert(0);
  zitem* lines = iDeleteAutoHorizVert(zv);
  idelitemlist(&lines);
  tool.Stop();
}

// A free cursor that followed a guide while moving is still where its
// marks were made: the release's coordinate takes the guide's text.
TEST_F(SelectTool, AFreePointThatFollowedAGuideIsTakenAlongItAtTheRelease) {
  struct freetool : snaptool {
    uint32_t GetMarkerFlags() const override { return 1; }
    using CDragTool::pointfound_;
  };
  freetool tool;
  tool.Start(view_);
  SetAppSnapFlags(0x700);
  zview_tag* zv = view_->GetZView();
  ASSERT_TRUE(iAddDraftAssistGeom(zv, nullptr, {30, 40}, "END((:,2))"));
  const zsize_tag window{0, 100, 0, 50};
  zsize_tag box{};
  ASSERT_GT(iGetAutoHorizVert(zv, &window, &box), 0);
  app_->SetAutoHorizVert(0);
  const CCoord at = view_->WorldToDevice(CCoord(80.0f, 20.0f));
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  ASSERT_NEAR(tool.world_.x, 30.0f, 1e-3f) << "the cursor follows the guide";
  // A coordinate pick at the cursor.
  tool.snapkind_ = 7;
  tool.pointfound_ = false;
  EXPECT_TRUE(tool.EndPick());
  EXPECT_EQ(tool.GetSnapKind(), 6);
  EXPECT_EQ(tool.pointtext_.rfind("CooRD((XORD(CONX(END((:,2)))),", 0), 0u) << tool.pointtext_;
  zitem* lines = iDeleteAutoHorizVert(zv);
  idelitemlist(&lines);
  tool.Stop();
}

TEST_F(SelectTool, AHoveredLineShowsItsEndAndMidMarks) {
  snaptool tool;
  tool.Start(view_);
  SetAppSnapFlags(0x700);
  const uint32_t flags = app_->GetDrawingFlags();
  app_->SetDrawingFlags(0x4 | 0x8);
  // A quarter along the bottom side: the line, not one of its points.
  const CCoord at = view_->WorldToDevice(CCoord(25.0f, 0.0f));
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  const auto& marks = tool.HoverMarks();
  auto has = [&](float x, float y) {
    for (const auto& m : marks)
      if (std::fabs(m.point.x - x) < 0.01f && std::fabs(m.point.y - y) < 0.01f) return true;
    return false;
  };
  if (!tool.IsSnapMarkShown()) {
    EXPECT_TRUE(has(0, 0));
    EXPECT_TRUE(has(100, 0));
    EXPECT_TRUE(has(50, 0));
  }
  // Drawn and erased with the pen that inverts: the picture comes back.
  tool.EraseRubberBand();
  const QImage before = view_->picture().copy();
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_TRUE(tool.IsDrawn());
  tool.EraseRubberBand();
  EXPECT_TRUE(view_->picture() == before);
  // Without the marker bits nothing but the point marks.
  app_->SetDrawingFlags(0);
  tool.OnMouseMove(view_, 0, static_cast<int>(at.x), static_cast<int>(at.y));
  for (const auto& m : tool.HoverMarks()) EXPECT_EQ(m.colour, kCentreMarkColour);
  app_->SetDrawingFlags(flags);
  tool.Stop();
}

TEST_F(SelectTool, ADistributedCollectionLeavesTheCutAndCreasePartOut) {
  for (const char* line : {"sec s", "sec u", "sec c", "FROM 10,10 TO 20,10", "old :"}) {
    int failed = -1;
    view_->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  CViewSelection* selection = view_->GetViewSelection();
  selection->SetKind(1);
  selection->SetFromText("(:S:U:C,1) (:,1)", nullptr);
  std::string text;
  selection->GetText(&text);
  ASSERT_NE(text.find("C,1"), std::string::npos) << text;
  auto chunks = [&](bool distribute) {
    CSelCommand cmd(view_);
    EXPECT_EQ(cmd.Collect(selection, 0, 0, 0, false, distribute), 0);
    std::string all, chunk;
    while (cmd.NextChunk(chunk)) all += chunk + " ";
    return all;
  };
  EXPECT_NE(chunks(false).find("C,1"), std::string::npos);
  const std::string spread = chunks(true);
  EXPECT_EQ(spread.find("C,1"), std::string::npos) << spread;
  EXPECT_NE(spread.find("(:,1)"), std::string::npos) << spread;
}

TEST_F(SelectTool, SelectingNamesTheToolAndTheBarFollowsTheToolResumed) {
  view_->SetShowToolIds(true);
  ASSERT_TRUE(view_->SelectTool(25601));
  EXPECT_EQ(view_->ToolIdText().rfind("工具ID 25601 : ", 0), 0u) << view_->ToolIdText();
  EXPECT_EQ(view_->ToolIdText().back(), '\n');
  // A tool of one action ends above the select tool: the bar shows the
  // select tool again.
  struct onestep : CTool {
    onestep() : CTool(300, 2) {}
    bool IsFinished() override { return true; }
  };
  struct manager : CDesToolMgr {
    using CDesToolMgr::CDesToolMgr;
    std::unique_ptr<CTool> CreateTool(int id) override {
      if (id == 300) return std::make_unique<onestep>();
      return CDesToolMgr::CreateTool(id);
    }
  };
  view_->SetToolMgr(std::make_unique<manager>(view_));
  ASSERT_TRUE(view_->SelectTool(25601));
  ASSERT_TRUE(view_->SelectTool(300));
  EXPECT_EQ(view_->ToolIdText().rfind("工具ID 300 : ", 0), 0u) << view_->ToolIdText();
  view_->sendmessage(qb::kMsgMouseMove, 0, at(610, 450));
  EXPECT_EQ(view_->GetCurrentToolId(), 25601);
  // The tool text names the tool resumed.
  EXPECT_EQ(view_->ToolIdText().rfind("工具ID 25601 : ", 0), 0u) << view_->ToolIdText();
  CMainFrame* frame = view_->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ToolInBar(), 25601);
}

TEST_F(SelectTool, ALineToolOnALayerThatRefusesTheLineTypeAsksFirst) {
  // The selection tools never ask.
  ASSERT_TRUE(view_->SelectTool(25601, true));
  int32_t linetype = 0, pointage = 0;
  app_->TransferLineTypeAndPointage(&linetype, &pointage, 1);
  int accepts[kLayerClassCount] = {};
  GetLayerClassesForLineType(linetype, accepts, 0);
  ASSERT_NE(accepts[0], 0);
  // The design layer takes the current line type: the tool comes.
  clearmsg();
  view_->SelectTool(25528, true);
  EXPECT_EQ(view_->GetCurrentToolId(), 25528);
  // A line type only counter plates take: the warning is asked, and
  // cancelling it keeps the tool away.
  int other = -1;
  for (int t : {103, 104, 105, 110, 120, 130, 140, 150, 200, 250}) {
    int a[kLayerClassCount] = {};
    GetLayerClassesForLineType(t, a, 0);
    if (a[0] == 0) {
      other = t;
      break;
    }
  }
  ASSERT_NE(other, -1);
  int32_t t = other, p = 0;
  app_->TransferLineTypeAndPointage(&t, &p, 0);
  ASSERT_TRUE(view_->SelectTool(25601));
  clearmsg();
  std::vector<uint32_t> asked;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    asked.push_back(d.templateid());
    d.oncancel();
    return d.result();
  });
  EXPECT_FALSE(view_->SelectTool(25529, true));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(asked, std::vector<uint32_t>{12240});
  EXPECT_EQ(view_->GetCurrentToolId(), 25601);
  clearmsg();
  EXPECT_TRUE(view_->SelectTool(25529, false));
  app_->TransferLineTypeAndPointage(&linetype, &pointage, 0);
}

TEST_F(SelectTool, ZoomingA3DViewGoesToTheCoresViewZoom) {
  struct view3d : CKMView {
    bool Is3DView() const override { return true; }
  };
  view3d v;
  v.SetCoreDocument(view_->GetZDoc());
  CZoomRect tool;
  tool.Start(&v);
  clearmsg();
  // The zoom of a 3D view is the core's 3D zoom: it answers without a code.
  tool.Zoom(120, 80, &v, 0);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  clearmsg();
  tool.Stop();
  v.SetCoreDocument(nullptr);
}

TEST_F(SelectTool, StartingOverEmptiesTheHighlightList) {
  ASSERT_TRUE(view_->SelectTool(25601));
  zitem* line = newlinexy(0, 0, 10, 10);
  view_->SetItemList(14, line, 0x8000, 1);
  ASSERT_EQ(view_->GetItemList(14, 0x8000), line);
  // The current id again: the tool starts over.
  ASSERT_TRUE(view_->SelectTool(25601));
  EXPECT_EQ(view_->GetItemList(14, 0x8000), nullptr);
  // A pending highlight is drawn away once and its word cleared.
  view_->SetToolFlag(2 | 1);
  tool()->ClearPendingHighlight();
  EXPECT_EQ(view_->GetToolFlag(), 0);
}

// The mode buttons are made hidden with their pictures: the button of the
// selection mode and the two default switches pushed, 7127 disabled, and
// the strip's hint empty over them because they are never shown.
TEST_F(SelectTool, TheModeButtonsShowTheirPicturesAndPushedStates) {
  const struct {
    int mode;
    uint32_t button;
  } modes[] = {{0, 5340}, {1, 5341}, {2, 5343}, {3, 5342}, {7, 5340}};
  qb::desk::Window* area = view_->GetMainFrame()->GetDialogBar();
  ASSERT_NE(area, nullptr);
  for (const auto& m : modes) {
    EXPECT_EQ(CSelectToolControls::ModeButton(m.mode), m.button) << m.mode;
    CSelectToolControls c;
    ASSERT_TRUE(c.Create(area, view_, m.mode));
    for (int i = 0; i < 18; ++i) {
      qb::desk::Button* b = c.Button(i);
      ASSERT_NE(b, nullptr);
      const uint32_t id = CSelectToolControls::kButtonIds[i];
      const bool pushed = id == m.button || id == 7002 || id == 7033;
      EXPECT_EQ(b->getstate(), pushed) << m.mode << " " << id;
      EXPECT_EQ(b->shownimage(), CSelectToolControls::kButtonPictures[i][pushed ? 1 : 0]) << id;
      EXPECT_EQ(b->isenabled(), id != 7127) << id;
      EXPECT_FALSE(b->isvisible()) << id;
      EXPECT_EQ(b->windowrect().width(), 24) << id;
    }
    EXPECT_EQ(c.Window().HintCount(), 18);
    c.Window().sendmessage(qb::kMsgMouseMove, 0, at(c.Width() - 30, 10));
    EXPECT_EQ(c.Window().LastHint(), "");
  }
  // The tool shows the mode its document keeps.
  view_->GetZDoc()->selectionmode = 3;
  ASSERT_TRUE(view_->SelectTool(25601));
  ASSERT_NE(tool(), nullptr);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(tool()->Controls().Button(i)->getstate(), CSelectToolControls::kButtonIds[i] == 5342) << i;
  CSelectToolControls c;
  ASSERT_TRUE(c.Create(area, view_));
  EXPECT_NE(dynamic_cast<CSelectAllButton*>(c.Button(14)), nullptr);
  auto* message = dynamic_cast<CCtlBitmapNoKillFocusWithMsg*>(c.Button(16));
  ASSERT_NE(message, nullptr);
  for (int i : {12, 13, 15, 17}) EXPECT_NE(dynamic_cast<CCtlBitmapNoKillFocus*>(c.Button(i)), nullptr) << i;
  message->SetTexts("metric", "inch");
  EXPECT_EQ(message->CurrentText(), GetCadApp()->IsInches() != 0 ? "inch" : "metric");
}

// A paint while the selection window is drawn draws it again, so the
// erase that follows takes it away rather than leaving its inverse.
TEST_F(SelectTool, ARepaintKeepsTheDraggedWindowForItsErase) {
  ASSERT_TRUE(view_->SelectTool(25601));
  ASSERT_NE(tool(), nullptr);
  view_->Invalidate(true);
  view_->UpdateWindow();
  const QImage clean = view_->picture().copy();
  view_->sendmessage(qb::kMsgMouseMove, 0, at(100, 100));
  view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(100, 100));
  view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(300, 200));
  ASSERT_TRUE(tool()->IsDrawn());
  const QImage drawn = view_->picture().copy();
  ASSERT_NE(drawn, clean);
  view_->Invalidate(true);
  view_->UpdateWindow();
  EXPECT_EQ(view_->picture(), drawn);
  tool()->EraseRubberBand();
  EXPECT_EQ(view_->picture(), clean);
  view_->sendmessage(qb::kMsgLButtonUp, 0, at(300, 200));
}

// In a folded view the press of a window gesture moves with the window the
// pointer goes to: the same screen point, its world point there; in a flat
// view it stays with the press window.
TEST_F(SelectTool, APressInA3DViewIsCarriedIntoTheNextWindow) {
  struct folded : CKMView {
    bool Is3DView() const override { return true; }
  };
  struct other : CGWnd {
    explicit other(CKMView* v) : owner(v) {}
    CKMView* GetView() override { return owner; }
    CCadView* GetCadView() override { return owner; }
    qb::desk::Window* GetWindow() override { return &window; }
    zdoc_tag* GetZDoc() override { return owner->GetZDoc(); }
    zview_tag* GetZView() override { return owner->GetZView(); }
    bool IsCloseUp() override { return true; }
    CKMView* owner;
    qb::desk::Window window;
  };
  auto popup = [](qb::desk::Window& w, int x, int y) {
    qb::desk::createparams p;
    p.style = qb::kStylePopup | qb::kStyleVisible;
    p.rect = {x, y, x + 300, y + 200};
    return w.create(p);
  };
  folded v;
  ASSERT_TRUE(popup(v, 0, 0));
  v.SetCoreDocument(view_->GetZDoc());
  v.SetWindowSize(300, 200);
  v.ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  for (bool flat : {false, true}) {
    CKMView* owner = flat ? view_ : &v;
    other w(owner);
    ASSERT_TRUE(popup(w.window, 120, 70));
    w.SetWindowSize(300, 200);
    w.ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
    const qb::winpoint carried = w.window.screentoclient(owner->clienttoscreen({30, 40}));
    ASSERT_NE(carried.x, 30);
    CZoomRect tool;
    ASSERT_TRUE(tool.Start(owner));
    tool.OnLButtonDown(owner, qb::kButtonLeft, 30, 40);
    ASSERT_EQ(tool.PressWindow(), static_cast<CGWnd*>(owner));
    const CCoord before = tool.PressPoint();
    tool.SetWindow(&w);
    if (flat) {
      EXPECT_EQ(tool.PressWindow(), static_cast<CGWnd*>(owner));
      EXPECT_EQ(tool.PressDevice().x, 30);
      EXPECT_EQ(tool.PressPoint().x, before.x);
    } else {
      EXPECT_EQ(tool.PressWindow(), static_cast<CGWnd*>(&w));
      EXPECT_EQ(tool.PressDevice().x, carried.x);
      EXPECT_EQ(tool.PressDevice().y, carried.y);
      const CCoord there = w.DeviceToWorld(CCoord(static_cast<float>(carried.x), static_cast<float>(carried.y)));
      EXPECT_FLOAT_EQ(tool.PressPoint().x, there.x);
      EXPECT_FLOAT_EQ(tool.PressPoint().y, there.y);
    }
    tool.Stop();
    clearmsg();
  }
  v.SetCoreDocument(nullptr);
}

// The pan and zoom tool draws a folded view fast while it drags or steps
// and gives the quality back as it found it when the mode was entered.
TEST_F(SelectTool, ThePanToolGivesBackTheFullQualityOfA3DView) {
  struct folded : CKMView {
    bool Is3DView() const override { return true; }
  };
  folded v;
  qb::desk::createparams p;
  p.style = qb::kStylePopup | qb::kStyleVisible;
  p.rect = {0, 0, 300, 200};
  ASSERT_TRUE(v.create(p));
  v.SetCoreDocument(view_->GetZDoc());
  v.SetWindowSize(300, 200);
  for (int16_t start : {int16_t{1}, int16_t{0}}) {
    v.GetWndData()->panflag = start;
    CPanZoomTool pan;
    ASSERT_TRUE(pan.Start(&v));
    pan.SetMode(0);
    ASSERT_EQ(pan.State(), 1);
    pan.OnLButtonDown(&v, qb::kButtonLeft, 100, 100);
    EXPECT_EQ(pan.State(), 2);
    EXPECT_EQ(v.GetWndData()->panflag, 0);
    pan.OnMouseMove(&v, qb::kButtonLeft, 110, 105);
    EXPECT_EQ(v.GetWndData()->panflag, 0);
    pan.OnLButtonUp(&v, 0, 110, 105);
    EXPECT_EQ(pan.State(), 1);
    EXPECT_EQ(v.GetWndData()->panflag, start);
    // An arrow key pans by a step and leaves the quality as it was.
    pan.OnKeyDown(&v, qb::kKeyRight, 1, 0);
    EXPECT_EQ(v.GetWndData()->panflag, start);
    // Into the zoom mode: a zoom drag is fast too and gives it back.
    pan.OnKeyDown(&v, qb::kKeyTab, 1, 0);
    ASSERT_EQ(pan.State(), 3);
    pan.OnLButtonDown(&v, qb::kButtonLeft, 100, 100);
    pan.OnMouseMove(&v, qb::kButtonLeft, 100, 80);
    EXPECT_EQ(v.GetWndData()->panflag, 0);
    pan.OnLButtonUp(&v, 0, 100, 80);
    EXPECT_EQ(pan.State(), 3);
    EXPECT_EQ(v.GetWndData()->panflag, start);
    pan.Stop();
    clearmsg();
  }
  v.GetWndData()->panflag = 1;
  v.SetCoreDocument(nullptr);
}

}  // namespace
