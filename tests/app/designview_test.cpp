// Design windows: child frames, stages, the input a view takes itself and
// what design documents, views, tool and geometry managers add.
#include <gtest/gtest.h>

#include "buildpaths.h"
#include "ui/common/materialdlg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/bezierarcdlg.h"
#include "app/closeups.h"
#include "app/companions.h"
#include "ui/props/movetolayerdlg.h"
#include "app/desdoc.h"
#include "app/designwindow.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/stage.h"
#include "app/webhelp.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/startup.h"
#include "defaults/catalogue/nicks.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "iface/dbrecords.h"
#include "iface/designvars.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "iface/overlays.h"
#include "core/lang/varstore.h"
#include "korvid/palette.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/menus.h"
#include "tests/app/doctesthelpers.h"
#include "platform/base/registry.h"
#include "defaults/catalogue/designgroups.h"
#include "iface/viewsettings.h"
#include "tools/dimformatdlg.h"
#include "ui/common/autodimwindow.h"
#include "ui/common/clickrecording.h"
#include "ui/windows/doctabs.h"

namespace {

namespace fs = std::filesystem;

// A tool that notes what reaches it.
class NoteTool : public CTool {
 public:
  // The log belongs to the test and must outlive the tool; a null log is allowed and makes the
  // tool silent.
  NoteTool(int id, std::vector<std::string>* log) : CTool(id), log_(log) {}
  void OnLButtonDown(CCadView*, uint32_t, int x, int y) override { note("down " + std::to_string(x) + "," + std::to_string(y)); }
  void OnKeyDown(CCadView*, uint32_t key, uint32_t, uint32_t) override { note("key " + std::to_string(key)); }
  void SetViewMoving(bool on) override { note(on ? "moving" : "still"); }

 private:
  void note(const std::string& t) {
    if (log_ != nullptr) log_->push_back(t);
  }
  std::vector<std::string>* log_;
};

// Each test gets a running application, with message boxes answered OK and a clock the test moves
// by hand. The views, child frames and main frame are the program's own, so the tests drive them
// by window messages and command numbers and look at the resulting state.
class DesignWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    qb::desk::setclock(&clock_);
    // Moves the clock well away from zero before a test begins, so that the time since something
    // that has not happened yet is not taken as short.
    clock_.advance(10000);
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    // The clock is a member of the fixture, so the desk must let go of it before the fixture goes;
    // the application ends first, still on that clock.
    qb::desk::setclock(nullptr);
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  CKMView* newview() {
    CKMDoc* doc = app_->NewDocumentFile();
    EXPECT_NE(doc, nullptr);
    return doc != nullptr ? dynamic_cast<CKMView*>(doc->views()[0]) : nullptr;
  }
  // Packs a client point as mouse messages carry it, x in the low 16 bits and y above: at(10, 20)
  // is 20 * 65536 + 10 = 1310730. The mask keeps a negative x from spilling into y.
  static intptr_t at(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | (y << 16)); }
  // A wheel message carries screen coordinates, unlike the button messages, so the client point is
  // converted. The turn sits in the high word as 16 bits: -120 becomes 65416 before the shift,
  // which keeps its sign bits out of the rest.
  void wheel(CKMView* v, int delta, qb::winpoint client) {
    const qb::winpoint s = v->clienttoscreen(client);
    v->sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, at(s.x, s.y));
  }
  // A click is a press and a release at the same point; the release no longer carries the middle
  // button flag.
  void click(CKMView* v, uint32_t mods, int x, int y) {
    v->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle | mods, at(x, y));
    v->sendmessage(qb::kMsgMButtonUp, mods, at(x, y));
  }
  qb::desk::ManualClock clock_;
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(DesignWindows, ChildFramesOpenMaximisedLikeTheActiveOneAndTheLastHidesTheDialogs) {
  CKMView* first = newview();
  ASSERT_NE(first, nullptr);
  auto* one = dynamic_cast<CChildFrame*>(first->parentframe());
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(one->IsMaximised());
  CKMView* second = newview();
  auto* two = dynamic_cast<CChildFrame*>(second->parentframe());
  EXPECT_TRUE(two->IsMaximised());
  // A new window takes its state from the active frame, so the third one opens unmaximised because
  // the second was just restored.
  two->SetMaximised(false);
  CKMView* third = newview();
  EXPECT_FALSE(dynamic_cast<CChildFrame*>(third->parentframe())->IsMaximised());
  // Designs open as design documents in design views.
  EXPECT_NE(dynamic_cast<CDesView*>(first), nullptr);
  EXPECT_NE(dynamic_cast<CDesDoc*>(first->GetDocument()), nullptr);

  // The frame accepts ordinary windows as its document dialogs, so two plain popups are enough to
  // see when it hides them.
  qb::desk::Window check, material;
  qb::desk::createparams p;
  p.style = qb::kStylePopup | qb::kStyleVisible;
  ASSERT_TRUE(check.create(p));
  ASSERT_TRUE(material.create(p));
  app_->MainFrame()->SetDocumentDialogs(&check, &material);
  while (app_->OpenWindows().size() > 1) {
    EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows().back()->Document(), false));
    EXPECT_TRUE(check.isvisible());
  }
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows().back()->Document(), false));
  EXPECT_FALSE(check.isvisible());
  EXPECT_FALSE(material.isvisible());
  // The frame keeps pointers to these local windows, so it is told to forget them before they are
  // destroyed.
  app_->MainFrame()->SetDocumentDialogs(nullptr, nullptr);
  check.destroywindow();
  material.destroywindow();
  qb::desk::pumpmessages();
  EXPECT_EQ(app_->GetCurrentStageCommand(), 0);
}

TEST_F(DesignWindows, EachWindowHasItsTabChosenWhenShownAndAHiddenOneTouchesNothing) {
  CKMView* first = newview();
  CKMView* second = newview();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto* one = dynamic_cast<CChildFrame*>(first->parentframe());
  auto* two = dynamic_cast<CChildFrame*>(second->parentframe());
  CMainFrame* main = app_->MainFrame();
  qb::ui::CProjectsBar* bar = main->GetProjectsBar();
  ASSERT_NE(bar, nullptr);
  qb::ui::CDocsTabCtrl* tabs = bar->Tabs();
  ASSERT_EQ(tabs->count(), 2);
  // Start-up hands the bar the options' display (1, shown while it has tabs)
  // and accent colour.
  EXPECT_EQ(bar->DisplayMode(), 1);
  EXPECT_TRUE(bar->isVisibleTo(bar->parentWidget()));
  EXPECT_EQ(tabs->AccentColour(), QColor(252, 168, 21));
  // The bar runs the frame's width under the top bars, and the windows
  // start below it.
  const qb::winrect area = main->layoutrect();
  // Qt's bottom() is the last row inside the rectangle, so one is added to reach the first row
  // below the bar.
  EXPECT_EQ(bar->geometry().bottom() + 1, area.top);
  EXPECT_GE(bar->height(), bar->BandHeight());
  EXPECT_EQ(bar->width(), main->barrect().width());
  EXPECT_EQ(one->windowrect().top, main->clienttoscreen({0, area.top}).y);
  EXPECT_EQ(tabs->currentIndex(), tabs->FindFrame(two)) << "the window opened last";
  EXPECT_EQ(tabs->tabText(tabs->FindFrame(one)).toStdString(), first->GetDocument()->title());
  // Showing a window again makes it the active one and chooses its tab;
  // hiding one leaves the tabs, the active window and the check alone.
  one->ActivateFrame(qb::kShow);
  EXPECT_EQ(main->activechild(), one);
  EXPECT_EQ(tabs->currentIndex(), tabs->FindFrame(one));
  // The tab, the active child and the design check move together; the checks are repeated after
  // hiding a window to show that none of the three follows it.
  EXPECT_EQ(main->DesignCheck().View(), first);
  two->ActivateFrame(qb::kShowHide);
  EXPECT_FALSE(two->isvisible());
  EXPECT_EQ(main->activechild(), one);
  EXPECT_EQ(tabs->currentIndex(), tabs->FindFrame(one));
  EXPECT_EQ(main->DesignCheck().View(), first);
  // Activation alone chooses the tab too; a new name reaches the tab.
  main->activate(two);
  EXPECT_EQ(tabs->currentIndex(), tabs->FindFrame(two));
  const fs::path renamed = fs::path(QB_TEST_OUTPUT_DIR) / "RENAMED.QRD";
  first->GetDocument()->SetPathName(renamed.string(), true);
  EXPECT_EQ(tabs->tabText(tabs->FindFrame(one)).toStdString(), "RENAMED.QRD");

  // A design opened from a layout closes back to it: the active window's
  // File menu says so, another design's does not.
  auto closetext = [&] {
    // The menu is searched afresh on each call, as activating a window may have changed its items.
    for (qb::menuitem& top : main->menumodel()->items)
      if (const qb::menuitem* close = qb::desk::findmenuitem(top.items, 57602)) return close->text;
    return std::string();
  };
  // The menu follows the active window, so the kind of the second design shows after activate(two)
  // and goes again after activate(one).
  second->GetDocument()->SetCoreKind(4);
  main->activate(one);
  EXPECT_EQ(closetext(), "(&C)关闭");
  main->activate(two);
  EXPECT_EQ(closetext(), "(&t)返回到生产");
  main->activate(one);
  EXPECT_EQ(closetext(), "(&C)关闭");
  second->GetDocument()->SetCoreKind(1);

  // A window that goes takes its tab with it.
  EXPECT_TRUE(app_->CloseDocument(first->GetDocument(), false));
  qb::desk::pumpmessages();
  EXPECT_EQ(tabs->count(), 1);
  // The remaining tab moves up from index 1 to 0, so a tab index must not be kept across a close;
  // FindFrame gives the current one.
  EXPECT_EQ(tabs->FindFrame(two), 0);
}

