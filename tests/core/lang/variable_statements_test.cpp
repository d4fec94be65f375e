// Variable statements: the store that an assignment of a dotted text name
// compiles to and what it does when it runs, and declarations run as whole
// statements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/assign.h"
#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/execloop.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/doc.h"
#include "korvid/context.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes word(int32_t w) {
  const uint32_t u = static_cast<uint32_t>(w);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

int32_t packed(const std::string& name) {
  setcmdtext(name);
  int32_t key = 0;
  EXPECT_TRUE(scanvarname(1, static_cast<int>(name.size()), &key)) << name;
  return key;
}

class VariableStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    clearcmdstate();
    startmemorycode();
    savedbinding_ = gvarbinding;
    gvarbinding = zvarbinding{};
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    saveddoc_ = getcurdoc();
    setcurdoc(&doc_);
    gwork->execlevel = 0;
  }
  void TearDown() override {
    clearmsg();
    releasescan();
    clearcmdstate();
    startmemorycode();
    gvarbinding = savedbinding_;
    setcurdoc(saveddoc_);
    freedoc(&doc_);
    gwork->parsedcmd.cmdcode = kNoCommand;
    gwork->cmdtextlen = 0;
  }

  static bytes compile(const std::string& text) {
    setcmdtext(text);
    nextword();
    lookupverb();
    EXPECT_TRUE(msgok()) << text;
    startmemorycode();
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
    compileassignment();
    const uint8_t* p = pagedata(kCodePageFirst);
    bytes out(p, p + (gwork->compilepos - kBlockSize));
    releasescan();
    return out;
  }

  zdoc_tag doc_{};
  zdoc_tag* saveddoc_ = nullptr;
  zvarbinding savedbinding_{};
};

// A dotted name must exist: its text is compiled as a text value and stored
// through the path form (176) of the text store 158, not defined (177).
TEST_F(VariableStatements, DottedTextNameUsesThePathFormOfTheTextStore) {
  const int32_t r = packed("R."), x = packed("X$");
  bytes want = {169, 1, 'x', 176, 8};
  for (int32_t w : {r, x}) {
    const bytes b = word(w);
    want.insert(want.end(), b.begin(), b.end());
  }
  const bytes got = compile("SET R.X$ = 'x'");
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(got, want);
  // DSET defines it instead.
  const bytes defined = compile("DSET R.X$ = 'x'");
  ASSERT_GE(defined.size(), 4u);
  EXPECT_EQ(defined[3], 177);
}

TEST_F(VariableStatements, DottedStoresReachTheMember) {
  ASSERT_EQ(definevarbyname(&doc_, "R."), 1);
  char msg[kMsgTextSize + 1] = "";
  ASSERT_EQ(iexecommands_impl("DSET R.X$ = 'a';SET R.X$ = 'bc';DSET R.N = 2;SET R.N = 5", msg), 1) << msg;
  char text[kVarTextSize + 1];
  ASSERT_EQ(gettextvarbyname(&doc_, "R.X$", text), 1);
  EXPECT_STREQ(text, "bc");
  float v = 0;
  ASSERT_EQ(getrealvarbyname(&doc_, "R.N", &v), 1);
  EXPECT_FLOAT_EQ(v, 5);
  // Without the DSET the member must exist.
  EXPECT_EQ(iexecommands_impl("SET R.M = 1", msg), 0);
  EXPECT_STRNE(msg, "");
  EXPECT_FALSE(varexists(&doc_, "R.M"));
  clearmsg();
}

// Fault: DEFine reaches the dispatcher after the interpreter has defined the names, and fails there with "UICCOD".
TEST_F(VariableStatements, DefineRunsAsAStatement) {
  char msg[kMsgTextSize + 1] = "";
  EXPECT_EQ(iexecommands_impl("DEFINE A;SET A = 1", msg), 1) << msg;
  float v = 0;
  EXPECT_EQ(getrealvarbyname(&doc_, "A", &v), 1);
  EXPECT_FLOAT_EQ(v, 1);
  EXPECT_EQ(iexecommands_impl("DEFINE B$ C", msg), 1) << msg;
  EXPECT_TRUE(varexists(&doc_, "B$"));
  EXPECT_TRUE(varexists(&doc_, "C"));
  clearmsg();
}

}  // namespace
