// The main frame: the hand-over of a later start, its placement across
// runs, the design shortcut texts of its menus and the accelerator that
// gives a tool's prompt its Esc.
#include "app/mainframe.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/companions.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "ui/common/listboxdlg.h"
#include "app/stage.h"
#include "core/lang/errorreport.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/viewgroups.h"
#include "platform/base/registry.h"
#include "iface/items.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Stores both lists in one save, in the text form the frame reads back. A failed ASSERT leaves
// only this helper, not the test that called it, so the caller goes on with whatever was stored
// before.
void writeplacement(std::vector<std::string> pos, std::vector<std::string> max) {
  CDefWindowPosInfo info;
  info.SetList("WindowPosInfo", std::move(pos));
  info.SetList("WindowMaxState", std::move(max));
  ASSERT_TRUE(info.MarkModifiedAndSave());
}

// Loads through a new object at every call, so the answer is what the store holds and not what the
// frame remembers.
std::vector<std::string> savedlist(const char* name) {
  CDefWindowPosInfo info;
  info.Load(kOptionApplication, true);
  return info.GetList(name);
}

// The tool with a prompt that takes Esc: it notes the keys its edit gets.
class PromptEdit : public qb::desk::Window {
 public:
  // Notes key releases alone: the bare key code when lparam is 0, the code plus 1000 otherwise.
  // Esc sent with a zero lparam is kept as 27, with any other as 1027. The message then takes its
  // usual way through the base class.
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == qb::kMsgKeyUp) keys.push_back(static_cast<int>(wparam) + (lparam == 0 ? 0 : 1000));
    return Window::windowproc(message, wparam, lparam);
  }
  std::vector<int> keys;
};
// A tool whose answers are fixed when it is made. It borrows the edit and never deletes it, so the
// edit has to outlive the tool.
class PromptTool : public CTool {
 public:
  PromptTool(qb::desk::Window* edit, int kind) : CTool(25541), edit_(edit), kind_(kind) {}
  qb::desk::Window* GetPromptEdit(int* kind) override {
    *kind = kind_;
    return edit_;
  }

 private:
  qb::desk::Window* edit_;
  int kind_;
};

// Runs the whole program for each test. Starting and stopping are methods of their own, so a test
// can end the program halfway and start it again to see what was kept between two runs.
class MainFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers OK at once and keeps the text, so no message box waits for a user.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    // Empties the placement an earlier test or run may have left. This comes before start(),
    // because a starting frame takes up a stored placement.
    writeplacement({}, {});
    start();
  }
  void TearDown() override {
    // The program ends while the hooks and the trace are still set, since they point into this
    // fixture and the program may use them as it closes. The placement is emptied only afterwards,
    // so that one stored during the closing goes too.
    stop();
    writeplacement({}, {});
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
  }
  void start() {
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    // On failure app_ stays set, so TearDown still calls ExitInstance() for it.
    ASSERT_TRUE(app_->InitInstance());
    qb::desk::pumpmessages();
  }
  void stop() {
    // The check lets stop() run twice in a row: after the first time app_ is null.
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    qb::desk::pumpmessages();
  }
  // Asks the running program each time, because stop() and start() replace it. Do not keep the
  // pointer across a restart.
  CMainFrame* frame() { return app_->MainFrame(); }
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(MainFrame, HandOverIsRefusedUnderADialogOrMisshapenAndAnswersTheTickCount) {
  const fs::path dir = doctest_helpers::freshoutputfolder("frame-handover");
  const fs::path box = dir / "HAND.QRD";
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    doc.RunDocCommand("FROM 0,0 TO 10,10", nullptr);
    ASSERT_TRUE(doc.OnSaveDocument(box.string()));
  }
  InstanceHandoverRecord record;
  // An unusual value, so that the answer at the end cannot be mistaken for a plain 0 or 1.
  record.tickcount = 0x1234567;
  std::snprintf(record.path, sizeof record.path, "%s", box.c_str());

  // A modal dialog keeps the frame disabled.
  frame()->enablewindow(false);
  // The block only points at the record, which therefore has to live until the last send.
  const qb::copydata block{kHandoverTag, sizeof record, &record};
  EXPECT_EQ(frame()->sendmessage(qb::kMsgCopyData, 0, reinterpret_cast<intptr_t>(&block)), 0);
  frame()->enablewindow(true);
  EXPECT_TRUE(app_->OpenWindows().empty());

  // Each entry spoils one thing and leaves the rest right: a size one byte short, a tag one too
  // high, no data.
  const qb::copydata bad[] = {{kHandoverTag, sizeof record - 1, &record},
                              {kHandoverTag + 1, sizeof record, &record},
                              {kHandoverTag, sizeof record, nullptr}};
  for (const qb::copydata& d : bad) EXPECT_EQ(frame()->OnCopyData(d), 0);
  // OnCopyData() takes a reference and cannot be given nothing, so the message without a block
  // goes in through windowproc().
  EXPECT_EQ(frame()->windowproc(qb::kMsgCopyData, 0, 0), 0);
  // A path without its end is no path.
  InstanceHandoverRecord endless;
  std::memset(endless.path, 'A', sizeof endless.path);
  EXPECT_EQ(frame()->OnCopyData(qb::copydata{kHandoverTag, sizeof endless, &endless}), 0);
  EXPECT_TRUE(app_->OpenWindows().empty());

  // The very record refused above is now taken, which shows that the refusals came from the
  // disabled frame and the spoiled blocks, not from its contents.
  EXPECT_EQ(frame()->OnCopyData(qb::copydata{kHandoverTag, sizeof record, &record}), 0x1234567);
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[0]->Document(), false));
}

