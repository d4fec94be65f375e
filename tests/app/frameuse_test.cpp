// The main frame a designer works in: the design windows keep clear of the
// bars whatever the bars do, File > Exit closes every design after asking
// about its changes, and the File menus list the recent files.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/companions.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/recentfiles.h"
#include "app/stagebar.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "ui/controls/linetypecombo.h"
#include "ui/param/keypad.h"

namespace {

namespace fs = std::filesystem;

// The console program run in folder (the carton's command file plots into
// the folder it runs in).
int runkorvid(const fs::path& folder, const std::string& arguments) {
  return std::system(
      ("cd '" + folder.string() + "' && " + std::string(QB_KORVID_PROGRAM) + " " + arguments + " >/dev/null 2>&1").c_str());
}

bool overlap(const qb::winrect& a, const qb::winrect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string shown(const qb::winrect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The File popup of a menu bar as text: "-" a separator, else the item's
// text and "=" its command.
std::vector<std::string> filemenu(const qb::menubar* bar) {
  std::vector<std::string> out;
  if (bar == nullptr || bar->items.empty()) return out;
  for (const qb::menuitem& m : bar->items[0].items)
    out.push_back(m.kind == qb::menuitemkind::separator ? std::string("-") : m.text + "=" + std::to_string(m.id));
  return out;
}

// The entries of the File popup between Print Setup's separator and Exit.
std::vector<std::string> recententries(const qb::menubar* bar) {
  std::vector<std::string> out;
  for (const std::string& t : filemenu(bar)) {
    const size_t eq = t.rfind('=');
    if (eq == std::string::npos) continue;
    const int id = std::atoi(t.c_str() + eq + 1);
    if (id >= 57616 && id <= 57631) out.push_back(t);
  }
  return out;
}

TEST(RecentFileEntries, NumberedAndShortenedAsTheMenusShowThem) {
  const struct {
    size_t index;
    const char* path;
    const char* text;
  } cases[] = {
      {0, "/work/designs/BOX.QRD", "&1 /work/designs/BOX.QRD"},
      {8, "/a/B&C.QRD", "&9 /a/B&&C.QRD"},
      {9, "/a/B.QRD", "1&0 /a/B.QRD"},
      {10, "/a/B.QRD", "11 /a/B.QRD"},
      // Long paths keep their root, the last folders that fit and the name.
      {0, "/home/anna/projects/cartons/2026/lid/BOX.QRD", "&1 /.../cartons/2026/lid/BOX.QRD"},
      {0, "C:\\Users\\anna\\Documents\\cartons\\lid\\BOX.QRD", "&1 C:\\...\\cartons\\lid\\BOX.QRD"},
      {0, "\\\\server\\share\\cartons\\2026\\lid\\BOX.QRD", "&1 \\\\server\\share\\...\\lid\\BOX.QRD"},
      {0, "/a/very-long-folder-name-that-alone-is-too-long/BOX.QRD", "&1 /.../BOX.QRD"},
      {0, "/a/b/a-file-name-that-is-far-too-long-to-show-whole.QRD", "&1 a-file-name-that-is-far-too-long-to-show-whole.QRD"},
      // Characters, not bytes, are counted.
      {0, "/设计/纸盒/二零二六年/盖子/第一版/纸盒设计.QRD", "&1 /设计/纸盒/二零二六年/盖子/第一版/纸盒设计.QRD"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecentFileMenuText(c.index, c.path), c.text) << c.path;
  EXPECT_LE(AbbreviatePath("/home/anna/projects/cartons/2026/lid/BOX.QRD", 30).size(), 30u);
}

TEST(RecentFileEntries, AboveExitInTheMenusThatOpenFilesAndShownOnce) {
  const std::vector<std::string> files = {"/d/B.QRD", "/d/A.QRD"};
  for (uint32_t id : {128u, 130u}) {
    const qb::menubar* resource = qb::res::menu(id);
    ASSERT_NE(resource, nullptr) << id;
    qb::menubar bar = *resource;
    const std::vector<std::string> before = filemenu(&bar);
    ApplyRecentFileItems(bar.items, files);
    std::vector<std::string> menu = filemenu(&bar);
    ASSERT_EQ(menu.size(), before.size() + 3) << id;
    // ... separator, the entries, a separator, Exit.
    const size_t n = menu.size();
    EXPECT_EQ(menu[n - 1], before.back()) << id;
    EXPECT_EQ(menu[n - 2], "-");
    EXPECT_EQ(menu[n - 3], "&2 /d/A.QRD=57617");
    EXPECT_EQ(menu[n - 4], "&1 /d/B.QRD=57616");
    EXPECT_EQ(menu[n - 5], "-");
    // Again, then with one file, then with none.
    ApplyRecentFileItems(bar.items, files);
    EXPECT_EQ(filemenu(&bar), menu) << id;
    ApplyRecentFileItems(bar.items, {"/e/C.QRD"});
    EXPECT_EQ(recententries(&bar), (std::vector<std::string>{"&1 /e/C.QRD=57616"})) << id;
    EXPECT_EQ(filemenu(&bar).size(), before.size() + 2) << id;
    ApplyRecentFileItems(bar.items, {});
    EXPECT_EQ(filemenu(&bar), before) << id;
  }
  // The folded design's File menu opens no files: it lists none.
  qb::menubar folded = *qb::res::menu(129);
  const std::vector<std::string> before = filemenu(&folded);
  ApplyRecentFileItems(folded.items, files);
  EXPECT_EQ(filemenu(&folded), before);
  // At most sixteen.
  qb::menubar bar = *qb::res::menu(130);
  ApplyRecentFileItems(bar.items, std::vector<std::string>(20, "/d/X.QRD"));
  EXPECT_EQ(recententries(&bar).size(), 16u);
}

// The program with its frame; message boxes answered with answer_.
class FrameAtWork : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return answer_;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    // No recent files from earlier programs.
    qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Recent File List");
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    qb::desk::pumpmessages();
  }
  void TearDown() override {
    if (app_ != nullptr) {
      while (!app_->OpenWindows().empty()) app_->CloseDocument(app_->OpenWindows().back()->Document(), false);
      app_->ExitInstance();
    }
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
  }
  void restart(std::vector<std::string> arguments) {
    app_->ExitInstance();
    app_.reset();
    qb::desk::pumpmessages();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments(std::move(arguments));
    ASSERT_TRUE(app_->InitInstance());
    qb::desk::pumpmessages();
  }
  CMainFrame* frame() { return app_->MainFrame(); }
  // The frame's bars a design window could hide: the tool bars docked in
  // it, the stage bar and the prompt bar.
  std::vector<qb::desk::Window*> dockedbars() {
    std::vector<qb::desk::Window*> out;
    for (int k = 0; k < CMainFrame::kToolBarCount; ++k)
      if (CFlyOutToolBar* bar = frame()->GetBarByIndex(k);
          bar != nullptr && bar->exists() && bar->isvisible() && bar->Side() != DockSide::floating)
        out.push_back(bar);
    if (CStageBar* stage = frame()->GetStageBar(); stage != nullptr && stage->exists() && stage->isvisible())
      out.push_back(stage);
    if (qb::desk::Window* prompt = frame()->GetDialogBar(); prompt != nullptr && prompt->exists() && prompt->isvisible())
      out.push_back(prompt);
    return out;
  }
  // The layout area on the screen.
  qb::winrect area() {
    const qb::winrect r = frame()->layoutrect();
    const qb::winpoint a = frame()->clienttoscreen({r.left, r.top}), b = frame()->clienttoscreen({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
  }
  void expectclear(qb::desk::MdiChild* child, const char* when) {
    const qb::winrect c = child->windowrect();
    const qb::winrect inside = area();
    EXPECT_TRUE(c.left >= inside.left && c.top >= inside.top && c.right <= inside.right && c.bottom <= inside.bottom)
        << when << ": window " << shown(c) << ", area " << shown(inside);
    for (qb::desk::Window* bar : dockedbars())
      EXPECT_FALSE(overlap(bar->windowrect(), c))
          << when << ": bar " << bar->dlgctrlid() << " " << shown(bar->windowrect()) << " under " << shown(c);
  }
  int answer_ = qb::kAnswerOk;
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(FrameAtWork, TheDesignWindowLeavesEveryBarInSight) {
  const fs::path dir = doctest_helpers::freshoutputfolder("frameuse-bars");
  const fs::path carton = dir / "CARTON.QRD";
  ASSERT_EQ(runkorvid(dir, "--save " + carton.string() + " " QB_SOURCE_DIR "/examples/carton.cmd"), 0);
  // The program started on the carton, as from the desktop.
  restart({"quorbyx", "nosplash", carton.string()});
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  auto* child = dynamic_cast<CChildFrame*>(frame()->activechild());
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(child->IsMaximised());
  // The tool bars, the stage bar and the prompt bar are up, and the
  // maximised window fills exactly what they leave.
  CStageBar* stage = frame()->GetStageBar();
  ASSERT_TRUE(stage != nullptr && stage->isvisible());
  ASSERT_TRUE(frame()->GetDialogBar() != nullptr && frame()->GetDialogBar()->isvisible());
  EXPECT_GE(dockedbars().size(), 5u);
  expectclear(child, "opened");
  EXPECT_EQ(shown(child->windowrect()), shown(area()));
  // The stage bar shows the layer, the rule type and the units.
  EXPECT_EQ(stage->LayerText(), "主设计");
  CLineTypeComboBox* types = stage->GetTypeCombo();
  ASSERT_NE(types, nullptr);
  EXPECT_TRUE(types->isvisible());
  ASSERT_GE(types->getcursel(), 0);
  EXPECT_FALSE(types->getlbtext(types->getcursel()).empty());
  const int units = stage->GroupOfCommand(2411);
  ASSERT_GE(units, 0);
  EXPECT_EQ(stage->ShownId(static_cast<size_t>(units)), 2411u);
  for (qb::desk::Window* control : {static_cast<qb::desk::Window*>(types)}) {
    const qb::winrect r = control->windowrect(), s = stage->windowrect();
    EXPECT_TRUE(r.left >= s.left && r.right <= s.right && r.top >= s.top && r.bottom <= s.bottom) << shown(r);
  }

  // A bar hidden gives its strip to the window; shown again it takes it back.
  frame()->OnToggleBar(25402);
  EXPECT_FALSE(frame()->IsBarVisible(25402));
  expectclear(child, "geometry bar hidden");
  EXPECT_EQ(shown(child->windowrect()), shown(area()));
  frame()->OnToggleBar(25402);
  EXPECT_TRUE(frame()->IsBarVisible(25402));
  expectclear(child, "geometry bar shown");
  // A smaller frame: the window follows.
  frame()->showwindow(qb::kShowNormal);
  frame()->movewindow(10, 10, 900, 700);
  qb::desk::pumpmessages();
  expectclear(child, "frame resized");
  EXPECT_EQ(shown(child->windowrect()), shown(area()));

  // A window of normal size put over the bars comes back into the area
  // with its size; one larger than the area is cut to it.
  child->SetMaximised(false);
  child->movewindow(0, 0, 300, 200);
  frame()->RecalcFrameLayout();
  expectclear(child, "normal window");
  EXPECT_EQ(child->windowrect().right - child->windowrect().left, 300);
  child->movewindow(0, 0, 5000, 5000);
  frame()->RecalcFrameLayout();
  expectclear(child, "normal window too large");
  EXPECT_EQ(shown(child->windowrect()), shown(area()));
  child->SetMaximised(true);
  EXPECT_EQ(shown(child->windowrect()), shown(area()));
  EXPECT_TRUE(boxes_.empty());
}

// Whatever way a tool ends, the bars show the current tool's button pressed
// and no other; the light of a button goes when the pointer leaves its bar.
TEST_F(FrameAtWork, TheBarsPressTheCurrentToolsButtonAloneAndTheLightFollowsThePointer) {
  const fs::path dir = doctest_helpers::freshoutputfolder("frameuse-toolbuttons");
  const fs::path carton = dir / "CARTON.QRD";
  ASSERT_EQ(runkorvid(dir, "--save " + carton.string() + " " QB_SOURCE_DIR "/examples/carton.cmd"), 0);
  restart({"quorbyx", "nosplash", carton.string()});
  CKMView* view = frame()->GetActiveChildView();
  ASSERT_NE(view, nullptr);
  auto pressed = [&] {
    frame()->onidleupdate();
    std::vector<uint32_t> out;
    for (int k = 0; k < CMainFrame::kToolBarCount; ++k)
      if (CFlyOutToolBar* bar = frame()->GetBarByIndex(k); bar != nullptr && bar->exists() && bar->isvisible())
        for (size_t g = 0; g < bar->GroupCount(); ++g)
          if (bar->IsButtonChecked(g) && bar->ShownId(g) >= 25500 && bar->ShownId(g) <= 25929)
            out.push_back(bar->ShownId(g));
    return out;
  };
  const struct {
    uint32_t tool;
    int escapes;  // Esc keys after it is chosen
    uint32_t then;
  } cases[] = {{25536, 0, 25536}, {25528, 0, 25528}, {25536, 2, 25520}, {25528, 1, 25520}, {25534, 2, 25520}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    frame()->sendmessage(qb::kMsgCommand, c.tool, 0);
    qb::desk::pumpmessages();
    for (int i = 0; i < c.escapes; ++i) {
      view->sendmessage(qb::kMsgKeyDown, qb::kKeyEscape, 1);
      view->sendmessage(qb::kMsgKeyUp, qb::kKeyEscape, 1);
      qb::desk::pumpmessages();
    }
    ASSERT_EQ(static_cast<uint32_t>(view->GetCurrentToolId()), c.then);
    EXPECT_EQ(pressed(), std::vector<uint32_t>{c.then});
  }
  // The pointer over a button lights it; leaving the bar takes the light.
  CFlyOutToolBar* bar = nullptr;
  size_t button = 0;
  for (int k = 0; k < CMainFrame::kToolBarCount && bar == nullptr; ++k)
    if (CFlyOutToolBar* b = frame()->GetBarByIndex(k); b != nullptr && b->exists() && b->isvisible())
      for (size_t g = 0; g < b->GroupCount() && bar == nullptr; ++g)
        if (b->ShownId(g) == 25528) bar = b, button = g;
  ASSERT_NE(bar, nullptr);
  const qb::winrect r = bar->ButtonRect(button);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  bar->sendmessage(qb::kMsgMouseMove, 0, static_cast<intptr_t>((x & 0xFFFF) | (y << 16)));
  EXPECT_EQ(bar->LitButton(), static_cast<int>(button));
  bar->sendmessage(qb::kMsgMouseLeave, 0, 0);
  EXPECT_EQ(bar->LitButton(), -1);
  // What a tool said of a point goes with the last document.
  view->SetFrameText("(12.00, 34.00)", 1);
  EXPECT_EQ(frame()->panetext(1), "(12.00, 34.00)");
  while (!app_->OpenWindows().empty()) app_->CloseDocument(app_->OpenWindows().back()->Document(), false);
  qb::desk::pumpmessages();
  EXPECT_EQ(frame()->panetext(1), "");
}

TEST_F(FrameAtWork, FileExitAsksAboutChangesAndCancelKeepsTheProgram) {
  const fs::path dir = doctest_helpers::freshoutputfolder("frameuse-exit");
  const fs::path box = dir / "BOX.QRD";
  ASSERT_EQ(runkorvid(dir, "--save " + box.string() + " " QB_SOURCE_DIR "/examples/box.cmd"), 0);
  CKMDoc* doc = app_->OpenDocumentFile(box.string());
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(fs::exists(dir / "BOX.QRD.alck"));
  const std::string saved = doctest_helpers::readall(box);
  ASSERT_EQ(doc->RunDocCommand("FROM 0,0 TO 50,50", nullptr), 1);
  doc->setmodified(true);
  // The menus offer Exit.
  EXPECT_TRUE(IsCommandEnabled(57665));
  answer_ = qb::kAnswerCancel;
  EXPECT_TRUE(RunFrameCommand(57665));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("BOX"), std::string::npos) << boxes_[0];
  EXPECT_TRUE(frame()->exists());
  EXPECT_EQ(app_->mainwindow(), frame());
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(doc->modified());

  // "No": the design closes unsaved, its lock goes, and so does the frame.
  answer_ = qb::kAnswerNo;
  EXPECT_TRUE(RunFrameCommand(57665));
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_TRUE(app_->OpenWindows().empty());
  EXPECT_FALSE(fs::exists(dir / "BOX.QRD.alck"));
  EXPECT_FALSE(frame()->exists());
  EXPECT_EQ(app_->mainwindow(), nullptr);
  EXPECT_EQ(doctest_helpers::readall(box), saved) << "the change was not saved";
}

TEST_F(FrameAtWork, TheKeypadCommandGoesToTheToolOrShowsThePadsAndOpenDocumentsAreListedOnce) {
  CKMDoc* first = app_->NewDocumentFile();
  CKMDoc* second = app_->NewDocumentFile();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  qb::desk::pumpmessages();
  // The list is added to, not emptied.
  std::vector<CKMDoc*> docs{nullptr};
  app_->CollectOpenDocuments(&docs);
  EXPECT_EQ(docs, (std::vector<CKMDoc*>{nullptr, first, second}));
  app_->CollectOpenDocuments(nullptr);

  // With a design active the command is its tool's: the select tool has no
  // keypad, so the pads stay hidden.
  ASSERT_NE(GetActiveKMView(), nullptr);
  CKeypad* keypad = app_->GetPads()->GetKeypad();
  ASSERT_NE(keypad, nullptr);
  keypad->showwindow(qb::kShowHide);
  EXPECT_TRUE(RunFrameCommand(26061));
  EXPECT_FALSE(keypad->isvisible());
  // Without one the pads come up.
  while (!app_->OpenWindows().empty()) app_->CloseDocument(app_->OpenWindows().back()->Document(), false);
  qb::desk::pumpmessages();
  ASSERT_EQ(GetActiveKMView(), nullptr);
  EXPECT_TRUE(RunFrameCommand(26061));
  EXPECT_TRUE(keypad->isvisible());
  app_->GetPads()->HidePads();
}

TEST_F(FrameAtWork, FileMenusListRecentDesignsNewestFirstAndOpenThem) {
  const fs::path dir = doctest_helpers::freshoutputfolder("frameuse-recent");
  const fs::path a = dir / "A.QRD", b = dir / "B.QRD", c = dir / "C.QRD";
  for (const fs::path& p : {a, b}) ASSERT_EQ(runkorvid(dir, "--save " + p.string() + " " QB_SOURCE_DIR "/examples/box.cmd"), 0);
  ASSERT_TRUE(app_->RecentFiles().empty());
  // The empty frame shows no stage bar: it belongs to a design.
  EXPECT_FALSE(frame()->GetStageBar()->isvisible());
  EXPECT_TRUE(recententries(frame()->menu()).empty());

  CKMDoc* first = app_->OpenDocumentFile(a.string());
  ASSERT_NE(first, nullptr);
  CKMDoc* second = app_->OpenDocumentFile(b.string());
  ASSERT_NE(second, nullptr);
  qb::desk::pumpmessages();
  const std::string na = AbbreviatePath(a.string(), kRecentFileShownLength),
                    nb = AbbreviatePath(b.string(), kRecentFileShownLength);
  // The design window's File menu, newest first.
  EXPECT_EQ(recententries(frame()->menu()), (std::vector<std::string>{"&1 " + nb + "=57616", "&2 " + na + "=57617"}));
  const std::vector<std::string> designmenu = filemenu(frame()->menu());
  ASSERT_GE(designmenu.size(), 4u);
  EXPECT_EQ(designmenu[designmenu.size() - 2], "-");
  EXPECT_EQ(designmenu.back(), "(&X)退出=57665");
  // Save As under a new name puts the new name first.
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {c.string()};
    r.filterindex = 1;
    return r;
  });
  EXPECT_TRUE(RunFrameCommand(57604));
  qb::desk::setfiledialoghook(nullptr);
  ASSERT_EQ(second->pathname(), c.string());
  const std::string nc = AbbreviatePath(c.string(), kRecentFileShownLength);
  EXPECT_EQ(recententries(frame()->menu()),
            (std::vector<std::string>{"&1 " + nc + "=57616", "&2 " + nb + "=57617", "&3 " + na + "=57618"}));

  // With no design open the frame's own File menu lists them too, and
  // choosing one opens it.
  EXPECT_TRUE(app_->CloseDocument(first, false));
  EXPECT_TRUE(app_->CloseDocument(second, false));
  qb::desk::pumpmessages();
  ASSERT_EQ(frame()->activechild(), nullptr);
  EXPECT_FALSE(frame()->GetStageBar()->isvisible());
  EXPECT_EQ(recententries(frame()->menu()).size(), 3u);
  EXPECT_EQ(filemenu(frame()->menu()).back(), "(&X)退出=57665");
  EXPECT_TRUE(IsCommandEnabled(57618));
  EXPECT_TRUE(RunFrameCommand(57618));
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_EQ(app_->OpenWindows()[0]->Document()->pathname(), a.string());
  EXPECT_EQ(recententries(frame()->menu()),
            (std::vector<std::string>{"&1 " + na + "=57616", "&2 " + nc + "=57617", "&3 " + nb + "=57618"}));
  // The open design chosen again stays open once and keeps its place.
  EXPECT_TRUE(RunFrameCommand(57616));
  EXPECT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_EQ(app_->RecentFiles().size(), 3u);
  EXPECT_EQ(app_->RecentFiles()[0], a.string());
  EXPECT_TRUE(boxes_.empty());

  // An entry whose file is gone: the framework's message, the entry goes,
  // and nothing else changes.
  fs::remove(c);
  CKMDoc* active = app_->OpenWindows()[0]->Document();
  EXPECT_TRUE(RunFrameCommand(57617));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].rfind(c.string() + "\n" + std::string(qb::res::string(61697)), 0), 0u) << boxes_[0];
  EXPECT_EQ(recententries(frame()->menu()), (std::vector<std::string>{"&1 " + na + "=57616", "&2 " + nb + "=57617"}));
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_EQ(app_->OpenWindows()[0]->Document(), active);
  EXPECT_FALSE(active->modified());
  EXPECT_FALSE(fs::exists(c));
  // The list lasts into the next run.
  EXPECT_TRUE(app_->CloseDocument(active, false));
  restart({"quorbyx"});
  EXPECT_EQ(app_->RecentFiles(), (std::vector<std::string>{a.string(), b.string()}));
  EXPECT_EQ(recententries(frame()->menu()).size(), 2u);
}

}  // namespace
