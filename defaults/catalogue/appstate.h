// The application's own state (window and dialog positions, the entry last
// chosen in each options tree) and small start-up groups of the design side
// and of outputs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "defaults/catalogue/group.h"

// Each options tree reopens at the entry last chosen in it: the group
// stores the table of a tree's identifier to that entry's key path as
// pairs of texts.
class CDefTreeLastRegKey : public CDefaultData {
  QB_GROUP_NAMES(CDefTreeLastRegKey, "TreeLastRegKey", 23374)
  // The process-wide table the options trees read and fill.
  static std::map<std::string, std::string>& Remembered();
  // Replaces the table with the stored pairs (an odd last entry is
  // dropped); false when the stored pairs could not be read.
  static bool LoadRemembered();
  // Stores the whole table as pairs; false when it could not be written.
  static bool SaveRemembered();
};
QB_GROUP(CDefWindowPosInfo, CDefaultData, "DefWindowPosInfo", 26851)
QB_GROUP(CDefDlgPosInfo, CDefaultData, "DefDlgPosInfo", 18544)

class CDefaultParameterSets : public CDefaultData {
  QB_GROUP_NAMES(CDefaultParameterSets, "Parameter sets", 23265)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

QB_GROUP(CDWBViewMode, CDefaultData, "DWB View Mode", 23946)

class CDefImportTuning : public CDefaultData {
  QB_GROUP_NAMES(CDefImportTuning, "Default Import Tuning", 23947)
  // The tuning table chosen for an import type (3 EPSF, 4 DXF, 5 DDES,
  // 6 own designs, 7 HPGL, 8 CFF2, 10 ELCEDE, 11 DDES3, 13 PDF, 14 DWG);
  // empty for any other type.
  virtual std::string GetTuningTableName(int importtype) const;
};

QB_GROUP(CDefLineTypeSet, CDefaultData, "Default Line Type Set", 24037)

class CDefMFGUserLayers : public CDefaultData {
  QB_GROUP_NAMES(CDefMFGUserLayers, "Default MFG User Layers", 24400)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
  // The layer names and states of the system defaults, then those of the
  // user's. False when the system defaults could not be read, with the
  // reason in failure (when given); the user's entries are still taken.
  virtual bool CollectLayers(std::vector<std::string>& names, std::vector<std::string>& states,
                             std::string* failure = nullptr);
};

class CDefaultPalletApp : public CDefaultData {
  QB_GROUP_NAMES(CDefaultPalletApp, "Pallet Application", 18830)
  void ReadAppSettings() override {}
  void WriteAppSettings() override {}
};

QB_GROUP(CDefBOMOptions, CDefaultData, "BOM Options", 18624)

class CDefaultNewDesTemplate : public CDefaultData {
  QB_GROUP_NAMES(CDefaultNewDesTemplate, "New Design Template", 24234)
  bool IsInTable() const override { return true; }
};
