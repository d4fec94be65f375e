// The workspace verbs typed or run from a command file: what a loaded
// workspace refuses, what REStore UPDate changes, how a restore's pending
// message is settled, what UNSave deletes, and the record-variable checks of
// the scans.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "core/ws/wscmds.h"
#include "core/ws/wssave.h"
#include "korvid/runcommand.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

// Runs command lines through run() and compares the six-character code it returns, six blanks
// meaning success, then looks at the document, the view, the console text and the disk. The
// fixture clears the GUI-running flag and later puts the former value back, because CREATE treats
// an existing file differently while the flag is set. Its document starts out counted as loaded,
// so tests that need an empty one set doc_.loaded to 0 first. The pending-code test bypasses run()
// and works on the global gwork directly.
class WsCmds : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    savedgui_ = getguirunning();
    isetguirunning_impl(0);
  }
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    CmdDocTest::TearDown();
  }
  int savedgui_ = 0;
};

TEST_F(WsCmds, CreateAndRestoreRefuseALoadedWorkspace) {
  const std::string a = path("A.QRD");
  EXPECT_EQ(run("CREATE '" + a + "'"), "UWSCLE");
  // The refusal rests on the loaded flag alone: this document has no root section, and the refused
  // command must not make one.
  EXPECT_EQ(doc_.rootsection, nullptr);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(run("RESTORE '" + path("B.QRD") + "'"), "UWSCLE");
  // UPDate only renames: B is never read (it does not exist).
  EXPECT_EQ(run("RESTORE '" + path("B.QRD") + "' UPDATE"), "      ");
  EXPECT_EQ(std::string(doc_.docfilename), path("B.QRD"));
}

TEST_F(WsCmds, CreateMakesAnEmptyWorkspaceUnlessTheFileExists) {
  doc_.loaded = 0;
  const std::string a = path("A.QRD");
  std::ofstream(a) << "x";
  EXPECT_EQ(run("CREATE '" + a + "'"), "UFAEXT");
  EXPECT_EQ(doc_.loaded, 0);
  const std::string b = path("B.QRD");
  EXPECT_EQ(run("CREATE '" + b + "'"), "      ");
  EXPECT_EQ(doc_.loaded, 1);
  ASSERT_NE(doc_.rootsection, nullptr);
  EXPECT_EQ(view_.workenv.node, doc_.rootsection);
  EXPECT_NE(console().find("  Workspace created."), std::string::npos);
  // The window front end may create over an existing name.
  doc_.loaded = 0;
  isetguirunning_impl(1);
  EXPECT_EQ(run("CREATE '" + a + "'"), "      ");
}

TEST_F(WsCmds, RestoreReadsIntoTheEmptyDocumentAndSettlesPendingCodes) {
  const std::string file = path("R.QRD");
  {
    zdoc_tag d{};
    iinitdoc_impl(&d);
    d.loaded = 1;
    setrealvarbyname(&d, "ZW", 12.0f);
    ASSERT_EQ(savedesignfile(&d, file.c_str(), 0), 1);
    freedoc(&d);
    // The local d ends with this block, so the fixture's document is made current again before the
    // next command runs.
    setcurdoc(&doc_);
  }
  doc_.loaded = 0;
  EXPECT_EQ(run("RESTORE '" + file + "'"), "      ");
  EXPECT_EQ(doc_.loaded, 1);
  float v = 0.0f;
  EXPECT_EQ(getrealvarbyname(&doc_, "ZW", &v), 1);
  EXPECT_EQ(v, 12.0f);
  EXPECT_EQ(view_.workenv.node, doc_.rootsection);

  // A restore that cannot find its file leaves the document empty.
  freedoc(&doc_);
  // The restore above left loaded at 1, which would make the next one answer UWSCLE, so the
  // document is set up afresh.
  iinitdoc_impl(&doc_);
  EXPECT_EQ(run("RESTORE '" + path("MISSING.QRD") + "'"), "UFANEX");
  EXPECT_EQ(doc_.loaded, 0);
}

