// The real number edit: sums, fractions and inch sixteenths.
#include "ui/controls/realedit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/window.h"

namespace {

using qb::ui::CRealEdit;
using qb::ui::NearlyEqual;
using qb::ui::ParseRealText;

// Tests number entry at two levels. ParseRealText is tried alone on good and damaged texts, then a
// CRealEdit in a real window shows how a parsed text is scaled, compared with the old value and
// written back. Leaving the field goes through the same reading, with a warning when the text is
// bad.
TEST(RealEdit, TextsGiveTheirValues) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1/2+1/4", 0.75}, {"2-1/2", 1.5},   {"10-2-3", 5},  {"3`8", 3.5},      {"`4", 0.25},
      {"-3`4", -2.75},   {"2/3/4", 2.0 / (3.0 / 4.0)},     {"1e+5", 6},       {"12.5", 12.5},
      {"abc", 0},        {"7mm", 7},       {"", 0},         {"-", 0},         {"1.5e2", 150}, {"1e-5", -4},  // splits at the "-" too
  };
  // A backquote adds sixteenths: "3`8" is 3 + 8/16 = 3.5, and "-3`4" is -3 + 4/16 = -2.75.
  // Division groups from the right, so "2/3/4" is 2/(3/4). A sign splits even after an "e": "1e+5"
  // is 1 + 5 = 6.
  for (const auto& c : cases) {
    // No case expects -99, so texts worth 0, such as "abc", are shown to write their result.
    double v = -99;
    EXPECT_TRUE(ParseRealText(c.text, v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
}

TEST(RealEdit, DamagedTextsFailAndLeaveTheValue) {
  const std::string cases[] = {"1/0", "/2", "(1+2)", "2*3", "[1]", "1&2", "{", "a|b", "1/0.0001",
                               "3/`", "1/-0", "inf", "1e999", "nan", std::string(300, '1'),
                               std::string("1+") + std::string(1000, '/')};
  for (const std::string& t : cases) {
    // A refused text must leave the caller's number alone, so 42 has to survive each case, tiny
    // divisors and overlong texts included.
    double v = 42;
    EXPECT_FALSE(ParseRealText(t, v)) << t.substr(0, 20);
    EXPECT_EQ(v, 42) << t.substr(0, 20);
  }
  // Long but legal texts within the bound still parse, however they nest.
  std::string sum = "1";
  // One "1" and a hundred "+1" make 201 characters and the sum 101.
  for (int i = 0; i < 100; ++i) sum += "+1";
  double v = 0;
  EXPECT_TRUE(ParseRealText(sum, v));
  EXPECT_DOUBLE_EQ(v, 101);
}

TEST(RealEdit, NearlyEqualScalesWithTheMagnitude) {
  // At 0 the allowed gap lies between 0.0005 and 0.0007, wider than the one at 5.
  EXPECT_TRUE(NearlyEqual(0.0f, 0.0005f));
  EXPECT_FALSE(NearlyEqual(0.0f, 0.0007f));
  EXPECT_TRUE(NearlyEqual(5.0f, 5.00005f));    // t = 0: below 6e-5
  EXPECT_FALSE(NearlyEqual(5.0f, 5.0001f));
  EXPECT_TRUE(NearlyEqual(500.0f, 500.005f));  // t = 2: below 6e-3
  EXPECT_FALSE(NearlyEqual(500.0f, 500.01f));
}

TEST(RealEdit, ReadingShowsScaledValuesAndWarnsOnBadText) {
  qb::desk::Window owner;
  qb::desk::createparams p;
  p.style = qb::kStyleOverlapped;
  p.rect = {0, 0, 300, 100};
  ASSERT_TRUE(owner.create(p));
  CRealEdit e;
  ASSERT_TRUE(e.Create({10, 10, 200, 30}, &owner, 100));
  e.m_decimals = 3;
  e.ShowValue();
  EXPECT_EQ(e.text(), "") << "blank until a value comes";
  e.m_unscaled = 0;
  e.m_scale = 25.4;
  e.settext("1`8");
  EXPECT_TRUE(e.ReadValue());
  // The text means 1 + 8/16 = 1.5; m_value holds it times m_scale, 38.1, while the field shows the
  // unscaled 1.500.
  EXPECT_DOUBLE_EQ(e.m_value, 1.5 * 25.4);
  EXPECT_EQ(e.m_changed, 1);
  EXPECT_EQ(e.m_blank, 0);
  EXPECT_EQ(e.text(), "1.500");

  e.m_changed = 0;
  // 1.50001 scales to 38.100254, only 0.000254 away from 38.1, so it does not count as a change.
  e.settext("1.50001");
  EXPECT_TRUE(e.ReadValue());
  EXPECT_EQ(e.m_changed, 0) << "within the tolerance";
  // An emptied field keeps the value and shows it again.
  e.settext("");
  EXPECT_TRUE(e.ReadValue());
  EXPECT_EQ(e.text(), "1.500");

  std::vector<std::string> boxes;
  qb::desk::setmessageboxhook([&boxes](const qb::desk::messageboxcall& c) {
    boxes.push_back(c.text);
    return qb::kAnswerOk;
  });
  const double before = e.m_value;
  for (const char* bad : {"1/0", "/2", "(1+2)"}) {
    e.settext(bad);
    e.sendmessage(qb::kMsgKillFocus, 0, 0);
  }
  // The first hook holds a reference to boxes, so it has to be replaced before that vector goes
  // out of scope. From here on a box is a failure.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "警告: i残留的实际价值被忽视");
  EXPECT_EQ(e.m_value, before);
  EXPECT_EQ(e.text(), "1.500") << "the old value comes back";
  // A good text on leaving the field is taken without a word.
  e.settext("2");
  e.sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_DOUBLE_EQ(e.m_value, 2 * 25.4);
  // The edit is a child of the owner window, so it is destroyed first.
  e.destroywindow();
  owner.destroywindow();
}

}  // namespace
