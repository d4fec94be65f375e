// Control levels of text command files and compiled code: IF/ELSe/ENDIf,
// TRY/RECover/ENDTry, labels and GOTo, and their limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/formrecords.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/lang/levelfilefixture.h"

namespace {

// A loaded document made current; a text command file run as execution
// level 1 the way a command-file verb enters it.
class ControlLevelsTest : public LevelFileTest {
 protected:
  // Writes the lines as a command file, enters it at level 1 and runs steps
  // until the level ends or a step fails; returns the failing code ("" when
  // none). The failure stays at level 1 so that the state can be read.
  std::string runfile(const std::vector<std::string>& lines) {
    writefile(lines);
    enterfile();
    for (int guard = 0; guard < 2000 && gwork->execlevel > 0; ++guard) {
      uint8_t replay = 0;
      nextcommand(&replay);
      if (!msgok()) {
        std::string code(gwork->messagecode, 6);
        // A trap of the file may catch it; the step goes on.
        if (recoverfailure(1)) {
          clearcmdstate();
          continue;
        }
        return code;
      }
      clearcmdstate();
    }
    return "";
  }

  bool defined(const char* name) {
    float v = 0;
    int ok = getrealvarbyname(doc_, name, &v);
    clearmsg();
    return ok == 1;
  }
};

TEST_F(ControlLevelsTest, FalseIfSkipsToEndIfWithoutEvaluatingNestedConditions) {
  // ZZQ is undefined: evaluating the nested condition would fail.
  EXPECT_EQ(runfile({"IF 0", "DEFINE A1", "IF ZZQ", "DEFINE A2", "ELSE", "DEFINE A3", "ENDIF",
                     "ENDIF", "DEFINE A4"}),
            "");
  EXPECT_FALSE(defined("A1"));
  EXPECT_FALSE(defined("A2"));
  EXPECT_FALSE(defined("A3"));
  EXPECT_TRUE(defined("A4"));
  EXPECT_EQ(gcontrol.count, 0);
  EXPECT_EQ(gcontrol.skip, kSkipNone);
}

TEST_F(ControlLevelsTest, IfElseTakesOneBranch) {
  EXPECT_EQ(runfile({"IF 1", "DEFINE B1", "ELSE", "DEFINE B2", "ENDIF", "IF 0", "DEFINE B3", "ELSE",
                     "DEFINE B4", "ENDIF"}),
            "");
  EXPECT_TRUE(defined("B1"));
  EXPECT_FALSE(defined("B2"));
  EXPECT_FALSE(defined("B3"));
  EXPECT_TRUE(defined("B4"));
}

TEST_F(ControlLevelsTest, TryCatchesMatchingCodesOnly) {
  // ZZQ is undefined: "UIVUND"; a label above 32,767 gives "UIDVAL".
  EXPECT_EQ(runfile({"TRY UIVUND", "IF ZZQ", "ENDIF", "DEFINE C1", "RECOVER", "DEFINE C2", "ENDTRY",
                     "DEFINE C3"}),
            "");
  EXPECT_FALSE(defined("C1"));
  EXPECT_TRUE(defined("C2"));
  EXPECT_TRUE(defined("C3"));
  EXPECT_EQ(std::string(gcontrol.caughtcode, 6), "UIVUND");
  EXPECT_EQ(gcontrol.count, 0);
  TearDown();
  SetUp();
  EXPECT_EQ(runfile({"TRY UIVUND", "LABEL 40000", "RECOVER", "DEFINE C2", "ENDTRY"}), "UIDVAL");
  EXPECT_FALSE(defined("C2"));
}

// The trap flag is clear exactly while a TRY body runs: the body's end, a
// caught failure and a failure that ends the file all give it back, so a
// dimension typed afterwards is not taken for one inside a TRY.
TEST_F(ControlLevelsTest, TrapFlagIsClearOnlyInsideATryBody) {
  EXPECT_EQ(getdoctrapflag(doc_), 1);
  EXPECT_EQ(runfile({"TRY", "DEFINE K1", "ENDTRY"}), "");
  EXPECT_EQ(getdoctrapflag(doc_), 1);
  leavelevels();
  EXPECT_EQ(runfile({"TRY UIVUND", "IF ZZQ", "ENDIF", "RECOVER", "DEFINE K2", "ENDTRY"}), "");
  EXPECT_EQ(getdoctrapflag(doc_), 1);
  leavelevels();
  // Passed over, or left by a label searched beyond its end.
  EXPECT_EQ(runfile({"IF 0", "TRY", "ENDTRY", "ENDIF"}), "");
  EXPECT_EQ(getdoctrapflag(doc_), 1);
  leavelevels();
  EXPECT_EQ(runfile({"TRY", "GOTO 10", "ENDTRY", "LABEL 10", "DEFINE K3"}), "");
  EXPECT_TRUE(defined("K3"));
  EXPECT_EQ(getdoctrapflag(doc_), 1);
  leavelevels();
  EXPECT_EQ(runfile({"TRY UIDVAL", "IF ZZQ", "ENDIF", "ENDTRY"}), "UIVUND");
  EXPECT_EQ(getdoctrapflag(doc_), 0);  // stopped inside the body
  // The report finds no trap for it and ends the file.
  char result[6];
  std::memset(result, ' ', sizeof result);
  reportcmderror(gwork->errorcolumn, result, 0);
  EXPECT_EQ(std::string(result, 6), "UIVUND");
  EXPECT_EQ(gwork->execlevel, 0);
  EXPECT_EQ(getdoctrapflag(doc_), 1);
}

// A subroutine in a block passed over nests, so that its end is matched.
TEST_F(ControlLevelsTest, SkippedSubroutineBodyNests) {
  EXPECT_EQ(runfile({"IF 0", "DEFSUBROUT S1", "DEFINE U1", "ENDSUBROUT", "ENDIF", "DEFINE U2"}), "");
  EXPECT_FALSE(defined("U1"));
  EXPECT_TRUE(defined("U2"));
}

TEST_F(ControlLevelsTest, NoFailureRunsTheBodyAndSkipsTheRecoverPart) {
  EXPECT_EQ(runfile({"TRY", "DEFINE D1", "RECOVER", "DEFINE D2", "ENDTRY", "DEFINE D3"}), "");
  EXPECT_TRUE(defined("D1"));
  EXPECT_FALSE(defined("D2"));
  EXPECT_TRUE(defined("D3"));
}

TEST_F(ControlLevelsTest, FailureInsideNestedBlockSkipsToRecover) {
  EXPECT_EQ(runfile({"TRY", "IF 1", "IF ZZQ", "ENDIF", "DEFINE E1", "ENDIF", "DEFINE E2", "RECOVER",
                     "DEFINE E3", "ENDTRY", "DEFINE E4"}),
            "");
  EXPECT_FALSE(defined("E1"));
  EXPECT_FALSE(defined("E2"));
  EXPECT_TRUE(defined("E3"));
  EXPECT_TRUE(defined("E4"));
  EXPECT_EQ(gcontrol.count, 0);
}

TEST_F(ControlLevelsTest, RecoverPatterns) {
  struct row {
    const char* code;
    const char* pattern;
    bool match;
  } rows[] = {{"UIVUND", "UI????", true}, {"UIDVAL", "UI????", true}, {"UFANEX", "UI????", false},
              {"UIVUND", "UIVUND", true}, {"UIDVAL", "UIVUND", false}, {"AENDIF", "??????", true}};
  for (const row& r : rows) EXPECT_EQ(codematchespattern(r.code, r.pattern), r.match) << r.code << r.pattern;

  // A codes are never caught, whatever the patterns.
  gwork->execlevel = 1;
  markcontrollevel();
  gwork->parsedcmd.cmdcode = VERB_TRY;
  pushcontrol();
  addrecoverpattern("??????");
  setmsg("AENDIF");
  EXPECT_FALSE(recoverfailure(1));
  setmsg("UIDVAL");
  EXPECT_TRUE(recoverfailure(1));
  EXPECT_TRUE(msgok());
  // With no patterns a TRY catches every code but Z codes.
  resetcontrollevels();
  markcontrollevel();
  pushcontrol();
  setmsg("ZZSTOP");
  EXPECT_FALSE(recoverfailure(1));
  clearmsg();
  gwork->execlevel = 0;
}

TEST_F(ControlLevelsTest, UiPatternThroughAFile) {
  EXPECT_EQ(runfile({"TRY UI????", "IF ZZQ", "ENDIF", "RECOVER", "DEFINE F1", "ENDTRY"}), "");
  EXPECT_TRUE(defined("F1"));
}

TEST_F(ControlLevelsTest, BadRecoverPatternIsRefused) {
  EXPECT_EQ(runfile({"TRY UIVUN"}), "UIEINV");
  EXPECT_EQ(gcontrol.count, 0);
}

TEST_F(ControlLevelsTest, BlockMismatchCodes) {
  struct row {
    std::vector<std::string> lines;
    const char* code;
  } rows[] = {
      {{"ELSE"}, "AENDIF"},
      {{"ENDIF"}, "AENDIF"},
      {{"RECOVER"}, "AENDTR"},
      {{"TRY", "ELSE"}, "AAELSE"},
      {{"IF 1", "ENDTRY"}, "AENDTR"},
      {{"IF 1", "RECOVER"}, "ARECOV"},
      {{"IF 1", "ENDIF 3"}, "UIDSUR"},
      {{"IF"}, "UIDMIS"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(runfile(r.lines), r.code) << r.lines.back();
    TearDown();
    SetUp();
  }
}

// A file run from a shown menu may not begin a menu of its own while the
// outer menu definition is still open.
TEST_F(ControlLevelsTest, MenuTitleUnderAnOpenOuterDefinitionGivesAendme) {
  const int16_t savedform = promptarea.formnumber;
  promptarea.formnumber = 1;
  gcontrol.count = 1;
  gcontrol.levels[1] = zcontrollevel{};
  gcontrol.levels[1].kind = kCtlMenuTitle;
  EXPECT_EQ(runfile({"MTITLE 'X'"}), "AENDME");
  promptarea.formnumber = savedform;
}

TEST_F(ControlLevelsTest, FiftyFirstNestedBlockGivesActlev) {
  std::vector<std::string> lines(50, "IF 1");
  EXPECT_EQ(runfile(lines), "AMENDI");  // 50 levels fit; the file then ends inside them
  TearDown();
  SetUp();
  lines.push_back("IF 1");
  EXPECT_EQ(runfile(lines), "ACTLEV");
  EXPECT_EQ(gcontrol.count, 50);
}

TEST_F(ControlLevelsTest, TwoHundredFirstLabelGivesAlblev) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i) lines.push_back("LABEL " + std::to_string(i));
  EXPECT_EQ(runfile(lines), "");
  TearDown();
  SetUp();
  lines.push_back("LABEL 201");
  EXPECT_EQ(runfile(lines), "ALBLEV");
  EXPECT_EQ(gcontrol.labelcount, 200);
}

