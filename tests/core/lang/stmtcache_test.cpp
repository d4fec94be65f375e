// The cache of compiled statements and the remembered lines of text command
// files: a hit runs as a fresh compile would, edited files are compiled
// again, state the compiler reads bypasses the cache, failures inside cached
// statements are reported as before; and the check mode over the other
// command-file tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/fastline.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"
#include "tests/core/lang/levelfilefixture.h"

namespace {

std::vector<std::string> greport;
void capturereport(const char* line) { greport.emplace_back(line); }

// A loaded document made current; command files entered at level 1 and run
// step by step as the execution loop's callers do, failures reported
// through a captured report.
class StmtCacheTest : public LevelFileTest {
 protected:
  void SetUp() override {
    LevelFileTest::SetUp();
    setstmtcache(1);
    setlinecache(1);
    setfastlines(1);
    greport.clear();
    setreportsink(capturereport);
  }
  void TearDown() override {
    setreportsink(nullptr);
    setstmtcache(1);
    setlinecache(1);
    setfastlines(1);
    LevelFileTest::TearDown();
    std::memset(gwork->pendingcode, ' ', 6);
  }

  // Runs the file at level 1 until its level ends or a step fails; the
  // failing code, "" when none.
  // printed: failures are printed through the report instead of handed back.
  // keepgoing: printed reports (warnings) do not stop the run.
  std::string runfile(bool printed = false, bool keepgoing = false) {
    enterfile();
    std::string failed;
    for (int guard = 0; guard < 20000 && gwork->execlevel > 0; ++guard) {
      char result[6];
      std::memset(result, ' ', 6);
      execommand(printed ? nullptr : result);
      if (printed && !keepgoing && !greport.empty()) {
        failed = "REPORT";
        break;
      }
      if (result[0] != ' ') {
        failed.assign(result, 6);
        break;
      }
    }
    leavelevels();
    clearmsg();
    return failed;
  }

};

const std::vector<std::string> kLoop = {
    "SET I = 0",   "SET S = 0",   "LABel 10",   "SET I=I+1", "SET A=I*2+3; SET B=A/2-I",
    "SET S=S+B*I", "IF I<25",     "GOTo 10",    "ENDIf",     "SET T=S/7.5"};

TEST_F(StmtCacheTest, HitRunsAsACompileWould) {
  writefile(kLoop);
  setstmtcache(0);
  setlinecache(0);
  ASSERT_EQ(runfile(), "");
  const float s = real("S"), t = real("T"), b = real("B");
  EXPECT_EQ(stmtcachehits(), 0);
  setstmtcache(1);
  setlinecache(1);
  ASSERT_EQ(runfile(), "");
  EXPECT_GT(stmtcachehits(), 100);
  // Bit for bit the same 32-bit results.
  EXPECT_EQ(real("S"), s);
  EXPECT_EQ(real("T"), t);
  EXPECT_EQ(real("B"), b);
  EXPECT_EQ(real("I"), 25.0f);
  // Compiled twice and compared on every hit.
  setstmtcachecheck(1);
  ASSERT_EQ(runfile(), "");
  EXPECT_GT(stmtcachehits(), 100);
  EXPECT_EQ(stmtcachemismatches(), 0);
  setstmtcachecheck(0);
}

TEST_F(StmtCacheTest, EditedFileRunsItsNewText) {
  // Same lines, same statement positions, other text: no entry of the
  // first file may be taken, neither a compiled statement nor a line.
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "SET V=I*2", "IF I<3", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("V"), 6.0f);
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "SET V=I*5", "IF I<4", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("V"), 20.0f);
  EXPECT_EQ(real("I"), 4.0f);
}

