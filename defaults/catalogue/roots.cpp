/*
 * Puts the whole defaults tree together: the root adds the user and application branches, and each
 * constructor adds its own children, so making the root makes everything below it with its
 * starting values. Loading is a separate step. The user branch then overrides loading, saving and
 * exporting: a load of the user's values also imports the user's options file, a save returns to
 * the source of the last load, and an export notes its path once it has succeeded.
 */
#include "defaults/catalogue/roots.h"

#include <filesystem>
#include <system_error>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/diefix.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/blanking.h"
#include "defaults/catalogue/blankingsets.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/outputs.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/digitizer.h"
#include "defaults/catalogue/allgroups.h"
#include "defaults/catalogue/reports.h"
#include "defaults/catalogue/startup.h"
#include "defaults/catalogue/viewgroups.h"

// Readers take the children by position: the orders below never change.

void MakeDefaultsRoot(void (*visit)(CDefaultContainer* root)) {
  // Each call builds a new tree that lives only until visit returns, so the callback must not keep
  // the root or pointers into it. No values are loaded here, and visit must not be null.
  CPlenorCADDefaults root(nullptr, "");
  visit(&root);
}

CPlenorCADDefaults::CPlenorCADDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // The user branch is child 0 and the application branch child 1; a start-up group is therefore
  // reached as child 0 of the root, child 0 of that, then its own place.
  Add(new CPlenorCADUserDefaults(this, ""));
  Add(new CPlenorCADApplicationDefaults(this, ""));
}

CPlenorCADApplicationDefaults::CPlenorCADApplicationDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDefTreeLastRegKey(this, ""));
  Add(new CDefWindowPosInfo(this, ""));
  Add(new COpenDlgPosInfo(this, ""));
  Add(new CDefDlgPosInfo(this, ""));
}

CPlenorCADUserDefaults::CPlenorCADUserDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Counting from 0, CPrintingPressParamSets is child 15 and CBlkMachineParamSets, the last, child
  // 46. A group inserted in between would shift each one after it, so a new one goes at the end as
  // child 47.
  Add(new CStartupDefaults(this, ""));
  Add(new CStartupDesignDefaults(this, ""));
  Add(new CPropertyDefaults(this, ""));
  Add(new CStyleCatalogTable(this, ""));
  Add(new CCalcExpTable(this, ""));
  Add(new CPromptedTextTable(this, ""));
  Add(new CGeometryToolCatalogTable(this, ""));
  Add(new CFormCatalogTable(this, ""));
  Add(new COutputsTable(this, ""));
  Add(new C3DOutputsTable(this, ""));
  Add(new CLibFnctsTable(this, ""));
  Add(new CTLibFnctsTable(this, ""));
  Add(new CPlottingStyleTable(this, ""));
  Add(new CSpecialRuleTable(this, ""));
  Add(new CDiePressParamSets(this, ""));
  Add(new CPrintingPressParamSets(this, ""));
  Add(new CManDefaultsParamSets(this, ""));
  Add(new CSingleDesignParamSets(this, ""));
  Add(new CBridgingDefaultsTable(this, ""));
  Add(new CImportTuningFileTable(this, ""));
  Add(new CNCImportTuningFileTable(this, ""));
  Add(new CNCExportTuningFileTable(this, ""));
  Add(new CLaserTuningFileTable(this, ""));
  Add(new CIntelLayDefaults(this, ""));
  Add(new COutputDestinationTable(this, ""));
  Add(new CDigitizerFileTable(this, ""));
  Add(new CIntelligentCountersTable(this, ""));
  Add(new CTackBridgeTable(this, ""));
  Add(new CBridgeOnTeethDfltTable(this, ""));
  Add(new CDieFixDefaults(this, ""));
  Add(new CHoleCatalog(this, ""));
  Add(new CHatchCatalog(this, ""));
  Add(new CSheetUtilization(this, ""));
  Add(new CSubtypeCatalog(this, ""));
  Add(new CNickFormulasTable(this, ""));
  Add(new CNickStylesTable(this, ""));
  Add(new CCustomizedToolbarsData(this, ""));
  Add(new CShortcuts(this, ""));
  Add(new CShortcutsProfile(this, ""));
  // A set and not a table: its three tables lie one level down, so report rows sit one level
  // deeper than the rows of the tables added directly here.
  Add(new CDBReports(this, ""));
  Add(new CRubberTypesTable(this, ""));
  Add(new CRubberParamSets(this, ""));
  Add(new CPortivoDefaults(this, ""));
  Add(new CMenuPlugInTable(this, ""));
  Add(new CPalletizationDefaults(this, ""));
  Add(new CBlankingParamSets(this, ""));
  Add(new CBlkMachineParamSets(this, ""));
}

