// A new metric layout given a tack bridge formula and a rotary die through
// the view's commands, saved, and read back by the console program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "buildpaths.h"
#include "defaults/catalogue/tackbridges.h"
#include "frontendfixture.h"
#include "iface/documents.h"
#include "iface/workspace.h"
#include "mfg/frontend/bridgingdlg.h"
#include "mfg/frontend/install.h"
#include "mfg/frontend/mfgselection.h"

namespace fs = std::filesystem;

namespace {

// Plays a user through two view commands, with one modal handler that tells the dialogs apart by
// template id and fills in each. The tack bridge row goes to the user's defaults before the first
// command, because the handler picks it there by name. A small macro records what it was passed
// and the state it ran in. The layout is then saved and, where a console program is built in,
// opened by that program and tested against a script of conditions.
class MfgDialogsShowcase : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    CShowSelectionTree::ForgetSelections();
    InstallMfgDialogs();
  }
  // The dialogs are removed and the spare selection nodes released while the base fixture is still
  // up.
  void TearDown() override {
    RemoveMfgDialogs();
    CMfgElementSelection::ReleaseFreeNodes();
    MfgFrontendTest::TearDown();
  }
};

TEST_F(MfgDialogsShowcase, TackBridgeAndRotaryDie) {
  {
    CTackBridgeTable table(nullptr, "");
    CTableData* row = table.AddRow("Showcase tack");
    row->SetNumber("TackDistance", 254);
    row->SetNumber("TackWidth", 1.190625);
    row->SetNumber("TackSide", 0);
    row->SetNumber("TackType", 3);
    ASSERT_EQ(table.Save(kDefaultsUser), 0);
  }
  // The fixture notes that it ran, whether the die was rotary by then, and
  // the shrink and stretch factors the line passes it as arguments.
  macro("MFGCHASEREG",
        "PARAMETER &KIND &GAP$ &CR1 &CR2\nSET TMP.RAN = 1\nSET TMP.RDB = DPRS.RDB\n"
        "SET TMP.CR1 = &CR1\nSET TMP.CR2 = &CR2\n");
  // Starting from 0 makes the later TMP.RAN of 1 proof that the macro ran.
  for (const char* v : {"TMP.RAN", "TMP.RDB", "DPRS.RDB", "TMP.CR1", "TMP.CR2"}) put(v, 0);
  std::vector<uint32_t> templates;
  onmodal = [&](qb::desk::Dialog& d) {
    templates.push_back(d.templateid());
    // Any template other than 584 gets the rotary die answers; the list of templates compared
    // below shows that 807 was the only other one.
    if (d.templateid() == 584) {
      EXPECT_TRUE(static_cast<CBridgingDlg&>(d).Tree().SelectByName("Showcase tack"));
    } else {
      click(d, 5453);
      type(d, 5145, "0.998");
      type(d, 5146, "1.002");
      type(d, 5143, "200");
      type(d, 5144, "18");
    }
    d.onok();
    return d.result();
  };
  view.oncmdmsg(27054, 0, nullptr);
  view.oncmdmsg(27060, 0, nullptr);
  EXPECT_EQ(templates, (std::vector<uint32_t>{584, 807}));
  EXPECT_TRUE(view.ran("EXE MFGCHASEREG WITH 4 ' ' 0.998000 1.002000 FILE MFG"));
  // The streamed boxes[0] is evaluated only when the expectation fails, so an empty list is never
  // indexed.
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(real("TMP.RAN"), 1.0f);
  EXPECT_NEAR(real("TMP.CR1"), 0.998f, 1e-6f);
  EXPECT_NEAR(real("TMP.CR2"), 1.002f, 1e-6f);

  const fs::path out = QB_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  const fs::path saved = out / "mfgdialogs.QRD";
  // A file left by an earlier run would satisfy the exists check below even if this save wrote
  // nothing.
  fs::remove(saved);
  isetfilename(z, saved.string().c_str());
  ASSERT_TRUE(isavedesign(z, nullptr, 0, nullptr));
  ASSERT_TRUE(fs::exists(saved));
#ifdef QB_KORVID_PROGRAM
  const fs::path check = out / "mfgdialogs-check.cmd";
  {
    std::ofstream c(check);
    // DPRS.RDB=1 beside TMP.RDB=0 fixes the order: the macro ran before the die was marked rotary.
    // A false condition reaches the SET of ZZQ, a name the script never defines, and the test
    // itself looks only at the exit status.
    for (const char* cond :
         {"TACK.TKDIS=254", "ABS(TACK.TWID-1.190625)<0.001", "TACK.SIDE=0", "TACK.TYPE=3",
          "COMpare(TACK.NAME$,'Showcase tack')=1", "DPRS.RDB=1", "DPRS.CLND=200", "DPRS.WOODH=18",
          "ABS(DPRS.DESLEV-0.998)<0.001", "ABS(DPRS.CLNLEV-1.002)<0.001", "TMP.RAN=1", "TMP.RDB=0",
          "ABS(TMP.CR1-0.998)<0.001", "ABS(TMP.CR2-1.002)<0.001"})
      c << "IF NOT(" << cond << ")\n  SET FAIL = ZZQ\nENDIF\n";
  }
  EXPECT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --open " + saved.string() + " " + check.string() + " >" +
                         (out / "mfgdialogs-check.txt").string() + " 2>&1")
                            .c_str()),
            0);
#endif
}

}  // namespace