TEST_F(ControlLevelsTest, GotoForwardSkipsTheStatementsBetween) {
  EXPECT_EQ(runfile({"GOTO 10", "DEFINE G1", "IF 1", "LABEL 10", "ENDIF", "LABEL 10", "DEFINE G2"}), "");
  EXPECT_FALSE(defined("G1"));
  EXPECT_TRUE(defined("G2"));
  EXPECT_EQ(gcontrol.count, 0);
}

TEST_F(ControlLevelsTest, GotoBackwardRepositionsTheFile) {
  // The second pass defines G4 and jumps past the loop.
  EXPECT_EQ(runfile({"LABEL 5", "IF 1", "TRY", "DEFINE G3", "RECOVER", "DEFINE G4", "GOTO 6", "ENDTRY",
                     "GOTO 5", "ENDIF", "LABEL 6", "DEFINE G5"}),
            "");
  EXPECT_TRUE(defined("G3"));
  EXPECT_TRUE(defined("G4"));
  EXPECT_TRUE(defined("G5"));
  EXPECT_EQ(gcontrol.count, 0);
}

TEST_F(ControlLevelsTest, GotoToMissingLabelFails) {
  EXPECT_EQ(runfile({"GOTO 7", "DEFINE H1"}), "ULBMIS");
  EXPECT_FALSE(defined("H1"));
  TearDown();
  SetUp();
  EXPECT_EQ(runfile({"GOTO 40000"}), "UIDVAL");
}

