#include "defaults/catalogue/specialrules.h"

using namespace qbdef;

CSpecialRuleRotaryParameters::CSpecialRuleRotaryParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Pointage", 2);
  addint(this, "SubType", 0);
  addlength(this, "RuleHeight", 0);
  addlength(this, "RuleCost", 0);
  addtext(this, "RuleLabel", "");
  addbool(this, "WithTeeth", 0);
  addlength(this, "NomToothSpacing", 0);
  addlength(this, "ActToothSpacing", 0);
  addlength(this, "CylinderDiameter", 0);
  addtext(this, "LengthAdjust", "0");
  addint(this, "Rotary", 0);
  addtext(this, "RotaryRule", "");
  addtext(this, "BridgeFormula", "");
  addint(this, "BendCorner", 0);
  addlength(this, "RadiusSweep", 20);
  addlength(this, "ExtPastCorner", 0);
}

CSpecialRuleBurnParameters::CSpecialRuleBurnParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Type", 1);
  addint(this, "Direction", 0);
  addlength(this, "Slot", 0);
}

CSpecialRuleTableItem::CSpecialRuleTableItem(CTableDefaults* table, std::string name, int32_t type)
    : CTableData(table, std::move(name)) {
  Add(new CSpecialRuleRotaryParameters(this, ""));
  Add(new CSpecialRuleBurnParameters(this, ""));
  addint(this, "Type", 0);
  addint(this, "LandOption", 0);
  const float lengths[9] = {6.35f, 6.35f, 6.35f, 0, 6.35f, 6.35f, 6.35f, 0, 0};
  for (int k = 0; k < 9; ++k) addlength(this, ("Len" + std::to_string(k)).c_str(), lengths[k]);
  addtext(this, "WsName", "");
  At<CCADDefault>(2)->SetInt(type);
}

int32_t SpecialRuleKindCode(int32_t kind) {
  const bool known = (kind >= 1 && kind <= 9) || kind == 15 || kind == 16 || (kind >= 92 && kind <= 94) || kind == 96 ||
                     (kind >= 207 && kind <= 210) || kind == 218 || kind == 223 || kind == 224 ||
                     (kind >= 251 && kind <= 256) || (kind >= -14 && kind <= -1);
  return known ? kind : 0;
}

namespace {
SpecialRuleSheetMaker gsheetmaker = nullptr;
}  // namespace

void SetSpecialRuleSheetMaker(SpecialRuleSheetMaker maker) { gsheetmaker = maker; }

CSpecialRuleTableItem::~CSpecialRuleTableItem() { delete sheet_; }

int CSpecialRuleTableItem::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  return sheet != nullptr ? sheet->AddSpecialRulePages(this, editable) : 0;
}

int CSpecialRuleTableItem::RunPropertySheet(void* parentwindow) {
  // The sheet edits the row's values; they reach the row's key when the
  // tree is saved. Making the key here would leave a stored row behind for
  // a new row that is never saved, and bring it back at the next start.
  if (sheet_ == nullptr && gsheetmaker != nullptr) sheet_ = gsheetmaker(this);
  if (sheet_ == nullptr) return 2;
  if (sheet_->Run(parentwindow) != 1) return 2;
  SetModifiedTree();
  UpdateAncestorsModified();
  PromoteModified();
  SetSavePending(true);
  return 1;
}

CSpecialRuleTable::CSpecialRuleTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
