// Menu tables: header, menus and sub-menus, entries and their details, and
// the warnings of damaged tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/menutable.h"
#include "platform/base/resources.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "tests/app/doctesthelpers.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// Stands in for the expression evaluator that Parse takes. It accepts a text only if strtof used
// at least one character and stopped at the end: "12" gives 12, while "x+" and "2*3" are refused
// and leave *value untouched.
bool number(const std::string& text, float* value) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return false;
  *value = v;
  return true;
}

std::string header(const std::string& second) {
  return "TBLFONT\n" + second + "\nthree\nfour\nfive\nsix\nUTLNTP\neight\nnine\n";
}

TEST(MenuTables, HeaderGivesVersionAndMenuLimit) {
  const struct {
    const char* second;
    const char* version;
    // The limit is one more than the evaluated number: 12 gives 13. It is 50 where the evaluator
    // refuses the text, as with "x+", or where no number follows the version.
    int limit;
  } cases[] = {{"1.5 12", "1.5", 13}, {"1 5 12", "1.5", 13}, {"1.5 x+", "1.5", 50}, {"3.0", "3.0", 50}};
  for (const auto& c : cases) {
    CTable t;
    ASSERT_TRUE(t.Parse(header(c.second), number)) << c.second;
    EXPECT_EQ(t.Version(), c.version) << c.second;
    EXPECT_EQ(t.MenuLimit(), c.limit) << c.second;
    EXPECT_EQ(t.HeaderLine(7), "UTLNTP");
    EXPECT_EQ(t.HeaderLine(9), "nine");
  }
  CTable second;
  // The menu itself is well formed, so it is the version that makes Parse fail, and the menu after
  // the header is not kept. Refusal is no plain upper bound, since 3.0 passes above.
  EXPECT_FALSE(second.Parse(header("2.0 12") + "Menu: A\nk l v\n-\n", number));
  EXPECT_TRUE(second.Menus().empty());
}

TEST(MenuTables, MenusEntriesSubMenusAndDetails) {
  const std::string text = header("1.5 12") +
                           "Menu: Top\n"
                           "^ Main_Menu\n"
                           "'a key' The_Label the_value\n"
                           "A\n"
                           "Defaults:\n"
                           "B\n"
                           " - \n"
                           "----------\n"
                           "Menu: Main_Menu\n"
                           "k2,Second,v2\n"
                           "-\n";
  CTable t;
  ASSERT_TRUE(t.Parse(text, number));
  EXPECT_TRUE(t.Warnings().empty());
  ASSERT_EQ(t.Menus().size(), 2u);
  const CAMenu& top = *t.Menus()[0];
  EXPECT_EQ(top.Name(), "Top");
  ASSERT_EQ(top.Entries().size(), 2u);
  EXPECT_FALSE(top.Entries()[0]->IsEntry());
  EXPECT_EQ(top.Entries()[0]->GetLabel(), "Main Menu");
  // The entry and the menu list share one object: the "^" line makes the menu, and the later
  // "Menu: Main_Menu" fills it instead of adding a third.
  EXPECT_EQ(top.Entries()[0]->GetSubMenu(), t.Menus()[1].get());
  const CEntry* e = top.Entries()[1]->GetEntry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKey(), "a key");
  EXPECT_EQ(e->GetLabel(), "The Label");
  EXPECT_EQ(e->Value(), "the value");
  // "Defaults:" divides the entry's lines and lands in neither list: A stays a detail, B becomes a
  // default. The blanks around " - " are kept as they were read.
  EXPECT_EQ(*e->GetDetailLines(), std::vector<std::string>{"A"});
  EXPECT_EQ(e->Defaults(), (std::vector<std::string>{"B", " - "}));
  const CAMenu& main = *t.Menus()[1];
  EXPECT_EQ(main.Name(), "Main Menu");
  EXPECT_EQ(main.Parent(), &top);
  ASSERT_EQ(main.Entries().size(), 1u);
  EXPECT_EQ(main.Entries()[0]->GetLabel(), "Second");
  // The search goes by key or by label and reaches into sub-menus. A label must be given with the
  // blanks that replaced its underscores.
  EXPECT_EQ(FindTableEntry(&t, "k2"), main.Entries()[0].get());
  EXPECT_EQ(FindTableEntry(&t, "The Label"), top.Entries()[1].get());
  EXPECT_EQ(FindTableEntry(&t, "none"), nullptr);
}

