// Intelligent counter plates: the parameter groups of a counter set with
// its crease channel widths, the counter table's rows, and the output
// values of counter-plate output. Other code reads them by their place.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CICToolAnglesWidths, CDefaultData, "Tool Angle Widths", 23913)
QB_GROUP(CICPeriphery, CDefaultData, "Periphery", 23914)
QB_GROUP(CICCreaseEnd, CDefaultData, "Crease End", 23915)
QB_GROUP(CICPartialCut, CDefaultData, "Partial Cut", 23916)
QB_GROUP(CICCutCrease, CDefaultData, "Cut and Crease", 23917)
QB_GROUP(CICChamfer, CDefaultData, "Chamfer", 23918)
QB_GROUP(CICReverseCrease, CDefaultData, "Reverse Crease", 23919)
QB_GROUP(CICReverseCut, CDefaultData, "Reverse Cut", 23920)
QB_GROUP(CICEmbossing, CDefaultData, "Embossing", 23957)
QB_GROUP(CICPositionHoles, CDefaultData, "Position Holes", 23921)
QB_GROUP(CICTackBridges, CDefaultData, "Tack Bridges", 23922)
QB_GROUP(CICName, CDefaultData, "Name", 23934)
QB_GROUP(CICCreaseChannelEnd, CDefaultData, "Crease Channel End", 24812)
QB_GROUP(CICCreaseCutBack, CDefaultData, "Crease Cut Back", 24813)
QB_GROUP(CICCutCreaseChannel, CDefaultData, "Cut Crease Channel", 19378)
QB_GROUP(CICFrame, CDefaultData, "Frame", 28617)
QB_GROUP(CIntelligentCountersOutputData, CDefaultData, "Counter parameter sets", 23939)

// One entry of the crease channel widths, named by its place.
class CICCreaseChannelWidth : public CDefaultData {
 public:
  CICCreaseChannelWidth(CDefaultContainer* parent, std::string keyname);
  const char* ClassName() const override { return "CICCreaseChannelWidth"; }
};

// Ninety entries, CWGrainDepth00 to CWGrainDepth89; stored with the
// counter set's row.
class CICCreaseChannelWidthParameters : public CDefaultSet {
  QB_GROUP_NAMES(CICCreaseChannelWidthParameters, "Crease Channel Width parameters", 24559)
  bool IsInTable() const override { return true; }
};

// One named counter set: its groups with the counter type thirteenth.
class CIntelligentCountersTableItem : public CTableData {
 public:
  CIntelligentCountersTableItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "CIntelligentCountersTableItem"; }
  int32_t GetId() const override { return id_; }

 private:
  int32_t id_ = 0;
};

class CIntelligentCountersTable : public CTableDefaults {
  QB_GROUP_NAMES(CIntelligentCountersTable, "Counter parameter sets", 22540)
  CTableData* CreateRow(const std::string& name) override { return new CIntelligentCountersTableItem(this, name); }
};
