// Automatic stripping: the lower stripping board, the upper blocks, strip
// rules and pins, general choices and interference offsets; and the
// allowances of the lower blanking board.
#pragma once

#include "defaults/catalogue/group.h"

#define QB_STRIP_GROUP(cls, base, key, label)        \
  class cls : public base {                          \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };

QB_STRIP_GROUP(CAutoBlockPinPlaceOptions, CDefaultData, "Block pin place options", 27727)
QB_STRIP_GROUP(CAutoPushPinExtPlaceOptions, CDefaultData, "Push pin external place options", 24662)
QB_STRIP_GROUP(CAllowanceDefaults, CDefaultData, "Allowances", 11974)
QB_STRIP_GROUP(CAutoStripDefaults, CDefaultSet, "Automatic stripping", 26697)
QB_STRIP_GROUP(CAutoStripLowerStripping, CDefaultData, "Lower stripping", 27724)
QB_STRIP_GROUP(CAutoStripIntUpperBlocks, CDefaultData, "Internal upper blocks", 27725)
QB_STRIP_GROUP(CAutoStripExtUpperBlocks, CDefaultData, "External upper blocks", 24607)
QB_STRIP_GROUP(CAutoStripUpperInternalRules, CDefaultData, "Upper internal rules", 27726)
QB_STRIP_GROUP(CAutoStripGenPreferences, CDefaultData, "General preferences", 26740)
QB_STRIP_GROUP(CAutoStripInterference, CDefaultData, "Interference", 18272)
#undef QB_STRIP_GROUP

// Internal push pins: the write marks the core's pins in use.
class CAutoPushPinIntPlaceOptions : public CDefaultData {
  QB_GROUP_NAMES(CAutoPushPinIntPlaceOptions, "Push pin internal place options", 27745)
  bool IsInTable() const override { return true; }
  int WriteToDocument(zdoc_tag* doc, int force) override;
};

// External strip rules: the write also names the chosen bridge formula.
class CAutoStripUpperExternalRules : public CDefaultData {
  QB_GROUP_NAMES(CAutoStripUpperExternalRules, "Upper external rules", 27739)
  bool IsInTable() const override { return true; }
  int WriteToDocument(zdoc_tag* doc, int force) override;
};
