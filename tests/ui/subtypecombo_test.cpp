// The subtype combo: the named subtypes of both catalogues (the user's
// name first), numbers typed, unnamed numbers, and the range message.
#include <QComboBox>
#include <QLineEdit>

#include "ui/controls/subtypecombo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "defaults/catalogue/catalogtables.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace {

class Owner : public qb::desk::Window {
 public:
  Owner() {
    qb::desk::createparams p;
    p.style = qb::kStyleOverlapped | qb::kStyleVisible;
    p.rect = {0, 0, 400, 200};
    create(p);
  }
  // Destroying the window here, and not in the base destructor, keeps this override and told in
  // place for the messages that come with it.
  ~Owner() override { destroywindow(); }
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    // The combo tells its owner through this message, with its control id in wparam.
    if (message == qb::kMsgUser + 142) told.push_back(static_cast<int>(wparam));
    return Window::windowproc(message, wparam, lparam);
  }
  std::vector<int> told;
};

class SubtypeCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boxes are recorded and answered at once, so no test waits for a click. The hook holds this,
    // which is why TearDown takes it out before the fixture dies.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    QWidget* w = qb::desk::makecontrol("COMBOBOX", qb::kStyleChild | qb::kStyleVisible | qb::kComboDropDown, "",
                                       owner_.widget());
    ASSERT_TRUE(w != nullptr && combo_.attach(w, &owner_, 2462));
    auto* u = static_cast<CSubtypeItem*>(user_.CreateRow("Subtypes"));
    // Number 12 is named in both catalogues and 5 in the system one alone, which sets up the clash
    // of names the first test looks at.
    u->AddSubtype("SubtypeNum0", 12, "Mine");
    user_.Add(u);
    auto* s = static_cast<CSubtypeItem*>(system_.CreateRow("Subtypes"));
    s->AddSubtype("SubtypeNum0", 5, "Five");
    s->AddSubtype("SubtypeNum1", 12, "Twelve");
    system_.Add(s);
    combo_.Fill(&user_, &system_);
  }
  void TearDown() override { qb::desk::setmessageboxhook(nullptr); }
  // Members are destroyed in reverse order, so the combo goes before the owner window it is
  // attached to.
  Owner owner_;
  CSubtypeComboBox combo_;
  CSubtypeCatalog user_{nullptr, ""}, system_{nullptr, ""};
  std::vector<std::string> boxes_;
};

TEST_F(SubtypeCombo, ZeroAndTheNamedSubtypesTheUsersNameFirst) {
  // The list runs by number, not by catalogue: 0, 5, 12, with the second name for 12 dropped. The
  // number column is eight characters wide, so 5 is followed by seven blanks and 12 by six.
  ASSERT_EQ(combo_.getcount(), 3);
  EXPECT_EQ(combo_.getlbtext(0), "0  ");
  EXPECT_EQ(combo_.getlbtext(1), "5       Five");
  EXPECT_EQ(combo_.getlbtext(2), "12      Mine");
  EXPECT_EQ(combo_.NumberOf(2), 12);
}

TEST_F(SubtypeCombo, NumbersAreSelectedUnnamedOnesOnlyWhereAllowed) {
  EXPECT_TRUE(combo_.SelectNumber(12));
  EXPECT_EQ(combo_.CurrentNumber(), 12);
  // Unnamed and negative numbers bring the remembered choice back.
  EXPECT_FALSE(combo_.SelectNumber(7));
  EXPECT_FALSE(combo_.SelectNumber(-1));
  EXPECT_EQ(combo_.getcursel(), 2);
  combo_.SetAddUnnamed(true);
  EXPECT_TRUE(combo_.SelectNumber(7));
  EXPECT_EQ(combo_.getcount(), 4);
  EXPECT_EQ(combo_.CurrentNumber(), 7);
}

TEST_F(SubtypeCombo, ANumberAbove100IsRefusedWithTheRange) {
  combo_.setcursel(-1);
  combo_.settext("150");
  // Reading the number does not check it; the range is enforced on leaving the field.
  EXPECT_EQ(combo_.CurrentNumber(), 150);
  EXPECT_FALSE(combo_.OnKillFocus());
  auto* q = qobject_cast<QComboBox*>(combo_.widget());
  ASSERT_TRUE(q != nullptr && q->lineEdit() != nullptr);
  EXPECT_EQ(q->lineEdit()->selectedText().toStdString(), "150") << "the refused number is selected whole";
  EXPECT_EQ(q->maxVisibleItems(), 20);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("0"), std::string::npos);
  EXPECT_NE(boxes_[0].find("100"), std::string::npos);
  combo_.settext("5");
  EXPECT_TRUE(combo_.OnKillFocus());
  EXPECT_EQ(combo_.CurrentNumber(), 5);
}

TEST_F(SubtypeCombo, LeavingTheComboTakesTheTypedNumberAndTellsTheOwner) {
  combo_.SetAddUnnamed(true);
  combo_.setcursel(-1);
  combo_.settext("7");
  // Goes through the window procedure, as a real loss of focus would, to cover the report to the
  // owner too.
  combo_.sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_EQ(combo_.CurrentNumber(), 7);
  EXPECT_EQ(combo_.getcount(), 4) << "the unnamed number got its entry";
  EXPECT_EQ(owner_.told, std::vector<int>{2462});
  // A refused number tells nobody.
  combo_.setcursel(-1);
  combo_.settext("150");
  combo_.sendmessage(qb::kMsgKillFocus, 0, 0);
  EXPECT_EQ(owner_.told.size(), 1u);
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
