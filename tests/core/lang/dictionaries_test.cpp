// Dictionaries: phrases registered per level, looked up by wording and
// command file, merged from one-language files, written back and read
// again, and bad files refused with a code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lang/blockstore.h"
#include "core/lang/codegen.h"
#include "core/lang/compileentry.h"
#include "core/lang/consoleline.h"
#include "core/lang/dictionaries.h"
#include "core/lang/exprparse.h"
#include "core/lang/icode.h"
#include "core/lang/parsedcmd.h"
#include "core/model/work.h"
#include "tests/core/lang/langtestutil.h"

namespace {

std::string gout;
void capture(const uint8_t* bytes, int length) { gout.append(reinterpret_cast<const char*>(bytes), length); }

class Dictionaries : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    resetdictionaries();
    saved_ = setconsolesink(capture);
    gout.clear();
    base_ = ::testing::TempDir() + "dict_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    resetdictionaries();
    setconsolesink(saved_);
    gwork->execlevel = 0;
    clearcmdstate();
    clearmsg();
  }
  std::string file(const std::string& suffix, const std::string& bytes) {
    const std::string path = base_ + suffix;
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A phrase of the command file looked up; the text it becomes.
  static std::string lookup(const char* phrase, const char* levelfile, bool* found, int record = 0, int number = 1) {
    std::string text = phrase;
    zphrase* node = nullptr;
    *found = lookupphrase(1, record, levelfile, number, &node, &text);
    return text;
  }
  consolesink saved_ = nullptr;
  std::string base_;
  std::vector<std::string> files_;
};

TEST_F(Dictionaries, PhrasesAreTranslatedForTheirOwnFile) {
  gdictionary.mainfile = file(".DIC", "--- (BOX.CMD,1)\r\nLength\r\nLaenge\r\n--- (LID.CMD,2)\r\nLength\r\nLongueur\r\n");
  readdictionaries(0);
  ASSERT_TRUE(msgok()) << msgcode();
  ASSERT_NE(gdictionary.main, nullptr);
  EXPECT_EQ(gdictionary.main->languages, 1);
  EXPECT_EQ(gwork->dictlanguages, 1);
  bool found = false;
  EXPECT_EQ(lookup("Length", "C:\\STD\\BOX.CMD", &found), "Laenge");
  EXPECT_TRUE(found);
  EXPECT_EQ(lookup("Length", "LID.CMD", &found), "Longueur");
  // Another file's entry is not used; with recording the phrase is new.
  EXPECT_EQ(lookup("Length", "TRAY.CMD", &found, 1), "Length");
  EXPECT_FALSE(found);
  int entries = 0;
  for (const zphrase* p = gdictionary.main->first; p != nullptr; p = p->next) ++entries;
  EXPECT_EQ(entries, 3);
  // It stands after the first entry of its wording.
  EXPECT_EQ(gdictionary.main->first->next->filename, "TRAY.CMD");
}

TEST_F(Dictionaries, AFileNameEndsAtAZeroByte) {
  gdictionary.mainfile = file(".DIC", std::string("--- (BOX.CMD\0X,1)\r\nLength\r\nLaenge\r\n", 35));
  readdictionaries(0);
  ASSERT_TRUE(msgok()) << msgcode();
  ASSERT_NE(gdictionary.main, nullptr);
  bool found = false;
  EXPECT_EQ(lookup("Length", "BOX.CMD", &found), "Laenge");
  EXPECT_TRUE(found);
}

