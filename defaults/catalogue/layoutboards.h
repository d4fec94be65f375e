// Gutters between the one-ups of a layout sheet, the lower stripping board
// of die press and manufacturing sets, the lower board's size limits, and
// the stripping rules.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CLayoutGutterDefaults, CDefaultData, "Layout gutters", 26780)
QB_GROUP(CLowerStripManDefaults, CDefaultSet, "Lower stripping board", 26605)

// Kept under its own "dprs." whatever set it hangs in: the stripping code
// reads the lower board's limits back from there.
class CLowerSizeDefaults : public CDefaultData {
  QB_GROUP_NAMES(CLowerSizeDefaults, "Die size", 26617)
};

// The stripping rules of a manufacturing set; its groups are under
// "strip." whatever the set hangs in.
class CStripManDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CStripManDefaults, "Stripping rules", 26648)
  bool IsInTable() const override { return true; }
};
