// Blanking tooling defaults (blank holes, pushers, non-stop swords) and
// the blanking machine parameter sets with their machine groups.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/woodgroups.h"

// Groups saved through the parameter-set row that holds them.
#define QB_ROW_GROUP(cls, base, key, label)             \
  class cls : public base {                             \
    QB_GROUP_NAMES(cls, key, label)                     \
    bool IsInTable() const override { return true; }    \
  };

QB_ROW_GROUP(CBlkHoleDefaults, CDefaultData, "Blank holes", 11964)
QB_ROW_GROUP(CBlkPusherEdgeDefaults, CDefaultData, "Pusher edge", 11980)
QB_ROW_GROUP(CBlkPusherDetailsDefaults, CDefaultData, "Pusher details", 11981)
QB_ROW_GROUP(CBlkNSSDefaults, CDefaultData, "Non-stop swords", 11968)
QB_ROW_GROUP(CBlkMachineLowerBoardDefaults, CDefaultSet, "Lower blanker board", 11989)
QB_ROW_GROUP(CBlkMachineUpperBoardDefaults, CDefaultSet, "Upper blanker board", 11990)
QB_ROW_GROUP(CBlkUpperBoardRequirementsDefaults, CDefaultData, "Requirements", 27972)
QB_ROW_GROUP(CBlkMachinePresserDefaults, CDefaultData, "Presser", 11972)
QB_ROW_GROUP(CBlkMachineTBoltDefaults, CDefaultData, "Tie-bolts", 11983)
QB_ROW_GROUP(CBlkMachinePCellDefaults, CDefaultData, "Photocells", 11967)
QB_ROW_GROUP(CBlkMachineNSSDefaults, CDefaultData, "Non-stop sword", 11968)
QB_ROW_GROUP(CBlkMachineParameters, CDefaultData, "Blanking Machine Name", 11988)
#undef QB_ROW_GROUP

QB_GROUP(CBlkFrameRequirementsDefaults, CDefaultData, "Frame", 11961)

// The data of one blanking machine parameter set.
class CBlkMachineDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CBlkMachineDefaults, "Parameters", 11985)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CBlkMachineParamSetItem : public CParameterSetTableData {
 public:
  CBlkMachineParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CBlkMachineParamSetItem"; }
  int RowTreeImage(const CDefaultContainer* group, int state) const override;
};

class CBlkMachineParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CBlkMachineParamSets, "Blanking machine parameter sets", 11986)
  CTableData* CreateRow(const std::string& name) override { return new CBlkMachineParamSetItem(this, name); }
};

