#include "defaults/catalogue/outputgroups.h"

#include <string>

#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/counters.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/outputs.h"
#include "defaults/catalogue/presses.h"
#include "defaults/catalogue/samplemaking.h"

using namespace qbdef;

COutputInformationFilter::COutputInformationFilter(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (int k = 1; k <= 11; ++k) addbool(this, ("InfoType" + std::to_string(k)).c_str(), 1);
  for (int k = 1; k <= 21; ++k)
    if (k != 12 && k != 13) addbool(this, ("DesignLayer" + std::to_string(k)).c_str(), 1);
  for (int k = 1; k <= 8; ++k) addbool(this, ("ManuLayer" + std::to_string(k)).c_str(), 1);
  addint(this, "PlenorCADFormat", 0);
  addbool(this, "EmbedDepFiles", 0);
}

COutputOptimization::COutputOptimization(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "OptimizeOption", 0);
  addint(this, "ProcSpRuleOpt", 0);
  addint(this, "ProcBridgeOpt", 0);
  addbool(this, "EnableSubroutinedOutput", 1);
  addint(this, "UsePlotterFont", 3);
  addtext(this, "LaserTuningEntry", "");
  addregkey(this, "LaserTuningKey", "");
  addbool(this, "IgnoreDieSplits", 0);
  addtext(this, "NickStyle", "");
  addbool(this, "NickGaps", 0);
  addlength(this, "UnderCutAtDieSplitsLen", 0);
  addlength(this, "UnderCutAtCreaseEndsLen", 0);
  addlength(this, "MinUnderCutLen", 12.7f);
  addbool(this, "SoftwareLineStyles", 0);
  addbool(this, "FillRubber", 1);
  addint(this, "FillRubberColorOption", 0);
  addbool(this, "ShowRubberElemNum", 0);
  addbool(this, "ShowRubberElemNumItalic", 1);
  addfloat(this, "ShowRubberElemNumSize", 48);
  addbool(this, "ShowBlkGridId", 0);
  addfloat(this, "ShowBlkGridIdSize", 200);
  addint(this, "CreaseCutbackInfoData", 0);
  addfloat(this, "CreaseCutbackInfoSize", 200);
  addint(this, "ZeroLengthLines", 0);
}

COutputWVXLink::COutputWVXLink(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "AutoOpenWVXGui", 0);
  addbool(this, "PickWVXMaterialFile", 0);
  addtext(this, "PickWVXMaterialFilePath", "");
}

COutputRubberSheetData::COutputRubberSheetData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "TileCodeSepString", "_");
  addtext(this, "TileCodeIndexSepString", "_");
  addint(this, "TileCodeIndexOption", 0);
}

COutputDevice::COutputDevice(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "OutputType", 0);
  addbool(this, "SeparatePartialCuts", 0);
  addint(this, "WindowsDriver", 0);
  addtext(this, "PrinterName", "");
  addtext(this, "DeviceName", "");
  addint(this, "DeviceType", 1);
  addtext(this, "TuneFile", "");
  addtranstext(this, "CamTuneFileDesc", "");
  addtext(this, "CamDriverName", "");
  addint(this, "PaperOrientation", 0);
  addint(this, "NumCopies", 1);
  addint(this, "SpecifyScale", 0);
  addfloat(this, "Scale", 1);
  addbool(this, "UseStretch", 0);
  addfloat(this, "YScale", 1);
  addtext(this, "CamDriverOptions", "");
  addbool(this, "ShowCmdForDebug", 0);
  addbool(this, "UseOutputCmdFile", 0);
  addtext(this, "OutputCmdFile", "");
  addbool(this, "ShownInOutput", 1);
  addbool(this, "ShownInExport", 0);
  addbool(this, "ShownInSend", 0);
  addbool(this, "ShownInBatch", 0);
  addbool(this, "ShownInPortivo", 0);
  addbool(this, "ShownIn3D", 0);
  addbool(this, "ShownInProjectBOM", 0);
  addbool(this, "ShownInBrowser", 0);
  addint(this, "BitmapFormat", 0);
  addbool(this, "BitmapRemoveWhiteSpace", 1);
  addint(this, "BitmapJPEGQuality", 70);
  addint(this, "BitmapBorder", 3);
  addint(this, "BitmapSizeX", 100);
  addint(this, "BitmapSizeY", 100);
  addint(this, "HighGraphics", 15000000);
  addtext(this, "OutputLayerName", "");
  addbool(this, "AutoOverwriteLayer", 1);
  addtext(this, "BitmapName", "");
  addint(this, "VirtKey", 0);
  addint(this, "ShortCut", 0);
  addbool(this, "AutoPreview", 0);
  addint(this, "DefLayoutType", 0);
  addint(this, "DefWindowSize", 0);
  addtext(this, "UNCDataSetName", "");
}

