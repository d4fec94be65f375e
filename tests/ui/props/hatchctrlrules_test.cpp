// What the hatch property control shows and enables for its values.
#include "ui/props/hatchctrlrules.h"

#include <gtest/gtest.h>

namespace {

// Computes show and enable states from a plain HatchCtrlState, with no window involved.
// HatchCtrlVisibility tells by control id what is shown, HatchCtrlEnabling what may be operated.
// Each test starts from a default state and sets only the fields it is about, so the defaults are
// checked along with the rules. A field of -1 stands for selected hatches that disagree.
TEST(HatchCtrlRules, LineKindPatternAndBackgroundPickTheirControls) {
  HatchCtrlState s;
  auto v = HatchCtrlVisibility(s);
  EXPECT_TRUE(v[2460] && v[2461] && v[2462]) << "rule line controls";
  EXPECT_FALSE(v[2436] || v[1004] || v[2428] || v[6131]) << "stroke controls";
  EXPECT_TRUE(v[2437] && v[7041]);
  EXPECT_FALSE(v[2441] || v[2442] || v[1006]);
  EXPECT_FALSE(v[1005] || v[7042] || v[7082] || v[1695]);

  s.linekind = 1;
  s.pattern = 1;
  s.background = 1;
  v = HatchCtrlVisibility(s);
  EXPECT_FALSE(v[2460] || v[2461] || v[2462]);
  EXPECT_TRUE(v[2436] && v[1004] && v[2433] && v[6131]);
  EXPECT_FALSE(v[2437] || v[7041]);
  EXPECT_TRUE(v[2441] && v[2442] && v[1006]);
  EXPECT_TRUE(v[1005] && v[7042]);

  // Hatches that differ in line kind show neither group.
  s.linekind = -1;
  v = HatchCtrlVisibility(s);
  EXPECT_FALSE(v[2460] || v[2461] || v[2436] || v[1004] || v[2428]);
}

TEST(HatchCtrlRules, CatalogueAndMixedSelections) {
  const struct {
    int custom;
    bool choice;
    bool tree, name, mixed;
  } cases[] = {
      {0, true, true, false, false},    // catalogue entry: the tree alone
      {0, false, false, true, false},   // no catalogue offered: the values
      {1, true, false, true, false},    // custom values
      {-1, true, false, false, true},   // catalogue and custom mixed
  };
  for (const auto& c : cases) {
    // A fresh state for each case, so no field set for one row leaks into the next.
    HatchCtrlState s;
    s.custom = c.custom;
    s.catalogchoice = c.choice;
    auto v = HatchCtrlVisibility(s);
    EXPECT_EQ(v[1695], c.tree) << c.custom << c.choice;
    EXPECT_EQ(v[2440], c.name) << c.custom << c.choice;
    EXPECT_EQ(v[7082], c.mixed) << c.custom << c.choice;
    // Only the last row gets here: the mixed notice replaces the values too, so even the width
    // edit 2437 is hidden.
    if (c.custom < 0) {
      EXPECT_FALSE(v[2437] || v[2460] || v[1005]);
    }
  }
}

TEST(HatchCtrlRules, TheLastPartDrawnStaysOn) {
  HatchCtrlState s;
  s.outline = true;
  s.fill = false;
  s.background = 0;
  auto e = HatchCtrlEnabling(s);
  EXPECT_FALSE(e[2457]) << "the outline is all that is left";
  EXPECT_TRUE(e[2458]);
  EXPECT_FALSE(e[2438] || e[2456] || e[2439]) << "no hatch lines, no angles";

  s.outline = false;
  s.fill = false;
  s.background = 1;
  e = HatchCtrlEnabling(s);
  EXPECT_FALSE(e[7151] || e[1045]);
  // Both other switches stay free, since turning either on adds a part and removes none.
  EXPECT_TRUE(e[2457] && e[2458]);

  s = HatchCtrlState();
  s.cross = true;
  e = HatchCtrlEnabling(s);
  EXPECT_TRUE(e[2457] && e[2458] && e[2438] && e[2439]);
  // The same state with only custom changed, so the catalogue view alone accounts for the disabled
  // angles.
  s.custom = 0;
  e = HatchCtrlEnabling(s);
  EXPECT_FALSE(e[2438] || e[2439]) << "the catalogue view edits no angles";
}

}  // namespace
