// Parameter sets and factory values applied to a document, the layout record,
// press units, the adjustments made last and the press-limit check through
// its macro.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/presses.h"
#include "mfg/settings/machinesettings.h"
#include "buildpaths.h"
#include "iface/items.h"
#include "settingsfixture.h"

namespace {

// Records what the user would have been shown and answers as told.
class recorder : public CMachineSettings {
 public:
  using CMachineSettings::CMachineSettings;
  // Texts are kept in the order they were raised, so a test can check how many there were as well
  // as what they said.
  std::vector<std::string> errors, asked;
  // What AskOkCancel returns; set it to false to play a user who refuses.
  bool answer = true;
  int modified = 0;

 protected:
  void MarkModified() override { ++modified; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  bool AskOkCancel(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
};

using MfgApplySets = MacroFolderTest;

TEST_F(MfgApplySets, StripHookDirectionAfterApply) {
  // In mode 0 a 2 becomes -1 and a 0 becomes 1, while a 1 stays. Modes -1 and 2 leave the value
  // alone.
  struct Case {
    float before;
    int mode;
    float after;
  } cases[] = {{2, 0, -1}, {1, 0, 1}, {0, 0, 1}, {2, -1, 2}, {2, 2, 2}};
  for (const Case& c : cases) {
    // A new document for each case, so that no adjusted value reaches the next one.
    coredocument d;
    d.put("strip.lta", c.before);
    recorder s(d.doc, c.mode);
    s.AdjustAfterApply();
    EXPECT_FLOAT_EQ(d.real("strip.lta"), c.after) << c.before << " mode " << c.mode;
  }
}

TEST_F(MfgApplySets, NoSetWritesManufacturingFactoryValuesAndTheStartingLayout) {
  coredocument d;
  d.put("strip.nbri", 3);
  d.put("LAY.BLEED1", 99);
  // Mode -1 only fills in what is absent: strip.nbri keeps its 3, while the missing strip.wbri
  // gets its factory value.
  recorder s(d.doc, -1);
  // Has to come before the values are applied, since a variable whose family is not defined is
  // skipped.
  s.DefineFamilies();
  s.ApplyParamSet(nullptr);
  s.AdjustAfterApply();
  EXPECT_FLOAT_EQ(d.real("strip.nbri"), 3);
  EXPECT_FLOAT_EQ(d.real("strip.wbri"), 5.55625f);
  // The layout values are always overwritten; the unit stays metric.
  EXPECT_FLOAT_EQ(d.real("LAY.BLEED1"), 3.175f);
  EXPECT_FLOAT_EQ(d.real("LAY.USEGUT"), 1);
  EXPECT_FLOAT_EQ(d.real("LAY.USEBLD"), 0);
  EXPECT_EQ(d.text("LAY.UNIT$"), "M");
  EXPECT_FLOAT_EQ(d.doc->unitscale, 1);
  EXPECT_FLOAT_EQ(d.real("mstrp.auto.off"), 0.79375f);
  EXPECT_FLOAT_EQ(d.real("mstrp.auto.bpin.pnum"), 1);
}

TEST_F(MfgApplySets, DesignLayoutRecord) {
  coredocument design;
  // The scale of the lengths in the record: the bleed of 0.125 is read as 0.125 * 25.4 = 3.175,
  // and writing it to the inch document divides it again.
  design.put("MFG.LDEF.UNITIN", 25.4f);
  design.put("MFG.LDEF.BLEED", 0.125f);
  MfgLayoutDefaults r;
  ReadDesignLayoutDefaults(design.doc, &r);
  // Neither switch is in the design, so these are the defaults: gutters on, bleed off.
  EXPECT_EQ(r.usegutters, 1);
  EXPECT_EQ(r.usebleed, 0);
  EXPECT_FLOAT_EQ(r.bleed, 3.175f);
  coredocument inch(25.4f);
  WriteLayoutDefaults(r, inch.doc, false);
  EXPECT_FLOAT_EQ(inch.real("LAY.USEGUT"), 1);
  EXPECT_FLOAT_EQ(inch.real("LAY.BLEED"), 0.125f);
  EXPECT_EQ(inch.text("UNI$"), "I");
}

TEST_F(MfgApplySets, PressUnitsFollowTheDocument) {
  coredocument metricdesign(1.0f);
  coredocument inch(25.4f);
  inch.put("dprs.MAXW", 1524);
  inch.put("dprs.TOP", 6.35f);
  recorder s(inch.doc, 0);
  s.SetDesign(metricdesign.doc);
  // The press values still count in the design's millimetres: 1524 / 25.4 = 60 and 6.35 / 25.4 =
  // 0.25. A value that is absent is not created.
  s.ConvertPressUnits("dprs.");
  EXPECT_FLOAT_EQ(inch.real("dprs.MAXW"), 60);
  EXPECT_FLOAT_EQ(inch.real("dprs.TOP"), 0.25f);
  EXPECT_FALSE(inch.has("dprs.MINW"));
  // With a design in the document's own unit nothing may change; a second division would turn 60
  // into about 2.36.
  coredocument samedesign(25.4f);
  s.SetDesign(samedesign.doc);
  s.ConvertPressUnits("dprs.");
  EXPECT_FLOAT_EQ(inch.real("dprs.MAXW"), 60);
}

TEST_F(MfgApplySets, DesignParametersAreTakenOver) {
  coredocument design(1.0f);
  design.put("mfg.die.yd", 777);
  design.put("mfg.dprs.MAXW", 1270);
  coredocument inch(25.4f);
  recorder s(inch.doc, 0);
  s.DefineFamilies();
  s.SetDesign(design.doc);
  s.usedesignset = true;
  s.usedesigndiepress = true;
  s.TakeDesignParamSet();
  s.TakeDesignDiePress();
  // The set's values are copied as they are, without the mfg. prefix, so 777 stays 777 even in an
  // inch document.
  EXPECT_FLOAT_EQ(inch.real("die.yd"), 777);
  // The layout was not taken, so the press is converted to inches.
  EXPECT_FLOAT_EQ(inch.real("dprs.MAXW"), 50);
}

TEST_F(MfgApplySets, ChosenSetsAreWrittenAndTheApplyGoesOn) {
  coredocument d;
  CDiePressParamSets presses(nullptr, "");
  // AddRow returns a more general type; the cast checks that the row is of the kind the apply
  // methods take.
  auto* press = dynamic_cast<CParameterSetTableData*>(presses.AddRow("Press A"));
  ASSERT_NE(press, nullptr);
  CManDefaultsParamSets sets(nullptr, "");
  auto* set = dynamic_cast<CParameterSetTableData*>(sets.AddRow("Cartons"));
  ASSERT_NE(set, nullptr);
  recorder s(d.doc, 0);
  s.DefineFamilies();
  s.ApplyParamSet(set);
  s.ApplyDiePress(press);
  EXPECT_EQ(d.text("pset.name$"), "Cartons");
  EXPECT_EQ(d.text("dprs.name2$"), "Press A");
  EXPECT_GT(s.modified, 0);
  // The next steps still run after a chosen press.
  s.ApplyPrintingPress(nullptr);
  EXPECT_FLOAT_EQ(d.real("PPRS.MINW"), 1016);
}

// The fixture leaves its answer in the caller's scratch variables.
TEST_F(MfgApplySets, PressCheckAsksWithTheMacrosSizes) {
  // Found through the fixture's folder, which stands first on the search lists. It answers through
  // scratch variables: &tmper picks the message, and the two texts are the sizes shown in it.
  macro("MFGSETPRESS",
        "PARAMETER &K &D. &E &F$ &G$\n"
        "SET &tmper = 2\n"
        "SET &tmd1$ = `1000x800`\n"
        "SET &tmd2$ = `900x700`\n"
        "SET PCHK.RAN = 1\n");
  coredocument d;
  // Starting at 0 shows that the 1 checked below comes from the macro.
  d.put("PCHK.RAN", 0);
  recorder s(d.doc, 2);
  s.answer = false;
  EXPECT_FALSE(s.CheckPressLimits(1, nullptr));
  ASSERT_EQ(s.asked.size(), 1u) << (s.errors.empty() ? "" : s.errors[0]);
  // The sizes change places: &tmd2$ is passed first, as the current die size, and &tmd1$ second.
  EXPECT_EQ(s.asked[0], CMachineSettings::PressCheckMessage(2, "900x700", "1000x800"));
  EXPECT_NE(s.asked[0].find("当前的刀模尺寸:(900x700)"), std::string::npos) << s.asked[0];
  EXPECT_FLOAT_EQ(d.real("PCHK.RAN"), 1);
  // The scratch variables are gone again.
  EXPECT_FALSE(d.has("&tmper"));
  EXPECT_FALSE(d.has("&pdata."));
  // A number without a message gives an empty text.
  EXPECT_EQ(CMachineSettings::PressCheckMessage(9, "a", "b"), "");
}

TEST_F(MfgApplySets, PressCheckAcceptsAndRechecks) {
  // Sets no &tmper, so there is nothing to ask and the press is accepted.
  macro("MFGSETPRESS", "PARAMETER &K &D. &E &F$ &G$\nSET PCHK.RUNS = PCHK.RUNS+1\n");
  coredocument d;
  d.put("PCHK.RUNS", 0);
  recorder s(d.doc, 2);
  s.SetRecheck(true);
  EXPECT_TRUE(s.CheckPressLimits(1, nullptr));
  EXPECT_TRUE(s.asked.empty());
  // Rechecking runs the macro a second time, yet the document is marked as modified just once.
  EXPECT_FLOAT_EQ(d.real("PCHK.RUNS"), 2);
  EXPECT_EQ(s.modified, 1);
}

TEST_F(MfgApplySets, AMissingMacroRefusesThePress) {
  // The installation's command files, which a window test of this program
  // may have put on the search lists, hold the macro: off them for this test.
  std::vector<int> removed;
  // Only the lists that really held the folder are noted, so that no other list gains it
  // afterwards.
  for (int list = 0; list < 3; ++list)
    if (iremovesearch(QB_DATA_DIR "/start", list) != 0) removed.push_back(list);
  // The destructor also runs when a failed ASSERT leaves the test early, so later tests in the
  // same process find the lists restored.
  struct putback {
    std::vector<int>& lists;
    ~putback() {
      for (int list : lists) iaddsearch(QB_DATA_DIR "/start", "", list, false);
    }
  } restore{removed};
  coredocument d;
  recorder s(d.doc, 2);
  EXPECT_FALSE(s.CheckPressLimits(2, nullptr));
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_FALSE(s.errors[0].empty());
  EXPECT_FALSE(d.has("&tmper"));
}

}  // namespace
