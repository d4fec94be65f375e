#include "core/lang/assign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
  uint32_t u = static_cast<uint32_t>(w);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
          static_cast<uint8_t>(u)};
}

int32_t packed(const std::string& name) {
  std::string saved = cmdtext();
  setcmdtext(name);
  int32_t key = 0;
  EXPECT_TRUE(scanvarname(1, static_cast<int>(name.size()), &key)) << name;
  setcmdtext(saved);
  return key;
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
  return out;
}

// A loaded document made current; the code pages and command state are put
// back afterwards.
class AssignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
    clearcmdstate();
    startmemorycode();
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
    savedbinding_ = gvarbinding;
    gvarbinding = zvarbinding{};
    doc_ = new zdoc_tag;
    initdoc(doc_);
    doc_->loaded = 1;
    saveddoc_ = getcurdoc();
    setcurdoc(doc_);
  }
  void TearDown() override {
    clearmsg();
    releasescan();
    clearcmdstate();
    startmemorycode();
    gvarbinding = savedbinding_;
    setcurdoc(saveddoc_);
    freedoc(doc_);
    delete doc_;
    gwork->parsedcmd.cmdcode = kNoCommand;
    gwork->cmdtextlen = 0;
  }

  // Compiles the statement's assignment into empty memory code.
  static bytes compile(const std::string& text, bool coord = false) {
    setcmdtext(text);
    nextword();
    lookupverb();
    EXPECT_TRUE(msgok()) << text;
    startmemorycode();
    std::memset(pagedata(kCodePageFirst), 0, kBlockSize);
    if (coord) compilecoordassignment();
    else compileassignment();
    const uint8_t* p = pagedata(kCodePageFirst);
    return bytes(p, p + (gwork->compilepos - kBlockSize));
  }
  // Compiles and runs it.
  static std::string run(const std::string& text, bool coord = false) {
    compile(text, coord);
    releasescan();
    if (!msgok()) {
      std::string code = msgcode();
      clearmsg();
      return code;
    }
    emitopcode(kOpEnd);
    int32_t pos = kBlockSize;
    runicode(0, 0, &pos, kCodePageFirst);
    std::string code = msgcode();
    clearcmdstate();
    clearmsg();
    return code;
  }
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    return v;
  }
  std::string text(const char* name) {
    char buf[kVarTextSize + 1];
    EXPECT_EQ(gettextvarbyname(doc_, name, buf), 1) << name;
    return buf;
  }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  zvarbinding savedbinding_{};
};

TEST_F(AssignTest, StoreInstructionByVerbAndName) {
  const int32_t a = packed("A"), amp = packed("&A"), ampt = packed("&A$"), r = packed("R."), x = packed("X");
  struct {
    const char* text;
    bytes code;
  } cases[] = {
      // A simple name is defined when missing (177 in its path form).
      {"SET A = 1", cat({{10, 177, 4}, word(a)})},
      {"DSET A = 1", cat({{10, 177, 4}, word(a)})},
      {"ISET A = 1", cat({{10, 179, 4}, word(a)})},
      // "&" and dotted names must exist: 157 / 158, dotted ones as the path store.
      {"SET &A = 1", cat({{10, 157}, word(amp)})},
      {"SET &A$ = 'x'", cat({{169, 1, 'x', 158}, word(ampt)})},
      {"SET R.X = 2", cat({{11, 176, 8}, word(r), word(x)})},
      {"DSET R.X = 2", cat({{11, 177, 8}, word(r), word(x)})},
      // SETI rounds the value (instruction 42) before the store.
      {"SETI A = 2", cat({{11, 42, 177, 4}, word(a)})},
      {"SETM A = 2", cat({{11, 45, 177, 4}, word(a)})},
      // Two "=" right after the name are one assignment sign.
      {"SET A== 1", cat({{10, 177, 4}, word(a)})},
      {"SET A=1", cat({{10, 177, 4}, word(a)})},
  };
  for (const auto& c : cases) {
    bytes got = compile(c.text);
    EXPECT_TRUE(msgok()) << c.text << " " << msgcode();
    EXPECT_EQ(got, c.code) << c.text;
    releasescan();
    clearmsg();
  }
}

TEST_F(AssignTest, ComputedNamesEndWithTheirStore) {
  bytes got = compile("SET A[2] = 1");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(got.back(), 58);  // a simple computed name is defined
  got = compile("SET R.[2] = 1");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(got.back(), 57);
}

TEST_F(AssignTest, RecordCopies) {
  const int32_t r = packed("R."), s = packed("S.");
  EXPECT_EQ(compile("SET R. = S."), cat({{159}, word(r), {159}, word(s), {7}}));
  EXPECT_EQ(compile("DSET R. = S."), cat({{159}, word(r), {159}, word(s), {8}}));
  compile("SET R. = A");
  EXPECT_EQ(msgcode(), "UIVTYP");
}