TEST_F(DesignWindows, SnapOverrunAndConstructionLineSwitchesFlipAndTickWhatTheyChange) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CKMApp* app = GetKMApp();
  auto ticked = [&](uint32_t id) {
    qb::desk::CommandUI ui(id);
    EXPECT_TRUE(view->oncmdmsg(id, qb::desk::kCodeUpdate, &ui)) << id;
    return ui.check();
  };
  // Both bits are set beforehand so that the check after the loop can show the switches left them
  // alone.
  app->SetDrawingFlags(app->GetDrawingFlags() | kDrawSnapOn | kDrawSnapAnnPos);
  struct Case {
    uint32_t id;
    std::function<bool()> on;
  };
  // Each command is paired with a reader of the state it should change, so the tick on the menu
  // item is compared with the application or the view itself and not with another tick.
  const std::vector<Case> cases = {
      {28354, [&] { return app->IsAutoHorizVert() != 0; }},
      {27769, [&] { return (app->GetDrawingFlags() & kDrawSnapMiddlePoint) != 0; }},
      {27770, [&] { return app->GetOverUnderSettings()->words.whole(2) != 0; }},
      {27704, [&] { return view->GetZView()->viewfilter.kindflags[SELF_CONSTRUCT] != 0; }},
  };
  for (const Case& c : cases) {
    const bool before = c.on();
    EXPECT_EQ(ticked(c.id), before ? 1 : 0) << c.id;
    // Two runs take the switch to the other state and back, which covers both directions and
    // leaves the setting as it was found.
    for (bool expected : {!before, before}) {
      EXPECT_TRUE(view->oncmdmsg(c.id, 0, nullptr)) << c.id;
      EXPECT_EQ(c.on(), expected) << c.id;
      EXPECT_EQ(ticked(c.id), expected ? 1 : 0) << c.id;
    }
  }
  // Snapping itself and the annotation positions keep their bits; the
  // dynamic drawing turns the drafting aid on for the groups built later.
  EXPECT_EQ(app->GetDrawingFlags() & (kDrawSnapOn | kDrawSnapAnnPos), kDrawSnapOn | kDrawSnapAnnPos);
  CStartupSnapOptions later(nullptr, "");
  later.ReadAppSettings();
  EXPECT_TRUE(later.GetBool("DraftAssist"));
  // The other kinds of the view's filter stay as they were.
  EXPECT_NE(view->GetZView()->viewfilter.kindflags[SELF_STRAIGHT], 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DesignWindows, TheStartUpStyleWritesTheShownKindsBackIntoTheViewsFilter) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  zseldata& filter = view->GetZView()->viewfilter;
  // A filter left with a stray level and an odd flag is built again from
  // what the view shows, construction lines included.
  filter.level = 5;
  filter.kindflags[SELF_TEXT] = 2;
  filter.kindflags[SELF_CONSTRUCT] = 1;
  filter.kindflags[SELF_ARC] = 0;
  EXPECT_EQ(view->ApplyStartupPlottingStyle(), 1);
  EXPECT_EQ(filter.level, 0);
  // A flag of 2 comes back as 1: a shown kind counts as on whatever its number was, and a kind
  // that was off stays off.
  EXPECT_EQ(filter.kindflags[SELF_TEXT], 1);
  EXPECT_EQ(filter.kindflags[SELF_CONSTRUCT], 1);
  EXPECT_EQ(filter.kindflags[SELF_ARC], 0);
  EXPECT_NE(filter.kindflags[SELF_STRAIGHT], 0);

  // The user's dimension format becomes the view's override.
  CDimensionFormatDefaults dims(nullptr, "");
  dims.SetNumber("OverrideDimFormat", 1);
  dims.SetNumber("MMNumDP", 1);
  dims.SetText("InchFormatType", "F");
  ASSERT_TRUE(dims.MarkModifiedAndSave());
  EXPECT_EQ(view->ApplyStartupPlottingStyle(), 1);
  // The stored values are taken away as soon as they have been applied, before the checks, so that
  // other tests do not meet this format.
  const std::string key = dims.RegistryKey();
  for (const char* item : {"OverrideDimFormat", "MMNumDP", "InchFormatType"})
    qb::regDeleteValue(qb::RegRoot::CurrentUser, key, item);
  zdimformat format{};
  EXPECT_EQ(igetplotdimformat(view->GetZView(), reinterpret_cast<uint8_t*>(&format)), 1);
  // The record is packed: its fields are read by value.
  EXPECT_EQ(+format.mmdec, 1);
  // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed field; the unary
  // plus makes a temporary copy.
  EXPECT_EQ(+format.format, 'F');
  // The inch decimals were not set above, so 3 is the value the group itself starts with.
  EXPECT_EQ(+format.inchdec, 3);
}

TEST_F(DesignWindows, TheStartUpStyleMarksNicksByTheNamedStyleWhenItsSwitchIsOn) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CNickStylesTable styles(nullptr, "");
  auto* fine = static_cast<CNickStyleItem*>(styles.AddRow("Fine"));
  fine->SetNumber("SizeCount", 2);
  // CreateSizes makes the size rows from SizeCount, so the count is set before it and Sizes()[1]
  // is filled after it.
  fine->CreateSizes();
  fine->Sizes()[1]->SetNumber("NickEnd", 3);
  fine->Sizes()[1]->SetNumber("OutputType", 4);
  fine->Sizes()[1]->SetText("WorkspaceName", "\xe5\x88\x80");  // one character, two bytes in the core
  ASSERT_EQ(styles.Save(kDefaultsUser), 0);
  struct Case {
    bool on;
    const char* name;
    int count;            // the marks the view ends with; 7 is what it had
    const char* stored;   // the view's nick style name afterwards
  };
  // The name is matched without regard to case, but kept in the view as the setting spells it. An
  // unknown name is still kept, while the 7 marks stay; with the switch off neither changes.
  const Case cases[] = {
      {true, "fine", 2, "fine"},
      {true, "Missing", 7, "Missing"},
      {false, "Fine", 7, "Before"},
  };
  for (const Case& c : cases) {
    zview_tag* core = view->GetZView();
    // The same view serves the three cases, so its marks and name are set back before each.
    core->nickmarks.count = 7;
    std::snprintf(core->nickstylename, sizeof core->nickstylename, "Before");
    CStartupDefaultPlottingStyle style;
    style.SetNumber("NickStyle", c.on ? 1 : 0);
    style.SetText("NickStyleName", c.name);
    ASSERT_TRUE(style.MarkModifiedAndSave());
    EXPECT_EQ(view->ApplyStartupPlottingStyle(), 1) << c.name;
    EXPECT_EQ(core->nickmarks.count, c.count) << c.name;
    EXPECT_STREQ(core->nickstylename, c.stored) << c.name;
    if (c.count == 2) {
      EXPECT_EQ(core->nickmarks.styles[1].tick2, 3.0f);
      EXPECT_EQ(core->nickmarks.styles[1].kind, 4);
      EXPECT_FLOAT_EQ(core->nickmarks.styles[0].textsize, 5.08f);
      EXPECT_EQ(std::strlen(core->nickmarks.styles[1].symbolfile), 2u);
      EXPECT_EQ(core->nickmarks.styles[2].kind, 0);
    }
  }
  qb::regDeleteKey(qb::RegRoot::CurrentUser, CStartupDefaultPlottingStyle().RegistryKey());
  qb::regDeleteKey(qb::RegRoot::CurrentUser, styles.RegistryKey());
}

TEST_F(DesignWindows, APaletteDisplayTurnsTheStartUpHighGraphicsOff) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CStartupDefaultPlottingStyle style;
  style.SetNumber("HighGraphics", 1);
  ASSERT_TRUE(style.MarkModifiedAndSave());
  // 0: more colours than a palette holds.
  const std::pair<int, int> cases[] = {{256, 0}, {16, 0}, {2, 0}, {0, 1}, {257, 1}};
  for (const auto& [colours, high] : cases) {
    // The hook is given an address and not a number; it points into the table, which lives until
    // the hook is cleared below.
    qb::desk::setdisplaycolourshook(&colours);
    EXPECT_EQ(view->ApplyStartupPlottingStyle(), 1);
    // A display of up to 256 colours works through a palette and loses the high graphics, although
    // the option is stored as on; 257 and 0 keep it.
    EXPECT_EQ(view->GetZView()->plot.dialogopts[11], high) << colours;
  }
  qb::desk::setdisplaycolourshook(nullptr);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
}

TEST_F(DesignWindows, APaletteRebuildRegistersEveryShownDesignAndTheFrameKeepsThePalette) {
  // The number of colours and the palette mode are globals of the core, set before the views are
  // made and put to 0 at the end for the tests that follow.
  gdisplaycolours = 256;
  gpalettemode = 0;
  CKMView* first = newview();
  CKMView* second = newview();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both designs are registered; only the one that defines its colour
  // types has them looked up.
  for (const char* name : {"TYPES.", "TYPES.C1.", "TYPES.C1.CYAN"}) definevarbyname(second->GetZDoc(), name);
  ASSERT_TRUE(varexists(second->GetZDoc(), "TYPES.C1.CYAN"));
  clearmsg();
  // No palette yet: the first one made maps the designs even with the cube
  // alone.
  freescreenpalette();
  first->RebuildPalette(0);
  CMainFrame* main = app_->MainFrame();
  ASSERT_NE(main->GetScreenPalette(), nullptr);
  EXPECT_EQ(main->GetScreenPalette(), getscreenpalette());
  // 125 is 5 * 5 * 5, the size of the colour cube that is there even when no design adds colours.
  EXPECT_GE(main->GetScreenPalette()->size, 125);
  EXPECT_EQ(doccolourmap(second->GetZDoc())->hasmap, 1);
  EXPECT_EQ(doccolourmap(first->GetZDoc())->hasmap, 1);
  // This design defines no colour types, so its entry was not looked up; that it was registered
  // shows in hasmap alone.
  EXPECT_EQ(doccolourmap(first->GetZDoc())->index[1], 255);
  gdisplaycolours = 0;
  gpalettemode = 0;
}