COutputFiles::COutputFiles(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "OutputToFile", 0);
  addbool(this, "MakeDOSCompatible", 0);
  addint(this, "StripOption", 0);
  addbool(this, "AutoOverwrite", 0);
  addbool(this, "SkipSaveAsDlg", 0);
  addbool(this, "SkipOutputDlg", 0);
  Add(new COutputFileInfo(this, "Counter"));
  Add(new COutputFileInfo(this, "PartialCuts"));
  Add(new COutputFileInfo(this, "MakeSample"));
}

COutputFileInfo::COutputFileInfo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, keyname, "") {
  addtext(this, "Extension", "");
  addtext(this, "Directory", "");
  addbool(this, "FixedFileName", 0);
  addbool(this, "FromCmdFile", 0);
  addbool(this, "DirFromCmdFile", 0);
  if (!keyname.empty()) SetLabelText(keyname);
}

COutputForms::COutputForms(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseForm", 0);
  addtext(this, "Name", "");
  addbool(this, "UseU3D", 0);
  addbool(this, "UseBlkGridPages", 0);
}

COutputGroupData::COutputGroupData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "OutputList");
  addstrings(this, "OutputListData");
  addbool(this, "RunSave", 0);
  addbool(this, "RunSaveAs", 0);
  addint(this, "GroupedOutputType", -1);
}

COutputView::COutputView(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "PrintStyle", "");
  addint(this, "LayerSelSet", 0);
  addstrings(this, "UserLayerList");
  addstrings(this, "MfgPredLayerList");
  addint(this, "RotDieViewLevel", 0);
  addbool(this, "AutoAdjustText", 0);
  addfloat(this, "MinTextSize", 0);
  addfloat(this, "MaxTextSize", 0);
  addbool(this, "RemoveExtLines", 0);
  addbool(this, "GenLeaderHoles", 0);
  addbool(this, "NoHolesInCorners", 0);
  addbool(this, "AdjustLeaderHolesOnBridges", 0);
  addlength(this, "LeaderHoleAllowReduction", 0.396875f);
  addbool(this, "RuleLabels", 0);
  addlength(this, "FullBoardDepth", 25.4f);
  addlength(this, "LeaderHoleNoHoleLen", 6.35f);
  addlength(this, "LeaderHoleLeadInLen", 3.175f);
  addlength(this, "LeaderHoleOneHoleLen", 9.525f);
  addlength(this, "LeaderHoleLongSawLen", 127);
  addint(this, "ViewSelection", 2);
  addbool(this, "UseSelectionForReports", 0);
  Add(new CDimensionFormatDefaults(this, ""));
}

COutputTilingInfo::COutputTilingInfo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "RegMarkSize", 25.4f);
  addlength(this, "TileOverlap", 0);
  addlength(this, "RegHoleSize", 6.35f);
  addlength(this, "RegMarkOffset", 0);
  addint(this, "UsingSampleCounter", 1);
  addtext(this, "TileFileExtString", "_");
  addint(this, "TileFileExtGenOption", 0);
  addbool(this, "SkipEmptyTiles", 0);
  addbool(this, "PauseBetweenTiles", 0);
  addbool(this, "AllTilesOneFile", 0);
}

