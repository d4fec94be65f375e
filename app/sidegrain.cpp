#include "app/sidegrain.h"

#include <cstdio>
#include <string>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "core/lang/message.h"
#include "core/mfg/sheetestimating.h"
#include "defaults/catalogue/appstate.h"
#include "defaults/catalogue/singledesign.h"
#include "iface/designvars.h"
#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// printf with one to three texts in a resource pattern.
std::string formatted(uint32_t id, const std::string& a, const std::string& b, const std::string& c) {
  const std::string pattern = str(id);
  const int n = std::snprintf(nullptr, 0, pattern.c_str(), a.c_str(), b.c_str(), c.c_str());
  if (n <= 0) return pattern;
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern.c_str(), a.c_str(), b.c_str(), c.c_str());
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string sidetext(int side) { return str(side < 0 ? 21536 : 21535); }
std::string graintext(int grain) { return str(grain > 1 ? 21564 : 21565); }

// The last part of a settings key that names a row.
std::string rowname(const std::string& key) {
  const size_t slash = key.find_last_of('\\');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

}  // namespace

CDefaultContainer* SingleDesignSetParameters(CSingleDesignParamSets& table, const std::string& name) {
  std::string row = name;
  if (row.empty()) {
    CDefaultParameterSets sets(nullptr, "");
    if (sets.Load(kDefaultsSystemThenUser) == 0) row = rowname(sets.GetText("SingleDesign"));
  }
  // A name the table does not hold applies nothing, as with every other kind of parameter set: taking some
  // other set instead would check the design against defaults the user never chose.
  if (row.empty() || table.Load(kDefaultsSystemThenUser) != 0) return nullptr;
  auto* set = dynamic_cast<CSingleDesignParamSetItem*>(table.FindRow(row));
  return set != nullptr ? set->GetParameters() : nullptr;
}

void ReadSideGrainOptions(SideGrainDefaults* d, const CDefaultContainer* side, const CDefaultContainer* grain,
                          const CDefaultContainer* dieside) {
  if (side != nullptr) {
    d->side = side->GetInt("Side") < 2 ? 1 : -1;
    d->sideaction = side->GetInt("OptOnRestore") - 1;
    d->sidecheck = side->GetInt("Warn");
  }
  if (grain != nullptr) {
    d->grain = grain->GetInt("FluteGrain");
    d->grainaction = grain->GetInt("OptOnRestore") - 1;
    d->graincheck = grain->GetInt("Warn");
  }
  if (dieside != nullptr) {
    d->dieside = dieside->GetInt("Side") < 2 ? -1 : 1;
    d->diesideaction = dieside->GetInt("OptOnRestore") - 1;
    d->diesidecheck = dieside->GetInt("Warn");
  }
}

std::string SideGrainWarning(int designside, int designgrain, const SideGrainDefaults& d) {
  std::string heading, grainpart, sidepart;
  const bool designhorizontal = designgrain > 1, defaulthorizontal = d.grain > 1;
  if (designhorizontal != defaulthorizontal && d.graincheck != 0) {
    grainpart = formatted(23207, graintext(designgrain), graintext(d.grain), str(d.grainaction > 0 ? 23205 : 23206));
    heading = str(23212);
  }
  if ((designside < 0) != (d.side < 0) && d.sidecheck != 0) {
    sidepart = formatted(23209, sidetext(designside), sidetext(d.side), str(d.sideaction > 0 ? 23208 : 23206));
    heading += (heading.empty() ? "" : ", ") + str(23213);
  }
  if (heading.empty()) return std::string();
  std::string parts = grainpart;
  if (!sidepart.empty()) parts += (parts.empty() ? "" : "\n\n\n") + sidepart;
  return heading + " " + str(22101) + ":" + parts;
}

void CKMDoc::GetSideGrainDefaults(SideGrainDefaults* d, bool usename) {
  *d = SideGrainDefaults();
  const int kind = KindCode();
  if (kind != kKindDesign && kind != kKindManufacturing && kind != kKindControl) return;
  std::string name;
  if (usename) {
    std::string text;
    if (EvaluateText("pset.name$", &text, nullptr)) name = text;
    clearmsg();
  }
  CSingleDesignParamSets table(nullptr, "");
  const CDefaultContainer* parameters = SingleDesignSetParameters(table, name);
  if (parameters == nullptr) return;
  const CDefaultContainer* startup = FindOptionGroup<CSingleDesignStartupDefaults>(parameters);
  ReadSideGrainOptions(d, FindOptionGroup<CSideDefaults>(startup), FindOptionGroup<CFluteGrainDefaults>(startup),
                       nullptr);
}

void CKMDoc::CompareSideAndGrain(const SideGrainDefaults& d, bool* rotate, bool* flip, bool quiet) {
  *rotate = *flip = false;
  zdoc_tag* doc = GetZDoc();
  int side = d.side, grain = d.grain;
  if (iIsSideVarDef(doc) != 0) side = iGetDesSide(doc);
  else iSetDesSide(doc, d.side);
  if (iIsGrainVarDef(doc) != 0) grain = iGetDesGrain(doc);
  else iSetDesGrain(doc, d.grain);
  clearmsg();
  if ((grain > 1) != (d.grain > 1)) *rotate = d.grainaction > 0;
  if ((side < 0) != (d.side < 0)) *flip = d.sideaction > 0;
  const std::string warning = SideGrainWarning(side, grain, d);
  if (!warning.empty() && !quiet) ShowText(warning, kMessageWarning);
}

void CKMDoc::CheckSideAndGrain(bool quiet, bool usename) {
  SideGrainDefaults d;
  GetSideGrainDefaults(&d, usename);
  bool rotate = false, flip = false;
  CompareSideAndGrain(d, &rotate, &flip, quiet);
  CMainFrame* frame = CMainFrame::Get();
  CKMView* view = frame != nullptr ? ::GetActiveKMView() : nullptr;
  if (view == nullptr) return;
  view->UpdateStageBar(rotate, flip);
}