TEST(MenuTables, DamagedTablesWarnWithLineNumbers) {
  const std::string text = header("1 0 4") +  // lines 1-9
                           "^ Pending_One\n"       // 10: before any menu, passed over
                           "Menu: First\n"         // 11
                           "^ Sub_A\n"             // 12
                           "^ Sub_B\n"             // 13
                           "k\n"                   // 14: no label
                           "detail\n"              // 15
                           "----------\n"          // 16: ends the details early
                           "x y z\n"               // 17: still of this menu
                           "-\n"                   // 18
                           "----------\n"          // 19
                           "Menu: Other\n";        // 20: no such pending menu
  CTable t;
  ASSERT_TRUE(t.Parse(text, number));
  // The whole list is compared, so order, spacing and number of warnings count too. The last
  // message carries no line number.
  const std::vector<std::string> expected = {"14    " + str(21650), "16  " + str(21649), "20  " + str(21648) + "Other",
                                             str(21646)};
  EXPECT_EQ(t.Warnings(), expected);
  ASSERT_EQ(t.Menus().size(), 3u);
  EXPECT_EQ(t.Menus()[1]->Name(), "Sub A");  // taken in Other's place
  EXPECT_EQ(t.Menus()[2]->Name(), "Sub B");
  // The two sub-menu lines, "k" without a label, and "x y z", which still counts although the
  // dashes came before it.
  EXPECT_EQ(t.Menus()[0]->Entries().size(), 4u);
}

TEST(MenuTables, ATableEndingWithoutItsEndLineHasNoWarning) {
  CTable t;
  ASSERT_TRUE(t.Parse(header("1.0 3") + "Menu: Only\na b c\nd\n-\ne f g", number));
  EXPECT_TRUE(t.Warnings().empty());
  ASSERT_EQ(t.Menus().size(), 1u);
  // The first entry is closed by "-". The second, "e f g", counts although the text stops right
  // after it, without even a line break.
  EXPECT_EQ(t.Menus()[0]->Entries().size(), 2u);
  // Lines longer than a read are taken in parts.
  CTable longer;
  ASSERT_TRUE(longer.Parse(header("1.0 3") + "Menu: " + std::string(300, 'M') + "\nk l v\n-\n", number));
  ASSERT_EQ(longer.Menus().size(), 1u);
  // One read holds 133 characters and "Menu: " uses 6 of them, so 127 of the 300 letters reach the
  // name.
  EXPECT_EQ(longer.Menus()[0]->Name().size(), 133u - 6u);
}

TEST(MenuTables, ReadingAFileShowsWhatWentWrong) {
  std::vector<std::string> boxes;
  std::vector<std::string> dialogs;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.caption + "|" + c.text);
    return qb::kAnswerOk;
  });
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    dialogs.push_back(d.getdlgitemtext(1005));
    return qb::kAnswerOk;
  });
  const auto folder = doctest_helpers::freshoutputfolder("menutables");
  CTable t;
  int cause = 0;
  EXPECT_FALSE(t.Read((folder / "MISSING.TBL").string(), true, &cause));
  EXPECT_EQ(cause, 2);
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 tests for a prefix: it returns 0 only if the text starts with the
  // caption and message.
  EXPECT_EQ(boxes[0].rfind(str(21644) + "|" + str(21643) + " - ", 0), 0u) << boxes[0];
  EXPECT_NE(boxes[0].find("\n" + str(22300)), std::string::npos);
  const auto second = folder / "SECOND.TBL";
  // The temporary stream closes at the end of this statement, so the text is on disk before Read
  // opens the file.
  std::ofstream(second) << header("2.1 5");
  EXPECT_FALSE(t.Read(second.string(), true));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], str(21644) + "|" + str(21645) + " - " + second.string());
  // The real evaluator takes expressions; the warnings come in the dialog.
  const auto damaged = folder / "DAMAGED.TBL";
  std::ofstream(damaged) << header("1.0 2*3") << "Menu: M\nk\n-\n";
  EXPECT_TRUE(t.Read(damaged.string(), true));
  // 2*3 is 6, plus one is 7. The number function above would have refused this text and left the
  // limit at 50.
  EXPECT_EQ(t.MenuLimit(), 7);
  EXPECT_EQ(dialogs, std::vector<std::string>{str(21647) + damaged.string()});
  // Still the two boxes of the failed reads: warnings go to the dialog, and the read counts as
  // successful.
  EXPECT_EQ(boxes.size(), 2u);
  // Both hooks hold references to this test's local vectors, so they are removed before those go
  // out of scope.
  qb::desk::setmodalhook(nullptr);
  qb::desk::setmessageboxhook(nullptr);
}

}  // namespace
