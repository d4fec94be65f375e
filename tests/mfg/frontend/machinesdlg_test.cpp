// The machine and press selection: factory values when no set exists, the
// choices it insists on, the single-press modes and fill-in mode.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/presses.h"
#include "defaults/defaults.h"
#include "frontendfixture.h"
#include "mfg/frontend/machinesdlg.h"
#include "platform/base/resources.h"

#include <QWidget>

namespace {

// Checks which machine values the selection dialog writes into a layout, and when it refuses to.
// Tests save press tables or parameter sets to the user's defaults first, then open the dialog,
// whose second constructor argument selects the mode, and act on its trees from inside the modal
// hook. Afterwards they read the layout's variables and the recorded message boxes. Saving has to
// come before the dialog is constructed wherever its trees should offer those rows.
class MfgMachines : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    CShowSelectionTree::ForgetSelections();
    CDefaultContainer::RegisterStartupKeyPaths();
  }
  void TearDown() override {
    // Selections are remembered beyond the fixture, so they are dropped here too and cannot reach
    // a test of another suite in this process.
    CShowSelectionTree::ForgetSelections();
    MfgFrontendTest::TearDown();
  }
  static void savepresses(std::initializer_list<const char*> names) {
    CDiePressParamSets table(nullptr, "");
    for (const char* n : names) table.AddRow(n);
    // Saved at user level, from where a dialog opened later can list the names. A failure returns
    // from this helper alone, and the calling test goes on.
    ASSERT_EQ(table.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  int run(CSelectMachinesDlg& dialog, std::function<void(CSelectMachinesDlg&)> act) {
    onmodal = [&](qb::desk::Dialog& d) {
      auto& m = static_cast<CSelectMachinesDlg&>(d);
      if (act) act(m);
      m.onok();
      // An OK that leaves the dialog open is reported as qb::kAnswerCancel, so in these tests that
      // answer means a refused OK. An empty act presses OK on the selection made at opening.
      return m.ended() ? m.result() : qb::kAnswerCancel;
    };
    return dialog.DoModal();
  }
  // Not hidden (the dialog itself is not on the screen while a test runs it).
  static bool shown(qb::desk::Dialog& d, uint32_t id) { return !d.getdlgitem(id)->widget()->isHidden(); }
};

TEST_F(MfgMachines, NoSetsWriteAllFactoryValuesUnasked) {
  CSelectMachinesDlg dialog(&view, 0, &doc, nullptr);
  EXPECT_EQ(run(dialog, nullptr), qb::kAnswerOk);
  // The streamed text is evaluated only when the expectation fails, so boxes[0] is not touched
  // while the list is empty.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_FLOAT_EQ(real("die.yd"), 1016);
  EXPECT_FLOAT_EQ(real("strip.wbri"), 5.55625f);
  EXPECT_FLOAT_EQ(real("PPRS.MINW"), 1016);
  EXPECT_FLOAT_EQ(real("strip.lta"), -1);
  EXPECT_TRUE(doc.modified());
}

TEST_F(MfgMachines, ADiePressMustBeChosen) {
  savepresses({"Press A", "Press B"});
  CSelectMachinesDlg dialog(&view, 0, &doc, nullptr);
  // With presses on offer, mode 0 insists on one: clearing the selection makes OK show a box and
  // keep the dialog open.
  EXPECT_EQ(run(dialog, [](CSelectMachinesDlg& m) { m.dietree.ClearSelection(); }), qb::kAnswerCancel);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "没有模切机被选择,请选择一个.");
  EXPECT_FALSE(has("die.yd"));
  // Not even the section exists, so the refusal comes before anything is written.
  EXPECT_FALSE(has("die."));
}

TEST_F(MfgMachines, AChosenPressIsWrittenAndTheRestGoesOn) {
  savepresses({"Press A", "Press B"});
  CSelectMachinesDlg dialog(&view, 0, &doc, nullptr);
  EXPECT_EQ(run(dialog, [](CSelectMachinesDlg& m) { EXPECT_TRUE(m.dietree.SelectByName("Press B")); }),
            qb::kAnswerOk);
  EXPECT_EQ(text("dprs.name2$"), "Press B");
  // The printing press and the adjustments followed.
  EXPECT_FLOAT_EQ(real("PPRS.MINW"), 1016);
  // Only die presses were saved, so these two still get the factory values seen in the test
  // without any sets.
  EXPECT_FLOAT_EQ(real("strip.lta"), -1);
}

