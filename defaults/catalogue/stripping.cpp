#include "defaults/catalogue/stripping.h"

#include <cmath>
#include <cstdio>

#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/formats.h"

using namespace qbdef;

namespace {

// One label serves many values of the external side.
constexpr uint32_t kExternal = 27739;

std::string pinvar(int pin, const char* member) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "MSTRP.AUTO.PINS.PIN%d.%s", pin, member);
  return buf;
}

}  // namespace

CAutoBlockPinPlaceOptions::CAutoBlockPinPlaceOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".bpin.");
  addlength(this, "BlockPinToPin", 254, ".dist", 26714);
  addtext(this, "BlockPinName", "", ".bpnam$", 27739);
}

CAutoPushPinExtPlaceOptions::CAutoPushPinExtPlaceOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".pins.");
  addlength(this, "PushExtPinToPin", 254, "mstrp.auto.ext.dist", 26714);
  addlength(this, "PushExtAddOffset", 0, "mstrp.auto.ext.aoff", kExternal);
  addlength(this, "PushExtBackStripOffset", 0, ".bsoff", kExternal);
  addlength(this, "PushExtAboveBarlineOffset", 0, ".aboff", kExternal);
  addlength(this, "PushExtBelowBarlineOffset", 0, ".bboff", kExternal);
  addlength(this, "PushExtAboveWingsOffset", 0, ".wngoff", kExternal);
  addtext(this, "ExtPushPinName", "", ".extnm$", kExternal);
}

CAutoPushPinIntPlaceOptions::CAutoPushPinIntPlaceOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".pins.");
  addlength(this, "PushIntPinToPin", 76.2f, ".dist", 26714);
  addlength(this, "PushIntAddOffset", 0, "mstrp.auto.knoff", 26745);
  addlength(this, "PushIntAddOffCarrier", 0, "fstr.carry.aoffp", kExternal);
  addstrings(this, "PushPinsUsed");
  addstrings(this, "PushPinGMsUsed");
}

int CAutoPushPinIntPlaceOptions::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  int result = 0;
  float count = 0;
  if (varexists(doc, "MSTRP.AUTO.PINS.NUM") && getrealvarbyname(doc, "MSTRP.AUTO.PINS.NUM", &count) == 0) {
    clearmsg();
    count = 0;
  }
  const int pins = count > 0 ? static_cast<int>(count) : 0;
  for (int pin = 1; pin <= pins; ++pin) {
    const std::string use = pinvar(pin, "USE");
    if (force != 0 || !varexists(doc, use.c_str())) {
      const int r = SetDocumentReal(doc, use, 0);
      if (r != 0) result = r;
    }
  }
  const float unit = doc->unitscale > 0 ? doc->unitscale : 25.4f;
  const float tolerance = GetCompareTolerance();
  for (const std::string& entry : At<CCADDefault>(3)->List()) {
    float size = 0;
    const bool isnumber = !entry.empty() && evalrealinview(doc, nullptr, entry.c_str(), &size) == 1;
    for (int pin = 1; pin <= pins; ++pin) {
      bool match = false;
      if (isnumber) {
        float pinsize = 0;
        match = getrealvarbyname(doc, pinvar(pin, "SIZE").c_str(), &pinsize) != 0 &&
                std::fabs(pinsize * unit - size) <= tolerance;
      } else {
        char text[kVarTextSize + 1] = {};
        match = gettextvarbyname(doc, pinvar(pin, "WS$").c_str(), text, kVarTextSize) != 0 && entry == text;
      }
      clearmsg();
      if (match) {
        const int r = SetDocumentReal(doc, pinvar(pin, "USE"), 1.0f);
        if (r != 0) result = r;
        break;
      }
    }
  }
  std::string names;
  const std::vector<std::string>& list = At<CCADDefault>(4)->List();
  for (size_t k = 0; k < list.size(); ++k) names += (k ? ";" : "") + list[k];
  int r = SetDocumentText(doc, "MSTRP.AUTO.PINS.PPNAM$", names);
  if (r != 0) result = r;
  r = CDefaultData::WriteToDocument(doc, force);
  return r != 0 ? r : result;
}

CAllowanceDefaults::CAllowanceDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "LeftM", 0, ".left", 26565);
  addlength(this, "RightM", 0, ".right", 26567);
  addlength(this, "TopM", 0, ".top", 26570);
  addlength(this, "BottomM", 0, ".bottom", 11993);
}

CAutoStripDefaults::CAutoStripDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("mstrp.auto.");
  Add(new CAutoStripLowerStripping(this, ""));
  Add(new CAutoStripIntUpperBlocks(this, ""));
  Add(new CAutoStripExtUpperBlocks(this, ""));
  Add(new CAutoStripUpperInternalRules(this, ""));
  Add(new CAutoStripUpperExternalRules(this, ""));
  Add(new CAutoStripGenPreferences(this, ""));
  Add(new CAutoPushPinIntPlaceOptions(this, ""));
  Add(new CAutoPushPinExtPlaceOptions(this, ""));
  Add(new CAutoBlockPinPlaceOptions(this, ""));
  Add(new CCarrierRules(this, ""));
  Add(new CAutoStripInterference(this, ""));
}