TEST_F(DesignWindows, AnNcFileOpensANewDesignNamedInItsFolderForTheCoreToo) {
  const fs::path folder = fs::path(QB_TEST_OUTPUT_DIR) / "ncfiles";
  fs::create_directories(folder);
  const fs::path nc = folder / "PART.NC";
  std::ofstream(nc) << "G0 X0 Y0\n";
  // The hook answers the file dialog without showing it, so the command goes on as if the user had
  // picked PART.NC.
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {nc.string()};
    return r;
  });
  CMainFrame* main = app_->MainFrame();
  const size_t before = app_->OpenWindows().size();
  EXPECT_TRUE(main->oncmdmsg(27761, 0, nullptr));
  qb::desk::setfiledialoghook(nullptr);
  ASSERT_EQ(app_->OpenWindows().size(), before + 1);
  CKMDoc* doc = app_->OpenWindows().back()->Document();
  EXPECT_EQ(fs::path(doc->pathname()).parent_path(), folder);
  EXPECT_EQ(fs::path(doc->pathname()).extension(), ".QRD");
  // The design gets its name without being saved, so it must still count as changed.
  EXPECT_TRUE(doc->modified());
  // The core document carries the same name, so its saves and macros see it.
  EXPECT_EQ(std::string(doc->GetZDoc()->docfilename), qb::fromutf8(doc->pathname()));
}

TEST_F(DesignWindows, BarCommandsShowAndHideTheirBarAndTheFramesOwnCommandsDoNothing) {
  CMainFrame* main = app_->MainFrame();
  auto update = [&](uint32_t id) {
    qb::desk::CommandUI ui(id);
    // The item is enabled before the update, so a command that leaves it alone can be told from
    // one that disables it.
    ui.enable(true);
    EXPECT_TRUE(main->oncmdmsg(id, qb::desk::kCodeUpdate, &ui)) << id;
    return ui;
  };
  for (uint32_t id : {25401u, 25410u}) {
    // The stage bar is no table bar (asking the table for it finds the
    // View bar).
    const bool shown = id == 25410u ? main->GetStageBar()->isvisible() : main->IsBarVisible(static_cast<int>(id));
    for (bool expected : {!shown, shown}) {
      EXPECT_TRUE(main->oncmdmsg(id, 0, nullptr)) << id;
      const qb::desk::CommandUI ui = update(id);
      EXPECT_TRUE(ui.enabled()) << id;
      EXPECT_EQ(ui.check(), expected ? 1 : 0) << id;
    }
  }
  // An id of no bar is disabled and toggles nothing.
  const bool viewbar = main->IsBarVisible(25401);
  EXPECT_TRUE(main->oncmdmsg(25444, 0, nullptr));
  EXPECT_FALSE(update(25444).enabled());
  EXPECT_EQ(main->IsBarVisible(25401), viewbar);
  // The frame takes these commands and leaves their items as they are.
  for (uint32_t id : {26541u, 27200u, 16600u, 28312u}) {
    EXPECT_TRUE(main->oncmdmsg(id, 0, nullptr)) << id;
    EXPECT_TRUE(update(id).enabled()) << id;
  }
  // The design view question is answered for a design view alone and shows
  // nothing either way.
  EXPECT_EQ(main->GetActiveDesignView(), nullptr);
  EXPECT_TRUE(main->oncmdmsg(27713, 0, nullptr));
  CKMView* view = newview();
  EXPECT_EQ(main->GetActiveDesignView(), dynamic_cast<CDesView*>(view));
  EXPECT_NE(main->GetActiveDesignView(), nullptr);
  EXPECT_TRUE(main->oncmdmsg(27713, 0, nullptr));
  EXPECT_TRUE(boxes_.empty());

  // The help index is the online help of the application's help command.
  const char* const install = "Software\\Plenor\\PlenorCad";
  qb::regSetString(qb::RegRoot::LocalMachine, install, "HELPSERVER", "http://h/");
  std::vector<std::string> opened;
  // Both web calls are replaced: one reports the server as reachable, the other notes the address
  // in place of starting a browser. The second holds a reference to opened, so they are reset
  // right after the command.
  webcalls().status = [](const std::string&) { return 200; };
  webcalls().open = [&](const std::string& a) { opened.push_back(a); };
  EXPECT_TRUE(main->oncmdmsg(57666, 0, nullptr));
  resetwebcalls();
  qb::regDeleteValue(qb::RegRoot::LocalMachine, install, "HELPSERVER");
  EXPECT_EQ(opened, std::vector<std::string>{"http://h/products/PlenorCAD"});
}

TEST_F(DesignWindows, OneMaterialDialogFollowsTheActiveDesignAndForgetsAClosedOne) {
  CKMView* first = newview();
  CKMView* second = newview();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int failed = 0;
  first->RunPlain("FROM 0,0 TO 100,0", &failed);
  second->RunPlain("FROM 0,0 TO 40,0", &failed);
  ASSERT_EQ(failed, 0);
  auto* one = dynamic_cast<CChildFrame*>(first->parentframe());
  auto* two = dynamic_cast<CChildFrame*>(second->parentframe());
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  CMainFrame* main = app_->MainFrame();
  main->activate(one);
  first->sendmessage(qb::kMsgCommand, 26115, 0);
  CMaterialDlg* dialog = main->MaterialDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isvisible());
  EXPECT_FLOAT_EQ(dialog->AllLength(), 100.0f);
  EXPECT_EQ(two->GetMaterialWindow(second), dialog) << "one for the program";
  // Set to the first design by hand, so that the change seen next comes from activating the second
  // window.
  dialog->SetView(first);
  // Shown, it measures the design made active.
  main->activate(two);
  EXPECT_EQ(dialog->View(), second);
  EXPECT_FLOAT_EQ(dialog->AllLength(), 40.0f);
  // The design it measures closes: it measures the one left active, a
  // refresh never reaches the closed one.
  EXPECT_TRUE(app_->CloseDocument(second->GetDocument(), false));
  qb::desk::pumpmessages();
  // The second view is gone after the close, so the dialog must have let go of it before the
  // refresh below measures again.
  EXPECT_NE(dialog->View(), second);
  dialog->sendmessage(qb::kMsgCommand, 7805, 0);
  EXPECT_TRUE(dialog->isvisible());
  // Which design the dialog measures after the close is left open; the length is compared when it
  // is the first one.
  if (dialog->View() == first) {
    EXPECT_FLOAT_EQ(dialog->AllLength(), 100.0f);
  }
  while (!app_->OpenWindows().empty())
    EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows().back()->Document(), false));
  qb::desk::pumpmessages();
  EXPECT_FALSE(dialog->isvisible()) << "the last window hides it";
}

TEST_F(DesignWindows, StagesChooseTheirToolsAndCheckTheirCommands) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  CStage* stage = view->GetStage();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->GetKind(), 130);
  EXPECT_EQ(view->GetToolMgr()->GetDefaultTool(), 25520);
  EXPECT_EQ(app_->GetCurrentStageCommand(), 25201);
  // Select by attribute, or a tool whose command is disabled, gives way to
  // the default.
  for (int remembered : {kToolSelectByAttribute, 25203}) {
    stage->SetRememberedTool(remembered);
    stage->Activate(false);
    EXPECT_EQ(stage->GetRememberedTool(), 25520) << remembered;
  }
  const struct {
    uint32_t id;
    int checked;
  } commands[] = {{25201, 1}, {25203, 0}, {25204, 0}};
  for (const auto& c : commands) {
    qb::desk::CommandUI ui(c.id);
    view->oncmdmsg(c.id, qb::desk::kCodeUpdate, &ui);
    EXPECT_EQ(ui.check(), c.checked) << c.id;
    EXPECT_EQ(ui.enabled(), c.checked == 1) << c.id;
  }
  // Leaving a view remembers its tool for the next of its kind.
  view->GetToolMgr()->SelectTool(25521);
  stage->Deactivate();
  EXPECT_EQ(DesignStageRecord().rememberedtool, 25521);

  // A manufacturing stage left while an embedded design is being opened
  // remembers the one-up selection.
  std::vector<std::string> log;
  // The tool lives on the stack and is lent to the manager, so the current tool must be set to
  // null before the test ends.
  NoteTool opening(kToolOpenEmbeddedDesign, &log);
  // This stage is built on the design view without being its current stage; leaving it asks the
  // view's tool manager for the current tool.
  CMfgStage mfg(view);
  view->GetToolMgr()->SetCurrentTool(&opening);
  mfg.Deactivate();
  EXPECT_EQ(mfg.GetRememberedTool(), kToolSelectOneUps);
  NoteTool other(25600, &log);
  view->GetToolMgr()->SetCurrentTool(&other);
  mfg.Deactivate();
  EXPECT_EQ(mfg.GetRememberedTool(), 25600);
  view->GetToolMgr()->SetCurrentTool(nullptr);
  EXPECT_EQ(CDesStage(view).GetBarListText(), "0 1 2");
  EXPECT_EQ(CMfgStage(view).GetProfileKey(), "Toolbars Mfg\\Toolbars Mfg");
}

TEST_F(DesignWindows, ThePointsWindowIsTheViewOrOneOfItsCloseUps) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(CKMView::GetActiveFrameView(), view);
  qb::desk::pumpmessages();
  const qb::winrect client = view->clientrect();
  CGWnd* out = nullptr;
  qb::winpoint p{client.right / 2, client.bottom / 2};
  click(view, 0, 60, 50);
  ASSERT_EQ(view->GetCloseUps().size(), 1u);
  CZoomWnd* closeup = view->GetCloseUps()[0];
  qb::desk::pumpmessages();
  // A point in the close-up, in its own client coordinates.
  const qb::winrect zr = closeup->windowrect();
  // The middle of the close-up is taken in screen coordinates and turned into client coordinates
  // of the view, which is what WindowAtPoint expects.
  const qb::winpoint inside = view->screentoclient({(zr.left + zr.right) / 2, (zr.top + zr.bottom) / 2});
  p = inside;
  // Whether the close-up is on top at that point depends on the platform's window order, so the
  // detailed checks run when the platform agrees.
  if (qb::desk::windowfrompoint(view->clienttoscreen(p)) == closeup->handle()) {
    EXPECT_TRUE(view->WindowAtPoint(&out, &p));
    EXPECT_EQ(out, static_cast<CGWnd*>(closeup));
    // WindowAtPoint also rewrites the point into the client coordinates of the window it found;
    // turned back to the screen, it must give the same x.
    EXPECT_EQ(closeup->clienttoscreen(p).x, (zr.left + zr.right) / 2);
  }
  // Far outside every window: none.
  out = nullptr;
  p = {-50000, -50000};
  EXPECT_FALSE(view->WindowAtPoint(&out, &p));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(view->WindowAtPoint(&out, nullptr));
  view->CloseAllCloseUps();
  qb::desk::pumpmessages();
}

