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
