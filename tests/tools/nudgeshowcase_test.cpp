// The tool framework's showcase: a real 800 x 600 design view driven by
// window messages. The select tool picks a construction line and nudges it,
// the zoom window runs above it and gives it back, a side is picked and
// deleted as one step, and the design is saved as test-output/tools/nudge.QRD,
// which the console checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/companions.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/selcommand.h"
#include "app/stage.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "platform/base/winmsg.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

namespace fs = std::filesystem;

// A picking tool with nothing of its own, to drive the drag tool.
struct picktool : CDragTool {
  picktool() : CDragTool(25541, 0) {}
  using CDragTool::pointaligned_;
  using CDragTool::shift_;
  using CDragTool::snapline_;
  using CDragTool::snappoint_;
};

class NudgeShowcase : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    qb::desk::setmessageboxhook(nullptr);
    clearmsg();
  }
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  void press(CKMView* v, int x, int y, uint32_t mods = 0) {
    v->sendmessage(qb::kMsgMouseMove, mods, at(x, y));
    v->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(x, y));
  }
  void release(CKMView* v, int x, int y, uint32_t mods = 0) {
    v->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft | mods, at(x, y));
    v->sendmessage(qb::kMsgLButtonUp, mods, at(x, y));
  }
  void key(CKMView* v, uint32_t k) {
    v->sendmessage(qb::kMsgKeyDown, k, 1);
    v->sendmessage(qb::kMsgKeyUp, k, 1);
  }
  std::vector<std::string> trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(NudgeShowcase, SelectNudgeZoomAndDeleteEndUpInTheSavedDesign) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  {
    // Nothing to pick in an empty design.
    picktool tool;
    tool.Start(view);
    std::string status;
    EXPECT_FALSE(tool.PickAt(view, CCoord(10.0f, 10.0f), &status));
    EXPECT_EQ(status, "不能选择 坐标");
    tool.Stop();
  }
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0", "con from (50,0) at 90 type 34"}) {
    int failed = -1;
    view->RunCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  view->SetWindowSize(800, 600);
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), false);
  const float first = view->DeviceToWorldLength(1.0);
  EXPECT_NEAR(1.0f / first, 8.0f, 0.5f);
  const CCoord centre = view->WorldToDevice(CCoord(50.0f, 25.0f));
  EXPECT_NEAR(centre.x, 400.0f, 1.0f);
  EXPECT_NEAR(centre.y, 300.0f, 1.0f);

  trace_.clear();
  ASSERT_TRUE(view->SelectTool(25601));
  EXPECT_EQ(view->GetCurrentToolId(), 25601);
  press(view, 400, 300);
  release(view, 400, 300);
  // The recorder hears of the press before the tool does anything.
  ASSERT_FALSE(trace_.empty());
  bool heard = false;
  for (const std::string& t : trace_) heard = heard || t.rfind("AddAction OnLButtonDown 400 300", 0) == 0;
  EXPECT_TRUE(heard);
  std::string text;
  view->GetViewSelection()->GetText(&text);
  EXPECT_EQ(text, "(:,5)");
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  key(view, 39);
  key(view, 39);
  bool nudged = false;
  for (const std::string& r : ran) nudged = nudged || r.find("trans (:,5) group  by ") != std::string::npos;
  EXPECT_TRUE(nudged);
  CGeometryMgr::CommandObserver() = nullptr;

  // The zoom window runs above and ends; the select tool is back. Its
  // start files the use of the select tool.
  trace_.clear();
  ASSERT_TRUE(view->SelectTool(25521));
  bool filed = false;
  for (const std::string& t : trace_) filed = filed || t.rfind("AddRecord CONSELECT", 0) == 0;
  EXPECT_TRUE(filed);
  EXPECT_EQ(Usage::Recorder::Instance().CurrentItem().GetFeatureId(), "Unknown");
  press(view, 200, 150);
  release(view, 600, 450);
  view->sendmessage(qb::kMsgMouseMove, 0, at(404, 300));
  EXPECT_EQ(view->GetCurrentToolId(), 25601);
  const float second = view->DeviceToWorldLength(1.0);
  EXPECT_NEAR(1.0f / second, 16.0f, 1.0f);
  press(view, 404, 300);
  release(view, 404, 300);
  view->GetViewSelection()->GetText(&text);
  EXPECT_EQ(text, "(:,5)");
  key(view, 38);

  // A picking tool's release over nothing keeps its state and says why; a
  // release on a side picks the line; Esc leaves for the default tool.
  {
    ASSERT_TRUE(view->SelectTool(25601));
    auto own = std::make_unique<picktool>();
    picktool* tool = own.get();
    tool->Start(view);
    view->GetToolMgr()->SetCurrentTool(tool);
    std::string status;
    EXPECT_TRUE(tool->PickAt(view, CCoord(20.0f, 0.0f), &status));
    EXPECT_EQ(status, "吸附到  线");
    EXPECT_EQ(tool->GetSnapKind(), 0);
    view->GetToolMgr()->SetCurrentTool(nullptr);
    tool->Stop();
  }
  ASSERT_TRUE(view->SelectTool(25601));
  // The first side picked at a point and deleted as one step.
  CViewSelection* selection = view->GetViewSelection();
  selection->Clear(false);
  selection->SetKind(1);
  EXPECT_NE(selection->SelectAtPoint(20.0f, 0.0f, 1.0f), 0);
  selection->GetText(&text);
  EXPECT_EQ(text, "(:,1)");
  const int steps = view->GetZDoc()->undo.undocount;
  CSelCommandBuilder builder;
  EXPECT_EQ(builder.DeleteSelection(view), 0);
  EXPECT_EQ(view->GetZDoc()->undo.undocount, steps + 1);

  const fs::path out = fs::path(QB_TEST_OUTPUT_DIR);
  fs::create_directories(out);
  const fs::path saved = out / "nudge.QRD";
  fs::remove(saved);
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {saved.string()};
    return r;
  });
  EXPECT_TRUE(RunFrameCommand(57603));
  ASSERT_TRUE(fs::exists(saved));
  const float dx = 2.0f * first, dy = second;
  const fs::path check = out / "nudge-check.cmd";
  std::ofstream(check) << "IF ABSolute(XORD(START(5))-" << 50.0f + dx << ")>0.002\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ABSolute(YORD(START(5))-" << dy << ")>0.002\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ITEMEXISTs(1)\n  SET FAIL = ZZQ\nENDIF\n"
                       << "IF ABSolute(LENgth(2)-50)>0.002\n  SET FAIL = ZZQ\nENDIF\n";
  EXPECT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --open " + saved.string() + " " + check.string() +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
}

}  // namespace
