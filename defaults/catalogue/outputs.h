// 3D output entries with their format groups, and groups inside the rows
// of the outputs table.
#pragma once

#include "defaults/catalogue/group.h"
#include "defaults/catalogue/plotstyles.h"

// One 3D output: its type, folder and shortcut, then a group per format.
class C3DOutputsTableItem : public CTableData {
 public:
  C3DOutputsTableItem(CTableDefaults* table, std::string name);
  const char* ClassName() const override { return "C3DOutputsTableItem"; }

 private:
  int32_t spare_ = 0;
};

class C3DOutputsTable : public CTableDefaults {
  QB_GROUP_NAMES(C3DOutputsTable, "Outputs-3D", 18249)
  CTableData* CreateRow(const std::string& name) override { return new C3DOutputsTableItem(this, name); }
};

QB_GROUP(CAnimationOptionsDef, CDefaultData, "Animation Options", 24487)
QB_GROUP(C2DU3DOptions, CDefaultData, "U3D Options", 25209)
QB_GROUP(CAdvacedOutputData, CDefaultData, "Advanced Data", 23803)

// Format groups whose items are declared with the other output groups.
QB_GROUP(CU3DOptionsDef, CDefaultData, "U3D Options", 25209)
QB_GROUP(CVRMLOptionsDef, CDefaultData, "VRML Options", 24426)
// The VRML export defaults of new designs.
QB_GROUP(CVRMLExportOptions, CDefaultData, "VRML Export Defaults", 24426)

// Export to SolidWorks and through the Spatial converter; both name their
// export type ExportType, told apart by their groups.
QB_GROUP(CSldWrksOptionsDef, CDefaultData, "SLDWRKS Options", 18231)
QB_GROUP(CSpatialOptionsDef, CDefaultData, "3D Export Options", 18240)

// The protection of PDF output; both passwords are kept in protected form.
QB_GROUP(CPDFOptions, CDefaultData, "PDF Options", 18440)
