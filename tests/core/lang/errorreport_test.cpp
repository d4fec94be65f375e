#include "core/lang/errorreport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/formrecords.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "tests/core/lang/langtestutil.h"

namespace {

std::vector<std::string> glines;
void capture(const char* line) { glines.emplace_back(line); }

// The report's lines are captured; level and command text are put back.
struct ErrorReportTest : ::testing::Test {
  int16_t savedlevel = 0;
  void SetUp() override {
    ensurecore();
    glines.clear();
    setreportsink(capture);
    savedlevel = gwork->execlevel;
    gwork->execlevel = 0;
    std::memset(gwork->pendingcode, ' ', 6);
    clearmsg();
  }
  void TearDown() override {
    setreportsink(nullptr);
    gwork->execlevel = savedlevel;
    std::memset(gwork->pendingcode, ' ', 6);
    gwork->cmdtextlen = 0;
    clearmsg();
  }
};

TEST_F(ErrorReportTest, WithAResultAreaTheCodeIsHandedBackAndNothingPrinted) {
  setpending("SET A=1;SET B=2");
  gwork->scanpos = 7;
  setcmdtext("SET A=1");
  setmsg("UIDVAL");
  char result[6];
  std::memset(result, ' ', 6);
  int32_t before = greportedfailures;
  reportcmderror(5, result, 0);
  EXPECT_EQ(std::string(result, 6), "UIDVAL");
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(glines.empty());
  EXPECT_EQ(gwork->scanpos, 4095);  // the rest of the line is dropped
  EXPECT_EQ(gwork->cmdtextlen, 0);
  EXPECT_EQ(greportedfailures, before + 1);
}

// The front end's exit request is kept only through the exit itself.
TEST_F(ErrorReportTest, EveryCodeButTheExitClearsTheExitState) {
  struct Case {
    const char* code;
    uint8_t after;
  } cases[] = {{"ZZEXIT", 1}, {"UIDVAL", 0}, {"WTXTSH", 0}, {"ZZSTOP", 0}};
  for (const Case& c : cases) {
    promptarea.exitstate = 1;
    setmsg(c.code);
    char result[6];
    std::memset(result, ' ', 6);
    reportcmderror(4095, result, 0);
    EXPECT_EQ(promptarea.exitstate, c.after) << c.code;
  }
  promptarea.exitstate = 0;
}

TEST_F(ErrorReportTest, PrintsTheStatementACaretAndTheMessage) {
  setcmdtext("  SET X = = 1  ");
  setmsg("UIDINV");
  reportcmderror(11, nullptr, 0);
  ASSERT_GE(glines.size(), 3u);
  EXPECT_EQ(glines[0], "SET X = = 1");
  EXPECT_EQ(glines[1], "        ^");  // under the second "=" (column 11 of the buffer)
  EXPECT_FALSE(glines[2].empty());
  EXPECT_TRUE(msgok());
}

TEST_F(ErrorReportTest, ACaretOutsideTheStatementIsLeftOut) {
  setcmdtext("ZOOM");
  setmsg("UIDINV");
  reportcmderror(4095, nullptr, 0);
  ASSERT_EQ(glines.size(), 2u);
  EXPECT_EQ(glines[0], "ZOOM");
}

TEST_F(ErrorReportTest, ALongStatementIsShownInAWindowAroundTheColumn) {
  std::string text(300, 'A');
  text[199] = 'X';
  setcmdtext(text);
  showcaret(200);
  ASSERT_EQ(glines.size(), 2u);
  EXPECT_EQ(glines[0].size(), 78u);
  size_t caret = glines[1].find('^');
  ASSERT_NE(caret, std::string::npos);
  EXPECT_EQ(glines[0][caret], 'X');
}

TEST_F(ErrorReportTest, AWarningIsShownAndForgottenAndDropsTheRestOfTheLine) {
  setpending("A;B;C");
  gwork->scanpos = 2;
  setcmdtext("A");
  setmsg("WIVSEL");
  char result[6];
  std::memset(result, ' ', 6);
  int32_t before = greportedfailures;
  reportcmderror(1, nullptr, 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gwork->scanpos, gwork->nextcmdlen);
  EXPECT_EQ(glines.size(), 1u);  // the message text only
  EXPECT_EQ(greportedfailures, before);
}

TEST_F(ErrorReportTest, ADeferredCodeIsReportedWhenNothingElseFailed) {
  std::memcpy(gwork->pendingcode, "UIDVAL", 6);
  char result[6];
  std::memset(result, ' ', 6);
  reportcmderror(4095, result, 0);
  EXPECT_EQ(std::string(result, 6), "UIDVAL");
  EXPECT_EQ(gwork->pendingcode[0], ' ');
}

// A compiled file that cannot be read is named under the message, once.
TEST_F(ErrorReportTest, TheFileWhoseCodeCouldNotBeReadIsNamedOnce) {
  char dir[] = "/tmp/errorreportXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/broken.i";
  std::ofstream(path, std::ios::binary) << std::string(kBlockSize, 'x');
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, path.c_str(), "");
  ASSERT_NE(fc, 0);
  int32_t a = 0, b = 0;
  readicode(fc, kBlockSize + 14, 1, &a, &b);
  ASSERT_EQ(msgcode(), "NICODE");
  setcmdtext("EXE BROKEN");
  reportcmderror(4095, nullptr, 0);
  ASSERT_FALSE(glines.empty());
  EXPECT_EQ(glines.back(), "File " + path);
  glines.clear();
  setcmdtext("SET A=");
  setmsg("UIDMIS");
  reportcmderror(4095, nullptr, 0);
  for (const std::string& l : glines) EXPECT_EQ(l.rfind("File ", 0), std::string::npos) << l;
  forgetfilecode(fc);
  std::filesystem::remove_all(dir);
}

