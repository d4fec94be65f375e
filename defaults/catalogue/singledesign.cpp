#include "defaults/catalogue/singledesign.h"

#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/nicks.h"

using namespace qbdef;

CSideDefaults::CSideDefaults(CDefaultContainer* parent, std::string keyname)
    : CGenericRestoreOptions(parent, std::move(keyname)) {
  SetKeyName("Side defaults");
  SetLabelText(std::string());  // its own label, not the name it was given
  addradio<CSideOption>(this, "Side", 1, "", 26771);
}

CSingleDesignStartupDefaults::CSingleDesignStartupDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CSideDefaults(this, ""));
  Add(new CFluteGrainDefaults(this, ""));
  Add(new CDefaultBridging(this, ""));
  Add(new CDefaultTackBridgeFormula(this, ""));
  Add(new CDefaultNewDesTemplate(this, ""));
  Add(new CNickFormulaDefaults(this, ""));
}

CSingleDesignDefaults::CSingleDesignDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CSingleDesignStartupDefaults(this, ""));
  Add(new CBleedVarnishDefaults(this, ""));
}

CSingleDesignParamSetItem::CSingleDesignParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CSingleDesignDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CSingleDesignParamSets::CSingleDesignParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
