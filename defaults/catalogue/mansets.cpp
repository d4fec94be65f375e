/*
 * Builds the manufacturing option tree and the table rows that hold it. A row owns one
 * CManufacturingDefaults set plus its press keys, version and file name, and the set nests the
 * start-up defaults as one of its groups. When a row's parameter file has been read, the version
 * decides whether CarryOverOldManParameters reads that file again in the older layout and fills
 * the current groups from it.
 */
#include "defaults/catalogue/mansets.h"

#include "defaults/catalogue/blankingsets.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/layoutboards.h"
#include "defaults/catalogue/nicks.h"
#include "defaults/catalogue/oldsets.h"
#include "defaults/catalogue/allgroups.h"
#include "defaults/catalogue/presses.h"
#include "defaults/catalogue/rubber.h"
#include "defaults/catalogue/sheets.h"
#include "defaults/catalogue/singledesign.h"
#include "defaults/catalogue/stripping.h"

using namespace qbdef;

CManufacturingStartupDefaults::CManufacturingStartupDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CSideDefaults(this, ""));
  Add(new CFluteGrainDefaults(this, ""));
  Add(new CDieSideDefaults(this, ""));
  Add(new CLayoutGutterDefaults(this, ""));
  Add(new CDefaultBridging(this, ""));
  Add(new CNickFormulaDefaults(this, ""));
  Add(new CSheetSizeRoundingDef(this, ""));
}

CManufacturingDefaults::CManufacturingDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // The carry-over reaches the lower and upper boards here as children 1 and 2, but looks up
  // CAutoStripDefaults by class name.
  Add(new CDieBoardManDefaults(this, ""));
  Add(new CLowerStripManDefaults(this, ""));
  Add(new CUpperStripManDefaults(this, ""));
  Add(new CStripManDefaults(this, ""));
  Add(new CTackBridgesDefaults(this, ""));
  Add(new CBurnName(this, ""));
  Add(new CManufacturingStartupDefaults(this, ""));
  Add(new CFrontWasteSepManDefaults(this, ""));
  Add(new CRulePathParams(this, ""));
  Add(new CAutoStripDefaults(this, ""));
  Add(new CRubberParameters(this, ""));
  Add(new CBlankingParameters(this, ""));
}

CManDefaultsParamSetItem::CManDefaultsParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  addregkey(this, "PrintPress", "");
  addregkey(this, "DiePress", "");
  SetParameters(new CManufacturingDefaults(this, ""));
  // New sets start at 600, so a lower number has to come from stored data.
  addint(this, "Version", 600);
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

void CManDefaultsParamSetItem::ConvertOldManDefaultsParamSet(const std::string& path) {
  if (GetInt("Version") >= 600) return;
  // The new version ends the conversion for good: a set at 500 becomes 600, and the next call
  // returns at the test above.
  SetNumber("Version", 600);
  SetModified(true);
  CarryOverOldManParameters(GetParameters(), path);
}

CManDefaultsParamSets::CManDefaultsParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
