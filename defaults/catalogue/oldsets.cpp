/*
 * Rebuilds the older layout of a manufacturing set and carries its values into the current one.
 * The constructors lay out the older tree with its stored path pieces and default values;
 * CarryOverOldManParameters fills a temporary tree from the file and copies value by value into
 * the given set. The older side is read by child position, so the order of the Add and add...
 * calls above is part of the contract. The current side is reached partly by position and partly
 * by class name, and values are written by name. Missing groups or values are mostly passed over
 * rather than treated as errors.
 */
#include "defaults/catalogue/oldsets.h"

#include <cstdio>

#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/layoutboards.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/catalogue/pins.h"
#include "defaults/catalogue/presses.h"
#include "defaults/catalogue/allgroups.h"
#include "defaults/catalogue/stripping.h"

using namespace qbdef;

COldAutoStripDefaults::COldAutoStripDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath(".auto.");
  // The carry-over reads these groups as children 0 to 6, so a group inserted or moved here shifts
  // what it copies.
  Add(new COldAutoStripGeneralPrefs(this, ""));
  Add(new COldAutoStripWoodBlock(this, ""));
  Add(new COldAutoStripPinDefaults(this, ""));
  Add(new COldAutoStripPinParameters(this, ""));
  Add(new COldAutoStripExteriorRule(this, ""));
  Add(new COldAutoStripRuleParameters(this, ""));
  Add(new COldAutoStripExteriorStrip(this, ""));
}

COldAutoStripGeneralPrefs::COldAutoStripGeneralPrefs(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  // Values 0 to 2 become the wood block, push pin and rule preferences; KnifeOffset is not carried
  // over.
  addbool(this, "UseWoodBlocks", 0, ".useb", 26741);
  addbool(this, "UsePushPins", 1, ".usep", 26742);
  addbool(this, "UseRules", 1, ".user", 26743);
  addlength(this, "KnifeOffset", 1.5875f, ".knoff", 26745);
}

COldAutoStripWoodBlock::COldAutoStripWoodBlock(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".blk.");
  // Read by position as 0, 1, 3, 4 and 6. DistBeyondEdge and MinSharpAngle are not carried over,
  // but they must stay because they hold the later positions in place.
  addlength(this, "BlockOffset", 0.79375f, ".off", 26734);
  addint(this, "ToolEdgeType", 2, ".ttyp", 24322);
  addlength(this, "DistBeyondEdge", 4.7625f, ".cov", 26735);
  addarea(this, "MinBlockArea", 322.58f, ".mina", 26736);
  addlength(this, "MinWidth", 6.35f, ".minw", 26738);
  addfloat(this, "MinSharpAngle", 89, ".sang", 26739);
  addbool(this, "UseOnlyStripsAll", 0, ".all", 26737);
}

COldAutoStripPinDefaults::COldAutoStripPinDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("^");
  // Push pins come first here, while COldAutoStripPinParameters puts block pins first; the paths
  // in the carry-over depend on both orders.
  Add(new COldAutoStripPushPins(this, ""));
  Add(new COldAutoStripBlockPins(this, ""));
}

COldAutoStripPushPins::COldAutoStripPushPins(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".pins.");
  addlength(this, "PrefPinToPin", 76.2f, ".dist", 26714);
  addlength(this, "PinToPinInner", 76.2f, ".aread", 26728);
  addfloat(this, "CornerAngleSharpness", 135, ".sang", 26718);
}

COldAutoStripBlockPins::COldAutoStripBlockPins(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".bpin.");
  addlength(this, "PrefPinToPin", 254, ".dist", 26714);
  addfloat(this, "CornerAngleSharpness", 135, ".sang", 26718);
}

