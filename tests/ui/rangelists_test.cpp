// Range lists into index lists, and whole words in lists.
#include "ui/dialogs/rangelists.h"

#include <gtest/gtest.h>

namespace {

using qb::ui::IsWordInList;
using qb::ui::RangeListToIndexes;

// Checks two list helpers: one turns values and ".." ranges into positions counted from 0, the
// other looks for a whole word between blanks.
TEST(RangeLists, ItemsGiveTheIndexesOfTheirValues) {
  const std::vector<int16_t> values = {10, 20, 30, 40};
  const struct {
    const char* list;
    const char* indexes;
  } cases[] = {
      {"..20,40", "0 1 3"}, {"30..", "2 3"},     {" 15..35 ", "1 2"}, {"", ""},
      {"20", "1"},          {"40,10", "3 0"},    {"25", ""},          {"25,30", "2"},
      {"abc", ""},          {"..", ""},         {",,,", ""},         {"-5..99999999999", "0 1 2 3"},
      {"35..15", ""},       {"..x", ""},
  };
  // For "..20,40" the open range takes 10 and 20, then 40 adds position 3: "0 1 3". The list's
  // order is kept, so "40,10" gives "3 0". Values not present, reversed ranges and unreadable
  // items add nothing.
  for (const auto& c : cases) EXPECT_EQ(RangeListToIndexes(values, c.list), c.indexes) << '"' << c.list << '"';
  EXPECT_EQ(RangeListToIndexes({}, "..20"), "");
}

TEST(RangeLists, WordsAreFoundOnlyWhole) {
  const struct {
    const char* text;
    const char* word;
    bool found;
  } cases[] = {
      {"12 2", "2", true}, {"12 3", "2", false}, {"5 112", "12", false}, {"2", "2", true},
      {"", "2", false},    {"2 12", "12", true}, {"121 12", "12", true}, {"3  2 ", "2", true},
  };
  // "2" must not match inside "12", but a later whole match still counts, as in "121 12".
  for (const auto& c : cases) EXPECT_EQ(IsWordInList(c.text, c.word), c.found) << c.text << " / " << c.word;
}

}  // namespace