TEST_F(MfgMachines, DiePressModeWithoutAChoiceClosesAndWritesNothing) {
  // In mode 2 an empty choice is accepted: OK closes without a box, unlike mode 0, and no die
  // press value is written.
  CSelectMachinesDlg dialog(&view, 2, &doc, nullptr);
  EXPECT_EQ(run(dialog,
                [](CSelectMachinesDlg& m) {
                  EXPECT_FALSE(shown(m, 2845));
                  EXPECT_TRUE(shown(m, 2846));
                  EXPECT_EQ(m.getdlgitem(2863)->text(), "模切机:");
                  EXPECT_EQ(m.text(), "改变模切机");
                  // Without the machines group the parameter group ends at
                  // the OK button, inside the narrowed window.
                  const qb::winrect group = m.getdlgitem(2863)->windowrect();
                  const qb::winrect ok = m.getdlgitem(qb::kAnswerOk)->windowrect();
                  const qb::winrect tree = m.getdlgitem(2846)->windowrect();
                  EXPECT_EQ(group.right, ok.right);
                  EXPECT_LE(group.right, m.windowrect().right);
                  EXPECT_LT(tree.right, group.right);
                  m.dietree.ClearSelection();
                }),
            qb::kAnswerOk);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(has("die."));
  EXPECT_FALSE(has("DPRS.MAXW"));
}

TEST_F(MfgMachines, DiePressModeChecksThePressFirst) {
  savepresses({"Press A"});
  // Stands in for the check of the press: it raises &tmper and leaves two sizes as text, the first
  // of which must turn up in the message.
  macro("MFGSETPRESS", "SET &tmper = 1\nSET &tmd1$ = `800x600`\nSET &tmd2$ = `500x400`\n");
  // Without this scripted answer the box would be answered with OK; Cancel turns the press down
  // and keeps the dialog open.
  answers = {qb::kAnswerCancel};
  CSelectMachinesDlg dialog(&view, 4, &doc, nullptr);
  EXPECT_EQ(run(dialog, [](CSelectMachinesDlg& m) { EXPECT_TRUE(m.dietree.SelectByName("Press A")); }),
            qb::kAnswerCancel);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("最小刀模尺寸: (800x600)"), std::string::npos) << boxes[0];
  EXPECT_FALSE(has("dprs.name2$"));
  // The macro's working variable must not stay behind in the layout, even when the press was
  // refused.
  EXPECT_FALSE(has("&tmper"));
}

TEST_F(MfgMachines, FillInModeShowsEverythingAndKeepsWhatExists) {
  // Mode -1 fills gaps only: die.yd stays at 500 instead of becoming 1016, while the missing
  // die.xd is set to 1524.
  put("die.yd", 500);
  CSelectMachinesDlg dialog(&view, -1, &doc, nullptr);
  EXPECT_EQ(run(dialog,
                [](CSelectMachinesDlg& m) {
                  for (uint32_t id : {2845u, 2846u, 2847u}) EXPECT_TRUE(shown(m, id)) << id;
                  for (uint32_t id : {2456u, 2457u, 2458u}) EXPECT_FALSE(shown(m, id)) << id;
                }),
            qb::kAnswerOk);
  EXPECT_FLOAT_EQ(real("die.yd"), 500);
  EXPECT_FLOAT_EQ(real("die.xd"), 1524);
}

