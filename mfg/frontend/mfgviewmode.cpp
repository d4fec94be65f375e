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
  for (int layer = 0; layer < kMfgFixedLayers && names.size() < kMostEntries; ++layer) {
    const std::string path = MfgLayerSection(layer);
    if (path.empty()) continue;
    names.push_back(doc->GetLayerDisplayName(layer));
    paths.push_back(path);
  }
  const int overlays = icountoverlays(z, 0);
  for (int j = 1; j <= overlays && names.size() < kMostEntries; ++j) {
    char name[kOverlayNameBuffer] = {};
    igetoverlayname(z, 0, j, name);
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

bool CMfgPlotSelDlg::GetSavedPosition(qb::winpoint* at) const {
  if (!position_.has_value()) return false;
  if (at != nullptr) *at = *position_;
  return true;
}

void CMfgPlotSelDlg::AfterApply() {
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
