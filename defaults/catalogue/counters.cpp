#include "defaults/catalogue/counters.h"

#include <cstdio>

using namespace qbdef;

CICToolAnglesWidths::CICToolAnglesWidths(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "CounterThickness", "ROUNDUP(CAL+0.007*#I,0.002*#I)");
  addtext(this, "CreaseChannelDepth", "CAL+0.002*#I");
  addtext(this, "ChamferDepth", "CHGT-0.004*#I");
  addlength(this, "MaxChamferDiameter", 11.71f);
  addtext(this, "CreaseChannelWidthWGrain", "#CWIDTHWG+2*CAL");
  addtext(this, "CreaseChannelWidthCGrain", "#CWIDTHXG+2*CAL+0.004*#I");
  addfloat(this, "WithGrainAngleLimit", 10.0f);
  addfloat(this, "WithGrainToolAngle", 0.0f);
  addfloat(this, "CrossGrainToolAngle", 0.0f);
  addfloat(this, "PeripheryToolAngle", 120.0f);
  addfloat(this, "ChamferToolAngle", 150.0f);
}

CICPeriphery::CICPeriphery(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "PeripheryGap", 0.396875f);
  addlength(this, "OffsetFromCrease", 8.636f);
  addlength(this, "AdditionalOffset", 0.0f);
  addfloat(this, "AngleFromCrease", 45.0f);
  addlength(this, "OffsetFromCut", 8.128f);
  addfloat(this, "CompromiseFactor", 0.25f);
}

CICCreaseEnd::CICCreaseEnd(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseCreaseEnd", 1);
  addlength(this, "PerpendicularOffset", 0.254f);
  addlength(this, "CutBack", 0.381f);
  addlength(this, "ReliefSlotOpening", 2.032f);
  addlength(this, "ReliefSlotOvercut", 0.889f);
  addlength(this, "ReliefSlotBase", 1.778f);
  addbool(this, "RoundedReliefProfile", 1);
}

CICPartialCut::CICPartialCut(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "PartialCutOn", 0);
  addint(this, "GlueAssistOnOffMin", 2);
  addlength(this, "GlueAssistMinimum", 8.636f);
}

CICCutCrease::CICCutCrease(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "TackBridgeOnBowtie", 1);
  addlength(this, "MinimumBowtieLength", 4.7625f);
  addlength(this, "BowtieMinClearance", 1.5875f);
  addlength(this, "BowtieCutOffset", 7.62f);
  addfloat(this, "BowtieCreaseAngle", 45.0f);
}

CICChamfer::CICChamfer(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "ChamferGap", 0.79375f);
  addbool(this, "Pickup", 1);
}

CICReverseCrease::CICReverseCrease(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "InsertOrCounter", 0);
  addlength(this, "Width", 12.7f);
  addfloat(this, "Taper", 45.0f);
  addlength(this, "SetBack", 0.0f);
  addlength(this, "Shoulder", 0.635f);
  addlength(this, "CreaseWidth", 0.7112f);
  addint(this, "GeometryTool", 0);
  addtext(this, "GeometryWorkspace", "");
}

CICReverseCut::CICReverseCut(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "Width", 12.7f);
  addfloat(this, "Taper", 45.0f);
  addlength(this, "SetBack", 0.0f);
  addlength(this, "Shoulder", 0.635f);
  addint(this, "GeometryTool", 0);
  addtext(this, "GeometryWorkspace", "");
}

CICEmbossing::CICEmbossing(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "EmbossWidthEdit", 12.7f);
}

CICPositionHoles::CICPositionHoles(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "WorkspaceName", "CPOSHOLE.QRD");
}

CICTackBridges::CICTackBridges(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "TackBridgeWidth", 0.635f);
}

CICName::CICName(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "BlockFont", 0);
  addlength(this, "NameSize", 7.62f);
  addint(this, "NameRotation", 0);
  addbool(this, "Mirror", 1);
}

CICCreaseChannelEnd::CICCreaseChannelEnd(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "CEToolShapeType", 0);
  addlength(this, "CEShapeWidthMultiplier", 0.0f);
  addlength(this, "CEShapeWidthFudge", 0.9906f);
  addlength(this, "CEShapeRadius", 0.5f);
  addint(this, "CESharpAngleType", 4);
  addlength(this, "CESharpWidthMultiplier", 0.0f);
  addlength(this, "CESharpWidthFudge", 0.76199996f);
  addlength(this, "CESharpRadius", 0.508f);
  addlength(this, "CEMinimumLength", 3.175f);
}