TEST_F(StmtCacheTest, StateTheCompilerReadsBypassesTheCache) {
  writefile(kLoop);
  struct row {
    const char* what;
    std::function<void()> on;
    std::function<void()> off;
  };
  const std::vector<row> rows = {
      {"variable usage", [] { gvarusage.mode = 2; }, [] { gvarusage = zvarusage{}; }},
      {"translation", [] { gtranslatetexts = 1; }, [] { gtranslatetexts = 0; }},
      {"macros", [] { definemacro("ZZ", 2, "1", 1); }, [] { freemacros(); }},
      {"trace", [] { gtrace.variables = 1; }, [] { gtrace.variables = 0; }},
      {"dictionary switch", [] { gwork->dictswitch = 1; }, [] { gwork->dictswitch = 0; }},
      {"number recording", [] { gwork->recordliteral = 1; }, [] { gwork->recordliteral = 0; }},
      {"cache off", [] { setstmtcache(0); }, [] { setstmtcache(1); }},
  };
  for (const row& r : rows) {
    clearstmtcache();
    r.on();
    std::string code = runfile();
    r.off();
    EXPECT_EQ(code, "") << r.what;
    EXPECT_EQ(stmtcachehits(), 0) << r.what;
    EXPECT_EQ(real("I"), 25.0f) << r.what;
  }
}

TEST_F(StmtCacheTest, FailureInACachedStatementReportsAsUncached) {
  // The third pass divides by zero inside a statement cached by then; the
  // report (text, caret, line, traceback) and the trap are as without cache.
  const std::vector<std::string> file = {"SET I=0", "LABel 1", "SET I=I+1", "SET Q=  10/(3-I)", "IF I<5",
                                         "GOTo 1", "ENDIf"};
  writefile(file);
  auto run = [&](uint8_t on) {
    setstmtcache(on);
    setlinecache(on);
    greport.clear();
    std::string code = runfile();
    std::vector<std::string> lines = greport;
    EXPECT_TRUE(greport.empty());
    // Once more with the report printed: text, caret and line.
    code += " " + runfile(true);
    lines = greport;
    lines.insert(lines.begin(), code + " I=" + std::to_string(real("I")));
    return lines;
  };
  std::vector<std::string> cold = run(0);
  std::vector<std::string> warm = run(1);
  EXPECT_GT(stmtcachehits(), 0);
  EXPECT_EQ(warm, cold);
  ASSERT_FALSE(cold.empty());
  EXPECT_EQ(cold[0].substr(0, 13), "UIDIVZ REPORT");
  EXPECT_GE(cold.size(), 3u);  // the statement, the code, the failure's text

  // Caught by a trap of the file: the loop goes on past the failure.
  writefile({"SET I=0", "SET C=0", "LABel 1", "SET I=I+1", "TRY", "SET Q=10/(3-I)", "RECover", "SET C=C+1",
             "ENDTry", "IF I<5", "GOTo 1", "ENDIf"});
  for (uint8_t on : {0, 1}) {
    setstmtcache(on);
    EXPECT_EQ(runfile(), "");
    EXPECT_EQ(real("I"), 5.0f);
    EXPECT_EQ(real("C"), 1.0f);
  }
}

TEST_F(StmtCacheTest, LinesEditedBetweenRunsAreSplitAgain) {
  // The remembered split of a line (its verb, its word) must follow the new
  // bytes: here the same line places hold other verbs and other lengths.
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "SET V=I", "IF I<3", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("V"), 3.0f);
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "IF I>1", "SET V=I*100", "ENDIf", "IF I<3", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("V"), 300.0f);
  // A word that is no verb where a verb was: reported as a fresh read would.
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "ZQXW V=I", "IF I<3", "GOTo 1", "ENDIf"});
  EXPECT_EQ(runfile(), "UICNAM");
}

