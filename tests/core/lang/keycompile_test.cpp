#include "core/lang/keycompile.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    gwork->localnamecount = 0;
    startmemorycode();
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->localnamecount = 0;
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

TEST_F(KeyCompileTest, RecompiledStatementCapturesItsValuesOnce) {
  // A statement compiled again (behind the list prefix, or as an implied
  // drawing) keeps only the captures of the compilation that stands.
  const struct {
    const char* text;
    int keyword;
  } cases[] = {{"ZOOm SCAle #QQ", KEY_SCALE}, {"RADius 5 TO 1,1", KEY_TO}};
  for (const auto& c : cases) {
    SetUp();
    gwork->capturestate = 2;
    gwork->capturecount = 0;
    compile(c.text);
    gwork->capturestate = 0;
    ASSERT_TRUE(msgok()) << c.text << ": " << msgcode();
    std::vector<std::string> seen;
    for (int i = 0; i < gwork->capturecount; ++i) {
      const zcaptureentry& e = gwork->capturetable[i];
      seen.push_back(std::to_string(e.keyword) + ":" + std::to_string(e.start) + "-" + std::to_string(e.end) +
                     "/" + std::to_string(e.component));
    }
    std::vector<std::string> unique = seen;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    EXPECT_EQ(seen.size(), unique.size()) << c.text;
    EXPECT_TRUE(std::any_of(gwork->capturetable, gwork->capturetable + gwork->capturecount,
                            [&](const zcaptureentry& e) { return e.keyword == c.keyword; }))
        << c.text;
  }
  gwork->capturecount = 0;
}

TEST_F(KeyCompileTest, LocalNamesCompileBehindTheListPrefix) {
  // "#QQ" and "#ZZ$" are no process variables: the statement runs once per
  // list entry, so its code starts with the prefix of both names and the
  // names stay published for that run.
  compile("ZOOm SCAle #QQ+LENGTH(#ZZ$)");
  ASSERT_TRUE(msgok()) << msgcode() << " at " << gwork->errorcolumn;
  const bytes want = {10, 169, 2, 'Q', 'Q', 223, 65, 223, 66, 11, 169, 3, 'Z', 'Z', '$', 223, 65, 223, 66};
  const bytes c = code();
  ASSERT_GE(c.size(), want.size());
  EXPECT_EQ(bytes(c.begin(), c.begin() + static_cast<long>(want.size())), want);
  EXPECT_EQ(gwork->listvarcount, 2);
  EXPECT_EQ(std::string(gwork->listvarnames[1], 10), "ZZ$       ");
  // Only once: the second pass finds the names already there.
  EXPECT_EQ(std::search(c.begin() + 1, c.end(), want.begin(), want.begin() + 4), c.end());

  // Without "#" names nothing is published.
  SetUp();
  compile("ZOOm SCAle 2");
  ASSERT_TRUE(msgok());
  EXPECT_EQ(gwork->listvarcount, 0);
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
