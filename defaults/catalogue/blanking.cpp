#include "defaults/catalogue/blanking.h"

using namespace qbdef;

namespace {

struct lengthrow {
  const char* name;
  float mm;
};

// An adjustment switch off, followed by its length.
void adjust(CDefaultContainer* g, const char* use, const char* value, float mm) {
  addbool(g, use, 0);
  addlength(g, value, mm);
}

// The offset, smallest slot and point and the two corner radii of a hole.
void holeshape(CDefaultContainer* g, float offset) {
  addlength(g, "OffsetM", offset);
  addlength(g, "MinSlotM", 0);
  addlength(g, "MinPointM", 0);
  addlength(g, "PointRadiusM", -5);
  addlength(g, "SlotRadiusM", -5);
}

void lengths(CDefaultContainer* g, std::initializer_list<lengthrow> rows) {
  for (const lengthrow& r : rows) addlength(g, r.name, r.mm);
}

}  // namespace

CBlkHoleDefaults::CBlkHoleDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "BlankerType", 0);
  holeshape(this, 0.5f);
  adjust(this, "UseHorizontalSingleCutInsidePAdjust", "HorizontalSingleCutInsidePAdjustValueM", 0.5f);
  adjust(this, "UseHorizontalSingleCutOppositeInsidePAdjust", "HorizontalSingleCutOppositeInsidePAdjustValueM", -6.5f);
  adjust(this, "UseHorizontalSingleCutAdjust", "HorizontalSingleCutAdjustValueM", -3);
  adjust(this, "UseVerticalSingleCutInsidePAdjust", "VerticalSingleCutInsidePAdjustValueM", 0.5f);
  adjust(this, "UseVerticalSingleCutOppositeInsidePAdjust", "VerticalSingleCutOppositeInsidePAdjustValueM", -6);
  adjust(this, "UseVerticalSingleCutAdjust", "VerticalSingleCutAdjustValueM", -4);
  adjust(this, "UseDiagonalSingleCutInsidePAdjust", "DiagonalSingleCutInsidePAdjustValueM", -3);
  adjust(this, "UseDiagonalSingleCutOppositeInsidePAdjust", "DiagonalSingleCutOppositeInsidePAdjustValueM", -3);
  adjust(this, "UseDiagonalSingleCutAdjust", "DiagonalSingleCutAdjustValueM", -3);
  adjust(this, "UseLayoutTopAdjust", "LayoutTopAdjustValueM", 0.5f);
  adjust(this, "UseLayoutBottomAdjust", "LayoutBottomAdjustValueM", 0.5f);
  adjust(this, "UseLayoutSidesAdjust", "LayoutSidesAdjustValueM", 0.5f);
  adjust(this, "UseDesignSidesAdjust", "DesignSidesAdjustValueM", 0.5f);
  adjust(this, "UseDesignTopBottomAdjust", "DesignTopBottomAdjustValueM", 0.5f);
}

CBlkPusherEdgeDefaults::CBlkPusherEdgeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "DoInitialTrimToGridHole", 1);
  holeshape(this, 10);
  adjust(this, "UseHorizontalSingleCutAdjust", "HorizontalSingleCutAdjustValueM", 6);
  adjust(this, "UseVerticalSingleCutAdjust", "VerticalSingleCutAdjustValueM", 6);
  adjust(this, "UseDiagonalSingleCutAdjust", "DiagonalSingleCutAdjustValueM", 6);
  adjust(this, "UseLayoutTopAdjust", "LayoutTopAdjustValueM", 6);
  adjust(this, "UseLayoutBottomAdjust", "LayoutBottomAdjustValueM", 6);
  adjust(this, "UseLayoutSidesAdjust", "LayoutSidesAdjustValueM", 6);
  adjust(this, "UseDesignSidesAdjust", "DesignSidesAdjustValueM", 6);
  adjust(this, "UseDesignTopBottomAdjust", "DesignTopBottomAdjustValueM", 6);
}