// Names resolved by compiled code to slots: every change of the store that
// moves a name to another slot must be seen by the next statement.
TEST_F(StmtCacheTest, ResolvedVariablesFollowDeletionAndRedefinition) {
  writefile({"SET A = 1", "SET B = 2", "SET C = 3", "SET I = 0", "LABel 1", "SET I=I+1", "SET E=C+I",
             "IF I<3", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("E"), 6.0f);
  // Deleting A compacts the top-level range: the last index moves into A's.
  ASSERT_EQ(deletevarbyname(doc_, "A"), 1);
  clearmsg();
  writefile({"SET C = C+0", "SET I = 0", "LABel 1", "SET I=I+1", "SET E=C*10+I", "IF I<3", "GOTo 1", "ENDIf"});
  ASSERT_EQ(setrealvarbyname(doc_, "C", 7.0f), 1);
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("E"), 73.0f);
  // Deleted and defined again between statements of one file.
  ASSERT_EQ(deletevarbyname(doc_, "C"), 1);
  ASSERT_EQ(deletevarbyname(doc_, "E"), 1);
  clearmsg();
  EXPECT_FALSE(varexists(doc_, "C"));
  writefile({"SET C = 5", "SET E = C", "SET E = E+C"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("E"), 10.0f);
  // A freed document's names are never taken for another's.
  float v = 0;
  EXPECT_EQ(getrealvarbyname(doc_, "B", &v), 1);
  freedocvars(doc_);
  EXPECT_EQ(getrealvarbyname(doc_, "B", &v), 0);
  clearmsg();
}

TEST_F(StmtCacheTest, ResolvedLevelVariablesFollowTheLevel) {
  auto key = [](const char* name) {
    setcmdtext(name);
    zvarname n{};
    parsevarpath(1, static_cast<int>(std::strlen(name)), &n);
    return n.parts[0];
  };
  const int32_t k = key("&K");
  const int16_t savedlevel = gwork->execlevel;
  float v = 0;
  // Shadowed at level 2: each level reads its own.
  gwork->execlevel = 1;
  beginlevelvars(doc_, 1);
  ASSERT_EQ(definevarbyname(doc_, "&A"), 1);
  ASSERT_EQ(setrealvarbyname(doc_, "&K", 1.0f), 1);
  gwork->execlevel = 2;
  beginlevelvars(doc_, 2);
  ASSERT_TRUE(fastgetreal(doc_, k, &v));
  EXPECT_EQ(v, 1.0f);  // found below
  const int16_t savedfloor = gwork->vardeffloor;
  gwork->vardeffloor = 2;  // defined at this level, not found below
  ASSERT_EQ(definevarbyname(doc_, "&K"), 1);
  gwork->vardeffloor = savedfloor;
  ASSERT_TRUE(fastsetreal(doc_, k, 2.0f));
  ASSERT_TRUE(fastgetreal(doc_, k, &v));
  EXPECT_EQ(v, 2.0f);
  gwork->execlevel = 1;
  ASSERT_TRUE(fastgetreal(doc_, k, &v));
  EXPECT_EQ(v, 1.0f);
  gwork->execlevel = 2;
  endlevelvars(doc_, 2);
  ASSERT_TRUE(fastgetreal(doc_, k, &v));
  EXPECT_EQ(v, 1.0f);
  // Ended and begun again: &K now has another slot.
  gwork->execlevel = 1;
  endlevelvars(doc_, 1);
  EXPECT_FALSE(fastgetreal(doc_, k, &v));
  beginlevelvars(doc_, 1);
  ASSERT_EQ(setrealvarbyname(doc_, "&K", 9.0f), 1);
  ASSERT_TRUE(fastgetreal(doc_, k, &v));
  EXPECT_EQ(v, 9.0f);
  endlevelvars(doc_, 1);
  gwork->execlevel = savedlevel;
  clearmsg();
}

// ---- lines run again from what their first run left (fastline.cpp)

// Runs the file with the fast lines off and on: the codes, the printed
// reports and the named variables (texts when the name ends in "$") must
// be the same, and the fast lines must have been taken.
class FastLineTest : public StmtCacheTest {
 protected:
  // fast: fast lines are expected to be taken.
  std::vector<std::string> both(const std::vector<std::string>& names, bool printed = false, bool fast = true) {
    std::vector<std::string> out[2];
    for (uint8_t on : {0, 1}) {
      setfastlines(on);
      clearstmtcache();
      greport.clear();
      const long before = fastlinecount();
      std::string code = runfile(printed);
      out[on] = greport;
      out[on].insert(out[on].begin(), "code " + code);
      for (const std::string& n : names) {
        if (n.back() == '$') {
          char text[4097] = {};
          const int found = gettextvarbyname(doc_, n.c_str(), text, 4096);
          clearmsg();
          out[on].push_back(n + "=" + (found ? "'" + std::string(text) + "'" : "?"));
          continue;
        }
        float v = -1;
        int found = getrealvarbyname(doc_, n.c_str(), &v);
        clearmsg();
        out[on].push_back(n + "=" + (found ? std::to_string(v) : "?"));
      }
      if (on == 0 || !fast) {
        EXPECT_EQ(fastlinecount(), before);
      } else {
        EXPECT_GT(fastlinecount(), before);
      }
    }
    setfastlines(1);
    EXPECT_EQ(out[1], out[0]);
    return out[1];
  }
};

TEST_F(FastLineTest, FailureInsideAFastStatementReportsAsTheSlowPath) {
  // Pass 3 fails inside lines that ran fast on passes 1 and 2.
  const std::vector<std::vector<std::string>> files = {
      {"SET I=0", "LABel 1", "SET I=I+1", "SET Q=  10/(3-I)", "IF I<5", "GOTo 1", "ENDIf"},
      {"SET I=0", "SET A=1", "LABel 1", "SET I=I+1", "SET Q=A/10", "IF I=2", "SET A=A*100000*1000000", "ENDIf", "IF I<5",
       "GOTo 1", "ENDIf"},
      {"SET I=0", "LABel 1", "SET I=I+1", "IF  10/(3-I) > 0", "ENDIf", "IF I<5", "GOTo 1", "ENDIf"},
  };
  for (const auto& f : files) {
    writefile(f);
    std::vector<std::string> r = both({"I", "Q"}, true);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0], "code REPORT") << f[3];
    EXPECT_EQ(r[r.size() - 2], "I=3.000000") << f[3];
  }
  // Caught by a trap around the fast statement: the loop goes on.
  writefile({"SET I=0", "SET C=0", "LABel 1", "SET I=I+1", "TRY", "SET Q=10/(3-I)", "RECover", "SET C=C+1",
             "ENDTry", "IF I<6", "GOTo 1", "ENDIf"});
  std::vector<std::string> r = both({"I", "C", "Q"});
  EXPECT_EQ(r[0], "code ");
  EXPECT_EQ(r[2], "C=1.000000");
}

