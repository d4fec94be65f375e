// The blanking parameter sets: frame, lower and upper blanker boards,
// control bar and grid, with the blanking tooling groups; and the group
// with which a manufacturing set names the blanking set it uses.
#pragma once

#include "defaults/catalogue/frontwaste.h"  // the boards' wood corners
#include "defaults/catalogue/group.h"

#define QB_BLANKING_GROUP(cls, base, key, label)     \
  class cls : public base {                          \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };

QB_BLANKING_GROUP(CBlankingFrameDefaults, CDefaultSet, "Frame", 11961)
QB_BLANKING_GROUP(CBlkEdgeSizeDefaults, CDefaultData, "Frame Size", 11991)
QB_BLANKING_GROUP(CBlkFrameConstructionDefaults, CDefaultData, "Frame construction", 11992)
QB_BLANKING_GROUP(CBlkFrameClearanceDefaults, CDefaultData, "Frame clearance", 26761)
QB_BLANKING_GROUP(CBlankingLowerBoardDefaults, CDefaultSet, "Lower blanker board", 11989)
QB_BLANKING_GROUP(CBlankingUpperBoardDefaults, CDefaultSet, "Upper blanker board", 11990)
QB_BLANKING_GROUP(CBlkControlBarDefaults, CDefaultData, "Control bar", 11987)
QB_BLANKING_GROUP(CBlkGridDefaults, CDefaultData, "Grid", 28093)
QB_BLANKING_GROUP(CBlankingParameters, CDefaultData, "Blanking Parameters Name", 11982)
#undef QB_BLANKING_GROUP

// The data of one blanking parameter set, always stored as "Parameters".
class CBlankingDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CBlankingDefaults, "Parameters", 11978)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CBlankingParamSetItem : public CParameterSetTableData {
 public:
  CBlankingParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CBlankingParamSetItem"; }
  int RowTreeImage(const CDefaultContainer* group, int state) const override;
};

class CBlankingParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CBlankingParamSets, "Blanking parameter sets", 11977)
  CTableData* CreateRow(const std::string& name) override { return new CBlankingParamSetItem(this, name); }
};
