// The dimensions of a selection for the selection sheet: the values they
// share with a flag each, the radius and diameter modes and extension
// lines by state, the largest text size and the colour.
#include <gtest/gtest.h>

#include <string>

#include "core/model/environ.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/selectionrecords.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// Six blanks, the message code of a command that went through.
constexpr const char* kOk = "      ";

// Keeps a selection that grows through select until a test empties it, and reads back its
// dimension block.
class SelectedDimensions : public CmdTest {
 protected:
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  // A number is looked up in the section of the environment, so an item outside the working
  // section needs its own env; null stands for the view's working environment.
  void select(int number, const zenviron* env = nullptr) {
    appendselitemref(makeselitemref(env != nullptr ? env : &view_.workenv, number), &refs_);
  }
  // Returns only the dimension block and leaves the number of dimensions in count_, which is
  // therefore current only after a call.
  zseldimprops read() {
    zitemproperties props{};
    igetallproperties(&doc_, &view_, refs_, &props);
    count_ = props.dimcount;
    return props.dimension;
  }
  zselitemref* refs_ = nullptr;
  int count_ = 0;
};

TEST_F(SelectedDimensions, SharedValuesSizesAndStates) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,0) SIZE 3 SWIDTH 0.2 HEADTYPE 2"), kOk);   // 100
  ASSERT_EQ(run("DISTANCE (0,20) (30,20) SIZE 5 SWIDTH 0.2 HEADTYPE 2"), kOk);  // 200
  ASSERT_EQ(run("CENTER 80,80 RADIUS 12"), kOk);                                 // 300
  ASSERT_EQ(run("CENTER 140,80 RADIUS 12"), kOk);                                // 400
  ASSERT_EQ(run("RADIUS 3 RDSUFFIX 1"), kOk);                                    // 500
  ASSERT_EQ(run("RADIUS 4 RDSUFFIX 2"), kOk);                                    // 600
  ASSERT_EQ(run("FROM 0,50 TO 10,50"), kOk);                                     // 700

  // Two distance dimensions: what they share, the sizes they do not.
  select(100);
  select(200);
  zseldimprops d = read();
  EXPECT_EQ(count_, 2);
  // A value that is not shared clears its own flag alone: the sizes differ here while width, head
  // type, text and colour still agree.
  EXPECT_FALSE(d.sizeUniform) << "3 and 5";
  EXPECT_TRUE(d.widthUniform);
  EXPECT_NEAR(d.strokeWidth, 0.2f, 1e-4);
  EXPECT_TRUE(d.headTypeUniform);
  EXPECT_EQ(d.headType, 2);
  EXPECT_TRUE(d.textUniform);
  EXPECT_EQ(d.textLength, 0);
  EXPECT_TRUE(d.colourUniform);
  EXPECT_EQ(d.noOwnColour, 1);
  // The larger size counts even though the sizes are not uniform: max(3, 5) / 2 = 2.5.
  EXPECT_NEAR(d.halfMaxTextSize, 2.5f, 1e-4) << "half of the larger size";
  EXPECT_EQ(d.radiusModeState, 0) << "no radius dimension";
  EXPECT_EQ(d.diameterModeState, 0);
  EXPECT_NE(d.extLengthState, 0) << "distance dimensions draw extension lines";
  EXPECT_NE(d.extGapState, 0);

  // One alone agrees with itself.
  idelselitemlst_impl(&refs_);
  select(200);
  d = read();
  EXPECT_TRUE(d.sizeUniform);
  EXPECT_NEAR(d.size, 5.0f, 1e-4) << "millimetres in a metric design";
  EXPECT_NEAR(d.halfMaxTextSize, 2.5f, 1e-4);

  // Radius dimensions: a mode alike, then mixed; no extension lines; a
  // line among them changes nothing.
  idelselitemlst_impl(&refs_);
  select(500);
  select(700);
  d = read();
  EXPECT_EQ(count_, 1);
  // The state is 0 without a radius dimension, 1 when all of them have one mode and 2 when the
  // modes are mixed.
  EXPECT_EQ(d.radiusModeState, 1);
  EXPECT_EQ(d.radiusMode, 1);
  EXPECT_EQ(d.extLengthState, 0);
  EXPECT_EQ(d.extGapState, 0);
  // Added to 500 and 700, which stay selected: RDSUFFIX 1 and 2 now stand side by side.
  select(600);
  d = read();
  EXPECT_EQ(d.radiusModeState, 2);
  select(100);
  d = read();
  EXPECT_EQ(d.radiusModeState, 2) << "a distance dimension leaves the radius state";
  EXPECT_NE(d.extLengthState, 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), kOk);
}

TEST_F(SelectedDimensions, InchSizesInDocumentUnits) {
  // Set before the command, so that SIZE 0.125 is taken in inches.
  doc_.unitscale = 25.4f;
  ASSERT_EQ(run("DISTANCE (0,0) (1,0) SIZE 0.125"), kOk);
  select(100);
  const zseldimprops d = read();
  EXPECT_TRUE(d.sizeUniform);
  EXPECT_NEAR(d.size, 0.125f, 1e-4) << "inches";
  // Unlike size, this value is not in document units: 0.125 / 2 * 25.4 = 1.5875.
  EXPECT_NEAR(d.halfMaxTextSize, 0.0625f * 25.4f, 1e-3) << "millimetres";
}

TEST_F(SelectedDimensions, NoneSelected) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), kOk);
  select(100);
  const zseldimprops d = read();
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(d.extLengthState, 0);
  EXPECT_EQ(d.halfMaxTextSize, 0.0f);
}

TEST_F(SelectedDimensions, AColourGroupGivesTheDimensionItsColour) {
  ASSERT_EQ(run("DISTANCE (0,0) (30,0)"), kOk);  // 100
  // The text is drawn only for its CMYK colour, which brings a colour group into the section tree
  // for the dimension copy to go into.
  ASSERT_EQ(run("TEXT 'A' POSITION 1,2 CMYK 0,100,100,0"), kOk);  // 200
  zitemtree* group = nullptr;
  foreachsectionentry(doc_.rootsection, [&](zitemtree* at) {
    // Colour groups are told by a class code above 1000. An entry may have no header, hence the
    // null test before the code is read.
    if (at->header != nullptr && at->header->classcode > 1000) group = at;
  });
  ASSERT_NE(group, nullptr) << "the coloured text stands in a colour group";
  // A copy of the dimension placed in that group.
  zitem* copy = icopyitem_impl(item(100));
  ashdr(copy)->itemnum = 500;
  additemnode(&doc_, copy, group, nullptr);
  zenviron env{};
  initenviron(&doc_, group, &env);
  // Item 500 lies in the group, so the reference is made with the group's environment.
  select(500, &env);
  zseldimprops d = read();
  ASSERT_EQ(count_, 1);
  EXPECT_EQ(d.noOwnColour, 0);
  // Indexes 1 and 2 are the second and third numbers of CMYK 0,100,100,0.
  EXPECT_EQ(d.cmyk[1], 100);
  EXPECT_EQ(d.cmyk[2], 100);
  select(100);
  d = read();
  EXPECT_EQ(count_, 2);
  EXPECT_FALSE(d.colourUniform) << "one coloured, one not";
}

}  // namespace
