#include "defaults/catalogue/startup.h"

#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/digitizer.h"
#include "defaults/catalogue/allgroups.h"

using namespace qbdef;

CStartupDatabaseOptions::CStartupDatabaseOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "DisableDatabase", 0);
  addbool(this, "DisableThumbnails", 0);
  addbool(this, "ShowDBDialogOnNew", 1);
  addbool(this, "ShowDBDialogOnSave", 1);
  addbool(this, "DefResViewFileDlg", 0);
  addbool(this, "ShowCreateAsDialogOnNew", 0);
  addint(this, "DBThumbnailFormat", 0);
  addbool(this, "DontCreateNewStyles", 0);
  addbool(this, "UseDBEntityCache", 0);
  addbool(this, "AutoSynchDiskFile", 1);
  addbool(this, "EnableSkipDB", 1);
  addbool(this, "ShowAllCustomers", 1);
  addbool(this, "ShowAllDesigners", 1);
  Add(new CDefaultDBOwner(this, ""));
  Add(new CDefaultDBDesigner(this, ""));
  Add(new CDefaultDBSalesperson(this, ""));
  addint(this, "SDDBDlgCustimizationOption", 0);
  addtext(this, "SDDBDlgCustomExeFile", "MyDesignDBDlg.exe");
  addint(this, "MFGDBDlgCustimizationOption", 0);
  addtext(this, "MFGDBDlgCustomExeFile", "MyMfgDBDlg.exe");
  Add(new CCustomDBDlgTable(this, "DBDlgCustimizationTable"));
  Add(new CCustomDlgTableData(this, "DBDlgProjectDef"));
  addint(this, "CompanyDisplay", 0);
  addint(this, "ProjectDlgCustimizationOption", 0);
  addbool(this, "ResetProjDocCntrOnCopy", 1);
}

CStartupSnapOptions::CStartupSnapOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "SnapTolerance", 5);
  addfloat(this, "AngleMain", 5);
  addfloat(this, "AngleZoom", 1);
  addlength(this, "LengthMainInch", 1.5875f);
  addlength(this, "LengthMainMM", 2);
  addlength(this, "LengthZoomInch", 0.396875f);
  addlength(this, "LengthZoomMM", 1);
  for (const auto& [name, on] : std::initializer_list<std::pair<const char*, int>>{
           {"AngleRefAllAxes", 1}, {"UseSnap", 1}, {"FreeHandGeom", 0}, {"FreeHandAnno", 1}, {"SnapEndPoint", 1},
           {"SnapIntersect", 1}, {"SnapFreeCoord", 0}, {"SnapMiddlePoint", 1}, {"SnapToSolids", 0},
           {"SnapToCartons", 1}, {"AutoExtend", 1}, {"DraftAssist", 0}, {"MOExtend", 0}, {"MOTangent", 0},
           {"MONormal", 0}, {"MOHorizVert", 0}, {"AutoHorizVert", 0}})
    addbool(this, name, on);
  addint(this, "MONumberExt", 0);
  addint(this, "MONumberClick", 0);
  addbool(this, "SnapAnnPos", 1);
  ReadAppSettings();
}

void CStartupSnapOptions::ReadAppSettings() {
  if (!DesignAppSettings().running) return;
  SetGroupValues(*this, DesignAppSettings().snap);
  SetNumber("DraftAssist", 1);
  for (const char* name : {"MOExtend", "MOTangent", "MONormal", "MOHorizVert", "MONumberExt", "MONumberClick"})
    SetNumber(name, 0);
}
void CStartupSnapOptions::WriteAppSettings() { DesignAppSettings().snap = GroupValues(*this); }
