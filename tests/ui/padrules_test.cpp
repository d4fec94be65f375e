// What the keys and the variable lists type, from the entry's text and
// caret (the index of the character before it, -1 at the start).
#include "ui/param/padrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PadRules, DigitsSlashesAndFractionsFollowWhatStandsBeforeTheCaret) {
  struct {
    std::string text;
    int caret;
    std::string digit, slash, half;
  } cases[] = {
      {"", -1, "5", "1/", "1/2"},
      {"3", 0, "5", "/", "/2"},
      {"L", 0, "+5", "/", "/2"},
      {"+", 0, "5", "/", "1/2"},
      {"(", 0, "5", "/", "1/2"},
      {"2*(L)", 4, "+5", "/", "/2"},
      {" 3", 0, "5", "1/", "1/2"},     // before a leading blank
      {"L", 7, "+5", "/", "/2"},       // past the end counts as the end
      {"LW", 0, "5", "/", "/2"},       // inside a word: no "+"
      {"长", 0, "+5", "/", "/2"},      // a name of several bytes is a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.caret));
    EXPECT_EQ(PadDigitText("5", c.text, c.caret), c.digit);
    EXPECT_EQ(PadSlashText(c.text, c.caret), c.slash);
    EXPECT_EQ(PadFractionText(2, c.text, c.caret), c.half);
  }
}

TEST(PadRules, PresetsAndNamesAreJoinedWithAPlusOnlyAfterAnOperand) {
  EXPECT_EQ(PadAppendText("45", "90", 1), "+45");
  EXPECT_EQ(PadAppendText("45", "90*", 2), "45");
  EXPECT_EQ(PadAppendText("W", "L", 0), "+W");
  EXPECT_EQ(PadAppendText("W", "L*", 1), "W");
  EXPECT_EQ(PadAppendText("W", "L  ", 2), "+W");  // trailing blanks do not count
  EXPECT_EQ(PadAppendText("W", "", -1), "W");
  EXPECT_EQ(PadAppendText("W", "L", -1), "W");    // caret at the start
}

TEST(PadRules, DeleteTakesTheSelectionOrTheCharacterBeforeTheCaret) {
  int caret = 0;
  EXPECT_EQ(PadRemoveText("123", 0, 0, &caret), "123");
  EXPECT_EQ(caret, -1);
  EXPECT_EQ(PadRemoveText("123", 2, 2, &caret), "13");
  EXPECT_EQ(caret, 1);
  EXPECT_EQ(PadRemoveText("12345", 1, 4, &caret), "15");
  EXPECT_EQ(caret, 1);
  EXPECT_EQ(PadRemoveText("长宽", 1, 1, &caret), "宽");
  EXPECT_EQ(PadRemoveText("12", 9, 12, &caret), "12");  // out of range: nothing
}

TEST(PadRules, StepCallsAreFoundNearTheirStart) {
  int start = -1, end = -1;
  std::string inner;
  EXPECT_EQ(FindStepCall("2*step(X,1,2)+1", 3, &start, &end, &inner), 1);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 13);
  EXPECT_EQ(inner, "X,1,2");
  // The call ends at the first closing bracket.
  EXPECT_EQ(FindStepCall("step(X,(10),2)", 0, &start, &end, &inner), 1);
  EXPECT_EQ(end, 11);
  EXPECT_EQ(inner, "X,(10");
  EXPECT_EQ(FindStepCall("STEP (X,1)", 2, &start, &end, &inner), 1);
  EXPECT_EQ(inner, "X,1");
  // The word nearest the click wins.
  EXPECT_EQ(FindStepCall("stepstep(A)", 4, &start, &end, &inner), 1);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(FindStepCall("2*step(X,1)", 7, nullptr, nullptr, nullptr), 0);  // too far in
  EXPECT_EQ(FindStepCall("step X", 0, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(FindStepCall("step(X,1", 0, nullptr, nullptr, nullptr), 2);
  // A name ending in the word is read as the word.
  EXPECT_EQ(FindStepCall("mystep(X)", 2, &start, &end, &inner), 1);
  EXPECT_EQ(start, 2);
}

}  // namespace
