// Plot options, the start-up output options and the plotting styles with
// their line types.
#pragma once

#include <string>
#include <vector>

#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/group.h"

QB_GROUP(CPlotOptionsDef, CDefaultData, "Plot Options", 18254)
QB_GROUP(COutputScaleTable, CDefaultData, "Output Scale Table", 24029)

class CPDFStartupOptions : public CDefaultData {
  QB_GROUP_NAMES(CPDFStartupOptions, "PDF Options", 18574)
  void ReadAppSettings() override {}
  // Hands HonorAcrobatRotate to the core's PDF option.
  void WriteAppSettings() override;
};

// How one line type of a plotting style is drawn. LineAttr carries the
// pen, width, style and tool numbers as one text.
class CPlottingStyleLineType : public CTableData {
 public:
  CPlottingStyleLineType(CDefaultContainer* style, std::string name);
  const char* ClassName() const override { return "CPlottingStyleLineType"; }
  // LineAttr from the four numbers.
  void WriteLineAttr();
  // The four numbers from LineAttr when it holds any; false when it is
  // empty or damaged (the numbers are then kept).
  bool ReadLineAttr();
};

// The plotting defaults of the entry's rule type: pen, width and style
// numbers; tool 0.
void SetTypeDefaults(CLineTypeEntry& entry);

// The rule types a new plotting style lists: names and numbers.
struct qbruletypes {
  std::vector<std::string> names;
  std::vector<int32_t> numbers;
};
// The rule types of the string table (ids 32000 to 32299 with a text),
// read on first use.
const qbruletypes& StringTableRuleTypes();

class CPlottingStyleTableItem : public CTableData {
 public:
  CPlottingStyleTableItem(CDefaultContainer* table, std::string name);
  const char* ClassName() const override { return "CPlottingStyleTableItem"; }

  CPlottingStyleLineType* AddLineType(const std::string& name, const CLineTypeEntry& entry);
  // Removes the line types at the end of the child list.
  void RemoveLineTypes();
  // One line type per named rule type, with its plotting defaults.
  void FillLineTypes(const std::vector<std::string>& names, const std::vector<int32_t>& numbers);
  // count "(Remainder)" line types, for an advanced style.
  void AddRemainderLineTypes(int32_t count);
};

class CPlottingStyleTable : public CTableDefaults {
  QB_GROUP_NAMES(CPlottingStyleTable, "Plotting Style Catalog", 22831)
  CTableData* CreateRow(const std::string& name) override;
};

QB_GROUP(CStartupDefaultBoard, CDefaultData, "Default Board", 22879)

// The rule types the application lists, when it has set them (null: the
// string table's).
void SetAppRuleTypes(const qbruletypes* types);