CBlkPusherDetailsDefaults::CBlkPusherDetailsDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "SOPUse", 1);
  addlength(this, "SOPExtraClearanceM", 0);
  addlength(this, "SOPPinToPinM", 100);
  addtext(this, "SOPName", "");
  addtext(this, "SOPDescription", "");
  addbool(this, "AirHUse", 1);
  addbool(this, "AirHDupInUpper", 1);
  lengths(this, {{"AirHOffsetM", 30}, {"AirHMinSlotM", 0}, {"AirHMinPointM", 0}, {"AirHPointRadiusM", -5},
                 {"AirHSlotRadiusM", -5}});
  addbool(this, "IDTUse", 1);
  addbool(this, "IDTDupInUpper", 1);
  addlength(this, "IDTSizeM", 12);
  addint(this, "IDTFont", 1);
}

CBlkNSSDefaults::CBlkNSSDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "CustomWidthM", 30);
  addint(this, "CustomNumProngs", 1);
}

CBlkMachineParamSetItem::CBlkMachineParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CBlkMachineDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CBlkMachineParamSets::CBlkMachineParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CBlkMachineDefaults::CBlkMachineDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLKMP.FRAME.");
  Add(new CBlkFrameRequirementsDefaults(this, ""));
  Add(new CBlkMachineLowerBoardDefaults(this, ""));
  Add(new CBlkMachineUpperBoardDefaults(this, ""));
  Add(new CBlkMachinePresserDefaults(this, ""));
  Add(new CBlkMachineTBoltDefaults(this, ""));
  Add(new CBlkMachinePCellDefaults(this, ""));
  Add(new CBlkMachineNSSDefaults(this, ""));
}

CBlkFrameRequirementsDefaults::CBlkFrameRequirementsDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "BotOffM", 75, ".boto", 27974);
  addlength(this, "PieceHeightM", 1063, ".hgt", 27976);
  addlength(this, "MaxWidthM", 1000, ".maxwid", 27977);
  addlength(this, "VertThickM", 10, ".thkv", 27978);
  addlength(this, "HorThickM", 9, ".thkh", 28060);
  addbool(this, "TrimHoriz", 1, ".trmhor", 27976);
  addlength(this, "LeftOverhangM", -1, ".lftovr", 27976);
}

CBlkMachineLowerBoardDefaults::CBlkMachineLowerBoardDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLKMP.LEDGE.");
  Add(new CWoodAlignment(this, ""));
}

CBlkMachineUpperBoardDefaults::CBlkMachineUpperBoardDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("BLKMP.UEDGE.");
  Add(new CWoodAlignment(this, ""));
  Add(new CBlkUpperBoardRequirementsDefaults(this, ""));
}

CBlkUpperBoardRequirementsDefaults::CBlkUpperBoardRequirementsDefaults(CDefaultContainer* parent,
                                                                       std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "MaxHeightM", -1, ".maxhgt", 27984);
  addlength(this, "MaxWidthM", -1, ".maxwid", 27982);
  addlength(this, "MinHeightM", -1, ".minhgt", 27983);
}

CBlkMachinePresserDefaults::CBlkMachinePresserDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  lengths(this, {{"PZoneM", 35}, {"RZoneM", 60}, {"SZoneM", 14}});
}

CBlkMachineTBoltDefaults::CBlkMachineTBoltDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  lengths(this, {{"L1M", 420}, {"L2M", -1}, {"LZMaxM", 310}});
}

CBlkMachinePCellDefaults::CBlkMachinePCellDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  lengths(this, {{"CMinM", 70}, {"CMaxM", 455}});
}

CBlkMachineNSSDefaults::CBlkMachineNSSDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  lengths(this, {{"NarrowWidthM", 15}, {"WideWidthM", 35}});
}

CBlkMachineParameters::CBlkMachineParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "BlkMachineParameter", "");
}
