// A desktop application with one new design in a view of 800 by 600
// pixels, and every command line its geometry manager runs recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/cadview.h"
#include "app/companions.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include <cmath>
#include "app/stage.h"
#include "core/lang/message.h"
#include "iface/items.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

// The installed tables off the search lists while it lives, so that a
// table in the working folder, or none, is what is read.
struct WithoutInstalledTables {
  bool had[4] = {};
  WithoutInstalledTables() {
    for (int list = 0; list < 4; ++list)
      if ((had[list] = ifindinsearchlist(QB_DATA_DIR "/start", list) != 0)) iremovesearch(QB_DATA_DIR "/start", list);
  }
  ~WithoutInstalledTables() {
    for (int list = 0; list < 4; ++list)
      if (had[list]) iaddsearch(QB_DATA_DIR "/start", "", list, false);
  }
};

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      captions_.push_back(c.caption);
      // A question is answered yes (a layer of the kind a tool needs is made).
      return (c.flags & 0xF) == qb::kBoxYesNo ? qb::kAnswerYes : qb::kAnswerOk;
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
    view_->SetWindowSize(800, 600);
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
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  void move(int x, int y, uint32_t mods = 0) { view_->sendmessage(qb::kMsgMouseMove, mods, at(x, y)); }
  void click(int x, int y, uint32_t mods = 0) {
    move(x, y, mods);
    view_->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft | mods, at(x, y));
    view_->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft | mods, at(x, y));
    view_->sendmessage(qb::kMsgLButtonUp, mods, at(x, y));
  }
  void key(uint32_t k) {
    view_->sendmessage(qb::kMsgKeyDown, k, 1);
    view_->sendmessage(qb::kMsgKeyUp, k, 1);
  }
  void draw(const char* text) {
    int failed = -1;
    view_->RunCommand(text, &failed);
    ASSERT_EQ(failed, 0) << text;
  }
  // The commands run whose text begins so.
  std::vector<std::string> runs(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& r : ran_)
      if (r.rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  std::vector<std::string> ran_, boxes_, captions_, trace_, commanderrors_;
  std::unique_ptr<CKMApp> app_;
  CKMView* view_ = nullptr;
};

// Tools that pick drawn lines: the design fitted to the window, clicks at
// world points, the status bar's panes.
class TrimToolsBase : public ToolsTest {
 protected:
  void lines(std::initializer_list<const char*> texts) {
    for (const char* t : texts) draw(t);
    view_->ScaleToFit(view_->GetZDoc(), view_->GetZView(), false);
  }
  void clickat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    click(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  }
  void moveat(float x, float y) {
    const CCoord d = view_->WorldToDevice(CCoord(x, y));
    move(static_cast<int>(std::lround(d.x)), static_cast<int>(std::lround(d.y)));
  }
  CTool* current() { return view_->GetToolMgr()->GetCurrentTool(); }
  std::string pane(int n) {
    CMainFrame* frame = CMainFrame::Get();
    return frame != nullptr ? frame->panetext(n) : std::string();
  }
};
