#include "core/func/readtable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../lang/loadeddoc.h"
#include "core/lang/cmdscan.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"

namespace {

class ReadTableTest : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    for (const char* n : {"T.", "T.NAME$", "T.NXDATA"}) definevarbyname(&doc_, n);
    settextvarbyname(&doc_, "T.NAME$", "Main");
    setrealvarbyname(&doc_, "T.NXDATA", 5);
    clearmsg();
  }
  // Reads the lines into T.; the code left (blank on success) and the lines
  // that stay unread.
  std::string read(const std::vector<std::string>& lines, size_t* unread = nullptr) {
    size_t next = 0;
    zvarname record{};
    parsevarnametext("T.", &record);
    clearmsg();
    readmenutable(&doc_, record, [&](std::string* line) {
      if (next >= lines.size()) return false;
      *line = lines[next++];
      return true;
    });
    if (unread != nullptr) *unread = lines.size() - next;
    return msgcode();
  }
  // Read after the code of a read is checked (a pending code stops reads).
  float realof(const char* n) {
    float v = -1;
    getrealvarbyname(&doc_, n, &v);
    clearmsg();
    return v;
  }
  std::string textof(const char* n) {
    char buf[kVarTextSize + 1];
    const bool ok = gettextvarbyname(&doc_, n, buf) != 0;
    clearmsg();
    return ok ? buf : "<missing>";
  }
  std::string detail() const { return std::string(gwork->zmexittext, static_cast<size_t>(gwork->zmexitlen)); }
};

TEST_F(ReadTableTest, MenusEntriesDataAndDefinitions) {
  size_t unread = 0;
  ASSERT_EQ(read({"Menu: Main", "A First_entry Help_a", "line one", "", "line two", "-",
                  "^ Sizes_and_styles More", "-----", "", "Menu: Sizes_and_styles", "S Small x", "Def",
                  "Depth N 10 - 300", "Width N - 500 300", "Board F BOARDS.TXT", "Grain C 90", "-", "-", "-----",
                  "SET AFTER = 1"},
                 &unread),
            "      ");
  EXPECT_EQ(unread, 1u);  // what follows the last menu stays for the statements
  EXPECT_EQ(realof("T.NUMNOD"), 2.0f);
  EXPECT_EQ(realof("T.R1.NUMREC"), 2.0f);
  EXPECT_EQ(textof("T.R1.TITLE$"), "Main");
  EXPECT_EQ(textof("T.R1.N1.DES$"), "First entry");
  EXPECT_EQ(textof("T.R1.N1.TER$"), "A");
  EXPECT_EQ(realof("T.R1.N1.NXT"), -1.0f);
  // The block's empty line is a data line too; records up to NXDATA exist.
  EXPECT_EQ(realof("T.R1.N1.ZDATA.NDAT"), 3.0f);
  EXPECT_EQ(textof("T.R1.N1.ZDATA.REC3$"), "line two");
  EXPECT_EQ(textof("T.R1.N1.ZDATA.REC5$"), "");
  EXPECT_EQ(textof("T.R1.N2.TER$"), "^");
  EXPECT_EQ(realof("T.R1.N2.NXT"), 2.0f);
  EXPECT_EQ(textof("T.R2.TITLE$"), "Sizes and styles");
  EXPECT_EQ(realof("T.R2.PREV"), 1.0f);
  struct Def {
    const char* member;
    float value;
  } defs[] = {{"T.R2.N1.DEF.D1.MIN", 10},        {"T.R2.N1.DEF.D1.MAX", 9999999},
              {"T.R2.N1.DEF.D1.VALUE", 300},     {"T.R2.N1.DEF.D2.MIN", -9999999},
              {"T.R2.N1.DEF.D2.MAX", 500},       {"T.R2.N1.DEF.D4.VALUE", 90},
              {"T.R2.N1.DEF.NDEFS", 4},          {"T.R2.N1.ZDATA.NDAT", 0}};
  for (const Def& d : defs) EXPECT_EQ(realof(d.member), d.value) << d.member;
  EXPECT_EQ(textof("T.R2.N1.DEF.D3.FILE$"), "BOARDS.TXT");
  EXPECT_EQ(textof("T.R2.N1.DEF.D1.FORM$"), "N");
  // Every record is created new: a second table over the same record fails.
  EXPECT_EQ(read({"Menu: Main", "-----"}), "UIVDEF");
}

TEST_F(ReadTableTest, DamagedTablesEndWithTheirCodes) {
  struct Case {
    std::vector<std::string> lines;
    const char* code;
    const char* detail;
  } cases[] = {
      {{"no header here"}, "ZMEXIT", "Unexpected eof looking for menu header 1"},
      {{"Menu: Main", "A x y"}, "ZMEXIT", "Unexpected eof reading menu entries 1"},
      {{"Menu: Main", "A x y", "Def", "Depth N 1 2 3"}, "ZMEXIT", ""},
      {{"Menu: Other", "-----"}, "ZMEXIT", "End of file looking for menu 1"},
      {{"Menu: Main", "A x y", "Def", "Depth N 1 2 \xB0\xA1", "-", "-", "-----"}, "UIDINV", nullptr},
      {{"Menu: Main", "A x y", "Def", "Depth N 1 2", "-", "-", "-----"}, "UIDMIS", nullptr},
      {{"Menu: Main", "A x y", "Def", "Depth N 1 2 3x", "-", "-", "-----"}, "UIDINV", nullptr},
  };
  for (const Case& c : cases) {
    clearmsg();
    deletevarbyname(&doc_, "T.R1.");
    EXPECT_EQ(read(c.lines), c.code) << c.lines.back();
    if (c.detail != nullptr) {
      EXPECT_EQ(detail(), c.detail) << c.lines.back();
    }
  }
  // A header of a known menu out of its turn marks the table faulty: the
  // entries are kept, the command ends with "ZMEXIT".
  clearmsg();
  deletevarbyname(&doc_, "T.R1.");
  EXPECT_EQ(read({"Menu: Main", "^ Sub x", "-----", "Menu: Main", "B y z", "-", "-----"}), "ZMEXIT");
  EXPECT_EQ(detail(), "");
  clearmsg();
  EXPECT_EQ(textof("T.R2.N1.TER$"), "B");
}

TEST_F(ReadTableTest, LongLinesKeepFortyWordsAndWholeData) {
  std::string many = "A";
  for (int i = 0; i < 50; ++i) many += " w" + std::to_string(i);
  const std::string data(120, 'd');
  ASSERT_EQ(read({"Menu: Main", many, data, "-", "-----"}), "      ");
  EXPECT_EQ(textof("T.R1.N1.HLP$"), "w1");
  EXPECT_EQ(textof("T.R1.N1.ZDATA.REC1$"), data);
  // A table without NXDATA cannot give an entry its data records.
  deletevarbyname(&doc_, "T.R1.");
  deletevarbyname(&doc_, "T.NXDATA");
  clearmsg();
  EXPECT_EQ(read({"Menu: Main", "A x y", "-", "-----"}), "UIVUND");
}

}  // namespace
