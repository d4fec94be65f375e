#include "defaults/catalogue/appstate.h"

using namespace qbdef;

CDefTreeLastRegKey::CDefTreeLastRegKey(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Pairs: a tree's identifier, then the key path last chosen in it.
  addstrings(this, "LastRegKey");
}

std::map<std::string, std::string>& CDefTreeLastRegKey::Remembered() {
  static std::map<std::string, std::string> table;
  return table;
}

bool CDefTreeLastRegKey::LoadRemembered() {
  CDefTreeLastRegKey stored(nullptr, "");
  const bool ok = stored.Load(kDefaultsApplication, true) == 0;
  std::map<std::string, std::string>& table = Remembered();
  table.clear();
  const std::vector<std::string>& pairs = stored.At<CCADDefault>(0)->List();
  for (size_t k = 0; k + 1 < pairs.size(); k += 2) table[pairs[k]] = pairs[k + 1];
  return ok;
}

bool CDefTreeLastRegKey::SaveRemembered() {
  CDefTreeLastRegKey stored(nullptr, "");
  std::vector<std::string> pairs;
  for (const auto& [tree, key] : Remembered()) {
    pairs.push_back(tree);
    pairs.push_back(key);
  }
  stored.At<CCADDefault>(0)->SetList(std::move(pairs));
  return stored.MarkModifiedAndSave();
}

CDefWindowPosInfo::CDefWindowPosInfo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "WindowPosInfo");
  addstrings(this, "WindowMaxState");
}

CDefDlgPosInfo::CDefDlgPosInfo(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "DefDlgPos");
}

CDefaultParameterSets::CDefaultParameterSets(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "Manufacturing", "");
  addregkey(this, "DiePress", "");
  addregkey(this, "PrintingPress", "");
  addregkey(this, "SingleDesign", "");
  addregkey(this, "IntelCounters", "");
}

CDWBViewMode::CDWBViewMode(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "ViewMode", 0);
  addint(this, "ScantMapMode", 0);
  addbool(this, "IgnoreHiddenDimension", 0);
}

namespace {
// Import types in the order of the group's values.
constexpr int kTuningTypes[] = {8, 5, 11, 4, 3, 6, 7, 10, 13, 14};
}  // namespace

CDefImportTuning::CDefImportTuning(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* name : {"CFF2TuningTable", "DDESTuningTable", "DDES3TuningTable", "DXFTuningTable",
                           "EPSFTuningTable", "PLENORTuningTable", "HPGLTuningTable", "ELCEDETuningTable",
                           "PDFTuningTable", "DWGTuningTable"})
    addtext(this, name, "");
  addbool(this, "DXFUseODA", 0);
}

std::string CDefImportTuning::GetTuningTableName(int importtype) const {
  for (size_t k = 0; k < std::size(kTuningTypes); ++k)
    if (kTuningTypes[k] == importtype) {
      const CCADDefault* v = At<CCADDefault>(k);
      return v != nullptr ? v->GetText() : std::string();
    }
  return std::string();
}

CDefLineTypeSet::CDefLineTypeSet(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "LineType");
}

CDefMFGUserLayers::CDefMFGUserLayers(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "LayerList");
  addstrings(this, "LayerState");
}

bool CDefMFGUserLayers::CollectLayers(std::vector<std::string>& names, std::vector<std::string>& states,
                                      std::string* failure) {
  bool ok = true;
  for (int source : {kDefaultsSystem, kDefaultsUser}) {
    CCADDefault* list = At<CCADDefault>(0);
    CCADDefault* state = At<CCADDefault>(1);
    // Only the installation's defaults are expected: a user without
    // layers of his own is no fault.
    if (Load(source) != 0 && source == kDefaultsSystem) {
      ok = false;
      if (failure != nullptr) *failure = DefaultsErrorText();
    }
    names.insert(names.end(), list->List().begin(), list->List().end());
    states.insert(states.end(), state->List().begin(), state->List().end());
    list->List().clear();
    state->List().clear();
  }
  return ok;
}

CDefaultPalletApp::CDefaultPalletApp(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "PalletAppID", 0);
}

CDefBOMOptions::CDefBOMOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "DriverType", 0);
  addtext(this, "BOMReportTypes", "");
  addstrings(this, "BOMReports");
  addtext(this, "XMLTemplateName", "");
  addbool(this, "XMLAddDesData", 1);
  addbool(this, "AutoSavePromptingInfo", 0);
  addbool(this, "m_ShowProjectInfoDlg", 0);
}

CDefaultNewDesTemplate::CDefaultNewDesTemplate(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "UseNewDesTemplate", 0);
  addregkey(this, "NewDesTemplateRegKey", "");
}
