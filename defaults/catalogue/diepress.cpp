#include "defaults/catalogue/diepress.h"

#include <algorithm>

#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/blanking.h"
#include "defaults/catalogue/blankingsets.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/costing.h"
#include "defaults/catalogue/customise.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/knives.h"
#include "defaults/catalogue/layoutboards.h"
#include "defaults/catalogue/allgroups.h"
#include "defaults/catalogue/radios.h"

using namespace qbdef;

namespace {

void (*gbridging)(const zbritune&) = nullptr;

// The row name a registry key text names: its last part.
std::string rowname(const std::string& key) {
  const size_t slash = key.find_last_of('\\');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

// The current values of one group into another of the same class, member
// by member.
void copyvalues(const CDefaultContainer* from, CDefaultContainer* to) {
  const size_t n = std::min(from->Count(), to->Count());
  for (size_t k = 0; k < n; ++k) {
    CDefault* a = from->Child(k);
    CDefault* b = to->Child(k);
    if (a->IsGroup() && b->IsGroup()) {
      copyvalues(static_cast<CDefaultContainer*>(a), static_cast<CDefaultContainer*>(b));
    } else if (!a->IsGroup() && !b->IsGroup()) {
      const CCADDefault* va = static_cast<CCADDefault*>(a);
      CCADDefault* vb = static_cast<CCADDefault*>(b);
      if (va->Kind() != vb->Kind()) continue;
      vb->SetCurrentWord(va->CurrentWord());
      vb->SetText(va->GetText());
      vb->SetList(va->List());
    }
  }
}

}  // namespace

void SetAppBridgingReceiver(void (*receive)(const zbritune& record)) { gbridging = receive; }

CDiePressParamSetItem::CDiePressParamSetItem(CTableDefaults* table, std::string name)
    : CParameterSetTableData(table, std::move(name)) {
  SetParameters(new CDiePressDefaults(this, ""));
  addfile(this, "PathName", "Parameters.reg", "", 26755);
}

CDiePressParamSets::CDiePressParamSets(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CTableData* CDiePressParamSets::AddRow(const std::string& name) {
  return Add(new CDiePressParamSetItem(this, name));
}

CTableData* CDiePressParamSets::CreateRow(const std::string& name) {
  CDiePressParamSetItem* row = new CDiePressParamSetItem(this, name);
  CDefaultParameterSets sets(nullptr, "");
  const std::string chosen = sets.Load(kDefaultsSystemThenUser) == 0 ? rowname(sets.GetText("DiePress")) : "";
  if (!chosen.empty()) {
    CDiePressParamSets table(nullptr, "");
    table.Load(kDefaultsSystemThenUser);
    if (CDiePressParamSetItem* from = dynamic_cast<CDiePressParamSetItem*>(table.FindRow(chosen))) {
      copyvalues(from->GetParameters(), row->GetParameters());
      row->GetParameters()->SetSetFlag(1);
    }
  }
  return row;
}

CDiePressDefaults::CDiePressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDieBoardDiePressDefaults(this, ""));
  Add(new CLowerStripDiePressDefaults(this, ""));
  Add(new CUpperStripDiePressDefaults(this, ""));
  Add(new CChopKnivesDefaults(this, ""));
  Add(new CPressDefaults(this, ""));
  Add(new CIntelLayDiePress(this, ""));
  Add(new CFrontWasteSepDefaults(this, ""));
  Add(new CRotaryStretchFactor(this, ""));
  Add(new CBlkMachineParameters(this, ""));
}

int CDiePressDefaults::WriteToDocument(zdoc_tag* doc, int force) {
  if (doc == nullptr) return 0;
  int result = 0;
  if (GetParent() != nullptr && (force != 0 || !varexists(doc, "dprs.name2$")))
    result = SetDocumentText(doc, "dprs.name2$", GetParent()->GetKeyName());
  const int r = CDefaultSet::WriteToDocument(doc, force);
  return r != 0 ? r : result;
}

CDieBoardDiePressDefaults::CDieBoardDiePressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("die.");
  Add(new CWoodAlignment(this, ""));
  Add(new CWoodDimensions(this, ""));
  Add(new CDieWoodEdge(this, ""));
  Add(new CCustomToolSet(this, ""));
  Add(new CBalanceKnives(this, ""));
}

CDieBoardManDefaults::CDieBoardManDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("die.");
  Add(new CWoodCorners(this, ""));
}

CDiePressSheetDefaults::CDiePressSheetDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("dprs.");
  Add(new CSheetSize(this, ""));
  Add(new CSheetEdge(this, ""));
}

CDieSizeDefaults::CDieSizeDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  SetCorePath("dprs.");
  addlength(this, "MaxHeight", 0, ".dmaxh", 26752);
  addlength(this, "MaxWidth", 0, ".dmaxw", 26750);
  addlength(this, "MinHeight", 0, ".dminh", 26753);
  addlength(this, "MinWidth", 0, ".dminw", 26751);
}

CPressDefaults::CPressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("die.");
  Add(new CRazerivHoles(this, ""));
  Add(new CReferencePt(this, ""));
  Add(new CFWSHolePattern(this, ""));
  Add(new CDiePressSheetDefaults(this, ""));
  Add(new CDieSizeDefaults(this, ""));
}

CLowerStripDiePressDefaults::CLowerStripDiePressDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultSet(parent, std::move(keyname), "") {
  SetCorePath("fstr.wood.");
  Add(new CWoodAlignment(this, ""));
  Add(new CWoodDimensions(this, ""));
  Add(new CWoodEdge(this, ""));
  Add(new CLowerSizeDefaults(this, ""));
}

CDefaultTackBridgeFormula::CDefaultTackBridgeFormula(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "TackBridgeFormulaRegKey", "");
}

CDieSideDefaults::CDieSideDefaults(CDefaultContainer* parent, std::string keyname)
    : CGenericRestoreOptions(parent, std::move(keyname)) {
  SetKeyName("Die side defaults");
  addradio<CDieSideOption>(this, "DieSide", 1, "", 26777);
}

CDefaultBridging::CDefaultBridging(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addregkey(this, "BriFormulaRegKey", "");
}

bool CDefaultBridging::findformula(zbritune* record) {
  const std::string name = rowname(GetText("BriFormulaRegKey"));
  if (name.empty()) return false;
  CBridgingDefaultsTable table(nullptr, "");
  table.Load(kDefaultsSystemThenUser);
  CBridgingDefaults* row = dynamic_cast<CBridgingDefaults*>(table.FindRow(name));
  if (row == nullptr) return false;
  row->TransferRecord(record, 0);
  return true;
}

int CDefaultBridging::ApplyFormula() {
  if (gbridging == nullptr) return 0;
  zbritune record{};
  if (!findformula(&record)) return 0;
  gbridging(record);
  return 1;
}

void CDefaultBridging::ApplyToDocument(zdoc_tag* doc, bool assaved, bool asdefaults) {
  if (doc == nullptr || (!assaved && !asdefaults)) return;
  zbritune record = doc->bridging;
  if (!findformula(&record)) return;
  // The document keeps one bridging record: its saved formula is its
  // bridging defaults.
  doc->bridging = record;
}
