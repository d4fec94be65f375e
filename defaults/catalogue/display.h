// Start-up options of documents, views and exchange: the 3D rendering
// engine, layer distribution, the document tab bar, document name case,
// dynamic art, DXF and DWG options with their font map, embedded designs.
#pragma once

#include "defaults/catalogue/group.h"

QB_GROUP(CDirect3DOpenGL, CDefaultData, "Direct3D OpenGL", 24894)
QB_GROUP(CDistributeLayersDef, CDefaultData, "Distribute layers", 18502)
QB_GROUP(CDocBarOpt, CDefaultData, "Doc Bar Options", 18669)

class CDocNameCaseOpt : public CDefaultData {
  QB_GROUP_NAMES(CDocNameCaseOpt, "Doc Name Case Option", 19458)
  // The preserve-case setting goes to the application; nothing comes back.
  void ReadAppSettings() override {}
  void WriteAppSettings() override;
};

QB_GROUP(CDynamicArtDefs, CDefaultData, "Dynamic Art", 28156)

// The font map file used by DXF and DWG exchange: one file row.
class CDxfDwgFontMapData : public CTableDefaults {
  QB_GROUP_NAMES(CDxfDwgFontMapData, "", 18905)
  CTableData* CreateRow(const std::string&) override { return nullptr; }
  // Makes the row when there is none; the first row.
  CTableData* AddRow(const std::string& name) override;
};

class CDxfDwgOptionsDef : public CDefaultData {
  QB_GROUP_NAMES(CDxfDwgOptionsDef, "DXF DWG Options", 18605)
  // The font map's row, given this group's load source when it has none.
  CParameterSetTableData* GetFontMapRow();
};

QB_GROUP(CEmbDeWinSize, CDefaultData, "Embedded Design Window Size", 18412)
QB_GROUP(CEmbeddedDesignCheck, CDefaultData, "Embedded Design Check", 18517)

// The application's preserve-case setting for document names.
bool AppPreservesDocNameCase();
void SetAppPreservesDocNameCase(bool on);
