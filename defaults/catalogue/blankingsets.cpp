#include "defaults/catalogue/blankingsets.h"

#include "defaults/catalogue/blanking.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/radios.h"
#include "defaults/catalogue/stripping.h"

using namespace qbdef;

CBlankingParamSetItem::CBlankingParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CBlankingDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CBlankingParamSets::CBlankingParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CBlankingDefaults::CBlankingDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CBlankingFrameDefaults(this, ""));
  Add(new CBlankingLowerBoardDefaults(this, ""));
  Add(new CBlankingUpperBoardDefaults(this, ""));
  Add(new CBlkControlBarDefaults(this, ""));
  Add(new CBlkGridDefaults(this, ""));
  Add(new CBlkHoleDefaults(this, ""));
  Add(new CBlkPusherEdgeDefaults(this, ""));
  Add(new CBlkPusherDetailsDefaults(this, ""));
  Add(new CBlkNSSDefaults(this, ""));
}

CBlankingFrameDefaults::CBlankingFrameDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLK.FRAME.");
  Add(new CBlkEdgeSizeDefaults(this, ""));
  Add(new CBlkFrameConstructionDefaults(this, ""));
  Add(new CBlkFrameClearanceDefaults(this, ""));
}

CBlkEdgeSizeDefaults::CBlkEdgeSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addradio<CRadioBlkEdgeSpec>(this, "EdgeSpecMethod", 3, ".sugg", 26552);
  addlength(this, "SuggHeightM", 0, ".hgt", 26563);
  addlength(this, "SuggWidthM", 0, ".wid", 26564);
  addlength(this, "YOffFromRefPt", -20, ".botpos", 26569);
}

CBlkFrameConstructionDefaults::CBlkFrameConstructionDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MBarWidthM", -10);
  addlength(this, "MBarInsetM", 0);
  addtext(this, "Centering", "_");
  addtext(this, "Corner", "");
  addtext(this, "QuickLock", "");
}

CBlkFrameClearanceDefaults::CBlkFrameClearanceDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "LayoutType", 0);
  addlength(this, "ForMylarM", 0.3f);
  addlength(this, "ForJoggerM", 10);
  addlength(this, "ExtraM", 0.5f);
  addint(this, "FormulaType", 0);
  for (const char* side : {"LibraryFuncLeft", "LibraryFuncRight", "LibraryFuncTop", "LibraryFuncBottom"})
    addtext(this, side, "");
  for (const char* side : {"ExtraLeftM", "ExtraRightM", "ExtraTopM", "ExtraBottomM"}) addlength(this, side, 0.5f);
}

CBlankingLowerBoardDefaults::CBlankingLowerBoardDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLK.LEDGE.");
  Add(new CAllowanceDefaults(this, ""));
  Add(new CWoodCorners(this, ""));
}

CBlankingUpperBoardDefaults::CBlankingUpperBoardDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLK.UEDGE.");
  Add(new CEdgeSizeDefaults(this, ""));
  Add(new CWoodCorners(this, ""));
}

CBlkControlBarDefaults::CBlkControlBarDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "GridOffsetM", 0.5f);
  addlength(this, "GridWidthM", 4);
  addlength(this, "SBarWidthM", 4);
  addlength(this, "PCellWidthM", 10);
}

CBlkGridDefaults::CBlkGridDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "GridOffsetM", 0.5f);
  addlength(this, "GridWidthM", 4);
  addlength(this, "GridBendRadiusM", 2);
  addbool(this, "TrimToGrid", 1);
  addbool(this, "AutoTrimExtend", 1);
  addlength(this, "FrameOverlap_HorizM", 0);
  addlength(this, "FrameOverlap_VertM", 0);
  addlength(this, "GridOverlapM", 0);
}

CBlankingParameters::CBlankingParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "BlankingParameter", "");
}

