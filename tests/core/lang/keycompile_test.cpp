#include "core/lang/keycompile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/compilecmd.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "core/lang/vocabids.h"
#include "langtestutil.h"

namespace {

using bytes = std::vector<uint8_t>;

class KeyCompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    startmemorycode();
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->parsedcmd.cmdcode = kNoCommand;
    startmemorycode();
  }

  // Compiles the keywords of a statement as the statement compiler does.
  static void compile(const std::string& text) {
    setcmdtext(text);
    nextword();
    lookupverb();
    ASSERT_TRUE(msgok()) << msgcode();
    startmemorycode();
    compilekeywords();
  }
  static bytes code() {
    const uint8_t* page = gwork->store.pages[kCodePageFirst];
    return bytes(page, page + gwork->compileoffset);
  }
  // Ends the code and runs it: the parsed command receives the values.
  static void run() {
    emitopcode(kOpEnd);
    clearcmdstate();
    int32_t pos = 1024;
    runicode(0, 0, &pos, kCodePageFirst);
  }
  static std::vector<float> keyvalues(int k) {
    const zkeyslot& s = gwork->parsedcmd.keyslots[k];
    std::vector<float> out;
    for (int i = 0; i < s.valuecount; ++i) out.push_back(gwork->parsedcmd.values[s.firstvalue + i]);
    return out;
  }
};

TEST_F(KeyCompileTest, SeparatorMarksOutsideBracketsAndQuotes) {
  // SET takes no keyword, so the whole text is its value; only the marks
  // matter here, whatever the leading-value compiler makes of them.
  compile("SET 10,20  30 'a,b' (1, 2)");
  const uint8_t* m = gwork->sepmarks;
  const int len = gwork->cmdtextlen;
  std::string marks;
  for (int p = 1; p <= len + 1; ++p) marks += m[p] ? '^' : '.';
  //        SET 10,20  30 'a,b' (1, 2)
  EXPECT_EQ(marks, "......^...^..^.....^......^");
}

TEST_F(KeyCompileTest, KeywordValueAndVerbRunIntoTheParsedCommand) {
  compile("ZOOm SCAle 2");
  ASSERT_TRUE(msgok()) << msgcode() << " at " << gwork->errorcolumn;
  bytes c = code();
  ASSERT_GE(c.size(), 2u);
  run();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_ZOOM);
  EXPECT_EQ(keyvalues(KEY_SCALE), std::vector<float>{2.0f});
}

TEST_F(KeyCompileTest, ChangeReadsItsChangeKeywordsWithOrWithoutTo) {
  struct Case {
    const char* text;
    std::vector<int> given;
    std::vector<int> absent;
  } cases[] = {
      {"CHAnge TYPe 5", {KEY_TYPE}, {KEY_TYPES}},
      {"CHAnge TYPES 3 TO TYPe 5", {KEY_TYPES, KEY_TO_2, KEY_TYPE}, {KEY_TO}},
      {"CHAnge BRIINSET 1", {KEY_BRIINSET}, {}},
      {"CHAnge WIDths 2 TO WIDth 3", {KEY_WIDTHS, KEY_WIDTH}, {}},
  };
  for (const Case& c : cases) {
    compile(c.text);
    ASSERT_TRUE(msgok()) << c.text << ": " << msgcode() << " at " << gwork->errorcolumn;
    run();
    ASSERT_TRUE(msgok()) << c.text << ": " << msgcode();
    for (int k : c.given) EXPECT_TRUE(haskey(k)) << c.text << " " << k;
    for (int k : c.absent) EXPECT_FALSE(haskey(k)) << c.text << " " << k;
  }
}

TEST_F(KeyCompileTest, VerbWithoutArgumentsWritesItsInstruction) {
  compile("ZOOm");
  ASSERT_TRUE(msgok()) << msgcode();
  run();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_ZOOM);
}

TEST_F(KeyCompileTest, FailuresAndTheirColumns) {
  struct row {
    const char* text;
    const char* code;
    int column;
  } rows[] = {
      {"ZOOm SCAle 2 SCAle 3", "UIKDUP", 14},
      {"zoom sca 2 SCALE 3", "UIKDUP", 12},
      {"ZOOm SCAle 2)", "UIDOPN", 13},
      {"ZOOm SCAle 2 WINdow", "UIKCON", 14},
  };
  for (const row& r : rows) {
    SetUp();
    compile(r.text);
    EXPECT_EQ(msgcode(), r.code) << r.text;
    EXPECT_EQ(gwork->errorcolumn, r.column) << r.text;
  }
}

TEST_F(KeyCompileTest, WordsThatAreNoKeywords) {
  // Inside brackets, or followed by "(", "=" or ".", a keyword's word is part
  // of the value: no second SCAle is seen.
  for (const char* text : {"ZOOm SCAle (SCAle)", "ZOOm SCAle SCAle(1)", "ZOOm SCAle SCAle.", "ZOOm SCAle SCAle=1"}) {
    SetUp();
    compile(text);
    EXPECT_FALSE(msgis("UIKDUP")) << text;
  }
  // EXCept belongs to no class: never a keyword, and not a keyword of another verb either.
  compile("ZOOm SCAle EXCept");
  EXPECT_FALSE(msgis("UIKCON"));
}

TEST_F(KeyCompileTest, RadiusFallsBackToImpliedDrawing) {
  // TO is no keyword of RADius: the statement is drawn, RADius being a
  // drawing keyword.
  compile("RADius 5 TO 1,1");
  EXPECT_EQ(gwork->parsedcmd.cmdcode, kImpliedDrawVerb) << msgcode();
  EXPECT_FALSE(msgis("UIKCON"));
}

TEST_F(KeyCompileTest, ListVariablePrefix) {
  gwork->listvarcount = 2;
  std::memcpy(gwork->listvarnames[0], "A         ", 10);
  std::memcpy(gwork->listvarnames[1], "BB        ", 10);
  compilelistvarprefix();
  ASSERT_TRUE(msgok());
  // 833 and 834 are two-byte opcodes: 223 65 and 223 66.
  bytes want = {10, 169, 1, 'A', 223, 65, 223, 66, 11, 169, 2, 'B', 'B', 223, 65, 223, 66};
  EXPECT_EQ(code(), want);
}

TEST_F(KeyCompileTest, ConditionRanges) {
  setcmdtext("..5");
  compilecondition();
  ASSERT_TRUE(msgok()) << msgcode();
  bytes c = code();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.front(), kOpPush0);

  SetUp();
  setcmdtext("3..");
  compilecondition();
  ASSERT_TRUE(msgok()) << msgcode();
  c = code();
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), kOpPushHuge);

  // Two pairs of dots split at the last pair: "1..2" is no number.
  SetUp();
  setcmdtext("1..2..3");
  compilecondition();
  EXPECT_FALSE(msgok());
}

TEST_F(KeyCompileTest, NextEntryOfTheSameSpelling) {
  uint32_t all[kClassSetWords] = {3, ~0u, ~0u, ~0u};
  setcmdtext("TO");
  EXPECT_EQ(nextkeywordentry(KEY_TO, 1, 2, all), KEY_TO_2);
  EXPECT_EQ(nextkeywordentry(KEY_TO_2, 1, 2, all), kNoKeyword);
  setcmdtext("bri");
  EXPECT_EQ(nextkeywordentry(KEY_BRIDGES, 1, 3, all), KEY_BRIDGE);
  uint32_t none[kClassSetWords] = {0, 0, 0, 0};
  EXPECT_EQ(nextkeywordentry(KEY_BRIDGES, 1, 3, none), kNoKeyword);
}

}  // namespace
