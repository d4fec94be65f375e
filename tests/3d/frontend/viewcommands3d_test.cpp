// The 3D view's own commands and their ticks: render modes, shadow, the
// units command text, the targets of adding to another open 3D document
// with its choice dialog, the rendering options and the base face command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../core/fold/foldfixture.h"
#include "3d/frontend/basefacedlg.h"
#include "3d/scene/selection.h"
#include "core/fold/foldchanges.h"
#include "3d/frontend/doc3d.h"
#include "3d/frontend/renderingdlgs.h"
#include "3d/frontend/view3d.h"
#include "app/toolbarsdlg.h"
#include "3d/render/renderstate.h"
#include "app/corestreams.h"
#include "app/geommgr.h"
#include "app/mainframe.h"
#include "core/model/sectiontree.h"
#include "core/ws/tempdocs.h"
#include "platform/qt/clipboard.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "iface/display3d.h"
#include "iface/fold3d.h"
#include "iface/state3d.h"
#include "iface/workspace.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "iface/select3d.h"
#include "ui/dialogs/optiondialogs.h"
#include "ui/props/guipropsheet.h"
#include "tools/selecttoolnew.h"
#include "app/toolmgr.h"
#include "iface/state3d.h"

namespace {

// Judges the core's message buffer by its first character alone: a space or the terminator counts
// as no message, whatever follows.
bool blank() { return gwork->messagecode[0] == ' ' || gwork->messagecode[0] == '\0'; }

// Joins one document and one view by hand, with no main frame and no real window. Tests that need
// a window create it themselves. The members are destroyed in reverse order, so the view goes
// before the document it was pointed at.
class ViewCommands3D : public ::testing::Test {
 protected:
  // The view is given both the document object and its core document, and then a size, before the
  // initial 3D update runs with the same 800 by 600. A failed ASSERT here keeps the test body from
  // running, while TearDown still runs. The closing clearmsg drops whatever the setup left in the
  // message buffer.
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    view_.setdocument(&doc_);
    view_.SetCoreDocument(doc_.GetZDoc());
    view_.SetWindowSize(800, 600);
    iinitialupdate3D(doc_.GetZDoc(), view_.GetZView(), 800, 600);
    clearmsg();
  }
  // The hooks go first: they are global, and the tests' lambdas refer to locals that are already
  // gone by now, also when a test left early through an ASSERT. The view is then detached from
  // both documents before the document closes, so that it does not keep pointers to a closed one.
  void TearDown() override {
    SetOpen3DDocumentsHook(nullptr);
    qb::desk::setmodalhook(nullptr);
    view_.setdocument(nullptr);
    view_.SetCoreDocument(nullptr);
    doc_.OnCloseDocument();
    clearmsg();
  }
  // Sends the update code through the same entry as the commands themselves, so the view fills in
  // tick and enabled state without running the command. The tests run a command by passing code 0
  // instead.
  qb::desk::CommandUI update(uint32_t id) {
    qb::desk::CommandUI ui(id);
    view_.oncmdmsg(id, qb::desk::kCodeUpdate, &ui);
    return ui;
  }
  zdoc_tag* z() { return doc_.GetZDoc(); }
  C3DDoc doc_;
  C3DView view_;
};

TEST_F(ViewCommands3D, OnlyTheRenderModeInForceIsTicked) {
  // Set from elsewhere (another view, the options dialog).
  viewmode3d m = getviewmode3d(z(), view_.GetZView());
  // The mode is written to the document's state without a command, so a tick that merely
  // remembered the last command would fail here. Mode 4 belongs to 26027, and the other four ids
  // must stay unticked.
  m.rendermode = 4;
  setviewmode3d(z(), view_.GetZView(), m);
  for (uint32_t id : {27772u, 27787u, 27785u, 27786u, 26027u})
    EXPECT_EQ(update(id).check(), id == 26027u ? 1 : 0) << id;
  // Each command sets its mode.
  EXPECT_TRUE(view_.oncmdmsg(27785, 0, nullptr));
  // Command 27785 stands for mode 2, so running it moves the tick away from 26027, which had it
  // under mode 4.
  EXPECT_EQ(getviewmode3d(z(), view_.GetZView()).rendermode, 2);
  EXPECT_EQ(update(27785).check(), 1);
  EXPECT_EQ(update(26027).check(), 0);
  // A mode without a command unticks them all.
  m.rendermode = 7;
  setviewmode3d(z(), view_.GetZView(), m);
  for (uint32_t id : {27772u, 27787u, 27785u, 27786u, 26027u}) EXPECT_EQ(update(id).check(), 0) << id;
  EXPECT_TRUE(blank());
}

