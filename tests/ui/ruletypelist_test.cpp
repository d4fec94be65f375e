// What rule-type lists and pointage fields show and accept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/common/util/ruletypelist.h"

namespace {

// Checks the texts and sizes behind the rule-type and pointage lists without opening a window.
// Pointage texts are read and written back, list items get their name, column, line width and
// sample picture, drop-downs get a line count, and the type names are joined into one bounded
// text.
TEST(RuleTypeLists, PointageTextsReadOrAreRefusedWithTheirMessage) {
  struct row {
    const char* text;
    uint32_t refusal;
    int pointage;
  } rows[] = {{"1.5", 0, 255}, {"0", 0, 0}, {"250", 0, 250}, {"3", 0, 3},       {"251", 21873, -7},
              {"-1", 21873, -7}, {"1.25", 21961, -7}, {"", 21961, -7}, {"x2", 21961, -7}, {"99999999999", 21961, -7}};
  for (const row& r : rows) {
    // -7 is no valid pointage, so finding it afterwards proves that a refusal writes nothing.
    // "1.5" is kept as 255, above the highest plain value, 250. Whole numbers out of range give
    // 21873; unreadable or overlong ones give 21961.
    int p = -7;
    EXPECT_EQ(ParsePointageValue(r.text, &p), r.refusal) << r.text;
    EXPECT_EQ(p, r.pointage) << r.text;
  }
  EXPECT_EQ(PointageValueText(255), "1.5");
  EXPECT_EQ(PointageValueText(4), "4");
}

TEST(RuleTypeLists, ItemsTheirColumnsSamplesAndDropDowns) {
  EXPECT_EQ(UsedTypeListText(12, ""), "类型 12");
  EXPECT_EQ(UsedTypeListText(12, "切线"), "切线");
  EXPECT_FALSE(ListsUsedType(99));
  EXPECT_TRUE(ListsUsedType(1));
  EXPECT_EQ(TypeTextColumn(200, 50), 100);
  EXPECT_EQ(TypeTextColumn(200, 150), 123);
  EXPECT_EQ(SampleLineWidth(4), 1);
  EXPECT_EQ(SampleLineWidth(12), 3);
  // Even width 0 is drawn one wide, so a sample line cannot vanish.
  EXPECT_EQ(SampleLineWidth(0), 1);
  EXPECT_EQ(SamplePictureOf("", "My Cut & Crease"), 12812u);
  EXPECT_EQ(SamplePictureOf("", "v-notch 2"), 12814u);
  EXPECT_EQ(SamplePictureOf("", "cut v-notch"), 12813u);
  EXPECT_EQ(SamplePictureOf("RZIGZAG", "perf"), 12809u) << "the keyword first";
  EXPECT_EQ(SamplePictureOf("", "plain"), 0u);
  EXPECT_EQ(TypeDropDownLines(3, 1000, 16), 3) << "the drop-down is 5 lines high";
  // A height of 1000 has room for 62 lines of 16, yet the list stops at 20.
  EXPECT_EQ(TypeDropDownLines(40, 1000, 16), 20);
  EXPECT_EQ(TypeDropDownLines(40, 200, 16), 10);
  // 25 entries are held to 22 lines, while 11 entries get 13, two more than they need.
  EXPECT_EQ(PointageDropDownLines(25), 22);
  EXPECT_EQ(PointageDropDownLines(11), 13);
}

TEST(RuleTypeLists, TheListTextTheCoreKeeps) {
  EXPECT_EQ(RuleTypeListText({"Cut", "Crease", "其它..."}), "Cut\\\\Crease\\\\其它...");
  EXPECT_EQ(RuleTypeListText({}), "");
  // 4,095 characters at most: a name that would pass them is left out
  // whole, a shorter one after it still fits.
  const std::string long1(4000, 'a'), long2(100, 'b');
  // 4000 + 2 for the separator + 100 is 4102, over the limit, so long2 is dropped; 4000 + 2 + 1 is
  // 4003 and fits.
  EXPECT_EQ(RuleTypeListText({long1, long2, "c"}), long1 + "\\\\c");
  EXPECT_EQ(RuleTypeListText({std::string(4095, 'd')}).size(), 4095u);
  // A dropped first name leaves no separator in front of the next one.
  EXPECT_EQ(RuleTypeListText({std::string(4096, 'd'), "e"}), "e");
}

}  // namespace
