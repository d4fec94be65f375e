// SCANCFF2 lists a CFF2 file's subroutines, or the distinct ones its main
// drawing calls, into a record variable.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/lang/varstore.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class Cff2Scan : public CmdDocTest {
 protected:
  // The scan fills a record the command file has defined.
  void SetUp() override {
    CmdDocTest::SetUp();
    ASSERT_EQ(run("DEFINE C."), "      ");
  }
  std::string file(const std::string& text) {
    const std::string f = path("T.CF2");
    std::ofstream(f, std::ios::binary) << text;
    return f;
  }
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(&doc_, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buffer[4097] = {0};
    gettextvarbyname(&doc_, name, buffer, 4096);
    return buffer;
  }
};

const char* const kLayout =
    "junk before\r\nSUB,BEFORE\r\n$BOF\r\nV2,2\r\nSUB,ONE\r\nL,1,1,0,0,0,10,0,0,0\r\nEND\r\nSUB,TWO\r\nEND\r\n"
    "SUB,ONE\r\nSUB,\r\nEND\r\nMAIN,M\r\nC,ONE,0,0,0,1,1\r\nC,ONE,10,0,0,1,1\r\nC,TWO\r\nC,ONE,20,0,0,1,1\r\nEND\r\n"
    "C,THREE,1\r\n$EOF\r\n";

TEST_F(Cff2Scan, DefinitionsAndCalls) {
  const std::string f = file(kLayout);
  EXPECT_EQ(run("SCANCFF2 '" + f + "' VARIABLE C."), "      ");
  EXPECT_EQ(real("C.N1UPS"), 3);
  EXPECT_EQ(text("C.F1.NAM$"), "ONE");
  EXPECT_EQ(text("C.F2.NAM$"), "TWO");
  EXPECT_EQ(text("C.F3.NAM$"), "ONE");
  EXPECT_EQ(real("C.F3.NC"), 0);
  EXPECT_EQ(run("SCANCFF2 '" + f + "' VARIABLE C. KMLAYOUT"), "      ");
  EXPECT_EQ(real("C.N1UPS"), 2);
  EXPECT_EQ(text("C.F1.NAM$"), "ONE");
  EXPECT_EQ(text("C.F2.NAM$"), "TWO");
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc_, "C.F3.NC", &v), 0);  // the record was made again
  clearmsg();
}

// A call without a name is a call like any other, listed once.
TEST_F(Cff2Scan, CallWithoutName) {
  const std::string f = file("$BOF\nV2\nMAIN,M\nC,,0,0\nC,ONE,1,1\nC,,5,5\nEND\n$EOF\n");
  EXPECT_EQ(run("SCANCFF2 '" + f + "' VARIABLE C. KMLAYOUT"), "      ");
  EXPECT_EQ(real("C.N1UPS"), 2);
  EXPECT_EQ(text("C.F1.NAM$"), "");
  EXPECT_EQ(text("C.F2.NAM$"), "ONE");
}

TEST_F(Cff2Scan, WithoutBeginningOfFile) {
  EXPECT_EQ(run("SCANCFF2 '" + file("SUB,ONE\nMAIN\nC,ONE\nEND\n") + "' VARIABLE C."), "UIFEOF");
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc_, "C.N1UPS", &v), 0);
  clearmsg();
  EXPECT_EQ(run("SCANCFF2 '" + path("NONE.CF2") + "' VARIABLE C."), "UFANEX");
  // A record never defined is reported, not made.
  EXPECT_EQ(run("SCANCFF2 '" + file(kLayout) + "' VARIABLE D."), "UIVUND");
  EXPECT_FALSE(varexists(&doc_, "D.N1UPS"));
}

}  // namespace
