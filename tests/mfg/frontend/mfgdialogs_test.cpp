// The new layer, item label and custom die-board tool dialogs, and the
// element selection of the manufacturing view.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>
#include <algorithm>

#include "core/model/selitems.h"
#include "core/lang/message.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/catalogs.h"
#include "frontendfixture.h"
#include "platform/base/resources.h"
#include "platform/qt/menus.h"
#include "tests/app/layoutoverlay.h"
#include "iface/overlays.h"
#include "defaults/catalogue/nicks.h"
#include "mfg/frontend/bridgingdlg.h"
#include "mfg/frontend/mfgdialogs.h"
#include "mfg/frontend/mfgselection.h"
#include "platform/qt/controls.h"
#include "platform/qt/qtdc.h"
#include "core/model/environ.h"

namespace {

class MfgSmallDialogs : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    CShowSelectionTree::ForgetSelections();
  }
  // The cast gives null when the control is not a combo box.
  static qb::desk::ComboBox* combo(qb::desk::Dialog& d, uint32_t id) {
    return dynamic_cast<qb::desk::ComboBox*>(d.getdlgitem(id));
  }
};

// ---- new layer

TEST_F(MfgSmallDialogs, TheLayerDialogOffersOnlyNamesTheLayoutLacks) {
  addlayoutoverlay(z, "Glue");
  {
    CDefMFGUserLayers layers(nullptr, "");
    // Five names stand against four states. Glue goes because the layout has it, the empty name is
    // skipped although its state is 1, Varnish is offered although its state is 0, and NoState has
    // no state at its position.
    layers.At<CCADDefault>(0)->List() = {"Glue", "glue", "", "Varnish", "NoState"};
    layers.At<CCADDefault>(1)->List() = {"1", "1", "1", "0"};
    ASSERT_EQ(layers.Save(kDefaultsUser), 0);
  }
  std::vector<std::string> offered;
  onmodal = [&](qb::desk::Dialog& d) {
    qb::desk::ComboBox* box = combo(d, 5613);
    for (int k = 0; box != nullptr && k < box->getcount(); ++k) offered.push_back(box->getlbtext(k));
    // The text is none of the offered names, so the dialog has to return what was typed and not a
    // list entry.
    box->settext("Typed");
    d.onok();
    return d.result();
  };
  CNewMfgLayerDlg dialog(z);
  ASSERT_EQ(dialog.DoModal(), qb::kAnswerOk);
  EXPECT_EQ(offered, (std::vector<std::string>{"glue", "Varnish"}))
      << "the present name is left out, one in another case is not, the list ends with the states";
  EXPECT_EQ(dialog.name, "Typed");
}

TEST_F(MfgSmallDialogs, RefusedLayerNamesAskAgain) {
  struct {
    // The empty name gets the punctuation message and not one of its own. The last two cases show
    // that the comparison with present names minds case: Glue is taken, glue is free.
    std::string name, message;
  } const cases[] = {{"a\"b", "那个名是无效的; 不允许标点符号."}, {"it's", "那个名是无效的; 不允许标点符号."},
                     {"a`b", "那个名是无效的; 不允许标点符号."},  {"a;b", "那个名是无效的; 不允许标点符号."},
                     {"a!", "那个名是无效的; 不允许标点符号."},   {"", "那个名是无效的; 不允许标点符号."},
                     {std::string(131, 'x'), "那个名字是无效的; 层名太长."},
                     {"Glue", "那个名已使用."},                  {"glue", ""}};
  for (const auto& c : cases) EXPECT_EQ(NewLayerNameRefusal(c.name, {"Glue"}), c.message) << c.name;
  // 130 characters is the longest name allowed; the 131 in the table above is the first refused.
  EXPECT_EQ(NewLayerNameRefusal(std::string(130, 'x'), {}), "");

  addlayoutoverlay(z, "Glue");
  std::vector<std::string> typed = {"Glue", "bad!", "Varnish"};
  onmodal = [&](qb::desk::Dialog& d) {
    // dialogsrun has already counted the dialog being answered, so the first one reads typed[0].
    // It has to be set back to 0 before the list is replaced by a shorter one.
    combo(d, 5613)->settext(typed[dialogsrun - 1]);
    d.onok();
    return d.result();
  };
  // Each refusal shows one box and opens the dialog again, so Glue and bad! cost two rounds and
  // Varnish ends the third.
  EXPECT_TRUE(CreateMfgLayer(&view));
  EXPECT_EQ(dialogsrun, 3);
  EXPECT_EQ(boxes, (std::vector<std::string>{"那个名已使用.", "那个名是无效的; 不允许标点符号."}));
  EXPECT_NE(std::find(doc.lines.begin(), doc.lines.end(), "exe MFGOVERLAYS with `CREATE` `Varnish` FILE MFG"),
            doc.lines.end());

  // A long Chinese name the dialog lets through is made, not dropped: its
  // length counts in the core's bytes, two a character.
  std::string longname;
  // 65 characters at two bytes each make exactly 130, the limit; one more makes 132. Counted in
  // UTF-8, at three bytes each, the same name would come to 195 and be refused.
  for (int k = 0; k < 65; ++k) longname += "层";
  EXPECT_EQ(NewLayerNameRefusal(longname, {}), "");
  EXPECT_EQ(NewLayerNameRefusal(longname + "层", {}), "那个名字是无效的; 层名太长.");
  typed = {longname};
  dialogsrun = 0;
  boxes.clear();
  EXPECT_TRUE(CreateMfgLayer(&view));
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(std::find(doc.lines.begin(), doc.lines.end(), "exe MFGOVERLAYS with `CREATE` `" + longname + "` FILE MFG"),
            doc.lines.end());

  // Cancel is the way out of the asking loop, and the caller learns of it by the false result.
  onmodal = [&](qb::desk::Dialog&) { return qb::kAnswerCancel; };
  EXPECT_FALSE(CreateMfgLayer(&view));
}

// ---- item labels

