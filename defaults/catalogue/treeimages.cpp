// Images of option groups in the options tree: each class that shows its
// own item names a pair (the first while the group is set or selected, the
// second otherwise); groups stored with a parameter set take theirs from
// the set's row. Indexes are into the options tree's image list.
#include <cstring>
#include <string>
#include <vector>

#include "defaults/catalogue/blanking.h"
#include "defaults/catalogue/blankingsets.h"
#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/mansets.h"
#include "defaults/defaults.h"

namespace {

struct imagepair {
  const char* cls;
  int on, off;
};

constexpr imagepair kPairs[] = {
    {"C3DOutputsTableItem", 11, 12},    {"C3DPreviewDlgSetting", 37, 38}, {"C3DViewMode", 35, 36},
    {"CArrowDefaults", 31, 32},         {"CAutoRepeatOptions", 35, 36},   {"CAutoSaveOptions", 35, 36},
    {"CBlkMachineParamSetItem", 63, 64}, {"CBlankingParamSetItem", 63, 64}, {"CManDefaultsParamSetItem", 63, 64},
    {"CBleedVarnishDefaults", 31, 32},  {"CBridgingDefaults", 31, 32},   {"CBridgingOnTeethDflt", 31, 32},
    {"CCalcExpItem", 41, 42},           {"CCounterSheet", 35, 36},        {"CCustomizedToolbar", 79, 80},
    {"CDWBViewMode", 37, 38},           {"CDefImportTuning", 37, 38},     {"CDefLineTypeSet", 37, 38},
    {"CDefMFGUserLayers", 35, 36},      {"CDefaultPalletApp", 35, 36},    {"CDefaultParameterSets", 37, 38},
    {"CDesignChecks", 37, 38},          {"CDetailDefaults", 31, 32},      {"CDieFixArcFromLines", 31, 32},
    {"CDieFixDoubleLines", 31, 32},     {"CDieFixLineGap", 31, 32},       {"CDieFixMergePoints", 31, 32},
    {"CDieFixNearHorizVert", 31, 32},   {"CDieFixShortLines", 31, 32},    {"CDieFixSmoothLines", 31, 32},
    {"CDieFixUnderOverruns", 31, 32},   {"CDiePressParamSetItem", 45, 46}, {"CDigitizerFile", 69, 70},
    {"CDigitizerFileData", 69, 70},     {"CDimensionDefaults", 31, 32},   {"CDimensionDefaults3D", 31, 32},
    {"CDimensionFormatDefaults", 35, 36}, {"CDirect3DOpenGL", 35, 36},    {"CDistributeLayersDef", 37, 38},
    {"CDocBarOpt", 35, 36},             {"CDocNameCaseOpt", 35, 36},      {"CDoubleKnifeRemoval", 35, 36},
    {"CDropoutCheckOpt", 35, 36},       {"CDxfDwgOptionsDef", 35, 36},    {"CDynamicArtDefs", 35, 36},
    {"CEmbDeWinSize", 35, 36},          {"CEmbeddedDesignCheck", 35, 36}, {"CToolDefaults3D", 35, 36},
    {"CVRMLExportOptions", 37, 38},     {"CSheetLayoutParams", 35, 36},   {"CStandardSheetSizes", 35, 36},
    {"CSingleDesignParamSetItem", 57, 58},
    {"CSpecialRuleTableItem", 43, 44}, {"CTackBridgeItem", 31, 32}, {"CPortivoPublishOptions", 37, 38}, {"CSubtypeItem", 31, 32}, {"CTLibFnctsTableItem", 39, 40},
    {"CFormCatalogItem", 33, 34},       {"CGeometryToolCatalogItem", 25, 26}, {"CHatchCatalogData", 83, 84},
    {"CHoleItem", 73, 74},
    {"CGeometryDefaults", 31, 32},      {"CGraphicsDefaults", 31, 32},    {"CHatchDefaults", 31, 32},
    {"CHatchToolOpt", 35, 36},          {"CStartupCloseUpDefaults", 35, 36}, {"CStartupSnapOptions", 35, 36},
    {"CStartupOurunOptions", 35, 36},   {"CSpellingDefaults", 35, 36},    {"CStretchByLassoOpt", 35, 36},
    {"CStartupDefaultBoard", 37, 38},   {"CStartupDatabaseOptions", 37, 38},
    {"CStartupDefaultPlottingStyle", 37, 38},
};

const imagepair* pairof(const char* cls) {
  for (const imagepair& p : kPairs)
    if (std::strcmp(p.cls, cls) == 0) return &p;
  return nullptr;
}

const CTableData* rowabove(const CDefaultContainer* g) {
  for (const CDefaultContainer* at = g->GetParent(); at != nullptr; at = at->GetParent())
    if (const CTableData* row = dynamic_cast<const CTableData*>(at)) return row;
  return nullptr;
}

}  // namespace

std::vector<std::string> TreeImageClasses() {
  std::vector<std::string> out;
  for (const imagepair& p : kPairs) out.emplace_back(p.cls);
  return out;
}

int CDefaultContainer::TreeImage(int state) const {
  if (const imagepair* p = pairof(ClassName())) return state != 0 ? p->on : p->off;
  if (IsInTable())
    if (const CTableData* row = rowabove(this)) return row->RowTreeImage(this, state);
  return -1;
}

int CDefaultContainer::RowTreeImage(const CDefaultContainer* /*group*/, int /*state*/) const { return -1; }

namespace {

// A parameter-set row's groups: its sets take the first pair of images from
// `first`, its groups of values the next pair.
int paramsetimage(const CDefaultContainer* group, int state, int first) {
  if (dynamic_cast<const CDefaultSet*>(group) != nullptr) return state != 0 ? first : first + 1;
  return state != 0 ? first + 2 : first + 3;
}

}  // namespace

// A die-press set shows its groups of values and its sets apart.
int CDiePressParamSetItem::RowTreeImage(const CDefaultContainer* group, int state) const {
  return paramsetimage(group, state, 47);
}

int CBlkMachineParamSetItem::RowTreeImage(const CDefaultContainer* group, int state) const {
  return paramsetimage(group, state, 65);
}

// Blanking and manufacturing sets show their parameter data as the blanking
// machine sets do.
int CBlankingParamSetItem::RowTreeImage(const CDefaultContainer* group, int state) const {
  return paramsetimage(group, state, 65);
}

int CManDefaultsParamSetItem::RowTreeImage(const CDefaultContainer* group, int state) const {
  return paramsetimage(group, state, 65);
}