TEST_F(FastLineTest, OperatorsKeepTheirResultsAndTolerance) {
  struct row {
    const char* expr;
    float want;
  };
  const std::vector<row> rows = {
      {"X = 1.00005", 1}, {"X = 1.0001", 0},  {"X <= 1.00005", 1}, {"X < 1.00005", 0}, {"X >= 1.00005", 1},
      {"X <> 1.00005", 0}, {"X > 0.99995", 0}, {"X <> 1.0001", 1},  {"X*3-1 = 2", 1},
  };
  for (const row& r : rows) {
    writefile({"SET X=1", "SET K=0", "LABel 1", "SET K=K+1", "SET R=0", std::string("IF ") + r.expr, "SET R=1",
               "ENDIf", "IF K<3", "GOTo 1", "ENDIf"});
    std::vector<std::string> out = both({"R"});
    EXPECT_EQ(out.back(), "R=" + std::to_string(r.want)) << r.expr;
  }
  writefile({"SET X=100000*100000", "SET K=0", "LABel 1", "SET K=K+1", "SET R=X/2", "SET S=7/X", "IF K<3", "GOTo 1",
             "ENDIf"});
  both({"R", "S"});
  EXPECT_EQ(real("R"), 5e9f);
}

TEST_F(FastLineTest, JumpsAndLevelsBehaveAsTheSlowPath) {
  // GOTo out of nested IFs many times: the levels it leaves are dropped
  // each time (a leak would end in "ACTLEV").
  writefile({"SET I=0", "SET N=0", "LABel 5", "SET I=I+1", "IF I<80", "IF I>2", "SET N=N+I", "GOTo 5", "ENDIf",
             "SET N=N-1", "GOTo 5", "ENDIf", "SET E=N"});
  std::vector<std::string> r = both({"I", "N", "E"});
  EXPECT_EQ(r[0], "code ");
  EXPECT_EQ(real("E"), 3155.0f);
  // The label's line moved between runs: the jump finds its new line.
  writefile({"SET I=0", "LABel 7", "SET I=I+1", "IF I<4", "GOTo 7", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  writefile({"SET I=0", "SET J=0", "SET J=J+100", "LABel 7", "SET I=I+1", "IF I<4", "GOTo 7", "ENDIf"});
  r = both({"I", "J"});
  EXPECT_EQ(r.back(), "J=100.000000");
  // A label searched forward and a missing label.
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "IF I<3", "GOTo 1", "ENDIf", "GOTo 9", "SET I=99", "LABel 9"});
  both({"I"});
  EXPECT_EQ(real("I"), 3.0f);
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "IF I<3", "GOTo 1", "ENDIf", "GOTo 8"});
  r = both({"I"});
  EXPECT_EQ(r[0], "code ULBMIS");
  // Many jumps back in one run, then the file goes on past the loop: the
  // line after it is read from where the last pass left the channel (no
  // pass more) and a failure there reports its own line.
  for (const char* after : {"NOSUCHVERB", "SET Q=1/0"}) {
    writefile({"SET I=0", "LABel 1", "SET I=I+1", "IF I<6", "GOTo 1", "ENDIf", after});
    r = both({"I"}, true);
    EXPECT_EQ(r[0], "code REPORT") << after;
    EXPECT_EQ(r.back(), "I=6.000000") << after;
  }
}