CICCreaseCutBack::CICCreaseCutBack(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "CBType", 0);
  addint(this, "NickBridgeDifferent", 0);
  addlength(this, "CBCaliperMultiplier", 0.0f);
  addlength(this, "CBPointageMultiplier", 0.0f);
  addlength(this, "CBWidthMultiplier", 0.0f);
  addlength(this, "CBWidthFudge", 0.9906f);
  addlength(this, "CBDieLength", 0.9906f);
}

CICCutCreaseChannel::CICCutCreaseChannel(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "CCPerSegment", 0);
  addlength(this, "CCEndOffset", 0.0f);
}

CICFrame::CICFrame(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "FFramePosition", 0);
  addlength(this, "FOffsetX", 0.0f);
  addlength(this, "FOffsetY", 0.0f);
  addint(this, "FFrameType", 0);
  addlength(this, "FLeadEdge", 0.0f);
  addlength(this, "FWidth", 0.0f);
  addlength(this, "FHeight", 0.0f);
  addtext(this, "FFrameWorkspace", "");
  addint(this, "FStorageHoles", 0);
  addtext(this, "FStorageWorkspace", "");
  addint(this, "FStoragePosition", 4);
  addlength(this, "FStorageOffset", 3.175f);
  addint(this, "FDieboardHoles", 0);
  addtext(this, "FDieboardWorkspace", "");
  addint(this, "FName", 0);
  addtext(this, "FNameWorkspace", "");
  addint(this, "FNamePosition", 1);
  addlength(this, "FNameOffset", 3.175f);
  addint(this, "FNameRotation", 0);
}

CIntelligentCountersOutputData::CIntelligentCountersOutputData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "WithGrainCreaseToolWidth", 1.73f);
  addbool(this, "WithGrainCreaseToolMultiPass", 0);
  addlength(this, "CrossGrainCreaseToolWidth", 1.83f);
  addbool(this, "CrossGrainCreaseToolMultiPass", 1);
  addlength(this, "CreaseEndToolWidth", 1.27f);
  addlength(this, "WithGrainSlotToolWidth", 1.73f);
  addbool(this, "WithGrainSlotToolMultiPass", 0);
  addlength(this, "CrossGrainSlotToolWidth", 1.83f);
  addbool(this, "CrossGrainSlotToolMultiPass", 1);
  addlength(this, "MillingToolWidth", 1.27f);
  addlength(this, "PosHolesToolWidth", 1.27f);
  addbool(this, "PosHolesToolDiamAllowed", 1);
  addint(this, "MillingDirection", 0);
  addlength(this, "MillingOverlap", 0.1f);
  addint(this, "ToolOrderPosition0", 0);
  addint(this, "ToolOrderPosition1", 1);
  addint(this, "ToolOrderPosition2", 2);
  addint(this, "ToolOrderPosition3", 3);
  addint(this, "ToolOrderPosition4", 4);
  addint(this, "ToolOrderPosition5", 5);
  addint(this, "ToolOrderPosition6", 6);
  addint(this, "ToolOrderPosition7", 7);
  addint(this, "ToolOrderPosition8", 8);
  addint(this, "ToolOrderPosition9", 9);
  addint(this, "ToolOrderPosition10", 10);
  addbool(this, "CreaseMultiPass", 0);
}

CICCreaseChannelWidth::CICCreaseChannelWidth(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, keyname, "") {
  addint(this, "SubType", 0);
  addlength(this, "WithGrain", 0);
  addlength(this, "CrossGrain", 0);
  addlength(this, "Depth", 0);
  SetLabelText(keyname);
}

CICCreaseChannelWidthParameters::CICCreaseChannelWidthParameters(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  for (int i = 0; i < 90; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "CWGrainDepth%.2d", i);
    Add(new CICCreaseChannelWidth(this, key));
  }
}

CIntelligentCountersTableItem::CIntelligentCountersTableItem(CTableDefaults* table, std::string name)
    : CTableData(table, std::move(name)) {
  Add(new CICToolAnglesWidths(this, ""));
  Add(new CICPeriphery(this, ""));
  Add(new CICCreaseEnd(this, ""));
  Add(new CICPartialCut(this, ""));
  Add(new CICCutCrease(this, ""));
  Add(new CICChamfer(this, ""));
  Add(new CICReverseCrease(this, ""));
  Add(new CICReverseCut(this, ""));
  Add(new CICEmbossing(this, ""));
  Add(new CICPositionHoles(this, ""));
  Add(new CICTackBridges(this, ""));
  Add(new CICName(this, ""));
  addint(this, "CICounterType", 0);
  Add(new CICCreaseChannelEnd(this, ""));
  Add(new CICCreaseCutBack(this, ""));
  Add(new CICCutCreaseChannel(this, ""));
  Add(new CICFrame(this, ""));
  Add(new CICCreaseChannelWidthParameters(this, ""));
}

CIntelligentCountersTable::CIntelligentCountersTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