TEST_F(MainFrame, PlacementIsSavedAndRestoredOnlyWhenWhole) {
  // Three texts: nothing is applied.
  writeplacement({"10", "20", "300"}, {"0"});
  EXPECT_FALSE(frame()->RestoreWindowPlacement());
  // Four texts this time, but the second is no number, and one bad text is enough to refuse the
  // whole list.
  writeplacement({"10", "x", "300", "200"}, {"0"});
  EXPECT_FALSE(frame()->RestoreWindowPlacement());

  // Two texts of the maximised state: the normal size.
  writeplacement({"40", "30", "640", "480"}, {"1", "1"});
  ASSERT_TRUE(frame()->RestoreWindowPlacement());
  EXPECT_FALSE(frame()->widget()->isMaximized());
  EXPECT_EQ(frame()->widget()->width(), 640);
  EXPECT_EQ(frame()->widget()->height(), 480);

  // A frame moved to 100,80 at 500 x 400 starts there next time.
  frame()->movewindow(100, 80, 500, 400);
  // The order is left, top, width, height. The move alone stores them; no save is asked for here.
  const std::vector<std::string> placed{"100", "80", "500", "400"};
  EXPECT_EQ(savedlist("WindowPosInfo"), placed);
  EXPECT_EQ(savedlist("WindowMaxState"), (std::vector<std::string>{"0"}));

  // Minimised saves nothing.
  frame()->widget()->showMinimized();
  qb::desk::pumpmessages();
  // Sent by hand, so the check does not depend on the platform having delivered a size message of
  // its own.
  frame()->sendmessage(qb::kMsgSize, qb::kSizeMinimized, 0);
  EXPECT_EQ(savedlist("WindowPosInfo"), placed);
  frame()->widget()->showNormal();
  qb::desk::pumpmessages();

  // The new program has only the stored lists to go by, so the four values below prove the round
  // trip.
  stop();
  start();
  EXPECT_EQ(frame()->widget()->x(), 100);
  EXPECT_EQ(frame()->widget()->y(), 80);
  EXPECT_EQ(frame()->widget()->width(), 500);
  EXPECT_EQ(frame()->widget()->height(), 400);
  EXPECT_FALSE(frame()->widget()->isMaximized());

  // Maximising keeps the normal rectangle and notes "1".
  frame()->showwindow(qb::kShowMaximized);
  qb::desk::pumpmessages();
  frame()->sendmessage(qb::kMsgSysCommand, qb::kSysMaximize, 0);
  ASSERT_TRUE(frame()->widget()->isMaximized());
  {
    EXPECT_EQ(savedlist("WindowPosInfo"), placed);
    EXPECT_EQ(savedlist("WindowMaxState"), (std::vector<std::string>{"1"}));
  }
  // Leaves the maximised state first, so that the sizes measured below are those of a normal
  // frame.
  frame()->showwindow(qb::kShowNormal);
  qb::desk::pumpmessages();

  // A placement larger than the screen's work area is moved and shrunk
  // into it.
  const QRect area = frame()->widget()->screen()->availableGeometry();
  // With a work area 1920 wide at 0, this asks for a width of 2020 from 100, a right edge of 2120.
  // Both the width and the position have to give way.
  writeplacement({"100", "80", std::to_string(area.width() + 100), std::to_string(area.height() + 100)}, {"0"});
  ASSERT_TRUE(frame()->RestoreWindowPlacement());
  EXPECT_LE(frame()->widget()->width(), area.width());
  // The edges are sums of position and width because QRect::right() is one less than that sum.
  EXPECT_LE(frame()->widget()->x() + frame()->widget()->width(), area.x() + area.width());
}

