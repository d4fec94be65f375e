#include "defaults/catalogue/designgroups.h"

using namespace qbdef;

namespace {
// One hundredth of an inch in millimetres, as the program keeps it.
constexpr float kHundredthInch = 0.254f;
const char* const kNudgeSteps[8] = {"FixedNudgeMM",      "FixedNudgeIN",      "FixedNudgeShiftMM",
                                    "FixedNudgeShiftIN", "FixedNudgeCtrlMM",  "FixedNudgeCtrlIN",
                                    "FixedNudgeShiftCtrlMM", "FixedNudgeShiftCtrlIN"};
}  // namespace

qbdesignapp& DesignAppSettings() {
  static qbdesignapp settings;
  return settings;
}

int RecentFileListLength(int32_t storedsize) { return storedsize <= 0 ? 4 : storedsize; }

CLayerPlacementOptions::CLayerPlacementOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseOptions", 0);
  addtext(this, "LayerName", "");
  addint(this, "Class", 5);
  addbool(this, "Background", 0);
}

CLayersDlgOrder::CLayersDlgOrder(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addradio<CLayerDlgOrderRadioGroup>(this, "LayerDlgOrder", 1, "", 18327);
}

CJPEGSaveDefaults::CJPEGSaveDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "JPEGQuality", 50);
  ReadAppSettings();
}

void CJPEGSaveDefaults::ReadAppSettings() { At<CCADDefault>(0)->SetInt(DesignAppSettings().jpegquality); }
void CJPEGSaveDefaults::WriteAppSettings() { DesignAppSettings().jpegquality = At<CCADDefault>(0)->GetInt(); }

CLibFnctsTableItem::CLibFnctsTableItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  addtext(this, "CmdFile", "");
  addbool(this, "TrueLibFnction", 1);
}

CLibFnctsTable::CLibFnctsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CMRUProjectList::CMRUProjectList(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "MRUProjectListSize", 4);
}

CMfgViewOptions::CMfgViewOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ItemLabelType", 0);
  addlength(this, "MaxSize", 150 * kHundredthInch);
  addbool(this, "LabelItalic", 1);
  addbool(this, "RubberFill", 1);
  addint(this, "ColorBy", 0);
  addbool(this, "ShowElementNumber", 0);
  addlength(this, "TextSize", 28 * kHundredthInch);
  addbool(this, "TextItalic", 0);
}

CNudgeOpt::CNudgeOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "ShowNudgeOpts", 1);
  addbool(this, "UseNudgeWithStretch", 0);
  addbool(this, "UseNudgeWithFixed", 0);
  addbool(this, "UseNudgeAlongLine", 0);
  const qbdesignapp factory;
  for (int k = 0; k < 8; ++k) addfloat(this, kNudgeSteps[k], factory.nudgesteps[k]);
}

void CNudgeOpt::ReadAppSettings() {
  const qbdesignapp& app = DesignAppSettings();
  SetNumber("ShowNudgeOpts", app.shownudge);
  SetNumber("UseNudgeWithStretch", app.nudgestretch);
  SetNumber("UseNudgeWithFixed", app.nudgefixed);
  SetNumber("UseNudgeAlongLine", app.nudgeline);
  for (int k = 0; k < 8; ++k) At<CCADDefault>(4 + k)->SetFloat(app.nudgesteps[k]);
}

void CNudgeOpt::WriteAppSettings() {
  qbdesignapp& app = DesignAppSettings();
  app.shownudge = GetInt("ShowNudgeOpts");
  app.nudgestretch = GetInt("UseNudgeWithStretch");
  app.nudgefixed = GetInt("UseNudgeWithFixed");
  app.nudgeline = GetInt("UseNudgeAlongLine");
  for (int k = 0; k < 8; ++k) app.nudgesteps[k] = At<CCADDefault>(4 + k)->GetFloat();
}

COffsetPlacementOptions::COffsetPlacementOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseOptions", 0);
  addfloat(this, "FromCut", 0.79375f);
  addfloat(this, "FromCrease", 0.79375f);
}