TEST_F(WsCmds, UnsaveDeletesTheNamedFileOnly) {
  const std::string target = path("KEEP.QRD");
  std::ofstream(target) << "keep";
  const std::string link = path("LINK.QRD");
  fs::create_symlink(target, link);
  EXPECT_EQ(run("UNSAVE '" + link + "'"), "      ");
  // is_symlink looks at the link itself; exists would follow it to the target and still say true
  // if the link had stayed.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_NE(console().find("  File deleted."), std::string::npos);

  const std::string missing = path("NONE.QRD");
  EXPECT_EQ(run("UNSAVE '" + missing + "'"), "UFANEX");
  // The console text accumulates over both commands, so the search starts one past the first
  // message: finding no second one shows that the failed UNSAVE printed nothing of the kind.
  EXPECT_EQ(console().find("  File deleted.", console().find("  File deleted.") + 1), std::string::npos);

  // Replayed command text never deletes files.
  beginreplay();
  EXPECT_EQ(run("UNSAVE '" + target + "'"), "UIUNRP");
  endreplay();
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(WsCmds, ScansNeedARecordVariable) {
  const std::string f = path("F.DAT");
  std::ofstream(f) << "HEAD\nM\n";
  EXPECT_EQ(run("SCANDDES '" + f + "' VARIABLE X$"), "UIVTYP");
  EXPECT_EQ(run("SCANDDES '" + f + "'"), "UIDMIS");
  EXPECT_EQ(run("SCANCFF2 '" + f + "'"), "UIDMIS");
  // A record that does not exist is reported, not made.
  EXPECT_EQ(run("SCANCFF2 '" + f + "' VARIABLE C."), "UIVUND");
  EXPECT_EQ(run("SCANDDES '" + f + "' VARIABLE X."), "UIVUND");
  EXPECT_EQ(run("DEFINE C. X."), "      ");
  // The same two-line file ends too early for SCANCFF2, while SCANDDES below accepts it and
  // reports a count of zero.
  EXPECT_EQ(run("SCANCFF2 '" + f + "' VARIABLE C."), "UIFEOF");
  EXPECT_EQ(run("SCANDDES '" + f + "' VARIABLE X."), "      ");
  // Starts at -1 so that the 0 expected below can only come from the variable.
  float n = -1.0f;
  EXPECT_EQ(getrealvarbyname(&doc_, "X.N1UPS", &n), 1);
  EXPECT_EQ(n, 0.0f);
}

}  // namespace

namespace {

TEST(RestorePending, SettledByHowTheCommandWasGiven) {
  const struct {
    const char* pending;
    bool typed, check, layout;
    const char* result;
  } cases[] = {
      {"UILEXT", true, false, false, "UILEXT"},  {"UILEXT", false, false, false, "      "},
      {"UILEXT", false, false, true, "      "},  {"UIFEOF", true, false, false, "UFAINC"},
      {"UIFEOF", false, false, false, "      "}, {"UIFEOF", false, false, true, "UFAINC"},
      {"NICODW", true, false, false, "NICODW"},  {"NICODW", false, true, false, "NICODW"},
      {"NICODW", false, false, false, "      "},
  };
  for (const auto& c : cases) {
    // Copies exactly six characters: the code is a fixed-width field, compared by length and not
    // by a terminator.
    std::memcpy(gwork->pendingcode, c.pending, 6);
    settlerestorepending("F.QRD", c.typed, c.check, c.layout);
    // A blank first character alone means that no code is pending, so whatever the other five hold
    // is replaced by blanks before comparing.
    const std::string got = gwork->pendingcode[0] == ' ' ? "      " : std::string(gwork->pendingcode, 6);
    EXPECT_EQ(got, c.result) << c.pending << " typed " << c.typed << " check " << c.check << " layout "
                             << c.layout;
  }
  // gwork is shared by the whole test program; a code left here would still be pending in the next
  // test.
  gwork->pendingcode[0] = ' ';
}

}  // namespace