TEST_F(DesignWindows, MiddleClicksOpenCloseUpsUnlessTheWheelWasJustTurned) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->IsActive());
  click(view, 0, 60, 50);
  ASSERT_EQ(view->GetCloseUps().size(), 1u);
  EXPECT_FLOAT_EQ(view->GetCloseUps()[0]->GetZoom(), 2.5f);
  EXPECT_EQ(view->GetCloseUps()[0]->text(), "微距窗口");
  click(view, qb::kModControl, 60, 50);
  ASSERT_EQ(view->GetCloseUps().size(), 2u);
  // A new close-up is put at the front of the list, so index 0 is the one opened with Control, at
  // 50 and not 2.5.
  EXPECT_FLOAT_EQ(view->GetCloseUps()[0]->GetZoom(), 50.0f);
  // Shift closes them all.
  click(view, qb::kModShift, 60, 50);
  qb::desk::pumpmessages();
  EXPECT_TRUE(view->GetCloseUps().empty());
  // Within half a second of the wheel: nothing.
  wheel(view, 120, {200, 150});
  // 300 ms after the wheel the click is still within the half second and ignored; another 300 ms
  // makes 600, and clicks count again.
  clock_.advance(300);
  click(view, 0, 60, 50);
  EXPECT_TRUE(view->GetCloseUps().empty());
  clock_.advance(300);
  // A release more than 3 pixels away is no click.
  view->sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, at(60, 50));
  // The release is 64 - 60 = 4 pixels from the press, one more than allowed.
  view->sendmessage(qb::kMsgMButtonUp, 0, at(64, 50));
  EXPECT_TRUE(view->GetCloseUps().empty());
  click(view, 0, 60, 50);
  EXPECT_EQ(view->GetCloseUps().size(), 1u);
  view->CloseAllCloseUps();
  qb::desk::pumpmessages();
}

TEST_F(DesignWindows, WheelNotchesZoomAgainstTheTransformOfTheirGesture) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  // The wheel step is a percentage: 10 makes one notch forward a factor of 1 + 10 / 100 = 1.1 and
  // one notch back 1 - 10 / 100 = 0.9, not 1 / 1.1.
  ASSERT_EQ(view->GetValue(27877), 10.0f);
  const qb::winrect r = view->clientrect();
  const qb::winpoint middle{r.right / 2, r.bottom / 2};
  const float saved = view->GetWndData()->transform.m11;
  wheel(view, 120, middle);
  EXPECT_NEAR(view->GetWndData()->transform.m11 / saved, 1.1f, 1e-5);
  EXPECT_TRUE(view->WheelGestureActive());
  // The gesture ends when the pointer moves away.
  view->sendmessage(qb::kMsgMouseMove, 0, at(middle.x + 30, middle.y));
  EXPECT_FALSE(view->WheelGestureActive());
  const float base = view->GetWndData()->transform.m11;
  // Notches in one gesture multiply: three back give 0.9 * 0.9 * 0.9 = 0.729, and WheelFactor
  // holds that product for the transform the gesture began with.
  for (int n = 0; n < 3; ++n) wheel(view, -120, middle);
  EXPECT_NEAR(view->GetWndData()->transform.m11 / base, 0.9 * 0.9 * 0.9, 1e-5);
  EXPECT_NEAR(view->WheelFactor(), 0.729, 1e-9);
  // A wheel event without a turn starts the gesture's factor afresh.
  wheel(view, 0, middle);
  EXPECT_TRUE(view->WheelGestureActive());
  EXPECT_EQ(view->WheelFactor(), 1.0);
  // The point under the pointer stays there.
  const CCoord world = view->DeviceToWorld(CCoord(middle.x + 40.0f, middle.y + 20.0f));
  view->ResetRedrawWord();
  // The world point was taken before the zoom and is mapped back after it. The pointer is 40
  // pixels off the middle, so a zoom of 1.1 about the window's centre would move the point by 4
  // pixels, more than the 2 allowed for rounding.
  wheel(view, 120, {middle.x + 40, middle.y + 20});
  const CCoord device = view->WorldToDevice(world);
  EXPECT_NEAR(device.x, middle.x + 40.0f, 2.0f);
  EXPECT_NEAR(device.y, middle.y + 20.0f, 2.0f);
}

TEST_F(DesignWindows, AResizeKeepsThePlotInView) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  int failed = 0;
  view->RunPlain("FROM 0,0 TO 100,0", &failed);
  view->RunPlain("TO 100,50", &failed);
  view->ScaleToFit(view->GetZDoc(), view->GetZView(), true);
  const ztransform_tag fitted = view->GetWndData()->transform;
  // Minimised: nothing changes.
  view->sendmessage(qb::kMsgSize, qb::kSizeMinimized, 0);
  EXPECT_EQ(view->GetWndData()->transform.m11, fitted.m11);
  const qb::winrect r = view->clientrect();
  // Halving the window makes the fitted plot too large for it, so the view must scale down: m11
  // has to be smaller at the end, and both corners of the 100 by 50 plot must fall inside the
  // client area to within a pixel.
  view->movewindow(0, 0, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
  // The whole plot is still in view.
  const qb::winrect now = view->clientrect();
  for (const CCoord& corner : {CCoord(0, 0), CCoord(100, 50)}) {
    const CCoord d = view->WorldToDevice(corner);
    EXPECT_GE(d.x, -1.0f);
    EXPECT_LE(d.x, now.right + 1.0f);
    EXPECT_GE(d.y, -1.0f);
    EXPECT_LE(d.y, now.bottom + 1.0f);
  }
  EXPECT_LT(view->GetWndData()->transform.m11, fitted.m11);
}

TEST_F(DesignWindows, ALockedLayerTakesNoInputButTheViewingTools) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  std::vector<std::string> log;
  NoteTool tool(25528, &log);
  view->GetToolMgr()->SetCurrentTool(&tool);
  view->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(10, 20));
  EXPECT_EQ(log, std::vector<std::string>{"down 10,20"});
  uint8_t locked[120] = {};
  locked[0] = 1;
  if (isetlockedlayers(view->GetZDoc(), locked) < 0) {
    // FAIL returns from the test at once, so the local tool is taken out of the manager first.
    view->GetToolMgr()->SetCurrentTool(nullptr);
    FAIL();
  }
  EXPECT_TRUE(view->IsInputBlocked());
  log.clear();
  view->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(10, 20));
  view->sendmessage(qb::kMsgKeyDown, 'A', 1);
  EXPECT_TRUE(log.empty());
  // The low word says where the pointer is, the high word which mouse message caused the question,
  // as in a real cursor message.
  view->sendmessage(qb::kMsgSetCursor, 0, qb::kHitClient | (qb::kMsgMouseMove << 16));
  EXPECT_EQ(qb::desk::currentcursor(), qb::desk::Cursor::load(1033));
  for (int id : {25521, 25597, 25603, 25643, 25865, 25866, 25867, 25868}) {
    NoteTool viewing(id, &log);
    // Whether input is blocked depends on the current tool as well as on the locks, so the tools
    // are tried one after another with the layer still locked.
    view->GetToolMgr()->SetCurrentTool(&viewing);
    EXPECT_FALSE(view->IsInputBlocked()) << id;
    view->GetToolMgr()->SetCurrentTool(nullptr);  // the tool ends with this turn
  }
  NoteTool drawing(25534, &log);
  view->GetToolMgr()->SetCurrentTool(&drawing);
  EXPECT_TRUE(view->IsInputBlocked());
  view->GetToolMgr()->SetCurrentTool(nullptr);
  locked[0] = 0;
  isetlockedlayers(view->GetZDoc(), locked);
}

// Move to layer: noted for the usage record before the dialog; a cancel
// keeps the selection, an OK without the target shown clears it.
TEST_F(DesignWindows, MoveToLayerNotesItselfAndClearsTheSelectionAfterTheMove) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  int failed = 0;
  view->GetDocument()->RunDocCommand("FROM 0,0 TO 10,0", &failed);
  ASSERT_EQ(failed, 0);
  ASSERT_GE(icreateoverlay(view->GetZDoc(), view->GetZView(), "L", 1, 0), 1);
  clearmsg();
  auto select = [&] {
    view->GetViewSelection()->SelectByText("(:,1)", false);
    view->GetViewSelection()->SelectByText("", false);
    return !view->GetViewSelection()->IsEmpty();
  };
  ASSERT_TRUE(select());
  // The feature id is emptied first, so the MOVE_TO_LAYER found after the cancelled dialog was
  // written by this command.
  Usage::Recorder::Instance().CurrentItem().SetFeatureId("");
  const bool showtarget = false;
  int answer = qb::kAnswerCancel;
  // The hook reads answer by reference, so one hook serves both runs: cancel first, then OK. In
  // the OK run it brings the show-target box to the wanted state whatever it was and closes the
  // dialog by its own OK path.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* dlg = dynamic_cast<CMoveToLayerSDDlg*>(&d);
    if (dlg == nullptr || answer != qb::kAnswerOk) return qb::kAnswerCancel;
    dlg->SelectLayer(1);
    if ((d.isdlgbuttonchecked(5339) == qb::kChecked) != showtarget) dlg->ClickShowTarget();
    d.onok();
    return d.result();
  });
  EXPECT_TRUE(view->oncmdmsg(26521, 0, nullptr));
  EXPECT_EQ(Usage::Recorder::Instance().CurrentItem().GetFeatureId(), "MOVE_TO_LAYER");
  EXPECT_FALSE(view->GetViewSelection()->IsEmpty()) << "a cancelled move kept its selection";

  answer = qb::kAnswerOk;
  EXPECT_TRUE(view->oncmdmsg(26521, 0, nullptr));
  EXPECT_TRUE(view->GetViewSelection()->IsEmpty());
  qb::desk::setmodalhook(nullptr);
  clearmsg();
}