TEST_F(ViewCommands3D, ToolsThatNeedLightFramesOrAMovableDimensionAreOffWithout) {
  viewmode3d m = getviewmode3d(z(), view_.GetZView());
  m.rendermode = 0;
  setviewmode3d(z(), view_.GetZView(), m);
  EXPECT_TRUE(update(25576).enabled()) << "a solid takes light";
  m.rendermode = 1;
  setviewmode3d(z(), view_.GetZView(), m);
  EXPECT_FALSE(update(25576).enabled()) << "a wire frame does not";
  // A new document has no animation frames and no dimension to move.
  int records = 0;
  // The frame count is asserted before the commands are asked, so that a disabled 25801 is tied to
  // a document without frames. The same is done below with iCanMove3dDim for 25613 and 25614.
  ASSERT_EQ(igetNumberFrames(z(), &records), 0);
  clearmsg();
  EXPECT_FALSE(update(25801).enabled());
  ASSERT_EQ(iCanMove3dDim(z()), 0);
  clearmsg();
  EXPECT_FALSE(update(25613).enabled());
  EXPECT_FALSE(update(25614).enabled());
  EXPECT_TRUE(update(25828).enabled()) << "no background holds the view still";
  // A background holds the view's zoom and turns still; the select tool
  // works over background mode 2 only.
  // (The flag stands only with a background picture; the state is set
  // as loading one leaves it.)
  ASSERT_NE(z()->foldmodel, nullptr);
  z()->foldmodel->backgroundflag = 1;
  const struct {
    int mode;
    bool select, zoom;
  } backgrounds[] = {{0, true, true}, {1, false, false}, {2, true, false}};
  // Select and zoom are checked apart because their rules differ. Mode 0 leaves both on and mode 1
  // turns both off, while mode 2 keeps 25521 on but 25828, 25574 and 25837 off.
  for (const auto& b : backgrounds) {
    iSetBackGrdMode(z(), b.mode);
    clearmsg();
    EXPECT_EQ(update(25521).enabled(), b.select) << b.mode;
    for (uint32_t id : {25828u, 25574u, 25837u}) EXPECT_EQ(update(id).enabled(), b.zoom) << b.mode << " " << id;
    // Zooming to fit and out follows the select tool's rule.
    for (uint32_t id : {27791u, 27750u, 27792u}) EXPECT_EQ(update(id).enabled(), b.select) << b.mode << " " << id;
  }
  // Mode and flag are both put back, so that the document is not closed with a background flag
  // that has no picture behind it.
  iSetBackGrdMode(z(), 0);
  z()->foldmodel->backgroundflag = 0;
  clearmsg();
  EXPECT_TRUE(blank());
}

// The view's commands over its document are the common view's, so a 3D
// view answers them as a design view does.
TEST_F(ViewCommands3D, TheCommonDialogCommandsOpenOverA3DView) {
  for (uint32_t id : {26117u, 26116u, 28425u, 26109u, 26100u}) {
    int opened = 0;
    // The hook stands in for the modal loop: it gets the dialog, counts it and answers Cancel, so
    // nothing waits for a user. Exactly one call per command is expected, which catches a command
    // that opens nothing as well as one that opens a second dialog.
    qb::desk::setmodalhook([&](qb::desk::Dialog&) {
      ++opened;
      return qb::kAnswerCancel;
    });
    EXPECT_TRUE(view_.oncmdmsg(id, 0, nullptr)) << id;
    // The hook holds a reference to this pass's counter, so it is removed before the counter goes
    // out of scope.
    qb::desk::setmodalhook(nullptr);
    EXPECT_EQ(opened, 1) << id;
    clearmsg();
  }
  // The selection's properties are the 3D item properties here.
  ReleaseSelectionSheet();
  EXPECT_TRUE(view_.oncmdmsg(26065, 0, nullptr));
  // The sheet outlives the command, so it is looked up afterwards instead of being caught by the
  // modal hook. Releasing any earlier sheet beforehand makes sure that the one found here comes
  // from this command.
  CGuiPropSheet* sheet = FindSelectionSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isvisible());
  ReleaseSelectionSheet();
  clearmsg();
}

// The selection tool of a design view over the 3D view, so that a right
// click on empty space reaches the view's own menu.
class SelectingToolMgr : public CToolMgr {
 public:
  using CToolMgr::CToolMgr;

 protected:
  // Replaces the tool for 25520 and leaves other ids to the common manager. The base is CToolMgr
  // and not C3DToolMgr, so the test that uses this manager puts a C3DToolMgr back when it is done.
  std::unique_ptr<CTool> CreateTool(int id) override {
    if (id == 25520) return std::make_unique<CSelectToolNew>();
    return CToolMgr::CreateTool(id);
  }
};

// Searches depth first and returns the first match, or null. Popups and separators are not
// compared by id, but a popup's entries are searched. The pointer leads into the vector passed in,
// so it is good only while that vector lives unchanged.
const qb::menuitem* findin(const std::vector<qb::menuitem>& items, uint32_t id) {
  for (const qb::menuitem& m : items) {
    if (m.kind != qb::menuitemkind::popup && m.kind != qb::menuitemkind::separator && m.id == id) return &m;
    if (const qb::menuitem* f = findin(m.items, id)) return f;
  }
  return nullptr;
}

