// The wooden boards of the tooling: centre-line marking, corners (with
// tabs for the lower stripping board), dimensions and allowances, the way
// the edge is given, and the upper stripping board's sets and size limits.
// The wood groups take their board's path, so one class serves every board.
#pragma once

#include "defaults/catalogue/group.h"

#define QB_WOOD_GROUP(cls, base, key, label)         \
  class cls : public base {                          \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };
QB_WOOD_GROUP(CWoodAlignment, CDefaultData, "Wood alignment", 26571)
QB_WOOD_GROUP(CWoodCornersTabs, CDefaultData, "Wood corners", 18123)
QB_WOOD_GROUP(CWoodDimensions, CDefaultData, "Wood dimensions", 26550)
QB_WOOD_GROUP(CWoodEdge, CDefaultData, "Wood edge", 23203)
QB_WOOD_GROUP(CUpperSizeDefaults, CDefaultData, "Die size", 26617)
QB_WOOD_GROUP(CUpperStripDiePressDefaults, CDefaultSet, "Upper stripping board", 26606)
#undef QB_WOOD_GROUP
