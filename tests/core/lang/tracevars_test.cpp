// TRACe VARiable: every assignment the interpreter carries out is shown in
// the form of the statement that would make it, by name and by the slots of
// compiled code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commandfixture.h"
#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/model/varname.h"

namespace {

using strings = std::vector<std::string>;

class TraceVariables : public CommandTest {
 protected:
  void TearDown() override {
    tracereset();
    gwork->execlevels[0].filecode = 0;
    gwork->execlevels[0].tocpos = 0;
    std::memset(gwork->varlevels[0].icodevars, 0, sizeof gwork->varlevels[0].icodevars);
    // The file goes with its cached pages: a later file given the same code
    // must not find them.
    if (fc_ != 0) forgetfilecode(fc_);
    if (!path_.empty()) std::filesystem::remove(path_);
    clearcmdstate();
    startmemorycode();
    CommandTest::TearDown();
  }
  static int32_t key(const std::string& name) {
    setcmdtext(name);
    int32_t k = 0;
    EXPECT_TRUE(scanvarname(1, static_cast<int>(name.size()), &k)) << name;
    return k;
  }
  // Runs memory code at the top level, whose file is the compiled one.
  std::string runcode(const std::vector<uint8_t>& code) {
    gwork->execlevels[0].filecode = fc_;
    gwork->execlevels[0].tocpos = kBlockSize + 14;
    clearcmdstate();
    startmemorycode();
    const int32_t start = gwork->compilepos;
    emiticode(code.data(), static_cast<int>(code.size()));
    int32_t pos = start;
    runicode(0, 0, &pos, kCodePageFirst);
    std::string result = msgcode();
    clearmsg();
    gwork->execlevels[0].filecode = 0;
    gwork->execlevels[0].tocpos = 0;
    return result;
  }
  // A compiled file without parameters whose table of external variables
  // (section 5) names the given variables: its code variables.
  void compiledlevel(const std::vector<std::string>& names) {
    std::string b(2 * kBlockSize, '\0');
    std::memcpy(b.data(), "I-code CM ", 10);
    b[12] = static_cast<char>(1100 >> 8);
    b[13] = static_cast<char>(1100 & 255);
    auto put32 = [&](size_t at, int32_t v) {
      for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (24 - 8 * i)) & 255);
    };
    const int32_t code = 2 * kBlockSize;
    const int32_t vars = code + 1;
    const std::array<std::array<int32_t, 3>, 2> toc = {
        {{1, code, code + 1}, {5, vars, vars + 4 * static_cast<int32_t>(names.size())}}};
    size_t at = 14;
    for (const auto& e : toc) {
      b[at] = static_cast<char>(e[0] >> 8);
      b[at + 1] = static_cast<char>(e[0] & 255);
      put32(at + 2, e[1]);
      put32(at + 6, e[2]);
      at += 10;
    }
    b[kBlockSize] = 1;  // the code: its end
    for (size_t i = 0; i < names.size(); ++i) put32(kBlockSize + 1 + 4 * i, key(names[i]));
    path_ = ::testing::TempDir() + "tracevars_" + std::to_string(getpid()) + ".i";
    std::ofstream(path_, std::ios::binary) << b;
    fc_ = getfilecode(kFileBlockRead, kCmdFileRead, path_.c_str(), "");
    ASSERT_NE(fc_, 0);
  }
  uint8_t fc_ = 0;
  std::string path_;
};

TEST_F(TraceVariables, AssignmentsAreShownAsTheirStatements) {
  ASSERT_EQ(exec("TRACe VARiable"), "      ");
  lines();
  ASSERT_EQ(exec("SET A=2.5"), "      ");
  ASSERT_EQ(exec("SET T$='x\"y'"), "      ");
  ASSERT_EQ(exec("DSET B=3"), "      ");
  ASSERT_EQ(exec("ISET B=4"), "      ");  // B is there already: it keeps 3, and nothing is shown
  ASSERT_EQ(exec("ISET C=5"), "      ");
  ASSERT_EQ(exec("DEFine R."), "      ");
  ASSERT_EQ(exec("DSET R.X=1;SET R.X=2"), "      ");
  // SET of a plain name defines it when missing: its code is DSET's.
  EXPECT_EQ(textlines(), (strings{"DSET A=2.5", "DSET T$='x\"y'", "DSET B=3", "ISET C=5",
                                  "DSET R.X=1", "SET R.X=2"}));
  // A pattern: only the names it matches ("=" any run of characters).
  ASSERT_EQ(exec("TRACe VARiable 'A='"), "      ");
  lines();
  ASSERT_EQ(exec("SET AX=1;SET C=2;SET A=7"), "      ");
  EXPECT_EQ(textlines(), (strings{"DSET AX=1", "DSET A=7"}));
  // Tracing the SET verb shows every assignment too.
  ASSERT_EQ(exec("TRACe SET"), "      ");
  lines();
  ASSERT_EQ(exec("SET C=3"), "      ");
  EXPECT_EQ(textlines(), (strings{"DSET C=3"}));
  ASSERT_EQ(exec("TRACe OFF"), "      ");
  ASSERT_EQ(exec("SET C=4"), "      ");
  EXPECT_TRUE(textlines().empty());
}