TEST_F(MfgMachines, ASetNamingAMissingPressLeavesNoPressChosen) {
  savepresses({"Press A"});
  {
    CManDefaultsParamSets sets(nullptr, "");
    CTableData* row = sets.AddRow("Cartons");
    // The set points to a press by its path in the defaults, and no row called Gone was saved.
    row->SetText("DiePress", "Defaults\\Die press parameter sets\\Gone");
    ASSERT_EQ(sets.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  CSelectMachinesDlg dialog(&view, 0, &doc, nullptr);
  onmodal = [&](qb::desk::Dialog& d) {
    auto& m = static_cast<CSelectMachinesDlg&>(d);
    // A press is selected first, so the null selection below can only come from the change of set.
    m.dietree.SelectByName("Press A");
    EXPECT_TRUE(m.paramtree.SelectByName("Cartons"));
    m.OnParamSetChanged();
    EXPECT_EQ(m.dietree.Selected(), nullptr);
    return qb::kAnswerCancel;
  };
  dialog.DoModal();
}

}  // namespace

#include "mfg/frontend/install.h"

namespace {

TEST_F(MfgMachines, ANewLayoutIsGivenItsMachinesAndTheViewOffersTheSettings) {
  // The fixture's own document was created in SetUp, before this call, so the one machine dialog
  // counted below belongs to the fresh layout.
  InstallMfgDialogs();
  int machines = 0, strip = 0;
  onmodal = [&](qb::desk::Dialog& d) {
    // Template ids tell the dialogs apart, since one handler serves both the machine selection and
    // the settings dialog.
    if (d.templateid() == 26183) ++machines;
    if (d.templateid() == 458) ++strip;
    d.onok();
    return d.result();
  };
  {
    QuietLayout fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    EXPECT_EQ(machines, 1);
    float yd = 0;
    EXPECT_EQ(igetirealvar(fresh.GetZDoc(), "die.yd", &yd), 1);
    EXPECT_GT(yd, 0.0f);
    EXPECT_EQ(fresh.SideChoice()[0], -1);
    fresh.OnCloseDocument();
  }
  view.oncmdmsg(26199, 0, nullptr);
  EXPECT_EQ(strip, 1);
  // Takes the dialogs out again, so that the same command no longer opens one and the count stays
  // at 1. It also keeps later tests from getting a machine dialog with each new document.
  RemoveMfgDialogs();
  view.oncmdmsg(26199, 0, nullptr);
  EXPECT_EQ(strip, 1);
}

}  // namespace

namespace {

TEST_F(MfgMachines, TheDesignsPressIsOfferedAndAClickInTheTreeDropsIt) {
  savepresses({"Press A", "Press B"});
  QuietLayout design;
  ASSERT_TRUE(design.OnNewDocument());
  zdoc_tag* d = design.GetZDoc();
  // put writes only to the fixture's own layout, so the sections of this second document are
  // defined by hand, the outer one first.
  idefinevariable(d, "mfg.");
  idefinevariable(d, "mfg.dprs.");
  ASSERT_EQ(isetitextvar(d, "mfg.dprs.name$", "Press B"), 1);
  CSelectMachinesDlg dialog(&view, 10, &doc, nullptr);
  dialog.SetDesign(d);
  onmodal = [&](qb::desk::Dialog& dd) -> int {
    auto& m = static_cast<CSelectMachinesDlg&>(dd);
    EXPECT_TRUE(shown(m, 2457));
    EXPECT_TRUE(m.getdlgitem(2457)->isenabled());
    EXPECT_TRUE(checked(m, 2457));
    EXPECT_FALSE(m.getdlgitem(2456)->isenabled());
    EXPECT_NE(m.dietree.Selected(), nullptr);
    if (m.dietree.Selected() != nullptr) {
      EXPECT_EQ(m.dietree.Selected()->GetKeyName(), "Press B");
    }
    // A click in the tree counts as the user's own choice: it unchecks 2457 and clears
    // usedesigndiepress.
    m.dietree.onclick();
    EXPECT_FALSE(checked(m, 2457));
    EXPECT_FALSE(m.usedesigndiepress);
    // Taken from the design again, then another press chosen with the keys.
    m.checkdlgbutton(2457, qb::kChecked);
    // Setting the mark alone does not tell the dialog anything; this notification makes it take
    // the design's press again.
    m.sendmessage(qb::kMsgCommand, qb::makewparam(2457, qb::kNotifyButtonClicked), 0);
    EXPECT_TRUE(m.usedesigndiepress);
    QTreeWidget* tree = m.dietree.Widget();
    EXPECT_NE(tree, nullptr);
    if (tree != nullptr) {
      // Picks whichever of the two presses is not current, so that the selection really changes
      // and the tree reports it.
      QTreeWidgetItem* other = tree->topLevelItem(0) == tree->currentItem() ? tree->topLevelItem(1) : tree->topLevelItem(0);
      tree->setCurrentItem(other);
    }
    EXPECT_FALSE(checked(m, 2457));
    EXPECT_FALSE(m.usedesigndiepress);
    return qb::kAnswerCancel;
  };
  dialog.DoModal();
  // The design's press name is in the layout although the handler answered Cancel, so it does not
  // depend on OK.
  EXPECT_EQ(text("dprs.name$"), "Press B");
  design.OnCloseDocument();
}

}  // namespace

namespace {

// The installation's default set is chosen on opening and brings its
// presses along, without the user touching the tree.
TEST_F(MfgMachines, TheDefaultSetBringsItsPressesAlong) {
  savepresses({"Press A", "Press B"});
  {
    CManDefaultsParamSets sets(nullptr, "");
    CTableData* row = sets.AddRow("Cartons");
    row->SetText("DiePress", "Defaults\\Die press parameter sets\\Press B");
    ASSERT_EQ(sets.Save(kDefaultsUser), 0) << DefaultsErrorText();
    CStartupDesignDefaults startup(nullptr, "");
    // Entry 2 of the startup defaults holds the names of the default sets; its Manufacturing text
    // is the one that selects Cartons.
    auto* chosen = startup.At<CDefaultParameterSets>(2);
    ASSERT_NE(chosen, nullptr);
    chosen->SetText("Manufacturing", "Cartons");
    ASSERT_EQ(startup.Save(kDefaultsUser), 0) << DefaultsErrorText();
  }
  CSelectMachinesDlg dialog(&view, 0, &doc, nullptr);
  onmodal = [&](qb::desk::Dialog& d) {
    auto& m = static_cast<CSelectMachinesDlg&>(d);
    EXPECT_NE(m.paramtree.Selected(), nullptr);
    // Follows the whole chain: the startup entry selects Cartons, and its DiePress path selects
    // Press B in the other tree. Press B is the second row, so merely selecting the first one
    // would not pass.
    EXPECT_NE(m.dietree.Selected(), nullptr);
    if (m.dietree.Selected() != nullptr) {
      EXPECT_EQ(m.dietree.Selected()->GetKeyName(), "Press B");
    }
    return qb::kAnswerCancel;
  };
  dialog.DoModal();
}

}  // namespace
