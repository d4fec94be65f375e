#include "defaults/catalogue/diemaking.h"

#include "defaults/catalogue/radios.h"

using namespace qbdef;

CDieWoodEdge::CDieWoodEdge(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addradio<CRadioEdgeSpec>(this, "HeightSpecMethod", 3, ".sugy", 26799);
  addradio<CRadioEdgeSpec>(this, "EdgeSpecMethod", 3, ".sugg", 26800);
  addbool(this, "CenterH", 0, ".ceny", 18220);
  addradio<CRadioPosBy>(this, "PositionedBy", 1, ".postyp", 26557);
}

CEdgeSizeDefaults::CEdgeSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addradio<CRadioEdgeSpec>(this, "EdgeSpecMethod", 3, ".sugg", 26552);
  addlength(this, "HeightM", 0, ".hgt", 26563);
  addlength(this, "WidthM", 0, ".wid", 26564);
  addlength(this, "LeftAllowM", 0, ".left", 26565);
  addlength(this, "RightAllowM", 0, ".right", 26567);
  addlength(this, "TopAllowM", 0, ".top", 26570);
  addlength(this, "BottomAllowM", 0, ".bottom", 11993);
}

CRazerivHoles::CRazerivHoles(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("dprs.");
  addfile(this, "SBHolePatterns", "MFGMOUNTBAR.QRD", ".mnth$", 18158);
  addfile(this, "GripperWs", "GRIPPER.QRD", ".gfws$", 26689);
  addfile(this, "AlignWs", "ALIGNHOLE.QRD", ".ahws$", 18146);
  addfile(this, "HandHWs", "HANDHOLD.WS", ".hhws$", 18127);
}

CFWSHolePattern::CFWSHolePattern(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Every path stands alone, whatever the parents' paths.
  addradio<CImageDieSide>(this, "ImageDieSide", 3, "dprs.chase.diesd", 24520);
  addradio<CMHPPositioning>(this, "MHPPositioning", 1, "dprs.chase.mhpos", 24133);
  addfile(this, "HolePatterns", "SPO1600ERX.REF", "dprs.chase.fn$", 26594);
  addlength(this, "TNutClearance", 15.875f, "dprs.chase.dist", 26595);
  addfile(this, "EHolePatterns", "MFGRAZERIV.QRD", "dprs.easy$", 18157);
  addfile(this, "HolePattern", "FWS_BOLTHOLES.QRD", "sep.def.bol$", 26881);
  // Each with a label of its own (not the T-nut clearance's).
  addlength(this, "SplitDistance", 254, "dprs.chase.sdist", 29601);
  addlength(this, "SelectTolerance", 50.8f, "dprs.chase.stol", 29602);
  addlength(this, "AreaOfEffectiveness", 152.4f, "dprs.wasefr", 29603);
}

CFWSWoodAlignment::CFWSWoodAlignment(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("sep.def.notch.");
  for (const char* side : {"upper", "lower"}) {
    const std::string p = std::string(".") + side;
    const bool upper = side[0] == 'u';
    addradio<CRadioCenterLine>(this, upper ? "UpperCenterLineType" : "LowerCenterLineType", 2,
                               (p + ".type").c_str(), 26572);
    addlength(this, upper ? "UpperHeightForCenter" : "LowerHeightForCenter", 8, (p + ".hght").c_str(), 26576);
    addlength(this, upper ? "UpperWidthForCenter" : "LowerWidthForCenter", 15, (p + ".wid").c_str(), 26577);
    addlength(this, upper ? "UpperMarkLengthCenter" : "LowerMarkLengthCenter", 15.875f, (p + ".len").c_str(),
              26610);
  }
}

CFWSWoodDimensions::CFWSWoodDimensions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "UpperHeight", 180.18125f, ".uhght", 26879);
  addlength(this, "LowerHeight", 161.925f, ".lhght", 26880);
  addlength(this, "LeftAllowance", 25.4f, ".loff", 26565);
  addlength(this, "RightAllowance", 25.4f, ".roff", 26567);
  addlength(this, "XOffFromRefPt", 0, ".refp.xoff", 26568);
  addlength(this, "YOffFromRefPt", 0, ".refp.yoff", 26569);
}

CFWSWoodEdge::CFWSWoodEdge(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addradio<CRadioPosBy>(this, "PositionedBy", 1, ".postyp", 26557);
}

CFrontWasteSepDefaults::CFrontWasteSepDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "sep.def.") {
  Add(new CFWSWoodAlignment(this, ""));
  Add(new CFWSWoodDimensions(this, ""));
  Add(new CFWSWoodEdge(this, ""));
}

CDoubleKnifeRemoval::CDoubleKnifeRemoval(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "MFGSafeSepTolTol", 1.02f, "", 18434);
  addlength(this, "MFGDbleLineTol", 0.03f, "", 18435);
}

int CDoubleKnifeRemoval::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  for (CDefault* child : children_)
    if (CLengthDefault* length = dynamic_cast<CLengthDefault*>(child)) length->SetDisplayAsLength(0);
  return CDefaultData::AddPropertyPages(sheet, editable);
}

CDropoutCheckOpt::CDropoutCheckOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "Length1Bri", 142.875f);
  addlength(this, "Width1Bri", 1.5875f);
  addlength(this, "Length2Bri", 165.1f);
  addlength(this, "Width2Bri", 3.1496f);
  addint(this, "CheckPointage", 1);
}