TEST_F(MfgSmallDialogs, ItemLabelsOpenWithTheViewsSettings) {
  // The shown number is the size divided by 0.254 and rounded: 5.08 gives 20, and 4.0 gives 15.75,
  // shown as 16. The second size matches no list entry, so nothing is selected and the box only
  // carries the text.
  struct {
    float slant, size;
    bool italic;
    int selected;
    std::string shown;
  } const cases[] = {{0.1919862f, 5.08f, true, 0, "20"}, {0.17f, 4.0f, false, -1, "16"}};
  for (const auto& c : cases) {
    onmodal = [&](qb::desk::Dialog& d) {
      EXPECT_EQ(checked(d, 3561), c.italic);
      EXPECT_EQ(combo(d, 3562)->getcursel(), c.selected);
      EXPECT_EQ(combo(d, 3562)->text(), c.shown);
      EXPECT_EQ(combo(d, 3562)->getcount(), 37);
      return qb::kAnswerCancel;
    };
    // Copies are handed over because the call takes pointers it may write through; they are
    // compared with the case afterwards.
    float slant = c.slant, size = c.size;
    int16_t mode = 1;
    EXPECT_FALSE(EditItemLabels(&view, &slant, &size, &mode));
    EXPECT_FLOAT_EQ(size, c.size) << "Cancel changes nothing";
  }
}

TEST_F(MfgSmallDialogs, ItemLabelsTakeATypedSizeAndKeepTheTextSettingsWithoutLabels) {
  onmodal = [&](qb::desk::Dialog& d) {
    // The focus handler is called by hand after each text. The first call accepts 37, which
    // becomes the previous size that the second call puts back in place of abc.
    combo(d, 3562)->settext("37");
    static_cast<CItemNamesDlg&>(d).OnSizeKillFocus();
    combo(d, 3562)->settext("abc");
    static_cast<CItemNamesDlg&>(d).OnSizeKillFocus();
    EXPECT_EQ(combo(d, 3562)->text(), "37") << "a text that is no number gives the previous size back";
    click(d, 2428);
    // The other two label buttons are cleared by hand, which leaves 2426 as the choice. The slant
    // box is checked before that click, since the click disables it together with the size.
    d.checkdlgbutton(2427, qb::kUnchecked);
    d.checkdlgbutton(3561, qb::kChecked);
    d.checkdlgbutton(2428, qb::kUnchecked);
    click(d, 2426);
    EXPECT_FALSE(d.getdlgitem(3562)->isenabled());
    EXPECT_FALSE(d.getdlgitem(3561)->isenabled());
    d.onok();
    return d.result();
  };
  float slant = 0, size = 5.08f;
  int16_t mode = 1;
  // 37 times 0.254 is the 9.398 expected here. The slant went in as 0 and comes back set, because
  // its box was checked even though it was disabled at the end. Choice 2426 gives mode 0.
  ASSERT_TRUE(EditItemLabels(&view, &slant, &size, &mode));
  EXPECT_EQ(mode, 0);
  EXPECT_NEAR(size, 9.398f, 1e-5f);
  EXPECT_FLOAT_EQ(slant, 0.1919862f) << "the text settings are returned without labels too";
}

// ---- custom die-board tools

class CustomToolDialog : public MfgSmallDialogs {
 protected:
  // The pointer returned is the table's own row, the same one FindTool hands back, so the tests
  // can compare addresses.
  static CGeometryToolCatalogItem* row(CGeometryToolCatalogTable& t, const char* name, const char* workspace,
                                       int placement, const char* recvar) {
    auto* r = dynamic_cast<CGeometryToolCatalogItem*>(t.AddRow(name));
    EXPECT_NE(r, nullptr);
    r->SetText("Workspace", workspace);
    r->SetNumber("Placement", placement);
    r->SetText("RecVar", recvar);
    return r;
  }
};

TEST_F(CustomToolDialog, ToolsAreFoundWithoutCaseAndTheUserCatalogueFirst) {
  // The dialog is never shown; its two catalogues are filled directly and searched after
  // construction.
  CCustomDieboardToolDlg dialog(1, "frame.ws", 3, "", 1, "PUSH.WS", 8, "push.rec");
  CGeometryToolCatalogItem* any = row(dialog.SystemCatalog(), "System frame", "FRAME.WS", 3, "X.REC");
  CGeometryToolCatalogItem* user = row(dialog.UserCatalog(), "User frame", "Frame.Ws", 3, "OTHER");
  // This row shares workspace and placement with the next and comes first, so only a comparison of
  // the record variable can lead past it to Push.
  row(dialog.SystemCatalog(), "Push other", "PUSH.WS", 8, "OTHER.REC");
  CGeometryToolCatalogItem* push = row(dialog.SystemCatalog(), "Push", "push.ws", 8, "PUSH.REC");
  // The record variable asked for matches neither frame row, yet both are found: at placement 3 it
  // plays no part.
  EXPECT_EQ(dialog.FindTool("frame.ws", 3, "whatever"), user) << "the user's row comes first";
  EXPECT_EQ(dialog.SystemCatalog().FindTool("frame.ws", 3, "whatever"), any);
  EXPECT_EQ(dialog.FindTool("push.ws", 8, "push.rec"), push) << "placement 8 needs its record variable";
  EXPECT_EQ(dialog.FindTool("push.ws", 8, "none"), nullptr);
  // The workspace alone is not enough; no row has it at placement 4.
  EXPECT_EQ(dialog.FindTool("frame.ws", 4, ""), nullptr);
}

