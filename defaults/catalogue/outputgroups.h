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
