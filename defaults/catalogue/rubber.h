// Ejection rubber: named rubber parameter sets (general rules, the
// selections of rubber types, crease mask, separators, cut-crease rules,
// breaker knives, bolt holes, sheet layout, plastic cover), the rubber
// types, and the name of the set a manufacturing set uses.
#pragma once

#include "defaults/catalogue/group.h"

struct zdoc_tag;

QB_GROUP(CRubberGeneralDefaults, CDefaultData, "Rubber general", 18289)
QB_GROUP(CRubberCreaseMaskDef, CDefaultData, "Rubber crease mask", 18291)
QB_GROUP(CRubberSeparatorsDefaults, CDefaultData, "Rubber separators", 18292)
QB_GROUP(CRubberCutCreaseDef, CDefaultData, "Rubber cut crease", 18293)
QB_GROUP(CRubberBreakerKnivesDef, CDefaultData, "Rubber breaker knives", 18356)
QB_GROUP(CRubberBoltHolesDef, CDefaultData, "Rubber bolt holes", 18476)
QB_GROUP(CRubberLayoutDefaults, CDefaultData, "Rubber layout", 18501)
QB_GROUP(CRubberCoverDef, CDefaultData, "Plastic cover", 18478)

// Which rubber type goes where.
class CRubberSelectionData : public CTableData {
 public:
  CRubberSelectionData(CDefaultContainer* group, std::string name);
  const char* ClassName() const override { return "CRubberSelectionData"; }
};

// The most selections a stored SelectionCount makes: a damaged count
// cannot make the group build without end.
inline constexpr int kRubberMaxSelections = 1000;

// SelectionCount, then one selection group per selection.
class CRubberTypesDefaults : public CDefaultData {
  QB_GROUP_NAMES(CRubberTypesDefaults, "Rubber types", 18290)
  // The selections SelectionCount calls for, "RubberTypesSelection0" on;
  // one the group already holds is kept as it is.
  void CreateSelections();
  // A new selection at factory values behind the existing entries.
  CRubberSelectionData* AddSelection(const std::string& name);
  // Deletes the selections from the end; SelectionCount always stays.
  void RemoveSelections();
  bool AfterValuesRead() override;
  std::vector<CRubberSelectionData*> Selections() const;
};

// The data of one rubber parameter set, always stored as "Parameters".
class CRubberItemDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CRubberItemDefaults, "Parameters", 18288)
  std::string GetKeyName() const override { return "Parameters"; }
};

class CRubberParamSetItem : public CParameterSetTableData {
 public:
  CRubberParamSetItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CRubberParamSetItem"; }
};

class CRubberTypeItem : public CTableData {
 public:
  CRubberTypeItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CRubberTypeItem"; }
};

class CRubberParamSets : public CTableDefaults {
  QB_GROUP_NAMES(CRubberParamSets, "Rubber parameter sets", 18287)
  CTableData* CreateRow(const std::string& name) override { return new CRubberParamSetItem(this, name); }
};

class CRubberTypesTable : public CTableDefaults {
  QB_GROUP_NAMES(CRubberTypesTable, "Rubber Types", 18280)
  CTableData* CreateRow(const std::string& name) override { return new CRubberTypeItem(this, name); }
};

// The rubber parameter set in use; its name goes into "RUBP.NAME$".
class CRubberParameters : public CDefaultData {
  QB_GROUP_NAMES(CRubberParameters, "Rubber Parameters Name", 18294)
  int WriteToDocument(zdoc_tag* doc, int force) override;
};
