#include "defaults/catalogue/pins.h"

#include <cstdio>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "defaults/catalogue/frontwaste.h"

using namespace qbdef;

CPinItem::CPinItem(CTableDefaults* table, std::string name) : CTableData(table, std::move(name)) {
  addlength(this, "Size", 0, "", 26758);
  addlength(this, "Upper", 0, "", 26759);
  addlength(this, "Lower", 0, "", 26760);
  addlength(this, "Clearance", 0, "", 26761);
  addfile(this, "Workspace", "", "", 26754);
}

int CPinTable::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  const float unit = doc->unitscale > 0 ? doc->unitscale : 25.4f;
  static const struct {
    const char* suffix;
    const char* value;
  } lengths[] = {{"SIZE", "Size"}, {"MALE", "Upper"}, {"FMALE", "Lower"}, {"CLRN", "Clearance"}};
  int n = 0;
  for (size_t k = 0; k < Count(); ++k) {
    const CPinItem* row = At<CPinItem>(k);
    if (row == nullptr) continue;
    ++n;
    char name[64];
    for (const auto& l : lengths) {
      std::snprintf(name, sizeof name, "%sPIN%d.%s", varprefix_, n, l.suffix);
      if (force != 0 || !varexists(doc, name))
        if (SetDocumentReal(doc, name, row->GetFloat(l.value) / unit) != 0) return 13;
    }
    std::snprintf(name, sizeof name, "%sPIN%d.WS$", varprefix_, n);
    if (force != 0 || !varexists(doc, name))
      if (SetDocumentText(doc, name, row->GetText("Workspace")) != 0) return 13;
  }
  const std::string count = std::string(varprefix_) + "NUM";
  return SetDocumentReal(doc, count, static_cast<float>(n)) != 0 ? 13 : 0;
}

CPowerStripping::CPowerStripping(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath(".pstrp.");
  addint(this, "CornerStyle", 1, ".rnd", 26699);
  addlength(this, "InterferenceWidth", 6.35f, ".cutl", 26702);
  addint(this, "AddPins", 1, ".apins", 24671);
  addlength(this, "PinOffset", 9.525f, ".poff", 26703);
  addtext(this, "PinName", "", ".ppin$", 26704);
}

CUpperStripManDefaults::CUpperStripManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("mstrp.");
  Add(new CWoodCorners(this, ""));
  Add(new CPowerStripping(this, ""));
  Add(new CBlockPinsTable(this, ""));
  Add(new CPushPinsTable(this, ""));
}