TEST_F(DesignWindows, TheViewModeCommandOpensTheViewModeDialog) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  uint32_t opened = 0;
  // The modal hook runs in place of the dialog's message loop, so the test does not wait for a
  // user; the template number tells which dialog the command made.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened = d.templateid();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(27793, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(opened, 278u);
}

TEST_F(DesignWindows, TheDesignSizeCommandOpensTheDesignSizeDialog) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  uint32_t opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened = d.templateid();
    return qb::kAnswerOk;
  });
  EXPECT_TRUE(view->oncmdmsg(26116, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(opened, 346u);
}

TEST_F(DesignWindows, TheEditLogFileCommandOpensTheLogEditor) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  uint32_t opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened = d.templateid();
    // The dialog is closed through its own cancel handler and not just by the returned answer, so
    // what it does on closing is carried out.
    d.oncancel();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(26109, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(opened, 328u);
  // The editor opens over the stage's default tool.
  ASSERT_NE(view->GetStage(), nullptr);
  EXPECT_EQ(view->GetCurrentToolId(), view->GetStage()->GetDefaultTool());
}

TEST_F(DesignWindows, EnterEscAndTheScrollBars) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  // Enter in the selection tool goes back to the tool before it, except
  // grouping and ungrouping.
  const struct {
    int before;
    int after;
  } enters[] = {{25521, 25521}, {25595, 25520}, {25594, 25520}};
  for (const auto& e : enters) {
    // Choosing the earlier tool and then the selection tool sets up what Enter may return to. From
    // 25521 it goes back; after 25595 and 25594 the selection tool, 25520, stays.
    view->SelectTool(e.before);
    view->SelectTool(25520);
    view->sendmessage(qb::kMsgChar, 13, 0);
    EXPECT_EQ(view->GetCurrentToolId(), e.after) << e.before;
  }
  // Esc comes first in the view's table, whatever the lists bind; Alt+X
  // (the extension tool) last, unless the lists bind the key themselves.
  *app_->MainFrame()->GetAccelList(0) = {{qb::kAccelVirtKey, qb::kKeyEscape, 26102}, {qb::kAccelVirtKey, 'Q', 57601}};
  view->RebuildAccelerators();
  const auto& table = view->parentframe()->accelerators();
  // Three entries: the view's own Esc, the list's Q and the view's Alt+X. The list's Esc with
  // 26102 is dropped in favour of the view's.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].flags, qb::kAccelVirtKey);
  EXPECT_EQ(table[0].key, qb::kKeyEscape);
  EXPECT_EQ(table[0].command, kCmdViewEscape);
  EXPECT_EQ(table[1].key, 'Q');
  EXPECT_EQ(table[2].flags, qb::kAccelVirtKey | qb::kAccelAlt);
  EXPECT_EQ(table[2].key, 'X');
  EXPECT_EQ(table[2].command, 25597);
  *app_->MainFrame()->GetAccelList(0) = {{static_cast<uint8_t>(qb::kAccelVirtKey | qb::kAccelAlt), 'X', 57601}};
  view->RebuildAccelerators();
  // Here the list binds Alt+X itself, so the view adds Esc alone and the list's command 57601
  // stands.
  ASSERT_EQ(view->parentframe()->accelerators().size(), 2u);
  EXPECT_EQ(view->parentframe()->accelerators()[1].command, 57601);
  *app_->MainFrame()->GetAccelList(0) = {{qb::kAccelVirtKey, qb::kKeyEscape, 26102}, {qb::kAccelVirtKey, 'Q', 57601}};
  view->RebuildAccelerators();
  std::vector<std::string> log;
  NoteTool tool(25528, &log);
  view->GetToolMgr()->SetCurrentTool(&tool);
  EXPECT_TRUE(view->oncmdmsg(kCmdViewEscape, 0, nullptr));
  // The escape command reaches the tool as an ordinary key press with code 27.
  EXPECT_EQ(log, std::vector<std::string>{"key 27"});

  // Scrolling: a line is a hundredth of the range, a page a tenth; the
  // picture moves by 0.29 units a step.
  if (view->ScrollBarsEnabled()) {
    const struct {
      int bar, code, thumb, expected;
    } scrolls[] = {{0, qb::kScrollLineDown, 0, 510}, {0, qb::kScrollPageUp, 0, 410}, {0, qb::kScrollTop, 0, 0},
                   {0, qb::kScrollLineUp, 0, 0},     {1, qb::kScrollThumbTrack, 777, 777}, {1, qb::kScrollBottom, 0, 1000}};
    // With the range 0 to 1000 a line is 10 and a page 100, so the horizontal rows run 500, 510,
    // 410, 0 and then stay at 0: a line up at the start does not leave the range.
    view->SetScrollState(0, 500, 0, 1000);
    view->SetScrollState(1, 500, 0, 1000);
    for (const auto& s : scrolls) {
      const ztransform_tag before = view->GetWndData()->transform;
      const int old = view->GetScrollPosition(s.bar);
      // The scroll code is in the low word and the thumb position in the high word, where the
      // tracking row needs it.
      view->sendmessage(s.bar == 0 ? qb::kMsgHScroll : qb::kMsgVScroll,
                        static_cast<uintptr_t>(s.code) | (static_cast<uintptr_t>(s.thumb) << 16), 0);
      EXPECT_EQ(view->GetScrollPosition(s.bar), s.expected);
      // The two directions have opposite signs: from 500 to 510 tx falls by 10 * 0.29 = 2.9, while
      // a vertical scroll onward raises ty. A step stopped at the end of the range must move the
      // picture by 0.
      const float d = static_cast<float>(s.expected - old) * 0.29f;
      const ztransform_tag& now = view->GetWndData()->transform;
      if (s.bar == 0) EXPECT_FLOAT_EQ(now.tx, before.tx - d);
      else EXPECT_FLOAT_EQ(now.ty, before.ty + d);
    }
  }
  view->GetToolMgr()->SetCurrentTool(nullptr);
}

TEST_F(DesignWindows, DesignDocumentsRememberRuleTypesAndCheckWhatTheyOpen) {
  CDesDoc doc;
  // A repeated type moves to the front: after 5, 7, 5 the list is 5, 7. It holds five, newest
  // first, so 1 to 4 push the 7 out and 9 then drops the 5.
  for (int t : {5, 7, 5}) doc.NoteRecentRuleType(t);
  EXPECT_EQ(doc.UsedRuleTypes(), (std::vector<int16_t>{5, 7}));
  for (int t : {1, 2, 3, 4}) doc.NoteRecentRuleType(t);
  EXPECT_EQ(doc.UsedRuleTypes(), (std::vector<int16_t>{4, 3, 2, 1, 5}));
  doc.NoteRecentRuleType(9);
  EXPECT_EQ(doc.UsedRuleTypes(), (std::vector<int16_t>{9, 4, 3, 2, 1}));
  // Names behave differently: three are kept, and a repeated name keeps its place. A, B, A, C, D
  // gives B A, then C B A, then D C B; had the second A moved to the front, the last name would be
  // A.
  for (const char* n : {"A", "B", "A", "C", "D"}) doc.NoteRecentRuleName(n);
  EXPECT_EQ(doc.RecentRuleNames(), (std::vector<std::string>{"D", "C", "B"}));
  EXPECT_EQ(doc.GetLastRuleType(1), 1);
  EXPECT_EQ(doc.GetLastRuleType(9), 103);
  // Kinds 0, 2 and 19 share one remembered rule, so what is set through 0 is read back through 19
  // and 2. The name is kept with type 70000 and dropped with type 4.
  doc.SetLastRuleType(0, 70000, "Perf");
  EXPECT_EQ(doc.GetLastRuleType(19), 70000);
  EXPECT_EQ(doc.GetLastRuleName(2), "Perf");
  doc.SetLastRuleType(2, 4, "Named");
  EXPECT_EQ(doc.GetLastRuleName(2), "");
  // Only a type the kind of tool may draw is remembered for it.
  const struct {
    int kind, type;
    bool kept;
  } choices[] = {{26, 8, false}, {-1, 8, false}, {19, 4, false}, {19, 70000, false}, {19, 10, true},
                 {1, 105, false}, {9, 4, false},  {9, 105, true},    {0, 14, true},  {9, 0, true}};
  int line = doc.GetLastRuleType(0), counter = doc.GetLastRuleType(9);
  for (const auto& c : choices) {
    // line and counter hold what should be remembered so far. Kind 9 has its own memory: 105 is
    // taken there but refused for kind 1, and a refused choice must leave both values alone.
    doc.SetLastRuleType(c.kind, c.type, "");
    if (c.kept) (c.kind == 9 ? counter : line) = c.type;
    EXPECT_EQ(doc.GetLastRuleType(0), line) << c.kind << " " << c.type;
    EXPECT_EQ(doc.GetLastRuleType(9), counter) << c.kind << " " << c.type;
  }

  // A new design's board, in inches for an inch design.
  for (float unit : {1.0f, 25.4f}) {
    CDesDoc fresh;
    fresh.settitle("Design1");
    ASSERT_TRUE(fresh.OnNewDocument());
    // The unit is set before ApplyDefaultBoard because the sizes are written in the document's
    // unit: with 25.4 the caliper of 0.41 mm becomes 0.41 * 0.03937 = 0.0161 inch.
    fresh.GetZDoc()->unitscale = unit;
    fresh.ApplyDefaultBoard();
    zidbboard board{};
    iIDBGetBoardEnt(fresh.GetZDoc(), &board);
    EXPECT_STREQ(board.description, "Quorbyx Board");
    EXPECT_EQ(board.outsideColour, -1) << "the 3D side keeps its default colour";
    const float k = unit == 1.0f ? 1.0f : 0.03937008f;
    EXPECT_FLOAT_EQ(board.caliper, 0.41f * k);
    EXPECT_FLOAT_EQ(board.insideLoss, 0.2f * k);
    EXPECT_FLOAT_EQ(board.outsideGain, 0.2f * k);
    std::string name, error;
    ASSERT_TRUE(fresh.EvaluateText("BDD$", &name, &error));
    EXPECT_EQ(name, "Quorbyx Board");
  }

  // The import check runs after a load, but not for an imported design.
  const fs::path dir = doctest_helpers::freshoutputfolder("desdoc-check");
  const fs::path checks = doctest_helpers::freshoutputfolder("desdoc-checks");
  { std::ofstream(checks / "DESIMPCHECK") << "SET CHKD = 1\n"; }
  const std::string folder = qb::fromutf8(checks.string());
  // The macro is found through the search lists, so its folder is added to the three of them here
  // and removed at the end.
  for (int list = 0; list < 3; ++list) iaddsearch(folder.c_str(), "", list, true);
  const fs::path box = dir / "CHECK.QRD";
  {
    CDesDoc made;
    made.settitle("Design1");
    ASSERT_TRUE(made.OnNewDocument());
    made.RunDocCommand("FROM 0,0 TO 1,1", nullptr);
    ASSERT_TRUE(made.OnSaveDocument(box.string()));
  }
  for (bool copy : {false, true}) {
    CDesDoc opened;
    // The mark has to be set before the open, since the check runs as part of it. CHKD exists in
    // the document if the macro ran, so it must exist for false and not for true.
    opened.SetMadeByCopy(copy);
    ASSERT_TRUE(opened.OnOpenDocument(box.string()));
    EXPECT_EQ(icheckvarexists(opened.GetZDoc(), "CHKD") != 0, !copy) << copy;
  }
  for (int list = 0; list < 3; ++list) iremovesearch(folder.c_str(), list);
}