TEST_F(ViewCommands3D, TheEmptySpaceMenuShowsTheDisplayAndABackgroundHoldsTheViewStill) {
  view_.SetToolMgr(std::make_unique<SelectingToolMgr>(&view_));
  ASSERT_TRUE(view_.SelectTool(25520));
  std::vector<qb::menubar> menus;
  // The menu is copied, since it is examined after ShowContextMenu has returned. The hook returns
  // 0 in place of a command id, so nothing is picked from the menu.
  qb::desk::setpopupmenuhook([&](const qb::menubar& menu, qb::winpoint) {
    menus.push_back(menu);
    return 0u;
  });
  viewmode3d m = getviewmode3d(z(), view_.GetZView());
  m.rendermode = 2;
  // The switches are set to a mix of on and off, so that a menu that ticks everything or nothing
  // fails. Thickness and transparency must show as ticked (26128 and 27773), graphics and pink
  // creases as unticked (26029 and 27774).
  m.thickness = 1, m.graphics = 0, m.transparent = 1, m.pinkcreases = 0;
  m.perspective = 1;
  setviewmode3d(z(), view_.GetZView(), m);
  // The flag stands only with a background picture: set in the state.
  z()->foldmodel->backgroundflag = 1;
  static const uint32_t kHeld[] = {25828, 27791, 25866, 25574, 25837, 25838, 25831};
  for (int background : {1, 0}) {
    iSetBackGrdMode(z(), background);
    clearmsg();
    // Emptied in each pass so that the size check below proves one menu per right click, and so
    // that entry 0 is this pass's menu.
    menus.clear();
    view_.ShowContextMenu(&view_, 0, 10, 10, 10, 10);
    ASSERT_EQ(menus.size(), 1u) << background;
    const std::vector<qb::menuitem>& items = menus[0].items;
    auto checked = [&](uint32_t id) {
      const qb::menuitem* i = findin(items, id);
      EXPECT_NE(i, nullptr) << id;
      return i != nullptr && i->checked;
    };
    // A missing item reads as disabled here, without a failure. The pass with background 0 closes
    // that gap: it expects the same ids to be enabled, which they can only be when they are in the
    // menu.
    auto enabled = [&](uint32_t id) {
      const qb::menuitem* i = findin(items, id);
      return i != nullptr && i->enabled;
    };
    EXPECT_TRUE(checked(27802));
    // A background greys the perspective item but leaves its tick, so the menu still shows the
    // state in force.
    EXPECT_EQ(enabled(27802), background == 0);
    EXPECT_TRUE(checked(27785));
    for (uint32_t id : {27772u, 27787u, 27786u, 26027u}) EXPECT_FALSE(checked(id)) << id;
    EXPECT_TRUE(checked(26128));
    EXPECT_FALSE(checked(26029));
    EXPECT_TRUE(checked(27773));
    EXPECT_FALSE(checked(27774));
    for (uint32_t id : kHeld) EXPECT_EQ(enabled(id), background == 0) << id << " under " << background;
  }
  z()->foldmodel->backgroundflag = 0;
  view_.SetToolMgr(std::make_unique<C3DToolMgr>(&view_));
  qb::desk::setpopupmenuhook(nullptr);
  clearmsg();
}