TEST_F(MainFrame, DesignShortcutsGiveMenuTextsAndTheTableWithoutRepeats) {
  ASSERT_NE(frame()->menumodel(), nullptr);
  const uint8_t ctrlshift = qb::kAccelVirtKey | qb::kAccelControl | qb::kAccelShift;
  *frame()->GetAccelList(0) = {{ctrlshift, 'N', 26102},
                               {ctrlshift, 'N', 57601},                              // same keys
                               {qb::kAccelVirtKey | qb::kAccelAlt, 'M', 26102},      // same command
                               {qb::kAccelVirtKey, qb::kKeyPrior, 57601}};
  // Changing the list has no effect by itself here; activating the frame is what carries it into
  // the menu texts and the accelerator table.
  frame()->sendmessage(qb::kMsgActivate, 1, 0);
  const qb::menuitem* item = qb::desk::findmenuitem(frame()->menumodel()->items, 26102);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text, "(&N)新建\tCtrl+Shift+N");
  EXPECT_EQ(qb::desk::findmenuitem(frame()->menumodel()->items, 57601)->text, "(&O)打开...\tPage Up");
  // Four rows leave two, the earlier row winning. The second falls because its keys already belong
  // to 26102, the third because 26102 already has keys. The fourth is new in both, so 57601 ends
  // up with Page Up.
  ASSERT_EQ(frame()->accelerators().size(), 2u);
  EXPECT_EQ(frame()->accelerators()[0].command, 26102);
  EXPECT_EQ(frame()->accelerators()[1].key, qb::kKeyPrior);

  // Activated again with another binding: the old text goes.
  *frame()->GetAccelList(0) = {{qb::kAccelVirtKey | qb::kAccelControl, qb::kKeyF1 + 4, 57601}};
  frame()->sendmessage(qb::kMsgActivate, 1, 0);
  // 26102 is no longer in the list, so the tab and the key text after it are removed and the bare
  // label remains.
  EXPECT_EQ(qb::desk::findmenuitem(frame()->menumodel()->items, 26102)->text, "(&N)新建");
  // F1 plus 4 is F5, and the text takes the place of Page Up instead of being added to it.
  EXPECT_EQ(qb::desk::findmenuitem(frame()->menumodel()->items, 57601)->text, "(&O)打开...\tCtrl+F5");
  // A character accelerator has no text; lists beyond the twelve are none.
  EXPECT_EQ(AcceleratorText({qb::kAccelControl, 'n', 1}), "");
  EXPECT_EQ(frame()->GetAccelList(12), nullptr);
  EXPECT_NE(frame()->GetAccelList(11), nullptr);
}

// File > New asks which kind of document: the choice (-1 cancels).
static void AnswerNewKind(int kind, int* offered) {
  // The hook keeps the pointer and stays set after this function returns, so the caller's count
  // has to live until the hook is replaced or cleared.
  qb::desk::setmodalhook([kind, offered](qb::desk::Dialog& d) {
    // The cast is unchecked: set this hook only round a command whose one dialog is the list.
    auto& list = static_cast<CListBoxDialog&>(d);
    *offered = list.Count();
    if (kind < 0) return qb::kAnswerCancel;
    list.SetSelection(kind);
    d.onok();
    return qb::kAnswerOk;
  });
}

TEST_F(MainFrame, FileNewOffersADesignOrALayoutAndCancelMakesNone) {
  int offered = 0;
  AnswerNewKind(-1, &offered);
  // True says that the command was carried out, not that a document was made: it is true for a
  // cancelled choice as well.
  EXPECT_TRUE(RunFrameCommand(kCmdNewDesign));
  EXPECT_EQ(offered, 2);
  EXPECT_TRUE(app_->OpenWindows().empty());
  // The second kind: a sheet layout in a layout window, its sheet count set.
  AnswerNewKind(1, &offered);
  EXPECT_TRUE(RunFrameCommand(kCmdNewDesign));
  // Cleared as soon as the choice is made, so no later dialog is treated as the list.
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  auto* layout = dynamic_cast<CMfgDoc*>(app_->OpenWindows()[0]->Document());
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->title(), "LAYOUT1 - mfg");
  EXPECT_NE(dynamic_cast<CMfgView*>(frame()->GetActiveChildView()), nullptr);
  float sheets = 0.0f;
  EXPECT_NE(igetirealvar(layout->GetZDoc(), "LAY.NSHTS", &sheets), 0);
  EXPECT_EQ(sheets, 1.0f);
  clearmsg();
  EXPECT_TRUE(app_->CloseDocument(layout, false));
}

