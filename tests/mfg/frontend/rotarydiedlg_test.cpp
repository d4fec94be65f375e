// The rotary die dialog: its fields, the fields that follow the rotary
// box, and what OK writes and runs.
#include <gtest/gtest.h>

#include "frontendfixture.h"
#include "mfg/frontend/rotarydiedlg.h"
#include "ui/controls/valueedit.h"

namespace {

constexpr uint32_t kDiameter = 5143, kWood = 5144, kShrink = 5145, kStretch = 5146, kRotary = 5453;

class RotaryDie : public MfgFrontendTest {
 protected:
  void SetUp() override {
    MfgFrontendTest::SetUp();
    // The macro does nothing but set MAC.CHASE to 1, and the variable starts at 0, so its value
    // after the dialog tells whether OK ran the macro.
    macro("MFGCHASEREG", "SET MAC.CHASE = 1\n");
    put("MAC.CHASE", 0);
  }
  // Null when the control is missing or is of another class, so callers test the result before
  // they use it.
  static CValueEdit* edit(qb::desk::Dialog& d, uint32_t id) { return dynamic_cast<CValueEdit*>(d.getdlgitem(id)); }
  static bool enabled(qb::desk::Dialog& d, uint32_t id) { return d.getdlgitem(id)->isenabled(); }
};

TEST_F(RotaryDie, AFreshInchLayoutOpensWithTheDefaultsAndWritesThemAllOnOk) {
  // With 25.4 as the unit scale the wood field opens at 0.625. The rotary test leaves the
  // fixture's scale alone and expects the same default as 0.625 * 25.4 = 15.875.
  z->unitscale = 25.4f;
  // The handler runs inside EditRotaryDie, so it has to be set before that call.
  onmodal = [&](qb::desk::Dialog& d) {
    for (auto [id, want] : {std::pair<uint32_t, float>{kDiameter, 0}, {kWood, 0.625f}, {kShrink, 1}, {kStretch, 1}}) {
      CValueEdit* e = edit(d, id);
      if (e == nullptr) {
        ADD_FAILURE() << id << " is no value edit";
        continue;
      }
      EXPECT_FLOAT_EQ(e->StoredValue(), want) << id;
      EXPECT_NE(e->GetButtonWnd(), nullptr) << id << " has its keypad button";
    }
    EXPECT_FALSE(checked(d, kRotary));
    for (uint32_t id : {kDiameter, kShrink, kStretch, 5454u, 5455u, 5456u, 5457u}) EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, kWood));
    if (CValueEdit* e = edit(d, kShrink); e != nullptr && e->GetButtonWnd() != nullptr) {
      EXPECT_FALSE(e->GetButtonWnd()->KeypadButton().isenabled()) << "the keypad follows its edit";
    }
    // The box brings the rotary fields back.
    click(d, kRotary);
    EXPECT_TRUE(enabled(d, kShrink));
    // The box is cleared again before OK, so what is written below is a flat die: DPRS.RDB is 0
    // and the macro is not run.
    d.checkdlgbutton(kRotary, qb::kUnchecked);
    d.onok();
    return d.result();
  };
  EditRotaryDie(&view);
  EXPECT_EQ(dialogsrun, 1);
  EXPECT_FLOAT_EQ(real("DPRS.RDB"), 0);
  EXPECT_FLOAT_EQ(real("DPRS.WOODH"), 0.625f);
  EXPECT_FLOAT_EQ(real("DPRS.CLND"), 0);
  EXPECT_FLOAT_EQ(real("DPRS.DESLEV"), 1);
  EXPECT_FLOAT_EQ(real("DPRS.CLNLEV"), 1);
  EXPECT_FLOAT_EQ(real("MAC.CHASE"), 0) << "a flat die registers no chase";
}

TEST_F(RotaryDie, ARotaryDieRunsTheMacroWithBothFactorsAndOpensWithThemAgain) {
  onmodal = [&](qb::desk::Dialog& d) {
    click(d, kRotary);
    // The two factors differ, so a swap of shrink and stretch would show in the macro's arguments
    // and in the stored variables. The wood text has unclosed brackets and gives no value.
    for (auto [id, text] : {std::pair<uint32_t, const char*>{kShrink, "0.998"}, {kStretch, "1.002"},
                            {kDiameter, "300"}, {kWood, "(("}}) {
      if (CValueEdit* e = edit(d, id)) e->SetText(text);
    }
    d.onok();
    return d.result();
  };
  EditRotaryDie(&view);
  // Shrink comes before stretch, each with six decimals: 0.998 is passed as 0.998000.
  EXPECT_TRUE(view.ran("EXE MFGCHASEREG WITH 4 ' ' 0.998000 1.002000 FILE MFG"));
  EXPECT_FLOAT_EQ(real("MAC.CHASE"), 1);
  EXPECT_FLOAT_EQ(real("DPRS.RDB"), 1);
  EXPECT_FLOAT_EQ(real("DPRS.DESLEV"), 0.998f);
  EXPECT_FLOAT_EQ(real("DPRS.CLNLEV"), 1.002f);
  EXPECT_FLOAT_EQ(real("DPRS.CLND"), 300);
  EXPECT_FLOAT_EQ(real("DPRS.WOODH"), 0.625f * 25.4f) << "a text that does not evaluate falls back";

  // Opened again, each factor is back in its own field, and the rotary
  // fields are live.
  onmodal = [&](qb::desk::Dialog& d) {
    EXPECT_TRUE(checked(d, kRotary));
    EXPECT_TRUE(enabled(d, kStretch));
    if (CValueEdit* e = edit(d, kShrink)) {
      EXPECT_FLOAT_EQ(e->StoredValue(), 0.998f);
    }
    if (CValueEdit* e = edit(d, kStretch)) {
      EXPECT_FLOAT_EQ(e->StoredValue(), 1.002f);
    }
    d.onok();
    return d.result();
  };
  EditRotaryDie(&view);
  // An OK with no field touched must write back the factors it was opened with.
  EXPECT_FLOAT_EQ(real("DPRS.DESLEV"), 0.998f);
  EXPECT_FLOAT_EQ(real("DPRS.CLNLEV"), 1.002f);
}

}  // namespace