TEST_F(FastLineTest, LabelsDefinedTwiceAndBlockFailuresBehaveAsTheSlowPath) {
  // Label 1 defined twice: the jump goes to the later definition each pass.
  writefile({"SET I=0", "SET N=0", "LABel 1", "SET N=N+1", "LABel 1", "SET I=I+1", "IF I<5", "GOTo 1", "ENDIf"});
  std::vector<std::string> r = both({"I", "N"});
  EXPECT_EQ(r[0], "code ");
  EXPECT_EQ(real("N"), 1.0f);
  EXPECT_EQ(real("I"), 5.0f);
  // An ENDIf that ran fast on pass 2 has no IF to close on pass 3 (the jump
  // to label 2 dropped it): the report and its line number are the slow
  // path's.
  writefile({"SET I=0", "LABel 1", "SET I=I+1", "IF I<9", "LABel 2", "ENDIf", "IF I=3", "GOTo 2", "ENDIf", "IF I<5",
             "GOTo 1", "ENDIf"});
  r = both({"I"}, true);
  EXPECT_EQ(r[0], "code REPORT");
  EXPECT_EQ(r.back(), "I=3.000000");
}

TEST_F(FastLineTest, LoopsAcrossBufferRefillsAndRewrittenFiles) {
  // The loop body is longer than the channel's buffer: each pass refills
  // it, so no line is met again over the same bytes and all run slow.
  std::vector<std::string> lines = {"SET I=0", "SET P=0", "LABel 1", "SET I=I+1"};
  for (int i = 0; i < 120; ++i) lines.push_back("SET P=P+1");
  lines.insert(lines.end(), {"IF I<4", "GOTo 1", "ENDIf", "SET Q=P"});
  writefile(lines);
  both({"I", "P", "Q"}, false, false);
  EXPECT_EQ(real("Q"), 480.0f);
  // The loop behind a buffer's worth of lines: it runs fast in the second
  // fill, its lines followed to the end of the file.
  lines.assign(100, "SET P=0");
  lines.insert(lines.end(), {"SET I=0", "LABel 1", "SET I=I+1", "SET P=P+2", "IF I<9", "GOTo 1", "ENDIf"});
  writefile(lines);
  both({"I", "P"});
  EXPECT_EQ(real("P"), 18.0f);
  // The same loop rewritten with lines of other lengths between two runs:
  // the lines remembered (and linked) from the old text are not taken.
  const std::vector<std::vector<std::string>> versions = {
      {"SET I=0", "LABel 3", "SET I=I+1", "SET A=I*2", "IF I<6", "GOTo 3", "ENDIf"},
      {"SET I=0", "LABel 3", "SET I=I+1", "SET A=I*200+1", "IF I<6", "GOTo 3", "ENDIf"},
      {"SET I=0", "LABel 3", "SET I=I+1", "SET A=I", "SET A=A+7", "IF I<6", "GOTo 3", "ENDIf"},
  };
  const float want[] = {12.0f, 1201.0f, 13.0f};
  for (int round = 0; round < 2; ++round) {
    for (size_t v = 0; v < versions.size(); ++v) {
      writefile(versions[v]);
      ASSERT_EQ(runfile(), "");
      EXPECT_EQ(real("A"), want[v]) << v;
    }
  }
}