TEST_F(MainFrame, FileNewNotesItsUseAndOpensADesign) {
  int offered = 0;
  AnswerNewKind(0, &offered);
  EXPECT_TRUE(RunFrameCommand(kCmdNewDesign));
  qb::desk::setmodalhook(nullptr);
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  bool noted = false;
  // The trace holds everything since SetUp, so the line is searched for and not expected at a
  // fixed place. The space at its end is part of the text compared.
  for (const std::string& t : trace_) noted = noted || t == "AddRecord NEWDESIGN ";
  EXPECT_TRUE(noted);
  CKMView* view = frame()->GetActiveChildView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), app_->OpenWindows()[0]->Document());
  // The wheel over the frame goes to the active view.
  const float before = view->GetWndData()->transform.m11;
  const qb::winrect r = view->clientrect();
  // A wheel message carries screen coordinates, so the middle of the view is converted first.
  const qb::winpoint s = view->clienttoscreen({r.right / 2, r.bottom / 2});
  // The high word of wparam is the turn, 120 being one notch forward. lparam holds y in the high
  // half and x in the low; the mask keeps a negative x from running over into y.
  frame()->sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(120) << 16, (s.x & 0xFFFF) | (s.y << 16));
  // One notch enlarges by a tenth, so the ratio is compared and the scale the view began with does
  // not matter.
  EXPECT_NEAR(view->GetWndData()->transform.m11 / before, 1.1f, 1e-5);
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[0]->Document(), false));
}

TEST_F(MainFrame, PromptEscapeFromTheAcceleratorAndTheTraceText) {
  CKMDoc* doc = app_->NewDocumentFile();
  ASSERT_NE(doc, nullptr);
  CKMView* view = frame()->GetActiveChildView();
  ASSERT_NE(view, nullptr);
  PromptEdit edit;
  qb::desk::createparams p;
  p.rect = {0, 0, 50, 20};
  ASSERT_TRUE(edit.create(p));
  for (int kind : {1, 0}) {
    edit.keys.clear();
    auto* tool = new PromptTool(&edit, kind);
    view->GetToolMgr()->SetCurrentTool(tool);
    // From the accelerator (code 1): Esc to the prompt's edit.
    frame()->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyAccelerator) << 16) | kCmdPromptEscape, 0);
    // Kind 1 gets one release of Esc with a zero lparam, hence 27 and not 1027. With kind 0 the
    // edit hears nothing, although the tool still hands it out.
    EXPECT_EQ(edit.keys, kind != 0 ? std::vector<int>{27} : std::vector<int>{}) << kind;
    // From a menu: an ordinary command, the edit hears nothing.
    edit.keys.clear();
    frame()->sendmessage(qb::kMsgCommand, kCmdPromptEscape, 0);
    EXPECT_TRUE(edit.keys.empty());
    // The manager lets go of the tool before it is deleted, so it is never left holding a dead
    // pointer.
    view->GetToolMgr()->SetCurrentTool(nullptr);
    delete tool;
  }
  edit.destroywindow();

  for (bool on : {false, true}) {
    // The trace state is global to the program, which is why it is set back to 0 after the loop.
    gtrace.commands = on ? 1 : 0;
    // Asks for the item's state the way a menu does before it shows, then reads the text the frame
    // put in.
    qb::desk::CommandUI ui(kCmdTrace);
    frame()->oncmdmsg(kCmdTrace, qb::desk::kCodeUpdate, &ui);
    EXPECT_EQ(ui.text(), str(on ? 22963 : 22962));
  }
  gtrace.commands = 0;
  EXPECT_EQ(str(22963), "(&T)追踪关闭...");
  // The flag is set by hand; the message below, known by its registered name, has to clear it.
  frame()->SetPdfWriterBusy(1);
  frame()->sendmessage(qb::desk::registerwindowmessage("PDFWriter Done"), 0, 0);
  EXPECT_EQ(frame()->PdfWriterBusy(), 0);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  // With the last view gone the frame is back without a document.
  frame()->ResetIfNoView();
  EXPECT_EQ(app_->GetCurrentStageCommand(), 0);
  EXPECT_EQ(app_->GetRememberedViewKind(), -1);
}