// The first distance dimension under a node, or none.
const zdimitem* firstdistancedim(const zitemtree* n) {
  // Walks the tree depth first, left before right, so the first dimension in tree order is found.
  // An empty branch and a leaf with no item or with another type of item give null, which lets the
  // caller above try its right side.
  if (n == nullptr) return nullptr;
  if (n->kind == TREE_LEAF)
    return n->item != nullptr && n->item->type == ITEM_DIM1 ? static_cast<const zdimitem*>(n->item) : nullptr;
  if (const zdimitem* d = firstdistancedim(n->left)) return d;
  return firstdistancedim(n->right);
}

TEST_F(DesignWindows, AChangeOfUnitsRemeasuresTheDimensions) {
  CKMView* view = newview();
  auto* des = dynamic_cast<CDesView*>(view);
  ASSERT_NE(des, nullptr);
  zdoc_tag* z = des->GetZDoc();
  // A rectangle of 101.6 by 50 is drawn and dimensioned; 101.6 / 25.4 = 4, so its width is a round
  // number in inches.
  for (const char* line : {"FROM 0,0 TO 101.6,0", "TO 101.6,50", "TO 0,50", "TO 0,0", "DIMENSION 1..4"})
    ASSERT_TRUE(des->GetDocument()->RunDocCommand(line, nullptr)) << line;
  clearmsg();
  const zdimitem* before = firstdistancedim(z->rootsection);
  ASSERT_NE(before, nullptr);
  const float millimetres = before->value;
  des->ApplyUnitChange(1.0f, 25.4f);
  // The dimension is looked up again, and its old value was copied before, because a change of
  // unit may rebuild the items and leave the earlier pointer behind.
  const zdimitem* after = firstdistancedim(z->rootsection);
  ASSERT_NE(after, nullptr);
  EXPECT_NEAR(after->value, millimetres / 25.4f, 0.001f);
}

TEST_F(DesignWindows, DesignViewUnitsAndDimensionOrientation) {
  CKMView* view = newview();
  auto* des = dynamic_cast<CDesView*>(view);
  ASSERT_NE(des, nullptr);
  EXPECT_EQ(des->GetDefaultSelectionFilter(), "");
  zdoc_tag* z = des->GetZDoc();
  // The document is made an inch one by hand, in the core's scale and in its UNI$ variable, so the
  // change to 1.0 has both to correct, along with the point tolerance.
  z->unitscale = 25.4f;
  isetitextvar(z, "UNI$", "I");
  des->ApplyUnitChange(25.4f, 1.0f);
  EXPECT_EQ(z->unitscale, 1.0f);
  EXPECT_FLOAT_EQ(z->pointtol, 0.005f);
  std::string uni;
  std::string error;
  ASSERT_TRUE(des->GetDocument()->EvaluateText("UNI$", &uni, &error));
  EXPECT_EQ(uni, "M");
  // The same system again changes nothing.
  z->pointtol = 0.5f;
  des->ApplyUnitChange(1.0f, 1.0f);
  // The odd 0.5 is a marker: a change that ran would have put back 0.005.
  EXPECT_EQ(z->pointtol, 0.5f);

  // 999 is a special value that means parallel; the other two are written as angles with two
  // decimals, even 998.99 just beside it.
  EXPECT_EQ(DimensionOrientText(999.0f), " PARALLEL ");
  EXPECT_EQ(DimensionOrientText(998.99f), " ORIENT 998.99");
  EXPECT_EQ(DimensionOrientText(45.0f), " ORIENT 45.00");

  // The start-up plotting style's factory flags leave bridges and gaps off.
  EXPECT_FALSE(des->GetViewOption(CDesView::kOptBridges));
  EXPECT_FALSE(des->GetViewOption(CDesView::kOptNickGaps));
  // Bridges and the gaps exclude each other; bridges off leaves the rest.
  const struct {
    uint32_t command;
    bool bridges, nicks, creases;
  } toggles[] = {{27751, false, true, false}, {27705, true, false, false}, {27752, false, false, true},
                 {27705, true, false, false}, {27705, false, false, false}};
  // The rows build on one another: a command flips its own switch, and turning one on turns off
  // the one that was on. Bridges are on in row 2, off in row 3 through the crease gaps, on in row
  // 4, and the same command once more turns them off.
  for (const auto& t : toggles) {
    EXPECT_TRUE(view->oncmdmsg(t.command, 0, nullptr));
    EXPECT_EQ(des->GetViewOption(CDesView::kOptBridges), t.bridges) << t.command;
    EXPECT_EQ(des->GetViewOption(CDesView::kOptNickGaps), t.nicks) << t.command;
    EXPECT_EQ(des->GetViewOption(CDesView::kOptCreaseGaps), t.creases) << t.command;
  }
  qb::desk::CommandUI check(27751);
  view->oncmdmsg(27751, qb::desk::kCodeUpdate, &check);
  EXPECT_TRUE(check.enabled());
  EXPECT_EQ(check.check(), 0);

  // The grain and side items read the design's.
  iSetDesGrain(z, 1);
  qb::desk::CommandUI grain(26110), side(26009);
  view->oncmdmsg(26110, qb::desk::kCodeUpdate, &grain);
  view->oncmdmsg(26009, qb::desk::kCodeUpdate, &side);
  EXPECT_EQ(grain.text(), "垂直楞向或纤维方向");
  EXPECT_EQ(grain.check(), 1);
  EXPECT_EQ(side.text(), iGetDesSide(z) == 1 ? "内部" : "外侧");
  // Choosing them turns the design as the stage bar's switches do.
  const int sidebefore = iGetDesSide(z);
  EXPECT_TRUE(view->oncmdmsg(26110, 0, nullptr));
  EXPECT_NE(iGetDesGrain(z), 1);
  EXPECT_TRUE(view->oncmdmsg(26009, 0, nullptr));
  // The side flips between 1 and -1, so the expected value is worked out from what it was before
  // and not fixed.
  EXPECT_EQ(iGetDesSide(z), sidebefore == 1 ? -1 : 1);
  clearmsg();

  // Commands the design view does not carry out stay enabled and inert.
  for (uint32_t id : {26192u, 27100u, 27400u, 17500u}) {
    qb::desk::CommandUI ui(id);
    view->oncmdmsg(id, qb::desk::kCodeUpdate, &ui);
    EXPECT_TRUE(ui.enabled()) << id;
    EXPECT_TRUE(view->oncmdmsg(id, 0, nullptr)) << id;
  }
}

TEST_F(DesignWindows, ViewHelpers) {
  EXPECT_EQ(ImageErrorText(7, "lid.png"), "不能打开文件 \"lid.png\" ");
  EXPECT_EQ(ImageErrorText(2, "a.pdf"), "不能打开文件\"a.pdf\".Adobe Acrobat安装了吗?");
  EXPECT_EQ(ImageErrorText(5, "x"), "无效的区域");
  EXPECT_EQ(ImageErrorText(14, "x"), "不支持此图像类型。");
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetMainFrame(), app_->MainFrame());
  // A design that says its grain and side is not asked.
  int failed = 0;
  view->RunPlain(std::string("SET ") + iGetGrainVarName() + " = 1", &failed);
  view->RunPlain(std::string("SET ") + iGetSideVarName() + " = 1", &failed);
  ASSERT_NE(iIsGrainVarDef(view->GetZDoc()), 0);
  ASSERT_NE(iIsSideVarDef(view->GetZDoc()), 0);
  clearmsg();
  EXPECT_FALSE(view->AskSideAndGrain());
  EXPECT_TRUE(msgok());
  // A design opened from a layout goes back to it; others close.
  view->UpdateFileMenu();
  // The pointer stays in use after the next UpdateFileMenu, so the item's text must be changed in
  // place and not by building a new menu.
  const qb::menuitem* close = qb::desk::findmenuitem(app_->MainFrame()->menumodel()->items, 57602);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text, "(&C)关闭");
  view->GetDocument()->SetCoreKind(4);
  view->UpdateFileMenu();
  EXPECT_EQ(close->text, "(&t)返回到生产");
  view->GetDocument()->SetCoreKind(kKindDesign);
}

