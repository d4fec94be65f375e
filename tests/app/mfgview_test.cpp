// Manufacturing views: exports of the layout types, the overlay numbers of
// older files, the tack table, congruent repeat and the undo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/companions.h"
#include "app/designwindow.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "app/viewselection.h"
#include "app/geommgr.h"
#include "app/stage.h"
#include "app/stagebar.h"
#include "ui/controls/linetypecombo.h"

#include <QWidget>
#include "app/docimport.h"
#include "buildpaths.h"
#include "ui/dialogs/importfiledlg.h"
#include "app/desdoc.h"
#include "app/filelocks.h"
#include "platform/base/lockfile.h"
#include "core/lang/message.h"
#include "app/kmdoc.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/sheetestimating.h"
#include "iface/expressions.h"
#include "core/model/view.h"
#include "core/model/sectionpath.h"
#include "core/model/doc.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/lang/longstr.h"
#include "core/ws/cmdlog.h"
#include "core/model/work.h"
#include "core/model/environ.h"
#include "core/geom/primitives.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"
#include "iface/items.h"
#include "tests/app/doctesthelpers.h"
#include "tests/app/layoutoverlay.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/mfglayers.h"
#include "iface/overlays.h"
#include "iface/viewsettings.h"
#include "ui/common/util/evaluation.h"
#include "platform/qt/hooks.h"
#include "platform/base/registry.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/nicks.h"
#include "platform/qt/messages.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "core/lang/msgfile.h"
#include "ui/common/listboxdlg.h"

namespace fs = std::filesystem;

namespace {

// Stands in for a layout document without running commands: RunMfgCommand notes the text in lines
// and answers true, so the code under test goes on as after a success. A test clears lines just
// before the act it looks at, because setting a layer or an element also issues commands. The
// using declaration lets the tests call ReportSaveLoadException directly.
class QuietMfgDoc : public CMfgDoc {
 public:
  using CMfgDoc::ReportSaveLoadException;
  // Puts the flag back so that the next NotifyChanged alone decides what StructureChanged answers.
  // It touches nothing else: the document's fix word and its sections stay as they are.
  void ForgetStructureChange() { structurechanged_ = false; }
  std::vector<std::string> lines;
  bool RunMfgCommand(const std::string& text) override {
    lines.push_back(text);
    return true;
  }
};

// The tack table answers 2.9 for (1, 1) and -2.9 for anything else.
// The knife check answers doubleknives, the defaults numericdefault.
class TackView : public CMfgView {
 public:
  // Commands in the order the view gave them, a failing one included, since RunPlain stores the
  // text before it looks at failing.
  std::vector<std::string> lines;
  // Stays -1 until PaintExtras runs with a current application, so a paint that did not happen
  // cannot pass for a count of 0.
  int paintwait = -1;  // the wait cursor's count while the view paints
  // Reads the count before handing over to the real drawing, at a moment when the view must
  // already have put its wait cursor up.
  void PaintExtras(CGWnd* window, qb::DeviceContext* dc) override {
    if (qb::desk::Application* app = qb::desk::currentapp()) paintwait = app->waitcursorcount();
    CMfgView::PaintExtras(window, dc);
  }
  float doubleknives = 0.0f, numericdefault = 0.0f;
  // Compared with the whole command text, so a prefix does not match. Left empty it fails no
  // command that has any text.
  std::string failing;  // the one command that fails
  // Plays the core for plain commands. A success returns 1 and writes 0 to failed; the command
  // named in failing returns 0, writes 1 and leaves the scratch variables untouched. The pointer
  // may be null. Answers travel back as the core would give them, through a real variable the
  // command names, which the view then reads from the document.
  int RunPlain(const std::string& text, int* failed) override {
    lines.push_back(text);
    if (text == failing) {
      if (failed != nullptr) *failed = 1;
      return 0;
    }
    // rfind with position 0 can match only at the start, so it serves as a starts-with test. The
    // blanks around "1 1" matter: "exe TACKVAR with 1 1 &tmpt FILE MFG" gets 2.9, while 11 and 1,
    // or 3 and 4, fall through to -2.9.
    if (text.rfind("exe TACKVAR", 0) == 0)
      isetirealvar(GetZDoc(), "&tmpt", text.find(" 1 1 ") != std::string::npos ? 2.9f : -2.9f);
    if (text.rfind("exe MFGDK", 0) == 0) isetirealvar(GetZDoc(), "&tmpk", doubleknives);
    if (text.rfind("exe NUMDEFAULT", 0) == 0) isetirealvar(GetZDoc(), "&tmpd", numericdefault);
    if (failed != nullptr) *failed = 0;
    return 1;
  }
};

// For a file version below 11500, overlay numbers from 10 up move by three and smaller ones stay:
// 9 remains 9, 10 becomes 13, 25 becomes 28. The cases sit on both sides of the limit, 11499 being
// moved and 11500 not. Entries that are no number, and the empty place between two commas, come
// through unchanged, so the list keeps its length.
TEST(MfgOverlays, OlderFilesHaveTheirOverlayNumbersMoved) {
  EXPECT_EQ(UpgradeOverlayList("2,9,10,25", 11000), "2,9,13,28");
  EXPECT_EQ(UpgradeOverlayList("2,9,10,25", 11500), "2,9,10,25");
  EXPECT_EQ(UpgradeOverlayList("1,10,12", 11499), "1,13,15");
  EXPECT_EQ(UpgradeOverlayList("", 11000), "");
  EXPECT_EQ(UpgradeOverlayList("x,,11", 11000), "x,,14");
}

// Runs a whole application with one new layout, shown by a TackView in a child window. Message
// boxes and file dialogs are answered by hooks, so no test waits for a user. Tests read the
// outcome from boxes_, dialogs_, the two lists of commands and the core's variables. Many end with
// clearmsg because the core's message code is shared by whatever runs next.
class MfgViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is kept and the box answered with OK. A test that needs another answer installs its
    // own hook, and TearDown removes whichever one is in place.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    // An untouched result counts as a cancelled dialog, so by default a command that asks for a
    // file stops there after its request has been noted.
    qb::desk::setfiledialoghook([this](const qb::desk::filedialogcall& c) {
      dialogs_.push_back(c);
      return qb::desk::filedialogresult{};
    });
    setcompaniontrace(&trace_);
    // The core's start is replaced by a function that reports success, and the version call by one
    // that does nothing. Both are in place ahead of InitInstance, and resetcorestart puts the
    // usual ones back in TearDown.
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    // Stage records, such as the remembered tool, live outside the fixture. They are reset here
    // and again in TearDown so that a tool remembered in one test does not reach the next.
    ResetStageRecords();
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    ASSERT_TRUE(doc_.OnNewDocument());
    child_ = std::make_unique<CChildFrame>(&doc_);
    // The frame needs the application's main window, and the document must be new before the view
    // is attached to it, hence the order above. The messages pumped afterwards let the window
    // finish its creation before a test looks at it.
    ASSERT_TRUE(child_->createchild(app_->MainFrame(), &view_, &doc_, "LAYOUT", qb::winrect{0, 0, 600, 400}));
    qb::desk::pumpmessages();
  }
  // Takes things down in the reverse direction: the document is closed, the view let go of it, the
  // window destroyed if it still exists, and then the application ended. The hooks and the trace
  // point into this fixture, so they have to be removed before its members are gone. clearmsg
  // comes last, to drop a code left by the closing itself.
  void TearDown() override {
    doc_.OnCloseDocument();
    view_.setdocument(nullptr);
    if (child_->exists()) child_->destroywindow();
    child_.reset();
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::pumpmessages();
    ResetStageRecords();
    clearmsg();
  }
  std::vector<std::string> boxes_, trace_;
  std::vector<qb::desk::filedialogcall> dialogs_;
  std::unique_ptr<CKMApp> app_;
  QuietMfgDoc doc_;
  TackView view_;
  std::unique_ptr<CChildFrame> child_;
};

// Some export commands are refused for a layout before a file is asked for, others get as far as
// the dialog. It also checks the stage each kind of view creates, the manufacturing one and the
// control one.
TEST_F(MfgViews, ExportsAreTheLayoutTypesAndOldDesignFormatsAreRefused) {
  EXPECT_TRUE(view_.IsManufacturingView());
  EXPECT_EQ(view_.CreateStage()->GetStageCommand(), kStageManufacturing);
  CCtlView control;
  EXPECT_EQ(control.CreateStage()->GetStageCommand(), kStageControl);
  clearmsg();
  // The refusal is told in a box and leaves no message code behind: msgok still holds, so the
  // caller does not report the same thing a second time.
  EXPECT_FALSE(view_.OnExportCommand(26895));
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"拼版不能输出为这种单设计的旧格式."}));
  EXPECT_TRUE(msgok());
  boxes_.clear();
  clearmsg();
  // Here the false comes from the hook's cancelled dialog, not from a refusal; the one recorded
  // call shows the command got that far.
  EXPECT_FALSE(view_.OnExportCommand(27721));
  ASSERT_EQ(dialogs_.size(), 1u);
  // Filter texts separate a description from its pattern by a bar. A single bar therefore means
  // one pair, and so one file type on offer.
  size_t bars = 0;
  for (char c : dialogs_[0].filter) bars += c == '|';
  EXPECT_EQ(bars, 1u) << dialogs_[0].filter;
}

// Tack values lose their fraction towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding
// would give 3 and -3, and rounding down would give -3 for the second. The rest follows the two
// repeat modes and the switch they share.
TEST_F(MfgViews, TackValuesTruncateAndRepeatModesToggle) {
  EXPECT_EQ(view_.GetTackValue(1, 1), 2);
  EXPECT_EQ(view_.GetTackValue(3, 4), -2);
  EXPECT_EQ(view_.lines.back(), "exe TACKVAR with 3 4 &tmpt FILE MFG");
  doc_.GetToolMemory().autorepeat = 0;
  doc_.GetToolMemory().repeatcount = 0;
  // Asks for a command's check mark the way the frame does, by sending the update code with a
  // CommandUI that the view fills in.
  auto checked = [&](uint32_t id) {
    qb::desk::CommandUI ui(id);
    view_.oncmdmsg(id, qb::desk::kCodeUpdate, &ui);
    return ui.check();
  };
  // The first press turns the mode on with a repeat of 2, and the same command pressed again turns
  // it off. After the third press 27757 changes the mode without passing through off, and the
  // repeat becomes 3.
  view_.oncmdmsg(27755, 0, nullptr);
  EXPECT_EQ(doc_.GetAutoRepeatCount(), 2);
  EXPECT_EQ(checked(26175), 1);
  view_.oncmdmsg(27755, 0, nullptr);
  EXPECT_EQ(doc_.GetAutoRepeatCount(), 0);
  EXPECT_EQ(checked(27755), 0);
  view_.oncmdmsg(27755, 0, nullptr);
  view_.oncmdmsg(27757, 0, nullptr);
  EXPECT_EQ(doc_.GetAutoRepeatCount(), 3);
  // Switching off keeps the mode. The repeat in force reads 0, yet repeatcount still holds 2, the
  // mode that gave 3, so switching on again can resume it.
  view_.oncmdmsg(26175, 0, nullptr);
  EXPECT_EQ(doc_.GetAutoRepeatCount(), 0);
  EXPECT_EQ(doc_.GetToolMemory().repeatcount, 2);
}

// Pure table test of MfgToolEnabled, which needs no window: each state is a layer plus facts about
// the selection, and many rows differ from a neighbour in one fact alone, which shows what the
// answer depends on.
TEST(MfgTools, AvailabilityFollowsTheLayerTheDieSawAndTheSelections) {
  // A starting state with elements selectable on the given layer. The facts a case is about are
  // set afterwards on a copy, so everything else keeps its default.
  auto on = [](int layer) {
    MfgToolState s;
    s.layer = layer;
    s.elementselection = true;
    return s;
  };
  MfgToolState rulepath = on(11);
  rulepath.ruleitems = true;
  rulepath.elements = 1;
  MfgToolState tworules = rulepath;
  tworules.elements = 2;
  MfgToolState norules = on(11);
  MfgToolState diesaw = on(3);
  diesaw.diesaw = true;
  diesaw.elements = 4;
  MfgToolState mixedrubber = on(8);
  mixedrubber.elements = 2;
  MfgToolState rubber = mixedrubber;
  rubber.allrubber = true;
  MfgToolState die = on(0), dieboard = on(0), fstrip = on(1);
  dieboard.dieboard = true;
  MfgToolState fstripboard = fstrip;
  fstripboard.dieboard = true;
  MfgToolState two32 = on(5), one32 = on(5), with39 = on(5);
  two32.elements = 2;
  two32.all32 = true;
  one32.elements = 1;
  one32.all32 = true;
  with39.elements = 3;
  with39.any39 = true;
  MfgToolState moved = on(11);
  moved.viewselection = true;
  moved.viewkind = 5;
  // Read the rows in pairs. 25765 takes exactly one rule element, so one gives 1 and two give 0.
  // 25754 on layer 0 needs the die board, and on layer 1 is refused even with it. 25856 needs the
  // whole selection to be rubber. The last row expects -1, a third answer beside enabled and
  // disabled, which a caller must not treat as true.
  const struct {
    int tool;
    MfgToolState state;
    int enabled;
  } cases[] = {
      {25765, rulepath, 1},     {25765, tworules, 0},     {25765, norules, 0},      {25762, norules, 0},
      {25762, rulepath, 1},     {25526, moved, 1},        {25526, rulepath, 0},     {25640, rulepath, 0},
      {25750, diesaw, 0},       {25636, diesaw, 0},       {25758, diesaw, 1},       {25856, mixedrubber, 0},
      {25856, rubber, 1},       {25636, mixedrubber, 1},  {25640, mixedrubber, 0},  {25754, die, 0},
      {25754, dieboard, 1},     {25754, fstripboard, 0},  {25644, fstripboard, 1},  {25638, fstrip, 1},
      {25780, two32, 0},        {25780, one32, 1},        {25780, with39, 1},       {25781, two32, 0},
      {25781, one32, 1},        {25928, dieboard, 0},     {25625, die, 0},          {25521, die, -1},
  };
  for (const auto& c : cases) {
    diesaw.diesawitems = false;
    bool checked = true;
    EXPECT_EQ(MfgToolEnabled(c.tool, c.state, &checked), c.enabled) << c.tool << " on layer " << c.state.layer;
  }
  // The same state as the 25750 row that gave 0, with die saw items added: that one fact turns the
  // answer to 1. The check pointer may be null, as it is here.
  MfgToolState withsaw = diesaw;
  withsaw.diesawitems = true;
  EXPECT_EQ(MfgToolEnabled(25750, withsaw, nullptr), 1);
  // The rubber grouping commands leave their check mark alone.
  bool checked = true;
  // The mark goes in as true and comes back false, so the call does write through the pointer for
  // this command.
  MfgToolEnabled(25857, rubber, &checked);
  EXPECT_FALSE(checked);
  MfgToolState noelements = on(5);
  noelements.elementselection = false;
  EXPECT_EQ(MfgToolEnabled(25780, noelements, nullptr), 0);
}