TEST_F(ErrorReportTest, TracebackNamesEveryLevelInnermostFirst) {
  struct Case {
    const char* code;
    const char* first;
  };
  const Case cases[] = {{"UIDVAL", "    Error in line  7 in file inner.cmd"},
                        {"ZZSTOP", "  Stopped in line  7 in file inner.cmd"},
                        {"      ", "          In line  7 in file inner.cmd"}};
  zexeclevel saved1 = gwork->execlevels[1];
  zexeclevel saved2 = gwork->execlevels[2];
  for (const Case& c : cases) {
    glines.clear();
    gwork->execlevel = 2;
    std::strcpy(gwork->execlevels[1].filename, "outer.cmd");
    gwork->execlevels[1].filecode = 0;
    gwork->execlevels[1].codepos = 12;
    std::strcpy(gwork->execlevels[2].filename, "inner.cmd");
    gwork->execlevels[2].filecode = 0;
    gwork->execlevels[2].codepos = 7;
    showtraceback(c.code);
    ASSERT_EQ(glines.size(), 2u) << c.code;
    EXPECT_EQ(glines[0], c.first);
    EXPECT_EQ(glines[1], " Called from line 12 in file outer.cmd");
  }
  gwork->execlevels[1] = saved1;
  gwork->execlevels[2] = saved2;
}

// The traceback lists as many levels as the console's height leaves room
// for: four lines fewer than the console has.
TEST_F(ErrorReportTest, TracebackFitsTheConsoleHeight) {
  struct Case {
    int16_t lines;
    size_t shown;
  };
  const Case cases[] = {{24, 20u}, {46, 30u}};
  zexeclevel saved[31];
  for (int l = 1; l <= 30; ++l) saved[l] = gwork->execlevels[l];
  const int16_t savedlines = promptarea.screenlines;
  for (const Case& c : cases) {
    glines.clear();
    promptarea.screenlines = c.lines;
    gwork->execlevel = 30;
    for (int l = 1; l <= 30; ++l) {
      std::snprintf(gwork->execlevels[l].filename, sizeof gwork->execlevels[l].filename, "level%d.cmd", l);
      gwork->execlevels[l].filecode = 0;
      gwork->execlevels[l].codepos = l;
    }
    showtraceback("UIDVAL");
    ASSERT_EQ(glines.size(), c.shown) << c.lines;
    EXPECT_EQ(glines[0], "    Error in line 30 in file level30.cmd");
  }
  promptarea.screenlines = savedlines;
  for (int l = 1; l <= 30; ++l) gwork->execlevels[l] = saved[l];
}

// A traced failure is still a failure, whatever its code.
TEST_F(ErrorReportTest, TracedFailuresAreStillReported) {
  ztracestate saved = gtrace;
  gtrace.errors = 1;
  for (const char* code : {"NOTIMP", "UIDVAL"}) {
    setcmdtext("GEOMTOOL");
    setmsg(code);
    char result[6];
    std::memset(result, ' ', 6);
    int32_t before = greportedfailures;
    reportcmderror(1, result, 0);
    EXPECT_EQ(std::string(result, 6), code);
    EXPECT_EQ(greportedfailures, before + 1) << code;
  }
  gtrace = saved;
  clearmsg();
}

TEST_F(ErrorReportTest, VariablesAreTracedByPattern) {
  ztracestate saved = gtrace;
  zvarpath path{};
  setcmdtext("LEN");
  parsevarpath(1, 3, &path);
  ASSERT_TRUE(msgok());
  gtrace.commands = 0;
  gtrace.variables = 0;
  EXPECT_FALSE(isvartraced(&path));
  gtrace.variables = 1;
  gtrace.patternlen = 0;
  EXPECT_TRUE(isvartraced(&path));
  std::strcpy(gtrace.pattern, "L=");
  gtrace.patternlen = 2;
  EXPECT_TRUE(isvartraced(&path));
  std::strcpy(gtrace.pattern, "WID");
  gtrace.patternlen = 3;
  EXPECT_FALSE(isvartraced(&path));
  gtrace = saved;
  clearmsg();
}

}  // namespace
