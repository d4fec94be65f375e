/*
 * Builds the default groups for rubbering a die: nine groups make up one rubber parameter set,
 * with separate tables for the sets and the rubber types. Most groups are fixed lists of values,
 * but the types group grows: its count is read first, then AfterValuesRead adds the selections
 * that the count calls for. A separate group holds the chosen set's name and writes it to a
 * document ahead of its values. Lengths are in millimetres, many of them fractions of an inch.
 */
#include "defaults/catalogue/rubber.h"

#include <algorithm>
#include <cstdio>

#include "core/lang/varstore.h"

using namespace qbdef;

CRubberGeneralDefaults::CRubberGeneralDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "BlendType", 0);
  addlength(this, "BlendRadius", 6.35f);
  addlength(this, "OpenTackWidth", 1.5875f);
  addlength(this, "MaxLength", 76.2f);
  addlength(this, "MaxLengthInside", 76.2f);
  addlength(this, "MaxLengthStraight", 254);
  addlength(this, "SplitWidth", 0.79375f);
  addbool(this, "AddBlend", 1);
  // 0.005 inch, one float step below 0.127f, so the two do not compare equal.
  addlength(this, "TrimGap", 0.12699999f);
  addlength(this, "TrimCounterGap", 0.12699999f);
  addlength(this, "MinLength", 9.525f);
  addbool(this, "TrimLeadEdge", 0);
  addbool(this, "MakePlasticCover", 0);
  addint(this, "AlignBridges", 1);
  addbool(this, "MakeSplits", 1);
  addbool(this, "TrimAgainstCounter", 1);
}

// One selection of the types group. It is a table row by type, but its parent is that group and
// not a table, which is why it takes a plain container.
CRubberSelectionData::CRubberSelectionData(CDefaultContainer* group, std::string name)
    : CTableData(group, std::move(name)) {
  addtext(this, "SelectionName", "");
  addtext(this, "RubberType", "");
  addlength(this, "Width", 12.7f);
  addlength(this, "OffsetFromRule", 0.79375f);
  addstrings(this, "LineTypeSelection");
  addbool(this, "UseKnifeLocation", 0);
  addstrings(this, "KnifeLocation");
  addbool(this, "UseKnifeSide", 0);
  addint(this, "KnifeSide", 0);
  addbool(this, "UseSlots", 0);
  addlength(this, "SlotWidth", 12.7f);
  addbool(this, "UseStripRuleLocation", 0);
  addbool(this, "UseNicks", 0);
  addint(this, "NickOption", 0);
  addlength(this, "NickDistance", 6.35f);
  addbool(this, "UseRuleDirection", 0);
  addint(this, "RuleDirection", 0);
  addfloat(this, "AngleLimit", 30);
  addbool(this, "UseSelection", 1);
}

CRubberTypesDefaults::CRubberTypesDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("RUBP.");
  // Must stay the first child: RemoveSelections always leaves child 0 in place and takes
  // selections only from behind it.
  addint(this, "SelectionCount", 0, ".nsel", 27739);
}

// Picks out the children that are selections, in child order, skipping the count. The list is a
// snapshot of pointers to the group's own children, so ask for it again after selections have been
// added or removed.
std::vector<CRubberSelectionData*> CRubberTypesDefaults::Selections() const {
  std::vector<CRubberSelectionData*> out;
  for (size_t k = 0; k < Count(); ++k)
    if (CRubberSelectionData* s = At<CRubberSelectionData>(k)) out.push_back(s);
  return out;
}

// Resets each value of the new selection before adding it. SelectionCount is not changed here.
CRubberSelectionData* CRubberTypesDefaults::AddSelection(const std::string& name) {
  CRubberSelectionData* s = new CRubberSelectionData(this, name);
  // Groups are skipped because the cast is unchecked and holds only for value items.
  for (CDefault* child : s->Children())
    if (!child->IsGroup()) static_cast<CCADDefault*>(child)->Reset();
  return Add(s);
}

void CRubberTypesDefaults::CreateSelections() {
  // The cap limits what a stored count can create; a zero or negative count creates nothing.
  const int count = std::min(GetInt("SelectionCount"), kRubberMaxSelections);
  for (int i = 0; i < count; ++i) {
    char name[40];
    // The fixed part has 20 characters and an index at most 10 digits, so 40 bytes always hold the
    // name with its end mark.
    std::snprintf(name, sizeof name, "RubberTypesSelection%d", i);
    bool held = false;
    for (CRubberSelectionData* s : Selections())
      if (s->GetKeyName() == name) held = true;
    // Adds only what is absent: with a count of 3 and selections 0 and 1 held, just
    // RubberTypesSelection2 is made. Surplus selections stay, so a smaller count removes none.
    if (!held) AddSelection(name);
  }
}

void CRubberTypesDefaults::RemoveSelections() {
  // Works from the end and stops at the first child that is no selection. Testing the count first
  // also keeps Count() - 1 from wrapping below zero. SelectionCount keeps its value, so a later
  // CreateSelections makes the selections again.
  while (Count() > 1 && dynamic_cast<CRubberSelectionData*>(Child(Count() - 1)) != nullptr)
    Children().erase(Count() - 1);
}

// True means selections were added after the values had been read, so they still hold their
// starting values. Comparing counts is enough, because CreateSelections never removes.
bool CRubberTypesDefaults::AfterValuesRead() {
  const size_t before = Count();
  CreateSelections();
  return Count() != before;
}