TEST_F(DesignWindows, TheBezierGapDialogShowsAndTakesTheGapInTheViewUnits) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  // The gap is kept in world units and typed in the view's units; the scale is the factor between
  // them, so typing 2 must give 2 * scale, and 0.0635 is shown as 0.0635 / scale.
  const float scale = view->GetUnitScale();
  struct answer {
    std::string typed;
    bool ok;
    float gap;  // in world units afterwards
  };
  const answer cases[] = {
      {"", false, 0.0635f},            // cancelled: the gap as made
      {"2", true, 2 * scale},          // a number in the view's units
      {"1+0.5", true, 1.5f * scale},   // an expression
      {"nonsense(", true, 0.0635f},    // does not evaluate: nothing taken
  };
  for (const answer& c : cases) {
    std::string shown;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      // The shown text is read before the new one is put in, and in the cancelled run too, so each
      // case checks the starting value.
      shown = d.getdlgitemtext(CBezierArcParamsDlg::kGapEdit);
      if (!c.ok) return qb::kAnswerCancel;
      d.setdlgitemtext(CBezierArcParamsDlg::kGapEdit, c.typed);
      d.onok();
      return qb::kAnswerOk;
    });
    CBezierArcParamsDlg dialog(view, view);
    // The answer is OK even for text that does not evaluate: the dialog closes and the gap made
    // before remains.
    EXPECT_EQ(dialog.DoModal(), c.ok ? qb::kAnswerOk : qb::kAnswerCancel) << c.typed;
    qb::desk::setmodalhook(nullptr);
    EXPECT_NEAR(std::stof(shown), 0.0635f / scale, 1e-5f) << c.typed;
    EXPECT_NEAR(dialog.Gap(), c.gap, 1e-5f) << c.typed;
  }
  boxes_.clear();
}

TEST_F(DesignWindows, TheViewModeMenuListsTheShownPenMapsInColumns) {
  // 40 maps; the 5th is hidden and the 9th has only blanks for a name.
  std::vector<zplotstyle> maps(40);
  // The names are padded with blanks, which the menu text must lose. The maps are chained by
  // pointers into the vector, so it must not be resized after this loop.
  for (size_t k = 0; k < maps.size(); ++k) {
    std::memset(&maps[k], 0, sizeof maps[k]);
    std::snprintf(maps[k].name, sizeof maps[k].name, "M%zu  ", k);
    if (k + 1 < maps.size()) maps[k].next = &maps[k + 1];
  }
  maps[4].flag = 1;
  std::memset(maps[8].name, ' ', 4);
  maps[8].name[4] = '\0';
  const std::vector<qb::menuitem> items = PenMapMenuItems(&maps[0], &maps[10], 16, 1000);
  // 40 less the hidden one and the nameless one leaves 38. The ids run over the shown entries
  // without holes: M5 is the fifth shown and has 26952 + 4 = 26956.
  ASSERT_EQ(items.size(), 38u);
  EXPECT_EQ(items[0].text, "M0");
  EXPECT_EQ(items[4].text, "M5");
  EXPECT_EQ(items[4].id, 26956u);
  EXPECT_EQ(items[7].text, "M9");
  EXPECT_EQ(items.back().id, 26952u + 37);
  for (size_t k = 0; k < items.size(); ++k) {
    // 31 fit a column of 1,000 pixels at 16 a line; the 32nd breaks.
    EXPECT_EQ(items[k].columnbreak, k == 31) << k;
    EXPECT_EQ(items[k].checked, items[k].text == "M10") << k;
  }
  EXPECT_TRUE(PenMapMenuItems(nullptr, nullptr, 16, 1000).empty());
  // The view puts the popup first.
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  std::vector<qb::menuitem> parent(1);
  view->BuildViewModeMenu(parent);
  ASSERT_EQ(parent.size(), 2u);
  EXPECT_EQ(parent[0].kind, qb::menuitemkind::popup);
  EXPECT_EQ(parent[0].text, "视图模式");
  EXPECT_TRUE(msgok());
}

// The factory of design tools, opened up.
class OpenToolMgr : public CDesToolMgr {
 public:
  using CDesToolMgr::CDesToolMgr;
  using CDesToolMgr::CreateTool;
};

TEST_F(DesignWindows, ToolFactoryAndItemLogging) {
  // The factory is tried without a view, so making these tools must not reach into one.
  OpenToolMgr tools(nullptr);
  std::unique_ptr<CTool> null = tools.CreateTool(25569);
  ASSERT_NE(null, nullptr);
  EXPECT_EQ(null->GetId(), 25569);
  EXPECT_EQ(tools.CreateTool(25503), nullptr);
  EXPECT_EQ(tools.CreateTool(25930), nullptr);
  // The move of the current point is only the base of the move, copy,
  // rotate and arrow tools: its own id makes nothing.
  EXPECT_EQ(tools.CreateTool(25550), nullptr);
  clearmsg();
  // Every command the design view makes a tool for answers with its own id;
  // the plain zoom and the rotations by a fixed angle make none.
  for (int id : {25502, 25504, 25511, 25512, 25513, 25514, 25517, 25520, 25521, 25525, 25526, 25527,
                 25528, 25534, 25535, 25536, 25537, 25541, 25544, 25545, 25546, 25547, 25559, 25560,
                 25561, 25569, 25584, 25594, 25595, 25597, 25601, 25602, 25603, 25612, 25618, 25627,
                 25670, 25696, 25725, 25733, 25787, 25811, 25862, 25865, 25866, 25870}) {
    std::unique_ptr<CTool> tool = tools.CreateTool(id);
    ASSERT_NE(tool, nullptr) << id;
    EXPECT_EQ(tool->GetId(), id);
    clearmsg();
  }
  for (int id : {25523, 25727, 25728, 25729, 25730}) EXPECT_EQ(tools.CreateTool(id), nullptr) << id;
  clearmsg();
  // The drawing tools of the table are made by their own classes.
  std::unique_ptr<CTool> line = tools.CreateTool(25528);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetId(), 25528);
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
  std::unique_ptr<CTool> arc = tools.CreateTool(25696);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->GetId(), 25696);
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
  clearmsg();
  std::unique_ptr<CTool> detail = tools.CreateTool(25618);
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->GetId(), 25618);
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
  clearmsg();
  // The restart tool runs above the current tool, is finished at once and
  // leaves the tool below restarted.
  tools.SelectTool(25601);
  tools.SelectTool(kToolRestartCurrent);
  EXPECT_EQ(tools.GetCurrentToolId(), kToolRestartCurrent);
  // 25601 is suspended below the restart tool and PopTool brings it back; kPopResumed and the
  // cleared suspended state show that the tool below is running again.
  EXPECT_EQ(tools.PopTool(), CToolMgr::kPopResumed);
  EXPECT_EQ(tools.GetCurrentToolId(), 25601);
  EXPECT_FALSE(tools.GetCurrentTool()->IsSuspended());
  for (int id : {25528, 25534, 25535, 25536, 25696}) EXPECT_TRUE(RestartsOnEscape(id)) << id;
  EXPECT_FALSE(RestartsOnEscape(25537));
  // The pairs sit at the edges: 24899 and 24998 are bound while 24898 and 24999 just outside them
  // are not, and 17501 is bound while 17500 is not.
  const std::pair<int, bool> bound[] = {{25541, true},  {25542, false}, {24898, false}, {24899, true},
                                        {24998, true},  {24999, false}, {25862, true},  {25920, true},
                                        {17501, true},  {17500, false}, {25547, true},  {25549, false}};
  for (const auto& [id, yes] : bound) EXPECT_EQ(IsLayerBoundTool(id), yes) << id;

  // 255 is a special pointage whose text depends on the rule type: 1.5 for type 1 and 0 for type
  // 2. A plain 2 is printed as it is.
  EXPECT_EQ(PointageText(1, 255), "1.5");
  EXPECT_EQ(PointageText(2, 255), "0");
  EXPECT_EQ(PointageText(1, 2), "2");
  // The whole item command travels inside quotes, so its own quotes are doubled: 'a' becomes
  // ''a''.
  EXPECT_EQ(ItemLogCommand("text 'a' at 0,0", "(:U,1,2)", 1, "2", ""),
            "loggeom 'text ''a'' at 0,0 ITEMREF (:U,1,2) type 1 poi 2'");

  // Through a design view: the command runs logged with its reference.
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  std::vector<std::string> ran;
  // The observer is one for the process and refers to a local list, so it is cleared as soon as
  // the command has run.
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  int linetype = 1, pointage = 255;
  // A last argument of 0 sets the application's current values from the two variables; with type 1
  // the 255 becomes the 1.5 at the end of the logged text.
  GetCadApp()->TransferLineTypeAndPointage(&linetype, &pointage, 0);
  int drawn = 0;
  view->RunPlain("FROM 0,0 TO 5,0", &drawn);
  ASSERT_EQ(drawn, 0);
  const std::string ref = view->GetGeometryMgr()->ApplyItemGeometry(nullptr, "FROM 0,0 TO 10,0", 0);
  CGeometryMgr::CommandObserver() = nullptr;
  // The command in the document's units, its item's reference, the current
  // rule type and pointage.
  std::string logged;
  for (const std::string& r : ran)
    if (r.rfind("loggeom 'FROM 0,0 TO 10", 0) == 0) logged = r;
  ASSERT_FALSE(logged.empty());
  EXPECT_NE(logged.find(" ITEMREF (:"), std::string::npos) << logged;
  // The last 16 characters are compared, which is the length of the expected ending with its
  // closing quote.
  EXPECT_EQ(logged.substr(logged.size() - 16), " type 1 poi 1.5'") << logged;
  (void)ref;
}