// Covers three things that hang on the current layer or on what the layout contains: the switch
// for rule path ends, the commands and tools a layer allows, and the recognition of a die board.
TEST_F(MfgViews, RulePathEndsTheRulePathLayerAndTheDieBoard) {
  // Sends the update code for a command and returns whether it is enabled. The check mark is
  // handed out only when a pointer is given.
  auto update = [&](uint32_t id, int* check) {
    qb::desk::CommandUI ui(id);
    view_.oncmdmsg(id, qb::desk::kCodeUpdate, &ui);
    if (check != nullptr) *check = ui.check();
    return ui.enabled();
  };
  int check = -1;
  // The switch is kept in the core's view and its starting value is not assumed. The test records
  // it, toggles once and expects the opposite, both in the core and in the check mark.
  const uint8_t before = igetplotrulepathends(view_.GetZView());
  update(27707, &check);
  EXPECT_EQ(check, before != 0 ? 1 : 0);
  view_.oncmdmsg(27707, 0, nullptr);
  EXPECT_EQ(igetplotrulepathends(view_.GetZView()) != 0, before == 0);
  update(27707, &check);
  EXPECT_EQ(check, before == 0 ? 1 : 0);
  // No user layers yet, no one-ups selected, no manual nests.
  EXPECT_FALSE(update(26177, nullptr));
  EXPECT_FALSE(update(26544, nullptr));
  EXPECT_FALSE(update(26814, nullptr));
  EXPECT_TRUE(update(26810, nullptr));
  EXPECT_TRUE(update(27855, nullptr));
  // On the rule-path layer the rubber commands go and a drawing tool gives
  // way to the null tool; a rule-path tool would stay.
  view_.SelectTool(25520);
  doc_.SetCurrentMfgLayer(11, true);
  EXPECT_FALSE(update(27855, nullptr));
  // 1 tells that the tool had to be changed for the new layer, 0 that it could stay. The second
  // call finds the null tool already chosen and so answers 0.
  EXPECT_EQ(view_.OnCurrentLayerChanged(), 1);
  EXPECT_EQ(view_.GetCurrentToolId(), 25569);
  doc_.SetCurrentMfgLayer(0, true);
  EXPECT_EQ(view_.OnCurrentLayerChanged(), 0);
  // A die board: a type-170 rectangle on ":DIE".
  EXPECT_FALSE(doc_.HasDieSize());
  zdoc_tag* core = doc_.GetZDoc();
  zitemtree* die = newtreenode();
  addsectionnode(die, "DIE", 100, core->rootsection);
  // The parent link is set by hand after addsectionnode, as wherever these tests build a section
  // of their own.
  die->header->parentnode = core->rootsection;
  // Four lines that each begin where the one before ended, closing a rectangle of 100 by 80. The
  // type code is put on each line before it is added to the section.
  const float corners[][4] = {{0, 0, 100, 0}, {100, 0, 100, 80}, {100, 80, 0, 80}, {0, 80, 0, 0}};
  for (const auto& c : corners) {
    zlineitem* line = newlinexy(c[0], c[1], c[2], c[3]);
    line->typecode = 170;
    additemnode(core, line, die, nullptr);
  }
  clearmsg();
  EXPECT_TRUE(doc_.HasDieSize());
}

// A new layout has no step to take back, so the undo command must be shown disabled.
TEST_F(MfgViews, UndoFollowsTheStepsThereAre) {
  qb::desk::CommandUI ui(57643);
  view_.oncmdmsg(57643, qb::desk::kCodeUpdate, &ui);
  EXPECT_FALSE(ui.enabled());
}

// The tools are in two lists. The first flag says a tool is in list 1, the second that it also has
// the structure fixed before it starts. In this table no tool has the second flag without the
// first; 25520, 25633 and 25862 have neither.
TEST(MfgTools, TheLayoutsToolsAndThoseThatFixItsStructure) {
  struct Case {
    int id;
    bool first, both;
  } const cases[] = {{25634, true, true},  {25636, true, false}, {25637, true, true},  {25689, true, false},
                     {25746, true, false}, {25749, true, true},  {25754, true, false}, {25758, true, true},
                     {25806, true, false}, {25826, true, false}, {25856, true, false}, {25859, true, true},
                     {25928, true, true},  {25520, false, false}, {25633, false, false}, {25862, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsMfgToolOfList(1, c.id), c.first) << c.id;
    EXPECT_EQ(IsMfgStructureTool(c.id), c.both) << c.id;
  }
}

// Tells whether the view's filter names this class. The class key is a chain of ranges, each with
// both ends included, so 20 is found in a range from 0 to 20. Without a class key the answer is
// false, even though a filter lacking a key may still let everything be drawn.
bool hasclass(zview_tag* view, int value) {
  const zselblock* b = findselblock(&view->viewfilter, SELK_CLASSES);
  for (const zselblock* r = b; r != nullptr; r = r->nextrange)
    if (value >= r->u.i.rangefrom && value <= r->u.i.rangeto) return true;
  return false;
}

// Follows the die saw through a refusal, a selection and a change of layer. What is drawn (the
// class in the filter) and what is selected (the view's die saw section) are separate, and leaving
// the layer drops the second only.
TEST_F(MfgViews, TheDieSawIsSelectedInItsLayerAndLetGoWhenTheLayerChanges) {
  // The die layer without a die saw section: refused with its name.
  view_.DieSawSelectionOn();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "截面 :DIE:DIESAW 不存在.");
  zdoc_tag* core = doc_.GetZDoc();
  zitemtree* die = newtreenode();
  addsectionnode(die, "DIE", 100, core->rootsection);
  die->header->parentnode = core->rootsection;
  zitemtree* saw = newtreenode();
  addsectionnode(saw, "DIESAW", 100, die);
  saw->header->parentnode = die;
  clearmsg();
  zview_tag* v = view_.GetZView();
  // Gives the filter a class key of 0 to 20. With the key present and 954 outside it, finding 954
  // afterwards proves that the command added it.
  appendselrange(&v->viewfilter, SELK_CLASSES, 0, 20);
  view_.DieSawSelectionOn();
  // Still the one box of the first attempt: now that the section exists, the command runs without
  // a word.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(hasclass(v, 954));
  EXPECT_EQ(findselblock(&v->viewfilter, SELK_ITEMS), nullptr) << "every section is drawn";
  EXPECT_STREQ(v->diesawsection, ":DIE:DIESAW");
  // Another layer made current with the die saw current lets it go.
  doc_.SetCurrentElement(doc_.FindDieSawElement(0));
  // The die saw has to be the current element at this moment, since the test is about what a
  // change of layer does to it. The section name is emptied while class 954 and the old range
  // remain in the filter.
  doc_.SetCurrentMfgLayer(1, true);
  EXPECT_TRUE(hasclass(v, 954)) << "the class stays drawn with the layer";
  EXPECT_TRUE(hasclass(v, 20));
  EXPECT_EQ(v->diesawsection[0], '\0');
  EXPECT_TRUE(msgok());
}

// The startup style gives the core six structure commands, numbered 0 to 5, and one of them is
// made to fail. The failure must be shown and must not keep the later ones from running.
TEST_F(MfgViews, TheStartupPlotBuildsTheSectionStructureThenStops) {
  view_.lines.clear();
  boxes_.clear();
  // A part that fails is shown with its command, and the next still runs.
  view_.failing = "exe MFGMKSECSTRUCT with 2 FILE MFG";
  clearmsg();
  EXPECT_EQ(view_.ApplyStartupPlottingStyle(), 0);
  // The failed part has already been reported in its box, so the message code is clear again when
  // the call returns.
  EXPECT_TRUE(msgok());
  clearmsg();
  view_.failing.clear();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find(": exe MFGMKSECSTRUCT with 2 FILE MFG"), std::string::npos) << boxes_[0];
  std::vector<std::string> structure;
  for (const std::string& line : view_.lines)
    if (line.find("MFGMKSECSTRUCT") != std::string::npos) structure.push_back(line);
  // The failed command, number 2, is counted too because the view stores a command before failing
  // it. Fewer than six would mean that the run broke off there.
  ASSERT_EQ(structure.size(), 6u);
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(structure[static_cast<size_t>(k)], "exe MFGMKSECSTRUCT with " + std::to_string(k) + " FILE MFG");
  EXPECT_FLOAT_EQ(view_.GetZView()->mfgplotvalues[0], 38.1f);
  EXPECT_FLOAT_EQ(view_.GetZView()->mfgplotvalues[1], 0.218f);
}

// SetSheetSize takes values in the user's unit and stores them divided by the document's unit
// factor, so 700 is kept as 700 / unit. The six numbers all differ, so two swapped margins would
// show up. An empty text returned means that nothing was refused.
TEST_F(MfgViews, TheSheetIsSetInTheLayoutsUnits) {
  EXPECT_EQ(view_.SetSheetSize(700, 500, 10, 12, 20, 22), "");
  zdoc_tag* core = doc_.GetZDoc();
  const float unit = doc_.GetUnitFactor();
  const std::pair<const char*, float> want[] = {{"LAY.SHT1.SIZEX", 700}, {"LAY.SHT1.SIZEY", 500},
                                                {"LAY.SHT1.LEFT", 10},   {"LAY.SHT1.RIGHT", 12},
                                                {"LAY.SHT1.TOP", 20},    {"LAY.SHT1.BOTTOM", 22}};
  for (const auto& [name, value] : want) {
    // Starts at -1, which is none of the wanted values, so a read that leaves it untouched cannot
    // pass.
    float got = -1;
    ASSERT_NE(igetirealvar(core, name, &got), 0) << name;
    EXPECT_FLOAT_EQ(got, value / unit) << name;
  }
  clearmsg();
}

// A layout's plot text: the view's selection and display, then its top
// section.
TEST_F(MfgViews, ThePlotTextOfALayoutEndsAtItsTopSection) {
  zplotoptions& shown = view_.GetZView()->plot.options;
  // The options belong to the view's plot settings and are changed through a reference, so a copy
  // is kept and put back at the end.
  const zplotoptions kept = shown;
  shown.arrows = 1;
  const std::string text = view_.GetSelectionDataText();
  ASSERT_GE(text.size(), 10u);
  // The ten characters are the length of the closing text, which has the section keyword, its
  // colon and a blank, with no section name after them.
  EXPECT_EQ(text.substr(text.size() - 10), " DN SEC : ") << text;
  EXPECT_EQ(text.find("BRI"), std::string::npos) << text;
  shown = kept;
  clearmsg();
}

// Choosing a tool that is in both lists repairs the layout on the way, while a tool of the first
// list alone starts at once. The fix word and the status text reveal which of the two happened.
TEST_F(MfgViews, StructureToolsFixTheLayoutFirst) {
  CMainFrame* frame = app_->MainFrame();
  ASSERT_NE(frame, nullptr);
  // The rest has meaning only if a repair is due, and a new layout starts out that way.
  ASSERT_TRUE(doc_.StructureChanged());
  // A tool of one list only starts without it.
  frame->setpanetext(0, "");
  clearmsg();
  view_.SelectTool(25636);
  EXPECT_TRUE(msgok());
  // The pane was emptied just before, so its staying empty shows that no repair was announced.
  EXPECT_EQ(frame->panetext(0), "");
  // On the lower stripping board the boards are repaired as one step.
  doc_.SetCurrentMfgLayer(1, true);
  view_.SelectTool(25637);
  EXPECT_EQ(doc_.FixWord(), 0) << "the lower board's repair clears the fix word";
  // The repair opens an undo step of its own and must close it; a step left open would swallow
  // whatever the user does next.
  EXPECT_EQ(doc_.GetZDoc()->undo.stepopen, 0);
  // The same repair again, called directly. The fix word is set by hand to show it being cleared,
  // and StructureChanged remains true afterwards: the call does not take that mark away.
  doc_.SetFixWord(1);
  clearmsg();
  doc_.FixWorkspaceStructure();
  EXPECT_TRUE(msgok()) << "the repair ends normally";
  EXPECT_TRUE(doc_.StructureChanged());
  EXPECT_EQ(frame->panetext(0), "安排工作空间结构...");
  EXPECT_EQ(doc_.FixWord(), 0);
  // A layout with its structure in order does nothing.
  CCtlDoc control;
  control.FixWorkspaceStructure();
  EXPECT_TRUE(msgok());
}

// A layout's tool manager that makes a plain tool for every id.
struct AnyToolMgr : CMfgToolMgr {
  using CMfgToolMgr::CMfgToolMgr;
  // The null tool still comes from the real manager. Any other id gets a bare CTool that carries
  // the id and nothing more, so a test can choose a tool by number without the dialogs or
  // selections the real one might need.
  std::unique_ptr<CTool> CreateTool(int id) override {
    return id == kToolNull ? CMfgToolMgr::CreateTool(id) : std::make_unique<CTool>(id);
  }
};

// NotifyChanged looks at the tool in use to decide whether the structure has to be fixed later.
// 25636 and 25637 leave the mark off, while 25526 and the null tool set it.
TEST_F(MfgViews, ChangesByToolsOtherThanTheLayoutsMarkItsStructure) {
  view_.SetToolMgr(std::make_unique<AnyToolMgr>(&view_));
  // The first list's tools (both lists included) change the layout as it
  // is meant to be; any other tool, or none, leaves it to be fixed.
  const struct {
    int tool;
    bool marked;
  } cases[] = {{25636, false}, {25637, false}, {25526, true}, {kToolNull, true}};
  for (const auto& c : cases) {
    doc_.ForgetStructureChange();
    view_.SelectTool(c.tool);
    ASSERT_EQ(view_.GetCurrentToolId(), c.tool);
    // Cleared a second time because choosing the tool may itself touch the mark; from here on only
    // NotifyChanged can set it.
    doc_.ForgetStructureChange();
    doc_.NotifyChanged(nullptr);
    EXPECT_EQ(doc_.StructureChanged(), c.marked) << c.tool;
  }
  clearmsg();
}

// Command 26061 goes through the frame to the active view and takes the current tool from there.
// For a structure tool that path includes the repair, just as choosing the tool does.
TEST_F(MfgViews, TheKeypadTakesTheToolAsTheViewHandsItOut) {
  view_.SetToolMgr(std::make_unique<AnyToolMgr>(&view_));
  CMainFrame* frame = app_->MainFrame();
  // The frame command acts on the active view, so the test would say nothing if another one were
  // active.
  ASSERT_EQ(GetActiveKMView(), &view_);
  doc_.SetCurrentMfgLayer(1, true);
  // A tool of both lists has the structure fixed on the way; one of the
  // first list only does not.
  const struct {
    int tool;
    bool fixed;
  } cases[] = {{25637, true}, {25636, false}};
  for (const auto& c : cases) {
    view_.SelectTool(c.tool);
    ASSERT_EQ(view_.GetCurrentToolId(), c.tool);
    // Choosing 25637 has already run the repair once. The mark, the fix word and the pane are set
    // up again so that what is read below comes from the frame command alone.
    doc_.MarkStructureChanged();
    doc_.SetFixWord(1);
    frame->setpanetext(0, "");
    EXPECT_TRUE(RunFrameCommand(26061));
    EXPECT_EQ(doc_.FixWord(), c.fixed ? 0 : 1) << c.tool;
    EXPECT_EQ(frame->panetext(0), c.fixed ? "安排工作空间结构..." : "") << c.tool;
  }
  clearmsg();
}

// Checks both edges of the range: 25646 to 25649 are given up on saving, while 25645, 25650 and an
// unrelated tool stay selected.
TEST_F(MfgViews, SavingGivesUpOnlyTheToolsOfTheLayoutControls) {
  view_.SetToolMgr(std::make_unique<AnyToolMgr>(&view_));
  CStage* stage = view_.GetStage();
  ASSERT_NE(stage, nullptr);
  // Taken from the stage instead of written as a number, so the test holds whichever tool the
  // stage names as its own.
  const int fallback = stage->GetDefaultTool();
  // The four tools the layout's controls start are left for the stage's
  // own tool; their neighbours and anything else stay.
  const struct {
    int tool;
    int after;
  } cases[] = {{25645, 25645}, {25646, fallback}, {25647, fallback}, {25648, fallback},
               {25649, fallback}, {25650, 25650}, {25526, 25526}};
  for (const auto& c : cases) {
    view_.SelectTool(c.tool);
    ASSERT_EQ(view_.GetCurrentToolId(), c.tool);
    view_.ReselectToolFromControls();
    EXPECT_EQ(view_.GetCurrentToolId(), c.after) << c.tool;
  }
  clearmsg();
}

