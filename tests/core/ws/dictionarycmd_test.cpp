// DICtionary typed at the top level: switching labels with a dictionary,
// queries, and the phrase listing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/lang/dictionaries.h"
#include "core/lang/formrecords.h"
#include "core/lang/varstore.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class DictionaryCmd : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    resetdictionaries();
    std::memcpy(saved_, promptarea.answerlabels[0], sizeof saved_);
    std::memcpy(promptarea.answerlabels[0], "FILE      ", kAnswerLabelSize);
  }
  void TearDown() override {
    std::memcpy(promptarea.answerlabels[0], saved_, sizeof saved_);
    resetdictionaries();
    CmdDocTest::TearDown();
  }
  std::string label() const { return std::string(promptarea.answerlabels[0], kAnswerLabelSize); }
  char saved_[kAnswerLabelSize];
};

TEST_F(DictionaryCmd, YesAndNoSwitchLabelsOnlyWithADictionary) {
  EXPECT_EQ(run("DICTIONARY YES"), "      ");
  EXPECT_EQ(gdictionary.translate, 0);
  EXPECT_EQ(label(), "FILE      ");

  const std::string file = path("WORDS.DIC");
  std::ofstream(file) << "--- (X.CMD,1)\nFILE\nDATEI\n--- (X.CMD,2)\nA PHRASE TOO LONG\nEINE ZU LANGE PHRASE\n";
  EXPECT_EQ(run("DICTIONARY GET " + file), "      ");
  EXPECT_EQ(gdictionary.translate, 1);
  EXPECT_EQ(run("DICTIONARY VAR ON"), "      ");
  float on = 0;
  EXPECT_EQ(getrealvarbyname(&doc_, "ON", &on), 1);
  EXPECT_EQ(on, 1.0f);
  EXPECT_EQ(run("DICTIONARY YES"), "      ");
  EXPECT_EQ(label(), "DATEI     ");
  EXPECT_EQ(run("DICTIONARY NO"), "      ");
  EXPECT_EQ(label(), "FILE      ");
  EXPECT_EQ(gdictionary.translate, 0);
}

TEST_F(DictionaryCmd, QueriesAndListingAtTheTopLevel) {
  EXPECT_EQ(run("SET A$='FILE'"), "      ");
  EXPECT_EQ(run("DICTIONARY VAR A$ B$"), "      ");
  char text[16] = "?";
  gettextvarbyname(&doc_, "B$", text, 15);
  EXPECT_STREQ(text, "FILE");  // no command file: unchanged
  EXPECT_EQ(run("DICTIONARY VAR F$"), "      ");
  gettextvarbyname(&doc_, "F$", text, 15);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(run("DICTIONARY LIST"), "      ");
  EXPECT_NE(console().find("No phrases for EXELEVEL 0"), std::string::npos) << console();
}

// A file read by REAd from a command file runs above the command level: a
// phrase it sets belongs to the command file that read it.
TEST_F(DictionaryCmd, PhrasesSetInAReadFileBelongToTheCommandFile) {
  const std::string inner = path("inner.cmd");
  const std::string outer = path("outer.cmd");
  std::ofstream(inner) << "SET A$='FILE'\nSET B$='DATEI'\nDICTIONARY ADD A$ B$\n";
  std::ofstream(outer) << "REA " << inner << "\n";
  ASSERT_EQ(run("EXE " + outer), "      ");
  const zphrase* p = gdictionary.history[0];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->phrase, "FILE");
  EXPECT_NE(p->filename.find("OUTER"), std::string::npos) << p->filename;
  EXPECT_EQ(p->translations[0], "DATEI");
}

}  // namespace
