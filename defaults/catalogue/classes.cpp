#include "defaults/catalogue/classes.h"

#include <map>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/blanking.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/diefix.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/display.h"
#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/outputs.h"
#include "defaults/catalogue/placeholders.h"
#include "defaults/catalogue/radios.h"
#include "defaults/catalogue/reports.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/startup.h"

// Every group class of the catalogue that can be built on its own, by
// name: a new class gets its line here.
namespace {

template <class T>
CDefaultContainer* make() {
  return new T(nullptr, "");
}

using maker = CDefaultContainer* (*)();

const std::map<std::string, maker>& makers() {
  static const std::map<std::string, maker> table = {
      {"C2DU3DOptions", make<C2DU3DOptions>},
      {"C3DOutputsTable", make<C3DOutputsTable>},
      {"C3DPreviewDlgSetting", make<C3DPreviewDlgSetting>},
      {"C3DViewMode", make<C3DViewMode>},
      {"CAdvacedOutputData", make<CAdvacedOutputData>},
      {"CAnimationOptionsDef", make<CAnimationOptionsDef>},
      {"CArrowDefaults", make<CArrowDefaults>},
      {"CAutoRepeatOptions", make<CAutoRepeatOptions>},
      {"CAutoSaveOptions", make<CAutoSaveOptions>},
      {"CBalanceKnives", make<CBalanceKnives>},
      {"CBitmapOptionsDef", make<CBitmapOptionsDef>},
      {"CBlankingParamSets", make<CBlankingParamSets>},
      {"CBleedVarnishDefaults", make<CBleedVarnishDefaults>},
      {"CBlkFrameRequirementsDefaults", make<CBlkFrameRequirementsDefaults>},
      {"CBlkHoleDefaults", make<CBlkHoleDefaults>},
      {"CBlkMachineDefaults", make<CBlkMachineDefaults>},
      {"CBlkMachineLowerBoardDefaults", make<CBlkMachineLowerBoardDefaults>},
      {"CBlkMachineNSSDefaults", make<CBlkMachineNSSDefaults>},
      {"CBlkMachinePCellDefaults", make<CBlkMachinePCellDefaults>},
      {"CBlkMachineParamSets", make<CBlkMachineParamSets>},
      {"CBlkMachineParameters", make<CBlkMachineParameters>},
      {"CBlkMachinePresserDefaults", make<CBlkMachinePresserDefaults>},
      {"CBlkMachineTBoltDefaults", make<CBlkMachineTBoltDefaults>},
      {"CBlkMachineUpperBoardDefaults", make<CBlkMachineUpperBoardDefaults>},
      {"CBlkNSSDefaults", make<CBlkNSSDefaults>},
      {"CBlkPusherDetailsDefaults", make<CBlkPusherDetailsDefaults>},
      {"CBlkPusherEdgeDefaults", make<CBlkPusherEdgeDefaults>},
      {"CBlkUpperBoardRequirementsDefaults", make<CBlkUpperBoardRequirementsDefaults>},
      {"CBridgeOnTeethDfltTable", make<CBridgeOnTeethDfltTable>},
      {"CBridgingDefaultsTable", make<CBridgingDefaultsTable>},
      {"CBurnName", make<CBurnName>},
      {"CCalcExpTable", make<CCalcExpTable>},
      {"CColladaOptionsDef", make<CColladaOptionsDef>},
      {"CCostCenterDiePress", make<CCostCenterDiePress>},
      {"CCostCenterPrintingPress", make<CCostCenterPrintingPress>},
      {"CCounterSheet", make<CCounterSheet>},
      {"CCustomDBDlgFileData", make<CCustomDBDlgFileData>},
      {"CCustomDBDlgTable", make<CCustomDBDlgTable>},
      {"CCustomDlgTableData", make<CCustomDlgTableData>},
      {"CCustomToolSet", make<CCustomToolSet>},
      {"CCustomizedToolbars", make<CCustomizedToolbars>},
      {"CCustomizedToolbarsData", make<CCustomizedToolbarsData>},
      {"CDBBoardXMLOptions", make<CDBBoardXMLOptions>},
      {"CDBCompanyXMLOptions", make<CDBCompanyXMLOptions>},
      {"CDBCustomerXMLOptions", make<CDBCustomerXMLOptions>},
      {"CDBDesignXMLOptions", make<CDBDesignXMLOptions>},
      {"CDBDesignerXMLOptions", make<CDBDesignerXMLOptions>},
      {"CDBEmbDesignXMLOptions", make<CDBEmbDesignXMLOptions>},
      {"CDBLayoutXMLOptions", make<CDBLayoutXMLOptions>},
      {"CDBOwnerXMLOptions", make<CDBOwnerXMLOptions>},
      {"CDBPersonXMLOptions", make<CDBPersonXMLOptions>},
      {"CDBReportGeneral", make<CDBReportGeneral>},
      {"CDBReports", make<CDBReports>},
      {"CDBResourceXMLOptions", make<CDBResourceXMLOptions>},
      {"CDBSalespersonXMLOptions", make<CDBSalespersonXMLOptions>},
      {"CDBServerXMLOptions", make<CDBServerXMLOptions>},
      {"CDBUserfieldsXMLOptions", make<CDBUserfieldsXMLOptions>},
      {"CDWBViewMode", make<CDWBViewMode>},
      {"CDefBOMOptions", make<CDefBOMOptions>},
      {"CDefDlgPosInfo", make<CDefDlgPosInfo>},
      {"CDefImportTuning", make<CDefImportTuning>},
      {"CDefLineTypeSet", make<CDefLineTypeSet>},
      {"CDefMFGUserLayers", make<CDefMFGUserLayers>},
      {"CDefTreeLastRegKey", make<CDefTreeLastRegKey>},
      {"CDefWindowPosInfo", make<CDefWindowPosInfo>},
      {"CDefaultDBDesigner", make<CDefaultDBDesigner>},
      {"CDefaultDBOwner", make<CDefaultDBOwner>},
      {"CDefaultDBSalesperson", make<CDefaultDBSalesperson>},
      {"CDefaultNewDesTemplate", make<CDefaultNewDesTemplate>},
      {"CDefaultPalletApp", make<CDefaultPalletApp>},
      {"CDefaultParameterSets", make<CDefaultParameterSets>},
      {"CDesCustomToolBar", make<CDesCustomToolBar>},
      {"CDesCustomToolbarsTable", make<CDesCustomToolbarsTable>},
      {"CDesignChecks", make<CDesignChecks>},
      {"CDesignDBReportsTable", make<CDesignDBReportsTable>},
      {"CDetailDefaults", make<CDetailDefaults>},
      {"CDieFixArcFromLines", make<CDieFixArcFromLines>},
      {"CDieFixDefaults", make<CDieFixDefaults>},
      {"CDieFixDoubleLines", make<CDieFixDoubleLines>},
      {"CDieFixLineGap", make<CDieFixLineGap>},
      {"CDieFixMergePoints", make<CDieFixMergePoints>},
      {"CDieFixNearHorizVert", make<CDieFixNearHorizVert>},
      {"CDieFixShortLines", make<CDieFixShortLines>},
      {"CDieFixSmoothLines", make<CDieFixSmoothLines>},
      {"CDieFixUnderOverruns", make<CDieFixUnderOverruns>},
      {"CDiePressParamSets", make<CDiePressParamSets>},
      {"CDieWoodEdge", make<CDieWoodEdge>},
      {"CDigitizerFileTable", make<CDigitizerFileTable>},
      {"CDimensionDefaults", make<CDimensionDefaults>},
      {"CDimensionDefaults3D", make<CDimensionDefaults3D>},
      {"CDimensionFormatDefaults", make<CDimensionFormatDefaults>},
      {"CDirect3DOpenGL", make<CDirect3DOpenGL>},
      {"CDistributeLayersDef", make<CDistributeLayersDef>},
      {"CDocBarOpt", make<CDocBarOpt>},
      {"CDocNameCaseOpt", make<CDocNameCaseOpt>},
      {"CDoubleKnifeRemoval", make<CDoubleKnifeRemoval>},
      {"CDropoutCheckOpt", make<CDropoutCheckOpt>},
      {"CDxfDwgFontMapData", make<CDxfDwgFontMapData>},
      {"CDxfDwgOptionsDef", make<CDxfDwgOptionsDef>},
      {"CDynamicArtDefs", make<CDynamicArtDefs>},
      {"CEdgeSizeDefaults", make<CEdgeSizeDefaults>},
      {"CEmbDeWinSize", make<CEmbDeWinSize>},
      {"CEmbDesignDBReportsTable", make<CEmbDesignDBReportsTable>},
      {"CEmbeddedDesignCheck", make<CEmbeddedDesignCheck>},
      {"CFWSHolePattern", make<CFWSHolePattern>},
      {"CFWSWoodAlignment", make<CFWSWoodAlignment>},
      {"CFWSWoodDimensions", make<CFWSWoodDimensions>},
      {"CFWSWoodEdge", make<CFWSWoodEdge>},
      {"CFluteGrainDefaults", make<CFluteGrainDefaults>},
      {"CFormCatalogTable", make<CFormCatalogTable>},
      {"CFrontWasteSepDefaults", make<CFrontWasteSepDefaults>},
      {"CFrontWasteSepManDefaults", make<CFrontWasteSepManDefaults>},
      {"CFwsOffsetDefaults", make<CFwsOffsetDefaults>},
      {"CGeometryDefaults", make<CGeometryDefaults>},
      {"CGeometryToolCatalogTable", make<CGeometryToolCatalogTable>},
      {"CGraphicsDefaults", make<CGraphicsDefaults>},
      {"CHatchCatalog", make<CHatchCatalog>},
      {"CHatchDefaults", make<CHatchDefaults>},
      {"CHatchToolOpt", make<CHatchToolOpt>},
      {"CHoleCatalog", make<CHoleCatalog>},
      {"CImport3DOptions", make<CImport3DOptions>},
      {"CImportTuningFileTable", make<CImportTuningFileTable>},
      {"CIntelLayCostCenters", make<CIntelLayCostCenters>},
      {"CIntelLayDefaults", make<CIntelLayDefaults>},
      {"CIntelLayDieCost", make<CIntelLayDieCost>},
      {"CIntelLayDiePress", make<CIntelLayDiePress>},
      {"CIntelLayInkCostDef", make<CIntelLayInkCostDef>},
      {"CIntelLayLocalization", make<CIntelLayLocalization>},
      {"CIntelLayOverrun", make<CIntelLayOverrun>},
      {"CIntelLayPrintingPress", make<CIntelLayPrintingPress>},
      {"CIntelLayQuantModeDef", make<CIntelLayQuantModeDef>},
      {"CIntelLaySheet", make<CIntelLaySheet>},
      {"CIntelligentCountersTable", make<CIntelligentCountersTable>},
      {"CJPEGSaveDefaults", make<CJPEGSaveDefaults>},
      {"CLaserTuningFileTable", make<CLaserTuningFileTable>},
      {"CLayerPlacementOptions", make<CLayerPlacementOptions>},
      {"CLayersDlgOrder", make<CLayersDlgOrder>},
      {"CLibFnctsTable", make<CLibFnctsTable>},
      {"CLightDefaults3D", make<CLightDefaults3D>},
      {"CLineTypeLabelDefaults", make<CLineTypeLabelDefaults>},
      {"CLineTypeLabelOpt", make<CLineTypeLabelOpt>},
      {"CLocalTempDir", make<CLocalTempDir>},
      {"CMRUFileList", make<CMRUFileList>},
      {"CMRUProjectList", make<CMRUProjectList>},
      {"CManDefaultsParamSets", make<CManDefaultsParamSets>},
      {"CMateDefaults", make<CMateDefaults>},
      {"CMateToolOpt", make<CMateToolOpt>},
      {"CMenuPlugInTable", make<CMenuPlugInTable>},
      {"CMfgCustomToolBar", make<CMfgCustomToolBar>},
      {"CMfgCustomToolbarsTable", make<CMfgCustomToolbarsTable>},
      {"CMfgDBReportsTable", make<CMfgDBReportsTable>},
      {"CMfgViewOptions", make<CMfgViewOptions>},
      {"CMovieOptionsDef", make<CMovieOptionsDef>},
      {"CNCExportTuningFileTable", make<CNCExportTuningFileTable>},
      {"CNCImportTuningFileTable", make<CNCImportTuningFileTable>},
      {"CNickFormulasTable", make<CNickFormulasTable>},
      {"CNickStylesTable", make<CNickStylesTable>},
      {"CNudgeOpt", make<CNudgeOpt>},
      {"COffsetPlacementOptions", make<COffsetPlacementOptions>},
      {"COpenDlgPosInfo", make<COpenDlgPosInfo>},
      {"COutputDestinationTable", make<COutputDestinationTable>},
      {"COutputScaleTable", make<COutputScaleTable>},
      {"COutputsTable", make<COutputsTable>},
      {"CPDFOptions", make<CPDFOptions>},
      {"CPDFStartupOptions", make<CPDFStartupOptions>},
      {"CPalletizationDefaults", make<CPalletizationDefaults>},
      {"CPlenorCADApplicationDefaults", make<CPlenorCADApplicationDefaults>},
      {"CPlenorCADDefaults", make<CPlenorCADDefaults>},
      {"CPlenorCADUserDefaults", make<CPlenorCADUserDefaults>},
      {"CPlotOptionsDef", make<CPlotOptionsDef>},
      {"CPlottingStyleTable", make<CPlottingStyleTable>},
      {"CPortivoDefaults", make<CPortivoDefaults>},
      {"CPrintAreaOptions", make<CPrintAreaOptions>},
      {"CPrintingPressParamSets", make<CPrintingPressParamSets>},
      {"CPromptedTextTable", make<CPromptedTextTable>},
      {"CPropertyDefaults", make<CPropertyDefaults>},
      {"CQVELToolbarsColors", make<CQVELToolbarsColors>},
      {"CQVELToolbarsHoverColor", make<CQVELToolbarsHoverColor>},
      {"CRazerivHoles", make<CRazerivHoles>},
      {"CRebuildOptions", make<CRebuildOptions>},
      {"CRevDiskFileFmt", make<CRevDiskFileFmt>},
      {"CRubberParamSets", make<CRubberParamSets>},
      {"CRubberTypesTable", make<CRubberTypesTable>},
      {"CRuleLabelsDef", make<CRuleLabelsDef>},
      {"CRuleLengthDlgSetting", make<CRuleLengthDlgSetting>},
      {"CSaveOptions", make<CSaveOptions>},
      {"CScreenColorDefaults", make<CScreenColorDefaults>},
      {"CSheetUtilization", make<CSheetUtilization>},
      {"CShortcuts", make<CShortcuts>},
      {"CShortcutsProfile", make<CShortcutsProfile>},
      {"CSingleDesignParamSets", make<CSingleDesignParamSets>},
      {"CSldWrksOptionsDef", make<CSldWrksOptionsDef>},
      {"CSpatialOptionsDef", make<CSpatialOptionsDef>},
      {"CSpecialRuleTable", make<CSpecialRuleTable>},
      {"CSpellingDefaults", make<CSpellingDefaults>},
      {"CStartupCloseUpDefaults", make<CStartupCloseUpDefaults>},
      {"CStartupDatabaseOptions", make<CStartupDatabaseOptions>},
      {"CStartupDefaultBoard", make<CStartupDefaultBoard>},
      {"CStartupDefaultPlottingStyle", make<CStartupDefaultPlottingStyle>},
      {"CStartupDefaults", make<CStartupDefaults>},
      {"CStartupDesignDefaults", make<CStartupDesignDefaults>},
      {"CStartupOurunOptions", make<CStartupOurunOptions>},
      {"CStartupSnapOptions", make<CStartupSnapOptions>},
      {"CStretchByLassoOpt", make<CStretchByLassoOpt>},
      {"CStyleCatalogTable", make<CStyleCatalogTable>},
      {"CSubtypeCatalog", make<CSubtypeCatalog>},
      {"CTLibFnctsTable", make<CTLibFnctsTable>},
      {"CTackBridgeTable", make<CTackBridgeTable>},
      {"CTextDefaults", make<CTextDefaults>},
      {"CToolDefaults3D", make<CToolDefaults3D>},
      {"CU3DOptionsDef", make<CU3DOptionsDef>},
      {"CUnitsFormatDefaults", make<CUnitsFormatDefaults>},
      {"CVRMLExportOptions", make<CVRMLExportOptions>},
      {"CVRMLOptionsDef", make<CVRMLOptionsDef>},
      {"CWoodAlignment", make<CWoodAlignment>},
      {"CWoodCorners", make<CWoodCorners>},
  };
  return table;
}

}  // namespace

CDefaultContainer* MakeDefaultsGroup(const std::string& classname) {
  auto it = makers().find(classname);
  return it == makers().end() ? nullptr : it->second();
}

std::vector<std::string> DefaultsGroupClasses() {
  std::vector<std::string> names;
  for (const auto& entry : makers()) names.push_back(entry.first);
  return names;
}
