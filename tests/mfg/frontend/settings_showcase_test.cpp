// New manufacturing layouts given their settings through the dialogs and
// the blanking rules, saved, and read back by the console program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "buildpaths.h"
#include "frontendfixture.h"
#include "iface/documents.h"
#include "iface/workspace.h"
#include "mfg/blanking/blkframe.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/frontend/machinesdlg.h"
#include "mfg/frontend/variabledialogs.h"

namespace fs = std::filesystem;

namespace {

// Writes settings into a layout through dialogs or direct calls, saves the layout to a named file,
// and has the console program evaluate conditions on the values it reads back. A setting passes
// only if it survives the round trip through the file.
class MfgSettingsShowcase : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    CShowSelectionTree::ForgetSelections();
  }
  // Saves the layout's core document and lets the console check it: each
  // line of checks is a condition that must hold.
  void saveandcheck(const std::string& name, std::initializer_list<std::string> conditions) {
    const fs::path out = QB_TEST_OUTPUT_DIR;
    fs::create_directories(out);
    const fs::path saved = out / name;
    // A file left by an earlier run would satisfy the existence check below even if this save
    // wrote nothing.
    fs::remove(saved);
    isetfilename(z, saved.string().c_str());
    // A failed assertion here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(isavedesign(z, nullptr, 0, nullptr)) << name;
    ASSERT_TRUE(fs::exists(saved));
#ifdef QB_KORVID_PROGRAM
    const fs::path check = out / (name + "-check.cmd");
    {
      // The inner block closes the stream, so the checks are on disk before the console program
      // opens them.
      std::ofstream c(check);
      // For die.yd=500 this writes IF NOT(die.yd=500), so the assignment runs only when the
      // condition fails. The test relies on it making the program exit with a nonzero status.
      for (const std::string& cond : conditions) c << "IF NOT(" << cond << ")\n  SET FAIL = ZZQ\nENDIF\n";
    }
    EXPECT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --open " + saved.string() + " " + check.string() +
                           " >" + (out / (name + "-check.txt")).string() + " 2>&1")
                              .c_str()),
              0)
        << name;
#endif
  }
  void machines(int mode) {
    onmodal = [&](qb::desk::Dialog& d) {
      d.onok();
      return d.result();
    };
    CSelectMachinesDlg dialog(&view, mode, &doc, nullptr);
    EXPECT_EQ(dialog.DoModal(), qb::kAnswerOk);
    EXPECT_TRUE(boxes.empty());
  }
};

TEST_F(MfgSettingsShowcase, FactoryValuesOfAMetricLayout) {
  // Set before the dialog runs, this value must still be 500 afterwards, while the other checked
  // values are filled in.
  put("die.yd", 500);
  machines(-1);
  saveandcheck("factory-mm.QRD", {"die.yd=500", "die.xd=1524", "die.hght=8", "DPRS.MAXW=1524", "PPRS.MINW=1016",
                                  "ABS(strip.wbri-5.55625)<0.001", "ABS(ref.yoff-19.05)<0.001",
                                  "COMpare(dprs.chase.fn$,'SPO1600ERX.REF')=1"});
}

TEST_F(MfgSettingsShowcase, FactoryValuesOfAnInchLayout) {
  // With 25.4 mm to the unit, the same defaults read back in inches: 1524 becomes 60 and 5.55625
  // becomes 0.21875.
  z->unitscale = 25.4f;
  put("die.hght", 0.5f);
  machines(-1);
  saveandcheck("factory-in.QRD", {"die.hght=0.5", "die.yd=40", "DPRS.MAXW=60", "ABS(strip.wbri-0.21875)<0.001"});
}

TEST_F(MfgSettingsShowcase, AdjustmentsAfterTheFactoryValues) {
  put("strip.nbri", 3);
  CMachineSettings settings(z, 1);
  settings.DefineFamilies();
  settings.ApplyParamSet(nullptr);
  settings.AdjustAfterApply();
  saveandcheck("adjust.QRD", {"strip.nbri=7", "strip.lta=-1", "ABS(mstrp.auto.off-0.79375)<0.001",
                              "mstrp.auto.bpin.pnum=1", "LAY.USEGUT=1"});
}

TEST_F(MfgSettingsShowcase, BlankingFrameBottom) {
  // Nothing under BLK. exists yet, so the two calls below have to create what they store.
  ASSERT_FALSE(has("BLK."));
  ASSERT_TRUE(blksetUedgeLeft(z, 12.5f));
  ASSERT_EQ(blkframebottom(z, 0, 100), 1);
  saveandcheck("blanking.QRD", {"BLK.UEDGE.LEFT=12.5", "BLK.FRAME.BOTTOM=110"});
}

TEST_F(MfgSettingsShowcase, StripRuleAndReferencePointDialogs) {
  macro("MFGSTRIPPARAM", "! prepared\n");
  macro("MFGFIXSRDEF", "! fixed\n");
  macro("MFGGETREFPT", "! read\n");
  // A layout that has its factory values, as a new one does.
  CMachineSettings factory(z, -1);
  // The factory values go in first so that they cannot overwrite the starting values put below.
  factory.DefineFamilies();
  factory.SetDieFactoryValues();
  factory.SetManFactoryValues();
  put("STRIP.TYP", 1);
  put("STRIP.SPOFF", 0);
  put("REF.XTYP", 2);
  put("REF.YTYP", 2);
  put("REF.XOFF", 0);
  put("REF.YOFF", 0);
  onmodal = [&](qb::desk::Dialog& d) {
    // Radio indexes count from 0 and the stored types from 1: index 1 is saved as STRIP.TYP=2.
    MfgSetRadioIndex(d, 2426, 1);  // (&R)支架
    d.onok();
    return d.result();
  };
  EditStripRuleParams(&view);
  onmodal = [&](qb::desk::Dialog& d) {
    MfgSetRadioIndex(d, 5461, 0);  // 纸张的中心
    // The fraction is typed as text and must be stored as 0.5.
    type(d, 5465, "1/2");
    d.onok();
    return d.result();
  };
  EditReferencePoint(&view);
  // The message operand is evaluated only on failure, when boxes has a first entry.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  // REF.YTYP was not touched in the dialog and keeps its 2.
  saveandcheck("dialogs.QRD", {"STRIP.TYP=2", "REF.XTYP=1", "REF.XOFF=0.5", "REF.YTYP=2"});
}

}  // namespace
