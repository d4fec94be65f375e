// Process variables in command files that loop: statements reading them run
// from their kept code and give what compiling them again gives, and those
// that can fail still fail as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/execloop.h"
#include "core/lang/fastline.h"
#include "core/lang/lexer.h"
#include "core/lang/stmtcache.h"
#include "tests/core/lang/levelfilefixture.h"

namespace {

class ProcVarLoopTest : public LevelFileTest {
 protected:
  void TearDown() override {
    setstmtcache(1);
    setlinecache(1);
    setfastlines(1);
    LevelFileTest::TearDown();
  }
  // Runs the file at level 1 to its end; the failing code, "" when none.
  std::string runfile() {
    enterfile();
    std::string failed;
    for (int guard = 0; guard < 20000 && gwork->execlevel > 0; ++guard) {
      char result[6];
      std::memset(result, ' ', 6);
      execommand(result);
      if (result[0] != ' ') {
        failed.assign(result, 6);
        break;
      }
    }
    leavelevels();
    clearmsg();
    return failed;
  }
  void shortcuts(uint8_t on) {
    setstmtcache(on);
    setlinecache(on);
    setfastlines(on);
  }
};

TEST_F(ProcVarLoopTest, KeptCodeGivesWhatACompileGives) {
  writefile({"SET I = 0", "SET S = 0", "LABel 10", "SET I=I+1", "SET S=S+#I*#M+#SCUT/I",
             "IF (I<40) AND (#DEFAULT>1)", "GOTo 10", "ENDIf"});
  for (const float scale : {1.0f, 25.4f}) {
    doc_->unitscale = scale;
    shortcuts(0);
    ASSERT_EQ(runfile(), "");
    const float slow = real("S");
    shortcuts(1);
    const long before = fastlinecount();
    ASSERT_EQ(runfile(), "");
    EXPECT_EQ(real("S"), slow) << scale;
    EXPECT_GT(fastlinecount() - before, 100);
  }
}

// A value read in place is the one current when the line runs: the units
// change between passes of the same fast line.
TEST_F(ProcVarLoopTest, ValuesAreReadWhenTheLineRuns) {
  writefile({"SET I = 0", "SET S = 0", "LABel 10", "SET I=I+1", "IF MOD(I,2)=0", "UNIts inch", "ELSe",
             "UNIts mm", "ENDIf", "SET S=S+#I", "IF I<40", "GOTo 10", "ENDIf"});
  for (const uint8_t on : {0, 1}) {
    shortcuts(on);
    const long before = fastlinecount();
    ASSERT_EQ(runfile(), "") << int(on);
    EXPECT_FLOAT_EQ(real("S"), 20.0f * 25.4f + 20.0f) << int(on);
    if (on != 0) {
      EXPECT_GT(fastlinecount() - before, 100);
    }
  }
}

TEST_F(ProcVarLoopTest, FailingVariablesFailOnEveryPass) {
  writefile({"SET I = 0", "LABel 10", "SET I=I+1", "IF I>3", "SET X=#X", "ENDIf", "IF I<6",
             "GOTo 10", "ENDIf"});
  for (const uint8_t on : {0, 1}) {
    shortcuts(on);
    EXPECT_EQ(runfile(), "UIDPOS") << int(on);
    EXPECT_EQ(real("I"), 4.0f);
  }
}

}  // namespace
