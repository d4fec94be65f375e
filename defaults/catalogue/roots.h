// The top of the defaults tree: the root with its user branch (every
// user-visible group, table and parameter-set table) and its application
// branch (the state the application keeps for itself), and the two start-up
// sets below the user branch.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CPlenorCADDefaults, CDefaultSet, "", 22614)
QB_GROUP(CPlenorCADUserDefaults, CDefaultSet, "Defaults", 22584)
QB_GROUP(CPlenorCADApplicationDefaults, CDefaultSet, "Application Data", 22913)
QB_GROUP(CStartupDefaults, CDefaultSet, "Startup Defaults", 22548)
QB_GROUP(CStartupDesignDefaults, CDefaultSet, "Design Defaults", 23001)
QB_GROUP(CPropertyDefaults, CDefaultSet, "Property Defaults", 22545)
