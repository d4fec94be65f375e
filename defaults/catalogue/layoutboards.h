// Gutters between the one-ups of a layout sheet, the lower stripping board
// of die press and manufacturing sets, and the lower board's size limits.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CLayoutGutterDefaults, CDefaultData, "Layout gutters", 26780)
QB_GROUP(CLowerStripManDefaults, CDefaultSet, "Lower stripping board", 26605)

// Kept under its own "dprs." whatever set it hangs in: the stripping code
// reads the lower board's limits back from there.
class CLowerSizeDefaults : public CDefaultData {
  QB_GROUP_NAMES(CLowerSizeDefaults, "Die size", 26617)
};
