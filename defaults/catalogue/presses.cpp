/*
 * Builds the default groups for a printing press, its sheet and reference point, the rotary
 * figures, the rule path and the output sequence; each constructor adds named values with their
 * starting figures. A press parameter set nests as item, parameters, sheet defaults, then size and
 * edges, so a reader walks down it by position. When a set is written to a document, the
 * parameters ask their parent item for its name first and the values follow. Lengths are in
 * millimetres.
 */
#include "defaults/catalogue/presses.h"

#include "core/lang/varstore.h"
#include "defaults/catalogue/designradios.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/sheets.h"

using namespace qbdef;

CPrintingPressSheetDefaults::CPrintingPressSheetDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("pprs.");
  Add(new CSheetSize(this, ""));
  Add(new CSheetEdge(this, ""));
}

CPrintingPressDefaults::CPrintingPressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // New children belong after these two; one put in front would push the sheet defaults out of the
  // first place.
  Add(new CPrintingPressSheetDefaults(this, ""));
  Add(new CIntelLayPrintingPress(this, ""));
}

// The values are written even when writing the name failed, and their error wins over the name's:
// 5 from the name and 0 from the values gives 5, while 5 and 3 gives 3. A null document writes
// nothing and returns 0, the same as success.
int CPrintingPressDefaults::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  int result = 0;
  // The press set's name goes in whether or not the values overwrite, so
  // the document always names the printing press last written into it.
  if (GetParent() != nullptr) result = SetDocumentText(doc, "pprs.name2$", GetParent()->GetKeyName());
  const int r = CDefaultSet::WriteToDocument(doc, force);
  return r != 0 ? r : result;
}

CPrintingPressParamSetItem::CPrintingPressParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  // The item must be the parent here: the parameters answer to the fixed key "Parameters", so
  // WriteToDocument can learn the set's name only from this item.
  SetParameters(new CPrintingPressDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CPrintingPressParamSets::CPrintingPressParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

// In item order the trims left, right, bottom and top of the sheet.
CSheetEdge::CSheetEdge(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "LeftEdge", 0, ".left", 26601);
  addlength(this, "RightEdge", 0, ".right", 26602);
  addlength(this, "BottomEdge", 0, ".bottom", 26603);
  addlength(this, "TopEdge", 0, ".top", 26604);
}

// Absolute variables, whatever the press group's prefix.
CReferencePt::CReferencePt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addradio<CMRP_XPos>(this, "MRP_XPos", 1, "ref.xtyp", 27079);
  addradio<CMRP_YPos>(this, "MRP_YPos", 1, "ref.ytyp", 27080);
  addlength(this, "XOffSheetCenter", 0, "ref.xoff", 26586);
  // 19.05 mm is three quarters of an inch.
  addlength(this, "YOffSheetBottom", 19.05f, "ref.yoff", 26587);
}

CRotaryStretchFactor::CRotaryStretchFactor(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("dprs.");
  addlength(this, "CylinderDim", 0, ".clnd");
  addlength(this, "WoodThickness", 15.875f, ".woodh");
  addfloat(this, "DesToWoodShrink", 1, ".deslev");
  addfloat(this, "CylToWoodStretch", 1, ".clnlev");
  addbool(this, "RotaryDieboard", 0, ".rdb");
}

// "Marklength" is spelled so in stored options.
CRulePathParams::CRulePathParams(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("RLMAP.PARAM.");
  addint(this, "OptLevel", 3, ".OPTLV");
  addbool(this, "OutFromSplit", 1, ".OUTSPL");
  addbool(this, "RebridgeRules", 1, ".REBRGE");
  addint(this, "LeadToTrail", 0, ".LD2TRL");
  addint(this, "LeftToRight", 0, ".L2R");
  addint(this, "CrossPathFlag", 1, ".XPATH");
  // Half an inch; the 9.525 used below is three eighths and the 127 is five inches.
  addlength(this, "MaxRotHorDist", 12.7f, ".MXHOR");
  addlength(this, "MaxFlatVerDist", 9.525f, ".MXVER");
  addlength(this, "MaxCirDia", 127, ".CIRDIA");
  addlength(this, "MaxRotWidth", 9.525f, ".ROTWID");
  addlength(this, "MaxFlatHeight", 9.525f, ".FLTHGT");
  addlength(this, "Marklength", 9.525f, ".MKLEN");
}

CSequenceData::CSequenceData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // These values are given no variable suffix, and the group sets no core path.
  addbool(this, "Resequence", 1);
  addint(this, "Start", 1);
  addint(this, "Type", 1);
  addbool(this, "JoinOption", 0);
  addfloat(this, "GapCutThrough", 12.7f);
}
