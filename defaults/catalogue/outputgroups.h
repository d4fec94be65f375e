// Groups of an output: what information it carries, how it is processed
// for its device, the cutting table's link and the codes of rubber-sheet
// tiles.
#pragma once

#include "defaults/catalogue/group.h"

// Eleven kinds of information, the design layers (12 and 13 are not
// numbers of any layer), the manufacturing layers, the format version and
// the embedding of dependent files.
QB_GROUP(COutputInformationFilter, CDefaultData, "Information Filter", 26844)
QB_GROUP(COutputOptimization, CDefaultData, "Optimization", 23375)
QB_GROUP(COutputWVXLink, CDefaultData, "WVX Link", 23775)
QB_GROUP(COutputRubberSheetData, CDefaultData, "Rubber Sheet Data", 18278)

// The extension, directory and naming of one output file.
QB_GROUP(COutputFileInfo, CDefaultData, "File", 24530)
// The output itself: its kind, device, scaling, the lists it is offered in,
// bitmaps, output layer, tool-bar image, keyboard shortcut and preview.
QB_GROUP(COutputDevice, CDefaultData, "Device", 22792)
QB_GROUP(COutputFiles, CDefaultData, "Directories", 22773)
QB_GROUP(COutputForms, CDefaultData, "Forms", 22768)
QB_GROUP(COutputGroupData, CDefaultData, "Group", 23785)

// What the output shows and how; its dimension format last.
QB_GROUP(COutputView, CDefaultData, "View", 22762)
QB_GROUP(COutputTilingInfo, CDefaultData, "Tiling Data", 23779)
QB_GROUP(COutputSendTo, CDefaultData, "Send to", 26845)
QB_GROUP(COutputWindowsDriverPos, CDefaultData, "Windows Driver Pos", 23678)
QB_GROUP(COutputPaperSize, CDefaultData, "Paper Size", 22748)
QB_GROUP(COutputMargins, CDefaultData, "Margins", 22753)
QB_GROUP(COutputPosition, CDefaultData, "Position", 22742)
QB_GROUP(COutputPrintSamplePosition, CDefaultData, "Print Sample Position", 23087)
QB_GROUP(COutputPrintSample, CDefaultData, "Print Sample", 22933)

// One configured output: its 21 groups, read by their place.
class COutputsTableItem : public CTableData {
 public:
  COutputsTableItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "COutputsTableItem"; }
  int32_t GetId() const override { return id_; }

 private:
  int32_t id_ = 0;
};

class COutputsTable : public CTableDefaults {
  QB_GROUP_NAMES(COutputsTable, "Outputs", 22741)
  CTableData* CreateRow(const std::string& name) override { return new COutputsTableItem(this, name); }
};