namespace {

// Each row is one pin, in the order COldPinData declares its lengths: Size, Upper, Lower,
// Clearance, Coverage. The first block pin is thus 6.35 in size with upper and lower at 5.639.
const float kBlockPins[3][5] = {
    {6.35f, 5.639f, 5.639f, 15.875f, 6.35f},
    {12.502f, 11.79f, 11.79f, 19.05f, 6.35f},
    {14.288f, 13.576f, 13.576f, 25.4f, 6.35f},
};
const float kPushPins[4][5] = {
    {3.175f, 2.464f, 2.464f, 6.35f, 6.35f},
    {4.762f, 4.051f, 4.051f, 7.937f, 7.937f},
    {6.35f, 5.639f, 5.639f, 9.525f, 9.525f},
    {7.9375f, 7.226f, 7.226f, 11.113f, 11.113f},
};

}  // namespace

COldAutoStripPinParameters::COldAutoStripPinParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // The count passed must not exceed the rows of its table, since the constructor indexes the rows
  // without a check.
  Add(new COldPinParameters(this, "Block pins", 26716, ".bpin.", 3, kBlockPins, true));
  Add(new COldPinParameters(this, "Push pins", 26717, ".pins.", 4, kPushPins, false));
}

COldPinParameters::COldPinParameters(CDefaultContainer* parent, std::string keyname, uint32_t label, std::string prefix,
                                     int count, const float (*rows)[5], bool blockpins)
    : CDefaultData(parent, std::move(keyname), ""), label_(label) {
  SetCorePath(std::move(prefix));
  // Must stay ahead of the pins: copypins reads the tool edge as value 0.
  addint(this, "ToolEdgeType", 2, "", 24322);
  for (int i = 1; i <= count; ++i) {
    char path[32], key[32];
    std::snprintf(path, sizeof path, ".pin%d.", i);
    std::snprintf(key, sizeof key, "Pin%d", i);
    // Keys and paths count from 1 and the rows from 0, so i = 2 gives "Pin2" and ".pin2." with
    // rows[1].
    Add(new COldPinData(this, key, path, rows[i - 1], blockpins));
  }
}

// Replaces the constructor's 2 before parsing. If the parse sets no other value, the edge stays 1,
// which copypins takes as the older edge.
void COldPinParameters::BeforeParse() { SetNumber("ToolEdgeType", 1); }

COldPinData::COldPinData(CDefaultContainer* parent, std::string keyname, std::string prefix, const float row[5],
                         bool blockpins)
    : CDefaultData(parent, std::move(keyname), "") {
  // The pointers are kept so that the row's figures can be set as current values further down,
  // while the declared defaults stay 0. The positions matter too: copypins reads 0 to 3 from here
  // and the workspace as 5.
  CCADDefault* lengths[5] = {
      addlength(this, "Size", 0, ".size", 26758),
      addlength(this, "Upper", 0, ".male", 26759),
      addlength(this, "Lower", 0, ".fmale", blockpins ? 26760 : 26796),
      addlength(this, "Clearance", 0, ".clrn", 26761),
      addlength(this, "Coverage", 0, ".cov", 26762),
  };
  CCADDefault* workspace = addfile(this, "Workspace", "PINS.WS", ".ws$", 26754);
  SetCorePath(std::move(prefix));
  for (int k = 0; k < 5; ++k) lengths[k]->SetFloat(row[k]);
  // Clears the declared PINS.WS, so a pin without a workspace of its own is named by its size in
  // pinname.
  workspace->SetText("");
}

COldAutoStripExteriorRule::COldAutoStripExteriorRule(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".xrule.");
  // These six must keep the order of extnames in the carry-over, which pairs them by index.
  addlength(this, "MinEdgeToRule", 1.5875f, ".off", 26720);
  addlength(this, "MaxEdgeToRule", 9.525f, ".roff", 26721);
  addlength(this, "MaxRuleLength", 304.8f, ".max", 26722);
  addlength(this, "MinRuleLength", 50.8f, ".min", 26723);
  addlength(this, "MinRuleToRule", 1.5875f, ".rdist", 26724);
  addfloat(this, "Pointage", 2, ".poi", 22601);
}

