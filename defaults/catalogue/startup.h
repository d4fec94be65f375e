// Start-up groups that hold the catalogue's customisation tables and the
// units and snapping groups that many windows read on their own.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CStartupDatabaseOptions, CDefaultData, "Database", 22974)
QB_GROUP(CUnitsFormatDefaults, CDefaultData, "Units and formatting", 22582)
QB_GROUP(CStartupSnapOptions, CDefaultData, "Snap Options", 22580)
