// The PUNch verb's own checks: refused keywords, the missing workspace and
// the question about a sub-section. No punch device opens in this system:
// every punch ends with "UDVNAM".
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/model/designfixture.h"
#include "core/lang/consoleline.h"
#include "core/lang/consoleprompt.h"
#include "core/model/consoleask.h"
#include "korvid/runcommand.h"

namespace {

std::string shown;
void capture(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i)
    if (bytes[i] < 128) shown += static_cast<char>(bytes[i] == 3 ? '\n' : bytes[i]);
}

std::vector<std::string> answers;
int asked = 0;
bool scripted(char* text, int capacity, int* length) {
  ++asked;
  if (answers.empty()) return false;
  std::string a = answers.front();
  answers.erase(answers.begin());
  *length = static_cast<int>(a.size()) < capacity ? static_cast<int>(a.size()) : capacity;
  a.copy(text, static_cast<size_t>(*length));
  return true;
}

class PunchTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    shown.clear();
    answers.clear();
    asked = 0;
    resetconsoleline();
    savedsink_ = setconsolesink(capture);
    setanswerlinesource(scripted);
    savedmode_ = consoleprompt->inputmode;
    consoleprompt->inputmode = 2;
    savedgui_ = getguirunning();
    isetguirunning_impl(0);  // keyboard input, no window front end
    sub_ = addsection(doc.rootsection, "LID", 1);
  }
  void TearDown() override {
    isetguirunning_impl(savedgui_);
    consoleprompt->inputmode = savedmode_;
    setanswerlinesource(nullptr);
    setconsolesink(savedsink_);
    resetconsoleline();
    DesignTest::TearDown();
  }
  std::string punch(const char* text) {
    char code[7] = "      ";
    iruncommand_impl(&doc, &view, nullptr, text, code);
    flushconsole();
    return std::string(code, 6);
  }
  void insubsection() { initenviron(&doc, sub_, &view.workenv); }
  zitemtree* sub_ = nullptr;
  consolesink savedsink_ = nullptr;
  int16_t savedmode_ = 0;
  int savedgui_ = 1;
};

TEST_F(PunchTest, RefusedKeywordsAndNoWorkspace) {
  EXPECT_EQ(punch("PUNCH LEVEL 1"), "UIKCON");
  doc.loaded = 0;
  EXPECT_EQ(punch("PUNCH"), "UWSCUR");
  EXPECT_EQ(asked, 0);
}

TEST_F(PunchTest, NoPunchDeviceOpens) {
  EXPECT_EQ(punch("PUNCH"), "UDVNAM");
  EXPECT_EQ(punch("PUNCH CFF2"), "UDVNAM");
  EXPECT_EQ(asked, 0);  // the top section needs no question
}

TEST_F(PunchTest, ASubSectionIsConfirmedFromTheKeyboardOnly) {
  insubsection();
  answers = {"not sure", "n"};
  EXPECT_EQ(punch("PUNCH"), "      ");  // no: the command ends quietly
  EXPECT_EQ(asked, 2);
  const std::string prompt = "Continue with this PUNCH command ? ";
  ASSERT_NE(shown.find("The current section is not \":\"."), std::string::npos) << shown;
  EXPECT_EQ(shown.find(prompt), shown.rfind(prompt)) << shown;  // asked once
  answers = {"yes"};
  EXPECT_EQ(punch("PUNCH"), "UDVNAM");
  // Under the window front end nobody is asked.
  asked = 0;
  isetguirunning_impl(1);
  EXPECT_EQ(punch("PUNCH"), "UDVNAM");
  EXPECT_EQ(asked, 0);
}

TEST_F(PunchTest, ACommandFileIsNotAsked) {
  insubsection();
  char folder[] = "/tmp/punchtestXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/punchit.cmd";
  std::ofstream(file) << "PUNCH\n";
  EXPECT_EQ(punch(("EXE \"" + file + "\"").c_str()), "UDVNAM");
  EXPECT_EQ(asked, 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