TEST_F(ViewCommands3D, ShadowToggledTwiceKeepsItsValues) {
  iSetShadow(z(), 1, 40.0f, 25.0f);
  clearmsg();
  EXPECT_EQ(update(27952).check(), 1);
  // The shadow starts switched on, so the first run turns it off and the second turns it on again.
  // Intensity 40 and sharpness 25 are read back after both, which shows that switching off does
  // not reset them.
  for (int expected : {0, 1}) {
    EXPECT_TRUE(view_.oncmdmsg(27952, 0, nullptr));
    float intensity = 0, sharpness = 0;
    EXPECT_EQ(iGetShadow(z(), &intensity, &sharpness), expected);
    EXPECT_FLOAT_EQ(intensity, 40.0f);
    EXPECT_FLOAT_EQ(sharpness, 25.0f);
    EXPECT_EQ(update(27952).check(), expected);
  }
  // The quality button is never ticked; switches follow the document.
  EXPECT_EQ(update(27955).check(), 0);
  viewmode3d m = getviewmode3d(z(), view_.GetZView());
  m.transparent = 1;
  setviewmode3d(z(), view_.GetZView(), m);
  EXPECT_EQ(update(27773).check(), 1);
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(ViewCommands3D, RulerAndConstructionLinesAndInertCommands) {
  // The starting value is read instead of assumed. With a flag of 0 or 1, 1 - ruler is the other
  // state, so the test holds for either default.
  const int ruler = iGetShowRuler(z());
  EXPECT_TRUE(view_.oncmdmsg(28126, 0, nullptr));
  EXPECT_EQ(iGetShowRuler(z()), 1 - ruler);
  EXPECT_EQ(update(28126).check(), 1 - ruler);
  // The core always reports the flag whose negation the view keeps.
  EXPECT_TRUE(view_.oncmdmsg(26028, 0, nullptr));
  EXPECT_EQ(view_.GetConstructionLines(), 0);
  // These commands count as handled and stay enabled, though no effect is expected of them here. A
  // false result would mean that the view had passed the command on.
  for (uint32_t id : {57643u, 57644u, 26170u, 27065u, 28046u, 26300u, 27250u}) {
    EXPECT_TRUE(view_.oncmdmsg(id, 0, nullptr)) << id;
    EXPECT_TRUE(update(id).enabled()) << id;
  }
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(ViewCommands3D, AmbientLightTakesTheChosenColourOnlyOnOK) {
  const int before = iGetLightColor(z(), -1);
  uint32_t offered = 0;
  // colourchooser() gives access to a replaceable function shared by the whole program, so the
  // present one is kept and put back once both answers have been tried.
  colourchooserfn saved = colourchooser();
  colourchooser() = [&](uint32_t* c) {
    offered = *c;
    return false;
  };
  // Cleared first, so that the flag tells the two answers apart: refusing the colour must leave it
  // false, accepting one must set it. The refusing chooser also records the colour it was offered,
  // which must be the light's present one.
  doc_.setmodified(false);
  EXPECT_TRUE(view_.oncmdmsg(27781, 0, nullptr));
  EXPECT_EQ(offered, static_cast<uint32_t>(before));
  EXPECT_EQ(iGetLightColor(z(), -1), before);
  EXPECT_FALSE(doc_.modified());
  colourchooser() = [](uint32_t* c) {
    *c = 0x00112233u;
    return true;
  };
  EXPECT_TRUE(view_.oncmdmsg(27781, 0, nullptr));
  EXPECT_EQ(iGetLightColor(z(), -1), 0x00112233);
  EXPECT_TRUE(doc_.modified());
  colourchooser() = saved;
  // The hand tool is offered while the camera is free, never ticked.
  const qb::desk::CommandUI hand = update(25866);
  EXPECT_TRUE(hand.enabled());
  EXPECT_EQ(hand.check(), 0);
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(ViewCommands3D, TheUnitsDialogOpensOnTheDocumentsOwnFormat) {
  z3dstate* s = foldstate(z());
  ASSERT_NE(s, nullptr);
  s->dimformat = 'F';
  s->dimndec = 1;
  int places = -1, format = -1, unit = -1;
  // Calling onok makes the dialog move its controls into its fields, which are then copied out
  // while the dialog exists. The answer is still Cancel, so the command must not carry those
  // values into the document. The static cast relies on 26049 opening this very dialog type.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& units = static_cast<COptUnitFormDlg&>(d);
    d.onok();
    places = units.decimalplaces;
    format = units.formatcode;
    unit = units.unit;
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view_.oncmdmsg(26049, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(places, 1);
  EXPECT_EQ(format, 'F');
  // Cancelled: the document keeps its own.
  EXPECT_EQ(s->dimndec, 1);
  clearmsg();
}

// The letter picks what follows the number of places: a slash for F, a backquote for S and nothing
// for D.
TEST(UnitsCommand3D, FormatLetterDecidesTheSuffix) {
  EXPECT_EQ(unitsformatcommand(3, 'F'), "for 3/");
  EXPECT_EQ(unitsformatcommand(3, 'S'), "for 3`");
  EXPECT_EQ(unitsformatcommand(2, 'D'), "for 2");
}

TEST_F(ViewCommands3D, DocumentsNeverSavedAreNoTargetsOfEachOther) {
  C3DDoc other;
  ASSERT_TRUE(other.OnNewDocument());
  // The list holds the asking document as well, as a list of open documents would, so leaving it
  // out is up to AddTargets. Once the other document gets a file name in its core document, it
  // becomes a target, although setpathname was not called on it.
  SetOpen3DDocumentsHook([&] { return std::vector<C3DDoc*>{&doc_, &other}; });
  EXPECT_TRUE(AddTargets(&doc_).empty());
  EXPECT_FALSE(update(27949).enabled());
  isetfilename(other.GetZDoc(), "E:\\b\\tray.Q3D");
  EXPECT_EQ(AddTargets(&doc_).size(), 1u);
  EXPECT_TRUE(update(27949).enabled());
  other.OnCloseDocument();
  clearmsg();
}

TEST_F(ViewCommands3D, TheChoiceListsTheOtherDocumentsOnce) {
  C3DDoc tray, again;
  ASSERT_TRUE(tray.OnNewDocument());
  ASSERT_TRUE(again.OnNewDocument());
  doc_.setpathname("D:\\a\\box.Q3D");
  isetfilename(z(), "D:\\a\\box.Q3D");
  tray.setpathname("E:\\b\\tray.Q3D");
  isetfilename(tray.GetZDoc(), "E:\\b\\tray.Q3D");
  // The same file under another letter case is this document.
  again.setpathname("d:\\A\\BOX.q3d");
  isetfilename(again.GetZDoc(), "d:\\A\\BOX.q3d");
  // Three documents are open but one target remains: the asking document is left out, and so is
  // the one whose path differs from it in letter case alone.
  SetOpen3DDocumentsHook([&] { return std::vector<C3DDoc*>{&doc_, &tray, &again}; });
  EXPECT_EQ(AddTargets(&doc_).size(), 1u);
  // Both answers are tried on a fresh dialog, so that the name chosen in the first pass cannot
  // show up in the second, where it must be empty.
  for (bool ok : {true, false}) {
    CAddToOpen3DDlg dialog(nullptr, &view_);
    std::vector<std::string> entries;
    int selected = -1;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto* list = dynamic_cast<qb::desk::ListBox*>(d.getdlgitem(1002));
      EXPECT_NE(list, nullptr);
      if (list == nullptr) return qb::kAnswerCancel;
      for (int k = 0; k < list->getcount(); ++k) entries.push_back(list->gettext(k));
      selected = list->getcursel();
      // The hook replaces the loop in which a button press would reach the dialog, so onok is
      // called by hand to store the choice before the answer is returned.
      if (ok) d.onok();
      return ok ? qb::kAnswerOk : qb::kAnswerCancel;
    });
    EXPECT_EQ(dialog.domodal(nullptr), ok ? qb::kAnswerOk : qb::kAnswerCancel);
    EXPECT_EQ(entries, (std::vector<std::string>{"tray.Q3D - E:\\b\\"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(dialog.chosenName, ok ? "E:\\b\\tray.Q3D" : "");
    if (ok) { EXPECT_EQ(FindOpen3DDocument(dialog.chosenName), &tray); }
  }
  tray.OnCloseDocument();
  again.OnCloseDocument();
  clearmsg();
  EXPECT_TRUE(blank());
}

TEST_F(ViewCommands3D, AChoiceWiderThanTheListScrollsSideways) {
  C3DDoc near, far;
  ASSERT_TRUE(near.OnNewDocument());
  ASSERT_TRUE(far.OnNewDocument());
  isetfilename(z(), "D:\\a\\box.Q3D");
  isetfilename(near.GetZDoc(), "E:\\b\\tray.Q3D");
  // The path comes to 92 characters, 3 + 40 + 1 + 40 + 8, which is meant to be wider than the
  // list. The check that widest exceeds client confirms it, so the test does not rest on a
  // particular font.
  const std::string deep = "F:\\" + std::string(40, 'x') + "\\" + std::string(40, 'y') + "\\lid.Q3D";
  isetfilename(far.GetZDoc(), deep.c_str());
  near.setpathname("E:\\b\\tray.Q3D");
  far.setpathname(deep);
  for (bool withdeep : {false, true}) {
    SetOpen3DDocumentsHook([&] {
      return withdeep ? std::vector<C3DDoc*>{&doc_, &near, &far} : std::vector<C3DDoc*>{&doc_, &near};
    });
    CAddToOpen3DDlg dialog(nullptr, &view_);
    // The extent starts at -1, a value neither branch accepts, so a hook that did not run or did
    // not find the list cannot pass for an extent of 0.
    int extent = -1, widest = 0, client = 0;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      auto* list = dynamic_cast<qb::desk::ListBox*>(d.getdlgitem(1002));
      if (list == nullptr) return qb::kAnswerCancel;
      // Measured inside the hook, while the dialog and its list exist. The extent must equal the
      // widest entry when that is wider than the client area, and be 0, with nothing to scroll,
      // when all entries fit.
      extent = list->gethorizontalextent();
      client = list->clientrect().right - list->clientrect().left;
      for (int k = 0; k < list->getcount(); ++k) widest = std::max(widest, list->entrywidth(list->gettext(k)));
      return qb::kAnswerCancel;
    });
    dialog.domodal(nullptr);
    if (withdeep) {
      EXPECT_GT(widest, client);
      EXPECT_EQ(extent, widest);
    } else {
      EXPECT_LE(widest, client);
      EXPECT_EQ(extent, 0);
    }
  }
  near.OnCloseDocument();
  far.OnCloseDocument();
  clearmsg();
  EXPECT_TRUE(blank());
}

// The menu path of a command, as "popup>popup>item" texts; "" when absent.
std::string menupath(const std::vector<qb::menuitem>& items, uint32_t id) {
  for (const qb::menuitem& i : items) {
    if (i.kind == qb::menuitemkind::popup) {
      // An empty result means that the command is not below this popup, so the search moves on to
      // the next entry. On the way back up each popup puts its own text in front, which builds a
      // path such as view menu, close-up submenu, item.
      const std::string below = menupath(i.items, id);
      if (!below.empty()) return i.text + ">" + below;
    } else if (i.id == id) {
      return i.text;
    }
  }
  return {};
}

TEST(Menus3D, CloseUpOptionsSitUnderTheViewMenus) {
  for (uint32_t menu : {129u, 130u}) {
    const qb::menubar* bar = qb::res::menu(menu);
    ASSERT_NE(bar, nullptr) << menu;
    EXPECT_EQ(menupath(bar->items, 26047), "(&V)视图>(&S)微距窗口>(&O)微距窗口选项...") << menu;
  }
}

// Each button of the 3D display tool bar has its tip.
TEST(Menus3D, TheDisplayToolBarButtonsHaveTheirTips) {
  const struct {
    uint32_t id;
    const char* tip;
  } rows[] = {{27772, "实体"},       {27785, "实体带有边缘"}, {27786, "边缘带有高亮光"}, {26027, "隐藏辅助线"},
              {27787, "线框"},       {27802, "透视"},         {26128, "纸板厚度"},       {26029, "图像"},
              {27773, "透明"},       {27774, "显示折线"},     {27775, "边界框"},         {27952, "阶梯阴影"},
              {27955, "3D渲染和图像质量"}};
  for (const auto& r : rows) {
    // The resource string holds two texts with a line feed between them, and the tip is what
    // follows the first feed. A string without a feed has no tip and stops the test.
    const std::string_view full = qb::res::string(r.id);
    const size_t feed = full.find('\n');
    ASSERT_NE(feed, std::string_view::npos) << r.id;
    EXPECT_EQ(full.substr(feed + 1), r.tip) << r.id;
  }
  EXPECT_EQ(qb::res::string(28048), "输入托盘从 xml文件给当前3D设计");
}

TEST(RenderingOptions3D, OpensWithOpenGLForViewsAndBitmaps) {
  C3DRenderingOptionsDlg dialog;
  // Each flag starts as the opposite of what is expected, so the checks fail if the hook is not
  // called.
  bool opengl = false, direct = true, bitmaps = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    opengl = d.isdlgbuttonchecked(2427) == qb::kChecked;
    direct = d.isdlgbuttonchecked(2426) == qb::kChecked;
    bitmaps = d.isdlgbuttonchecked(7125) == qb::kChecked;
    // Choosing Direct3D is read at once.
    d.checkdlgbutton(2426, qb::kChecked);
    // Checking the button from code sets its state but does not stand for a click, so the click
    // notification is sent by hand. The bitmaps box below is clicked through Qt instead, which
    // both toggles and notifies.
    d.oncommand(qb::makewparam(2426, qb::kNotifyButtonClicked), 0);
    // A click on the bitmaps box turns it off, and that is read at once.
    if (auto* box = qobject_cast<QAbstractButton*>(d.getdlgitem(7125)->widget())) box->click();
    return qb::kAnswerCancel;
  });
  dialog.DoModal();
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(opengl);
  EXPECT_FALSE(direct);
  EXPECT_TRUE(bitmaps);
  // The dialog was cancelled, yet its fields hold the new choices, because they are read at the
  // click and not on OK. Engine 0 is the value after Direct3D was chosen.
  EXPECT_EQ(dialog.engine, 0);
  EXPECT_FALSE(dialog.openGLBitmaps);
  EXPECT_EQ(NameAndFolderText("E:\\b\\tray.Q3D"), "tray.Q3D - E:\\b\\");
}

TEST(RenderingOptions3D, ACancelledDialogEndsTheBitmapDrag) {
  // The render state is shared by the whole process, so the timer field is set to a known 0 first
  // and put back to 0 after the check.
  renderstate().dragtimer = 0;
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
  RunRenderingOptions(nullptr);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(renderstate().dragtimer, 2);
  renderstate().dragtimer = 0;
}

// Counts the leaves of a section tree recursively. A null node counts 0 and a leaf counts 1
// without a look at its children, so the count shows whether an item was added anywhere in the
// tree.
int leavesbelow(const zitemtree* n) {
  if (n == nullptr) return 0;
  if (n->kind == TREE_LEAF) return 1;
  return leavesbelow(n->left) + leavesbelow(n->right);
}

// The item entry of the design views' manager makes nothing in a folded
// model: no reference, no item, where the common manager would log one.
TEST_F(ViewCommands3D, TheGeometryManagerMakesNoItems) {
  CGeometryMgr* manager = view_.GetGeometryMgr();
  ASSERT_NE(dynamic_cast<C3DGeometryMgr*>(manager), nullptr);
  const int before = leavesbelow(z()->rootsection);
  EXPECT_EQ(manager->ApplyItemGeometry(nullptr, "FROM 0,0 TO 10,0", 1), "");
  EXPECT_EQ(leavesbelow(z()->rootsection), before);
  clearmsg();
}

// Without a main frame there are no rendering-engine options to open.
TEST_F(ViewCommands3D, RenderingOptionsNeedTheMainFrame) {
  // The missing main frame is the condition under test, so it is asserted first. The command still
  // counts as handled; it just opens no dialog.
  ASSERT_EQ(CMainFrame::Get(), nullptr);
  int opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++opened;
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view_.oncmdmsg(27803, 0, nullptr));
  EXPECT_EQ(opened, 0);
}