TEST_F(ControlLevelsTest, ReturnEndsTheFileUnlessSkipped) {
  EXPECT_EQ(runfile({"IF 0", "RETURN", "ENDIF", "DEFINE R1", "RETURN", "DEFINE R2"}), "");
  EXPECT_TRUE(defined("R1"));
  EXPECT_FALSE(defined("R2"));
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ControlLevelsTest, EndSubroutWithNoBlockEndsTheLevelQuietly) {
  EXPECT_EQ(runfile({"DEFINE T1", "ENDSUB", "DEFINE T2"}), "");
  EXPECT_TRUE(defined("T1"));
  EXPECT_FALSE(defined("T2"));
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ControlLevelsTest, BlockVerbAtTopLevelIsRefused) {
  char msg[512];
  EXPECT_EQ(iexecommands_impl("IF 1", msg), 0);
  EXPECT_EQ(gcontrol.count, 0);
}

// Compiled code: TRY (152), a recover pattern (161), the jump that closes
// the levels it leaves (153).
TEST_F(ControlLevelsTest, CompiledTryOpensAndJumpCloses) {
  gwork->execlevel = 0;
  markcontrollevel();
  startmemorycode();
  int32_t start = gwork->compilepos;
  const uint8_t code[] = {
      152, 0, 0, 0, 19,                   // TRY; trap part at start + 19
      161, 'U', 'I', 'V', 'U', 'N', 'D',  // recover UIVUND
      153, 0, 0, 0, 2,                    // jump to the trap part's start + 19
      0, 0,
      1,                                  // end
  };
  emiticode(code, sizeof code);
  ASSERT_TRUE(msgok());
  int32_t pos = start;
  runicode(0, 0, &pos, kCodePageFirst);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gcontrol.count, 0);  // the jump left the TRY range
  EXPECT_EQ(gcontrol.recovercount, 0);

  // The same TRY without its jump stays open with its pattern.
  resetcontrollevels();
  startmemorycode();
  start = gwork->compilepos;
  const uint8_t open[] = {152, 0, 0, 0, 20, 161, 'U', 'I', '?', '?', '?', '?', 1};
  emiticode(open, sizeof open);
  pos = start;
  runicode(0, 0, &pos, kCodePageFirst);
  EXPECT_TRUE(msgok());
  ASSERT_EQ(gcontrol.count, 1);
  EXPECT_EQ(gcontrol.levels[1].kind, kCtlTry);
  EXPECT_EQ(gcontrol.levels[1].start, start);
  EXPECT_EQ(gcontrol.levels[1].end, start + 20);
  EXPECT_EQ(gcontrol.trapflag, 0);
  EXPECT_EQ(std::string(gcontrol.recover[1], 6), "UI????");
  startmemorycode();
}

