// What a restored file does with its stored flute direction, and the front
// waste separator of the manufacturing defaults: offsets and board corners
// mirrored under "sep.def.".
#pragma once

#include "defaults/catalogue/designradios.h"
#include "defaults/catalogue/group.h"

// The common start of the restore-option groups: what to do with the
// stored value and whether to warn when it differs from the default. The
// documents read the items by position: restore option, warning, choice.
class CGenericRestoreOptions : public CDefaultData {
  QB_GROUP_NAMES(CGenericRestoreOptions, "Restore options", 24538)
  bool IsInTable() const override { return true; }
  // The string id of the text shown for a value; none here.
  virtual uint32_t GetValueTextId(int) const { return 0; }
};

class CFluteGrainDefaults : public CGenericRestoreOptions {
 public:
  explicit CFluteGrainDefaults(CDefaultContainer* parent = nullptr, std::string keyname = std::string());
  const char* ClassName() const override { return "CFluteGrainDefaults"; }
  std::string FixedKeyName() const override { return "Flute/grain defaults"; }
  uint32_t GetLabelId() const override { return 26767; }
};

class CFwsOffsetDefaults : public CDefaultData {
  QB_GROUP_NAMES(CFwsOffsetDefaults, "Offsets", 26884)
  bool IsInTable() const override { return true; }
};

// The corners of a board: their type, radius and chamfer, under the
// enclosing set's prefix.
// A board's corners; kept with the parameter-set row that holds the board.
class CWoodCorners : public CDefaultData {
  QB_GROUP_NAMES(CWoodCorners, "Wood corners", 26578)
  bool IsInTable() const override { return true; }
};

class CFrontWasteSepManDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CFrontWasteSepManDefaults, "Front Waste Separator", 26882)
  bool IsInTable() const override { return true; }
};