TEST_F(FastLineTest, FunctionsTextsAndBlocksRunAsTheSlowPath) {
  struct row {
    const char* what;
    std::vector<std::string> body;  // the loop's statements, run for I = 1 .. 6
    std::vector<std::string> names;
  };
  const std::vector<row> rows = {
      {"functions",
       {"SET A=MOD(I,4)+SQRT(I)*ABSolute(2-I)", "SET B=POWer(I,2)-INTeger(A/3)+ROUnd(A,0.5)",
        "IF COS(I*60) < 0 AND NOT(I=5) OR ARCTan(B) > 89", "SET C=C+1", "ENDIf"},
       {"A", "B", "C"}},
      // Texts of a head alone and of several nodes, joined by blank and
      // comma, emptied, measured.
      {"texts",
       {"SET U$ = T$ 'def'", "SET V$ = U$,T$,'0123456789',U$", "SET W$ = ''", "SET T$ = W$ 'x'",
        "SET L = SLEngth(V$)+L", "IF I=3", "SET T$ = 'abc'", "ENDIf"},
       {"T$", "U$", "V$", "W$", "L"}},
      // Blocks that skip, nest while skipping, trap a failure every other
      // pass; blank and comment lines between.
      {"blocks",
       {"IF MOD(I,2)=0", "SET A=A+I", "IF I>100", "SET Q=1/0", "ENDIf", "ELSe", "", "SET B=B+1", "ENDIf",
        "   ! a comment", "TRY UIDIVZ", "SET Q=1/MOD(I,2)", "RECover", "SET C=C+10", "ENDTry"},
       {"A", "B", "C", "Q"}},
      // A failure of a function on pass 4, reported as the slow path
      // reports it.
      {"failure", {"SET Q=SQRT(3-I)", "SET A=A+Q"}, {"A", "Q"}},
  };
  for (const row& r : rows) {
    std::vector<std::string> lines = {"SET I=0", "SET A=0", "SET B=0", "SET C=0", "SET L=0", "SET Q=0",
                                      "SET T$='abc'", "SET U$=''", "SET V$=''", "SET W$=''", "LABel 1", "SET I=I+1"};
    lines.insert(lines.end(), r.body.begin(), r.body.end());
    lines.insert(lines.end(), {"IF I<6", "GOTo 1", "ENDIf"});
    writefile(lines);
    std::vector<std::string> names = r.names;
    names.push_back("I");
    const std::vector<std::string> out = both(names, true);
    if (std::string(r.what) == "failure") {
      EXPECT_EQ(out[0], "code REPORT") << r.what;
      EXPECT_EQ(out.back(), "I=4.000000") << r.what;
    } else {
      EXPECT_EQ(out[0], "code ") << r.what;
      EXPECT_EQ(out.back(), "I=6.000000") << r.what;
    }
  }
  EXPECT_EQ(real("A"), std::sqrt(2.0f) + 1.0f);  // the passes that ran, I = 1 .. 3
}

// A hook run inside the loop, between two statements, by a warning that the
// loop shows on one pass (JOUrnal OFF with no journal open): it switches a
// mode on or rewrites the file as a verb of the file could.
std::function<void()> gonwarning;
long ghitsatchange = 0;
long ghitsatend = 0;
std::string gconsole;
void hookreport(const char* line) {
  greport.emplace_back(line);
  if (gonwarning) {
    std::function<void()> f = gonwarning;
    gonwarning = nullptr;
    f();
  }
}
void captureconsole(const uint8_t* bytes, int length) {
  gconsole.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  gconsole += '\n';
}