TEST_F(AssignTest, FileValuesSetAndClearTheFileName) {
  const int32_t a = packed("A"), b = packed("B");
  bytes got = compile("SET A = FILE x.qrd B");
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(got, cat({{169, 5, 'X', '.', 'Q', 'R', 'D', 172, 0, 155}, word(b), {221, 0, 177, 4}, word(a)}));
  compile("SET A = FILE");
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(AssignTest, MalformedStatements) {
  struct {
    const char* text;
    const char* code;
    int column;
  } cases[] = {
      {"SET X = = 1", "UIDINV", 9},  // the second "=" counted
      {"SET X ==1", "UIDINV", 8},
      {"SET", "UIDMIS", 4},
      {"SET = 1", "UIDMIS", 4},
      {"SET X =", "UIDMIS", 8},
      {"SET X = 1 +", "UIDMIS", -1},
  };
  for (const auto& c : cases) {
    compile(c.text);
    EXPECT_EQ(msgcode(), c.code) << c.text;
    if (c.column > 0) {
      EXPECT_EQ(gwork->errorcolumn, c.column) << c.text;
    }
    releasescan();
    clearmsg();
    gwork->errorcolumn = kExprPosNotSet;
  }
}

TEST_F(AssignTest, AssignmentsRun) {
  EXPECT_EQ(run("SET A = 6"), "      ");
  EXPECT_FLOAT_EQ(real("A"), 6);
  EXPECT_EQ(run("SET T$ = 'hi'"), "      ");
  EXPECT_EQ(text("T$"), "hi");
  // ISET keeps an existing value and defines a missing one.
  EXPECT_EQ(run("ISET A = 9"), "      ");
  EXPECT_FLOAT_EQ(real("A"), 6);
  EXPECT_EQ(run("ISET N = 3"), "      ");
  EXPECT_FLOAT_EQ(real("N"), 3);
  EXPECT_EQ(run("ISET U$ = 'u'"), "      ");
  EXPECT_EQ(text("U$"), "u");
  // A member of a missing record is not created by SET.
  EXPECT_EQ(run("SET R.X = 1"), "UIVUND");
  ASSERT_EQ(definevarbyname(doc_, "R."), 1);
  EXPECT_EQ(run("DSET R.X = 4"), "      ");
  EXPECT_FLOAT_EQ(real("R.X"), 4);
  EXPECT_EQ(run("SET R.X = 5"), "      ");
  EXPECT_FLOAT_EQ(real("R.X"), 5);
}

TEST_F(AssignTest, DefaultAssignmentLeavesTheStatementText) {
  // A missing variable is looked up first; its name must not replace the
  // statement in the command text buffer.
  compile("ISET NEW = 3");
  ASSERT_TRUE(msgok());
  emitopcode(kOpEnd);
  const std::string before = cmdtext();
  int32_t pos = kBlockSize;
  runicode(0, 0, &pos, kCodePageFirst);
  EXPECT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(cmdtext(), before);
  EXPECT_FLOAT_EQ(real("NEW"), 3);
}

TEST_F(AssignTest, CoordinateAssignments) {
  const int32_t x = packed("X"), y = packed("Y"), ax = packed("&X"), ay = packed("&Y");
  bytes got = compile("SETC X Y 1,2", true);
  ASSERT_TRUE(msgok()) << msgcode();
  // The second name is stored first (the y value is on top).
  bytes tail = cat({{177, 4}, word(y), {177, 4}, word(x)});
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(bytes(got.end() - static_cast<long>(tail.size()), got.end()), tail);
  got = compile("SETC &X &Y 1,2", true);
  ASSERT_TRUE(msgok()) << msgcode();
  tail = cat({{157}, word(ay), {157}, word(ax)});
  EXPECT_EQ(bytes(got.end() - static_cast<long>(tail.size()), got.end()), tail);
  compile("SETC X Y", true);
  EXPECT_EQ(msgcode(), "UIDMIS");
  clearmsg();
  EXPECT_EQ(run("SETC PX PY 3,4", true), "      ");
  EXPECT_FLOAT_EQ(real("PX"), 3);
  EXPECT_FLOAT_EQ(real("PY"), 4);
}

// Through the whole statement path: the lexer, the keyword compiler, the
// interpreter and the dispatcher, one step over a text of statements.
TEST_F(AssignTest, StatementsThroughTheCommandStep) {
  // The window front end's flag: no typed input is waited for.
  const int savedgui = guirunning;
  guirunning = 1;
  auto step = [](const char* text) {
    runcommandtext(text);
    std::string code = msgcode();
    clearmsg();
    return code;
  };
  EXPECT_EQ(step("SET A = 6;SET B$ = 'b'"), "      ");
  EXPECT_FLOAT_EQ(real("A"), 6);
  EXPECT_EQ(text("B$"), "b");
  EXPECT_EQ(step("SET A = 2*3;SET B = A+1"), "      ");
  EXPECT_FLOAT_EQ(real("A"), 6);
  EXPECT_FLOAT_EQ(real("B"), 7);
  EXPECT_EQ(step("SET X = = 1"), "UIDINV");
  guirunning = savedgui;
  gwork->nextcmdlen = 0;
  gwork->scanpos = 0;
}

}  // namespace
