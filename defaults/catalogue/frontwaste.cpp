/*
 * Builds the restore-option groups and the front waste separator set with their factory values.
 * The flute and grain group extends the common restore options, while the separator set nests an
 * offsets group and a corners group that take their variable prefix from it.
 */
#include "defaults/catalogue/frontwaste.h"

using namespace qbdef;

CGenericRestoreOptions::CGenericRestoreOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addradio<CRestoreOption>(this, "OptOnRestore", 1, "", 26769);
  addbool(this, "Warn", 0, "", 26770);
}

CFluteGrainDefaults::CFluteGrainDefaults(CDefaultContainer* parent, std::string keyname)
    : CGenericRestoreOptions(parent, std::move(keyname)) {
  // Runs after the base constructor, so the fixed name replaces whatever key name was passed in.
  SetKeyName("Flute/grain defaults");
  SetLabelText(std::string());  // its own label, not the name it was given
  // Lands at position 2, behind the two values the base adds; readers by position depend on this.
  addradio<CFluteGrainOption>(this, "FluteGrain", 1, "", 26774);
}

CFwsOffsetDefaults::CFwsOffsetDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "^") {
  addradio<CRadioSeparatorType>(this, "Separator", 1, ".holp", 26886);
  // 1/32 inch: 25.4 / 32 = 0.79375 mm.
  addlength(this, "FollowOffset", 0.79375f, ".off", 26887);
  addbool(this, "UseMountingBar", 1, ".umb", 26888);
}

CWoodCorners::CWoodCorners(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "^") {
  addradio<CRadioCornerType>(this, "Type", 1, ".crad", 26579);
  // 3/4 inch, as is the chamfer below.
  addlength(this, "Radius", 19.05f, ".vcrad", 26583);
  addlength(this, "Chamfer", 19.05f, ".chamf", 26584);
}

CFrontWasteSepManDefaults::CFrontWasteSepManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "sep.def.") {
  Add(new CFwsOffsetDefaults(this, ""));
  Add(new CWoodCorners(this, ""));
}