TEST_F(FastLineTest, ChangesMadeInsideTheLoopTakeEffectAtTheNextStatement) {
  const std::vector<std::string> file = {"SET I=0", "SET Y=0", "SET MACV=5", "LABel 1", "SET I=I+1", "IF I=3",
                                         "JOUrnal OFF", "ENDIf", "SET Y=Y+MACV", "IF I<4", "GOTo 1", "ENDIf"};
  struct change {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::function<void()> undo;
    float y;  // Y at the end
  };
  const std::vector<change> changes = {
      // A macro: MACV is its name in the SET from pass 3 on.
      {"macro", [](const std::string&) { definemacro("V", 1, "100", 3); }, [] { freemacros(); }, 210.0f},
      // Variable trace: every SET from pass 3 on goes the traced way.
      {"trace", [](const std::string&) { gtrace.variables = 1; }, [] { tracereset(); }, 20.0f},
      // The file rewritten: the lines after the warning still come from the
      // buffer; the jump back reads the new text.
      {"rewrite",
       [](const std::string& path) {
         FILE* f = std::fopen(path.c_str(), "wb");
         for (const char* l : {"SET I=0", "SET Y=0", "SET MACV=5", "LABel 1", "SET I=I+1", "IF I=3", "JOUrnal OFF",
                               "ENDIf", "SET Y=Y+MACV*1000", "IF I<4", "GOTo 1", "ENDIf"})
           std::fprintf(f, "%s\r\n", l);
         std::fclose(f);
       },
       [] {}, 5015.0f},
  };
  for (const change& c : changes) {
    std::vector<std::string> out[2];
    for (uint8_t on : {0, 1}) {
      writefile(file);
      setfastlines(on);
      clearstmtcache();
      greport.clear();
      gconsole.clear();
      const std::string path = path_;
      const auto make = c.make;
      gonwarning = [make, path] {
        ghitsatchange = stmtcachehits();
        make(path);
      };
      setreportsink(hookreport);
      consolesink saved = setconsolesink(captureconsole);
      const long before = fastlinecount();
      std::string code = runfile(true, true);
      ghitsatend = stmtcachehits();
      flushconsole();
      setconsolesink(saved);
      setreportsink(capturereport);
      gonwarning = nullptr;
      c.undo();
      if (on != 0) {
        EXPECT_GT(fastlinecount(), before) << c.what;
      }
      out[on] = greport;
      out[on].push_back("code " + code);
      out[on].push_back(gconsole);
      out[on].push_back("Y=" + std::to_string(real("Y")));
    }
    setfastlines(1);
    EXPECT_EQ(out[1], out[0]) << c.what;
    EXPECT_EQ(out[1].back(), "Y=" + std::to_string(c.y)) << c.what;
    // With the macro or the trace on no statement ran from its kept code.
    if (std::string(c.what) != "rewrite") {
      EXPECT_EQ(ghitsatchange, ghitsatend) << c.what;
    }
  }
}

// Lines kept for one document (or level, or compile place) are kept again
// for the next: a file run in another document runs from memory too.
TEST_F(FastLineTest, KeptLinesFollowTheirVariablesToNewSlots) {
  // The file's lines run again from what the first run left; in between,
  // deleting A moves the last variable defined (E) into A's slot and Z
  // takes the one E left.
  ASSERT_EQ(setrealvarbyname(doc_, "A", 1.0f), 1);
  ASSERT_EQ(setrealvarbyname(doc_, "N", 3.0f), 1);
  writefile({"SET I = 0", "LABel 1", "SET I=I+1", "SET E=I*2", "IF I<N", "GOTo 1", "ENDIf"});
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("E"), 6.0f);
  ASSERT_EQ(deletevarbyname(doc_, "A"), 1);
  clearmsg();
  ASSERT_EQ(setrealvarbyname(doc_, "Z", 100.0f), 1);
  ASSERT_EQ(setrealvarbyname(doc_, "N", 5.0f), 1);
  const long before = fastlinecount();
  ASSERT_EQ(runfile(), "");
  EXPECT_GT(fastlinecount(), before);
  EXPECT_EQ(real("I"), 5.0f);
  EXPECT_EQ(real("E"), 10.0f);
  EXPECT_EQ(real("Z"), 100.0f);
}

TEST_F(FastLineTest, TheFileIsMarkedUsedOnceALineAsTheSlowPathMarksIt) {
  // Lines taken, jumps taken again from memory and a verb's code in
  // between: the store's use counter ends where reading each line leaves
  // it.
  writefile({"SET I = 0", "LABel 10", "SET I=I+1", "IF I=4", "JOUrnal OFF", "ENDIf", "SET A=I*2", "IF I<30",
             "GOTo 10", "ENDIf", "SET B=1"});
  uint32_t used[2] = {};
  for (uint8_t on : {0, 1}) {
    setfastlines(on);
    const uint32_t before = gwork->store.usecounter;
    const long taken = fastlinecount();
    // The verb warns each time it runs; the run goes on.
    ASSERT_EQ(runfile(true, true), "");
    used[on] = gwork->store.usecounter - before;
    if (on != 0) {
      EXPECT_GT(fastlinecount(), taken + 100);
    }
  }
  setfastlines(1);
  EXPECT_EQ(used[1], used[0]);
}

