// Nick formulas (where and how large the uncut interruptions of a cutting
// rule are), the default formula of a set of start-up defaults, and nick
// styles with their sizes.
#pragma once

#include "defaults/catalogue/group.h"

// The most sizes a style makes from its stored SizeCount: a damaged or
// hostile count cannot make the style build without end.
inline constexpr int kNickStyleMaxSizes = 1000;

class CNickFormulaDefaults : public CDefaultData {
  QB_GROUP_NAMES(CNickFormulaDefaults, "Nick Formulas", 24312)
};

class CNickFormulaItem : public CTableData {
 public:
  CNickFormulaItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CNickFormulaItem"; }
};

// One size of a nick style.
class CNickStyleItemData : public CTableData {
 public:
  CNickStyleItemData(CDefaultContainer* style, std::string name);
  const char* ClassName() const override { return "CNickStyleItemData"; }
};

// A nick style: SizeCount, then one size group per size.
class CNickStyleItem : public CTableData {
 public:
  CNickStyleItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CNickStyleItem"; }
  // A new size named name behind the existing ones, at the values a new
  // size is given.
  CNickStyleItemData* AddSize(const std::string& name);
  // The sizes SizeCount calls for, "NickStyle0" on; one the style already
  // holds is kept as it is.
  void CreateSizes();
  bool AfterValuesRead() override;
  // The size groups, in order.
  std::vector<CNickStyleItemData*> Sizes() const;
};

class CNickFormulasTable : public CTableDefaults {
  QB_GROUP_NAMES(CNickFormulasTable, "Nick Formulas", 24274)
  CTableData* CreateRow(const std::string& name) override { return new CNickFormulaItem(this, name); }
};

class CNickStylesTable : public CTableDefaults {
  QB_GROUP_NAMES(CNickStylesTable, "Nick Styles", 24277)
  CTableData* CreateRow(const std::string& name) override { return new CNickStyleItem(this, name); }
};
