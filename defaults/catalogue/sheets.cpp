#include "defaults/catalogue/sheets.h"

#include <cstdio>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "defaults/catalogue/diepress.h"

using namespace qbdef;

// The gutters, trims and reduction are plain floats: they reach the
// layout unscaled.
CSheetLayoutParams::CSheetLayoutParams(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("lay.sheet.");
  addfloat(this, "GutterX1", 0, ".gutx1", 23258);
  addfloat(this, "GutterY1", 0, ".guty1", 23259);
  addfloat(this, "GutterX2", 0, ".gutx2", 24614);
  addfloat(this, "GutterY2", 0, ".guty2", 24615);
  addfloat(this, "TrimLeft", 0, ".triml", 27739);
  addfloat(this, "TrimRight", 0, ".trimr", 27739);
  addfloat(this, "TrimTop", 0, ".trimt", 27739);
  addfloat(this, "TrimBottom", 0, ".trimb", 27739);
  addfloat(this, "MaxReduction", 0, ".maxred", 27739);
  addbool(this, "NestType1", 1, ".typ1", 27739);
  addbool(this, "NestType2", 0, ".typ2", 27739);
  addbool(this, "NestType3", 0, ".typ3", 27739);
  addbool(this, "NestType4", 0, ".typ4", 27739);
  addbool(this, "NestType5", 0, ".typ5", 27739);
  addbool(this, "TouchBleed", 0, ".tchbld", 27739);
  addbool(this, "UseGutters", 0, ".usegut", 27739);
  addbool(this, "AllowRotate", 0, ".dir2", 27739);
}

CStandardSheetSize::CStandardSheetSize(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  addbool(this, "UseSheet", 1);
  addtext(this, "SheetName", "");
  addfloat(this, "SheetWidth", 0);
  addfloat(this, "SheetHeight", 0);
}

CStandardSheetSizes::CStandardSheetSizes(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

int CStandardSheetSizes::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  const float unit = doc->unitscale > 0 ? doc->unitscale : 25.4f;
  int n = 0;
  for (size_t k = 0; k < Count(); ++k) {
    const CStandardSheetSize* row = At<CStandardSheetSize>(k);
    if (row == nullptr) continue;
    ++n;
    char name[64];
    std::snprintf(name, sizeof name, "LAY.SHEET.STD.N%d.NAME$", n);
    if (force != 0 || !varexists(doc, name))
      if (SetDocumentText(doc, name, row->GetText("SheetName")) != 0) return 13;
    std::snprintf(name, sizeof name, "LAY.SHEET.STD.N%d.WIDTH", n);
    if (force != 0 || !varexists(doc, name))
      if (SetDocumentReal(doc, name, row->GetFloat("SheetWidth") / unit) != 0) return 13;
    std::snprintf(name, sizeof name, "LAY.SHEET.STD.N%d.HEIGHT", n);
    if (force != 0 || !varexists(doc, name))
      if (SetDocumentReal(doc, name, row->GetFloat("SheetHeight") / unit) != 0) return 13;
  }
  return SetDocumentReal(doc, "LAY.SHEET.STD.NUM", static_cast<float>(n)) != 0 ? 13 : 0;
}

CSheetUtilization::CSheetUtilization(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CSheetLayoutParams(this, ""));
  Add(new CStandardSheetSizes(this, ""));
}

CSheetSizeRoundingDef::CSheetSizeRoundingDef(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addfloat(this, "RoundingVal", 0, "lay.shrnd", 24624);
}

// The limits hang straight under the press's own prefix.
CSheetSize::CSheetSize(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("^");
  addlength(this, "MaxHeight", 0, ".maxh", 26752);
  addlength(this, "MaxWidth", 0, ".maxw", 26750);
  addlength(this, "MinHeight", 0, ".minh", 26753);
  addlength(this, "MinWidth", 0, ".minw", 26751);
}