TEST_F(FastLineTest, LinesKeptForOneDocumentAreKeptAgainForTheNext) {
  writefile(kLoop);
  long taken[2] = {};
  zdoc_tag other{};
  initdoc(&other);
  other.loaded = 1;
  for (int run = 0; run < 2; ++run) {
    setcurdoc(run == 0 ? doc_ : &other);
    const long before = fastlinecount();
    ASSERT_EQ(runfile(), "");
    taken[run] = fastlinecount() - before;
  }
  setcurdoc(doc_);
  freedoc(&other);
  EXPECT_GT(taken[0], 100);
  EXPECT_GE(taken[1], taken[0]);
}

// Files called with values from a loop: the called file's lines run from
// memory on the calls after the first, and a called file rewritten
// between two calls runs its new text.
TEST_F(FastLineTest, CalledFilesRunFromMemoryAndFollowTheirText) {
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(::testing::TempDir().c_str()), 0);
  const std::string sub = "SUB" + std::to_string(getpid()) + ".CMD";
  auto writesub = [&sub](const char* body) {
    FILE* f = std::fopen(sub.c_str(), "wb");
    std::fprintf(f, "PARameter &A,&B$\r\n%s\r\nSET U$ = U$,&B$\r\n", body);
    std::fclose(f);
  };
  writesub("SET R=R+&A");
  writefile({"SET I=0", "SET R=0", "SET U$=''", "LABel 1", "SET I=I+1", "EXEcute " + sub + " I 'x'", "IF I<8",
             "GOTo 1", "ENDIf"});
  setfastlines(1);
  clearstmtcache();
  const long before = fastlinecount();
  ASSERT_EQ(runfile(), "");
  EXPECT_EQ(real("R"), 36.0f);
  // Each call after the first takes its three lines from memory.
  EXPECT_GE(fastlinecount() - before, 7 * 3);
  std::vector<std::string> out = both({"R", "U$"});
  EXPECT_EQ(out.back(), "U$='xxxxxxxx'");
  // A failure inside the called file: reported with its traceback.
  writesub("SET R=R+10/(4-&A)");
  out = both({"R", "I"}, true);
  EXPECT_EQ(out[0], "code REPORT");
  EXPECT_EQ(out.back(), "I=4.000000");

  // Rewritten by the loop itself, between two calls, to a text of the same
  // length: the calls after it run the new text.
  writesub("SET R=R+&A");
  const std::string path = sub;
  std::vector<std::string> results[2];
  for (uint8_t on : {0, 1}) {
    setfastlines(on);
    clearstmtcache();
    writesub("SET R=R+&A");
    writefile({"SET I=0", "SET R=0", "SET U$=''", "LABel 1", "SET I=I+1", "EXEcute " + sub + " I 'x'", "IF I=3",
               "JOUrnal OFF", "ENDIf", "IF I<6", "GOTo 1", "ENDIf"});
    greport.clear();
    gonwarning = [&writesub] { writesub("SET R=R*&A"); };
    setreportsink(hookreport);
    runfile(true, true);
    setreportsink(capturereport);
    gonwarning = nullptr;
    results[on] = greport;
    results[on].push_back("R=" + std::to_string(real("R")));
  }
  setfastlines(1);
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[1].back(), "R=" + std::to_string((1.0f + 2.0f + 3.0f) * 4.0f * 5.0f * 6.0f));
  std::remove(sub.c_str());
  ASSERT_EQ(chdir(cwd), 0);
}

// The other command-file tests of this program once more with every cached
// statement compiled again and compared (a difference aborts the run).
TEST(StmtCacheCheck, CommandFileTestsPassWithEveryHitCompiledAgain) {
  if (std::getenv("QB_STMTCACHE_CHECK") != nullptr) GTEST_SKIP() << "already in the checked run";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("QB_STMTCACHE_CHECK", "1", 1);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
    execl(self, self,
          "--gtest_filter=ControlLevels*:CmdFiles*:CompiledFile*:ExecLevels*:CmdParams*:ErrorReport*:"
          "StmtCacheTest*:FastLineTest*:StatementValues*:VariableStatements*:Language*:ExecLoop*",
          static_cast<char*>(nullptr));
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the checked run aborted: a cache hit differed from a compile";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