TEST_F(ViewCommands3D, BaseFaceNeedsOneSelectedDesignWithFolds) {
  EXPECT_FALSE(update(26023).enabled());
  // Nothing selected: the command does nothing.
  int opened = 0;
  // Running the command directly passes by its disabled state, so this shows that the command
  // itself also checks the selection before it opens a dialog.
  qb::desk::setmodalhook([&](qb::desk::Dialog&) {
    ++opened;
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view_.oncmdmsg(26023, 0, nullptr));
  EXPECT_EQ(opened, 0);
  clearmsg();
  EXPECT_TRUE(blank());
}

}  // namespace

namespace {

// The steps of the 3D undo list (a base face change is one).
int undosteps(zdoc_tag* doc) {
  // Follows the list from its newest end, undohead, to null. The document must have a fold model.
  int n = 0;
  for (z3dundostep* u = doc->foldmodel->undohead; u != nullptr; u = u->next) ++n;
  return n;
}

// Three 10 x 10 panels side by side, folded at both creases.
zfolddesign* threepanels(zdoc_tag* doc) {
  zfolddesign* d = newfolddesign();
  // slot points at the link to fill next, first the list head and then the next field of the last
  // face. The faces so keep the order of their positions, starting at x = 0, 10 and 20.
  zfoldface** slot = &d->facelist;
  for (int k = 0; k < 3; ++k) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::square(10.0f * static_cast<float>(k), 0.0f, 10.0f);
    *slot = f;
    slot = &f->next;
  }
  appenddesign(doc->foldmodel, d);
  countfoldsfaces(d);
  zfoldface* a = d->facelist;
  // Fold k joins panels k and k + 1, counted from 1, along the line x = 10k from y = 0 to y = 10,
  // at a quarter turn in radians. Each fold is hung on the end of the masterlink chain, so the
  // folds keep their order too.
  for (int k = 1; k < 3; ++k) {
    zfold* f = newfold();
    f->firstface = a;
    f->secondface = a->next;
    f->start[0] = f->end[0] = 10.0f * static_cast<float>(k);
    f->end[1] = 10.0f;
    f->direction[1] = 1.0f;
    f->angle = 1.5707964f;
    zfold** fs = &d->foldlist;
    while (*fs != nullptr) fs = &(*fs)->masterlink;
    *fs = f;
    a = a->next;
  }
  // Comes last, since it works on the finished lists of faces and folds. The design already
  // belongs to the document's model by then, and the tests do not free the pointer they get.
  linkfolds(d);
  return d;
}