// The remembered tool belongs to the stage record, not to the document, so closing has to reset it
// or the next layout would start with it. TearDown closes the same document once more, which
// closing must therefore bear.
TEST_F(MfgViews, ClosingTheLayoutForgetsTheRememberedTool) {
  MfgStageRecord().rememberedtool = 25636;
  doc_.OnCloseDocument();
  EXPECT_EQ(MfgStageRecord().rememberedtool, kToolNull);
}

// While a layout is open it can hold a temporary section named FHTMP. Saving takes it out, writes
// the file and hangs it back in the same place. The test builds such a section, saves, reads the
// file into a second document and then looks at the first one again.
TEST_F(MfgViews, ASavedLayoutLeavesOutItsTemporarySectionAndOpensInItsFolder) {
  const fs::path dir = fs::path(::testing::TempDir()) / "mfgfhtmp";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "SHEET.MFG";
  zdoc_tag* z = doc_.GetZDoc();
  // The temporary section hangs below the view's work node or, when the view has none, below the
  // document's. Remembering that node lets the test check the place it returns to.
  zitemtree* holder = view_.GetZView()->workenv.node != nullptr ? view_.GetZView()->workenv.node : z->workenv.node;
  ASSERT_NE(holder, nullptr);
  zitemtree* temporary = newnamedtreenode("FHTMP");
  // The section is numbered 31000 and the line added below it 31001, so the line can be looked up
  // by number after the save.
  temporary->firstnum = temporary->lastnum = 31000;
  ijointree_impl(temporary, holder);
  zlineitem* line = newlinexy(0, 0, 5, 0);
  line->itemnum = 31001;
  additemnode(z, line, temporary, nullptr);
  ASSERT_EQ(isetitextvar(z, "LAY.UNIT$", "M"), 1);
  doc_.SetPathName(file.string(), false);
  doc_.UpdateTitle(0, std::string());
  clearmsg();
  ASSERT_TRUE(doc_.FileSave());
  ASSERT_TRUE(fs::exists(file));
  // Read back, the layout has no temporary section.
  const fs::path cwd = fs::current_path();
  {
    QuietMfgDoc reread;
    // A failed opening must leave the current folder alone, which the next line checks.
    EXPECT_FALSE(reread.OnOpenDocument((dir / "gone" / "SHEET.MFG").string())) << "a folder that is not there";
    EXPECT_EQ(fs::current_path(), cwd);
    // The result is kept and asserted only after the folder is back. An assertion placed here
    // could leave the test program in a folder that is removed later.
    const bool opened = reread.OnOpenDocument(file.string());
    // The layout's folder became the current one.
    EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(dir));
    fs::current_path(cwd);
    ASSERT_TRUE(opened);
    zenviron env{};
    // False means that there was no temporary section to delete in the document read back, so none
    // had been written to the file.
    EXPECT_FALSE(ideletefhtmp(reread.GetZDoc(), nullptr, &env));
    reread.OnCloseDocument();
  }
  // The open layout has it again where it was, with its item.
  zenviron env{};
  // Takes the section out of the tree and reports through env.node where it hung. The same pointer
  // must come back: saving moves the section aside and does not rebuild it.
  zitemtree* back = itakeoutfhtmp(z, view_.GetZView(), &env);
  ASSERT_EQ(back, temporary);
  EXPECT_EQ(env.node, holder);
  zitemtree* item = nullptr;
  finditembynum(back, 31001, &item);
  EXPECT_NE(item, nullptr);
  // Once taken out, the section belongs to no tree, so closing the document would not free it.
  ideletetree_impl(&back);
  fs::remove_all(dir);
  clearmsg();
}

// Save As of an open layout: the new file written without the temporary
// section, the name, title, recent files and lock moving with it; a write
// that fails changes nothing; a file held elsewhere is refused.
TEST_F(MfgViews, SaveAsMovesTheLayoutToItsNewFile) {
  const fs::path dir = doctest_helpers::freshoutputfolder("mfg-saveas");
  const fs::path old = dir / "OLD.MFG", renamed = dir / "NEW.MFG";
  zdoc_tag* z = doc_.GetZDoc();
  zitemtree* holder = view_.GetZView()->workenv.node != nullptr ? view_.GetZView()->workenv.node : z->workenv.node;
  ASSERT_NE(holder, nullptr);
  zitemtree* temporary = newnamedtreenode("FHTMP");
  temporary->firstnum = temporary->lastnum = 31000;
  ijointree_impl(temporary, holder);
  ASSERT_EQ(isetitextvar(z, "LAY.UNIT$", "M"), 1);
  // Creates the database record's variables so that the revision date can be given a known old
  // value. A save under a new name is expected to replace it, and a failed one to leave it.
  iIDBInitVars(z, 0);
  ASSERT_NE(isetitextvar(z, "DBREC.RVDAT$", "1999-12-31"), 0);
  doc_.SetPathName(old.string(), false);
  doc_.UpdateTitle(0, std::string());
  ASSERT_TRUE(doc_.FileSave());
  std::string error;
  ASSERT_TRUE(doc_.CreateLock(old.string(), &error)) << error;
  // The old file's bytes and the title are kept for comparison, and the document is marked
  // modified so that it is visible which attempt clears the mark.
  const std::string oldbytes = doctest_helpers::readall(old);
  const std::string oldtitle = doc_.title();
  doc_.setmodified(true);
  auto date = [z] {
    char text[4097] = {};
    igetitextvar(z, "DBREC.RVDAT$", text);
    return std::string(text);
  };
  // Takes the temporary section out and hangs it straight back, so it can be called after every
  // attempt. It answers true only if the section is the very same node and hung below the same
  // holder.
  auto temporaryback = [&] {
    zenviron env{};
    zitemtree* back = itakeoutfhtmp(z, view_.GetZView(), &env);
    if (back == nullptr) return false;
    ijointree_impl(back, env.node);
    return back == temporary && env.node == holder;
  };

  // No such folder: nothing moves, and the user is told.
  boxes_.clear();
  // The write fails since the folder does not exist. Path, title, modified mark, lock, old bytes
  // and date must all be as before, so the document takes on the new name only after the file has
  // been written.
  EXPECT_FALSE(doc_.FileSaveAs((dir / "missing" / "NEW.MFG").string()));
  EXPECT_FALSE(boxes_.empty()) << "a failed write says so";
  EXPECT_EQ(doc_.pathname(), old.string());
  EXPECT_EQ(doc_.title(), oldtitle);
  EXPECT_TRUE(doc_.modified());
  EXPECT_TRUE(doc_.HoldsLock());
  EXPECT_TRUE(fs::exists(old.string() + ".alck"));
  EXPECT_EQ(doctest_helpers::readall(old), oldbytes);
  EXPECT_EQ(date(), "1999-12-31");
  EXPECT_TRUE(temporaryback());
  // A file whose name holds ".saving-" would be the remains of an unfinished write; none may be
  // left in the folder.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos) << entry.path();

  // Written: the layout takes the new name and the new file's lock.
  boxes_.clear();
  clearmsg();
  ASSERT_TRUE(doc_.FileSaveAs(renamed.string())) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_EQ(doctest_helpers::readall(old), oldbytes) << "the old file is left as it was";
  EXPECT_EQ(doc_.pathname(), renamed.string());
  EXPECT_EQ(doc_.title(), "NEW - mfg " + dir.string() + "/");
  EXPECT_EQ(doc_.GetFileType(), kFileTypeNative);
  EXPECT_FALSE(doc_.modified());
  ASSERT_FALSE(app_->RecentFiles().empty());
  EXPECT_EQ(app_->RecentFiles()[0], renamed.string());
  // The lock file follows the document: the one beside the old name is gone and one beside the new
  // name exists, while the document goes on holding a lock.
  EXPECT_FALSE(fs::exists(old.string() + ".alck"));
  EXPECT_TRUE(fs::exists(renamed.string() + ".alck"));
  EXPECT_TRUE(doc_.HoldsLock());
  EXPECT_NE(date(), "1999-12-31") << "a layout under a new name is a new revision";
  // Ten characters is the length of a date with a four-figure year and two dashes. The day itself
  // depends on when the test runs, so its value is not compared.
  EXPECT_EQ(date().size(), 10u);
  EXPECT_TRUE(temporaryback());
  EXPECT_EQ(doc_.GetCoreKind(), kKindManufacturing);
  {
    QuietMfgDoc reread;
    const fs::path cwd = fs::current_path();
    const bool opened = reread.OnOpenDocument(renamed.string());
    // The folder is put back before the assertion, as opening has made the layout's folder the
    // current one.
    fs::current_path(cwd);
    ASSERT_TRUE(opened);
    zenviron env{};
    EXPECT_FALSE(ideletefhtmp(reread.GetZDoc(), nullptr, &env)) << "the temporary section stays out of the file";
    // A variable of the layout is found in the file, so leaving out the temporary section has not
    // cost the file its other contents.
    EXPECT_NE(icheckvarexists(reread.GetZDoc(), "LAY.UNIT$"), 0);
    reread.OnCloseDocument();
  }

  // Onto a file another running program holds: refused with the dialog.
  const fs::path held = dir / "HELD.MFG";
  std::ofstream(held) << "theirs";
  qb::heldlock elsewhere;
  // The lock record names a different instance, which makes the file count as held by another
  // running program, although the lock is taken in this process.
  ASSERT_TRUE(elsewhere.take(held.string(), qb::lockrecord{"Bo", 1700000000, "{ANOTHER-INSTANCE}"}, &error));
  std::vector<uint32_t> modal;
  // Notes which dialog was shown and answers OK. Even so the save is refused: the dialog tells the
  // user, and its answer does not let the file be overwritten.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) { return modal.push_back(d.templateid()), qb::kAnswerOk; });
  EXPECT_FALSE(doc_.FileSaveAs(held.string()));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(modal, std::vector<uint32_t>{27889u});
  EXPECT_EQ(doctest_helpers::readall(held), "theirs");
  EXPECT_EQ(doc_.pathname(), renamed.string());
  EXPECT_TRUE(temporaryback());
  doc_.ReleaseLock();
  clearmsg();
}

// Without a path FileSaveAs asks for one, and the dialog's proposal comes from the document's own
// name. With the option on, "sheet" is proposed as "SHEET"; the document itself keeps its lower
// case name, as the dialog is cancelled.
TEST_F(MfgViews, SaveAsProposesTheLayoutsNameUpperCasedWhenAsked) {
  const fs::path dir = fs::path(::testing::TempDir()) / "mfgsaveas";
  fs::create_directories(dir);
  doc_.SetPathName((dir / "sheet.MFG").string(), false);
  doc_.UpdateTitle(0, std::string());
  const struct {
    int upper;
    std::string proposed;
  } cases[] = {{0, "sheet"}, {1, "SHEET"}};
  for (const auto& c : cases) {
    app_->SetUpperCaseFileNames(c.upper);
    dialogs_.clear();
    clearmsg();
    // The dialog is cancelled: nothing more happens.
    EXPECT_FALSE(doc_.FileSaveAs(std::string()));
    ASSERT_EQ(dialogs_.size(), 1u);
    // A false open flag marks the save form of the file dialog.
    EXPECT_FALSE(dialogs_[0].open);
    EXPECT_EQ(fs::path(dialogs_[0].filename).stem().string(), c.proposed);
    EXPECT_TRUE(msgok());
  }
  app_->SetUpperCaseFileNames(0);
  fs::remove_all(dir);
}

// The properties command is refused on a layout with a box, whereas a change of selection, which
// also reaches the stage bar, has to pass in silence. A box on each selection change would make
// the layout unusable.
TEST_F(MfgViews, PropertiesAndTheStageBarDoNotFollowTheLayoutsSelection) {
  CMainFrame* frame = app_->MainFrame();
  ASSERT_NE(frame, nullptr);
  frame->setpanetext(0, "");
  clearmsg();
  view_.oncmdmsg(26065, 0, nullptr);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"拼版视图中不能使用此命令."}));
  EXPECT_TRUE(msgok());
  EXPECT_EQ(frame->panetext(0), "") << "the design view's properties are not shown";
  boxes_.clear();
  view_.SyncStageBar();
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(boxes_.empty()) << "a selection change says nothing";
  clearmsg();
}

// Parts that find a rubber element wherever they are asked and record
// what the view does with them.
class RubberParts : public CMfgViewParts {
 public:
  // The log belongs to the test and is only borrowed. Parts made with it must not be used after
  // the test ends, which is why the maker is set back to nullptr there.
  explicit RubberParts(std::vector<std::string>* log) : log_(log) {}
  // The comma writes the entry first and then yields the result, here true for a rubber element
  // found.
  bool PickRubberElement(const CCoord&, float) override { return log_->push_back("rubber"), true; }
  void RefreshElements() override { log_->push_back("refresh"); }
  // Returns 0, nothing picked, so the view's handling ends after the entry.
  int PickElements(const CCoord&, float, int, int, int, CKMPlotHint*) override { return log_->push_back("pick"), 0; }

 private:
  std::vector<std::string>* log_;
};

// Picking asks for a rubber element first. If one is found the elements are redrawn and the pick
// is over, so no "pick" entry follows. With the rubber layer locked that question is left out and
// the ordinary pick runs instead.
TEST_F(MfgViews, APickOnRubberRedrawsTheElementsThenStops) {
  std::vector<std::string> log;
  // The maker is shared by the whole program, not kept per view, and it has to be in place before
  // the view first needs its parts.
  SetMfgViewPartsMaker([&log](CMfgView*) { return std::make_unique<RubberParts>(&log); });
  doc_.SetCurrentMfgLayer(0, true);
  clearmsg();
  EXPECT_TRUE(view_.PickAndDelete(&view_, 10, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"rubber", "refresh"}));
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(view_.LastPointValid());
  // A locked rubber layer is not asked; the elements are picked instead.
  // Locks are kept for as many layers as the layout counts.
  if (icheckvarexists(doc_.GetZDoc(), "ZNOL") == 0) idefinevariable(doc_.GetZDoc(), "ZNOL");
  ASSERT_EQ(isetirealvar(doc_.GetZDoc(), "ZNOL", 22.0f), 1);
  uint8_t locked[120] = {};
  ASSERT_GE(igetlockedlayers(doc_.GetZDoc(), locked), 7);
  // Only the flag of layer 7 is changed; the others go back as they were read. The parts would
  // still report rubber if asked, so the missing "rubber" entry shows that they were not.
  locked[7] = 1;
  isetlockedlayers(doc_.GetZDoc(), locked);
  log.clear();
  clearmsg();
  view_.PickAndDelete(&view_, 10, 10);
  EXPECT_EQ(log, std::vector<std::string>{"pick"});
  EXPECT_EQ(app_->MainFrame()->panetext(0), doc_.GetLayerDisplayName(7) + " 层锁着.");
  SetMfgViewPartsMaker(nullptr);
  clearmsg();
}

}  // namespace