TEST_F(Dictionaries, TextsOfALevelAreRegisteredOnceAndTranslated) {
  gdictionary.mainfile = file(".DIC", "--- (F.CMD,1)\r\nWidth\r\nBreite\r\n");
  readdictionaries(0);
  gwork->execlevel = 1;
  std::snprintf(gwork->execlevels[1].filename, sizeof gwork->execlevels[1].filename, "%s", "C:\\F.CMD");
  const char* texts[] = {"Width", "Width", "12.5", "tab\there", "Height"};
  for (const char* t : texts) {
    clearcmdstate();
    pushcmdtext(t, static_cast<int>(std::strlen(t)));
    translatetextvalue();
  }
  int registered = 0;
  for (const zphrase* p = gdictionary.levels[1]; p != nullptr; p = p->next) ++registered;
  EXPECT_EQ(registered, 2);  // Width once, Height; no text without a letter or with a control byte
  // Translating replaces the text of the command.
  gdictionary.translate = 1;
  clearcmdstate();
  pushcmdtext("Width", 5);
  translatetextvalue();
  int length = 0;
  const char* text = cmdtextslot(1, &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Breite");
  // The level's node of the phrase takes the entry's translation.
  EXPECT_EQ(gdictionary.levels[1]->translations[0], "Breite");
  EXPECT_EQ(gdictionary.levels[1]->has[0], 1);
  listphrases(1, "F", 1);
  flushoutline();
  EXPECT_NE(gout.find("Phrases for EXELEVEL 1 F:"), std::string::npos);
  droplevelphrases(1);
  EXPECT_EQ(gdictionary.levels[1], nullptr);
  EXPECT_NE(gdictionary.history[0], nullptr);
}

TEST_F(Dictionaries, CompiledPhrasesAreWrittenTranslatedWhileTranslationIsOn) {
  gdictionary.mainfile = file(".DIC", "--- (F.CMD,1)\r\nWidth\r\nBreite\r\n");
  readdictionaries(0);
  gwork->execlevel = 1;
  std::snprintf(gwork->execlevels[1].filename, sizeof gwork->execlevels[1].filename, "%s", "C:\\F.CMD");
  auto compiled = [](const std::string& text) {
    setcmdtext(text);
    startmemorycode();
    compileexpr(1, static_cast<int>(text.size()), EXPR_TEXT);
    EXPECT_TRUE(msgok()) << text << " " << msgcode();
    const uint8_t* p = pagedata(kCodePageFirst);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(gwork->compilepos - kBlockSize));
  };
  EXPECT_EQ(compiled("'Width'"), std::string("\xA9\x05Width"));
  gdictionary.translate = 1;
  EXPECT_EQ(compiled("'Width'"), std::string("\xA9\x06" "Breite"));
  // A backquoted text is never a phrase; a phrase the file lacks stays.
  EXPECT_EQ(compiled("`Width`"), std::string("\xA9\x05Width"));
  EXPECT_EQ(compiled("'Height'"), std::string("\xA9\x06Height"));
  // Marked for translation when it runs, it is not translated twice.
  gtranslatetexts = 1;
  EXPECT_EQ(compiled("'Width'"), std::string("\xAA\x05Width"));
  gtranslatetexts = 0;
  startmemorycode();
}

TEST_F(Dictionaries, WrittenAndReadBackWithTrailingBlanks) {
  gdictionary.mainfile = file(".DIC", "--- (F.CMD,7)\r\nName\r\nNom <\r\n");
  readdictionaries(0);
  bool found = false;
  EXPECT_EQ(lookup("Name", "F.CMD", &found, 0, 7), "Nom ");
  writedictionaries();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(read(gdictionary.mainfile), "--- (F.CMD,7)\r\nName\r\nNom <\r\n");
  resetdictionaries();
  gdictionary.mainfile = files_.back();
  readdictionaries(0);
  EXPECT_EQ(lookup("Name", "F.CMD", &found), "Nom ");
}

TEST_F(Dictionaries, AUsedEntryIsWrittenSoThatItReadsBack) {
  gdictionary.mainfile = file(".DIC", "--- (F.CMD,7)\r\nName\r\nNom\r\n--- (G.CMD,8)\r\nSize\r\nTaille\r\n");
  readdictionaries(0);
  bool found = false;
  // The first use stores the full name of the command file.
  EXPECT_EQ(lookup("Name", "/std/F.CMD", &found, 0, 7), "Nom");
  EXPECT_EQ(lookup("Size", "/my designs/G.CMD", &found, 0, 8), "Taille");
  writedictionaries();
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(read(gdictionary.mainfile),
            "--- (/std/F.CMD,7)\r\nName\r\nNom\r\n--- (G.CMD,8)\r\nSize\r\nTaille\r\n");
  resetdictionaries();
  gdictionary.mainfile = files_.back();
  readdictionaries(0);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(lookup("Size", "G.CMD", &found), "Taille");
}

TEST_F(Dictionaries, AFurtherOutputThatCannotBeOpenedLeavesTheMainFile) {
  const std::string entry = "--- (F.CMD,7)\r\nName\r\nNom\r\n";
  gdictionary.mainfile = file(".DIC", entry);
  readdictionaries(0);
  ASSERT_TRUE(msgok()) << msgcode();
  for (std::string* further : {&gdictionary.unusedfile, &gdictionary.otherfile}) {
    *further = base_ + "_no_such_folder/OUT.DIC";
    writedictionaries();
    EXPECT_FALSE(msgok()) << "a further output in a missing folder";
    clearmsg();
    EXPECT_EQ(read(gdictionary.mainfile), entry);
    further->clear();
  }
}

