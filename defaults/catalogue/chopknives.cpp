/*
 * Defines the default groups for chop knives, carrier rules, calculation expressions and
 * palletising. The three chop knife groups share one mechanism: while building, each group records
 * which of its values belongs to which numbered field of the application's settings, and
 * ReadAppSettings and WriteAppSettings then copy along those pairs. The settings object has to be
 * set before either does anything. The other groups here only declare their values and defaults.
 */
#include "defaults/catalogue/chopknives.h"

#include "defaults/catalogue/radios.h"

using namespace qbdef;

namespace {
// Borrowed, not owned: whoever sets it must keep the object alive, or set null before it goes
// away.
ChopKnifeSettings* gchopknives = nullptr;
}  // namespace

void SetAppChopKnifeSettings(ChopKnifeSettings* settings) { gchopknives = settings; }
ChopKnifeSettings* AppChopKnifeSettings() { return gchopknives; }

// The pointer refers to a value held by the group itself, so the pair stays valid only as long as
// that value does.
void CChopKnivesGroup::addfield(CCADDefault* value, int field) { fields_.emplace_back(value, field); }

void CChopKnivesGroup::ReadAppSettings() {
  // Without settings the values simply keep what they have, defaults included.
  if (gchopknives == nullptr) return;
  // Copies raw words with no conversion, so lengths, angles and flags all pass through the same
  // loop. A wrong field number would put one setting's bits into another without any error.
  for (const auto& [value, field] : fields_) value->SetCurrentWord(gchopknives->fields[field]);
}

void CChopKnivesGroup::WriteAppSettings() {
  if (gchopknives == nullptr) return;
  // Fields that no pair names are left untouched in the settings.
  for (const auto& [value, field] : fields_) gchopknives->fields[field] = value->CurrentWord();
}

CChopKnivesDefaults::CChopKnivesDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // The set and its three groups each set the same core path; the groups differ only in the names
  // and field numbers they add.
  SetCorePath("strip.grid.");
  Add(new CChopKnivesSizeDefaults(this, ""));
  Add(new CChopKnivesOtherDefaults(this, ""));
  Add(new CChopKnivesStandardDefaults(this, ""));
}

CChopKnivesSizeDefaults::CChopKnivesSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CChopKnivesGroup(parent, std::move(keyname), "") {
  SetCorePath("strip.grid.");
  // The second argument of addfield is the position in the settings, which does not follow the
  // order of adding: HorizAngle comes second but is field 2, while VertSize is field 1.
  addfield(addlength(this, "HorizSize", 76.2f, ".ssx"), 0);
  addfield(addfloat(this, "HorizAngle", 0, ".sax"), 2);
  addfield(addlength(this, "VertSize", 76.2f, ".ssy"), 1);
  addfield(addfloat(this, "VertAngle", 0, ".say"), 3);
  addfield(addfloat(this, "Tilt", 0, ".soy"), 4);
  // The core matches names without regard to case: readers use "small".
  addfield(addlength(this, "Minimum", 6.35f, ".Small"), 5);
  addfield(addlength(this, "ThinLength", 101.6f, ".thinl"), 8);
  addfield(addlength(this, "ThinWidth", 19.05f, ".thinw"), 7);
}

CChopKnivesOtherDefaults::CChopKnivesOtherDefaults(CDefaultContainer* parent, std::string keyname)
    : CChopKnivesGroup(parent, std::move(keyname), "") {
  SetCorePath("strip.grid.");
  // These four values fill fields 9 to 12, again not in order: BendLength is 11 and ArcSensitivity
  // 10.
  addfield(addlength(this, "CornerOffset", 6.35f, ".coff"), 9);
  addfield(addlength(this, "BendLength", 6.35f, ".blen"), 11);
  addfield(addlength(this, "ArcSensitivity", 12.7f, ".cacs"), 10);
  addfield(addfloat(this, "BendAngle", 30, ".bend"), 12);
}