TEST_F(CustomToolDialog, TheDocumentsToolsAreChosenAndWrittenBack) {
  put("DPRS.DEF.DIE.GTOOL", 1);
  put("DPRS.DEF.DIE.GTYP", 3);
  // The text variable is defined before it is set. Its lower-case name has to find the FRAME.WS
  // row saved further down.
  ASSERT_TRUE(idefinevariable(z, "DPRS.DEF.DIE.GTNAM$"));
  isetitextvar(z, "DPRS.DEF.DIE.GTNAM$", "frame.ws");
  // The post-run tool is asked for without naming one, which is what makes the first OK in the
  // handler fail.
  put("DPRS.DEF.DIE.PTOOL", 1);
  int run = 0;
  onmodal = [&](qb::desk::Dialog& d) {
    auto& c = static_cast<CCustomDieboardToolDlg&>(d);
    ++run;
    if (run == 1) {
      // The store's catalogue stays out: the tables are filled here.
      EXPECT_EQ(d.getdlgitemtext(4792), "FRAME.WS") << "the template tool is chosen and shown";
      EXPECT_EQ(d.getdlgitemtext(4793), "") << "no post-run tool is chosen";
      d.onok();
      EXPECT_FALSE(d.ended()) << "a tool asked for needs its choice";
      // Whatever the click does to the box, it is cleared again and the handler is called
      // directly, so the dialog ends up with no post-run tool wanted and its button disabled.
      d.checkdlgbutton(4788, qb::kUnchecked);
      click(d, 4788);
      d.checkdlgbutton(4788, qb::kUnchecked);
      c.OnUsePostRun();
      EXPECT_FALSE(d.getdlgitem(2464)->isenabled());
      d.onok();
      // If OK were refused again, the dialog would be left by Cancel, and the variables checked at
      // the end would show it.
      return d.ended() ? d.result() : static_cast<int>(qb::kAnswerCancel);
    }
    return static_cast<int>(qb::kAnswerCancel);
  };
  // Through the view command with the rows in the options store.
  {
    // The handler above is only stored at this point. The row is saved before the command opens
    // the dialog, which reads it from the options store.
    CGeometryToolCatalogTable table(nullptr, "");
    row(table, "Frame", "FRAME.WS", 3, "");
    ASSERT_EQ(table.Save(kDefaultsUser), 0);
  }
  EditCustomDieboardTools(&view);
  EXPECT_EQ(run, 1);
  // The template tool is kept and the post-run request is cleared to 0. The name is written back
  // in the catalogue's spelling, FRAME.WS, not the frame.ws the document held.
  EXPECT_FLOAT_EQ(real("DPRS.DEF.DIE.GTOOL"), 1);
  EXPECT_FLOAT_EQ(real("DPRS.DEF.DIE.PTOOL"), 0);
  EXPECT_EQ(text("DPRS.DEF.DIE.GTNAM$"), "FRAME.WS");
  EXPECT_FLOAT_EQ(real("DPRS.DEF.DIE.GTYP"), 3);
}

// ---- element selection

struct element : CMfgElement {
  int kind;
  bool hole;
  // The log is borrowed and written to by the destructor, so it has to be declared before whatever
  // owns the elements.
  std::vector<std::string>* log;
  element(int k, std::vector<std::string>* l, bool h = false) : kind(k), hole(h), log(l) {}
  ~element() override { log->push_back("freed " + std::to_string(kind)); }
  // No items and a count of 0: code that walks an element's items finds nothing to do here.
  zselitemref* ItemRefs(int* count) override {
    *count = 0;
    return nullptr;
  }
  // Deleting only makes a log entry; the object lives on until its destructor adds the freed
  // entry. That lets a test tell what was done to the layout from when the element was let go.
  void Delete(CKMPlotHint*) override { log->push_back("delete " + std::to_string(kind)); }
  int Kind() const override { return kind; }
  void Paint(CGWnd*, qb::DeviceContext*) override {}
  void PaintOverlay(CGWnd*, qb::DeviceContext*) override {}
  bool IsFemaleHole() const override { return hole; }
};

TEST(MfgSelMask, AcceptsTheKindsOfItsRange) {
  std::vector<std::string> log;
  // Both ends of the range belong to the mask, so 200 to 200 accepts exactly one kind.
  CMfgSelMask rubber(200, 200);
  element a(200, &log), b(100, &log);
  EXPECT_EQ(rubber.Accepts(&a), 1);
  EXPECT_EQ(rubber.Accepts(&b), 0);
  EXPECT_TRUE(rubber.IsExactly(200));
  EXPECT_FALSE(rubber.IsExactly(100));
  // The range covers the whole table of types, and clearing one flag takes out that kind without
  // touching its neighbours: 7 is refused and 8 still accepted. Kind 50 lies beyond the table and
  // is refused without a flag.
  CMfgSelMask filter(0, kMfgElementTypes - 1);
  filter.flags[7] = 0;
  EXPECT_EQ(filter.AcceptsKind(7), 0);
  EXPECT_EQ(filter.AcceptsKind(8), 1);
  EXPECT_EQ(filter.AcceptsKind(50), 0);
  EXPECT_EQ(CMfgSelMask(5, 4).AcceptsKind(5), 0) << "an empty mask accepts nothing";
}

TEST_F(MfgSmallDialogs, TheElementSelectionCountsOnlyElementsThatAreThere) {
  std::vector<std::string> log;
  {
    // With repeating off, deletion goes through each element's own Delete, which the log below
    // depends on.
    doc.GetToolMemory().autorepeat = 0;
    CMfgElementSelection selection(&view);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_FALSE(selection.AllOfKind(200));
    // A null element still takes a node, though the accessors pass over it: element 0 is the one
    // added next.
    selection.Add(nullptr);
    selection.Add(new element(200, &log, true));
    selection.Add(new element(39, &log));
    EXPECT_EQ(selection.Element(0)->Kind(), 200) << "an empty first node is skipped";
    EXPECT_EQ(selection.Element(1)->Kind(), 39);
    EXPECT_EQ(selection.Element(2), nullptr);
    EXPECT_TRUE(selection.AnyOfKind(39));
    EXPECT_FALSE(selection.AllOfKind(200));
    selection.DeleteSelection();
    EXPECT_TRUE(selection.IsEmpty());
    // The element of kind 200 is a female hole, so its Delete waits until after 39 although it was
    // added first. Freeing then follows the order of adding.
    EXPECT_EQ(log, (std::vector<std::string>{"delete 39", "delete 200", "freed 200", "freed 39"}))
        << "holes are deleted last";
  }
  // Three nodes were used, the one without an element included. The pool is shared by all
  // selections and may hold more from before, hence a lower bound and not an exact count.
  EXPECT_GE(CMfgElementSelection::FreeNodes(), 3) << "nodes wait for reuse";
  CMfgElementSelection::ReleaseFreeNodes();
  EXPECT_EQ(CMfgElementSelection::FreeNodes(), 0);
}

