// The hatch control's value rules: point sizes, checked real values, the
// smallest change reported, and display units.
#include "ui/props/hatchvalues.h"

#include <gtest/gtest.h>

#include "app/kmapp.h"

namespace {

// Checks how texts typed into the hatch control become numbers. The readers return a message
// number, or 0 for success, and write the value only on success; the starting -9 shows when
// nothing was written. The last test covers minimum values, the size of a change worth reporting
// and conversion to display units, and it needs the application to exist.
TEST(HatchValues, PointSizesTypedOrChosen) {
  struct {
    const char* text;
    uint32_t message;
    int value;
  } cases[] = {{"1.5", 0, 255}, {"0", 0, 0}, {"250", 0, 250}, {"251", 21873, -9}, {"-1", 21873, -9},
               {"abc", 21961, -9}, {"", 21961, -9}, {"2.5", 21961, -9}};
  for (const auto& c : cases) {
    int v = -9;
    // 1.5 is a special entry stored as 255, although the range ends at 250. Numbers out of range
    // and texts that are no integer get different messages, and 2.5 counts among the latter.
    EXPECT_EQ(ReadPointageText(c.text, &v), c.message) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// The points combo reads integers as the front end's integer entries do.
TEST(HatchValues, PointsComboTextsAreFrontEndIntegers) {
  struct {
    const char* text;
    uint32_t message;
    int value;
  } cases[] = {{" 12 ", 0, 12},        {"1.5", 0, 255},       {"-", 0, 0},          {"+5", 21961, -9},
               {"1 2", 21961, -9},     {"1234567890", 21873, -9}, {"99999999999", 21873, -9},
               {"-99999999999", 21873, -9}, {"251", 21873, -9}, {"", 21961, -9}};
  for (const auto& c : cases) {
    int v = -9;
    // Blanks around a number are ignored and a lone minus reads as 0, but a plus sign is refused.
    // Numbers too long for an int are reported as out of range and do not wrap.
    EXPECT_EQ(ReadHatchPointsText(c.text, &v), c.message) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(HatchValues, CheckedRealsChangesAndUnits) {
  CKMApp app;
  float v = 7;
  // The second argument is the smallest value accepted, and the limit itself passes, as 0.01 shows
  // below.
  EXPECT_EQ(CheckRealText("-1", 0, &v), 22329u) << "a negative angle";
  EXPECT_EQ(CheckRealText("0.005", 0.01f, &v), 22329u) << "a scale below 0.01";
  EXPECT_EQ(v, 7) << "the previous value stays";
  EXPECT_EQ(CheckRealText("0.01", 0.01f, &v), 0u);
  EXPECT_FLOAT_EQ(v, 0.01f);
  EXPECT_EQ(CheckRealText("2*", 0, &v), 1u) << "no message for a text that does not evaluate";
  EXPECT_FALSE(IsHatchValueChange(3.175f, 3.179f)) << "0.004 is no change";
  // A difference of 0.01 is reported, unlike the 0.004 above.
  EXPECT_TRUE(IsHatchValueChange(3.175f, 3.185f));
  EXPECT_FLOAT_EQ(HatchLengthToDisplay(3.175f, 25.4f), 0.125f);
  EXPECT_FLOAT_EQ(HatchLengthToDisplay(2.54f, 25.4f), 0.1f) << "an offset from cut rules in inches";
  EXPECT_FLOAT_EQ(HatchLengthFromDisplay(0.1f, 25.4f), 2.54f);
  // A point is 25.4 / 72 = 0.35277778 mm, so the two functions undo each other.
  EXPECT_NEAR(StrokeWidthToPoints(0.35277778f), 1.0f, 1e-6);
  EXPECT_NEAR(StrokeWidthFromPoints(1), 0.35277778f, 1e-7);
}

}  // namespace
