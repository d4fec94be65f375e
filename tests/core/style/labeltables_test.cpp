/*
 * Checks two tables of strings, the labels of the user interface and the line type names, which
 * initlabeltables fills and the setters change. Both belong to the whole program, so TearDown
 * fills them again and no test sees the changes of another.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/style/labeltables.h"

namespace {

class LabelTables : public ::testing::Test {
 protected:
  void TearDown() override { initlabeltables(); }
};

TEST_F(LabelTables, StartUpEntriesAndGaps) {
  initlabeltables();
  ASSERT_NE(getguilabel(20), nullptr);
  EXPECT_EQ(std::string(getguilabel(20)), std::string("\x7B\xD8\x7D"));
  // An index without an entry gives null, just like one outside the table, so callers need only
  // one check.
  EXPECT_EQ(getguilabel(25), nullptr);
  EXPECT_EQ(std::string(getguilabel(4)), " DIA");
  EXPECT_EQ(std::string(getlinetypename(264)), "Place holder");
  EXPECT_EQ(std::string(getlinetypename(169)), "Tool 30");
  EXPECT_EQ(getlinetypename(21), nullptr);
  EXPECT_EQ(getlinetypename(273), nullptr);
  EXPECT_EQ(getlinetypename(-1), nullptr);
}

TEST_F(LabelTables, SettersReplaceClearAndIgnoreBadIndexes) {
  initlabeltables();
  // An empty string clears the entry: the getter then gives null, not an empty string.
  isetlinetypename(3, "");
  EXPECT_EQ(getlinetypename(3), nullptr);
  isetlinetypename(2, "Rill");
  isetlinetypename(2, "Nut");
  EXPECT_EQ(std::string(getlinetypename(2)), "Nut");
  isetguilabel(26, "x");
  isetguilabel(-1, "x");
  EXPECT_EQ(std::string(getguilabel(0)), "mm");
  EXPECT_EQ(getguilabel(26), nullptr);
  isetguilabel(10, "\xCB\xAE\xC6\xBD");  // a translation in the core's code page
  EXPECT_EQ(std::string(getguilabel(10)), "\xCB\xAE\xC6\xBD");
}

}  // namespace