TEST_F(MfgSmallDialogs, DeletingASelectionClosesItsUndoStepOnBothWays) {
  std::vector<std::string> log;
  // The first round deletes from an empty selection with repeating off, the second a real element
  // with repeating on. Both must leave no undo step open, or the next change would join it.
  for (int repeat : {0, 1}) {
    doc.GetToolMemory().autorepeat = static_cast<int16_t>(repeat);
    CMfgElementSelection selection(&view);
    if (repeat != 0) selection.Add(new element(18, &log));
    selection.DeleteSelection();
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(z->undo.stepopen, 0) << "repeat " << repeat;
    // A later change is a step of its own.
    put("TMP.AFTER", 1);
    EXPECT_EQ(z->undo.stepopen, 0);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"freed 18"})) << "repeating deletes through the repeats, not the element";
  CMfgElementSelection::ReleaseFreeNodes();
}

TEST_F(MfgSmallDialogs, ALockedRubberLayerRefusesTheRubberDragInTheStatusBar) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  CMfgElementSelection selection(&view);
  // The masks decide whether a lock matters: 200 to 200 takes in rubber alone, 100 to 100 leaves
  // it out.
  const CMfgSelMask rubber(200, 200), rules(100, 100);
  // Locks are kept for as many layers as the layout counts.
  put("ZNOL", 22);
  uint8_t locks[120] = {};
  // The present locks are read first, so that setting entry 7 and writing the array back leaves
  // the other layers as they were.
  ASSERT_GE(igetlockedlayers(z, locks), 7) << "the rubber layer has a lock";
  frame->setpanetext(0, "");
  EXPECT_EQ(selection.DragStart(10, 10, &rubber), 0);
  EXPECT_EQ(frame->panetext(0), "") << "an unlocked rubber layer says nothing";
  locks[7] = 1;
  isetlockedlayers(z, locks);
  struct Case {
    const CMfgSelMask* mask;
    bool told;
  };
  // The drag starts nothing in any of the three cases; what differs is the message. A missing mask
  // counts as no particular wish for rubber, so it stays silent like the rule mask.
  for (const Case& c : {Case{&rules, false}, Case{nullptr, false}, Case{&rubber, true}}) {
    // The pane is emptied each time, so text found in it can only come from this drag.
    frame->setpanetext(0, "");
    EXPECT_EQ(selection.DragStart(10, 10, c.mask), 0);
    const std::string want = c.told ? doc.GetLayerDisplayName(7) + " 层锁着." : std::string();
    EXPECT_EQ(frame->panetext(0), want);
  }
  // The message call takes a display index and not a layer number, hence the conversion. Its
  // result tells whether the layer was locked: true for 7, false for 3.
  EXPECT_TRUE(doc.ShowLayerLockedMessage(DisplayIndexOfLayer(7)));
  EXPECT_FALSE(doc.ShowLayerLockedMessage(DisplayIndexOfLayer(3)));
  // A window selects no element, and leaves no message behind.
  selection.WindowSelect(0, 0, 50, 50);
  EXPECT_TRUE(selection.IsEmpty());
  EXPECT_TRUE(msgok());
  CMfgElementSelection::ReleaseFreeNodes();
}

}  // namespace

#include "iface/mfglayers.h"
#include "core/model/sectiontree.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "mfg/blanking/blanking.h"
#include "mfg/frontend/install.h"
#include "mfg/frontend/mfgviewmode.h"
#include "ui/common/listboxdlg.h"

