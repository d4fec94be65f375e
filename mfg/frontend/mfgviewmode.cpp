#include "mfg/frontend/mfgviewmode.h"

#include <cmath>
#include <cstdio>

#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/view.h"
#include "iface/docvars.h"
#include "iface/mfglayers.h"
#include "platform/base/codepage.h"

namespace {

constexpr size_t kMostEntries = 100;
// The element in whose mode the shown overlays are left alone.
constexpr int kModeKeepsOverlays = 1013;

}  // namespace

CMfgPlotSelDlg::CMfgPlotSelDlg(CMfgView* owner) : CPlotSelectDlg(owner), owner_(owner) {}

bool CMfgPlotSelDlg::oninitdialog() {
  const bool focus = CPlotSelectDlg::oninitdialog();
  FillLayers();
  return focus;
}

void CMfgPlotSelDlg::FillLayers() {
  names.clear();
  paths.clear();
  checks.clear();
  fixedentry = -1;
  CMfgDoc* doc = owner_ != nullptr ? owner_->GetMfgDocument() : nullptr;
  zdoc_tag* z = owner_ != nullptr ? owner_->GetZDoc() : nullptr;
  if (doc == nullptr || z == nullptr) return;
  for (int layer = 0; layer < kMfgFixedLayers && names.size() < kMostEntries; ++layer) {
    const std::string path = MfgLayerSection(layer);
    if (path.empty()) continue;
    names.push_back(doc->GetLayerDisplayName(layer));
    paths.push_back(path);
  }
  float count = 0;
  igetirealvar(z, "ZNOL", &count);
  const int overlays = std::isfinite(count) && count > 0 ? static_cast<int>(count) : 0;
  for (int j = 1; j <= overlays && names.size() < kMostEntries; ++j) {
    char variable[32];
    std::snprintf(variable, sizeof variable, "O%d.NAME$", j);
    char name[kVarTextSize + 1] = {};
    igetitextvar(z, variable, name);
    names.push_back(qb::toutf8(name));
    paths.push_back(":L1O" + std::to_string(j));
  }
  clearmsg();
  checks.assign(paths.size(), 0);
  std::vector<const char*> list;
  for (const std::string& p : paths) list.push_back(p.c_str());
  if (!list.empty())
    ichecklayoutoverlays(z, owner_->GetZView(), &owner_->GetZView()->viewfilter, list.data(), checks.data(),
                         static_cast<int>(list.size()));
  clearmsg();
  const std::string current = doc->GetCurrentLayerSection();
  for (size_t k = 0; k < paths.size(); ++k)
    if (paths[k] == current) fixedentry = static_cast<int>(k);
}

void CMfgPlotSelDlg::OnApply() {
  CMfgDoc* doc = owner_ != nullptr ? owner_->GetMfgDocument() : nullptr;
  if (doc == nullptr || owner_->GetZDoc() == nullptr || paths.empty()) return;
  if (doc->GetElementCode(doc->GetCurrentElement(), doc->GetCurrentMfgLayer()) == kModeKeepsOverlays) return;
  // The current layer is always shown: it is where the user draws.
  if (fixedentry >= 0) checks[static_cast<size_t>(fixedentry)] = 1;
  std::vector<const char*> list;
  for (const std::string& p : paths) list.push_back(p.c_str());
  isetlayoutoverlays(owner_->GetZDoc(), owner_->GetZView(), &owner_->GetZView()->viewfilter, list.data(), checks.data(),
                     static_cast<int>(list.size()));
  clearmsg();
}

void EditMfgViewMode(CMfgView* view) {
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  CMfgPlotSelDlg dialog(view);
  dialog.DoModal();
}