CRubberCreaseMaskDef::CRubberCreaseMaskDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // One, two and three sixteenths... of an inch in steps of 1.5875; the lengths from EdgeOffset on
  // are round millimetres instead.
  addlength(this, "Offset1", 1.5875f);
  addlength(this, "Offset2", 3.175f);
  addlength(this, "Offset3", 4.7625f);
  addfloat(this, "Angle1", 45);
  addfloat(this, "Angle2", 20);
  addlength(this, "EdgeOffset", 0.5f);
  addlength(this, "CreaseOffset", 1.5f);
  addlength(this, "CreaseSlotWidth", 3);
  addlength(this, "CreaseSlotOffset", 2);
  addfloat(this, "CreaseSlotAngle", 15);
}

CRubberSeparatorsDefaults::CRubberSeparatorsDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseSeparators", 1);
  addbool(this, "UseSeparatorsInSlot", 0);
  // 3.25 inches, one float step below 82.55f.
  addlength(this, "DistBetweenSep", 82.549995f);
  addint(this, "SeparatorsType", 1);
  addlength(this, "Width", 3.175f);
  addlength(this, "SlotWidth", 3.175f);
  addlength(this, "InsetLength", 4.7625f);
}

CRubberCutCreaseDef::CRubberCutCreaseDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "CutCreaseOffset1", 3);
  addlength(this, "CutCreaseOffset2", 7);
  addlength(this, "CutCreaseOffset3", 7);
  addfloat(this, "CutCreaseAngle1", 45);
  addfloat(this, "CutCreaseAngle2", 0);
  addlength(this, "CutCreaseOutOff", 13.5f);
  addint(this, "TreatCutCreaseOpt", 3);
}

CRubberBreakerKnivesDef::CRubberBreakerKnivesDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "BreakerKnivesType", 1);
}

CRubberBoltHolesDef::CRubberBoltHolesDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "SubtractBoltHoles", 0);
  addlength(this, "BoltHoleClearance", 18);
  addlength(this, "RegHoleClearance", 18);
  addlength(this, "LPHOffset", 0.79375f);
}

CRubberLayoutDefaults::CRubberLayoutDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Three sixteenths of an inch, for trim and gutter alike.
  addlength(this, "LayoutTrim", 4.7625f);
  addlength(this, "LayoutGutter", 4.7625f);
  addint(this, "Group", 1);
  addint(this, "NumTries", 30);
}

// The cover's bolt-hole values are its own, set apart from the bolt holes'.
CRubberCoverDef::CRubberCoverDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "OffsetFromCut", 0.79375f);
  addlength(this, "OffsetFromCrease", 0.79375f);
  addbool(this, "SubtractBoltHoles", 0);
  addlength(this, "BoltHoleClearance", 18);
  addlength(this, "RegHoleClearance", 18);
  // One inch on the left, right and top; the lead edge has its own value, starting at 0.
  addlength(this, "LeftAllowance", 25.4f);
  addlength(this, "RightAllowance", 25.4f);
  addlength(this, "TopAllowance", 25.4f);
  addlength(this, "LeadEdge", 0);
  addint(this, "RelativeTo", 0);
  addlength(this, "LPHOffset", 0.79375f);
  addbool(this, "OutsideOnly", 0);
}

CRubberItemDefaults::CRubberItemDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CRubberGeneralDefaults(this, ""));
  // Starts with no selections, as its count is 0; they appear once values have been read.
  Add(new CRubberTypesDefaults(this, ""));
  Add(new CRubberCreaseMaskDef(this, ""));
  Add(new CRubberSeparatorsDefaults(this, ""));
  Add(new CRubberCutCreaseDef(this, ""));
  Add(new CRubberBreakerKnivesDef(this, ""));
  Add(new CRubberBoltHolesDef(this, ""));
  Add(new CRubberLayoutDefaults(this, ""));
  Add(new CRubberCoverDef(this, ""));
}

CRubberParamSetItem::CRubberParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CRubberItemDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

// A sheet of 20 by 10 inches.
CRubberTypeItem::CRubberTypeItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  addlength(this, "SizeX", 508);
  addlength(this, "SizeY", 254);
  addlength(this, "Thickness", 9.525f);
  addlength(this, "Width", 9.525f);
  addlength(this, "OffsetFromRule", 0.79375f);
  addint(this, "Type", 0);
  // The colour is kept as three separate values; 192, 0, 0 is a dark red.
  addint(this, "ColorRed", 192);
  addint(this, "ColorGreen", 0);
  addint(this, "ColorBlue", 0);
  addtext(this, "RubberType", "");
  addbool(this, "Reversible", 0);
}

CRubberParamSets::CRubberParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CRubberTypesTable::CRubberTypesTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CRubberParameters::CRubberParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "RubberParameter", "");
}

// Unlike the press set's name, this one is written only when forced or when the document has no
// RUBP.NAME$ yet, so a name already there is kept. The values are written in either case, and
// their error wins over the name's.
int CRubberParameters::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  int result = 0;
  if (force != 0 || !varexists(doc, "RUBP.NAME$")) result = SetDocumentText(doc, "RUBP.NAME$", GetText("RubberParameter"));
  const int r = CDefaultData::WriteToDocument(doc, force);
  return r != 0 ? r : result;
}
