// The top of the defaults tree: the root with its user branch (every
// user-visible group, table and parameter-set table) and its application
// branch (the state the application keeps for itself), and the two start-up
// sets below the user branch.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CPlenorCADDefaults, CDefaultSet, "", 22614)
// The user branch: loading the user's values also reads the user's options
// file, saving goes back to where the values came from, and an export
// remembers the file it wrote.
class CPlenorCADUserDefaults : public CDefaultSet {
  QB_GROUP_NAMES(CPlenorCADUserDefaults, "Defaults", 22584)
 public:
  int Load(int source, int flag = 1) override;
  int Save(int source) override;
  int ExportRegFile(const std::string& path, int source) override;
  const std::string& ExportedPath() const { return exported_; }

 private:
  std::string exported_;
};
QB_GROUP(CPlenorCADApplicationDefaults, CDefaultSet, "Application Data", 22913)
QB_GROUP(CStartupDefaults, CDefaultSet, "Startup Defaults", 22548)
QB_GROUP(CStartupDesignDefaults, CDefaultSet, "Design Defaults", 23001)
QB_GROUP(CPropertyDefaults, CDefaultSet, "Property Defaults", 22545)
