/*
 * Builds small option groups whose constructors append named values with their factory settings.
 * The order of those calls matters, because some methods fetch a value by position instead of by
 * name. The document name case group also pushes its switch into a process-wide flag, read and set
 * through two free functions. The DXF and DWG group owns a nested table that creates its single
 * font map row as it is constructed.
 */
#include "defaults/catalogue/display.h"

#include "defaults/catalogue/customise.h"

using namespace qbdef;

namespace {
// Stays false until a caller sets it, normally CDocNameCaseOpt::WriteAppSettings; constructing
// that group does not touch it.
bool gpreservecase = false;
// One hundredth of an inch in millimetres, as the program keeps it.
constexpr float kHundredthInch = 0.254f;
}  // namespace

bool AppPreservesDocNameCase() { return gpreservecase; }
void SetAppPreservesDocNameCase(bool on) { gpreservecase = on; }

CDirect3DOpenGL::CDirect3DOpenGL(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "Rendering3D", 2);
  addbool(this, "UseOpenGLforBitmaps", 1);
}

CDistributeLayersDef::CDistributeLayersDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "CopyDistributeLayers", 1);
  addint(this, "PromptForLayer", 0);
}

CDocBarOpt::CDocBarOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "DocBarOption", 2);
  addint(this, "ProjectButColor", 1419516);
}

CDocNameCaseOpt::CDocNameCaseOpt(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "DocNamePreserveCase", 0, "", 19459);
}

// Fetches the switch by position, so it has to remain the first value the constructor adds.
void CDocNameCaseOpt::WriteAppSettings() { SetAppPreservesDocNameCase(At<CCADDefault>(0)->GetInt() != 0); }

CDynamicArtDefs::CDynamicArtDefs(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtext(this, "T1FontName", "Arial");
  addtext(this, "T1FontWorkspace", "TTF R");
  // 0.254 * 44 = 11.176 mm, multiplied in double and narrowed to float once; T2Size gives 9.144 mm
  // the same way.
  addlength(this, "T1Size", static_cast<float>(static_cast<double>(kHundredthInch) * 44));
  addtext(this, "T2FontName", "Arial");
  addtext(this, "T2FontWorkspace", "TTF R");
  addlength(this, "T2Size", static_cast<float>(static_cast<double>(kHundredthInch) * 36));
  addbool(this, "UseDefaultColor", 0);
  addint(this, "Color0", 0);
  addint(this, "Color1", 65);
  addint(this, "Color2", 0);
  addint(this, "Color3", 0);
  addlength(this, "SizeForLength", 1016);
  addlength(this, "Offset", 3.175f);
  addbool(this, "UseLoremIpsum", 1);
  addbool(this, "UseDefaultColor_2", 0);
  addint(this, "Color0_2", 100);
  addint(this, "Color1_2", 100);
  addint(this, "Color2_2", 100);
  addint(this, "Color3_2", 100);
}

CDxfDwgFontMapData::CDxfDwgFontMapData(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {
  AddRow("FontMap");
}

// Keeps the table at one row: once that exists, a further call ignores its name and returns the
// existing row.
CTableData* CDxfDwgFontMapData::AddRow(const std::string& name) {
  if (Count() == 0) {
    CCustomDBDlgFileTableData* row = new CCustomDBDlgFileTableData(this, name);
    // The row's name also gives the file name: "FontMap" becomes "FontMap.xml".
    row->GetFileDefault()->SetText(name + ".xml");
    row->SetSetFlag(1);
    row->SetLoaded(true);
    Add(row);
    SetSetFlag(1);
    SetLoaded(true);
  }
  return At<CTableData>(0);
}

CDxfDwgOptionsDef::CDxfDwgOptionsDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseODAForDXFImport", 1);
  // Has to stay second, since GetFontMapRow looks for the table at position 1.
  Add(new CDxfDwgFontMapData(this, "FontMapDef"));
}

// Returns null when the table or its row is absent. A load source of 0 counts as unset and is
// filled in from this group; a row that already has one keeps it.
CParameterSetTableData* CDxfDwgOptionsDef::GetFontMapRow() {
  CDefaultContainer* table = At<CDefaultContainer>(1);
  CParameterSetTableData* row = table != nullptr ? table->At<CParameterSetTableData>(0) : nullptr;
  if (row != nullptr && row->GetLoadSource() == 0) row->SetLoadSource(GetLoadSource());
  return row;
}

CEmbDeWinSize::CEmbDeWinSize(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "AddLayoutLines", 1);
  addint(this, "PerDesBlankSize", 30);
}

CEmbeddedDesignCheck::CEmbeddedDesignCheck(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "CheckEmbeddedDesigns", 1, "", 18516);
}