namespace {

// Installs the dialogs once the base fixture has its view, and removes them before that fixture is
// taken down. A test here can then send a command number to the view and have the real dialog
// open.
class MfgViewCommands : public MfgSmallDialogs {
 protected:
  void SetUp() override {
    MfgSmallDialogs::SetUp();
    InstallMfgDialogs();
  }
  void TearDown() override {
    RemoveMfgDialogs();
    MfgSmallDialogs::TearDown();
    CMfgElementSelection::ReleaseFreeNodes();
  }
  bool shown(const std::string& path) {
    const char* p = path.c_str();
    // Starting at -1 keeps an answer that was never written from passing for shown or hidden. The
    // path goes in as an array of one.
    int32_t flag = -1;
    ichecklayoutoverlays(z, view.GetZView(), &view.GetZView()->viewfilter, &p, &flag, 1);
    return flag == 1;
  }
};

TEST_F(MfgViewCommands, TheViewModeKeepsTheCurrentLayerShown) {
  doc.SetCurrentMfgLayer(0, true);
  const std::string current = doc.GetCurrentLayerSection();
  ASSERT_FALSE(current.empty());
  // The one-up's overlays follow the layers, by the names the layout keeps.
  addlayoutoverlay(z, "Glue");
  std::vector<std::string> names, paths;
  onmodal = [&](qb::desk::Dialog& d) {
    auto* mode = dynamic_cast<CMfgPlotSelDlg*>(&d);
    EXPECT_NE(mode, nullptr);
    if (mode == nullptr) return static_cast<int>(qb::kAnswerCancel);
    // The lists are copied out because they are examined after the command has returned, when the
    // dialog can no longer be used.
    names = mode->names;
    paths = mode->paths;
    EXPECT_GE(mode->fixedentry, 0);
    if (mode->fixedentry >= 0) {
      EXPECT_EQ(mode->paths[static_cast<size_t>(mode->fixedentry)], current);
      // Every layer off, the current one included.
      for (int32_t& c : mode->checks) c = 0;
    }
    d.onok();
    if (mode->fixedentry >= 0) { EXPECT_EQ(mode->checks[static_cast<size_t>(mode->fixedentry)], 1); }
    return d.result();
  };
  // The current tool hears of the new mode once the dialog is done, kept or
  // cancelled alike.
  struct Listener : CTool {
    Listener() : CTool(25671) {}
    int heard = 0;
    void AfterViewMode() override { ++heard; }
  } listener;
  // The listener lives on this test's stack, so the former tool is remembered and put back at the
  // end, before the listener goes out of scope.
  CTool* before = view.GetToolMgr()->GetCurrentTool();
  view.GetToolMgr()->SetCurrentTool(&listener);
  view.oncmdmsg(27793, 0, nullptr);
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_EQ(listener.heard, 1);
  // The 22 standard layers lead, the one-ups and the sheet first.
  ASSERT_EQ(names.size(), 23u);
  ASSERT_EQ(paths.size(), 23u);
  EXPECT_EQ(paths[0], ":L1");
  EXPECT_EQ(paths[1], ":SHEET");
  EXPECT_NE(std::find(paths.begin(), paths.end(), ":COUNTER"), paths.end());
  EXPECT_EQ(names.back(), "Glue");
  EXPECT_EQ(paths.back(), ":L1O1");
  EXPECT_TRUE(shown(current)) << "the layer drawn on stays shown";
  qb::winpoint kept{};
  EXPECT_FALSE(view.GetViewModePosition(&kept)) << "the next view mode opens where its template puts it";
  onmodal = [](qb::desk::Dialog&) { return static_cast<int>(qb::kAnswerCancel); };
  view.oncmdmsg(27793, 0, nullptr);
  // The second dialog was cancelled, and the count still rises from 1 to 2.
  EXPECT_EQ(listener.heard, 2);
  view.GetToolMgr()->SetCurrentTool(before);
}

TEST_F(MfgViewCommands, TheViewModeListsTheLayersAsChecks) {
  // Layers with sections of their own, which a view can leave out.
  for (const auto& [name, number] : {std::pair<const char*, int>{"DIE", 100}, {"FSTRIP", 200}}) {
    zitemtree* section = newtreenode();
    addsectionnode(section, name, number, z->rootsection);
    section->header->parentnode = z->rootsection;
  }
  // Messages left over from building the sections are dropped before the dialog runs.
  clearmsg();
  doc.SetCurrentMfgLayer(0, true);
  std::string toggled;
  bool want = false;
  onmodal = [&](qb::desk::Dialog& d) {
    auto* mode = dynamic_cast<CMfgPlotSelDlg*>(&d);
    if (mode == nullptr || mode->LayerList() == nullptr) {
      ADD_FAILURE() << "no layer list";
      return static_cast<int>(qb::kAnswerCancel);
    }
    auto* list = qobject_cast<QListWidget*>(mode->LayerList()->widget());
    if (list == nullptr) {
      ADD_FAILURE() << "the layer list is no list";
      return static_cast<int>(qb::kAnswerCancel);
    }
    EXPECT_EQ(list->count(), static_cast<int>(mode->names.size()));
    EXPECT_LE(list->geometry().right(), d.clientrect().right) << "the dialog makes room for the list";
    int other = -1;
    for (int k = 0; k < list->count(); ++k) {
      QListWidgetItem* item = list->item(k);
      EXPECT_EQ(item->text().toStdString(), mode->names[static_cast<size_t>(k)]);
      EXPECT_EQ(item->checkState() == Qt::Checked, mode->checks[static_cast<size_t>(k)] != 0) << k;
      // The current layer's entry is the one disabled item, so a user cannot hide the layer being
      // drawn on.
      EXPECT_EQ((item->flags() & Qt::ItemIsEnabled) == 0, k == mode->fixedentry) << k;
      // A layer with a section of its own (the one-ups and sheet have none here).
      if (other < 0 && k != mode->fixedentry && mode->paths[static_cast<size_t>(k)] == ":FSTRIP") other = k;
    }
    if (other < 0) {
      ADD_FAILURE() << "no layer to change";
      return static_cast<int>(qb::kAnswerCancel);
    }
    // A click on a check is what the view is given.
    QListWidgetItem* item = list->item(other);
    // The wanted state is the opposite of whatever the layer starts with, so the test does not
    // rely on how the view was set up.
    want = item->checkState() != Qt::Checked;
    item->setCheckState(want ? Qt::Checked : Qt::Unchecked);
    // The check array follows the list item at once, before OK is pressed.
    EXPECT_EQ(mode->checks[static_cast<size_t>(other)], want ? 1 : 0);
    toggled = mode->paths[static_cast<size_t>(other)];
    d.onok();
    return d.result();
  };
  view.oncmdmsg(27793, 0, nullptr);
  // An empty path means the handler left early and changed nothing, so there would be no layer to
  // ask the view about.
  ASSERT_FALSE(toggled.empty());
  EXPECT_EQ(shown(toggled), want) << toggled;
}

TEST_F(MfgViewCommands, TheSelectionMaskAndItemLabelsAreKeptByTheView) {
  onmodal = [&](qb::desk::Dialog& d) {
    auto* list = dynamic_cast<CListBoxDialog*>(&d);
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return static_cast<int>(qb::kAnswerCancel);
    EXPECT_EQ(list->Count(), kMfgElementTypes);
    EXPECT_EQ(d.text(), "选择蒙版");
    // The element types are named as the layers' element lists name them,
    // the blanking parts by their settings' labels.
    qb::desk::Window* box = d.getdlgitem(1002);
    auto* entries = box != nullptr ? qobject_cast<QListWidget*>(box->widget()) : nullptr;
    EXPECT_NE(entries, nullptr);
    // The position in the list is the type code itself, so these pairs check the order as well as
    // the wording.
    const std::pair<int, const char*> named[] = {{0, "刀模边缘"}, {31, "刀模断开"}, {35, "结构"},    {38, "空白洞"},
                                                 {41, "不停刀"},   {42, "光电机器"}, {46, "压缩机器"}};
    for (const auto& [code, text] : named)
      if (entries != nullptr && entries->item(code) != nullptr) {
        EXPECT_EQ(entries->item(code)->text().toStdString(), text) << code;
      }
    // Entry 3 of the list becomes kind 3 of the view's filter, which must refuse it afterwards
    // while still accepting 4.
    list->SetChecked(3, false);
    d.onok();
    return d.result();
  };
  view.oncmdmsg(26195, 0, nullptr);
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->typefilter.AcceptsKind(3), 0);
  EXPECT_EQ(parts->typefilter.AcceptsKind(4), 1);
  EXPECT_TRUE(parts->selection.IsEmpty());

