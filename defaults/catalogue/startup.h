// Start-up groups that hold the catalogue's customisation tables and the
// units and snapping groups that many windows read on their own.
#pragma once

#include "defaults/catalogue/formats.h"
#include "defaults/catalogue/group.h"

QB_GROUP(CStartupDatabaseOptions, CDefaultData, "Database", 22974)
class CStartupSnapOptions : public CDefaultData {
  QB_GROUP_NAMES(CStartupSnapOptions, "Snap Options", 22580)
  // The running application's snap settings, else the factory values;
  // drafting assistance comes on and the mouse-over helpers off.
  void ReadAppSettings() override;
  void WriteAppSettings() override;
};