namespace {

// The first number is the designs chosen, the second those already in the layout, and together
// they may reach 99. So 1 with 98 passes, 2 with 98 is refused naming a total of 100, and 1 with
// 99 is refused as well. A choice of 100 exceeds the limit alone and gets a text of its own.
TEST(OneUps, SelectionLimitsAndNames) {
  EXPECT_EQ(OneUpSelectionRefusal(1, 98), "");
  const std::string two = OneUpSelectionRefusal(2, 98);
  EXPECT_NE(two.find("总计:  100 设计"), std::string::npos) << two;
  EXPECT_NE(OneUpSelectionRefusal(1, 99), "");
  EXPECT_EQ(OneUpSelectionRefusal(100, 0), "选区含有大于99个设计.\n每个生产文件限制99个设计.");
  // Names that end in .qrd or .MFG are kept as written, while another ending is replaced. The dot
  // in the folder "/a.b" and the leading dot of ".hidden" do not count as an ending. Note that a
  // bare "BOX" stays bare while a bare "SHEET" receives one.
  const struct {
    const char *in, *out;
  } names[] = {{"BOX.qrd", "BOX.qrd"}, {"SHEET.MFG", "SHEET.MFG"}, {"BOX.DWG", "BOX.QRD"}, {"SHEET", "SHEET.QRD"},
               {"BOX", "BOX"},         {"/a.b/CARTON", "/a.b/CARTON.QRD"}, {".hidden", ".hidden.QRD"}};
  for (const auto& n : names) EXPECT_EQ(NormaliseOneUpName(n.in), n.out) << n.in;
}

// Goes through the reasons AddOneUp can answer 0 in one layout: a name needing a change, no design
// to place, a full layout and a path already recorded. The box count is carried along, so an
// unexpected message at any stage breaks the checks after it.
TEST_F(MfgViews, FullLayoutsAndRecordedPathsAreRefused) {
  zdoc_tag* doc = doc_.GetZDoc();
  // A one-up that would be renamed stops before anything is recorded, and
  // the layout keeps its own title.
  const std::string title = doc_.title();
  clearmsg();
  EXPECT_EQ(view_.AddOneUp("/d/BOX.DWG", "BOX.DWG", nullptr, false), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], std::string(qb::res::string(32610)));
  EXPECT_EQ(doc_.title(), title);
  EXPECT_EQ(view_.OneUpCount(), 0);
  boxes_.clear();
  // A design neither opened nor read into the layout adds nothing.
  clearmsg();
  EXPECT_EQ(view_.AddOneUp("/d/BOX.QRD", "BOX.QRD", nullptr, false), 0);
  EXPECT_EQ(view_.OneUpCount(), 0);
  EXPECT_TRUE(boxes_.empty());
  // Sets the six characters of the core's message code to blanks, its clear state, so that a
  // failure of the next call can be told by the code it leaves.
  std::memcpy(gwork->messagecode, "      ", 6);
  // Only the count is set; the 99 records themselves are not made. That is enough, since the limit
  // is judged by the count.
  ASSERT_NE(isetirealvar(doc, "LAY.N1UPS", 99.0f), 0) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(view_.OneUpCount(), 99);
  EXPECT_EQ(view_.AddOneUp("/d/BOX.QRD", "BOX.QRD", nullptr, false), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "不能添加单模, 每个拼版限制99个单模.");
  isetirealvar(doc, "LAY.N1UPS", 1.0f);
  // A name ending in a dot defines the record, and the names behind the dot are its entries. The
  // full path goes into ONAME$, which is what a later addition is compared with.
  idefinevariable(doc, "LAY.FIL1.");
  isetitextvar(doc, "LAY.FIL1.ONAME$", "/d/BOX.QRD");
  clearmsg();
  EXPECT_EQ(view_.AddOneUp("/d/BOX.QRD", "BOX.QRD", nullptr, false), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "本设计已包括在拼版中.");
  // The same name from another folder goes on to the embedding, which has
  // no design to place.
  clearmsg();
  // The comparison takes in the folder: /e/BOX.QRD is not the recorded /d/BOX.QRD and so passes
  // the duplicate check. It then returns 0 without a box, since no design was handed over.
  EXPECT_EQ(view_.AddOneUp("/e/BOX.QRD", "BOX.QRD", nullptr, false), 0);
  EXPECT_EQ(view_.OneUpCount(), 1);
  EXPECT_EQ(boxes_.size(), 2u);
  // A name that has to be renamed first is refused in words, not by a
  // bare code, and no record is added.
  clearmsg();
  EXPECT_EQ(view_.AddOneUp("/d/BOX.DWG", "BOX.DWG", nullptr, false), 0);
  EXPECT_EQ(view_.OneUpCount(), 1);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2], "拼版视图中不能使用此命令.");
  EXPECT_TRUE(msgok());
  std::memcpy(gwork->messagecode, "      ", 6);
  // Taking the last of three out drops record 3 and keeps the others.
  isetirealvar(doc, "LAY.N1UPS", 3.0f);
  // Adds records 2 and 3 beside record 1, with "/d/2.QRD" and "/d/3.QRD" as their paths, to match
  // the count of three set just before.
  for (int k = 2; k <= 3; ++k) {
    const std::string r = "LAY.FIL" + std::to_string(k) + ".";
    idefinevariable(doc, r.c_str());
    isetitextvar(doc, (r + "ONAME$").c_str(), ("/d/" + std::to_string(k) + ".QRD").c_str());
  }
  // The count falls to 2, the third record disappears, and records 1 and 2 must still show their
  // own paths, so nothing was shifted over them.
  view_.RemoveOneUp("3.QRD", 3, nullptr);
  EXPECT_EQ(view_.OneUpCount(), 2);
  EXPECT_EQ(icheckvarexists(doc, "LAY.FIL3.ONAME$"), 0);
  char text[4097] = {};
  ASSERT_NE(igetitextvar(doc, "LAY.FIL2.ONAME$", text), 0);
  EXPECT_STREQ(text, "/d/2.QRD");
  ASSERT_NE(igetitextvar(doc, "LAY.FIL1.ONAME$", text), 0);
  EXPECT_STREQ(text, "/d/BOX.QRD");
  std::memcpy(gwork->messagecode, "      ", 6);
}

}  // namespace

namespace {

// Embeds every design with a count of 2; every later one-up conflicts.
template <class Base>
class ConflictingView : public Base {
 public:
  // A count of 2 lets AddOneUp go on as after a successful embedding, although no design is read
  // or placed.
  int EmbedOneUp(const std::string&, const std::string&, CKMDoc*, bool, bool) override { return 2; }
  bool CounterSubtypeConflict(const std::string&) override { return true; }
  // Counts how often the layout takes over a one-up's board. The first one-up of an empty layout
  // does this once.
  void AdoptOneUpBoard(const std::string&) override { ++adopted; }
  int adopted = 0;
};

class ConflictViews : public MfgViews {
 protected:
  // Shows the given view in a second window on the fixture's document, adds two one-ups and
  // returns how many are listed. With the conflict reported for the second, the result tells
  // whether this kind of view takes it back.
  template <class View>
  int added(View& view) {
    auto child = std::make_unique<CChildFrame>(&doc_);
    EXPECT_TRUE(child->createchild(app_->MainFrame(), &view, &doc_, "L", qb::winrect{0, 0, 300, 200}));
    qb::desk::pumpmessages();
    std::memcpy(gwork->messagecode, "      ", 6);
    // Both kinds of view work on the same document, so the count left by the run before is set
    // back to none.
    isetirealvar(doc_.GetZDoc(), "LAY.N1UPS", 0.0f);
    EXPECT_EQ(view.AddOneUp("/d/ONE.QRD", "ONE.QRD", nullptr, false), 2);
    EXPECT_EQ(view.adopted, 1);
    view.AddOneUp("/d/TWO.QRD", "TWO.QRD", nullptr, false);
    const int n = view.OneUpCount();
    // The view is a local of the test while the document lives on in the fixture. It is detached
    // and its window destroyed here so that neither keeps a pointer to a view that is gone.
    view.setdocument(nullptr);
    child->destroywindow();
    qb::desk::pumpmessages();
    return n;
  }
};

// Both views get the same conflict. The manufacturing layout keeps the one-up and lists 2, while
// the control layout takes the second one out again and lists 1.
TEST_F(ConflictViews, ACounterConflictUndoesTheOneUpOnlyInAControlLayout) {
  ConflictingView<CMfgView> mfg;
  EXPECT_EQ(added(mfg), 2);
  ConflictingView<CCtlView> control;
  EXPECT_EQ(added(control), 1);
  std::memcpy(gwork->messagecode, "      ", 6);
}


}  // namespace

namespace {

// Follows Add One-ups up to its refusals: too many at once, too many with those present, and a
// locked design layer. In between it checks that the dialog's file type choice is kept apart from
// that of the open dialog.
TEST_F(MfgViews, AddOneUpsRefusesAChoiceThatPassesTheLimit) {
  std::vector<std::string> chosen;
  for (int k = 0; k < 100; ++k) chosen.push_back("/d/D" + std::to_string(k) + ".QRD");
  // Holds the list by reference, so a later change to chosen reaches the next dialog without a new
  // hook.
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    dialogs_.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = chosen;
    return r;
  });
  view_.oncmdmsg(26543, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], OneUpSelectionRefusal(100, 0));
  EXPECT_EQ(dialogs_.back().title, "添加单模");
  // It starts at the design formats whatever the open dialog chose last,
  // and leaves that choice alone.
  {
    std::string path;
    int type = 0;
    PromptFileCall open;
    open.codes = {15, 3, 16, 20};
    qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
      dialogs_.push_back(c);
      qb::desk::filedialogresult r;
      r.ok = true;
      r.paths = {"/d/A.QRD"};
      r.filterindex = 3;
      return r;
    });
    // Asked twice on purpose. The first answer, type 3, is remembered, and the second request
    // shows that it is proposed again.
    ASSERT_TRUE(app_->PromptFileName(&path, &type, open, nullptr));
    ASSERT_TRUE(app_->PromptFileName(&path, &type, open, nullptr));
    EXPECT_EQ(dialogs_.back().filterindex, 3);
  }
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    dialogs_.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = chosen;
    r.filterindex = 2;
    return r;
  });
  view_.oncmdmsg(26543, 0, nullptr);
  // The command proposes its first type, neither the 3 remembered by the open dialog nor the 2
  // this dialog was answered with.
  EXPECT_EQ(dialogs_.back().filterindex, 1);
  EXPECT_EQ(boxes_.size(), 2u);
  // Removes the box of the second refusal, so the checks below can go on counting from one.
  boxes_.pop_back();
  {
    std::string path;
    int type = 0;
    PromptFileCall open;
    open.codes = {15, 3, 16, 20};
    ASSERT_TRUE(app_->PromptFileName(&path, &type, open, nullptr));
    // The open dialog still proposes 3: the type 2 chosen in Add One-ups in between was not stored
    // for it.
    EXPECT_EQ(dialogs_.back().filterindex, 3);
  }
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    dialogs_.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = chosen;
    return r;
  });
  // Two more for a layout of 98.
  isetirealvar(doc_.GetZDoc(), "LAY.N1UPS", 98.0f);
  // Two designs beside 98 make 100. The refusal has to name that total, and the count stays at 98
  // because none of the choice is taken, not even the one that would fit.
  chosen.resize(2);
  view_.oncmdmsg(26543, 0, nullptr);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[1].find("100"), std::string::npos);
  EXPECT_EQ(view_.OneUpCount(), 98);
  // A locked design layer stops it before the file dialog.
  // Locks are kept for as many layers as the layout counts.
  if (icheckvarexists(doc_.GetZDoc(), "ZNOL") == 0) idefinevariable(doc_.GetZDoc(), "ZNOL");
  ASSERT_EQ(isetirealvar(doc_.GetZDoc(), "ZNOL", 22.0f), 1);
  uint8_t locked[120] = {};
  ASSERT_GE(igetlockedlayers(doc_.GetZDoc(), locked), 7);
  locked[LayerOfDisplayIndex(0)] = 1;
  isetlockedlayers(doc_.GetZDoc(), locked);
  // The lock must be noticed before the user is asked for files, so neither the dialog count nor
  // the box count may grow.
  const size_t asked = dialogs_.size();
  view_.oncmdmsg(26543, 0, nullptr);
  EXPECT_EQ(dialogs_.size(), asked);
  EXPECT_EQ(boxes_.size(), 2u);
  std::memcpy(gwork->messagecode, "      ", 6);
}

}  // namespace

namespace {

TEST(OneUps, ChannelWidthsAndBoardCodes) {
  const float layout[3] = {1.0f, 2.0f, 0.5f};
  // The triple named same has a depth of 0.9 against 0.5 and still gives no warning, as its widths
  // agree. Across differs in the second width and both in the two widths and the depth, which
  // brings in the first direction and the depth line.
  const float same[3] = {1.004f, 2.0f, 0.9f}, across[3] = {1.0f, 2.1f, 0.5f}, both[3] = {1.2f, 2.1f, 0.8f};
  EXPECT_EQ(ChannelWidthWarning(layout, same, 0.005f, true), "");  // depth alone says nothing
  const std::string a = ChannelWidthWarning(layout, across, 0.005f, true);
  EXPECT_EQ(a.find("纵楞"), std::string::npos);
  EXPECT_NE(a.find("横楞/纤维的拼版折线槽宽 : "), std::string::npos);
  EXPECT_EQ(a.find("槽深度"), std::string::npos);
  const std::string b = ChannelWidthWarning(layout, both, 0.005f, true);
  EXPECT_NE(b.find("纵楞"), std::string::npos);
  EXPECT_NE(b.find("拼版折线槽深度"), std::string::npos);
  // With the last argument false the depth is left out of the warning even though it differs.
  EXPECT_EQ(ChannelWidthWarning(layout, both, 0.005f, false).find("槽深度"), std::string::npos);
  // Equal codes say nothing. An empty code for the layout counts as different from K200, and the
  // message then shows an empty place for it.
  EXPECT_EQ(BoardCodeWarning("K200", "K200"), "");
  EXPECT_EQ(BoardCodeWarning("", "K200"), "添加的单模有不同的纸板代码.\n拼版纸板: \n单模纸板: K200");
}

}  // namespace

namespace {

// A design saved with lines on a layer of class 1.
std::string savedoneup(const fs::path& dir, const std::string& name) {
  // Uses a document of its own, gone again on return, so the caller is left with nothing but the
  // file and its path.
  CKMDoc d;
  d.settitle(name);
  EXPECT_TRUE(d.OnNewDocument());
  int failed = 0;
  // A layer of class 1, then taken as the drawing layer by its name.
  EXPECT_GE(icreateoverlay(d.GetZDoc(), d.GetCoreView(), "NOTES", 1, 0), 1);
  clearmsg();
  // Lines are drawn on the current layer, so the layer has to be chosen before the first FROM, or
  // the design would have nothing on its class 1 layer.
  d.RunDocCommand("GOLAYER 'NOTES'", &failed);
  EXPECT_EQ(failed, 0);
  // The two lines form a corner 100 wide and 50 high. The tests for labels and for placing rely on
  // that size.
  d.RunDocCommand("FROM 0,0 TO 100,0", &failed);
  EXPECT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  d.RunDocCommand("FROM 100,0 TO 100,50", &failed);
  const std::string path = (dir / (name + ".QRD")).string();
  EXPECT_TRUE(d.OnSaveDocument(path));
  return path;
}

// The layout view is told to draw the class of a one-up's filled layer only
// when it does not draw it yet.
TEST_F(MfgViews, ImportedOneUpLayersJoinTheClassesTheViewDraws) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupclasses");
  const std::string layered = savedoneup(dir, "LAYERED");
  zdoc_tag* doc = doc_.GetZDoc();
  zview_tag* zv = view_.GetZView();
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(zv, nullptr);
  // An empty sheet layout, made as the core makes one for its own document.
  frlocked([&] { frbracket(doc, nullptr, [&] { newlayoutdoc(doc); }); });
  // Setting the view up again starts it from nothing: the filter blocks it
  // holds go back first.
  idelseldata(&zv->viewfilter);
  clearmsg();
  iinitdocview(doc, zv);
  int failed = 0;
  // The path is put in quotes for the command. It runs in the core with this view, placing the
  // design without going through Add One-ups, which is why the records are made separately
  // afterwards.
  RunCommandLine(doc, zv, "LINCLUDE \"" + layered + "\"", &failed);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  // The layout's one-up records, as a layout keeps them.
  frlocked([&] { frbracket(doc, zv, [&] { ifixlayrecord(doc); }); });
  float n = 0;
  ASSERT_NE(igetirealvar(doc, "LAY.N1UPS", &n), 0);
  ASSERT_EQ(n, 1.0f);
  clearmsg();
  // Reads the 25 class flags from the view's filter. Classes count from 1 and the array from 0, so
  // class 1 is r[0] and class 3 is r[2].
  auto drawn = [&](int cls) {
    int32_t r[25] = {};
    icheckoneupoverlays(doc, zv, &zv->viewfilter, r, 25);
    clearmsg();
    return r[cls - 1] != 0;
  };