COldAutoStripRuleParameters::COldAutoStripRuleParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".rule.");
  // The carry-over takes values 0, 1, 2 and 4, passing over Clearance at 3.
  addlength(this, "OffsetEdge", 1.5875f, ".off", 26730);
  addlength(this, "MinLength", 12.7f, ".min", 26731);
  addlength(this, "MinSpacing", 3.175f, ".spc", 26732);
  addlength(this, "Clearance", 1.5875f, ".clrn", 26747);
  addfloat(this, "Pointage", 2, ".poi", 22601);
}

COldAutoStripExteriorStrip::COldAutoStripExteriorStrip(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".ext.");
  // All five are carried over, but to different groups: the width, guillotine type and offset to
  // the exterior upper blocks, the pin distance to the exterior push pins, and StrippingType to
  // the general preferences.
  addlength(this, "WoodStripWidth", 31.75f, ".width", 26713);
  addlength(this, "PreferredPinToPinDist", 254, ".dist", 26714);
  addint(this, "GuillotineType", 1, ".gtyp", 26710);
  addint(this, "StrippingType", 1, ".etyp", 26706);
  addlength(this, "GuillotineOffset", 1.5875f, "mstrp.gloff", 27078);
}

COldLowerStripWoodCorners::COldLowerStripWoodCorners(CDefaultContainer* parent, std::string keyname)
    : CWoodCorners(parent, std::move(keyname)) {
  SetCorePath(".wood.");
}

COldCarrierRules::COldCarrierRules(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("fstr.carry.");
  // Same order as carriernames in the carry-over, which pairs them by index.
  addlength(this, "LengthRoundVal", 25.4f, ".round", 26629);
  addlength(this, "MinLength", 38.1f, ".min", 26630);
  addlength(this, "MinExtension", 12.7f, ".ext", 26631);
  addlength(this, "FlapLength", 6.35f, ".flap", 26632);
  addbool(this, "FlapPointsRight", 1, ".dir", 26633);
  addint(this, "RuleLengthType", 1, ".lentyp", 26634);
}

COldOffsetsTabs::COldOffsetsTabs(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("fstr.");
  // The carry-over reads all eight by position. Note that ExternalOffset is 4 and InternalOffset
  // 5, and that ToolEdgeType at 6 decides how both are converted.
  addint(this, "BoardType", 1, ".wtyp.typ", 26618);
  addbool(this, "MakeTabs", 1, ".mktab", 26622);
  addbool(this, "UseSep", 0, ".mksep", 27092);
  addfile(this, "SepWork", "MFG_LOWERSEP.QRD", ".lsbs$", 27093);
  addlength(this, "ExternalOffset", 0.79375f, ".off", 26623);
  addlength(this, "InternalOffset", 0.79375f, ".ioff", 26624);
  addint(this, "ToolEdgeType", 2, ".ttyp", 24322);
  addlength(this, "TabWidth", 9.525f, ".tabw", 26625);
}

COldPowerStripping::COldPowerStripping(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".pstrp.");
  addint(this, "CornerStyle", 1, ".rnd", 26699);
  addlength(this, "InterferenceWidth", 6.35f, ".cutl", 26702);
  addlength(this, "PinOffset", 9.525f, ".poff", 26703);
  // Not a length: it is the number of a push pin, counted from 1, and the carry-over turns it into
  // that pin's name.
  addint(this, "PinSize", 1, ".ppin", 26704);
}

COldLowerStripManDefaults::COldLowerStripManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("fstr.");
  Add(new COldLowerStripWoodCorners(this, ""));
  Add(new COldCarrierRules(this, ""));
  Add(new COldOffsetsTabs(this, ""));
}

COldUpperStripManDefaults::COldUpperStripManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("mstrp.");
  // Auto stripping, corners and power stripping are 0, 1 and 2 here. In the current upper board
  // corners are 0 and power stripping 1, so positions cannot be reused from one tree to the other.
  Add(new COldAutoStripDefaults(this, ""));
  Add(new CWoodCorners(this, ""));
  Add(new COldPowerStripping(this, ""));
}