  onmodal = [&](qb::desk::Dialog& d) {
    EXPECT_EQ(d.templateid(), 26179u);
    // Button 2427 stands for label mode 1. The size is not touched, so the view keeps 5.08.
    click(d, 2427);
    d.checkdlgbutton(2426, qb::kUnchecked);
    d.onok();
    return d.result();
  };
  view.oncmdmsg(26179, 0, nullptr);
  EXPECT_EQ(parts->labelmode, 1);
  EXPECT_NEAR(parts->labelsize, 5.08f, 1e-5f);
}

TEST(MfgMenu, TheLayoutsOptionsOfferTheFormulaAndSettingsDialogs) {
  const qb::menubar* bar = qb::res::menu(426);
  ASSERT_NE(bar, nullptr);
  const qb::menuitem* options = nullptr;
  for (const qb::menuitem& top : bar->items)
    if (top.text == "(&O)选项") options = &top;
  ASSERT_NE(options, nullptr);
  const std::pair<uint32_t, const char*> wanted[] = {{26196, "(&C)改变机器参考点..."},
                                                     {26199, "(&T)去废嵌线..."},
                                                     {27060, "(&F)改变旋转的默认值..."},
                                                     {23366, "(&B)改变桥公式"},
                                                     {27054, "(&T)改变模板桥公式"},
                                                     {27076, "(&I)改变缺刻公式"}};
  // The search runs on a local copy, which stays alive for as long as the items found are looked
  // at.
  std::vector<qb::menuitem> items = options->items;
  for (const auto& [id, text] : wanted) {
    const qb::menuitem* item = qb::desk::findmenuitem(items, id);
    ASSERT_NE(item, nullptr) << id;
    EXPECT_EQ(item->text, text);
  }
}

TEST_F(MfgViewCommands, TheNickFormulaRestartsTheCurrentTool) {
  {
    CNickFormulasTable table(nullptr, "");
    // The row gets a name and no values. Choosing it must therefore store the name and also remove
    // the NICK.SIZE set below, which would otherwise stay behind from the former formula.
    table.AddRow("Fine");
    ASSERT_EQ(table.Save(kDefaultsUser), 0);
  }
  put("NICK.SIZE", 1);
  onmodal = [&](qb::desk::Dialog& d) {
    EXPECT_TRUE(static_cast<CBridgingDlg&>(d).Tree().SelectByName("Fine"));
    d.onok();
    return d.result();
  };
  view.oncmdmsg(27076, 0, nullptr);
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_EQ(text("NICK.NAME$"), "Fine");
  EXPECT_FALSE(has("NICK.SIZE"));
}

}  // namespace

#include "app/plothint.h"
#include "core/model/work.h"

namespace {

// A selected element that records what is done to it; a rule path when
// given its number.
struct pathelement : element {
  // -1, the default, marks an element that is no rule path.
  int number;
  pathelement(int k, std::vector<std::string>* l, int n = -1) : element(k, l), number(n) {}
  int RulePathNumber() const override { return number; }
  void AddToHint(CKMPlotHint*) override { log->push_back("hint " + std::to_string(number)); }
};

TEST_F(MfgViewCommands, DeletingElementsFollowsTheMaskAndTheRubber) {
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  doc.GetToolMemory().autorepeat = 0;
  // The view's mask refuses kind 3: that element stays selected.
  parts->typefilter.flags[3] = 0;
  parts->selection.Add(new element(3, &log));
  parts->selection.Add(new element(18, &log));
  // The command deletes only what the view's mask lets through: 18 is deleted and freed, while 3
  // is neither and remains the sole element.
  view.oncmdmsg(27097, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"delete 18", "freed 18"}));
  ASSERT_EQ(parts->selection.Count(), 1);
  EXPECT_EQ(parts->selection.Element(0)->Kind(), 3);
  EXPECT_EQ(z->undo.stepopen, 0);
  // DeleteAll frees the element that was held back, which adds to the log; it is cleared
  // afterwards so the rubber part starts from nothing.
  parts->selection.DeleteAll();
  log.clear();
  // Rubber only: deleted under the rubber mask, and that is all.
  parts->selection.Add(new element(200, &log));
  parts->selection.Add(new element(200, &log));
  clearmsg();
  view.oncmdmsg(27097, 0, nullptr);
  // Both deletions come before either element is freed, so no element disappears while others are
  // still being deleted.
  EXPECT_EQ(log, (std::vector<std::string>{"delete 200", "delete 200", "freed 200", "freed 200"}));
  EXPECT_TRUE(parts->selection.IsEmpty());
  EXPECT_TRUE(msgok());
  clearmsg();
}

