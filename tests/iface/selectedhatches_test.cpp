// The hatches of a selection for the selection sheet: their values with
// the flags of what they share, and each one's values and reference.
#include <gtest/gtest.h>

#include <string>

#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/selectionrecords.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

constexpr const char* kOk = "      ";

class SelectedHatches : public CmdTest {
 protected:
  // Draws a closed square of side 10 whose lower left corner is at x,0. Each TO goes on from the
  // end of the line before, and the last one returns to the start. It adds four items, so the two
  // squares are 1..4 and 5..8.
  void square(float x) {
    const std::string a = std::to_string(x), b = std::to_string(x + 10);
    ASSERT_EQ(run("FROM " + a + ",0 TO " + b + ",0"), kOk);
    ASSERT_EQ(run("TO " + b + ",10"), kOk);
    ASSERT_EQ(run("TO " + a + ",10"), kOk);
    ASSERT_EQ(run("TO " + a + ",0"), kOk);
  }
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  void select(int number) {
    zselitemref* ref = makeselitemref(&view_.workenv, number);
    appendselitemref(ref, &refs_);
  }
  zselitemref* refs_ = nullptr;
};

TEST_F(SelectedHatches, SharedValuesAreFlaggedAndEachHatchIsNamedAlone) {
  square(0);
  square(20);
  // The ninth item, number 900, which belongs to no hatch.
  ASSERT_EQ(run("FROM 50,50 TO 60,60"), kOk);
  ASSERT_EQ(run("LOOPHATCH 1..4 WIDTH 3 AT 45 ITEMREF (12) DESC 'Diagonal'"), kOk);
  // Given without AT, so its angle reads back as 0 and differs from the 45 of the first hatch,
  // while width and name agree.
  ASSERT_EQ(run("LOOPHATCH 5..8 WIDTH 3 ITEMREF (13) DESC 'Diagonal'"), kOk);
  select(1200);
  select(1300);
  select(900);
  zitemproperties props{};
  igetallproperties(&doc_, &view_, refs_, &props);
  EXPECT_EQ(props.hatchcount, 2);
  EXPECT_EQ(props.count, 1) << "the line counts among the items, the hatches apart";
  const zselhatchprops& h = props.hatch;
  EXPECT_TRUE(h.sameWidth);
  EXPECT_NEAR(h.Width, 3.0f, 1e-3);
  EXPECT_FALSE(h.sameAngleLine) << "45 and 0";
  EXPECT_TRUE(h.sameName);
  EXPECT_STREQ(h.Name, "Diagonal");
  EXPECT_TRUE(h.sameHatchType && h.sameNoHatch && h.sameBkOption);

  zselhatch each[4];
  // Fills the array in selection order and returns how many hatches the selection holds.
  ASSERT_EQ(igetselectedhatches(&doc_, &view_, refs_, each, 4), 2);
  EXPECT_NEAR(each[0].values.AngleLine, 45.0f, 1e-2);
  EXPECT_NEAR(each[1].values.AngleLine, 0.0f, 1e-2);
  EXPECT_TRUE(each[1].values.sameAngleLine) << "one hatch agrees with itself";
  const std::string first = each[0].reference, second = each[1].reference;
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_NE(first.find("12"), std::string::npos) << first;
  // With room for one entry the result is still 2, so a caller can tell from it that the array was
  // too small.
  EXPECT_EQ(igetselectedhatches(&doc_, &view_, refs_, each, 1), 2) << "counted past the room";
  EXPECT_EQ(std::string(gwork->messagecode, 6), kOk);
}

}  // namespace