TEST_F(ControlLevelsTest, CompiledRecoverPatternOverflowGivesAerlev) {
  gwork->execlevel = 0;
  markcontrollevel();
  for (int i = 0; i < kRecoverPatterns; ++i) addrecoverpattern("UI????");
  EXPECT_TRUE(msgok());
  addrecoverpattern("UI????");
  EXPECT_TRUE(msgis("AERLEV"));
  clearmsg();
}

TEST_F(ControlLevelsTest, UnwindClosesOnlyLevelsLeft) {
  gwork->execlevel = 0;
  markcontrollevel();
  opentrylevel(1000, 2000);
  opentrylevel(1100, 1200);
  unwindcontrol(1150);
  EXPECT_EQ(gcontrol.count, 2);
  unwindcontrol(1500);
  EXPECT_EQ(gcontrol.count, 1);
  unwindcontrol(2000);  // the trap part of the outer TRY lies outside it
  EXPECT_EQ(gcontrol.count, 0);
}

std::string gconsoletext;
void captureconsole(const uint8_t* bytes, int length) { gconsoletext.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)); }

// A failure never passes a menu level; with no menu shown the recovery
// reports itself, but not for a statement that a skip passed over in a text
// file.
TEST_F(ControlLevelsTest, MenuLevelEndsTheTrapSearch) {
  struct Case {
    int32_t skip;
    bool printed;
  };
  const Case cases[] = {{kSkipNone, true}, {kSkipToEnd, false}};
  writefile({"SET A=1"});
  enterfile();  // level 1 reads a text file
  for (const Case& c : cases) {
    gconsoletext.clear();
    const consolesink saved = setconsolesink(captureconsole);
    gcontrol.count = gcontrol.controlmark[1];
    gwork->parsedcmd.cmdcode = VERB_MTITLE;
    pushcontrol();
    gcontrol.skip = c.skip;
    setmsg("UIDVAL");
    EXPECT_FALSE(recoverfailure(1));
    flushoutline();
    setconsolesink(saved);
    EXPECT_EQ(gconsoletext.find("**Menu recovery error") != std::string::npos, c.printed) << c.skip;
    gcontrol.skip = kSkipNone;
    gcontrol.count = gcontrol.controlmark[1];
    clearmsg();
  }
}

}  // namespace