  // The view draws every class: nothing to do.
  EXPECT_FALSE(CheckOneUpOverlays(&view_, true));
  // Drawing class 3 only, the one-up's class 1 is added to it.
  int32_t only3[25] = {};
  only3[2] = 1;
  isetoneupoverlays(doc, zv, &zv->viewfilter, only3, 25);
  clearmsg();
  ASSERT_FALSE(drawn(1));
  // Class 1 joins class 3 and class 4 stays off: the filter gains the class the one-up uses and is
  // not simply opened to everything.
  EXPECT_TRUE(CheckOneUpOverlays(&view_, true));
  EXPECT_TRUE(drawn(1));
  EXPECT_TRUE(drawn(3));
  EXPECT_FALSE(drawn(4));
  EXPECT_FALSE(CheckOneUpOverlays(&view_, true)) << "shown now: no second redraw";

  EXPECT_EQ(gwork->messagecode[0], ' ');
}

// The one-ups of a layout are labelled by their design's name, no higher
// than the label size and narrow enough for the one-up.
TEST_F(MfgViews, OneUpLabelsNameTheirDesignWithinTheirWidth) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneuplabels");
  const std::string named = savedoneup(dir, "LABELLED");
  zdoc_tag* doc = doc_.GetZDoc();
  zview_tag* zv = view_.GetZView();
  ASSERT_NE(doc, nullptr);
  frlocked([&] { frbracket(doc, nullptr, [&] { newlayoutdoc(doc); }); });
  idelseldata(&zv->viewfilter);
  clearmsg();
  iinitdocview(doc, zv);
  int failed = 0;
  RunCommandLine(doc, zv, "LINCLUDE \"" + named + "\"", &failed);
  ASSERT_EQ(failed, 0) << std::string(gwork->messagecode, 6);
  // With the third argument 0 there are no labels, although the one-up is there.
  EXPECT_TRUE(igetoneuplabels(doc, zv, 0, 5.08f).empty());
  const struct {
    float size;
    // LABELLED has 8 letters, and one more is allowed for. With a letter taken as 0.7 of its
    // height, the largest height is 100 / 9 / 0.7, about 15.87. So 5.08 stays as asked, while 40
    // is brought down to 15.87.
    float want;  // the one-up is 100 wide: 8 letters and one more at 0.7
  } cases[] = {{5.08f, 5.08f}, {40.0f, 100.0f / 9.0f / 0.7f}};
  for (const auto& c : cases) {
    const std::vector<zoneuplabel> labels = igetoneuplabels(doc, zv, 1, c.size);
    ASSERT_EQ(labels.size(), 1u) << c.size;
    EXPECT_EQ(labels[0].text, "LABELLED");
    EXPECT_NEAR(labels[0].height, c.want, 1e-3) << c.size;
    // Centred on the one-up: half its width, half its height.
    EXPECT_NEAR(labels[0].at.x + 8.6f * 0.35f * labels[0].height, 50.0f, 1e-2) << c.size;
    // The label's point is its lower left corner. At height 5.08 that is y = 25 - 2.54 = 22.46,
    // and x = 50 - 8.6 * 0.35 * 5.08, about 34.71, which puts the text's middle on the middle of
    // the 100 by 50 one-up.
    EXPECT_NEAR(labels[0].at.y + labels[0].height / 2, 25.0f, 1e-2) << c.size;
  }
  clearmsg();
}

// Add One-ups puts each chosen design on the sheet, beside what is there,
// and lists it; the design already listed is refused.
TEST_F(MfgViews, AddOneUpsPlacesTheChosenDesignsAndListsThem) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupadd");
  const std::string first = savedoneup(dir, "FIRST"), second = savedoneup(dir, "SECOND");
  zdoc_tag* doc = doc_.GetZDoc();
  zview_tag* zv = view_.GetZView();
  ASSERT_NE(doc, nullptr);
  frlocked([&] { frbracket(doc, nullptr, [&] { newlayoutdoc(doc); }); });
  idelseldata(&zv->viewfilter);
  clearmsg();
  iinitdocview(doc, zv);
  std::vector<std::string> chosen;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = chosen;
    return r;
  });
  // Reads the recorded path of one-up n and turns it into UTF-8, so that it can be compared with
  // the path the dialog handed out.
  auto listed = [&](int n) {
    char text[4097] = {};
    igetitextvar(doc, ("LAY.FIL" + std::to_string(n) + ".ONAME$").c_str(), text);
    clearmsg();
    return qb::toutf8(text);
  };
  chosen = {first, second};
  view_.oncmdmsg(26543, 0, nullptr);
  EXPECT_EQ(view_.OneUpCount(), 2);
  EXPECT_EQ(listed(1), first);
  EXPECT_EQ(listed(2), second);
  EXPECT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 1);
  EXPECT_EQ(icountl1oneup(doc, "SECOND.QRD", 0), 1);
  // Each design is 100 by 50: side by side or one above the other, the
  // sheet's one-ups cover twice that.
  zsize_tag e{};
  EXPECT_NE(igetl1size(doc, &e), 0);
  clearmsg();
  // Two designs of 100 by 50 placed apart reach 200 in width or 100 in height. Laid over each
  // other they would still measure 100 by 50, which this rules out without fixing the direction.
  EXPECT_TRUE(e.xmax - e.xmin >= 200.0f || e.ymax - e.ymin >= 100.0f)
      << "the second one-up is laid over the first: " << e.xmax - e.xmin << " by " << e.ymax - e.ymin;
  EXPECT_TRUE(doc_.modified());
  boxes_.clear();
  // The first design chosen again: the listing refuses it, and both the count and its single
  // placed copy stay as they were.
  chosen = {first};
  view_.oncmdmsg(26543, 0, nullptr);
  EXPECT_EQ(view_.OneUpCount(), 2);
  EXPECT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 1);
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), "本设计已包括在拼版中."), boxes_.end());
  clearmsg();
}

// Undoing an addition takes the one-up off the sheet and out of the count
// together, and a redo puts both back: a counted design with nothing placed
// would be refused when added again, a placed one not counted added twice.
TEST_F(MfgViews, UndoAndRedoOfAnAddedOneUpTakeItsListingAlong) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupundo");
  const std::string first = savedoneup(dir, "FIRST");
  zdoc_tag* doc = doc_.GetZDoc();
  zview_tag* zv = view_.GetZView();
  ASSERT_NE(doc, nullptr);
  frlocked([&] { frbracket(doc, nullptr, [&] { newlayoutdoc(doc); }); });
  idelseldata(&zv->viewfilter);
  clearmsg();
  iinitdocview(doc, zv);
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {first};
    return r;
  });
  // Asks for the record itself, not for its path, since an undo that merely lowered the count
  // would leave it behind.
  auto recorded = [&] {
    const bool made = icheckvarexists(doc, "LAY.FIL1.") != 0;
    clearmsg();
    return made;
  };
  auto refused = [&] { return std::find(boxes_.begin(), boxes_.end(), "本设计已包括在拼版中.") != boxes_.end(); };
  view_.oncmdmsg(26543, 0, nullptr);
  ASSERT_EQ(view_.OneUpCount(), 1);
  ASSERT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 1);
  view_.oncmdmsg(57643, 0, nullptr);
  EXPECT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 0);
  EXPECT_EQ(view_.OneUpCount(), 0);
  EXPECT_FALSE(recorded()) << "the one-up's record outlives the undo of its adding";
  // The redo brings the listing back with the one-up.
  view_.oncmdmsg(57644, 0, nullptr);
  EXPECT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 1);
  EXPECT_EQ(view_.OneUpCount(), 1);
  EXPECT_TRUE(recorded());
  boxes_.clear();
  // The redone listing has to work, not just be counted: the same design is now refused as already
  // included.
  view_.oncmdmsg(26543, 0, nullptr);
  EXPECT_TRUE(refused());
  EXPECT_EQ(view_.OneUpCount(), 1);
  // Undone again, the design can be added once more.
  view_.oncmdmsg(57643, 0, nullptr);
  boxes_.clear();
  // After the second undo nothing of the listing may be left to refuse the design, which is then
  // placed once and counted once.
  view_.oncmdmsg(26543, 0, nullptr);
  EXPECT_FALSE(refused());
  EXPECT_EQ(view_.OneUpCount(), 1);
  EXPECT_EQ(icountl1oneup(doc, "FIRST.QRD", 0), 1);
  clearmsg();
}

// A design saved with nothing drawn, hence no die outline.
std::string savedempty(const fs::path& dir, const std::string& name) {
  CKMDoc d;
  d.settitle(name);
  EXPECT_TRUE(d.OnNewDocument());
  const std::string path = (dir / (name + ".QRD")).string();
  EXPECT_TRUE(d.OnSaveDocument(path));
  return path;
}

// Runs a control layout and a manufacturing layout through the same calls with two designs, one
// empty and one with lines. The control layout is the one that asks for a die outline; the empty
// design must be refused there with a box and pass without one in the other.
TEST_F(ConflictViews, AControlLayoutRefusesADesignWithoutDieOutline) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupoutline");
  const std::string empty = savedempty(dir, "EMPTY");
  const std::string drawn = savedoneup(dir, "DRAWN");
  struct held {
    CCtlView control;
    CMfgView mfg;
  } views;
  // The cast is needed because a braced list takes its type from its entries, and those have to be
  // of one type.
  for (CMfgView* view : {static_cast<CMfgView*>(&views.control), &views.mfg}) {
    auto child = std::make_unique<CChildFrame>(&doc_);
    ASSERT_TRUE(child->createchild(app_->MainFrame(), view, &doc_, "L", qb::winrect{0, 0, 300, 200}));
    qb::desk::pumpmessages();
    boxes_.clear();
    clearmsg();
    // Called directly, the path serves as the name too, so the box shows it in full. Through
    // AddOneUp below the box shows the bare name, yet the design is still found in its folder.
    EXPECT_EQ(view->EmbedOneUp(empty, empty, nullptr, false, false), 0);
    if (view->IsControlView()) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], "设计 " + empty + " 没有底模.  请在设计中制作底模并再试一次.");
    } else {
      EXPECT_TRUE(boxes_.empty()) << "a manufacturing layout makes no such check";
    }
    // Added as Add One-ups adds it, by its bare name with its folder apart:
    // the file in that folder is the one measured.
    boxes_.clear();
    clearmsg();
    EXPECT_EQ(view->AddOneUp(empty, "EMPTY.QRD", nullptr, false), 0);
    if (view->IsControlView()) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], "设计 EMPTY.QRD 没有底模.  请在设计中制作底模并再试一次.");
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
    // A design with an outline goes on to the embedding, which, given
    // neither the design nor a copy of it in the layout, places nothing.
    boxes_.clear();
    clearmsg();
    EXPECT_EQ(view->EmbedOneUp(drawn, drawn, nullptr, false, false), 0);
    EXPECT_TRUE(boxes_.empty());
    clearmsg();
    // Lets go of the document and the window before the next view opens its own on the same
    // document.
    view->setdocument(nullptr);
    child->destroywindow();
    qb::desk::pumpmessages();
  }
}

// Records what each one-up came with; embeds nothing.
struct EmbedRecorder : CMfgView {
  // Notes a design as present only if the flag says so and the document really is a design
  // document. The 0 returned means nothing placed, so each run starts from the same layout.
  int EmbedOneUp(const std::string& name, const std::string&, CKMDoc* design, bool hasdesign, bool) override {
    names.push_back(name);
    withdesign.push_back(hasdesign && dynamic_cast<CDesDoc*>(design) != nullptr);
    return 0;
  }
  std::vector<std::string> names;
  std::vector<bool> withdesign;
};

// Add One-ups opens each chosen file and hands the document on. The test offers a good file and
// one that is missing, then repeats this while the good one is locked elsewhere, with both answers
// the user can give.
TEST_F(ConflictViews, AddedOneUpsComeWithTheirOpenedDesignUnlessHeldElsewhere) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupopen");
  const std::string drawn = savedoneup(dir, "DRAWN");
  const std::string gone = (dir / "GONE.QRD").string();
  EmbedRecorder view;
  auto child = std::make_unique<CChildFrame>(&doc_);
  ASSERT_TRUE(child->createchild(app_->MainFrame(), &view, &doc_, "L", qb::winrect{0, 0, 300, 200}));
  qb::desk::pumpmessages();
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {drawn, gone};
    return r;
  });
  std::vector<int> modes;
  int answer = qb::kAnswerCancel;
  // Answers any dialog with the current answer but notes the mode of the in-use dialog alone.
  // Holding answer by reference lets the test change it between runs.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    if (auto* inuse = dynamic_cast<CFileInUseDlg*>(&d)) modes.push_back(inuse->Mode());
    return answer;
  });
  clearmsg();
  view.oncmdmsg(26543, 0, nullptr);
  // A file that cannot be opened is added without a document.
  EXPECT_EQ(view.names, (std::vector<std::string>{"DRAWN.QRD", "GONE.QRD"}));
  // The missing file is not dropped: it goes on to the embedding under its name, with no document
  // beside it.
  EXPECT_EQ(view.withdesign, (std::vector<bool>{true, false}));
  EXPECT_TRUE(modes.empty());
  // Held by another instance: the user decides.
  qb::heldlock elsewhere;
  std::string message;
  ASSERT_TRUE(elsewhere.take(drawn, qb::lockrecord{"Bo", 1700000000, "{ANOTHER-INSTANCE}"}, &message));
  view.names.clear(), view.withdesign.clear();
  view.oncmdmsg(26543, 0, nullptr);
  // The dialog came once, for the locked file, and with the mode for adding to a layout.
  // Cancelling leaves out that file alone, while the next one in the choice is still added.
  EXPECT_EQ(modes, (std::vector<int>{kLockAddingToLayout}));
  EXPECT_EQ(view.names, (std::vector<std::string>{"GONE.QRD"})) << "kept by the user";
  answer = qb::kAnswerOk;
  view.names.clear(), view.withdesign.clear();
  view.oncmdmsg(26543, 0, nullptr);
  EXPECT_EQ(view.names, (std::vector<std::string>{"DRAWN.QRD", "GONE.QRD"}));
  // With OK the locked design goes on by its name, but without a document: it is not opened while
  // another instance holds it.
  EXPECT_EQ(view.withdesign, (std::vector<bool>{true, false}));
  qb::desk::setmodalhook(nullptr);
  elsewhere.release();
  view.setdocument(nullptr);
  child->destroywindow();
  qb::desk::pumpmessages();
  clearmsg();
}