TEST_F(DesignWindows, ClicksAreRecordedToAFileAndSimulated) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorbyx-clicks-test.txt";
  { std::ofstream old(file); old << "an older recording\n"; }
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    EXPECT_FALSE(c.open);
    EXPECT_EQ(c.defaultext, ".TXT");
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {file.string()};
    return r;
  });
  EXPECT_TRUE(view->oncmdmsg(27718, 0, nullptr));
  ASSERT_NE(ViewRecorder(view), nullptr);
  EXPECT_TRUE(ViewRecorder(view)->IsRecording());
  // A left click at world (10, 20), then a right click at (30, 40).
  struct press {
    uint32_t button;
    float x, y;
  };
  // A left press records two lines, down and up, and the right one records its release alone, so
  // these two give three lines.
  std::vector<press> presses = {{1, 10, 20}, {1198, 30, 40}};
  size_t next = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    const press p = presses[next++];
    d.setdlgitemtext(2438, std::to_string(p.x));
    d.setdlgitemtext(2439, std::to_string(p.y));
    auto& m = static_cast<CMouseClickDlg&>(d);
    m.Finish(p.button);
    return d.result();
  });
  EXPECT_TRUE(view->oncmdmsg(27717, 0, nullptr));
  EXPECT_TRUE(view->oncmdmsg(27717, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  // Stopping asks first.
  std::vector<std::string> asked;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    asked.push_back(c.text);
    return qb::kAnswerYes;
  });
  EXPECT_TRUE(view->oncmdmsg(27718, 0, nullptr));
  EXPECT_FALSE(ViewRecorder(view)->IsRecording());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "End recording tools to file " + file.string());
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line for the tool and three for the clicks. The text that was in the file before is not
  // among them, so starting a recording empties the file.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("工具ID " + std::to_string(view->GetCurrentToolId()) + " : ", 0), 0u) << lines[0];
  // The pixel the click lands on reads back as the world point it was
  // typed at, to the view's pixel size.
  auto point = [](const std::string& line, float* x, float* y) {
    return std::sscanf(line.substr(line.find('(')).c_str(), "(%f, %f)", x, y) == 2;
  };
  // The world width of one pixel. A typed point is rounded to a pixel when it becomes a mouse
  // message, so the recorded point can differ by that much.
  const float pixel = view->ClientToWorld(1, 0).x - view->ClientToWorld(0, 0).x;
  const char* words[3] = {"  鼠标点击左 向下 : ", "  鼠标点击左 向上 : ", "  鼠标点击右 向上 : "};
  const float want[3][2] = {{10, 20}, {10, 20}, {30, 40}};
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(lines[1 + n].rfind(words[n], 0), 0u) << lines[1 + n];
    float x = 0, y = 0;
    ASSERT_TRUE(point(lines[1 + n], &x, &y)) << lines[1 + n];
    EXPECT_NEAR(x, want[n][0], std::fabs(pixel) + 1e-3) << lines[1 + n];
    EXPECT_NEAR(y, want[n][1], std::fabs(pixel) + 1e-3) << lines[1 + n];
  }
  // The showcase: the record of a left click at world (10, 20).
  const std::filesystem::path out = QB_TEST_OUTPUT_DIR "/../ui";
  std::filesystem::create_directories(out);
  std::ofstream show(out / "clicks.txt");
  show << lines[0] << '\n' << ClickRecordLine(kClickLeft, true, 10, 20) << ClickRecordLine(kClickLeft, false, 10, 20);
  EXPECT_EQ(ClickRecordLine(kClickLeft, true, 10, 20), "  鼠标点击左 向下 : (10.000, 20.000)\n");

  // A file that cannot be made leaves recording off, with the reason.
  asked.clear();
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {"/nonexistent-folder-of-quorbyx/clicks.txt"};
    return r;
  });
  EXPECT_TRUE(view->oncmdmsg(27718, 0, nullptr));
  EXPECT_FALSE(ViewRecorder(view)->IsRecording());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rfind("Failed to open file /nonexistent-folder-of-quorbyx/clicks.txt.\n", 0), 0u) << asked[0];
  qb::desk::setfiledialoghook(nullptr);
  std::filesystem::remove(file);
}

TEST_F(DesignWindows, AWindowDraggedOverTheDesignIsDimensionedAtOnce) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) view->RunCommand(line, nullptr);
  ASSERT_TRUE(view->SelectTool(CAutoDimWindow::kToolId));
  auto* tool = dynamic_cast<CAutoDimWindow*>(view->GetToolMgr()->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  // The window reaches 20 beyond the 100 by 50 design on every side, so the whole of it lies
  // inside.
  const CCoord a = view->WorldToDevice(CCoord(-20, -20)), b = view->WorldToDevice(CCoord(120, 70));
  boxes_.clear();
  auto drag = [&] {
    view->sendmessage(qb::kMsgLButtonDown, qb::kButtonLeft, at(static_cast<int>(a.x), static_cast<int>(a.y)));
    view->sendmessage(qb::kMsgMouseMove, qb::kButtonLeft, at(static_cast<int>(b.x), static_cast<int>(b.y)));
    view->sendmessage(qb::kMsgLButtonUp, 0, at(static_cast<int>(b.x), static_cast<int>(b.y)));
  };
  drag();
  EXPECT_EQ(tool->LastMode(), 0) << "a window adds, asking nothing";
  EXPECT_GE(tool->LastCount(), 0);
  EXPECT_TRUE(msgok()) << "the run leaves no message pending";
  EXPECT_EQ(view->GetCurrentToolId(), CAutoDimWindow::kToolId) << "the tool stays for the next window";
  // The switch is static and outlives the tool, so it is turned off right after the drag; with it
  // on, the same window runs in mode 2 in place of 0.
  CDimTool::GlobalSwitch() = true;
  drag();
  CDimTool::GlobalSwitch() = false;
  EXPECT_EQ(tool->LastMode(), 2);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace

TEST_F(DesignWindows, OptionCommandsOpenTheirDialogsAndApplyWhatOkGives) {
  CKMView* view = newview();
  ASSERT_NE(view, nullptr);
  zdoc_tag* z = view->GetZDoc();
  z->unitscale = 25.4f;
  isetitextvar(z, "UNI$", "I");
  std::vector<uint32_t> opened;
  // Millimetres chosen in the units dialog; everything else cancelled.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened.push_back(d.templateid());
    if (d.templateid() == 172) {
      // Setting a button from code does not clear its partner, so one is unchecked and the other
      // checked, as a click by the user would do.
      d.checkdlgbutton(1081, qb::kUnchecked);
      d.checkdlgbutton(1082, qb::kChecked);
      d.onok();
      return qb::kAnswerOk;
    }
    d.oncancel();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(26049, 0, nullptr));
  EXPECT_EQ(z->unitscale, 1.0f);
  std::string uni, error;
  ASSERT_TRUE(view->GetDocument()->EvaluateText("UNI$", &uni, &error));
  EXPECT_EQ(uni, "M");
  // Cancelled: the document keeps its unit.
  z->unitscale = 25.4f;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened.push_back(d.templateid());
    d.oncancel();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view->oncmdmsg(26049, 0, nullptr));
  EXPECT_EQ(z->unitscale, 25.4f);
  EXPECT_TRUE(view->oncmdmsg(26054, 0, nullptr));
  EXPECT_TRUE(view->oncmdmsg(26056, 0, nullptr));
  EXPECT_TRUE(view->oncmdmsg(26789, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  // The list goes on across both hooks: the units dialog twice, once for OK and once for the
  // cancel, then 232 for two commands and 578 for the last.
  EXPECT_EQ(opened, (std::vector<uint32_t>{172, 172, 232, 232, 578}));
}

namespace {

TEST_F(DesignWindows, ASecondViewCopiesTheDisplayOfTheViewActiveWhenItIsMade) {
  CKMView* first = newview();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(app_->MainFrame()->GetActiveChildView(), first);
  // A value no view starts with.
  first->GetZView()->numberingon = 7;
  // The second view is made by hand on the same document. The document must be set before create
  // and oninitialupdate, so that the view can see it shares the document of the active view and
  // copy that view's display.
  auto second = std::make_unique<CDesView>();
  second->setdocument(first->GetDocument());
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 300, 200};
  ASSERT_TRUE(second->create(p));
  second->oninitialupdate();
  EXPECT_EQ(second->GetZDoc(), first->GetZDoc());
  EXPECT_EQ(second->GetZView()->numberingon, 7) << "the display of the view it was made from";
  EXPECT_NE(second->GetStage(), nullptr);
  // A view of another document binds itself afresh.
  CKMView* other = newview();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->GetZView()->numberingon, 7);
  // The window goes first, then the tie to the document, then the object, so the document keeps no
  // pointer to a deleted view.
  second->destroywindow();
  second->setdocument(nullptr);
  second.reset();
  first->GetZView()->numberingon = other->GetZView()->numberingon;
}

}  // namespace

// Switching between a metric and an inch design switches the program's
// unit with the active view, so that lengths are typed and shown in the
// unit of the design being worked on.
TEST_F(DesignWindows, TheActiveViewGivesTheProgramItsUnit) {
  CKMView* metric = newview();
  CKMView* inch = newview();
  ASSERT_NE(metric, nullptr);
  ASSERT_NE(inch, nullptr);
  metric->GetZDoc()->unitscale = 1.0f;
  inch->GetZDoc()->unitscale = 25.4f;
  // A new group is built on each call, because a group takes over the application's unit when it
  // is made.
  auto unit = [] { return CUnitsFormatDefaults(nullptr, "").GetFloat("Units"); };
  const float before = unit();
  // Going to inch, metric and inch again covers both directions. As in a real switch, the views
  // are told they lose activity, with the incoming view named, before that one is told it is
  // active.
  for (CKMView* v : {inch, metric, inch}) {
    for (CKMView* other : {metric, inch}) other->onactivateview(false, v, other);
    v->onactivateview(true, v, nullptr);
    EXPECT_FLOAT_EQ(unit(), v->GetZDoc()->unitscale);
  }
  inch->onactivateview(false, metric, inch);
  // The program's unit is a setting: the tests after this one keep theirs.
  CUnitsFormatDefaults units(nullptr, "");
  units.SetNumber("Units", before);
  units.WriteAppSettings();
}
