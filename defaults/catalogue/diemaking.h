// Die making: the die board's wood edge, the upper blanking board's edge
// size, the die press's Razeriv holes and hole patterns, the front waste
// separator's wood, double knife removal and the drop-out check.
#pragma once

#include "defaults/catalogue/group.h"

#define QB_ROW_GROUP(cls, key, label)                \
  class cls : public CDefaultData {                  \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };

QB_ROW_GROUP(CDieWoodEdge, "Wood edge", 23203)
QB_ROW_GROUP(CEdgeSizeDefaults, "Edge Size", 11976)
QB_ROW_GROUP(CRazerivHoles, "Razeriv holes", 26593)
QB_ROW_GROUP(CFWSHolePattern, "Hole pattern", 26883)
QB_ROW_GROUP(CFWSWoodAlignment, "Wood alignment", 26571)
QB_ROW_GROUP(CFWSWoodDimensions, "Wood dimensions", 26550)
QB_ROW_GROUP(CFWSWoodEdge, "Wood edge", 23203)
#undef QB_ROW_GROUP

// The front waste separator of a die press: its wood alignment,
// dimensions and edge, under the separator's record.
class CFrontWasteSepDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CFrontWasteSepDefaults, "Front Waste Separator", 26882)
  bool IsInTable() const override { return true; }
};

class CDoubleKnifeRemoval : public CDefaultData {
  QB_GROUP_NAMES(CDoubleKnifeRemoval, "Double Knife Removal", 18432)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
  // The tolerances show as plain numbers on the page, not as lengths.
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
};

class CDropoutCheckOpt : public CDefaultData {
  QB_GROUP_NAMES(CDropoutCheckOpt, "Dropout Check Options", 29515)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};