TEST_F(MfgViewCommands, DeletingRulePathsLetsTheSelectionGoFirstAndClosesItsStep) {
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  parts->selection.Add(new pathelement(100, &log, 300));
  // This element has no path number. Collecting passes over it, so it gives neither a number nor a
  // hint, but it is freed with the rest.
  parts->selection.Add(new pathelement(18, &log));
  parts->selection.Add(new pathelement(100, &log, 500));
  CKMPlotHint hint(&view);
  EXPECT_EQ(parts->CollectRulePaths(&hint), (std::vector<int>{300, 500}));
  EXPECT_EQ(log, (std::vector<std::string>{"hint 300", "hint 500"}));
  // The direct call above has already logged its hints; without clearing, they would mix with
  // those of the command.
  log.clear();
  clearmsg();
  view.oncmdmsg(27708, 0, nullptr);
  EXPECT_TRUE(msgok());
  clearmsg();
  // The paths' hints are taken, then the elements let go before the paths
  // are deleted, and the step it opened is closed again.
  EXPECT_TRUE(parts->selection.IsEmpty());
  EXPECT_EQ(log, (std::vector<std::string>{"hint 300", "hint 500", "freed 100", "freed 18", "freed 100"}));
  EXPECT_EQ(z->undo.stepopen, 0);
  put("TMP.AFTER", 1);
  EXPECT_EQ(z->undo.stepopen, 0);
}

// A grid bar that fails its first repeat.
struct gridelement : CBlkGridElement {
  std::vector<std::string>* log;
  int tries = 0;
  explicit gridelement(std::vector<std::string>* l) : log(l) {}
  zselitemref* ItemRefs(int* count) override {
    *count = 0;
    return nullptr;
  }
  void Delete(CKMPlotHint*) override {}
  int Kind() const override { return 30; }
  void Paint(CGWnd*, qb::DeviceContext*) override {}
  void PaintOverlay(CGWnd*, qb::DeviceContext*) override {}
  std::string GridBarName() const override { return ":BLKFRAME:GRID:G1"; }
  int Repeat(CKMPlotHint*, int value) override {
    log->push_back("repeat " + std::to_string(value));
    // The first call returns 0 for failure and each later one returns 1, which forces exactly one
    // further try.
    return ++tries > 1;
  }
};

TEST_F(MfgViewCommands, RepeatingGridBarsRepeatsEachBarAndTriesAgainOnce) {
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  doc.GetToolMemory().autorepeat = 1;
  // A stored count of 3 comes back from the document as 4, the value both tries log.
  doc.GetToolMemory().repeatcount = 3;
  // This element is no grid bar; it is left out and asks for no value.
  parts->selection.Add(new element(18, &log));
  parts->selection.Add(new gridelement(&log));
  CKMPlotHint hint(&view);
  std::vector<float> asked;
  // Stands in for the caller's rule for choosing a value and notes each distance it is asked
  // about.
  const auto valuefor = [&](float distance) {
    asked.push_back(distance);
    return doc.GetAutoRepeatCount();
  };
  EXPECT_EQ(parts->RepeatGridBars(valuefor, &hint), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"repeat 4", "repeat 4"}));
  // A bar without a start counts as 10 from the layout; the second try
  // asks for the value at 0.
  EXPECT_EQ(asked, (std::vector<float>{10, 0}));
  EXPECT_TRUE(msgok());
  parts->selection.DeleteAll();
  clearmsg();
}

TEST_F(MfgViewCommands, RepeatingGridBarsMeasuresEachBarFromTheLayoutAtItsStart) {
  zdoc_tag* z = view.GetZDoc();
  ASSERT_NE(z, nullptr);
  int created = 0;
  ASSERT_NE(GetOrCreateSection(z, ":BLKFRAME", 0, &created), nullptr);
  ASSERT_NE(GetOrCreateSection(z, ":BLKFRAME:GRID:G1", 0, &created), nullptr);
  zitemtree* in = GetOrCreateSection(z, ":BLKFRAME:GRID:G1:IN", 0, &created);
  zitemtree* design = GetOrCreateSection(z, ":L1:D1", 0, &created);
  // The first attempt may fail for want of the parent section, so :L1 is created and the child
  // tried again.
  if (design == nullptr && GetOrCreateSection(z, ":L1", 0, &created) != nullptr)
    design = GetOrCreateSection(z, ":L1:D1", 0, &created);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(design, nullptr);
  // Makes a line with the given number and rule type and adds it to a section. The number 100 is
  // used twice below, in two different sections.
  const auto add = [&](zitemtree* s, int number, float x0, float y0, float x1, float y1, int16_t rule) {
    zitem* l = newlinexy(x0, y0, x1, y1);
    auto* h = static_cast<zitemhdr*>(l);
    h->itemnum = static_cast<uint16_t>(number);
    h->typecode = rule;
    additemnode(z, l, s, nullptr);
  };
  // The cut rule runs along y = 0; the bar starts 25 above it and runs
  // away from it, so only its start gives that distance.
  add(design, 100, -500, 0, 500, 0, 1);
  // The bar runs from (0, 25) to (0, 300). Measured from its far end the distance would be 300,
  // from its middle 162.5, and without a start it would be the default of 10, so 25 can only come
  // from the start.
  add(in, 100, 0, 25, 0, 300, 0);
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  parts->selection.Add(new gridelement(&log));
  CKMPlotHint hint(&view);
  std::vector<float> asked;
  const auto valuefor = [&](float distance) {
    asked.push_back(distance);
    return 3;
  };
  EXPECT_EQ(parts->RepeatGridBars(valuefor, &hint), 1);
  // The second entry is the retry, which asks at 0 and ignores the measured distance.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NEAR(asked[0], 25, 1e-3);
  EXPECT_EQ(asked[1], 0);
  EXPECT_EQ(log, (std::vector<std::string>{"repeat 3", "repeat 3"}));
  parts->selection.DeleteAll();
  clearmsg();
}

// An element that records when its items are asked for.
struct drawnelement : element {
  using element::element;
  // Being asked for its items is the trace a redraw leaves; none are handed out, so nothing is
  // actually drawn.
  zselitemref* ItemRefs(int* count) override {
    log->push_back("items " + std::to_string(kind));
    *count = 0;
    return nullptr;
  }
};

