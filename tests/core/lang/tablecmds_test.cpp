// MACro, RECORD, DV, SEArch, DIRectory, PRInt: the engine's own tables and
// plain text output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "commandfixture.h"
#include "core/lang/handlers.h"
#include "core/lang/tablecmds.h"
#include "core/lang/varstore.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "korvid/settings.h"

namespace {

// Drives the table verbs through exec and compares message codes, printed lines and the tables
// themselves. Macros, current records and the search list live outside the test's document, and
// the working folder belongs to the whole process, so whatever a test changes there is put back by
// TearDown or at the end of the test. Several tests give a good statement first and a refused one
// after it, to show that a refusal leaves the earlier state whole.
class TableCommands : public CommandTest {
 protected:
  void TearDown() override {
    freemacros();
    zvarlevel& level = gwork->varlevels[0];
    level.currecount = 0;
    CommandTest::TearDown();
  }
  bool exists(const char* name) { return varexists(&doc_, name); }
};

TEST_F(TableCommands, MacrosAreDefinedOnceAndListed) {
  ASSERT_EQ(exec("MACro"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"No currently defined macros."});
  ASSERT_EQ(exec("MACro X = abc"), "      ");
  // A second definition of X replaces the first, so the listing shows one MACX line. The next
  // statement shows that the equals sign may be left out.
  ASSERT_EQ(exec("MACro X = zoom 2"), "      ");
  ASSERT_EQ(exec("MACro LONGNAME q"), "      ");
  ASSERT_EQ(exec("MACro"), "      ");
  EXPECT_EQ(textlines(),
            (std::vector<std::string>{"Currently defined macros:", "MACX = zoom 2", "MACLONGNAME = q"}));
}

TEST_F(TableCommands, CurrentRecords) {
  ASSERT_EQ(exec("RECORD"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"No current record."});
  // The trailing dot makes the variable a record, which RECORD requires; the plain variable A is
  // refused further down with UIVTYP.
  ASSERT_EQ(definevarbyname(&doc_, "R."), 1);
  ASSERT_EQ(definevarbyname(&doc_, "Q."), 1);
  ASSERT_EQ(exec("DSET R.X = 4;DSET Q.Y = 5;SET A = 1"), "      ");
  ASSERT_EQ(exec("RECORD R. Q."), "      ");
  ASSERT_EQ(exec("RECORD"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"Current records: R. Q."});
  // A name that does not exist, or is no record, leaves the list alone.
  EXPECT_EQ(exec("RECORD NONE."), "UIVUND");
  EXPECT_EQ(exec("RECORD A"), "UIVTYP");
  // More than the eight a level holds: the statement is refused, and so are
  // names that reach the verb another way.
  EXPECT_NE(exec("RECORD R. R. R. R. R. R. R. R. R."), "      ");
  clearcmdstate();
  zparsedcmd& p = gwork->parsedcmd;
  // Nine names are one more than a level holds. Calling recordcmd directly shows that it checks
  // the count itself and does not lean on the statement being refused earlier.
  p.varnamecount = 9;
  for (int i = 0; i < 9; ++i) p.varnames[i] = gwork->varlevels[0].currecs[0].name;
  recordcmd();
  EXPECT_EQ(msgcode(), "UIDSUR");
  clearmsg();
  clearcmdstate();
  EXPECT_EQ(gwork->varlevels[0].currecount, 2);
  float x = 0;
  // A name that starts with a dot is looked up in the current records; R. holds X, so the value is
  // 4.
  EXPECT_EQ(getrealvarbyname(&doc_, ".X", &x), 1);
  EXPECT_FLOAT_EQ(x, 4);
}

TEST_F(TableCommands, DeletingVariablesByNameAndPattern) {
  ASSERT_EQ(exec("SET AB = 1;SET AC = 2;SET B = 3;SET CA = 4"), "      ");
  // Case is ignored and the pattern must match from the first character: 'a=' takes AB and AC but
  // leaves CA.
  ASSERT_EQ(exec("DV 'a='"), "      ");
  EXPECT_FALSE(exists("AB"));
  EXPECT_FALSE(exists("AC"));
  EXPECT_TRUE(exists("B"));
  EXPECT_TRUE(exists("CA"));
  EXPECT_EQ(exec("DV Q= ?Z"), "WIVSEL");
  // A plain name and a pattern can share one statement. The question mark stands for one
  // character, so ?A matches CA.
  ASSERT_EQ(exec("DV B ?A"), "      ");
  EXPECT_FALSE(exists("B"));
  EXPECT_FALSE(exists("CA"));
  EXPECT_EQ(exec("DV B"), "WIVSEL");  // gone already
}

TEST_F(TableCommands, LevelAndMemberPatterns) {
  ASSERT_EQ(exec("DSET &T1 = 1;DSET &T2 = 2;DSET &U = 3"), "      ");
  ASSERT_EQ(definevarbyname(&doc_, "R."), 1);
  ASSERT_EQ(exec("DSET R.M1 = 1;DSET R.M2 = 2;DSET R.N = 3;RECORD R."), "      ");
  // "&T=" selects among the level's variables and ".M=" among the members of the current record,
  // which is why RECORD R. has to run first.
  ASSERT_EQ(exec("DV &T= .M="), "      ");
  EXPECT_FALSE(exists("&T1"));
  EXPECT_FALSE(exists("&T2"));
  EXPECT_TRUE(exists("&U"));
  EXPECT_FALSE(exists("R.M1"));
  EXPECT_FALSE(exists("R.M2"));
  EXPECT_TRUE(exists("R.N"));
}

TEST_F(TableCommands, DocumentPatternsNeedADesign) {
  doc_.loaded = 0;
  EXPECT_EQ(exec("DV A="), "UWSCUR");
}

TEST_F(TableCommands, TooLongSearchPathKeepsTheList) {
  zsearchentry* saved = getsearchlist();
  // The list in use is set aside so that the test starts from none; it goes back once the list
  // made here has been freed.
  setsearchlist(nullptr);
  ASSERT_EQ(exec("SEArch"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"No search list"});
  ASSERT_EQ(exec("SEArch 'C:\\lib\\',T"), "      ");
  ASSERT_EQ(exec("SEArch"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"Current search list: C:\\lib\\,T"});
  const std::string toolong(261, 'p');
  // The first path is acceptable and only the second is too long, so a verb that stored entries as
  // it read them would already have lost C:\lib\.
  EXPECT_EQ(exec("SEArch 'C:\\other\\',T '" + toolong + "',I"), "UIFLNG");
  ASSERT_EQ(exec("SEArch"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"Current search list: C:\\lib\\,T"});
  zsearchentry* mine = getsearchlist();
  iclearsearch_impl(&mine);
  setsearchlist(saved);
}

TEST_F(TableCommands, WorkingFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string target = ::testing::TempDir();
  ASSERT_EQ(exec("DIRectory '" + target + "'"), "      ");
  // Both sides are made canonical because links or a trailing slash can spell the same folder
  // differently.
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()), std::filesystem::canonical(target));
  char text[kHelperPathSize + 1];
  int length = 0;
  currentfoldertext(text, &length);
  EXPECT_EQ(textlines(), std::vector<std::string>{std::string(text, static_cast<size_t>(length))});
  EXPECT_EQ(exec("DIRectory '/no/such/folder/here'"), "UFAVOL");
  // A word after the closing quote is a value too many, even where a folder
  // bears the name the quotes would cut out of the line.
  std::filesystem::create_directories(std::filesystem::path(target) / "A' 'B");
  EXPECT_EQ(exec("DIRectory 'A' 'B'"), "UIDSUR");
  EXPECT_EQ(std::filesystem::canonical(std::filesystem::current_path()), std::filesystem::canonical(target));
  std::filesystem::remove(std::filesystem::path(target) / "A' 'B");
  std::filesystem::current_path(before);
}

TEST_F(TableCommands, PrintWritesNumbersInTheDocumentsFormat) {
  ASSERT_EQ(exec("SET A = 2.5;PRInt 'A=' A"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"A= 2.5"});
  useinch();
  // The stored 2.5 is not converted; only its written form changes, to 2+1/2.
  ASSERT_EQ(exec("PRInt 'A=' A"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{"A= 2+1/2"});
  // Alone it ends the line only.
  ASSERT_EQ(exec("PRInt"), "      ");
  EXPECT_EQ(textlines(), std::vector<std::string>{});
}

}  // namespace
