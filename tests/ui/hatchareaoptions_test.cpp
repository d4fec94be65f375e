// The hatch placement options: distances in display units, a class the
// list does not offer, and layer options that are not allowed.
#include "ui/props/hatchareaoptions.h"

#include <gtest/gtest.h>

#include "app/kmapp.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "ui/controls/valueedit.h"

namespace {

// Runs the placement dialog with a modal hook acting as the user: it looks at the controls, types
// or chooses values, calls onok and returns the result. Load takes the layer and offset records
// before DoModal, and Store hands the edited values back after it. The factor given to Load and
// Store converts between stored and shown distances. Each test clears the hook once the dialog has
// run.
TEST(HatchAreaOptions, DistancesInDisplayUnitsAndTheClassChosen) {
  CKMApp app;
  HatchLayerOptions layer{true, "Hatch", 7, false};
  HatchOffsetOptions offset{true, 2.54f, 5.08f};
  CHatchPositionOptionsDialog dlg;
  ASSERT_EQ(dlg.Load(&layer, &offset, 25.4f), 1);
  // A missing record is refused with 0, and the values loaded before stay: the field still shows
  // 2.54 / 25.4 = 0.1.
  EXPECT_EQ(dlg.Load(nullptr, &offset, 1), 0);
  std::string shown;
  int classes = 0;
  bool valueedits = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    shown = d.getdlgitemtext(2437);
    valueedits = dynamic_cast<CValueEdit*>(d.getdlgitem(2437)) != nullptr &&
                 dynamic_cast<CValueEdit*>(d.getdlgitem(2438)) != nullptr;
    classes = static_cast<qb::desk::ComboBox*>(d.getdlgitem(2460))->getcount();
    d.setdlgitemtext(2437, "0.1");
    d.setdlgitemtext(2438, "1");
    d.onok();
    return d.result();
  });
  EXPECT_EQ(dlg.DoModal(), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(shown, "0.1");
  EXPECT_TRUE(valueedits) << "the distances take the value edits' keypad";
  EXPECT_EQ(classes, 22);
  HatchLayerOptions l2;
  HatchOffsetOptions o2;
  ASSERT_EQ(dlg.Store(&l2, &o2, 25.4f), 1);
  // The typed 0.1 and 1 are multiplied by 25.4 on the way back, giving 2.54 and 25.4.
  EXPECT_NEAR(o2.FromCut, 2.54f, 1e-5);
  EXPECT_NEAR(o2.FromCrease, 25.4f, 1e-4);
  EXPECT_EQ(l2.Class, 7);
  EXPECT_EQ(l2.LayerName, "Hatch");
}

TEST(HatchAreaOptions, AnUnofferedClassWaitsForAChoiceAndLayersMayBeBarred) {
  CKMApp app;
  HatchLayerOptions layer{true, "Hatch", 12, true};
  HatchOffsetOptions offset{false, 0, 0};
  CHatchPositionOptionsDialog dlg;
  dlg.Load(&layer, &offset, 1);
  // Set after Load and before DoModal, so that the controls open disabled.
  dlg.layerallowed = false;
  // Each flag starts at the opposite of what is expected, so a hook that never ran would fail the
  // checks.
  bool ended = true, checkoff = false, nameoff = false, distoff = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    checkoff = !d.getdlgitem(2457)->isenabled();
    nameoff = !d.getdlgitem(2436)->isenabled() && !d.getdlgitem(2460)->isenabled();
    // The offset record has its options switched off, and its distance field opens disabled.
    distoff = !d.getdlgitem(2437)->isenabled();
    d.onok();
    ended = d.ended();
    // Row 0 is class 1, as the last check shows; with a class chosen the second onok closes the
    // dialog.
    static_cast<qb::desk::ComboBox*>(d.getdlgitem(2460))->setcursel(0);
    d.onok();
    return d.result();
  });
  EXPECT_EQ(dlg.DoModal(), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  EXPECT_FALSE(ended) << "no class chosen: OK does nothing";
  EXPECT_TRUE(checkoff);
  EXPECT_TRUE(nameoff);
  EXPECT_TRUE(distoff);
  EXPECT_EQ(dlg.layerclass, 1);
}

}  // namespace