TEST_F(TraceVariables, ADefaultCopiedIntoTheFirstRecordNamesTheRecordThatHeldIt) {
  ASSERT_EQ(exec("DEFine R1.;DEFine R2.;DSET R2.X=7"), "      ");
  ASSERT_EQ(exec("RECORD R1. R2."), "      ");
  ASSERT_EQ(exec("TRACe VARiable"), "      ");
  lines();
  // .X is found in the second current record: its value is copied into the
  // first, and the trace word carries 10 + that record's position.
  ASSERT_EQ(exec("ISET .X=5"), "      ");
  EXPECT_EQ(textlines(), (strings{"ISET() .X=7"}));
  float v = 0;
  EXPECT_EQ(getrealvarbyname(getcurdoc(), "R1.X", &v), 1);
  EXPECT_EQ(v, 7.0f);
  // Once the first record holds it, nothing is stored and nothing shown.
  lines();
  ASSERT_EQ(exec("ISET .X=6"), "      ");
  EXPECT_TRUE(textlines().empty());
  ASSERT_EQ(exec("TRACe OFF"), "      ");
}

TEST_F(TraceVariables, AFailedAssignmentIsNotTraced) {
  ASSERT_EQ(exec("TRACe VARiable"), "      ");
  ASSERT_EQ(exec("SET N=1"), "      ");
  lines();
  EXPECT_NE(exec("SET N=1/0"), "      ");
  for (const std::string& l : textlines()) EXPECT_EQ(l.rfind("SET ", 0), std::string::npos) << l;
}

TEST_F(TraceVariables, SlotsOfCompiledCodeAreTracedByName) {
  // The level's own "&" names know their slots; code variables are named by
  // the file's table of external variables.
  compiledlevel({"N", "M$", "U"});
  ASSERT_EQ(exec("DEFine &L"), "      ");
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t lslot = 0;
  searchkeynode(key("&L"), gwork->varlevels[0].chain, &node, &position, &lslot);
  ASSERT_NE(lslot, 0);
  const int16_t savedbase = gwork->varlevels[0].savedlevelcount;
  gwork->varlevels[0].savedlevelcount = static_cast<int16_t>(lslot - 1);
  const uint16_t n = static_cast<uint16_t>(doc_.levelvarcount + 1);
  const uint16_t m = static_cast<uint16_t>(n + 1);
  ASSERT_TRUE(allocvarslot(&doc_, n));
  ASSERT_TRUE(allocvarslot(&doc_, m));
  doc_.levelvarcount = static_cast<int16_t>(m);
  gwork->varlevels[0].icodevars[0] = n;
  gwork->varlevels[0].icodevars[1] = m;
  ASSERT_EQ(exec("TRACe VARiable"), "      ");
  lines();
  // push 7, store in local slot 1 (&L); push 9, store in code variable 1
  // (N); push 'ab', store in code variable 2 (M$).
  EXPECT_EQ(runcode({144, 0, 7, 137, 0, 1, 144, 0, 9, 141, 0, 1, 169, 2, 'a', 'b', 142, 0, 2, 1}), "      ");
  EXPECT_EQ(textlines(), (strings{"SET &L=7", "SET N=9", "SET M$=\"ab\""}));
  // A pattern sees the names too.
  ASSERT_EQ(exec("TRACe VARiable 'M='"), "      ");
  lines();
  EXPECT_EQ(runcode({144, 0, 8, 141, 0, 1, 169, 1, 'c', 142, 0, 2, 1}), "      ");
  EXPECT_EQ(textlines(), (strings{"SET M$=\"c\""}));
  // Code variable 3 has no slot yet: its name comes from the table.
  EXPECT_EQ(runcode({144, 0, 1, 141, 0, 3, 1}), "UIVUND");
  EXPECT_EQ(gwork->undefinedvar, key("U"));
  gwork->varlevels[0].savedlevelcount = savedbase;
  // The slots were made here, not by a level's start: their text goes here.
  if (zvarslot* slot = varslotat(&doc_, m)) freelongstr(&slot->text);
}

}  // namespace
