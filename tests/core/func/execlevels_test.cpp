// Execution levels of command files: nesting limits, labels, the end checks
// of a text file and the variables of REAd and EXEcute levels.
#include <gtest/gtest.h>

#include "cmdfilefixture.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/cmdfiles.h"
#include "core/func/execlevels.h"
#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/consoleline.h"
#include "core/lang/controllevels.h"
#include "core/lang/errorreport.h"
#include "core/lang/execloop.h"
#include "core/lang/formlevels.h"
#include "core/lang/formrecords.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

std::string gcaptured;
void capturesink(const uint8_t* b, int n) { gcaptured.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n)); }

class ExecLevelsTest : public CmdFileFixture {
 protected:


  // Enters the file as a console file does and runs steps until the level
  // is back at the top; returns the first failing code ("" for none).
  std::string run(const std::string& path) {
    clearmsg();
    startexeclevel(1, path.c_str(), 0);
    if (!msgok()) return std::string(gwork->messagecode, 6);
    std::string first;
    for (int guard = 0; guard < 5000 && gwork->execlevel > 0; ++guard) {
      char result[6];
      std::memset(result, ' ', sizeof result);
      execommand(result);
      if (result[0] != ' ' && first.empty()) first.assign(result, 6);
    }
    clearmsg();
    return first;
  }

  bool defined(const char* name) {
    float v = 0;
    int ok = getrealvarbyname(doc_, name, &v);
    clearmsg();
    return ok == 1;
  }
};

TEST_F(ExecLevelsTest, ThirtyNineLevelsThenAexlevUnlessAReadChain) {
  std::string f = writefile("leaf.cmd", {"SET ZZLEAF=1"});
  for (int read = 0; read < 2; ++read) {
    int32_t pos = 0;
    execlevel(read != 0 ? kLevelRead : kLevelExecute, nullptr, f.c_str(), "", &pos);
    ASSERT_TRUE(msgok());
    for (int i = 2; i <= 39; ++i) {
      execlevel(kLevelExecute, nullptr, f.c_str(), "", &pos);
      ASSERT_TRUE(msgok()) << i;
    }
    EXPECT_EQ(gwork->execlevel, 39);
    execlevel(kLevelExecute, nullptr, f.c_str(), "", &pos);
    if (read == 0) {
      EXPECT_TRUE(msgis("AEXLEV"));
      EXPECT_EQ(gwork->execlevel, 39);
    } else {
      EXPECT_TRUE(msgok());
      EXPECT_EQ(gwork->execlevel, 40);
      execlevel(kLevelExecute, nullptr, f.c_str(), "", &pos);
      EXPECT_TRUE(msgis("AEXLEV"));
      EXPECT_EQ(gwork->execlevel, 40);
    }
    clearmsg();
    endexeclevel(1, 0, 0);
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(glevels.readchain, 0);
  }
}

TEST_F(ExecLevelsTest, RecursiveFileStopsAtTheLevelLimit) {
  std::string self = dir_ + "/SELF.cmd";
  writefile("SELF.cmd", {"SET ZZDEP=ZZDEP+1", "EXE " + self, "SET ZZAFT=1"});
  setrealvarbyname(doc_, "ZZDEP", 0);
  EXPECT_EQ(run(self), "AEXLEV");
  float depth = 0;
  getrealvarbyname(doc_, "ZZDEP", &depth);
  EXPECT_EQ(depth, 39.0f);
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ExecLevelsTest, GosubToUnknownLabelLeavesTheLevel) {
  std::string f = writefile("main.cmd", {"SET ZZA=1"});
  int32_t pos = 0;
  execlevel(kLevelExecute, nullptr, f.c_str(), "", &pos);
  ASSERT_TRUE(msgok());
  execlevel(kLevelGosub, nullptr, "", "NOWHERE", &pos);
  EXPECT_TRUE(msgis("UISNEX"));
  EXPECT_EQ(gwork->execlevel, 1);
  // Named labels come only from a compiled file; a text file entered at one
  // is refused and the level stays where it was.
  clearmsg();
  endexeclevel(1, 0, 0);
  ASSERT_EQ(gwork->execlevel, 0);
  std::string sub = writefile("sub.cmd", {"SET ZZB=1"});
  execlevel(kLevelExecute, nullptr, sub.c_str(), "START", &pos);
  EXPECT_TRUE(msgis("UISNEX"));
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ExecLevelsTest, MissingFileIsRefused) {
  int32_t pos = 0;
  execlevel(kLevelExecute, nullptr, (dir_ + "/absent.cmd").c_str(), "", &pos);
  EXPECT_TRUE(msgis("UFANEX"));
  EXPECT_EQ(gwork->execlevel, 0);
}