namespace {

// Slots of a level's "&" variables in compiled code: level base + n.
TEST_F(ControlLevelsTest, LevelSlotsFollowTheLevelBase) {
  gwork->execlevel = 0;
  int16_t savedbase = gwork->varlevels[0].savedlevelcount;
  gwork->varlevels[0].savedlevelcount = 100;
  ASSERT_TRUE(allocvarslot(doc_, 103));
  startmemorycode();
  int32_t start = gwork->compilepos;
  // push 7; store in slot 3; push slot 3 twice
  const uint8_t code[] = {144, 0, 7, 137, 0, 3, 135, 0, 3, 135, 0, 3, 1};
  emiticode(code, sizeof code);
  int32_t pos = start;
  runicode(0, 0, &pos, kCodePageFirst);
  EXPECT_TRUE(msgok());
  zvarslot v{};
  getslotvalue(doc_, 103, &v);
  EXPECT_EQ(v.real, 7.0f);
  EXPECT_EQ(gwork->parsedcmd.valuecount, 2);
  // A slot beyond the level variables' range is refused.
  clearcmdstate();
  startmemorycode();
  start = gwork->compilepos;
  const uint8_t far[] = {135, 0x7f, 0xff, 1};
  emiticode(far, sizeof far);
  pos = start;
  runicode(0, 0, &pos, kCodePageFirst);
  EXPECT_TRUE(msgis("UIVNUM"));
  clearmsg();
  startmemorycode();
  gwork->varlevels[0].savedlevelcount = savedbase;
}

}  // namespace

namespace {

float realvar(zdoc_tag* doc, const char* name) {
  float v = -1;
  EXPECT_EQ(getrealvarbyname(doc, name, &v), 1) << name;
  clearmsg();
  return v;
}

}  // namespace

TEST_F(ControlLevelsTest, GotoBackwardLoopsOverALongFileAndAfterTheFileChanges) {
  // The loop body spans several buffers of the channel; the jumps back land
  // on remembered line starts, by a literal label and by an expression.
  std::vector<std::string> lines = {"SET N=0", "SET M=0", "LABEL 1", "SET N=N+1"};
  for (int i = 0; i < 40; ++i) lines.push_back("SET P=" + std::to_string(i) + "+100000-100000");
  lines.insert(lines.end(), {"IF N<3", "GOTO 1", "ENDIF", "LABEL 2", "SET M=M+1", "IF M<4", "GOTO 1+1",
                             "ENDIF", "SET D=1"});
  EXPECT_EQ(runfile(lines), "");
  EXPECT_EQ(realvar(doc_, "N"), 3.0f);
  EXPECT_EQ(realvar(doc_, "M"), 4.0f);
  EXPECT_EQ(realvar(doc_, "P"), 39.0f);
  EXPECT_TRUE(defined("D"));
  EXPECT_EQ(gwork->execlevel, 0);
  TearDown();
  SetUp();
  // The same file name with other contents: no position of the first run
  // may be used (the label moves to another line and byte).
  EXPECT_EQ(runfile({"SET Q=0+0+0+0+0+0+0+0+0+0", "SET R=0", "SET S=0", "LABEL 1", "SET Q=Q+1",
                     "SET R=R+Q", "IF Q<4", "GOTO 1", "ENDIF"}),
            "");
  EXPECT_EQ(realvar(doc_, "Q"), 4.0f);
  EXPECT_EQ(realvar(doc_, "R"), 10.0f);
}