TEST_F(Dictionaries, NewPhrasesAreAppendedInTheOrderMet) {
  gdictionary.mainfile = file(".DIC", "--- (F.CMD,1)\r\nName\r\nNom\r\n");
  gdictionary.newfile = file(".NEW", "");
  readdictionaries(0);
  for (const char* phrase : {"First", "Second", "Third"}) {
    std::string text = phrase;
    zphrase* node = nullptr;
    EXPECT_FALSE(lookupphrase(0, 1, "F.CMD", 4, &node, &text));
  }
  writedictionaries();
  ASSERT_TRUE(msgok()) << msgcode();
  const std::string added = read(gdictionary.newfile);
  const size_t first = added.find("First"), second = added.find("Second"), third = added.find("Third");
  ASSERT_NE(third, std::string::npos) << added;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(Dictionaries, TextFilesAreMappedBothWays) {
  // ANSI 226 ("a" with a circumflex) is stored as 192.
  gdictionary.mainfile = file(".TXT", "--- (F.CMD,1)\r\nCake\r\nG\xE2teau\r\n");
  readdictionaries(0);
  bool found = false;
  EXPECT_EQ(lookup("Cake", "F.CMD", &found), "G\xC0teau");
  writedictionaries();
  EXPECT_EQ(read(gdictionary.mainfile), "--- (F.CMD,1)\r\nCake\r\nG\xE2teau\r\n");
}

TEST_F(Dictionaries, OneLanguageDictionariesMerge) {
  gdictionary.mainfile = base_ + ".DIC";
  gdictionary.languagefiles[0] = file("_de.DIC", "--- (F.CMD,1)\r\nYes\r\nJa\r\n--- (F.CMD,2)\r\nNo\r\nNein\r\n");
  gdictionary.languagefiles[1] = file("_fr.DIC", "--- (F.CMD,1)\r\nYes\r\nOui\r\n--- (G.CMD,1)\r\nNo\r\nNon\r\n");
  readdictionaries(0);
  ASSERT_TRUE(msgok()) << msgcode();
  EXPECT_EQ(gdictionary.main->languages, 2);
  bool found = false;
  gdictionary.language = 2;
  EXPECT_EQ(lookup("Yes", "F.CMD", &found), "Oui");
  EXPECT_EQ(lookup("No", "G.CMD", &found), "Non");
  EXPECT_EQ(lookup("No", "F.CMD", &found), "No");  // no second language for it
  gdictionary.language = 1;
  EXPECT_EQ(lookup("No", "F.CMD", &found), "Nein");
  // The phrase of another file stands after the first of its wording.
  const zphrase* p = gdictionary.main->first;
  EXPECT_EQ(p->next->phrase, "No");
  EXPECT_EQ(p->next->next->phrase, "No");
  EXPECT_EQ(p->next->next->filename, "G.CMD");
}

TEST_F(Dictionaries, BadFilesStopWithACode) {
  struct Case {
    std::string bytes;
    const char* code;
  } cases[] = {
      {"--- (F.CMD,0)\r\nA\r\nB\r\n", "UIDVAL"},
      {"--- (F.CMD,40000)\r\nA\r\nB\r\n", "UIDVAL"},
      {"--- (F.CMD)\r\nA\r\nB\r\n", "UIDVAL"},
      {"--- (F.CMD,x1)\r\nA\r\nB\r\n", "UIDINV"},
      {"--- (F.CMD,1)\r\n" + std::string(200, 'A') + "\r\nB\r\n", "UITBUF"},
      {"--- (F.CMD,1)\r\nA\r\nB\r\n--- (F.CMD,2)\r\nC\r\n\x01\x02\xFF\r\n", "      "},
  };
  for (const Case& c : cases) {
    zdictionary* d = newdictionary(file(".DIC", c.bytes));
    readdictfile(0, 0, d);
    EXPECT_EQ(msgcode(), c.code) << c.bytes.substr(0, 20);
    clearmsg();
    freedictionary(&d);
  }
  // A main file that cannot be read leaves the dictionary empty, no failure.
  gdictionary.mainfile = base_ + "_missing.DIC";
  readdictionaries(0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(gdictionary.main->first, nullptr);
  // A language file that cannot be read is a failure, the first one too.
  gdictionary.languagefiles[0] = base_ + "_missing_de.DIC";
  readdictionaries(0);
  EXPECT_EQ(msgcode(), "UFANEX");
  clearmsg();
  EXPECT_EQ(gdictionary.main->first, nullptr);
  gdictionary.languagefiles[0].clear();
  // Entries with another number of translations are reported and kept.
  zdictionary* d = newdictionary(file(".DIC", "--- (F.CMD,1)\r\nA\r\nB\r\n--- (F.CMD,2)\r\nC\r\nD\r\nE\r\n"));
  readdictfile(0, 0, d);
  flushoutline();
  EXPECT_NE(gout.find("Dictionary error line 4: --- (F.CMD,2)"), std::string::npos);
  EXPECT_EQ(d->last->phrase, "C");
  freedictionary(&d);
}

TEST(PhraseHash, WeightsEachCharacterByItsPlace) {
  EXPECT_EQ(phrasehash("", 0), 1);
  EXPECT_EQ(phrasehash("A", 1), 5 * 65 % 10000 + 1);
  EXPECT_EQ(phrasehash("AB", 2), (5 * 65 + 11 * 66) % 10000 + 1);
  const std::string high = "\xFF\xFF";
  EXPECT_EQ(phrasehash(high.data(), 2), (5 * 255 + 11 * 255) % 10000 + 1);
}

}  // namespace