CAutoStripLowerStripping::CAutoStripLowerStripping(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("fstr.");
  addlength(this, "InternalOffset", 0.79375f, ".ioff", 21955);
  addlength(this, "ExternalOffset", 0.79375f, ".off", 21955);
  addlength(this, "LowerBarOffset", 0.79375f, ".baroff", 27728);
  addbool(this, "StripSides", 1, ".wtyp.sides", 27737);
  addbool(this, "StripBack", 1, ".wtyp.back", 27738);
}

CAutoStripIntUpperBlocks::CAutoStripIntUpperBlocks(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".blk.");
  addlength(this, "BlockOffset", 0.79375f, ".off", 26734);
  // Half a square inch.
  addarea(this, "MinBlockArea", 322.58f, ".mina", 26736);
  addlength(this, "MinBlockWidth", 6.35f, ".minw", 26738);
  addlength(this, "OffsetCarrier", 1.5875f, "fstr.carry.aoffb", kExternal);
  addbool(this, "StripsEntireHole", 0, ".all", 26737);
}

CAutoStripExtUpperBlocks::CAutoStripExtUpperBlocks(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Its own absolute prefix: the set's "mstrp.auto." does not apply.
  SetCorePath("mstrp.");
  addlength(this, "KnifeOffset", 1.5875f, ".gloff", 27740);
  addlength(this, "OffsetAboveBar", 1.5875f, ".aboff", kExternal);
  addlength(this, "OffsetBelowBar", 1.5875f, ".bboff", kExternal);
  addlength(this, "OffsetAboveWing", 1.5875f, ".wngoff", kExternal);
  addlength(this, "SlotWidth", 6.35f, ".slotw", 27742);
  addint(this, "GuillotineType", 1, ".auto.ext.gtyp", kExternal);
  addlength(this, "BackEdgeOffset", 0, ".auto.ext.back", 27743);
  addlength(this, "SideEdgeOffset", 0, ".auto.ext.side", 27744);
  addlength(this, "WoodStripWidth", 31.75f, ".auto.ext.width", 26713);
  addlength(this, "OffsetBackStripRule", 1.5875f, ".bsoff", kExternal);
}

CAutoStripUpperInternalRules::CAutoStripUpperInternalRules(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".rule.");
  addstrings(this, "RuleNamesUsed");
  addlength(this, "IntMinEdgeToRule", 1.5875f, ".off", 26720);
  addlength(this, "IntMaxEdgeToRule", 6.35f, ".roff", 26721);
  addlength(this, "IntMinRuleLen", 12.7f, ".min", 26723);
  addlength(this, "IntMinRuleToRule", 3.175f, ".spc", 26724);
  addlength(this, "IntAddOffset", 0, ".aoff", kExternal);
  addlength(this, "IntAddOffCarrier", 0, "fstr.carry.aoffr", kExternal);
  addbool(this, "UseGenericRule", 1, ".usegr", kExternal);
  addfloat(this, "IntPointage", 2, ".poi", 26660);
  addregkey(this, "IntBriFormulaRegKey", "");
  addlength(this, "IntMinLineLen", 12.7f, ".minl", kExternal);
}

CAutoStripUpperExternalRules::CAutoStripUpperExternalRules(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".xrule.");
  addlength(this, "ExtMinEdgeToRule", 1.5875f, ".off", 26720);
  addlength(this, "ExtMaxEdgeToRule", 9.525f, ".roff", 26721);
  addlength(this, "ExtMaxRuleLen", 304.8f, ".max", 26722);
  addlength(this, "ExtMinRuleLen", 50.8f, ".min", 26723);
  addlength(this, "ExtMinRuleToRule", 1.5875f, ".rdist", 26724);
  addlength(this, "ExtAddOffset", 0, ".aoff", kExternal);
  addlength(this, "ExtAddBackStripOffset", 0, ".bsoff", kExternal);
  addlength(this, "ExtAddAboveBarlineOffset", 0, ".aboff", kExternal);
  addlength(this, "ExtAddBelowBarlineOffset", 0, ".bboff", kExternal);
  addlength(this, "ExtAddAboveWingsOffset", 0, ".wngoff", kExternal);
  addfloat(this, "ExtPointage", 2, ".poi", 26660);
  addregkey(this, "ExtBriFormulaRegKey", "");
  addlength(this, "ExtMinLineLen", 3.175f, ".minl", kExternal);
}

int CAutoStripUpperExternalRules::WriteToDocument(zdoc_tag* doc, int force) {
  int result = CDefaultData::WriteToDocument(doc, force);
  const int r = SetDocumentText(doc, "MSTRP.AUTO.XRULE.BRNAM$", At<CCADDefault>(11)->GetText());
  return r != 0 ? r : result;
}

CAutoStripGenPreferences::CAutoStripGenPreferences(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addbool(this, "UseWoodBlocks", 1, ".useb", 26741);
  addbool(this, "UsePushPins", 1, ".usep", 26742);
  addbool(this, "UseRules", 1, ".user", 26743);
  addint(this, "ExternalPref", 1, ".ext.etyp", 27736);
  addbool(this, "StripToolLower", 1, ".strlo", 27733);
  addbool(this, "StripToolUpper", 1, ".strup", 27734);
  addbool(this, "StripToolInternal", 1, ".strin", 27735);
  addbool(this, "StripToolExternal", 1, ".strex", 27736);
}

CAutoStripInterference::CAutoStripInterference(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "AddOffsetBlock", 0, ".amodb", kExternal);
  addlength(this, "AddOffsetPin", 0, ".amodp", kExternal);
  addlength(this, "AddOffsetRule", 0, ".amodr", kExternal);
}
