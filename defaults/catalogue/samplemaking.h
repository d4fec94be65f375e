// Making a sample of a design on a sample table: how each line type is
// made, the cutting sequence, the creases and the counter that takes them.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(COutputSampleLineTypes, CDefaultData, "Line Types", 23643)
QB_GROUP(COutputSampleSequencing, CDefaultData, "Sequencing", 23642)
QB_GROUP(COutputSampleCreases, CDefaultData, "Creases", 23641)
QB_GROUP(COutputSampleCounter, CDefaultData, "Counter", 23640)
QB_GROUP(COutputSampleData, CDefaultData, "Sample Making", 23639)