// A drawing opened for a one-up comes in through the import dialog as a
// design, the kind of document a layout takes; cancelled, it gives nothing
// and is not read by its name either.
TEST_F(ConflictViews, AnImportedDrawingIsAOneUpDesign) {
  const fs::path dir = doctest_helpers::freshoutputfolder("oneupimport");
  const std::string plan = (dir / "PLAN.DXF").string();
  // Works on a copy in the output folder, so nothing the import does can touch the source data.
  fs::copy_file(QB_SOURCE_DIR "/tests/korvid/data/PLAN.DXF", plan);
  EmbedRecorder view;
  auto child = std::make_unique<CChildFrame>(&doc_);
  ASSERT_TRUE(child->createchild(app_->MainFrame(), &view, &doc_, "L", qb::winrect{0, 0, 300, 200}));
  qb::desk::pumpmessages();
  int imports = 0;
  bool ok = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    // Any other dialog is cancelled and not counted, so the count speaks for the import dialog
    // alone. On acceptance the dialog's own onok runs first, since it is what takes over the
    // settings and sets the result.
    if (dynamic_cast<CImportFileDlg*>(&d) == nullptr) return int(qb::kAnswerCancel);
    ++imports;
    if (!ok) return int(qb::kAnswerCancel);
    d.onok();
    return d.result();
  });
  std::unique_ptr<CKMDoc> design = view.OpenOneUpDesign(plan);
  EXPECT_EQ(imports, 1);
  ASSERT_NE(design, nullptr) << (boxes_.empty() ? "" : boxes_.back());
  // It has to be a design and must not be a layout: a layout document inside a layout could not be
  // placed as a one-up.
  EXPECT_NE(dynamic_cast<CDesDoc*>(design.get()), nullptr);
  EXPECT_EQ(dynamic_cast<CMfgDoc*>(design.get()), nullptr);
  EXPECT_NE(design->GetZDoc()->rootsection, nullptr);
  design.reset();
  ok = false;
  // Null after a cancel, with the dialog shown just once more, so there is no second attempt at
  // the file by another way.
  EXPECT_EQ(view.OpenOneUpDesign(plan), nullptr);
  EXPECT_EQ(imports, 2);
  qb::desk::setmodalhook(nullptr);
  view.setdocument(nullptr);
  child->destroywindow();
  qb::desk::pumpmessages();
  clearmsg();
}

}  // namespace

namespace {

bool shown(TackView& v, const char* section) { return v.IsLayoutOverlayShown(section) != 0; }

// Top-level sections of the layout, as a layout file brings them.
void addsections(zdoc_tag* core, std::initializer_list<const char*> names) {
  // Sections are numbered upwards from 200 in the order given and hung directly below the root,
  // which gives them paths such as ":DIE".
  int number = 200;
  for (const char* name : names) {
    zitemtree* node = newtreenode();
    addsectionnode(node, name, number++, core->rootsection);
    node->header->parentnode = core->rootsection;
  }
  clearmsg();
}

// A new view on a document that already has a current layer has to tell the core that layer's
// element again, once, without changing the layer.
TEST_F(MfgViews, TheFirstUpdateMakesTheLayersElementCurrentAgain) {
  doc_.SetCurrentMfgLayer(15, true);
  // Setting the layer has issued commands of its own; they are dropped so that the single command
  // below can only come from the view's first update.
  doc_.lines.clear();
  TackView second;
  second.setdocument(&doc_);
  second.oninitialupdate();
  EXPECT_EQ(doc_.lines, (std::vector<std::string>{"exe MFGSETELEMENT with 1003 2 2 `:BLKFRAME:GEOM` FILE MFG"}));
  EXPECT_EQ(doc_.GetCurrentMfgLayer(), 15);
  second.setdocument(nullptr);
  clearmsg();
}

// Walks the stage bar through layers with eight, one and four elements. The element list is hidden
// when there is no choice to make, and the rule types are hidden when the current element brings
// its own type.
TEST_F(MfgViews, TheStageBarListsTheLayersElementsAndGivesWayToAnElementsOwnType) {
  CStageBar* bar = app_->MainFrame()->GetStageBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetElementCombo(), nullptr);
  QWidget* elements = bar->GetElementCombo()->widget();
  QWidget* types = bar->GetTypeCombo()->widget();
  bar->AttachView(&view_);
  // The die layer: its eight elements, the first current, the rule types
  // shown (the die edge has no type of its own).
  ASSERT_EQ(bar->GetElementCombo()->getcount(), 8);
  EXPECT_EQ(bar->GetElementCombo()->getlbtext(0), "刀模边缘");
  EXPECT_EQ(bar->GetElementCombo()->getlbtext(7), "模锯");
  EXPECT_EQ(bar->GetElementCombo()->getcursel(), 0);
  EXPECT_FALSE(elements->isHidden());
  EXPECT_FALSE(types->isHidden());
  EXPECT_GE(types->geometry().left(), elements->geometry().right()) << "the element list goes first";
  // Choosing the handle (rule type 171) makes it current and hides the
  // rule types; the die edge shows them again.
  doc_.lines.clear();
  bar->GetElementCombo()->setcursel(1);
  // Setting the selection changes the box and nothing else, so the test calls the handler that a
  // user's choice would trigger.
  bar->OnElementSelChange();
  EXPECT_EQ(doc_.GetCurrentElement(), 1);
  EXPECT_EQ(doc_.lines, (std::vector<std::string>{"exe MFGSETELEMENT with 9 2 2 `:DIE` FILE MFG"}));
  EXPECT_TRUE(types->isHidden());
  bar->GetElementCombo()->setcursel(0);
  bar->OnElementSelChange();
  EXPECT_EQ(doc_.GetCurrentElement(), 0);
  EXPECT_FALSE(types->isHidden());
  // A layer of one element hides the list; its element draws with type 0.
  view_.SetCurrentLayerAndElement(6, 0);
  EXPECT_EQ(bar->GetElementCombo()->getcount(), 1);
  EXPECT_TRUE(elements->isHidden());
  EXPECT_TRUE(types->isHidden());
  // The stamping layer: four elements, the second current, its own type.
  view_.SetCurrentLayerAndElement(3, 1);
  EXPECT_EQ(bar->GetElementCombo()->getcount(), 4);
  EXPECT_EQ(bar->GetElementCombo()->getcursel(), 1);
  EXPECT_FALSE(elements->isHidden());
  EXPECT_TRUE(types->isHidden());
  // A view that is no layout: no element list, the rule types back.
  CDesView design;
  bar->AttachView(&design);
  EXPECT_TRUE(elements->isHidden());
  EXPECT_FALSE(types->isHidden());
  // The design view is a local here, so the bar has to drop its pointer to it before the test
  // ends.
  bar->ForgetView(&design);
  clearmsg();
}

// In a layout the view style and feedback buttons become separators, yet the switches must keep
// their place at the right end. That place is measured for a layout and a design in turn.
TEST_F(MfgViews, ALayoutsStageBarNamesItsLayerAndHasSeparatorsForTheDesignButtons) {
  CMainFrame* frame = app_->MainFrame();
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr);
  // A width of 1500 gives the bar room to spare, without which the distance to the right end could
  // not be checked.
  frame->movewindow(0, 0, 1500, 700);
  const qb::winrect row = frame->barrect();
  const auto rect = [&](uint32_t command) { return bar->ButtonRect(static_cast<size_t>(bar->GroupOfCommand(command))); };
  // The view style button, the separator after it and the feedback button.
  const int first = bar->GroupOfCommand(28425), last = bar->GroupOfCommand(28423);
  // The two buttons have to be two groups apart, with the separator between them, since the widths
  // below are read from group first + 1.
  ASSERT_EQ(last, first + 2);
  CDesView design;
  // The second pass returns from the design to the layout, which catches widths or buttons that
  // one kind of view leaves behind for the other.
  for (int pass = 0; pass < 2; ++pass) {
    frame->ShowStageBar(&view_, 130);
    EXPECT_EQ(rect(2411).right, row.right - row.left - 12) << "arranged on taking the view";
    view_.SetCurrentLayerAndElement(3, 0);
    EXPECT_EQ(bar->LayerText(), "去废嵌线") << "the layout's current layer";
    // 0 means that the place shows a separator; otherwise the result is the command itself, as for
    // 57601.
    EXPECT_EQ(bar->ShownOfPair(28425), 0u) << "view style: a separator";
    EXPECT_EQ(bar->ShownOfPair(28423), 0u) << "feedback: a separator";
    EXPECT_EQ(bar->ShownOfPair(57601), 57601u);
    EXPECT_EQ(rect(2411).right, row.right - row.left - 12) << "the switches at the right end";
    EXPECT_EQ(rect(224).right + 2 * bar->ButtonWidth(), rect(2411).right) << "and together";
    EXPECT_EQ(bar->windowrect().right - bar->windowrect().left, bar->BarSize(false).x) << "placed again";
    // A design view has its buttons back, each a button wide; the
    // separator between them takes the room that keeps the switches at
    // the right end.
    frame->ShowStageBar(&design, 130);
    EXPECT_EQ(bar->ShownOfPair(28425), 28425u);
    EXPECT_EQ(bar->ShownOfPair(28423), 28423u);
    for (uint32_t command : {28425u, 28423u}) EXPECT_EQ(rect(command).width(), bar->ButtonWidth()) << command;
    // The room left over goes into this separator, so it must be wider than a button; the two
    // buttons beside it keep their normal width.
    EXPECT_GT(bar->ButtonRect(static_cast<size_t>(first + 1)).width(), bar->ButtonWidth());
    EXPECT_EQ(rect(2411).right, row.right - row.left - 12) << "a design's switches at the right end too";
    EXPECT_EQ(rect(28423).right + 3 * bar->ButtonWidth(), rect(2411).right) << "feedback and switches together";
  }
  bar->ForgetView(&design);
  clearmsg();
}

// The count must be one higher while the view paints and the same as before afterwards, so the
// cursor is taken back once for each time it is put up.
TEST_F(MfgViews, TheLayoutIsDrawnUnderTheWaitCursor) {
  ASSERT_NE(qb::desk::currentapp(), nullptr);
  const int before = qb::desk::currentapp()->waitcursorcount();
  view_.invalidate(true);
  // Sent, not posted, so the painting is finished when the call returns and paintwait can be read.
  view_.sendmessage(qb::kMsgPaint);
  EXPECT_EQ(view_.paintwait, before + 1);
  EXPECT_EQ(qb::desk::currentapp()->waitcursorcount(), before);
}

// Overlays can be named by section path or by their index in ListLayerSections. The test switches
// them both ways, then through the layer change, through the hook after an undo step, and finally
// with no filter at all. Throughout, what is not addressed must stay as it was.
TEST_F(MfgViews, LayoutOverlaysAreSwitchedByNameAndByListIndex) {
  zdoc_tag* doc = doc_.GetZDoc();
  EXPECT_EQ(doc_.GetCoreKind(), kKindManufacturing);
  EXPECT_EQ(doc->docmode, kKindManufacturing) << "the layout's record carries its kind";
  addsections(doc, {"L1", "SHEET", "DIE", "STRIP", "RULEPATH"});
  addlayoutoverlay(doc, "NOTES");
  const std::vector<std::string> sections = doc_.ListLayerSections();
  ASSERT_GE(sections.size(), 23u);
  EXPECT_EQ(sections[0], ":L1");
  EXPECT_EQ(sections[1], ":SHEET");
  EXPECT_EQ(sections[2], ":DIE");
  // An added overlay comes last in the list. Its section is ":L1O1", while the name list shows the
  // name it was given, NOTES.
  EXPECT_EQ(sections.back(), ":L1O1");
  EXPECT_EQ(doc_.ListLayerNames().back(), "NOTES");

  doc_.SetCurrentMfgLayer(0, true);
  view_.ShowCurrentLayerOverlayOnly();
  EXPECT_TRUE(shown(view_, ":DIE"));
  EXPECT_FALSE(shown(view_, ":L1"));
  // 1 means that the overlay was switched on by this call. One that is already on and one whose
  // section does not exist both give 0, so 0 alone does not say that it is hidden.
  EXPECT_EQ(view_.ShowLayoutOverlay(":L1"), 1);
  EXPECT_EQ(view_.ShowLayoutOverlay(":L1"), 0) << "already on";
  EXPECT_EQ(view_.ShowLayoutOverlay(":NOSUCH"), 0);
  EXPECT_TRUE(shown(view_, ":L1"));
  EXPECT_TRUE(shown(view_, ":DIE")) << "the others stay as they were";
  view_.SetLayoutOverlay(0, 0);
  EXPECT_FALSE(shown(view_, ":L1"));
  // The design layer's switch (27968) flips the first overlay.
  view_.oncmdmsg(27968, 0, nullptr);
  EXPECT_TRUE(shown(view_, ":L1"));
  view_.oncmdmsg(27968, 0, nullptr);
  EXPECT_FALSE(shown(view_, ":L1"));

  // Making a layer current shows it without hiding what is shown.
  view_.ShowLayoutOverlay(":L1");
  view_.ShowLayoutOverlay(":SHEET");
  doc_.SetCurrentMfgLayer(3, true);
  EXPECT_TRUE(shown(view_, ":STRIP"));
  EXPECT_TRUE(shown(view_, ":L1"));
  EXPECT_TRUE(shown(view_, ":DIE"));

  // A step that changed the overlay's section switches it on (the design
  // view has no such hook).
  view_.SetLayoutOverlay(static_cast<int>(sections.size()) - 1, 0);
  view_.OnManufacturingHook();
  EXPECT_FALSE(shown(view_, ":L1O1")) << "no step yet";
  // Makes an undo step by hand: a logged command, then the step marked closed. The hook is to find
  // in it which sections the step changed.
  iaddundocmd_impl(doc, nullptr, kLogBlockOnly, "CHANGE (:L1O1,1.00) TO TYPE 3");
  doc->undo.stepopen = 0;
  ASSERT_NE(doc->undo.undolist, nullptr);
  // The snapshot names the changed section, 5 being the length of ":L1O1". It is put in front of
  // the step's after-list and belongs to the undo list from then on.
  zundosnap* snap = allocundosnap();
  makelongstr(":L1O1", 5, &snap->path);
  snap->next = doc->undo.undolist->commands->after;
  doc->undo.undolist->commands->after = snap;
  clearmsg();
  EXPECT_EQ(doc_.ListLayerSections(), sections) << "a layout's record lists its overlays";
  view_.OnManufacturingHook();
  EXPECT_TRUE(shown(view_, ":L1O1"));
  EXPECT_TRUE(shown(view_, ":STRIP")) << "the others stay as they were";

  // With no filter key at all everything is drawn, the rule paths aside.
  idelseldata(&view_.GetZView()->viewfilter);
  clearmsg();
  // An empty filter lets everything through, so the die counts as shown. The rule paths are the
  // exception and appear after ShowAllLayoutOverlays has been called.
  EXPECT_TRUE(shown(view_, ":DIE"));
  EXPECT_FALSE(shown(view_, ":RULEPATH"));
  view_.ShowAllLayoutOverlays();
  EXPECT_TRUE(shown(view_, ":RULEPATH"));
  EXPECT_TRUE(shown(view_, ":L1O1"));
}

