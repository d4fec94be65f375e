// The build-up derived for a design that names a flute but has none.
#include "core/fold/boardsection.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/fold/foldscene.h"

namespace {

zfolddesign board(const char* flute, float caliper) {
  zfolddesign d;
  std::strncpy(d.flutecode, flute, sizeof d.flutecode - 1);
  d.reals3[1] = caliper;
  return d;
}

TEST(BoardSection, SingleWallDefaults) {
  zfolddesign d = board("B", 4.0f);
  boardbuilddefaults(&d);
  ASSERT_EQ(d.board.nmediums, 1);
  ASSERT_EQ(d.board.nliners, 2);
  EXPECT_FLOAT_EQ(d.board.flutes[0].height, 4.0f);
  EXPECT_FLOAT_EQ(d.board.flutes[0].pitch, 10.0f);
  EXPECT_NEAR(d.board.liners[0].caliper, 0.3083f, 5e-5f);
  EXPECT_NEAR(d.board.liners[1].caliper, 0.3083f, 5e-5f);
  EXPECT_NEAR(d.board.mediums[0].caliper, 0.2409f, 5e-5f);
  EXPECT_FLOAT_EQ(d.sectwidth, 10.0f);
  // Now present: a second call changes nothing.
  d.board.flutes[0].pitch = 7.0f;
  boardbuilddefaults(&d);
  EXPECT_FLOAT_EQ(d.board.flutes[0].pitch, 7.0f);
}

TEST(BoardSection, DoubleWallAndNoFlute) {
  zfolddesign d = board("BC", 7.0f);
  boardbuilddefaults(&d);
  ASSERT_EQ(d.board.nmediums, 2);
  EXPECT_EQ(d.board.nliners, 3);
  EXPECT_FLOAT_EQ(d.board.flutes[0].height, 0.4f * 7.0f);
  EXPECT_FLOAT_EQ(d.board.flutes[1].height, 0.6f * 7.0f);
  EXPECT_FLOAT_EQ(d.sectwidth, 3.0f * 2.5f * 0.4f * 7.0f);
  EXPECT_NEAR(d.board.liners[0].caliper, 7.0f * 0.37f / 5.0f / 1.6f, 1e-6f);

  zfolddesign none = board("", 4.0f);
  boardbuilddefaults(&none);
  EXPECT_EQ(none.board.nmediums, 0);
  EXPECT_EQ(none.board.nliners, 0);

  // A present build-up with a missing medium caliper is drawn as 0.2, kept.
  zfolddesign given = board("B", 4.0f);
  given.board.nliners = 2;
  given.board.nmediums = 1;
  given.sectwidth = 10.0f;
  given.board.liners[0].caliper = given.board.liners[1].caliper = 0.3f;
  given.board.flutes[0] = {"", 3.0f, 8.0f};
  boardbuilddefaults(&given);
  fillmissingcalipers(&given);
  EXPECT_FLOAT_EQ(given.board.mediums[0].caliper, 0.2f);
  EXPECT_FLOAT_EQ(given.board.liners[0].caliper, 0.3f);
  EXPECT_FLOAT_EQ(given.board.flutes[0].pitch, 8.0f);
}

}  // namespace