TEST_F(ViewCommands3D, ThreeClicksThenOKLeaveTheThirdFaceAndOneUndoStep) {
  zdoc_tag* doc = z();
  zfolddesign* d = threepanels(doc);
  zfolddesign* e = threepanels(doc);
  EXPECT_FALSE(update(26023).enabled());
  toggle3ddesign(doc, d);
  toggle3ddesign(doc, e);
  EXPECT_FALSE(update(26023).enabled()) << "two designs selected";
  // A second toggle of the same design takes it out of the selection again, which leaves one
  // design and so enables the command.
  toggle3ddesign(doc, e);
  ASSERT_TRUE(update(26023).enabled());
  d->basefacep = d->facelist->next;
  const int before = undosteps(doc);
  zfoldface* third = d->facelist->next->next;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) {
    // The points are in the design's flat coordinates. The panels cover x from 0 to 10, 10 to 20
    // and 20 to 30, so 5, 15 and 25 hit the middle of the first, second and third, while -5 lies
    // left of them and is refused.
    auto& pick = static_cast<CSetBaseFaceDlg&>(dialog);
    EXPECT_FALSE(pick.ChooseFaceAt(-5.0f, 5.0f)) << "outside every face";
    EXPECT_TRUE(pick.ChooseFaceAt(5.0f, 5.0f));
    EXPECT_TRUE(pick.ChooseFaceAt(15.0f, 5.0f));
    EXPECT_TRUE(pick.ChooseFaceAt(25.0f, 5.0f));
    EXPECT_TRUE(pick.OkEnabled());
    EXPECT_EQ(pick.DefaultButton(), static_cast<uint32_t>(qb::kAnswerOk));
    pick.onok();
    return qb::kAnswerOk;
  });
  EXPECT_TRUE(view_.oncmdmsg(26023, 0, nullptr));
  EXPECT_EQ(d->basefacep, third);
  ASSERT_EQ(undosteps(doc), before + 1);
  // The step brings back the face the design had before the first click.
  ASSERT_EQ(doc->foldmodel->undohead->poses.size(), 1u);
  // The recorded face number counts from 1: the design started on its second panel,
  // facelist->next, which gives 2. A step recorded at a later click would hold another face.
  EXPECT_EQ(doc->foldmodel->undohead->poses[0].baseface, 2);
  EXPECT_TRUE(doc_.modified());
  clearmsg();
}

