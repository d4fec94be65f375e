#include "defaults/catalogue/outputgroups.h"

#include <string>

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

