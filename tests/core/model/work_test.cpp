/*
 * Checks the values that the process-wide core records hold after start-up, the resets done by
 * interpdefaults, and the saving and restoring of the command line. The records are shared by the
 * whole process, so the first test shuts the core down and starts it again before reading, and the
 * tests after it build on that state. The command line tests put back the fields they overwrite
 * through their fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/geom/transform.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/startup.h"

TEST(WorkRecord, StartValuesAfterStartUp) {
  // Tests before this one use the core; a fresh start shows its own values.
  iend_impl();
  initcore();
  // Both start-up calls run before anything is read, so the values below are what the two leave
  // behind together.
  latedefaults();
  ASSERT_NE(gwork, nullptr);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  EXPECT_EQ(gwork->cmdtextlen, 0);
  // The channels are counted from 1 here; entry 0 is not looked at.
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(gwork->channeltable[c].mode, 0) << c;
    EXPECT_EQ(gwork->channeltable[c].device, nullptr) << c;
  }
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(gwork->filelevel, 0);
  EXPECT_EQ(gwork->version, 184);
  EXPECT_EQ(gwork->tempoutputcounter, 15000000);
  EXPECT_EQ(gwork->imagepixellimit, 15000000);
  // Compared by length: no code pending is six blanks, not an empty string.
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "      ");
  EXPECT_EQ(gwork->icodeoffset, 52);
  EXPECT_EQ(gwork->icodeblocksize, 1024);
  EXPECT_EQ(gwork->outscalex, 1.0f);
  EXPECT_EQ(gwork->dbenabled, 1);
  EXPECT_EQ(gwork->dbconnected, 1);
  EXPECT_EQ(gwork->dropoutparams[2], 140.0f);
  EXPECT_EQ(gwork->dropoutflag, 1);
  // Level 0 is already filled in although no level has been entered yet.
  EXPECT_EQ(gwork->execlevels[0].mode, 1);
  EXPECT_EQ(gwork->execlevels[0].kind, 2);
  EXPECT_EQ(gwork->execlevels[0].limit1, 64);
  EXPECT_EQ(gwork->execlevels[0].limit2, 64);
  EXPECT_EQ(gwork->execlevels[0].trapcode, 0);
  EXPECT_EQ(gwork->execlevels[0].trapflag, 1);
  EXPECT_EQ(gwork->plotstylelist, nullptr);
  EXPECT_EQ(getguirunning(), 1);
}

TEST(WorkRecord, CompanionRecords) {
  // This test starts nothing itself and reads the records as the process holds them, so a test
  // that changes one of these settings has to restore it. The assertion stops the test before a
  // null record is read.
  ASSERT_NE(coresettings, nullptr);
  EXPECT_EQ(coresettings->followgap, 0.254f);
  EXPECT_EQ(coresettings->jpegquality, 80);
  EXPECT_EQ(coresettings->inchformat, 'F');
  EXPECT_EQ(coresettings->inchdecimals, 3);
  EXPECT_EQ(coresettings->metricformat, 'D');
  EXPECT_EQ(coresettings->metricdecimals, 2);
  EXPECT_EQ(coresettings->deftextheight, 5.08f);
  EXPECT_EQ(coresettings->rulelabels[0], 1);
  EXPECT_EQ(coresettings->rulelabels[1], 1);
  EXPECT_EQ(coresettings->rulelabels[2], 0);
  EXPECT_EQ(coresettings->rulelabelsize, 12.7f);
  EXPECT_EQ(coresettings->dxfreader, 0);
  EXPECT_EQ(coresettings->deffont[0], '\0');
  ASSERT_NE(coreoutputs, nullptr);
  EXPECT_EQ(coreoutputs->plotblock, nullptr);
  EXPECT_EQ(coreoutputs->tempoutputs, nullptr);
}

TEST(WorkRecord, ProcessWideValues) {
  // Ones on the diagonal and zeros elsewhere leave a point where it is.
  const ztransform_tag id = identitytrans;
  EXPECT_EQ(id.tx, 0.0f);
  EXPECT_EQ(id.ty, 0.0f);
  EXPECT_EQ(id.m11, 1.0f);
  EXPECT_EQ(id.m12, 0.0f);
  EXPECT_EQ(id.m21, 0.0f);
  EXPECT_EQ(id.m22, 1.0f);
  const int16_t expected[18] = {0, 160, 198, 240, 2, 127, 255, 255, 0, 255, 0, 0, 0, 136, 55, 19, 0, 124};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(colourcalibration[i], expected[i]) << i;
  for (int k = 0; k < kSelKinds; ++k) EXPECT_EQ(commandfilter.kindflags[k], 1) << k;
  EXPECT_EQ(commandfilter.blocks, nullptr);
  EXPECT_EQ(commandfilter.windows, nullptr);
}

TEST(WorkRecord, InterpDefaultsClosesChannelsAndResetsFilter) {
  // The three fields are first moved away from their defaults. Otherwise the checks would pass
  // even if interpdefaults did nothing.
  gwork->channeltable[3].mode = 2;
  gwork->printing = 1;
  commandfilter.kindflags[4] = 0;
  interpdefaults();
  EXPECT_EQ(gwork->channeltable[3].mode, 0);
  EXPECT_EQ(gwork->printing, 0);
  EXPECT_EQ(commandfilter.kindflags[4], 1);
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

TEST(WorkRecord, GuiRunningFlag) {
  // The call returns the flag just set, not the one before it: setting 0 gives 0. The test ends
  // with 1, which is also the start-up value.
  EXPECT_EQ(isetguirunning_impl(0), 0);
  EXPECT_EQ(getguirunning(), 0);
  EXPECT_EQ(isetguirunning_impl(1), 1);
  EXPECT_EQ(getguirunning(), 1);
}

// Keeps the command text with its length and the length of the saved copy, because the tests write
// straight into the shared record.
class CmdLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keeplen = gwork->cmdtextlen;
    std::memcpy(keep, gwork->cmdtext, sizeof keep);
    keepsaved = gwork->savedcmdlen;
  }
  void TearDown() override {
    gwork->cmdtextlen = keeplen;
    std::memcpy(gwork->cmdtext, keep, sizeof keep);
    gwork->savedcmdlen = keepsaved;
  }
  // Writes no terminator, and the rest of a longer earlier text stays behind the new one. Only the
  // length marks the end, which is why cmd() and saved() build their strings from it.
  void setcmd(const char* s) {
    gwork->cmdtextlen = static_cast<int16_t>(std::strlen(s));
    std::memcpy(gwork->cmdtext, s, std::strlen(s));
  }
  std::string cmd() const { return std::string(gwork->cmdtext, gwork->cmdtextlen); }
  std::string saved() const { return std::string(gwork->savedcmdtext, gwork->savedcmdlen); }
  int16_t keeplen = 0;
  int16_t keepsaved = 0;
  char keep[sizeof(zwork_tag::cmdtext)];
};

TEST_F(CmdLineTest, SaveAndRestore) {
  setcmd("LINE 0,0 10,10");
  // The current command moves into the saved copy before the new text takes its place.
  savecmdline("DUP", 3);
  EXPECT_EQ(cmd(), "DUP");
  EXPECT_EQ(saved(), "LINE 0,0 10,10");
  restorecmdline();
  EXPECT_EQ(cmd(), "LINE 0,0 10,10");
}

TEST_F(CmdLineTest, SecondSaveOverwritesTheFirst) {
  setcmd("FIRST");
  savecmdline("SECOND", 6);
  savecmdline("THIRD", 5);
  // There is one slot and not a stack: the second save stores SECOND over FIRST, so the restore
  // goes back a single step.
  restorecmdline();
  EXPECT_EQ(cmd(), "SECOND");
}

TEST_F(CmdLineTest, EmptyTexts) {
  // Nothing saved yet: the restore gives an empty text.
  gwork->savedcmdlen = 0;
  setcmd("ABC");
  restorecmdline();
  EXPECT_EQ(cmd(), "");
  // Length 0 empties the command and keeps the saved copy.
  setcmd("KEEP ME");
  savecmdline("", 0);
  EXPECT_EQ(gwork->cmdtextlen, 0);
  EXPECT_EQ(saved(), "KEEP ME");
}

TEST_F(CmdLineTest, LengthsOutsideTheBufferAreBounded) {
  setcmd("X");
  // Fifty characters more than the buffer takes, so a copy that trusted the given length would run
  // past its end.
  std::string big(kCmdTextSize + 50, 'A');
  savecmdline(big.c_str(), static_cast<int>(big.size()));
  EXPECT_EQ(gwork->cmdtextlen, kCmdTextSize);
  savecmdline("Y", -5);
  EXPECT_EQ(gwork->cmdtextlen, 0);
  // The negative length empties the command, but the full buffer was saved before that, so the
  // saved length is the maximum.
  EXPECT_EQ(gwork->savedcmdlen, kCmdTextSize);
}
