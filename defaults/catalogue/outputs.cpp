#include "defaults/catalogue/outputs.h"

#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/plotstyles.h"

using namespace qbdef;

C3DOutputsTableItem::C3DOutputsTableItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  addint(this, "OutputType", 1);
  addbool(this, "AutoOpen", 1);
  addtext(this, "OutputDirectory", "");
  addint(this, "VirtKey", 0);
  addint(this, "ShortCut", 0);
  Add(new CBitmapOptionsDef(this, ""));
  Add(new CU3DOptionsDef(this, ""));
  Add(new CVRMLOptionsDef(this, ""));
  Add(new CSldWrksOptionsDef(this, ""));
  Add(new CAnimationOptionsDef(this, ""));
  Add(new CPlotOptionsDef(this, ""));
  Add(new CPDFOptions(this, ""));
  Add(new CMovieOptionsDef(this, ""));
  Add(new CColladaOptionsDef(this, ""));
  Add(new CSpatialOptionsDef(this, ""));
}

C3DOutputsTable::C3DOutputsTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CAnimationOptionsDef::CAnimationOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ExportType", 0);
  addint(this, "NumImageOption", 0);
  addint(this, "NumImages", 0);
  addfloat(this, "ImageInterval", 1.0f);
  addbool(this, "ScaleToFitEveryFrame", 1);
  addbool(this, "BackdropNone", 1);
  addbool(this, "BackdropUseFrameTitles", 0);
  addbool(this, "BackdropSpecifyTitles", 0);
  addtext(this, "BackdropTitle", "");
  addtext(this, "BackdropTitleFont", "Arial");
  addint(this, "BackdropTitleFontSize", 26);
  addbool(this, "BackdropUseTemplate", 0);
  addtext(this, "BackdropTemplateFile", "");
  addlength(this, "ImageWidth", 249);
  addlength(this, "ImageHeight", 170);
  addlength(this, "ImageHorOffset", 0);
  addlength(this, "ImageVerOffset", 20);
  addint(this, "BMFrameSepChar", '_');
  addint(this, "BMFrameExtOption", 0);
  addbool(this, "PPAutoSlide", 0);
  addint(this, "PPSlideDelay", 0);
  addbool(this, "WordInsPageBreaks", 1);
  addlength(this, "PDFPageWidth", 215.9f);
  addlength(this, "PDFPageHeight", 279.4f);
}

C2DU3DOptions::C2DU3DOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseViewSettings", 0);
  addbool(this, "UseWorkspaceBackground", 1);
  addint(this, "CompressQuality", 80);
  addint(this, "HighGraphics", 1);
  addint(this, "CompressImageOption", 1);
  addint(this, "BackgroundRed", 255);
  addint(this, "BackgroundGreen", 255);
  addint(this, "BackgroundBlue", 255);
  addbool(this, "IncludeAnimations", 1);
}

CAdvacedOutputData::CAdvacedOutputData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseOutputCmdFile", 0);
  addtext(this, "OutputCmdFile", "");
  addtext(this, "OutputCmdFileParams", "");
  addbool(this, "UseOutputPPCmdFile", 0);
  addtext(this, "OutputPPCmdFile", "");
  addbool(this, "UsePromptingReport", 0);
  addtext(this, "PromptingReportName", "");
  addtext(this, "RTDatSet", "");
  addbool(this, "LaunchExeOption", 0);
  addtext(this, "ExeToLaunch", "");
  addbool(this, "ExeBlockOption", 1);
  addint(this, "ExeInputParamOption", 0);
  addbool(this, "ExeOutputParamOption", 0);
  addtext(this, "ExeAddParamFormula", "");
}

CSldWrksOptionsDef::CSldWrksOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  qbdef::addint(this, "ExportType", 0);
}

CSpatialOptionsDef::CSpatialOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  qbdef::addint(this, "ExportType", 0);
  qbdef::addbool(this, "SingleBody", 1);
  qbdef::addbool(this, "DoSolids", 0);
  qbdef::addbool(this, "DoWarnings", 1);
}

CPDFOptions::CPDFOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  qbdef::addbool(this, "EnableOpenPswd", 0);
  qbdef::addpassword(this, "OpenPassword");
  qbdef::addbool(this, "OpenEncrypted", 0);
  qbdef::addbool(this, "EnableSecurityPerms", 0);
  qbdef::addint(this, "PrintingPermOption", 0);
  qbdef::addint(this, "ChangePermOption", 0);
  qbdef::addbool(this, "EnableCopyText", 0);
  qbdef::addbool(this, "EnableTextAccess", 0);
  qbdef::addbool(this, "Encrypted", 0);
  qbdef::addpassword(this, "Password");
  qbdef::addint(this, "ImageCompression", 0);
}

CU3DOptionsDef::CU3DOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseViewSettings", 0);
  addbool(this, "UseWorkspaceBackground", 1);
  addint(this, "CompressQuality", 80);
  addint(this, "HighGraphics", 1);
  addint(this, "CompressImageOption", 1);
  addint(this, "BackgroundRed", 255);
  addint(this, "BackgroundGreen", 255);
  addint(this, "BackgroundBlue", 255);
  addbool(this, "IncludeAnimations", 1);
}

CVRMLOptionsDef::CVRMLOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "IncludeGraphics", 1);
  addbool(this, "IncludeCorrugations", 1);
  addint(this, "OutputUnits", 1);
  addint(this, "CreaseOptions", 3);
  addint(this, "AnimationOption", 1);
  addint(this, "JPEGImageOption", 2);
  addint(this, "JPEGHighResOption", -1);
  addbool(this, "UseCompression", 0);
  addint(this, "ZoomFactor", 100);
  addbool(this, "BackgroundColor", 1);
  addint(this, "BackgroundRed", 255);
  addint(this, "BackgroundGreen", 255);
  addint(this, "BackgroundBlue", 255);
  addbool(this, "SolidWorksVRML1", 0);
}

CVRMLExportOptions::CVRMLExportOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "MultiJPEG", 2);
  addint(this, "HighResJPEG", -1);
  addint(this, "Units", 1);
  addint(this, "CreaseMode", 3);
  addbool(this, "IncludeGraphics", 1);
  addbool(this, "IncludeCorrugations", 1);
  addint(this, "AnimateMode", 0);
  addint(this, "ZoomFactor", 100);
  addbool(this, "AutoOpen", 0);
  addbool(this, "Compress", 0);
  addbool(this, "NoBackground", 0);
  addint(this, "BackgroundRed", 255);
  addint(this, "BackgroundGreen", 255);
  addint(this, "BackgroundBlue", 255);
  addstrings(this, "CustomColors");
  addbool(this, "SolidWorksVRML1", 0);
}