TEST(BarPalette, UserColoursFirstThenTheSystemsAndAFailedHoverLoadGivesTheDefault) {
  const std::string hover = CQVELToolbarsHoverColor().RegistryKey();
  // Empties the user's and the system's defaults alike, since the palette falls back from the
  // first to the second and a value left in either would change the results.
  auto clear = [] {
    for (qb::RegRoot root : {qb::RegRoot::CurrentUser, qb::RegRoot::LocalMachine})
      qb::regDeleteKey(root, "Software\\Plenor\\Quorbyx\\Defaults");
  };
  clear();
  CQVELToolbarsColors system;
  system.SetList("ToolbarsColors", {"16711680"});
  // Save() answers 0 for success, whereas MarkModifiedAndSave() answers true.
  ASSERT_EQ(system.Save(kOptionSystem), 0);
  CMainFrame frame;
  // Only the system's list: it is taken.
  frame.LoadBarPalette();
  EXPECT_EQ(frame.BarBackground(0), 16711680u);
  // The user's list wins; the button face, texts that are no colour and
  // bars beyond the list keep 0.
  CQVELToolbarsColors user;
  user.SetList("ToolbarsColors", {"255", "15790320", "red", "65280", "-4"});
  ASSERT_TRUE(user.MarkModifiedAndSave());
  frame.LoadBarPalette();
  // Text by text: 255 is kept, the button face gives 0, "red" gives 0, 65280 is kept, "-4" gives
  // 0, and the sixth bar has no text at all. Nothing is filled in from the system's list.
  const uint32_t want[] = {255, 0, 0, 65280, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(frame.BarBackground(k), want[k]) << k;
  // The count is one past the last bar, and asking for it gives 0 too.
  EXPECT_EQ(frame.BarBackground(CMainFrame::kToolBarCount), 0u);

  // Nothing stored: the factory hover colour, no gradient; backgrounds of
  // 0 are handed out as the button face.
  frame.ApplyBarPalette();
  // The backgrounds are those of the last LoadBarPalette(); the hover colour is read afresh by
  // each ApplyBarPalette(), as the steps below rely on.
  EXPECT_EQ(frame.AppliedBarColours(0).background, 255u);
  EXPECT_EQ(frame.AppliedBarColours(1).background, CMainFrame::kButtonFaceColour);
  EXPECT_EQ(frame.AppliedBarColours(11).hover, 39935u);
  EXPECT_FALSE(frame.AppliedBarColours(11).gradient);
  CQVELToolbarsHoverColor stored;
  stored.SetNumber("HoverColor", 255);
  stored.SetNumber("DoGradientHover", 1);
  ASSERT_TRUE(stored.MarkModifiedAndSave());
  frame.ApplyBarPalette();
  EXPECT_EQ(frame.AppliedBarColours(5).hover, 255u);
  EXPECT_TRUE(frame.AppliedBarColours(5).gradient);
  // A damaged hover value: the default colour and no gradient.
  qb::regSetString(qb::RegRoot::CurrentUser, hover, "HoverColor", "bright");
  frame.ApplyBarPalette();
  EXPECT_EQ(frame.AppliedBarColours(5).hover, 39935u);
  // DoGradientHover is still stored as 1, but one unreadable value makes the whole load fail, so
  // the gradient is dropped with the colour.
  EXPECT_FALSE(frame.AppliedBarColours(5).gradient);
  clear();
}

TEST(PreviewSettings, OneGroupForTheProgramStoredAsTheMainWindowGoes) {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
  C3DPreviewDlgSetting& first = Get3DPreviewDlgSetting();
  EXPECT_EQ(&Get3DPreviewDlgSetting(), &first);
  EXPECT_EQ(first.GetInt("DlgVisible"), 0);
  // The rectangle is given by its edges and stored as position and size: 310 - 10 makes the width
  // 300, 220 - 20 the height 200.
  Set3DPreviewState(true, {10, 20, 310, 220});
  {
    CMainFrame frame;
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped;
    p.rect = {0, 0, 300, 200};
    ASSERT_TRUE(frame.create(p));
    // Destroying the main window is what writes the group; until then the state set above lives in
    // the shared object.
    frame.destroywindow();
  }
  // A separate object, so the values come from the store and not from the shared group that was
  // just set.
  C3DPreviewDlgSetting stored(nullptr, "");
  ASSERT_EQ(stored.Load(kOptionUser, true), 0);
  EXPECT_EQ(stored.GetInt("DlgVisible"), 1);
  EXPECT_EQ(stored.GetInt("DlgPosX"), 10);
  EXPECT_EQ(stored.GetInt("DlgPoxY"), 20);
  EXPECT_EQ(stored.GetInt("DlgSizeX"), 300);
  EXPECT_EQ(stored.GetInt("DlgSizeY"), 200);
  // The next use reads what was stored.
  EXPECT_EQ(Get3DPreviewDlgSetting().GetInt("DlgSizeY"), 200);
  EXPECT_TRUE(Save3DPreviewDlgSetting());
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
}

}  // namespace
