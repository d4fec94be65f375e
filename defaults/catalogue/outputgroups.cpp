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