COldManufacturingDefaults::COldManufacturingDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // These nine groups stand in the same order as the first nine of CManufacturingDefaults. The
  // carry-over takes values from the lower and upper boards, children 1 and 2.
  Add(new CDieBoardManDefaults(this, ""));
  Add(new COldLowerStripManDefaults(this, ""));
  Add(new COldUpperStripManDefaults(this, ""));
  Add(new CStripManDefaults(this, ""));
  Add(new CTackBridgesDefaults(this, ""));
  Add(new CBurnName(this, ""));
  Add(new CManufacturingStartupDefaults(this, ""));
  Add(new CFrontWasteSepManDefaults(this, ""));
  Add(new CRulePathParams(this, ""));
}

COldManDefaultsParamSetItem::COldManDefaultsParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  addregkey(this, "OldPrintPress", "");
  addregkey(this, "OldDiePress", "");
  SetParameters(new COldManufacturingDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

// ------------------------------------------------------------ carry-over

namespace {

// The older tree is reached by position; a position it lacks reads as
// nothing and nothing is copied from it.
CDefaultContainer* sub(CDefaultContainer* g, std::initializer_list<size_t> at) {
  // Each number steps one level down, so {2, 0} means the first child of the third child. A null
  // group at any step ends the walk with null, which lets calls be chained without tests.
  for (size_t k : at) {
    if (g == nullptr) return nullptr;
    g = g->At<CDefaultContainer>(k);
  }
  return g;
}

CDefaultContainer* findclass(CDefaultContainer* g, const char* cls) {
  if (g == nullptr) return nullptr;
  for (size_t k = 0; k < g->Count(); ++k) {
    // Looks at direct children and returns the first whose class name matches exactly; a renamed
    // class would silently lose its carried values.
    auto* c = g->At<CDefaultContainer>(k);
    if (c != nullptr && std::string(c->ClassName()) == cls) return c;
  }
  return nullptr;
}

// The position counts every child, groups included, so k is the place in the constructor's order.
CCADDefault* value(CDefaultContainer* g, size_t k) { return g != nullptr ? g->At<CCADDefault>(k) : nullptr; }

// Copies the current value of src into the value named name of dst, and
// marks dst changed; a group that does not hold the value is left alone.
void copy(CDefaultContainer* dst, const char* name, const CCADDefault* src) {
  if (dst == nullptr || src == nullptr) return;
  CCADDefault* v = dst->Find(name);
  if (v == nullptr) return;
  // The two trees may store a value in different kinds. Text on either side goes through text, an
  // integer widens to float, and a float going into an integer loses its fraction, so 2.7 becomes
  // 2. When both are the same kind the stored word is copied unchanged.
  if (v->IsText() || src->IsText()) v->SetText(src->GetText());
  else if (v->IsFloat() && !src->IsFloat()) v->SetFloat(static_cast<float>(src->GetInt()));
  else if (!v->IsFloat() && src->IsFloat()) v->SetInt(static_cast<int32_t>(src->GetFloat()));
  else v->SetCurrentWord(src->CurrentWord());
  dst->SetModified(true);
}

// For computed values: like copy, it leaves a group without that name untouched.
void setnumber(CDefaultContainer* dst, const char* name, double x) {
  if (dst == nullptr || dst->Find(name) == nullptr) return;
  dst->SetNumber(name, x);
  dst->SetModified(true);
}

// A missing value reads as 0, so a test such as inum(...) == 1 fails for it and the older-edge
// corrections are not applied.
float num(const CCADDefault* v) { return v != nullptr ? v->GetFloat() : 0.0f; }
int inum(const CCADDefault* v) { return v != nullptr ? v->GetInt() : 0; }

// A pin's name for the lists that pick pins: its workspace, else its size.
std::string pinname(const std::string& workspace, float size) {
  if (!workspace.empty()) return workspace;
  char buf[64];
  // A size of 6.35 gives "6.350000". PinName and PushPinsUsed both take their text from here, so
  // the format has to stay the same for both.
  std::snprintf(buf, sizeof buf, "%.6f", size);
  return buf;
}

// The older tool edge measured offsets to the knife's other side.
constexpr float kOffsetEdge = 0.3556f;
// Twice kOffsetEdge.
constexpr float kPinEdge = 0.7112f;

void copypins(CDefaultContainer* table, CDefaultContainer* pins) {
  auto* t = dynamic_cast<CTableDefaults*>(table);
  if (t == nullptr) return;
  // The rows go before pins is tested, so a missing older group leaves the table empty rather than
  // with its default pins.
  t->Children().clear();
  if (pins == nullptr) return;
  const bool oldedge = inum(value(pins, 0)) == 1;
  int n = 0;
  for (size_t k = 0; k < pins->Count(); ++k) {
    // Null for the ToolEdgeType value at position 0, which is skipped without using up a number,
    // so the first pin becomes "Pin 1".
    auto* pin = pins->At<COldPinData>(k);
    if (pin == nullptr) continue;
    char name[32];
    std::snprintf(name, sizeof name, "Pin %d", ++n);
    CTableData* row = t->AddRow(name);
    if (row == nullptr) return;
    copy(row, "Size", value(pin, 0));
    // With the older edge a stored 5.639 becomes 4.9278; otherwise it is taken as it is. Size and
    // Clearance get no correction, and Coverage is not carried over.
    row->SetNumber("Upper", num(value(pin, 1)) - (oldedge ? kPinEdge : 0.0f));
    row->SetNumber("Lower", num(value(pin, 2)) - (oldedge ? kPinEdge : 0.0f));
    copy(row, "Clearance", value(pin, 3));
    copy(row, "Workspace", value(pin, 5));
    t->SetModified(true);
  }
}

// Marks the group and, by recursion, every group below it.
void markloaded(CDefaultContainer* g) {
  g->SetLoaded(true);
  for (size_t k = 0; k < g->Count(); ++k)
    if (auto* c = g->At<CDefaultContainer>(k)) markloaded(c);
}

}  // namespace

// Returns false when there is no set or the file cannot be read, before anything in set is
// touched. Otherwise it returns true, even if some groups or values were not there to copy.
bool CarryOverOldManParameters(CDefaultContainer* set, const std::string& path) {
  if (set == nullptr) return false;
  COldManDefaultsParamSetItem old(nullptr, "");
  CDefaultContainer* from = old.GetParameters();
  const int read = from->ImportFile(path);
  // A damaged file is still used: what could be read is carried over.
  if (read != 0 && read != CDefaultContainer::kDefaultsImportDamaged) return false;
  markloaded(from);

  // These paths follow the Add order of the constructors above and must change with them. A path
  // that does not exist gives null, and the copies from it do nothing.
  CDefaultContainer* lowerold = sub(from, {1});
  CDefaultContainer* corners = sub(lowerold, {0});
  CDefaultContainer* carrier = sub(lowerold, {1});
  CDefaultContainer* offsets = sub(lowerold, {2});
  CDefaultContainer* upperold = sub(from, {2});
  CDefaultContainer* autoold = sub(upperold, {0});
  CDefaultContainer* general = sub(autoold, {0});
  CDefaultContainer* block = sub(autoold, {1});
  CDefaultContainer* pushdef = sub(autoold, {2, 0});
  CDefaultContainer* blockdef = sub(autoold, {2, 1});
  // Block pins are child 0 here, although in the distance groups at {2, ...} they are child 1.
  CDefaultContainer* blockpins = sub(autoold, {3, 0});
  CDefaultContainer* pushpins = sub(autoold, {3, 1});
  CDefaultContainer* extrule = sub(autoold, {4});
  CDefaultContainer* rule = sub(autoold, {5});
  CDefaultContainer* extstrip = sub(autoold, {6});
  CDefaultContainer* powerold = sub(upperold, {2});

  // The current lower board keeps corners and tabs in one group, so two older groups feed it. Both
  // older offsets are left out here and converted further down.
  CDefaultContainer* tabs = sub(set, {1, 0});
  copy(tabs, "Type", value(corners, 0));
  copy(tabs, "Radius", value(corners, 1));
  copy(tabs, "Chamfer", value(corners, 2));
  copy(tabs, "MakeTabs", value(offsets, 1));
  copy(tabs, "TabWidth", value(offsets, 7));
  copy(tabs, "UseSep", value(offsets, 2));
  copy(tabs, "SepWork", value(offsets, 3));

  CDefaultContainer* upper = sub(set, {2});
  CDefaultContainer* uppercorners = sub(upper, {0});
  CDefaultContainer* oldcorners = sub(upperold, {1});
  // The older value's own name picks the target, so no list of names is needed; copy ignores a
  // name the current group lacks.
  for (size_t k = 0; k < 3; ++k)
    if (CCADDefault* v = value(oldcorners, k)) copy(uppercorners, v->GetName().c_str(), v);

  CDefaultContainer* power = sub(upper, {1});
  copy(power, "CornerStyle", value(powerold, 0));
  copy(power, "InterferenceWidth", value(powerold, 1));
  copy(power, "PinOffset", value(powerold, 2));
  if (power != nullptr) {
    std::string name;
    // Counts pins and not children, because the tool edge is child 0. With the default pins,
    // number 2 picks size 4.762 and gives "4.762000" when no workspace is set. Zero or a number
    // past the last pin leaves the name empty, and that empty name is stored.
    const int number = inum(value(powerold, 3));
    int seen = 0;
    for (size_t k = 0; pushpins != nullptr && k < pushpins->Count(); ++k) {
      auto* pin = pushpins->At<COldPinData>(k);
      if (pin == nullptr || ++seen != number) continue;
      name = pinname(pin->GetText("Workspace"), pin->GetFloat("Size"));
      break;
    }
    if (power->Find("PinName") != nullptr) {
      power->SetText("PinName", name);
      power->SetModified(true);
    }
  }
  // Both tables must be filled before PushPinsUsed is built below, since that list is made from
  // the new rows.
  copypins(sub(upper, {2}), blockpins);
  copypins(sub(upper, {3}), pushpins);

  CDefaultContainer* autonew = findclass(set, "CAutoStripDefaults");
  const bool oldedge = inum(value(offsets, 6)) == 1;
  // With the older edge the default 0.79375 becomes 1.14935; otherwise it stays 0.79375.
  const float internal = num(value(offsets, 5)) + (oldedge ? kOffsetEdge : 0.0f);
  const float external = num(value(offsets, 4)) + (oldedge ? kOffsetEdge : 0.0f);
  CDefaultContainer* lower = findclass(autonew, "CAutoStripLowerStripping");
  setnumber(lower, "InternalOffset", internal);
  setnumber(lower, "ExternalOffset", external);
  // The bar had no offset of its own in the older layout, so it takes the external one.
  setnumber(lower, "LowerBarOffset", external);
  // One older choice sets two switches: board type 1 turns StripBack and StripSides on, and any
  // other type, or a missing one, turns both off.
  const int strip = inum(value(offsets, 0)) == 1 ? 1 : 0;
  setnumber(lower, "StripBack", strip);
  setnumber(lower, "StripSides", strip);

  CDefaultContainer* intblocks = findclass(autonew, "CAutoStripIntUpperBlocks");
  float blockoffset = num(value(block, 0));
  // Uses the block group's own tool edge, not the board's, and subtracts the stored internal
  // offset rather than the corrected one. With both at 0.79375 the result is 0.3556.
  if (inum(value(block, 1)) == 1) blockoffset = blockoffset - num(value(offsets, 5)) + kOffsetEdge;
  setnumber(intblocks, "BlockOffset", blockoffset);
  copy(intblocks, "MinBlockArea", value(block, 3));
  copy(intblocks, "MinBlockWidth", value(block, 4));
  setnumber(intblocks, "OffsetCarrier", blockoffset);
  copy(intblocks, "StripsEntireHole", value(block, 6));

  CDefaultContainer* extblocks = findclass(autonew, "CAutoStripExtUpperBlocks");
  // The single older GuillotineOffset becomes the start value of five separate offsets.
  for (const char* name : {"KnifeOffset", "OffsetAboveBar", "OffsetBelowBar", "OffsetAboveWing", "OffsetBackStripRule"})
    copy(extblocks, name, value(extstrip, 4));
  copy(extblocks, "GuillotineType", value(extstrip, 2));
  copy(extblocks, "WoodStripWidth", value(extstrip, 0));

  CDefaultContainer* intrules = findclass(autonew, "CAutoStripUpperInternalRules");
  copy(intrules, "IntMinEdgeToRule", value(rule, 0));
  copy(intrules, "IntMinRuleLen", value(rule, 1));
  copy(intrules, "IntMinRuleToRule", value(rule, 2));
  // Index 4 is right: 3 is the older Clearance, which is not copied.
  copy(intrules, "IntPointage", value(rule, 4));

  CDefaultContainer* extrules = findclass(autonew, "CAutoStripUpperExternalRules");
  const char* extnames[] = {"ExtMinEdgeToRule", "ExtMaxEdgeToRule", "ExtMaxRuleLen",
                            "ExtMinRuleLen",    "ExtMinRuleToRule", "ExtPointage"};
  // extnames[k] must name the same quantity as value k of COldAutoStripExteriorRule.
  for (size_t k = 0; k < 6; ++k) copy(extrules, extnames[k], value(extrule, k));

  CDefaultContainer* prefs = findclass(autonew, "CAutoStripGenPreferences");
  copy(prefs, "UseWoodBlocks", value(general, 0));
  copy(prefs, "UsePushPins", value(general, 1));
  copy(prefs, "UseRules", value(general, 2));
  copy(prefs, "ExternalPref", value(extstrip, 3));

  CDefaultContainer* pushint = findclass(autonew, "CAutoPushPinIntPlaceOptions");
  copy(pushint, "PushIntPinToPin", value(pushdef, 0));
  // Set outright, as no older value is read for it.
  setnumber(pushint, "PushIntAddOffset", 0);
  // Lists every push pin of the new table as used. The default pins without workspaces give
  // "3.175000", "4.762000", "6.350000" and "7.937500".
  if (pushint != nullptr && pushint->Find("PushPinsUsed") != nullptr) {
    std::vector<std::string> used;
    if (CDefaultContainer* table = sub(upper, {3}))
      for (size_t k = 0; k < table->Count(); ++k)
        if (auto* row = table->At<CDefaultContainer>(k))
          used.push_back(pinname(row->GetText("Workspace"), row->GetFloat("Size")));
    pushint->SetList("PushPinsUsed", std::move(used));
    pushint->SetModified(true);
  }
  // The exterior distance comes from the exterior strip group, default 254, not from the push pin
  // group, whose 76.2 went to the interior pins above.
  copy(findclass(autonew, "CAutoPushPinExtPlaceOptions"), "PushExtPinToPin", value(extstrip, 1));
  copy(findclass(autonew, "CAutoBlockPinPlaceOptions"), "BlockPinToPin", value(blockdef, 0));

  // The carrier rules moved from the lower board to the auto stripping group, so they are looked
  // up under autonew.
  CDefaultContainer* carriernew = findclass(autonew, "CCarrierRules");
  const char* carriernames[] = {"LengthRoundVal", "MinLength", "MinExtension",
                                "FlapLength",     "FlapPointsRight", "RuleLengthType"};
  for (size_t k = 0; k < 6; ++k) copy(carriernew, carriernames[k], value(carrier, k));
  return true;
}