TEST_F(ViewCommands3D, WithoutABaseFaceEnterCancelsUntilAFaceIsClicked) {
  zdoc_tag* doc = z();
  zfolddesign* d = threepanels(doc);
  toggle3ddesign(doc, d);
  d->basefacep = nullptr;
  auto isdefault = [](qb::desk::Dialog& dialog, int id) {
    auto* b = qobject_cast<QPushButton*>(dialog.getdlgitem(static_cast<uint32_t>(id))->widget());
    return b != nullptr && b->isDefault();
  };
  bool seen = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& dialog) {
    auto& pick = static_cast<CSetBaseFaceDlg&>(dialog);
    // With a base face already set there would be nothing to check, so the hook leaves with seen
    // still false and the expectation after the command fails with its message.
    if (pick.Face() != nullptr) return qb::kAnswerCancel;
    seen = true;
    EXPECT_FALSE(pick.OkEnabled());
    EXPECT_EQ(pick.DefaultButton(), static_cast<uint32_t>(qb::kAnswerCancel));
    // Asks the Qt button itself as well as DefaultButton, because it is the button's own default
    // state that decides what Enter does.
    EXPECT_TRUE(isdefault(dialog, qb::kAnswerCancel));
    EXPECT_FALSE(isdefault(dialog, qb::kAnswerOk));
    EXPECT_TRUE(pick.ChooseFaceAt(15.0f, 5.0f));
    EXPECT_TRUE(isdefault(dialog, qb::kAnswerOk));
    EXPECT_FALSE(isdefault(dialog, qb::kAnswerCancel));
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(view_.oncmdmsg(26023, 0, nullptr));
  qb::desk::setmodalhook(nullptr);
  EXPECT_TRUE(seen) << "the design had a base face of its own";
  // Cancel keeps the clicked face.
  EXPECT_EQ(d->basefacep, d->facelist->next);
  clearmsg();
}

}  // namespace

namespace {

TEST_F(ViewCommands3D, AButtonPressToItsReleaseIsOneBendAction) {
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 300};
  // The messages below are sent to a window, which the fixture does not make, so the view is
  // created here and destroyed again before TearDown detaches it.
  ASSERT_TRUE(view_.create(p));
  zbendrec* marker = view_.GetBendMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->inaction, 0);
  for (auto [down, up] : {std::pair{qb::kMsgLButtonDown, qb::kMsgLButtonUp},
                          std::pair{qb::kMsgRButtonDown, qb::kMsgRButtonUp},
                          std::pair{qb::kMsgMButtonDown, qb::kMsgMButtonUp}}) {
    view_.sendmessage(down, 0, qb::makelparam(20, 20));
    EXPECT_EQ(marker->inaction, 1) << down;
    // Set by hand in place of a real bend. The mouse move must leave it at 1, so that one drag
    // makes one undo step, and the release must clear it together with inaction, so that the next
    // press starts a new action.
    marker->recorded = 1;  // the action's step was made
    view_.sendmessage(qb::kMsgMouseMove, 0, qb::makelparam(30, 30));
    EXPECT_EQ(marker->recorded, 1);
    view_.sendmessage(up, 0, qb::makelparam(30, 30));
    EXPECT_EQ(marker->inaction, 0) << up;
    EXPECT_EQ(marker->recorded, 0);
  }
  view_.destroywindow();
}

}  // namespace

