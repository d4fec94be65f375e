// The handle nearest a point of a picked item and its expression text.
#include <gtest/gtest.h>

#include <string>

#include "core/model/selitems.h"
#include "iface/handles.h"
#include "tests/core/cmds/cmdfixture.h"

namespace {

class IfaceHandles : public CmdTest {
 protected:
  bool nearest(int number, zcoord_tag p) {
    zselitemref* ref = makeselitemrefrange(&view_.workenv, number, number);
    const bool found = igetnearesthandlept(&doc_, &view_, ref, p, &at_, text_, sizeof text_);
    idelselitemlst_impl(&ref);
    return found;
  }
  zcoord_tag at_{};
  char text_[4200] = {};
};

TEST_F(IfaceHandles, EndsMidpointsCentresAndBoxes) {
  ASSERT_EQ(run("FROM 0,0 TO 10,0"), "      ");
  ASSERT_TRUE(nearest(100, {9, 1}));
  EXPECT_FLOAT_EQ(at_.x, 10.0f);
  EXPECT_EQ(std::string(text_), "END((:,1))");
  ASSERT_TRUE(nearest(100, {4.5f, 1}));
  EXPECT_FLOAT_EQ(at_.x, 5.0f);
  EXPECT_EQ(std::string(text_).rfind("MIDPT(", 0), 0u) << text_;
  // A group answers by the nine points of its box.
  ASSERT_EQ(run("FROM 0,10 TO 10,20"), "      ");
  ASSERT_EQ(run("FROM 10,20 TO 20,20"), "      ");
  ASSERT_EQ(run("GROUP 2..3 ITEMREF (50)"), "      ");
  ASSERT_TRUE(nearest(5000, {19, 11}));
  EXPECT_FLOAT_EQ(at_.x, 20.0f);
  EXPECT_FLOAT_EQ(at_.y, 10.0f);
  EXPECT_EQ(std::string(text_), "HANDLEPT((:,50),9)");
  // Nothing there: the point itself as a coordinate.
  EXPECT_FALSE(nearest(7000, {1.5f, 2}));
  EXPECT_FLOAT_EQ(at_.x, 1.5f);
  EXPECT_EQ(std::string(text_), "COORD(1.500,2.000)");
}

TEST(IfaceHandleTexts, TextsOfTheHandleIndices) {
  zenviron env{};
  char text[64];
  handletext(&env, 250, 0, text, sizeof text);
  EXPECT_STREQ(text, "");
  handletext(&env, 250, 27, text, sizeof text);
  EXPECT_STREQ(text, "");
  handletext(&env, 250, kFirstBoxHandle, text, 8);  // does not fit
  EXPECT_STREQ(text, "");
}

}  // namespace
