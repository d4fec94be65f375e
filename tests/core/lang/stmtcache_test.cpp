// The cache of compiled statements and the remembered lines of text command
// files: a hit runs as a fresh compile would, edited files are compiled
// again, state the compiler reads bypasses the cache, failures inside cached
// statements are reported as before; and the check mode over the other
// command-file tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/stmtcache.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"

namespace {

std::vector<std::string> greport;
void capturereport(const char* line) { greport.emplace_back(line); }

// A loaded document made current; command files entered at level 1 and run
// step by step as the execution loop's callers do, failures reported
// through a captured report.
class StmtCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    resetcontrollevels();
    setstmtcache(1);
    setlinecache(1);
    savedgui_ = guirunning;
    guirunning = 1;
    doc_ = new zdoc_tag;
    initdoc(doc_);
    doc_->loaded = 1;
    saveddoc_ = getcurdoc();
    setcurdoc(doc_);
    path_ = ::testing::TempDir() + "stc_" + std::to_string(getpid()) + ".cmd";
    greport.clear();
    setreportsink(capturereport);
  }
  void TearDown() override {
    setreportsink(nullptr);
    leavelevels();
    std::remove(path_.c_str());
    setstmtcache(1);
    setlinecache(1);
    resetcontrollevels();
    clearcmdstate();
    clearmsg();
    setcurdoc(saveddoc_);
    freedoc(doc_);
    delete doc_;
    guirunning = savedgui_;
    gwork->parsedcmd.cmdcode = kNoCommand;
    gwork->cmdtextlen = 0;
    gwork->scanpos = 0;
    gwork->nextcmdlen = 0;
    std::memset(gwork->pendingcode, ' ', 6);
  }

  void leavelevels() {
    while (gwork->execlevel > 0) {
      zexeclevel& l = gwork->execlevels[gwork->execlevel];
      if (l.filecode != 0) releasefilecode(l.filecode);
      l.filecode = 0;
      --gwork->execlevel;
    }
  }

  void writefile(const std::vector<std::string>& lines) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    for (const std::string& l : lines) std::fprintf(f, "%s\r\n", l.c_str());
    std::fclose(f);
  }

  // Runs the file at level 1 until its level ends or a step fails; the
  // failing code, "" when none.
  // printed: failures are printed through the report instead of handed back.
  std::string runfile(bool printed = false) {
    uint8_t fc = getfilecode(kFileText, kCmdFileRead, path_.c_str(), "");
    EXPECT_NE(fc, 0);
    gwork->execlevel = 1;
    gwork->execlevels[1] = zexeclevel{};
    gwork->execlevels[1].filecode = fc;
    gwork->execlevels[1].leveltype = 1;
    gwork->scanpos = kLineDone;
    markcontrollevel();
    std::string failed;
    for (int guard = 0; guard < 20000 && gwork->execlevel > 0; ++guard) {
      char result[6];
      std::memset(result, ' ', 6);
      execommand(printed ? nullptr : result);
      if (printed && !greport.empty()) {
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

  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    clearmsg();
    return v;
  }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  int savedgui_ = 0;
  std::string path_;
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
          "StmtCacheTest*:StatementValues*:VariableStatements*:Language*:ExecLoop*",
          static_cast<char*>(nullptr));
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the checked run aborted: a cache hit differed from a compile";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