namespace {

// The picture's pixel size from its SVG view box, and the box of its
// pixels that are not white.
bool picturesize(int* w, int* h, QRect* inked) {
  // Returns false when there is no picture, no view box, no embedded PNG or one that does not
  // load. The sizes may already be filled in by then, so the results count only after true.
  std::vector<uint8_t> svg;
  if (!qb::desk::clipboardget(qb::desk::kClipPicture, &svg)) return false;
  const std::string text(svg.begin(), svg.end());
  const size_t at = text.find("viewBox=\"");
  if (at == std::string::npos || std::sscanf(text.c_str() + at, "viewBox=\"0 0 %d %d\"", w, h) != 2) return false;
  const std::string mark = "base64,";
  const size_t b = text.find(mark);
  if (b == std::string::npos) return false;
  // The image data runs from just after the mark to the next quotation mark, hence the length e -
  // b - mark.size().
  const size_t e = text.find('"', b);
  const QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(text.substr(b + mark.size(), e - b - mark.size())));
  QImage image;
  if (!image.loadFromData(png, "PNG")) return false;
  *inked = QRect();
  // Grows the box by one pixel at a time, starting from an empty rectangle, and masks out alpha so
  // that colour alone decides. A picture that is white throughout leaves the box empty.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) *inked |= QRect(x, y, 1, 1);
  return true;
}

TEST_F(ViewCommands3D, ACopyDrawsTheFlatPictureOfTheViewAndLeavesNoPasteSection) {
  zdoc_tag* doc = z();
  zfolddesign* d = threepanels(doc);
  ASSERT_NE(d, nullptr);
  // Edges only: the paste section is the drawing of the panels' outlines.
  doc->foldmodel->viewmode = 1;
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  // The size the picture should take: the paste section's own extent.
  zitemtree* probe = iMake3DPasteSec(doc, view_.GetZView());
  ASSERT_NE(probe, nullptr);
  // The extent is copied by value, because the section it belongs to is deleted on the next line.
  // That also makes sure that the copy under test has to build a section of its own.
  const zsize_tag e = probe->extent;
  iDelete3DPasteSec();
  clearmsg();
  ASSERT_GT(e.xmax, e.xmin);
  // One pixel for every 0.29 units, cut to a whole number, plus one. An extent of 30 by 10 would
  // give 1 + 103 = 104 by 1 + 34 = 35 pixels.
  const int w = 1 + static_cast<int>((e.xmax - e.xmin) / 0.29f), h = 1 + static_cast<int>((e.ymax - e.ymin) / 0.29f);
  const ztransform_tag flat = view_.GetWndData()->transform;

  // Emptied so that what is found on the clipboard afterwards comes from this copy.
  qb::desk::setclipboard({});
  view_.OnEditCopy();
  int pw = 0, ph = 0;
  QRect inked;
  ASSERT_TRUE(picturesize(&pw, &ph, &inked));
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  // The outlines fill the picture to each of its sides.
  EXPECT_LE(inked.left(), 2);
  EXPECT_LE(inked.top(), 2);
  // The last column is pw - 1 and QRect::right() is inclusive, so this allows a margin of two
  // pixels, the same as on the left and at the top.
  EXPECT_GE(inked.right(), pw - 3);
  EXPECT_GE(inked.bottom(), ph - 3);
  EXPECT_TRUE(qb::desk::clipboardhas(kClipboardWorkspace)) << "the flat picture goes as a block too";
  EXPECT_TRUE(std::any_of(ran.begin(), ran.end(), [](const std::string& t) {
    return t.find("copyc (:FOLDED,0.01..) item") != std::string::npos;
  })) << ::testing::PrintToString(ran);
  EXPECT_EQ(get3dpastesection(), nullptr) << "the section lived only for the copy";
  // Compared byte for byte: the copy must leave the view's transform exactly as it was.
  EXPECT_EQ(std::memcmp(&view_.GetWndData()->transform, &flat, sizeof flat), 0);

  // Folded designs selected: the block only, no picture.
  toggle3ddesign(doc, d);
  refreshselstate3d(doc->foldmodel);
  ASSERT_EQ(iDesignSelIsEmpty(doc), 0);
  qb::desk::setclipboard({});
  view_.OnEditCopy();
  EXPECT_FALSE(qb::desk::clipboardhas(qb::desk::kClipPicture));
  EXPECT_EQ(get3dpastesection(), nullptr);
  // The observer is global and refers to the local list of commands, so it is removed before the
  // test ends.
  CGeometryMgr::CommandObserver() = nullptr;
  qb::desk::setclipboard({});
  clearmsg();
}

}  // namespace

namespace {

TEST_F(ViewCommands3D, TheToolBarsCommandListsTheFive3DBarsAndTheFramesButtonNothing) {
  std::vector<std::string> names;
  int opened = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    ++opened;
    auto* dialog = dynamic_cast<C3DToolbarsDlg*>(&d);
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr)
      for (int k = 0; k < dialog->Count(); ++k) names.push_back(dialog->ItemText(k));
    return qb::kAnswerOk;
  });
  EXPECT_TRUE(view_.oncmdmsg(26066, 0, nullptr));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(names, (std::vector<std::string>{"3D视图", "三维工具", "3D尺寸", "动画", "视图模式"}));
  // The stage bar's tool bars button serves design views only.
  view_.oncmdmsg(27712, 0, nullptr);
  // The hook is still in place, so a dialog opened by 27712 would have raised the count to 2.
  EXPECT_EQ(opened, 1);
  qb::desk::setmodalhook(nullptr);
}

}  // namespace
