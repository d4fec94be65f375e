// The units dialog keeps each unit's own format while switching; the snap
// dialog shows lengths in the view's unit, stores millimetres, refuses a
// value that does not evaluate, and leaves alignment alone in 3D.
#include "ui/dialogs/optiondialogs.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/common/util/formatting.h"

namespace {

// Runs a dialog from inside a constructor, with a script in place of its modal loop, and keeps the
// dialog's result and the texts of message boxes raised meanwhile. The tests work the controls by
// number within the script, then check the dialog's members and its stored settings group. Since
// the script runs before the constructor returns, the finished object can be read only afterwards.
struct Running {
  Running(qb::desk::Dialog& d, std::function<void()> script) {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setmodalhook([&](qb::desk::Dialog& m) {
      // Another dialog opened by the script is cancelled at once, so the script does not run a
      // second time for it.
      if (&m != &d) return static_cast<int>(qb::kAnswerCancel);
      script();
      // A script may leave the dialog open, for example after a refused OK; cancelling ends it and
      // sets the result.
      if (!d.ended()) d.oncancel();
      return d.result();
    });
    result = d.domodal(nullptr);
    qb::desk::setmodalhook(nullptr);
    // The earlier hook captured this and must not outlive the object. Its replacement makes a
    // stray box in later code a test failure.
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
      ADD_FAILURE() << "unexpected message box: " << c.text;
      return qb::kAnswerOk;
    });
  }
  int result = 0;
  std::vector<std::string> boxes;
};

// Unchecks first, so an id given in both lists ends up checked.
void choose(qb::desk::Dialog& d, std::initializer_list<uint32_t> on, std::initializer_list<uint32_t> off) {
  for (uint32_t id : off) d.checkdlgbutton(id, qb::kUnchecked);
  for (uint32_t id : on) d.checkdlgbutton(id, qb::kChecked);
}

TEST(UnitsDialog, EachUnitKeepsItsOwnFormat) {
  CKMApp app;
  COptUnitFormDlg d;
  Running r(d, [&] {
    d.SwitchUnit(1);
    // Millimetres: two places, decimal with zeros.
    choose(d, {1078, 2642, 2456}, {1076, 1077, 2643, 2644});
    d.SwitchUnit(0);
    // Inches: one place, fraction, no zeros.
    choose(d, {1077, 2643}, {1076, 1078, 2642, 2644, 2456});
    d.SwitchUnit(1);
    EXPECT_EQ(d.places, 2);
    EXPECT_EQ(d.format, 0);
    EXPECT_TRUE(d.zeros);
    d.SwitchUnit(0);
    EXPECT_EQ(d.places, 1);
    EXPECT_EQ(d.format, 1);
    EXPECT_FALSE(d.zeros);
    d.onok();
  });
  EXPECT_EQ(r.result, qb::kAnswerOk);
  // OK came while inches were active, so the members describe inches, yet the millimetre settings
  // were stored as well.
  EXPECT_FLOAT_EQ(d.unitfactor, 25.4f);
  EXPECT_EQ(d.decimalplaces, 1);
  EXPECT_EQ(d.formatcode, 'F');
  EXPECT_FLOAT_EQ(d.Group().GetFloat("Units"), 25.4f);
  EXPECT_EQ(d.Group().GetInt("DecimalPlacesMM"), 2);
  EXPECT_TRUE(d.Group().GetBool("UseTrailingZerosMM"));
}

TEST(UnitsDialog, TheBaseListChoosesItsFractionAndASmallFractionShowsAsFraction) {
  CKMApp app;
  COptUnitFormDlg d;
  Running r(d, [&] {
    d.SwitchUnit(0);
    // Written while inches are active, so the switch back to millimetres has to load it.
    d.Group().SetNumber("FractionsMM", 2);
    d.SwitchUnit(1);
    EXPECT_EQ(d.format, 1) << "no control chooses the small fraction";
    // The notification code goes in the upper 16 bits and the control id, 2460, in the lower.
    d.sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | 2460, 0);
    EXPECT_EQ(d.isdlgbuttonchecked(2644), qb::kChecked);
    d.onok();
  });
  EXPECT_EQ(d.formatcode, '`');
}

TEST(SnapDialog, LengthsInTheViewsUnitStoredInMillimetres) {
  CKMApp app;
  {
    CSnapOptsDlg d(1.0f, false);
    Running r(d, [&] {
      // The factory lengths, in the application's own number format.
      EXPECT_EQ(d.getdlgitemtext(1046), FormatLengthForUnits(2.0f, -1));
      EXPECT_EQ(d.getdlgitemtext(1047), FormatLengthForUnits(1.0f, -1));
      EXPECT_EQ(d.getdlgitemtext(1049), FormatLengthForUnits(5.0f, -1));
      EXPECT_EQ(d.getdlgitemtext(1222), "毫米");
      d.onok();
    });
    EXPECT_EQ(r.result, qb::kAnswerOk);
  }
  CSnapOptsDlg d(25.4f, false);
  Running r(d, [&] {
    EXPECT_EQ(d.getdlgitemtext(1222), "英寸");
    EXPECT_EQ(d.getdlgitemtext(1046), FormatLengthForUnits(0.0625f, -1));
    d.setdlgitemtext(1046, "1/8");
    d.onok();
  });
  EXPECT_EQ(r.result, qb::kAnswerOk);
  // 1/8 inch is 0.125 * 25.4 = 3.175 mm.
  EXPECT_NEAR(d.Group().GetFloat("LengthMainInch"), 3.175f, 1e-5f);
}

TEST(SnapDialog, ABadValueIsRefusedAnd3DLeavesAlignmentAlone) {
  CKMApp app;
  {
    CSnapOptsDlg d(1.0f, false);
    Running r(d, [&] {
      d.setdlgitemtext(1049, "five");
      d.onok();
      EXPECT_FALSE(d.ended());
    });
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_EQ(r.boxes[0], "请输入数量");
    // The box came once, the dialog stayed open, and Running then cancelled it.
    EXPECT_EQ(r.result, qb::kAnswerCancel);
  }
  CSnapOptsDlg d(1.0f, true);
  const bool before = d.Group().GetBool("AutoHorizVert");
  Running r(d, [&] {
    EXPECT_FALSE(d.getdlgitem(6180)->isenabled());
    // isVisibleTo asks whether the widget would show if the dialog did, so it works without the
    // dialog on screen.
    EXPECT_TRUE(d.getdlgitem(2456)->widget()->isVisibleTo(d.widget()));
    EXPECT_FALSE(d.getdlgitem(1055)->widget()->isVisibleTo(d.widget()));
    // Sets the opposite of the stored value, so a dialog that saved this box in 3D would change
    // the setting and fail the check.
    d.checkdlgbutton(6180, before ? qb::kUnchecked : qb::kChecked);
    d.onok();
  });
  EXPECT_EQ(d.Group().GetBool("AutoHorizVert"), before);
}

}  // namespace
