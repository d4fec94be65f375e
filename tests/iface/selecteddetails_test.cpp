// The detail windows of a selection: their scale, shape, border and label
// with the flags of what they share, the first one's geometry and the
// reference that names it alone.
#include <gtest/gtest.h>

#include <string>

#include "core/model/selitems.h"
#include "core/model/view.h"
#include "iface/selectionrecords.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

// What run returns when a command reports no error: six blanks, compared below with the first six
// characters of gwork->messagecode too.
constexpr const char* kOk = "      ";

// Starts each test with one line in the drawing and an empty selection, which select fills and
// read turns into a property record.
class SelectedDetails : public CmdTest {
 protected:
  void SetUp() override {
    CmdTest::SetUp();
    ASSERT_EQ(run("FROM -20,5 TO 30,5"), kOk);
  }
  // The tests append to refs_ again after this same call, so they rely on it leaving the list head
  // empty.
  void TearDown() override {
    idelselitemlst_impl(&refs_);
    CmdTest::TearDown();
  }
  // Adds to the selection without clearing it, so repeated calls select several items.
  void select(int number) { appendselitemref(makeselitemref(&view_.workenv, number), &refs_); }
  zitemproperties read() {
    zitemproperties p{};
    igetallproperties(&doc_, &view_, refs_, &p);
    return p;
  }
  zselitemref* refs_ = nullptr;
};

TEST_F(SelectedDetails, OneDetailGivesItsValuesAndItsReference) {
  ASSERT_EQ(run("DETAIL WINDOW 0,0,10,5 POSITION 30,5 SCALE 2 SHAPE 4 OPTIONAL 1 TEXT 'A' SIZE 3 ITEMREF (50)"),
            kOk);
  // Item numbers are the written reference times 100, so ITEMREF (50) is item 5000.
  select(5000);
  const zitemproperties p = read();
  ASSERT_EQ(p.detailcount, 1);
  EXPECT_EQ(p.count, 0) << "the detail is no plain item";
  const zseldetailprops& d = p.detail;
  // The word is 1 for a single detail, 2 for several and 0 when there is none.
  EXPECT_EQ(d.word, 1);
  EXPECT_NEAR(d.scale, 2.0f, 1e-3f);
  EXPECT_EQ(d.shape, 4);
  EXPECT_EQ(d.bordertype, 1);
  EXPECT_EQ(d.showborder, 1);
  EXPECT_EQ(d.usetext, 1);
  // A single detail agrees with itself, so all five flags are set.
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(d.same[k]) << k;
  // The two clip points are the opposite corners given by WINDOW 0,0,10,5.
  EXPECT_NEAR(d.clip1.x, 0.0f, 1e-3f);
  EXPECT_NEAR(d.clip1.y, 0.0f, 1e-3f);
  EXPECT_NEAR(d.clip2.x, 10.0f, 1e-3f);
  EXPECT_NEAR(d.clip2.y, 5.0f, 1e-3f);
  EXPECT_NEAR(d.position.x, 30.0f, 1e-3f);
  EXPECT_NEAR(d.position.y, 5.0f, 1e-3f);
  EXPECT_NE(std::string(d.reference).find("50"), std::string::npos) << d.reference;
  EXPECT_EQ(std::string(gwork->messagecode, 6), kOk);
}

TEST_F(SelectedDetails, SeveralDetailsFlagWhatDiffers) {
  // Shape and border codes read back as given: option 2 hides the border.
  struct Case {
    const char* shape;
    int option, wantshape, wanttype, wantshown;
  };
  // The low bit of the option gives the border type and the next bit hides the border: 3 = 2 + 1
  // reads back as type 1, not shown.
  const Case cases[] = {{"1", 0, 1, 0, 1}, {"2", 3, 2, 1, 0}, {"3", 2, 3, 0, 0}};
  int number = 50;
  for (const Case& c : cases) {
    ASSERT_EQ(run("DETAIL WINDOW 0,0,10,5 POSITION 100,100 SCALE 2 SHAPE " + std::string(c.shape) + " OPTIONAL " +
                  std::to_string(c.option) + " ITEMREF (" + std::to_string(number) + ")"),
              kOk);
    // Emptied in each round so that the new detail is read alone; otherwise detailcount would grow
    // to 2 and 3.
    idelselitemlst_impl(&refs_);
    select(number * 100);
    const zitemproperties p = read();
    ASSERT_EQ(p.detailcount, 1) << c.shape;
    EXPECT_EQ(p.detail.shape, c.wantshape);
    EXPECT_EQ(p.detail.bordertype, c.wanttype) << c.shape;
    EXPECT_EQ(p.detail.showborder, c.wantshown) << c.shape;
    EXPECT_EQ(p.detail.usetext, 0);
    EXPECT_EQ(std::string(gwork->messagecode, 6), kOk) << c.shape;
    ++number;
  }
  idelselitemlst_impl(&refs_);
  select(5000);
  select(5100);
  select(5200);
  const zitemproperties p = read();
  EXPECT_EQ(p.detailcount, 3);
  EXPECT_EQ(p.detail.word, 2) << "several details";
  EXPECT_TRUE(p.detail.same[0]) << "one scale";
  EXPECT_FALSE(p.detail.same[1]) << "shapes differ";
  // The border differs in both respects: the types are 0, 1, 0 and the shown states 1, 0, 0.
  EXPECT_FALSE(p.detail.same[2]);
  EXPECT_FALSE(p.detail.same[4]);
  EXPECT_TRUE(p.detail.same[3]) << "none is labelled";
  EXPECT_EQ(p.detail.shape, 1) << "the first one's values";
  EXPECT_NE(std::string(p.detail.reference).find("50"), std::string::npos) << p.detail.reference;
  EXPECT_EQ(std::string(gwork->messagecode, 6), kOk);
}

TEST_F(SelectedDetails, LinesAloneCarryNoDetailBlock) {
  // The range ends just below 5000, the lowest number the other tests give a detail, and takes in
  // the line drawn in SetUp.
  appendselitemref(makeselitemrefrange(&view_.workenv, 1, 4999), &refs_);
  const zitemproperties p = read();
  EXPECT_EQ(p.detailcount, 0);
  EXPECT_EQ(p.detail.word, 0);
  EXPECT_EQ(p.count, 1);
}

}  // namespace
