// The hatch control's rule-type list: its fixed entries, rule types given
// by code or by name, and what reading gives back.
#include "ui/controls/linetypecombo.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  ~Owner() override { destroywindow(); }
};

class HatchRuleTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDownList, "",
                                       owner_.widget());
    ASSERT_TRUE(w != nullptr && combo_.attach(w, &owner_, 2460));
    FillHatchRuleTypes(&combo_, nullptr, nullptr);
  }
  Owner owner_;
  CLineTypeComboBox combo_;
};

TEST_F(HatchRuleTypes, TheListHoldsTheEightCodesThenOther) {
  ASSERT_EQ(combo_.getcount(), 9);
  const int codes[] = {211, 7, 84, 0, 207, 208, 209, 210};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(combo_.CodeAt(i), codes[i]) << i;
    EXPECT_FALSE(combo_.getlbtext(i).empty()) << i;
  }
  EXPECT_EQ(combo_.getlbtext(8), std::string(qb::res::string(24038)));
  EXPECT_EQ(combo_.CodeAt(8), CLineTypeComboBox::kNoCode);
}

TEST_F(HatchRuleTypes, CodesAndNamesAreShownAndReadBack) {
  struct Case {
    const char* shown;
    const char* read;
  };
  for (const Case& c : {Case{"84", "84"}, Case{"", "0"}, Case{"0", "0"}, Case{"211", "211"}}) {
    SetHatchRuleType(&combo_, c.shown, 2);
    EXPECT_EQ(GetHatchRuleType(&combo_), c.read) << c.shown;
  }
  // A code the list does not offer leaves it without a selection.
  SetHatchRuleType(&combo_, "33", 2);
  EXPECT_EQ(GetHatchRuleType(&combo_), "");
  // A name is added just before "其它...", once.
  SetHatchRuleType(&combo_, "Perf Mine", 2);
  SetHatchRuleType(&combo_, "84", 2);
  SetHatchRuleType(&combo_, "Perf Mine", 2);
  ASSERT_EQ(combo_.getcount(), 10);
  EXPECT_EQ(combo_.getlbtext(8), "Perf Mine");
  EXPECT_EQ(combo_.getlbtext(9), std::string(qb::res::string(24038)));
  EXPECT_EQ(combo_.getcursel(), 8);
  EXPECT_EQ(GetHatchRuleType(&combo_), "Perf Mine");
  EXPECT_EQ(combo_.CodeAt(9), CLineTypeComboBox::kNoCode);
}

}  // namespace
