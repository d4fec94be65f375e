// The tolerances of the die-fixing repairs of a drawing, one group per
// repair.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CDieFixDefaults, CDefaultSet, "Diemakers Fixit Defaults", 24117)
QB_GROUP(CDieFixMergePoints, CDefaultData, "Merge Points", 24110)
QB_GROUP(CDieFixUnderOverruns, CDefaultData, "Underruns/Overruns", 24111)
QB_GROUP(CDieFixNearHorizVert, CDefaultData, "Near Horizontal/Vertical", 24112)
QB_GROUP(CDieFixDoubleLines, CDefaultData, "Double Lines", 24113)
QB_GROUP(CDieFixShortLines, CDefaultData, "Short Lines", 24114)
QB_GROUP(CDieFixLineGap, CDefaultData, "Line Gap Sequences", 24115)
QB_GROUP(CDieFixArcFromLines, CDefaultData, "Arc From Lines", 24116)
QB_GROUP(CDieFixSmoothLines, CDefaultData, "Smooth Lines", 24150)