TEST_F(MfgViewCommands, RefreshingTheElementsDrawsEachAgainAndKeepsThem) {
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  // Refreshing an empty selection must be harmless and ask nobody for items.
  parts->RefreshElements();
  EXPECT_TRUE(log.empty());
  parts->selection.Add(new drawnelement(200, &log));
  parts->selection.Add(new drawnelement(39, &log));
  parts->RefreshElements();
  EXPECT_EQ(log, (std::vector<std::string>{"items 200", "items 39"}));
  EXPECT_EQ(parts->selection.Count(), 2);
  EXPECT_TRUE(msgok());
  parts->selection.DeleteAll();
  CMfgElementSelection::ReleaseFreeNodes();
}

// An element standing for items of a section; what it draws itself is
// logged.
struct itemselement : element {
  // The environment belongs to the element because the item references are built from its address.
  zenviron env{};
  int from, to;
  itemselement(zdoc_tag* doc, zitemtree* section, int f, int t, std::vector<std::string>* l)
      : element(18, l), from(f), to(t) {
    initenviron(doc, section, &env);
  }
  // Builds a new range on each call, covering the item numbers from the first to the last given.
  zselitemref* ItemRefs(int* count) override {
    *count = 1;
    return makeselitemrefrange(&env, from, to);
  }
  void Paint(CGWnd*, qb::DeviceContext*) override { log->push_back("paint"); }
  void PaintOverlay(CGWnd*, qb::DeviceContext*) override { log->push_back("overlay"); }
};

TEST_F(MfgViewCommands, SelectedElementsAreDrawnHighlightedOverTheLayout) {
  zitemtree* die = section(z->rootsection, "DIE");
  box(die, 0, 0, 100, 50, 1);
  clearmsg();
  // The window has the same 600 by 400 as the device contexts below, so a point converted by the
  // view falls on the matching pixel.
  view.SetWindowSize(600, 400);
  view.ScaleToFit(z, view.GetZView(), true);
  // Dark pixels on the bottom edge of the box, looked for a little either
  // side of where it lies.
  auto inked = [&](qb::desk::QtDC& dc) {
    const qb::winpoint p = view.WorldToDevice(CCoord(50, 0)).ToPoint();
    int n = 0;
    for (int dy = -3; dy <= 3; ++dy) n += dc.getpixel(p.x, p.y + dy) != qb::rgbcolor(255, 255, 255);
    return n;
  };
  std::vector<std::string> log;
  CMfgElementSelection selection(&view);
  qb::desk::QtDC empty(600, 400);
  // The empty selection is painted first on a context of its own; it also shows that the
  // background counts as no ink.
  selection.Paint(&view, &empty);
  EXPECT_EQ(inked(empty), 0) << "an empty selection draws nothing";
  // The range from 0 to 32000 is wide enough to take in the box's lines without knowing their
  // numbers.
  selection.Add(new itemselement(z, die, 0, 32000, &log));
  qb::desk::QtDC dc(600, 400);
  selection.Paint(&view, &dc);
  EXPECT_GT(inked(dc), 0) << "the element's items are drawn";
  // The element's own painting comes before its overlay, once each.
  EXPECT_EQ(log, (std::vector<std::string>{"paint", "overlay"}));
  EXPECT_TRUE(msgok());
  selection.DeleteAll();
  CMfgElementSelection::ReleaseFreeNodes();
}

TEST_F(MfgViewCommands, TheViewsRubberPickIsRefusedOnALockedRubberLayer) {
  CMainFrame* frame = CMainFrame::Get();
  ASSERT_NE(frame, nullptr);
  put("ZNOL", 22);
  uint8_t locks[120] = {};
  ASSERT_GE(igetlockedlayers(z, locks), 7);
  locks[7] = 1;
  isetlockedlayers(z, locks);
  // Only a pick for rubber elements alone tells of the lock; the view's own
  // filter and the rule-path kind pick nothing and say nothing.
  struct Case {
    int first, last;
    bool told;
  };
  // The pair 0, 0 leaves the choice to the view's own filter. Nothing lies at the point in any
  // case, so every pick returns 0 and only the status text differs.
  for (const Case& c : {Case{0, 0, false}, Case{100, 100, false}, Case{200, 200, true}}) {
    frame->setpanetext(0, "");
    EXPECT_EQ(view.PickElements(CCoord(10, 10), 1.0f, 1, c.first, c.last), 0);
    const std::string want = c.told ? doc.GetLayerDisplayName(7) + " 层锁着." : std::string();
    EXPECT_EQ(frame->panetext(0), want) << c.first;
    clearmsg();
  }
  EXPECT_EQ(view.SelectElementsInBox(CCoord(0, 0), CCoord(50, 50), 1.0f, 1, 0, 0), 0);
  EXPECT_TRUE(MfgFrontParts(&view)->selection.IsEmpty());
}

TEST_F(MfgViewCommands, APickWithElementsSelectedKeepsThemAndClearingLetsThemGo) {
  std::vector<std::string> log;
  CMfgFrontParts* parts = MfgFrontParts(&view);
  ASSERT_NE(parts, nullptr);
  parts->selection.Add(new element(39, &log));
  // With an element already selected, the pick remembers the point but leaves the selection as it
  // is.
  EXPECT_TRUE(view.PickAndDelete(&view, 10, 10));
  EXPECT_TRUE(view.LastPointValid());
  EXPECT_EQ(parts->selection.Count(), 1);
  clearmsg();
  // The elements go with the view's selection (the stage bar, which does
  // not follow a layout's selection, may still say so).
  view.ClearSelection(true);
  EXPECT_TRUE(parts->selection.IsEmpty());
  EXPECT_EQ(log, (std::vector<std::string>{"freed 39"}));
  clearmsg();
  // The rubber grouping tools want rubber elements selected.
  EXPECT_FALSE(view.SelectTool(25856));
  parts->selection.Add(new element(200, &log));
  parts->selection.Add(new element(39, &log));
  EXPECT_FALSE(view.SelectTool(25857));
  parts->selection.DeleteAll();
  CMfgElementSelection::ReleaseFreeNodes();
}

}  // namespace