CStartupDefaults::CStartupDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Places run from 0 for the units format to 36 for CDocNameCaseOpt.
  Add(new CUnitsFormatDefaults(this, ""));
  Add(new CStartupCloseUpDefaults(this, ""));
  Add(new CStartupSnapOptions(this, ""));
  Add(new CStartupOurunOptions(this, ""));
  Add(new CCounterSheet(this, ""));
  Add(new CMRUFileList(this, ""));
  Add(new CMRUProjectList(this, ""));
  Add(new COutputScaleTable(this, ""));
  Add(new CAutoSaveOptions(this, ""));
  Add(new CLocalTempDir(this, ""));
  Add(new CDimensionFormatDefaults(this, ""));
  Add(new CRevDiskFileFmt(this, ""));
  Add(new CDefMFGUserLayers(this, ""));
  Add(new CAutoRepeatOptions(this, ""));
  Add(new CToolDefaults3D(this, ""));
  Add(new CLightDefaults3D(this, ""));
  Add(new CDirect3DOpenGL(this, ""));
  Add(new CSpellingDefaults(this, ""));
  Add(new CImport3DOptions(this, ""));
  Add(new CDoubleKnifeRemoval(this, ""));
  Add(new CEmbeddedDesignCheck(this, ""));
  Add(new CMfgViewOptions(this, ""));
  Add(new CStretchByLassoOpt(this, ""));
  Add(new C3DViewMode(this, ""));
  Add(new CEmbDeWinSize(this, ""));
  Add(new CLineTypeLabelOpt(this, ""));
  Add(new CPDFStartupOptions(this, ""));
  Add(new CHatchToolOpt(this, ""));
  Add(new CDocBarOpt(this, ""));
  Add(new CMateToolOpt(this, ""));
  Add(new CNudgeOpt(this, ""));
  Add(new CDxfDwgOptionsDef(this, ""));
  Add(new CDefaultPalletApp(this, ""));
  Add(new CPrintAreaOptions(this, ""));
  Add(new CDynamicArtDefs(this, ""));
  Add(new CDropoutCheckOpt(this, ""));
  Add(new CDocNameCaseOpt(this, ""));
}

CStartupDesignDefaults::CStartupDesignDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Places run from 0 to 16, ending with CDistributeLayersDef.
  Add(new CScreenColorDefaults(this, ""));
  Add(new CStartupDefaultBoard(this, ""));
  Add(new CDefaultParameterSets(this, ""));
  Add(new CStartupDatabaseOptions(this, ""));
  Add(new CStartupDefaultPlottingStyle(this, ""));
  Add(new CDWBViewMode(this, ""));
  Add(new CDefImportTuning(this, ""));
  Add(new CDefLineTypeSet(this, ""));
  Add(new CRuleLabelsDef(this, ""));
  Add(new CVRMLExportOptions(this, ""));
  Add(new CSaveOptions(this, ""));
  Add(new CRebuildOptions(this, ""));
  Add(new CDesignChecks(this, ""));
  Add(new CRuleLengthDlgSetting(this, ""));
  Add(new C3DPreviewDlgSetting(this, ""));
  Add(new CLayersDlgOrder(this, ""));
  Add(new CDistributeLayersDef(this, ""));
}

CPropertyDefaults::CPropertyDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  // Places run from 0 to 10. The 3D dimension defaults are child 8, away from the plain dimension
  // defaults at child 2.
  Add(new CArrowDefaults(this, ""));
  Add(new CDetailDefaults(this, ""));
  Add(new CDimensionDefaults(this, ""));
  Add(new CGeometryDefaults(this, ""));
  Add(new CHatchDefaults(this, ""));
  Add(new CTextDefaults(this, ""));
  Add(new CGraphicsDefaults(this, ""));
  Add(new CJPEGSaveDefaults(this, ""));
  Add(new CDimensionDefaults3D(this, ""));
  Add(new CLineTypeLabelDefaults(this, ""));
  Add(new CMateDefaults(this, ""));
}

// The base loads first and the options file is imported after it, for the user source only. A
// failure of the base survives a successful import, because result is replaced only when a step
// here fails.
int CPlenorCADUserDefaults::Load(int source, int flag) {
  int result = CDefaultSet::Load(source, flag);
  if (source != kDefaultsUser) return result;
  std::string path;
  // Not being able to work out the path is a failed read, unlike a path where no file exists.
  if (GetDefaultsFilePath(path, kDefaultsUser) != 0) return kDefaultsReadFailed;
  std::error_code ec;
  // With the error code passed in, exists does not throw; a path that cannot be examined gives
  // false and is treated like a file that is not there, leaving the base's result.
  if (!std::filesystem::exists(path, ec)) return result;
  if (ImportFile(path) != 0) result = kDefaultsReadFailed;
  return result;
}

int CPlenorCADUserDefaults::Save(int source) {
  // Back to where the values came from (both sources: the user's).
  const int from = GetLoadSource();
  // The argument counts only when no load source is recorded (0); after a load from another
  // source, that one is written whatever the caller passed.
  return CDefaultSet::Save(from != 0 ? from : source);
}

// Only a successful export clears the pending save and records the path. After a failure the
// changes still count as unsaved, and ExportedPath keeps the last successful path, or stays empty
// if there was none.
int CPlenorCADUserDefaults::ExportRegFile(const std::string& path, int source) {
  const int result = CDefaultSet::ExportRegFile(path, source);
  if (result == 0) {
    SetSavePending(false);
    exported_ = path;
  }
  return result;
}
