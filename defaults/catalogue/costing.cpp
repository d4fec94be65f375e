#include "defaults/catalogue/costing.h"

#include "defaults/catalogue/allgroups.h"

using namespace qbdef;

CCostCenterDataTable::CCostCenterDataTable(CTableDefaults* table, std::string name) : CTableData(table, name) {
  // Costs, times, quantities, waste and speed are texts, not numbers.
  addtext(this, "CostPerCarton", "");
  addtext(this, "CostPerHour", "");
  addint(this, "SpecificationMethod", 1);
  addtext(this, "CenterName", "");
  addtext(this, "PerDesTime", "");
  addtext(this, "PerDesCartons", "");
  addtext(this, "PerDesCost", "");
  addtext(this, "PerItemCartons", "");
  addtext(this, "PerItemCost", "");
  addtext(this, "PerItemTime", "");
  addtext(this, "RunWaste", "");
  addtext(this, "SpeedCarton", "");
  addbool(this, "UseVar", 0);
  addfloat(this, "VarDflt", 0);
  addtext(this, "VarName", "");
  addtranstext(this, "VarPrompt", "");
  addint(this, "CheckState", 0);
  SetKeyName(name);
  SetLabelText(name);
}

CIntelLayCostCenters::CIntelLayCostCenters(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

void CIntelLayCostCenters::RemoveAllRows() {
  for (size_t k = Count(); k-- > 0;)
    if (dynamic_cast<CTableData*>(Child(k)) != nullptr) Children().erase(k);
}

void CIntelLayDefaults::RestoreFactoryValues() {
  if (CIntelLayCostCenters* centres = At<CIntelLayCostCenters>(5)) centres->RemoveAllRows();
  CDefaultSet::RestoreFactoryValues();
}

CIntelLayOverrun::CIntelLayOverrun(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "MinOverrun", 100);
  addfloat(this, "MaxOverrun", 110);
  addint(this, "RunLengthOverrunOption", 0);
}

// The overruns are plain floats: no unit conversion.
CIntelLaySheet::CIntelLaySheet(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Alignment", 0);
  addfloat(this, "OverrunHeight", 12.7f);
  addfloat(this, "OverrunWidth", 76.2f);
}

CIntelLayDieCost::CIntelLayDieCost(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "CostPerUnit", static_cast<float>(0.67 / 25.4));
  addfloat(this, "CostPerSquareUnit", static_cast<float>(5 / 0.09290304));
  addtext(this, "Expression", "");
}

CIntelLayInkCostDef::CIntelLayInkCostDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "WeightParam", 1.87986f);
  addint(this, "InkNumColors", 0);
}

CIntelLayQuantModeDef::CIntelLayQuantModeDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "QuantModeOption", 0);
}

// Seven quantities, each with a choice, a unit label and a conversion
// factor, laid out as three runs of seven.
CIntelLayLocalization::CIntelLayLocalization(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  static const char* const kQuantities[7] = {"Weight",      "CostPerWeight", "Area",          "CostPerArea",
                                             "BasisWeight", "InkCost",       "InkWeightParam"};
  static const char* const kLabels[7] = {"", "", "", "", "", "kg", "gr/sq.m."};
  for (const char* q : kQuantities) addint(this, q, 0);
  for (int k = 0; k < 7; ++k) addtext(this, (std::string("UnitLabel") + kQuantities[k]).c_str(), kLabels[k]);
  for (const char* q : kQuantities) addfloat(this, (std::string("ConvFact") + q).c_str(), 1);
  addtext(this, "Currency", "");
  addint(this, "CurrencyDecimals", 2);
}

CIntelLayDefaults::CIntelLayDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CIntelLayOverrun(this, ""));
  Add(new CIntelLaySheet(this, ""));
  Add(new CIntelLayDieCost(this, ""));
  Add(new CIntelLayInkCostDef(this, ""));
  Add(new CIntelLayQuantModeDef(this, ""));
  Add(new CIntelLayCostCenters(this, ""));
  Add(new CIntelLayLocalization(this, ""));
}

CCostCenterDiePress::CCostCenterDiePress(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".CCNTR.");
  addtext(this, "CostCenterName", "", ".NAME$", 23531);
  addlength(this, "MaxRuleLen", 0, ".MAXRUL", 23532);
}

CCostCenterPrintingPress::CCostCenterPrintingPress(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".CCNTR.");
  addtext(this, "CostCenterName", "", ".NAME$", 23533);
}

CIntelLayDiePress::CIntelLayDiePress(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "DPRS.") {
  Add(new CCostCenterDiePress(this, ""));
}

CIntelLayPrintingPress::CIntelLayPrintingPress(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "PPRS.") {
  Add(new CCostCenterPrintingPress(this, ""));
}

CCounterSheet::CCounterSheet(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "SheetWidth", 990.6f);
  addlength(this, "SheetHeight", 990.6f);
  addlength(this, "LeftEdge", 6.35f);
  addlength(this, "RightEdge", 6.35f);
  addlength(this, "BottomEdge", 6.35f);
  addlength(this, "TopEdge", 6.35f);
  addlength(this, "Gutter", 6.35f);
  addint(this, "CounterDesignSide", 0);
}

CColladaOptionsDef::CColladaOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseViewSettings", 1);
  addint(this, "HighGraphics", 1);
  addint(this, "SaveType", 1);
  addint(this, "BitmapType", 0);
  addint(this, "JPEGQuality", 80);
  addbool(this, "SingleBody", 0);
}
