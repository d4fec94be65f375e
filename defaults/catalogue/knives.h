// Balance knives of a die press set, bleed and varnish offsets of a single
// design set, bitmap output of a 3D output entry.
#pragma once

#include "defaults/catalogue/group.h"

class CBalanceKnives : public CDefaultData {
  QB_GROUP_NAMES(CBalanceKnives, "Balance knives", 26588)
  bool IsInTable() const override { return true; }
};

class CBleedVarnishDefaults : public CDefaultData {
  QB_GROUP_NAMES(CBleedVarnishDefaults, "Bleed", 23758)
  bool IsInTable() const override { return true; }
};

QB_GROUP(CBitmapOptionsDef, CDefaultData, "Bitmap Options", 18250)