// Covers the helpers that dialogs use to store their values: single variables with and without an
// undo entry, numbered lists, and the record of defaults.
TEST_F(MfgViews, DialogVariablesAreSetLoggedAndListed) {
  zdoc_tag* doc = doc_.GetZDoc();
  doc_.setmodified(false);
  view_.SetTextVar("LAY.NOTE$", "纸板", true);
  // With logging on, the view issues "oldvar" for the name, which keeps the old value for an undo.
  // Without logging, as with LAY.GAP below, no command is given.
  EXPECT_EQ(view_.lines.back(), "oldvar LAY.NOTE$");
  EXPECT_TRUE(doc_.modified());
  char text[4097] = {};
  ASSERT_NE(igetitextvar(doc, "LAY.NOTE$", text), 0);
  EXPECT_EQ(qb::toutf8(text), "纸板");
  const size_t logged = view_.lines.size();
  view_.SetRealVar("LAY.GAP", 2.5f, false);
  EXPECT_EQ(view_.lines.size(), logged) << "no old value kept without log";
  float value = 0;
  ASSERT_NE(igetirealvar(doc, "LAY.GAP", &value), 0);
  EXPECT_EQ(value, 2.5f);
  view_.DeleteVar("LAY.GAP");
  EXPECT_EQ(icheckvarexists(doc, "LAY.GAP"), 0);
  clearmsg();

  // Empty entries and those starting with "-" are not stored; an earlier
  // longer list leaves nothing behind.
  view_.SetTextListVar("TLST.", {"a", "b", "c"});
  view_.SetTextListVar("TLST.", {"x", "", "-sep", "y"});
  // Of "x", "", "-sep" and "y" two are stored, as l1$ and l2$, so n is 2 and y moves up from the
  // fourth place to the second. The entry l3$ of the earlier list a, b, c has to be gone.
  ASSERT_NE(igetirealvar(doc, "TLST.n", &value), 0);
  EXPECT_EQ(value, 2.0f);
  ASSERT_NE(igetitextvar(doc, "TLST.l2$", text), 0);
  EXPECT_STREQ(text, "y");
  EXPECT_EQ(icheckvarexists(doc, "TLST.l3$"), 0);
  clearmsg();

  // Re-reading the defaults starts their record afresh.
  idefinevariable(doc, "&DEF.");
  // A value that the defaults do not contain: if the record were only written over, it would
  // survive the command.
  isetirealvar(doc, "&DEF.STALE", 1.0f);
  view_.oncmdmsg(26193, 0, nullptr);
  EXPECT_NE(icheckvarexists(doc, "&DEF."), 0);
  EXPECT_EQ(icheckvarexists(doc, "&DEF.STALE"), 0);
  clearmsg();
}

// Three overlays take the layer numbers 23 to 25. Deleting one renumbers those behind it, so the
// view has to move the current layer out of the way before it gives the command.
TEST_F(MfgViews, DeletingALayerMovesTheCurrentLayerBackFirst) {
  zdoc_tag* doc = doc_.GetZDoc();
  for (const char* name : {"A", "B", "C"}) addlayoutoverlay(doc, name);
  ASSERT_EQ(doc_.GetLayerCount(), 26);
  std::vector<std::string> listed;
  int choose = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    // Fills listed with as many entries as the dialog offers, so its size shows that only the
    // added overlays can be deleted. A negative choose stands for the user cancelling.
    listed.assign(static_cast<size_t>(l.Count()), std::string());
    if (choose < 0) return d.oncancel(), qb::kAnswerCancel;
    l.SetSelection(choose);
    l.onok();
    return qb::kAnswerOk;
  });
  // Current layer, entry chosen in the list, and current layer afterwards. Entry 2 is layer 25, so
  // a current 25 becomes 24. Deleting entry 0, layer 23, while 25 is current also gives 24, as the
  // numbers behind it shift. With 23 both current and deleted, 19 follows, the entry before it in
  // the displayed order.
  const struct {
    int current, chosen, after;
  } cases[] = {
      {25, 2, 24},  // the last, current: the one before it
      {25, 0, 24},  // an earlier one while the last is current
      {23, 0, 19},  // the first overlay: the layer listed before it
      {24, 2, 24},  // another one: the current layer stays
      {0, 1, 0},
  };
  for (const auto& c : cases) {
    doc_.SetCurrentMfgLayer(c.current, true);
    view_.lines.clear();
    choose = c.chosen;
    view_.oncmdmsg(26177, 0, nullptr);
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(doc_.GetCurrentMfgLayer(), c.after) << c.current << " " << c.chosen;
    const std::string name(1, static_cast<char>('A' + c.chosen));
    ASSERT_FALSE(view_.lines.empty());
    // The document and view only record commands, so no overlay is really deleted and the three
    // are still there for the next case.
    EXPECT_EQ(view_.lines.back(), "exe MFGOVERLAYS with `DELETE` `" + name + "` FILE MFG");
  }
  // Cancel deletes nothing.
  view_.lines.clear();
  choose = -1;
  view_.oncmdmsg(26177, 0, nullptr);
  EXPECT_TRUE(view_.lines.empty());
  qb::desk::setmodalhook(nullptr);
}

// The delete command puts the layer's name between backquotes, so a name with a backquote inside
// would end the quoted part early and turn the rest into further words of the command. It is
// refused with a box, no command is given, and the current layer stays where it was.
TEST_F(MfgViews, ALayerNameThatWouldEndItsQuoteIsNotDeleted) {
  zdoc_tag* doc = doc_.GetZDoc();
  addlayoutoverlay(doc, "X` FILE EVIL `");
  ASSERT_EQ(doc_.GetLayerDisplayName(23), "X` FILE EVIL `");
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    static_cast<CListBoxDialog&>(d).SetSelection(0);
    d.onok();
    return qb::kAnswerOk;
  });
  doc_.SetCurrentMfgLayer(23, true);
  view_.lines.clear();
  view_.oncmdmsg(26177, 0, nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(view_.lines.empty());
  EXPECT_EQ(doc_.GetCurrentMfgLayer(), 23);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "那个名是无效的; 不允许标点符号.");
}

// Locks or unlocks the design layer. The present flags are read first and written back with one
// changed, so other locks survive. The layer count must be set beforehand, or there would be no
// flags to keep the lock in.
void lockdesignlayer(zdoc_tag* doc, bool lock = true) {
  // Locks are kept for as many layers as the layout counts.
  if (icheckvarexists(doc, "ZNOL") == 0) idefinevariable(doc, "ZNOL");
  isetirealvar(doc, "ZNOL", 22.0f);
  uint8_t locked[120] = {};
  igetlockedlayers(doc, locked);
  locked[LayerOfDisplayIndex(0)] = lock ? 1 : 0;
  isetlockedlayers(doc, locked);
  clearmsg();
}

// Each nesting command first looks at the lock of the design layer, then takes the one-up
// selection tool, and only then opens its dialog or says that it is not available. The tool in use
// therefore shows how far a command got.
TEST_F(MfgViews, NestingCommandsStopOnALockedDesignLayerAndAtWhatIsNotBuilt) {
  int dialogs = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    ++dialogs;
    d.oncancel();
    return qb::kAnswerCancel;
  });
  view_.SetToolMgr(std::make_unique<AnyToolMgr>(&view_));
  ASSERT_TRUE(view_.SelectTool(kToolNull));
  // Delete nests: the one-up selection tool, then its dialog.
  view_.oncmdmsg(26814, 0, nullptr);
  EXPECT_EQ(view_.GetCurrentToolId(), 25671);
  EXPECT_EQ(dialogs, 1);
  // Quantities and nesting parameters clear the selection and take the
  // one-up selection tool; their settings are not there.
  for (uint32_t id : {26810u, 26812u}) {
    // Back to the null tool before each command, so that finding 25671 afterwards is the work of
    // that command and not of the one before.
    ASSERT_TRUE(view_.SelectTool(kToolNull));
    clearmsg();
    view_.oncmdmsg(id, 0, nullptr);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"拼版视图中不能使用此命令."})) << id;
    EXPECT_TRUE(msgok()) << id;
    EXPECT_EQ(view_.GetCurrentToolId(), 25671) << id;
    boxes_.clear();
  }
  lockdesignlayer(doc_.GetZDoc());
  for (uint32_t id : {26814u, 26810u, 26812u}) {
    ASSERT_TRUE(view_.SelectTool(kToolNull));
    clearmsg();
    app_->MainFrame()->setpanetext(0, "");
    view_.oncmdmsg(id, 0, nullptr);
    // With the layer locked the tool has not changed, and the status line names the layer. No
    // dialog is added to the one counted earlier, and no box appears.
    EXPECT_EQ(view_.GetCurrentToolId(), kToolNull) << id;
    EXPECT_EQ(app_->MainFrame()->panetext(0), doc_.GetLayerDisplayName(0) + " 层锁着.") << id;
  }
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(boxes_.empty());
  qb::desk::setmodalhook(nullptr);
  clearmsg();
}

// Each command in the list must give the one box and do nothing else: no dialog, no command to the
// document, no undo step and no message code left over.
TEST_F(MfgViews, CommandsThatAreNotAvailableSaySoAndChangeNothing) {
  const std::vector<uint32_t> refused = {27953, 26183, 26201, 26788, 26202, 26200, 26187, 26545,
                                         26551, 26790, 26791, 26792, 26153, 27061, 27747, 27748,
                                         27852, 27855, 27851, 27853, 27954, 25926};
  int dialogs = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) { return ++dialogs, d.oncancel(), qb::kAnswerCancel; });
  // The number of undo steps, asked from the core before and after, would reveal a step that was
  // opened and closed without any visible effect.
  const int undos = static_cast<int>(view_.EvaluateReal("#nundo", nullptr));
  clearmsg();
  view_.lines.clear();
  doc_.lines.clear();
  for (uint32_t id : refused) {
    clearmsg();
    boxes_.clear();
    view_.oncmdmsg(id, 0, nullptr);
    EXPECT_EQ(boxes_, (std::vector<std::string>{"拼版视图中不能使用此命令."})) << id;
    EXPECT_TRUE(msgok()) << id;
  }
  boxes_.clear();
  // The rubber group switch with no element selected has nothing to switch.
  for (uint32_t id : {26549u, 19389u, 27857u}) {
    clearmsg();
    view_.oncmdmsg(id, 0, nullptr);
    EXPECT_TRUE(msgok()) << id;
  }
  clearmsg();
  EXPECT_EQ(static_cast<int>(view_.EvaluateReal("#nundo", nullptr)), undos);
  clearmsg();
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(doc_.lines.empty());
  qb::desk::setmodalhook(nullptr);
}

// Parts with grid bars and a rubber element selected: what the view asks
// of them, in order.
class GridAndRubberParts : public CMfgViewParts {
 public:
  explicit GridAndRubberParts(std::vector<std::string>* log) : log_(log) {}
  // One element is reported as selected, which the rubber group command needs before it does
  // anything.
  int ElementCount() const override { return 1; }
  int RepeatGridBars(const std::function<int(float)>& valuefor, CKMPlotHint*) override {
    // Calls the view's function with 0 and writes down what it returns, so the log shows the
    // repeat value the view would use for a bar.
    return log_->push_back("repeat " + std::to_string(valuefor(0))), 1;
  }
  void ClearElements(bool redraw) override { log_->push_back(redraw ? "clear, redraw" : "clear"); }
  // Hands out one reference allocated by the core and cleared to zero. The caller takes it over;
  // these parts keep no pointer to it.
  zselitemref* CollectElementRefs() override {
    log_->push_back("refs");
    zselitemref* ref = nullptr;
    allocselitemref(&ref);
    std::memset(static_cast<void*>(ref), 0, sizeof *ref);
    return ref;
  }
  void SwitchRubberGroup(const zselitemref* ref) override { log_->push_back(ref != nullptr ? "switch" : "none"); }

 private:
  std::vector<std::string>* log_;
};

TEST_F(MfgViews, GridBarsRepeatAsOneStepAndTheRubberGroupSwitchesAfterTheClearing) {
  std::vector<std::string> log;
  SetMfgViewPartsMaker([&log](CMfgView*) { return std::make_unique<GridAndRubberParts>(&log); });
  view_.SetCongruentRepeat(1);
  const int undos = static_cast<int>(view_.EvaluateReal("#nundo", nullptr));
  clearmsg();
  view_.oncmdmsg(27956, 0, nullptr);
  EXPECT_TRUE(msgok());
  // The repeat takes the layout's auto-repeat value (mode 1, on: 2); the
  // selection goes before the step closes.
  EXPECT_EQ(log, (std::vector<std::string>{"repeat 2", "clear"}));
  // At most one step more than before: the repeat and the clearing belong together, so a single
  // undo takes them back.
  EXPECT_LE(static_cast<int>(view_.EvaluateReal("#nundo", nullptr)), undos + 1);
  clearmsg();
  log.clear();
  view_.oncmdmsg(27857, 0, nullptr);
  // The references are collected while the elements are still selected. After the clearing there
  // would be nothing left to collect, so the group is switched with what was gathered before.
  EXPECT_EQ(log, (std::vector<std::string>{"refs", "clear, redraw", "switch"}));
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(boxes_.empty());
  view_.SetCongruentRepeat(-1);
  SetMfgViewPartsMaker(nullptr);
  clearmsg();
}

class CountingParts : public CMfgViewParts {
 public:
  explicit CountingParts(int count) : count_(count) {}
  int ElementCount() const override { return count_; }

 private:
  int count_;
};

// The delete key does not remove elements itself: with elements selected it starts tool 25636,
// which deals with them.
TEST_F(MfgViews, TheDeleteKeyTakesSelectedElementsToTheirTool) {
  int elements = 2;
  SetMfgViewPartsMaker([&](CMfgView*) { return std::make_unique<CountingParts>(elements); });
  view_.SetToolMgr(std::make_unique<AnyToolMgr>(&view_));
  ASSERT_TRUE(view_.SelectTool(kToolNull));
  view_.oncmdmsg(27053, 0, nullptr);
  EXPECT_EQ(view_.GetCurrentToolId(), 25636);
  SetMfgViewPartsMaker(nullptr);
  clearmsg();
}

// Parts whose sequence tool is usable on one layer only, recording the layers
// they are asked about.
class SequenceParts : public CMfgViewParts {
 public:
  SequenceParts(int layer, std::vector<int>* asked) : layer_(layer), asked_(asked) {}
  // Notes the layer it is asked about, so the test can tell an answer for the current layer from
  // one for a layer left over from before.
  bool SequenceToolAvailable(int layer) override {
    asked_->push_back(layer);
    return layer == layer_;
  }

 private:
  int layer_;
  std::vector<int>* asked_;
};

// Looks up command 25625 in the menu resource, two levels down, and then checks that its enabling
// is left to the parts, which are asked about the layer that is current at that moment.
TEST_F(MfgViews, TheManualOrderToolIsInTheToolsMenuAndFollowsTheCurrentLayer) {
  const qb::menubar* bar = qb::res::menu(426);
  ASSERT_NE(bar, nullptr);
  const qb::menuitem* order = nullptr;
  for (const auto& top : bar->items)
    if (top.text == "(&T)工具")
      for (const auto& sub : top.items)
        if (sub.kind == qb::menuitemkind::popup && sub.text == "调整轮廓线")
          for (const auto& item : sub.items)
            if (item.id == 25625) order = &item;
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->text, "(&Q)顺序");
  // The string has two parts divided by a line break: the longer text for the status line, then
  // the short one for the button's tip.
  EXPECT_EQ(std::string(qb::res::string(25625)), "手工顺序\n顺序");

  std::vector<int> asked;
  SetMfgViewPartsMaker([&](CMfgView*) { return std::make_unique<SequenceParts>(3, &asked); });
  auto enabled = [&] {
    qb::desk::CommandUI ui(25625);
    view_.oncmdmsg(25625, qb::desk::kCodeUpdate, &ui);
    return ui.enabled();
  };
  view_.SetCurrentLayerAndElement(3, 0);
  EXPECT_TRUE(enabled());
  view_.SetCurrentLayerAndElement(6, 0);
  EXPECT_FALSE(enabled());
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), 6);
  view_.SetCurrentLayerAndElement(0, 0);
  SetMfgViewPartsMaker(nullptr);
  clearmsg();
}

// The command flips whether the designer tool bars are shown. The two bars 25401 and 25415 are
// hidden before each round and have to be visible after it, whichever way the switch went. The
// second round brings the setting back to where the test found it.
TEST_F(MfgViews, DesignerBarsSwitchAndTheLayoutsBarsShowEitherWay) {
  CMainFrame* frame = app_->MainFrame();
  auto checked = [&] {
    qb::desk::CommandUI ui(26185);
    view_.oncmdmsg(26185, qb::desk::kCodeUpdate, &ui);
    return ui.check();
  };
  const bool before = DesignerToolBarsShown();
  for (int round = 0; round < 2; ++round) {
    frame->ShowControlBar(25401, false);
    frame->ShowControlBar(25415, false);
    view_.oncmdmsg(26185, 0, nullptr);
    EXPECT_NE(DesignerToolBarsShown(), round == 0 ? before : !before);
    EXPECT_EQ(checked(), DesignerToolBarsShown() ? 1 : 0);
    EXPECT_TRUE(frame->IsBarVisible(25401));
    EXPECT_TRUE(frame->IsBarVisible(25415));
  }
  EXPECT_EQ(DesignerToolBarsShown(), before);
}