TEST_F(ExecLevelsTest, FileEndingInsideABlock) {
  struct Case {
    std::vector<std::string> lines;
    const char* code;
  } cases[] = {
      {{"IF 1=1", "SET ZZB=1"}, "AMENDI"},
            {{"TRY UIVUND", "SET ZZB=1"}, "AMENDT"},
      {{"IF 1=1", "SET ZZB=1", "ENDIF"}, "      "},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string f = writefile("block" + std::to_string(n++) + ".cmd", c.lines);
    startexeclevel(1, f.c_str(), 0);
    ASSERT_TRUE(msgok());
    // The blocks the file leaves open at its end, as its statements opened them.
    for (const std::string& l : c.lines) {
      if (l.rfind("IF", 0) == 0 || l.rfind("TRY", 0) == 0) {
        ++gcontrol.count;
        gcontrol.levels[gcontrol.count] = zcontrollevel{};
        gcontrol.levels[gcontrol.count].kind = l[0] == 'I' ? kCtlIf : kCtlTry;
      } else if (l == "ENDIF") {
        --gcontrol.count;
      }
    }
    checklevelend();
    EXPECT_EQ(msgok() ? std::string("      ") : std::string(gwork->messagecode, 6), c.code) << n;
    clearmsg();
    endexeclevel(1, 0, 0);
    EXPECT_EQ(gwork->execlevel, 0);
  }
}

TEST_F(ExecLevelsTest, ReadKeepsLevelVariablesExecuteDoesNot) {
  std::string f = writefile("vars.cmd", {"SET ZZV=1"});
  const int16_t counter = doc_->levelvarcount;
  for (int kind : {kLevelRead, kLevelExecute}) {
    int32_t pos = 0;
    execlevel(kind, nullptr, f.c_str(), "", &pos);
    ASSERT_TRUE(msgok());
    const char* name = kind == kLevelRead ? "&ZZR" : "&ZZE";
    ASSERT_EQ(definevarbyname(doc_, name), 1);
    ASSERT_EQ(setrealvarbyname(doc_, name, 4.0f), 1);
    clearmsg();
    endexeclevel(0, 1, 0);
    ASSERT_TRUE(msgok());
    EXPECT_EQ(gwork->execlevel, 0);
  }
  float v = 0;
  EXPECT_EQ(getrealvarbyname(doc_, "&ZZR", &v), 1);
  EXPECT_EQ(v, 4.0f);
  EXPECT_FALSE(defined("&ZZE"));
  EXPECT_EQ(doc_->levelvarcount, counter + 1);  // the REAd level's slot stays in use
}

// A form that outlives every level (opened where no level owned it) is
// reported and closed once the levels have unwound; forms of the levels
// themselves close with them silently.
TEST_F(ExecLevelsTest, AFormLeftAfterTheLastLevelIsReportedAndClosed) {
  std::string f = writefile("plain.cmd", {"SET ZZP=1"});
  for (const bool stray : {false, true}) {
    gcaptured.clear();
    consolesink old = setconsolesink(capturesink);
    clearmsg();
    if (stray) pushformlevel();
    int32_t pos = 0;
    execlevel(kLevelExecute, nullptr, f.c_str(), "", &pos);
    ASSERT_TRUE(msgok());
    pushformlevel();
    ASSERT_EQ(promptarea.formnumber, stray ? 2 : 1);
    endexeclevel(1, 0, 0);
    flushconsole();
    setconsolesink(old);
    EXPECT_EQ(gwork->execlevel, 0);
    EXPECT_EQ(promptarea.formnumber, 0);
    EXPECT_EQ(gcaptured.find("**Internal menu level error") != std::string::npos, stray) << gcaptured;
    clearmsg();
  }
}