CChopKnivesStandardDefaults::CChopKnivesStandardDefaults(CDefaultContainer* parent, std::string keyname)
    : CChopKnivesGroup(parent, std::move(keyname), "") {
  SetCorePath("strip.grid.");
  static const char* const uses[] = {".use1", ".use2", ".use3", ".use4"};
  static const char* const lens[] = {".slen1", ".slen2", ".slen3", ".slen4"};
  // Each pass adds a flag and its length: k = 0 gives UseLength1 in field 23 and Length1 in field
  // 27, k = 3 gives fields 26 and 30. The names count from 1, the fields from k. Only Length1
  // starts with a length other than zero, and all four flags start off.
  for (int k = 0; k < 4; ++k) {
    const std::string use = "UseLength" + std::to_string(k + 1);
    const std::string len = "Length" + std::to_string(k + 1);
    addfield(addbool(this, use.c_str(), 0, uses[k]), 23 + k);
    addfield(addlength(this, len.c_str(), k == 0 ? 25.4f : 0, lens[k]), 27 + k);
  }
  // Fields 31 and 32 follow directly on the four lengths, so a fifth length in the loop would
  // collide with HookLength.
  addfield(addlength(this, "HookLength", 6.35f, ".hklen"), 31);
  addfield(addlength(this, "HookRadius", 3.175f, ".hkrad"), 32);
}

CCarrierRules::CCarrierRules(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // This group is not a CChopKnivesGroup and records no field pairs, so the chop knife settings
  // neither fill it nor receive its values.
  SetCorePath("fstr.carry.");
  addlength(this, "LengthRoundVal", 25.4f, ".round", 26629);
  addlength(this, "MinLength", 38.1f, ".min", 26630);
  addlength(this, "MinExtension", 12.7f, ".ext", 26631);
  addlength(this, "FlapLength", 6.35f, ".flap", 26632);
  addbool(this, "FlapPointsRight", 1, ".dir", 26633);
  addradio<CRuleLengthType>(this, "RuleLengthType", 1, ".lentyp", 26634);
  addbool(this, "UseDesignFile", 1, ".usews", 27729);
  addfile(this, "DesignFileName", "MFG_CARRIERRULE.QRD", ".endws$", 27739);
  addradio<CDesignFileSide>(this, "DesignFileSide", 1, ".diesd", 27739);
  addlength(this, "BlendRadius", 3.175f, ".blend", 27739);
  addfloat(this, "Pointage", 2, ".pnt", 27739);
}

CCalcExpItem::CCalcExpItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  // SampleText and Title are added as translatable texts, the expression and the code as plain
  // ones.
  addtext(this, "CalcExp", "");
  addtranstext(this, "SampleText", "");
  addtranstext(this, "Title", "");
  addtext(this, "Code", "");
  // The name serves as both key and label, which is why the base gets a copy of it instead of
  // having it moved in.
  SetKeyName(name);
  SetLabelText(name);
}

CCalcExpTable::CCalcExpTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

// Plain numbers the document's unit never converts, though they are
// millimetres and kilograms: the palletising programs read them as given.
CPalletOptions::CPalletOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "MaxHeight", 1828.8f);
  addfloat(this, "MaxWeight", 453.5929f);
  addtext(this, "UserID", "");
  addtext(this, "DefPalletName", "");
  addfloat(this, "DefPalletLength", 0);
  addfloat(this, "DefPalletWidth", 0);
  addbool(this, "Stripped", 1);
  addbool(this, "TrueCaliper", 1);
  addfloat(this, "PalletTolerance", 3.175f);
  addfloat(this, "SlackLength", 0);
  addfloat(this, "SlackWidth", 0);
  addfloat(this, "SlackHeight", 0);
  addfloat(this, "MaxSizeLength", 0);
  addfloat(this, "MaxSizeWidth", 0);
  addfloat(this, "MaxSizeHeight", 0);
  addint(this, "MinPriCount", 12);
  addint(this, "MaxPriCount", 24);
  addbool(this, "DoOneSixteenth", 0);
  addint(this, "InstalledMode", 0);
}

// Adds nothing of its own: a value added to CPalletOptions appears here and in CTOPSOptions, and
// each object holds its own copy.
CKOVAOptions::CKOVAOptions(CDefaultContainer* parent, std::string keyname)
    : CPalletOptions(parent, std::move(keyname)) {}

CTOPSOptions::CTOPSOptions(CDefaultContainer* parent, std::string keyname)
    : CPalletOptions(parent, std::move(keyname)) {}

CPalletizationDefaults::CPalletizationDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Both option groups are always created, each starting from the same defaults.
  Add(new CKOVAOptions(this, ""));
  Add(new CTOPSOptions(this, ""));
}