// Two list dialogs decide what is drawn, one for layout overlays and one for the classes of one-up
// layers. In the first the current layer cannot be switched off.
TEST_F(MfgViews, LayerListsShowWhatIsDrawnAndKeepTheCurrentLayer) {
  zdoc_tag* doc = doc_.GetZDoc();
  addsections(doc, {"L1", "SHEET", "DIE", "FSTRIP", "STRIP"});
  doc_.SetCurrentMfgLayer(0, true);
  view_.ShowAllLayoutOverlays();
  std::vector<int> enabled;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    enabled.clear();
    for (int i = 0; i < l.Count(); ++i) enabled.push_back(l.IsEnabled(i) ? 1 : 0);
    // Switches everything off that can be. The die's entry is disabled because it is the current
    // layer, so the die stays shown after OK while :L1 and :FSTRIP go.
    l.AllOff();
    l.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(26181, 0, nullptr);
  ASSERT_EQ(enabled.size(), doc_.ListLayerSections().size());
  EXPECT_EQ(enabled[2], 0) << "the current layer, the die";
  EXPECT_EQ(std::count(enabled.begin(), enabled.end(), 0), 1);
  EXPECT_TRUE(shown(view_, ":DIE"));
  EXPECT_FALSE(shown(view_, ":L1"));
  EXPECT_FALSE(shown(view_, ":FSTRIP"));

  // The one-up layer classes: what the choice leaves is what is drawn.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    l.AllOff();
    l.SetChecked(0, true);
    l.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(26180, 0, nullptr);
  int32_t drawn[25] = {};
  icheckoneupoverlays(doc, view_.GetZView(), &view_.GetZView()->viewfilter, drawn, 25);
  // Some classes have to be off and at least one on, matching the single entry left checked in the
  // dialog.
  EXPECT_EQ(std::count(drawn, drawn + 25, 0) > 0, true);
  EXPECT_NE(std::count(drawn, drawn + 25, 1), 0);
  qb::desk::setmodalhook(nullptr);
  clearmsg();
}

// A message code that the interpreter knows is shown with the interpreter's own text. For one it
// does not know, the string whose id is passed along is shown. In quiet mode neither gives a box.
TEST_F(MfgViews, LayoutCommandFailuresOnLoadOrSaveAreToldWithTheInterpretersText) {
  char text[kMsgTextSize + 1] = {};
  getinterrmsg("UFAINC", text);
  const std::string expected = "PlenorCAD 命令错误:" + qb::toutf8(text);
  boxes_.clear();
  doc_.ReportSaveLoadException("UFAINC", 61697);
  doc_.ReportSaveLoadException("WSNOPE", 61698);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0], expected);
  EXPECT_EQ(boxes_[1], qb::res::string(61698));
  doc_.SetQuiet(true);
  doc_.ReportSaveLoadException("UFAINC", 61697);
  doc_.ReportSaveLoadException("WSNOPE", 61697);
  doc_.SetQuiet(false);
  EXPECT_EQ(boxes_.size(), 2u);
}

// CheckDoubleKnives asks the core whether double knives remain and may then ask the user. The
// result 0 means that the caller should stop, and 1 that it may go on, with or without a removal.
TEST_F(MfgViews, DoubleKnivesAreRemovedOnlyWhenTheUserAsks) {
  zdoc_tag* doc = doc_.GetZDoc();
  int removals = 0;
  SetMfgDoubleKnifeRemover([&](CMfgView*) { return ++removals, true; });
  // Only the answer 1 from the core leads to a question; 0 and 2 pass, and so does 1 when
  // LAY.KNIFE is already set. With the design layer locked the box just asks whether to go on, and
  // OK removes nothing. Unlocked, Cancel stops, No goes on as it is, and Yes removes once and goes
  // on.
  const struct {
    float found;
    bool knifeset, locked;
    int answer, result;
    const char* box;
    int removals;
  } cases[] = {
      {0.0f, false, false, 0, 1, nullptr, 0},
      {2.0f, false, false, 0, 1, nullptr, 0},
      {1.0f, true, false, 0, 1, nullptr, 0},
      {1.0f, false, true, qb::kAnswerCancel, 0, "不能做双重刀去除因为设计层次已锁. 要继续吗?", 0},
      {1.0f, false, true, qb::kAnswerOk, 1, "不能做双重刀去除因为设计层次已锁. 要继续吗?", 0},
      {1.0f, false, false, qb::kAnswerCancel, 0, "双重刀去除不能被执行. 您想要现在执行吗?", 0},
      {1.0f, false, false, qb::kAnswerNo, 1, "双重刀去除不能被执行. 您想要现在执行吗?", 0},
      {1.0f, false, false, qb::kAnswerYes, 1, "双重刀去除不能被执行. 您想要现在执行吗?", 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    // Each case has its own answer, so the fixture's hook, which says OK to everything, is
    // replaced for this test.
    qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& m) { return asked.push_back(m.text), c.answer; });
    view_.doubleknives = c.found;
    if (icheckvarexists(doc, "LAY.KNIFE") == 0) idefinevariable(doc, "LAY.KNIFE");
    isetirealvar(doc, "LAY.KNIFE", c.knifeset ? 1.0f : 0.0f);
    lockdesignlayer(doc, c.locked);
    removals = 0;
    EXPECT_EQ(view_.CheckDoubleKnives(), c.result) << c.found << " " << c.answer;
    EXPECT_EQ(asked.size(), c.box != nullptr ? 1u : 0u) << c.found << " " << c.answer;
    if (c.box != nullptr && !asked.empty()) { EXPECT_EQ(asked[0], c.box); }
    EXPECT_EQ(removals, c.removals) << c.answer;
    EXPECT_EQ(icheckvarexists(doc, "&tmpk"), 0) << "the scratch answer goes";
    clearmsg();
  }
  EXPECT_EQ(view_.lines.back(), "exe MFGDK with 3 0.001*#I 0.040*#I &tmpk FILE MFG");
  SetMfgDoubleKnifeRemover(nullptr);

  // The numeric defaults keep their scratch variable; a name that would
  // end its quote asks nothing.
  view_.numericdefault = 2.5f;
  EXPECT_EQ(view_.GetNumDefault("RULE.WIDTH"), 2.5);
  EXPECT_EQ(view_.lines.back(), "exe NUMDEFAULT with `RULE.WIDTH` &tmpd FILE MFG");
  EXPECT_NE(icheckvarexists(doc, "&tmpd"), 0);
  const size_t asked = view_.lines.size();
  // A backquote in the name would break the quoting of the command, so none is given and the
  // answer is 0.
  EXPECT_EQ(view_.GetNumDefaultFloat("A` B"), 0.0f);
  EXPECT_EQ(view_.lines.size(), asked);
  clearmsg();
}

// A successful copy runs the geometry text through "loggeom", which makes it undoable, and then
// has the view recoloured. A failing one shows its message and leaves out the recolouring.
TEST_F(MfgViews, ALayoutCopyRunsLoggedAndStopsWhenItFails) {
  std::vector<std::string> ran;
  // The observer is shared by the whole program and writes into a local list, so it has to be
  // removed before the test returns.
  CGeometryMgr::CommandObserver() = [&](const std::string& text) { ran.push_back(text); };
  view_.lines.clear();
  EXPECT_TRUE(view_.ApplyLayoutCopy(&view_, "FROM 0,0 TO 10,0", 0, false, true));
  EXPECT_NE(std::find_if(ran.begin(), ran.end(),
                         [](const std::string& t) { return t.rfind("loggeom", 0) == 0 && t.find("FROM 0,0") != std::string::npos; }),
            ran.end());
  EXPECT_EQ(view_.lines, (std::vector<std::string>{"recolor"}));
  view_.lines.clear();
  boxes_.clear();
  EXPECT_FALSE(view_.ApplyLayoutCopy(&view_, "NOSUCHVERB 1", 1, true, true));
  EXPECT_TRUE(view_.lines.empty()) << "nothing after the failure";
  EXPECT_FALSE(boxes_.empty()) << "the failure is shown";
  CGeometryMgr::CommandObserver() = nullptr;
  clearmsg();
}

// Tools that count their restarts.
struct CountingToolMgr : CMfgToolMgr {
  struct tool : CTool {
    tool(int id, int* restarts) : CTool(id), restarts_(restarts) {}
    // Counts the call and then restarts as usual, so the tool still behaves like a plain one. The
    // counter belongs to the test.
    void Restart() override { ++*restarts_, CTool::Restart(); }
    int* restarts_;
  };
  CountingToolMgr(CCadView* view, int* restarts) : CMfgToolMgr(view), restarts_(restarts) {}
  std::unique_ptr<CTool> CreateTool(int id) override {
    return id == kToolNull ? CMfgToolMgr::CreateTool(id) : std::make_unique<tool>(id, restarts_);
  }
  int* restarts_;
};

// The orientation dialog restarts the current tool both after Cancel and after OK, once each time,
// and the tool stays the same one. The list of layout layers differs: cancelled, it leaves the
// tool alone.
TEST_F(MfgViews, TheOrientationDialogStartsTheToolAgainWhateverItsAnswer) {
  int made = 0;
  view_.SetToolMgr(std::make_unique<CountingToolMgr>(&view_, &made));
  ASSERT_TRUE(view_.SelectTool(25603));
  int shown = 0;
  for (int answer : {qb::kAnswerCancel, qb::kAnswerOk}) {
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      ++shown;
      if (answer == qb::kAnswerOk) d.onok();
      else d.oncancel();
      return answer;
    });
    // Compared with the count just before the command, as selecting the tool may already have
    // restarted it.
    const int before = made;
    view_.oncmdmsg(26182, 0, nullptr);
    EXPECT_EQ(made, before + 1) << answer;
    EXPECT_EQ(view_.GetCurrentToolId(), 25603);
  }
  EXPECT_EQ(shown, 2);
  // The layout layers list starts it again only on OK.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) { return d.oncancel(), qb::kAnswerCancel; });
  const int kept = made;
  view_.oncmdmsg(26181, 0, nullptr);
  EXPECT_EQ(made, kept);
  qb::desk::setmodalhook(nullptr);
  clearmsg();
}

}  // namespace

namespace {

// Stores a nick style and a startup plotting style as the user's defaults, then opens a control
// sheet and reads from its core view what was taken over. Afterwards it changes the stored style
// to see what a switched-off part leaves alone.
TEST_F(MfgViews, AControlSheetTakesTheStartUpStyleWithItsOwnOverlaysAndOptions) {
  CNickStylesTable nicks(nullptr, "");
  auto* fine = static_cast<CNickStyleItem*>(nicks.AddRow("Fine"));
  fine->SetNumber("SizeCount", 3);
  fine->CreateSizes();
  // The plotting style refers to the nick style by name alone, so the nick style has to be stored
  // before a view can find it.
  ASSERT_EQ(nicks.Save(kDefaultsUser), 0);
  CStartupDefaultPlottingStyle style;
  style.SetNumber("NickStyle", 1);
  style.SetText("NickStyleName", "Fine");
  style.SetNumber("StrippingArea", 1);
  style.SetNumber("AreaOfEffect", 0);
  style.SetNumber("Bridges", 1);
  style.SetNumber("NickGap", 1);
  // Saved before the view is opened, because the style is applied while the window is being
  // created; the test does not call it itself until later.
  ASSERT_TRUE(style.MarkModifiedAndSave());
  CCtlView control;
  auto child = std::make_unique<CChildFrame>(&doc_);
  ASSERT_TRUE(child->createchild(app_->MainFrame(), &control, &doc_, "C", qb::winrect{0, 0, 300, 200}));
  qb::desk::pumpmessages();
  zview_tag* core = control.GetZView();
  ASSERT_NE(core, nullptr);
  // The stripping and effect areas take the places the design view gives
  // the waste areas and its display flag; bridges hide the nick gaps.
  const uint8_t* o = core->plot.dialogopts;
  EXPECT_EQ(o[2], 1);
  EXPECT_EQ(o[7], 0);
  EXPECT_EQ(o[9], 1);
  EXPECT_EQ(o[10], 0);
  EXPECT_EQ(core->nickmarks.count, 3);
  EXPECT_STREQ(core->nickstylename, "Fine");
  int32_t shown[10] = {};
  icheckoneupoverlays(doc_.GetZDoc(), core, &core->viewfilter, shown, 10);
  // Of the first ten one-up classes only the one at index 8, class 9, is drawn on a control sheet.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(shown[k], k == 8 ? 1 : 0) << k;
  // With its switch off the nick style is left as it was.
  style.SetNumber("NickStyle", 0);
  style.SetText("NickStyleName", "Other");
  ASSERT_TRUE(style.MarkModifiedAndSave());
  // The stored name is now "Other", which would replace or lose the style if it were read. With
  // the switch off, both the name Fine and its three sizes remain.
  EXPECT_EQ(control.ApplyStartupPlottingStyle(), 1);
  EXPECT_STREQ(core->nickstylename, "Fine");
  EXPECT_EQ(core->nickmarks.count, 3);
  // The tool bar dialog is not the control sheet's.
  int asked = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++asked;
    return qb::kAnswerCancel;
  });
  // The same command goes to both views: the control sheet leaves it unanswered, and the layout
  // view opens its dialog. The second half shows that the hook would have noticed one.
  control.sendmessage(qb::kMsgCommand, 26122, 0);
  EXPECT_EQ(asked, 0);
  view_.sendmessage(qb::kMsgCommand, 26122, 0);
  EXPECT_EQ(asked, 1);
  qb::desk::setmodalhook(nullptr);
  control.setdocument(nullptr);
  child->destroywindow();
  qb::desk::pumpmessages();
  // The defaults are kept in the user's registry and would outlast the test, so both keys are
  // removed to keep later tests from starting with them.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, style.RegistryKey());
  qb::regDeleteKey(qb::RegRoot::CurrentUser, nicks.RegistryKey());
  std::memcpy(gwork->messagecode, "      ", 6);
}

}  // namespace
// Activating a layout has to bring up the stage bar already filled: with this view, its current
// layer's name and the eight elements of that layer.
TEST_F(MfgViews, AnActiveLayoutShowsTheStageBarWithItsLayerAndElements) {
  CMainFrame* frame = app_->MainFrame();
  CStageBar* bar = frame->GetStageBar();
  ASSERT_NE(bar, nullptr);
  // Entering the layout's window again, as the user does.
  view_.onactivateview(false, nullptr, &view_);
  view_.onactivateview(true, &view_, nullptr);
  ASSERT_NE(view_.GetStage(), nullptr);
  EXPECT_EQ(view_.GetStage()->GetKind(), 426);
  EXPECT_TRUE(bar->isvisible()) << "the stage's activation keeps the bar up";
  EXPECT_EQ(bar->View(), &view_);
  EXPECT_EQ(bar->LayerText(), "模板") << "the layout's current layer";
  EXPECT_EQ(bar->GetElementCombo()->getcount(), 8);
  EXPECT_TRUE(bar->GetElementCombo()->widget()->isVisible());
  // A control sheet's stage shows it too.
  CCtlStage control(&view_);
  // Hidden beforehand, so that the bar being visible afterwards is the work of the control stage's
  // activation.
  bar->showwindow(qb::kShowHide);
  control.Activate(false);
  EXPECT_TRUE(bar->isvisible());
  clearmsg();
}
