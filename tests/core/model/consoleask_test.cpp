// Yes/no questions of the console and the internal-error report.
#include "core/model/consoleask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/consoleprompt.h"
#include "core/model/work.h"

namespace {

std::vector<std::string> ganswers;
size_t gnext = 0;
// Copies at most capacity bytes and adds no terminator, so *length alone marks the end of the
// answer. False means the scripted lines have run out.
bool scripted(char* text, int capacity, int* length) {
  if (gnext >= ganswers.size()) return false;
  const std::string& a = ganswers[gnext++];
  *length = static_cast<int>(a.size()) < capacity ? static_cast<int>(a.size()) : capacity;
  std::memcpy(text, a.data(), static_cast<size_t>(*length));
  return true;
}

std::string gshown;
void capture(const uint8_t* bytes, int length) { gshown.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)); }

std::string gkeys;
// Takes keys from the front of gkeys, so what remains there afterwards shows which keys were not
// read. An empty script returns 3 instead of touching gkeys[0].
int scriptedkey() {
  if (gkeys.empty()) return 3;
  const char k = gkeys[0];
  gkeys.erase(0, 1);
  return k;
}

class ConsoleAskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetconsoleline();
    setconsolesink(capture);
    setanswerlinesource(scripted);
    setconsolekeysource(scriptedkey);
    gshown.clear();
    // Mode 2 makes the questions use the scripted sources; mode 1 would answer yes without reading
    // them. With execlevel 0 the reminder does not mention Exit.
    consoleprompt->inputmode = 2;
    gwork->execlevel = 0;
  }
  void TearDown() override {
    setanswerlinesource(nullptr);
    consoleprompt->inputmode = 0;
    gwork->execlevel = 0;
    resetconsoleline();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(ConsoleAskTest, AnswersAreJudgedWordByWord) {
  struct Case {
    std::vector<std::string> lines;
    bool yes, exitflag;
    // How often the reminder must be shown: one for each refused line, so {"YEP", "ye"} gives 1.
    int refusals;
  } cases[] = {
      {{" yes "}, true, false, 0},
      {{"Y"}, true, false, 0},
      {{"YESS", "no"}, false, false, 1},
      {{"YEP", "ye"}, true, false, 1},
      {{"no thanks", "N"}, false, false, 1},
      {{"", "exit"}, false, true, 1},
      // EX is refused but sets exit; a word of another letter then ends the
      // question with the results as they stand.
      {{"EX", "?"}, false, true, 1},
      {{"EX", "yes"}, true, false, 1},
      // Nobody left to answer: no, and exit.
      {{"maybe so"}, false, true, 1},
      {{}, false, true, 0},
  };
  for (const Case& c : cases) {
    ganswers = c.lines;
    // Rewinds the script; gshown is emptied too, so that refusals are counted for this case alone.
    gnext = 0;
    gshown.clear();
    bool yes = false, exitflag = false;
    askyesnoexit(&yes, &exitflag);
    const std::string what = c.lines.empty() ? "(end)" : c.lines[0];
    EXPECT_EQ(yes, c.yes) << what;
    EXPECT_EQ(exitflag, c.exitflag) << what;
    EXPECT_EQ(count(gshown, "Answer \"Yes\" or \"No\". "), c.refusals) << what;
  }
  // Inside a command file the question offers Exit too.
  gwork->execlevel = 1;
  ganswers = {"nope", "n"};
  gnext = 0;
  // Preset to true, so the false answer has to come from "n", read after "nope" was refused.
  bool yes = true, exitflag = true;
  askyesnoexit(&yes, &exitflag);
  EXPECT_FALSE(yes);
  EXPECT_EQ(count(gshown, "Answer \"Yes\", \"No\" or \"Exit\". "), 1);
}

TEST_F(ConsoleAskTest, OneKeyAnswers) {
  // Two scripted keys but a single hint expected, and yes starts as true so that the no must
  // really be written.
  gkeys = "x ";
  bool yes = true;
  askyesnokey(&yes);
  EXPECT_FALSE(yes);
  EXPECT_EQ(count(gshown, "  Hit \"Y\" or \"N\". "), 1);
  gkeys = "y";
  askyesnokey(&yes);
  EXPECT_TRUE(yes);
}

TEST_F(ConsoleAskTest, ConsoleWithoutAnswersSaysYesAtOnce) {
  consoleprompt->inputmode = 1;
  ganswers = {"no"};
  gnext = 0;
  // Both flags start opposite to the expected result, so the call must set them. gnext still 0 and
  // gkeys still "n" show that neither source was read.
  bool yes = false, exitflag = true;
  askyesnoexit(&yes, &exitflag);
  EXPECT_TRUE(yes);
  EXPECT_FALSE(exitflag);
  EXPECT_EQ(gnext, 0u);
  gkeys = "n";
  askyesnokey(&yes);
  EXPECT_TRUE(yes);
  EXPECT_EQ(gkeys, "n");
}

TEST(InternalError, ReportsOnStandardOutputAndGoesOn) {
  const char keep[6] = {'U', 'I', 'D', 'V', 'A', 'L'};
  std::memcpy(gwork->messagecode, keep, 6);
  const int before = internalerrorcount();
  ::testing::internal::CaptureStdout();
  // Eight characters go in and the report shows the first six, ADRCHN. The UIDVAL planted above
  // must survive, so a report does not replace a message already pending.
  internalerror("ADRCHNXX");
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("### Internal error  -  Error code = ADRCHN\n    Hit <ENTER> to continue. "),
            std::string::npos)
      << out;
  EXPECT_EQ(internalerrorcount(), before + 1);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UIDVAL");
  // Blanks the first byte of the planted code, so that later tests do not find it pending.
  gwork->messagecode[0] = ' ';
}

}  // namespace