COutputSendTo::COutputSendTo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseEmail", 0);
  addbool(this, "PromptForMessage", 0);
  addint(this, "InsertOption", 0);
  addbool(this, "DeleteOriginal", 1);
  addtext(this, "ToRecipient", "");
  addtext(this, "CcRecipient", "");
  addtext(this, "Subject", "");
}

COutputWindowsDriverPos::COutputWindowsDriverPos(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* name : {"Left", "Right", "Top", "Bottom"}) addlength(this, name, 0.5f);
  addlength(this, "StartX", 0);
  addlength(this, "StartY", 0);
}

COutputPaperSize::COutputPaperSize(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* name : {"Height", "Width", "StartX", "StartY"}) addlength(this, name, 0);
}

COutputMargins::COutputMargins(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* name : {"Left", "Right", "Top", "Bottom"}) addlength(this, name, 0);
}

namespace {

// The placement of an output or of its printed sample on the device.
void placement(CDefaultData* g, int32_t side) {
  g->Add(new COutputPaperSize(g, ""));
  g->Add(new COutputMargins(g, ""));
  g->Add(new COutputWindowsDriverPos(g, ""));
  addint(g, "PrintRotation", 0);
  addint(g, "PrintMirror", 0);
  addint(g, "PrintPosition", 0);
  addfloat(g, "OffsetX", 0);
  addfloat(g, "OffsetY", 0);
  addint(g, "PrintSide", side);
  addfloat(g, "FPos_XOff", 0);
  addfloat(g, "FPos_YOff", 0);
  addint(g, "FPos_Just", 1);
  addint(g, "FPos_Type", 2);
}

}  // namespace

COutputPosition::COutputPosition(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  placement(this, 0);
}

COutputPrintSamplePosition::COutputPrintSamplePosition(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  placement(this, 2);
}

COutputPrintSample::COutputPrintSample(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "OutputToFile", 0);
  Add(new COutputFileInfo(this, "PrintSample"));
  addtext(this, "DeviceName", "");
  addint(this, "DeviceType", 1);
  addtext(this, "DriverName", "");
  addint(this, "PlotCommand", 0);
  addbool(this, "DriverFound", 0);
  addtext(this, "TuneFile", "");
  addtranstext(this, "CamTuneFileDesc", "");
  Add(new COutputMargins(this, ""));
  addint(this, "WindowsDriver", 0);
  addtext(this, "PrinterName", "");
  addint(this, "PaperOrientation", 0);
  addint(this, "NumCopies", 1);
  addtext(this, "CamDriverOptions", "");
}

COutputsTableItem::COutputsTableItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  Add(new COutputDevice(this, ""));
  Add(new COutputPosition(this, ""));
  Add(new COutputForms(this, ""));
  Add(new COutputSampleData(this, ""));
  Add(new COutputFiles(this, ""));
  Add(new COutputView(this, ""));
  Add(new COutputPrintSample(this, ""));
  Add(new COutputPrintSamplePosition(this, ""));
  Add(new COutputOptimization(this, ""));
  Add(new COutputWVXLink(this, ""));
  Add(new COutputTilingInfo(this, ""));
  Add(new COutputInformationFilter(this, ""));
  Add(new COutputSendTo(this, ""));
  Add(new COutputGroupData(this, ""));
  Add(new CAdvacedOutputData(this, ""));
  Add(new CIntelligentCountersOutputData(this, ""));
  Add(new CSequenceData(this, ""));
  Add(new COutputRubberSheetData(this, ""));
  Add(new CPDFOptions(this, ""));
  Add(new C2DU3DOptions(this, ""));
  Add(new CDefBOMOptions(this, ""));
}

COutputsTable::COutputsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
