// Random and truncated command lines through the statement compiler: each
// must end with a message code or success, never a crash or an endless loop
// (the sanitizer build checks the memory side).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/func/handlers.h"
#include "core/lang/compilecmd.h"
#include "core/lang/icode.h"
#include "core/lang/lexer.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocab.h"
#include "langtestutil.h"

namespace {

std::string tableword(const char* word) {
  std::string w(word, kVocabWordLen);
  while (!w.empty() && w.back() == ' ') w.pop_back();
  return w;
}

class CompileFuzzTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    level_ = gwork->execlevel;
  }
  void TearDown() override {
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->listvarcount = 0;
    gwork->parsedcmd.cmdcode = kNoCommand;
    startmemorycode();
  }

  // Compiles and runs one line as the execution loop does; the state that a
  // line may leave behind is put back for the next.
  void compileline(const std::string& line) {
    clearcmdstate();
    clearmsg();
    gwork->errorcolumn = 4095;
    gwork->curopcode = 0;
    setcmdtext(line.substr(0, kInputLineSize));
    nextword();
    lookupverb();
    if (msgok()) {
      uint8_t done = 0;
      compilecmd(kStmtCommand, 1, &done);
    }
    // Either success or a six-character code.
    if (!msgok()) {
      for (int i = 0; i < 6; ++i) ASSERT_NE(gwork->messagecode[i], '\0') << line;
    }
    while (gwork->execlevel > level_) {
      const int before = gwork->execlevel;
      clearmsg();
      endexeclevel(0, 1, 0);
      if (gwork->execlevel >= before) gwork->execlevel = static_cast<int16_t>(level_);
    }
    gwork->listrundepth = 0;
    ++count_;
  }

  int level_ = 0;
  int count_ = 0;
};

TEST_F(CompileFuzzTest, RandomAndTruncatedLinesEndCleanly) {
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> pieces = {
      "1",  "2.5", "-3", "10,20", " ",   " ",    ",",  "(",   ")",    "'",    "\"",  "`",
      "..", ".",   "=",  "[",     "]",   "#A",   "#X", "&B",  "A$",   "X.Y.", "+",   "*",
      ":",  ";",   "ALL", "X",    "Y",   "'q,r'", "\xB0\xA1", "\xFE", "SIN(", "1e40", "99999"};
  std::vector<std::string> lines;
  for (int i = 0; i < 2500; ++i) {
    std::string line;
    if (pick(10) != 0) line = tableword(verbtable[pick(kVerbCount - 2)].word);
    const int words = pick(12);
    for (int k = 0; k < words; ++k) {
      line += ' ';
      switch (pick(4)) {
        case 0:
          line += tableword(keywordtable[pick(kNoKeyword)].word);
          break;
        case 1: {
          const int n = 1 + pick(6);
          for (int j = 0; j < n; ++j) line += static_cast<char>(1 + pick(255));
          break;
        }
        default:
          line += pieces[pick(static_cast<int>(pieces.size()))];
          line += pieces[pick(static_cast<int>(pieces.size()))];
      }
    }
    lines.push_back(line);
  }
  for (const std::string& line : lines) compileline(line);

  // Well-formed lines cut at every length.
  for (const std::string full : {"ZOOm SCAle 2 CENter", "RADius 5 TO 1,1", "CHAnge SELection TO FSTYLE 'a'",
                                 "LISt ITEms 1..5 7 TYPes 3..", "PLOt JPEG 1 2 WINdow 0 0 10 10",
                                 "ZOOm SCAle (2 * (3 + SIN(1))) SELection 'x''y'"})
    for (size_t n = 0; n <= std::string(full).size(); ++n) compileline(std::string(full).substr(0, n));

  // A line as long as the input allows.
  std::string longline = "ZOOm SCAle ";
  while (longline.size() < static_cast<size_t>(kInputLineSize)) longline += "(1+";
  compileline(longline);
  compileline(std::string(kInputLineSize, ' '));
  compileline(std::string(kInputLineSize, ','));

  EXPECT_GT(count_, 2500);
  EXPECT_EQ(gwork->execlevel, level_);
}

}  // namespace

namespace {

// Computed names nested deep make every bracket compile twice (as a number,
// then as a text): without a bound the nodes, and the time, double with
// each level. Such a line fails at once with "EXPLNG"; a few levels still
// compile as before.
TEST_F(CompileFuzzTest, DeeplyNestedComputedNamesStopAtTheNodeBound) {
  auto nested = [](int depth) {
    std::string line = "SET A";
    for (int k = 0; k < depth; ++k) line += "[Q$A";
    return line + std::string(static_cast<size_t>(depth), ']') + " = 1";
  };
  compileline(nested(40));
  EXPECT_TRUE(msgis("EXPLNG")) << std::string(gwork->messagecode, 6);
  compileline(nested(3));
  EXPECT_FALSE(msgis("EXPLNG"));
  clearmsg();
}

}  // namespace