TEST_F(ExecLevelsTest, ReturnIsTracedWithTheCallersFile) {
  std::string inner = writefile("inner.cmd", {"SET ZZI=1"});
  std::string outer = writefile("outer.cmd", {"EXE " + inner, "SET ZZO=1"});
  gcaptured.clear();
  const uint8_t echo = gwork->echo;
  const uint8_t commands = gtrace.commands;
  gwork->echo = 1;
  gtrace.commands = 1;
  consolesink old = setconsolesink(capturesink);
  EXPECT_EQ(run(outer), "");
  flushconsole();
  setconsolesink(old);
  gwork->echo = echo;
  gtrace.commands = commands;
  EXPECT_NE(gcaptured.find("RETURN to " + outer), std::string::npos) << gcaptured;
  EXPECT_TRUE(defined("ZZO"));
}

// Each traced statement of a file is shown with its line number, an
// assignment after it without its word; a block the file skips is not.
TEST_F(ExecLevelsTest, StatementsOfAFileAreTraced) {
  std::string file = writefile("traced.cmd", {"TRACe", "SET ZZT=1", "IF ZZT>1", "SET ZZT=5", "ENDIF",
                                              "SET ZZT=2", "TRACe OFF", "SET ZZT=3"});
  gcaptured.clear();
  consolesink old = setconsolesink(capturesink);
  EXPECT_EQ(run(file), "");
  flushconsole();
  setconsolesink(old);
  tracereset();
  std::vector<std::string> lines;
  std::string line;
  for (char c : gcaptured) {
    if (c == 3) {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c >= ' ' && c < 127) {
      line += c;
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"   2: SET ZZT=1", "ZZT=1", "   3: IF ZZT>1", "   5: ENDIF",
                                             "   6: SET ZZT=2", "ZZT=2"}))
      << gcaptured;
}

// Lines run again by a loop are traced each time they run.
TEST_F(ExecLevelsTest, ALoopIsTracedEveryTimeRound) {
  std::string file = writefile("loop.cmd", {"TRACe", "SET ZZN=0", "LABel 1", "SET ZZN=ZZN+1", "IF ZZN<3",
                                            "GOTO 1", "ENDIF", "TRACe OFF"});
  gcaptured.clear();
  consolesink old = setconsolesink(capturesink);
  EXPECT_EQ(run(file), "");
  flushconsole();
  setconsolesink(old);
  tracereset();
  auto count = [](const std::string& what) {
    int n = 0;
    for (size_t at = gcaptured.find(what); at != std::string::npos; at = gcaptured.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("SET ZZN=ZZN+1"), 3) << gcaptured;
  EXPECT_EQ(count("IF ZZN<3"), 3) << gcaptured;
  EXPECT_EQ(count("GOTO 1"), 2) << gcaptured;
  EXPECT_EQ(count("ENDIF"), 1) << gcaptured;
}

TEST_F(ExecLevelsTest, ParametersOfATextFile) {
  std::string f = writefile("params.cmd", {"VERSION 1", "PARAMETER &ALPHA,&B$", "SET ZZP=1"});
  char names[100];
  int count = -1;
  EXPECT_EQ(igetcmdfileparams_impl(f.c_str(), &count, names), 1);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(names, "&ALPHA");
  EXPECT_STREQ(names + 10, "&B$");
  EXPECT_EQ(gwork->execlevel, 0);
  std::string g = writefile("noparams.cmd", {"SET ZZP=1", "PARAMETER &A"});
  EXPECT_EQ(igetcmdfileparams_impl(g.c_str(), &count, names), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(igetcmdfileparams_impl((dir_ + "/none.cmd").c_str(), &count, names), 0);
  EXPECT_TRUE(msgok());
}

}  // namespace
