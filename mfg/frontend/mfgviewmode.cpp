#include "mfg/frontend/mfgviewmode.h"

#include <algorithm>
#include <cmath>

#include <QListWidget>

#include "app/mfgdoc.h"
#include "app/mfgview.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "iface/docvars.h"
#include "iface/mfglayers.h"
#include "iface/overlays.h"
#include "platform/base/codepage.h"
#include "platform/base/winstyles.h"

namespace {

constexpr size_t kMostEntries = 100;
// The element in whose mode the shown overlays are left alone.
constexpr int kModeKeepsOverlays = 1013;
// The layer list, right of the dialog's buttons (dialog units); the dialog
// grows by its width and margin.
constexpr uint32_t kLayerList = 2279;
constexpr int32_t kListLeft = 332, kListTop = 8, kListWidth = 120, kListBottomMargin = 8,
                  kListRightMargin = 6;

}  // namespace

CMfgPlotSelDlg::CMfgPlotSelDlg(CMfgView* owner) : CPlotSelectDlg(owner), owner_(owner) {}

bool CMfgPlotSelDlg::oninitdialog() {
  const bool focus = CPlotSelectDlg::oninitdialog();
  FillLayers();
  if (!CreateLayerList()) return focus;
  auto* list = qobject_cast<QListWidget*>(layerlist_.widget());
  if (list == nullptr) return focus;
  const QSignalBlocker block(list);
  for (size_t k = 0; k < names.size(); ++k) {
    auto* item = new QListWidgetItem(QString::fromStdString(names[k]), list);
    Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
    // The layer drawn on cannot be hidden.
    if (static_cast<int>(k) == fixedentry) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checks[k] != 0 ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, static_cast<int>(k));
  }
  QObject::connect(list, &QListWidget::itemChanged, list, [this](QListWidgetItem* item) {
    const int k = item->data(Qt::UserRole).toInt();
    if (k >= 0 && static_cast<size_t>(k) < checks.size()) checks[static_cast<size_t>(k)] = item->checkState() == Qt::Checked;
  });
  return focus;
}

bool CMfgPlotSelDlg::CreateLayerList() {
  const qb::winrect units = mapdialogrect({kListLeft, kListTop, kListLeft + kListWidth, kListTop});
  const qb::winrect client = clientrect();
  const int32_t bottom = client.bottom - mapdialogrect({0, 0, 0, kListBottomMargin}).bottom;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleVScroll | qb::kListNotify;
  QWidget* w = qb::desk::makecontrol("LISTBOX", style, std::string(), widget());
  if (w == nullptr) return false;
  w->setGeometry(units.left, units.top, units.right - units.left, std::max(bottom - units.top, 1));
  if (!layerlist_.attach(w, this, kLayerList)) {
    delete w;
    return false;
  }
  qb::desk::connectnotifications(&layerlist_, "LISTBOX", style);
  w->show();
  // Room for the list on the dialog's right.
  const qb::winrect outer = windowrect();
  const int32_t grow = std::max(0, units.right + mapdialogrect({0, 0, kListRightMargin, 0}).right - client.right);
  movewindow(outer.left, outer.top, outer.right - outer.left + grow, outer.bottom - outer.top);
  return true;
}

void CMfgPlotSelDlg::FillLayers() {
  names.clear();
  paths.clear();
  checks.clear();
  fixedentry = -1;
  CMfgDoc* doc = owner_ != nullptr ? owner_->GetMfgDocument() : nullptr;
  zdoc_tag* z = owner_ != nullptr ? owner_->GetZDoc() : nullptr;
  if (doc == nullptr || z == nullptr) return;
  // The layout's standard layers (one-ups and sheet first), then the
  // one-up's overlays by the names the layout keeps.
  names = doc->ListLayerNames();
  paths = doc->ListLayerSections();
  const size_t n = std::min({names.size(), paths.size(), kMostEntries});
  names.resize(n);
  paths.resize(n);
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
  if (fixedentry >= 0) fixedcheck_ = checks[static_cast<size_t>(fixedentry)];
}

bool CMfgPlotSelDlg::GetSavedPosition(qb::winpoint* at) const {
  if (!position_.has_value()) return false;
  if (at != nullptr) *at = *position_;
  return true;
}

void CMfgPlotSelDlg::AfterApply() {
  CMfgDoc* doc = owner_ != nullptr ? owner_->GetMfgDocument() : nullptr;
  if (doc == nullptr || owner_->GetZDoc() == nullptr || paths.empty()) return;
  if (doc->GetElementCode(doc->GetCurrentElement(), doc->GetCurrentMfgLayer()) == kModeKeepsOverlays) return;
  // The current layer's entry cannot be changed: it goes back as it was read.
  if (fixedentry >= 0) checks[static_cast<size_t>(fixedentry)] = fixedcheck_;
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
