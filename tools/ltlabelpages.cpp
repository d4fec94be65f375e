/*
 * Hosts the shared line-type label control in a defaults page, a selection page and a tool dialog,
 * and offers helpers for a label-kind combo. Each host embeds the control, sets its unit factors,
 * fills it from a record and connects a manager that receives the user's edits. The factors must
 * be set before filling, because the control divides lengths by them. The manager must be detached
 * or not yet attached while filling, or showing a value could count as an edit.
 */
#include "tools/ltlabelpages.h"

#include <QComboBox>
#include <QWidget>
#include <algorithm>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "iface/itemmakers.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The control inside its host, 10 pixels in from the host's corner.
bool embed(CLinetypeLabelPropCtrl& control, qb::desk::Window* host) {
  // Creation is skipped if the control already exists, so embedding it again just moves and shows
  // it.
  if (!control.exists() && !control.createmodeless(host)) return false;
  const qb::winrect own = control.windowrect();
  control.movewindow(10, 10, own.right - own.left, own.bottom - own.top);
  control.showwindow(qb::kShowNormal);
  return true;
}

float unitsperinch(CKMView* view) {
  const float scale = view != nullptr && view->GetUnitScale() > 0.0f ? view->GetUnitScale() : 1.0f;
  return 25.4f / scale;
}

}  // namespace

// ---------------------------------------------------------------- defaults page

bool CLineTypeLabelDefPage::oninitdialog() {
  CPropertyDefaultsPage::oninitdialog();
  settext(res(18369));
  embed(control_, this);
  manager_.SetPage(this);
  control_.SetManager(&manager_);
  CKMView* view = GetSheetView();
  control_.BindValueEdits(view);
  FillControls();
  return true;
}

void CLineTypeLabelDefPage::FillControls() {
  if (!exists()) return;
  valid = true;
  LoadSettings();
  control_.ShowTextEdit(false);
  control_.ShowUpdateDefaults(false);
  CKMView* view = GetSheetView();
  control_.lengthFactor = view != nullptr ? view->GetUnitScale() : 1.0f;
  control_.sizeFactor = view != nullptr ? unitsperinch(view) : 1.0f;
  // Showing the record is no change of the user's.
  control_.SetManager(nullptr);
  control_.FromDefaults(record_);
  control_.SetManager(&manager_);
}

// The second argument of the transfer is its direction: 1 fills the record here, 0 stores it in
// StoreSettings.
void CLineTypeLabelDefPage::LoadSettings() {
  if (CCadApp* app = GetCadApp()) app->TransferLineTypeLabelDefaults(&record_, 1, GetSheetView());
  // A scale below 0.00005, which includes 0 and negative values, becomes 1 so that the labels do
  // not shrink to nothing.
  if (record_.scale * 100.0f < 0.005f) record_.scale = 1.0f;
}

void CLineTypeLabelDefPage::StoreSettings() {
  if (control_.exists()) control_.ToDefaults(&record_);
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  if (record_.fontname[0] == '\0') {
    // A label without a font of its own writes with the texts' one.
    ztextpropdefaults text{};
    app->TransferTextDefaults(&text, 1, GetSheetView());
    std::copy(std::begin(text.fontname), std::end(text.fontname), std::begin(record_.fontname));
    // The copy takes the smaller of the two field sizes, and the last byte is then set to zero so
    // that the name ends inside the record.
    std::copy(text.fontfile, text.fontfile + std::min(sizeof text.fontfile, sizeof record_.fontfile), record_.fontfile);
    record_.fontfile[sizeof record_.fontfile - 1] = '\0';
  }
  app->TransferLineTypeLabelDefaults(&record_, 0, GetSheetView());
}

// No field is checked here: a number that cannot be evaluated makes ToDefaults keep its previous
// value instead of holding the page open.
int CLineTypeLabelDefPage::ValidateAndApply() { return exists() ? 1 : 0; }

void CLineTypeLabelDefPage::onok() {
  // The fields are read before the base class handles OK, while the control's window can still be
  // asked for them.
  if (control_.exists()) control_.ToDefaults(&record_);
  CPropertyDefaultsPage::onok();
}

// ---------------------------------------------------------------- selection page

bool CLineTypeLabelPage::oninitdialog() {
  qb::desk::Dialog::oninitdialog();
  settext(res(18369));
  embed(control_, this);
  manager_.Set(OwnerView(), sheet_, this);
  control_.SetManager(&manager_);
  control_.BindValueEdits(OwnerView());
  // Null shows the record already held, which is one given before the window existed, or else the
  // zeroed one with every property unknown.
  ShowProperties(nullptr);
  return true;
}

void CLineTypeLabelPage::ShowProperties(const zselltlabelprops* record) {
  // Kept before the window check, so that a record arriving early is shown once oninitdialog runs.
  if (record != nullptr) record_ = *record;
  if (!exists()) return;
  if (CKMView* view = OwnerView()) {
    manager_.Set(view, sheet_, this);
    control_.BindValueEdits(view);
    control_.lengthFactor = view->GetUnitScale();
    control_.sizeFactor = unitsperinch(view);
  }
  control_.showwindow(qb::kShowNormal);
  // The manager is put aside while the fields are filled. Left attached, it could turn a shown
  // value into a command on the selected labels.
  CLinetypeLabelPropMgr* manager = control_.Manager();
  control_.SetManager(nullptr);
  control_.ShowProperties(&record_);
  control_.SetManager(manager);
}

void CLineTypeLabelPage::OnSetActive() {
  // A page left of the sheet's margin moves right by it, keeping its size.
  if (sheet_ != nullptr && exists() && widget() != nullptr) {
    const QWidget* w = widget();
    if (w->x() < sheet_->pageMargin) movewindow(w->x() + sheet_->pageMargin, w->y(), w->width(), w->height());
  }
  if (sheet_ != nullptr) sheet_->activePageKind = Kind();
  CGuiPropPage::OnSetActive();
  // The control is larger than the sheet's usual page: the page, and the
  // sheet's frame with it, grow to hold it whole.
  if (sheet_ != nullptr && exists() && control_.exists() && widget() != nullptr) {
    const QWidget* w = widget();
    const qb::winrect c = control_.windowrect();
    // The extra 20 pixels are the control's 10 pixel inset on both sides: a control 400 wide needs
    // a page of at least 420. A page that is already larger keeps its size.
    const int width = std::max(w->width(), c.width() + 20), height = std::max(w->height(), c.height() + 20);
    if (width != w->width() || height != w->height()) movewindow(w->x(), w->y(), width, height);
    sheet_->FitFrameToPage(w->x() + width, w->y() + height);
  }
}

// ---------------------------------------------------------------- tool dialog

CLinetypeLabelPropDlg::CLinetypeLabelPropDlg(CKMView* view, zltlabeldefaults* destination)
    : qb::desk::Dialog(12323), view_(view), destination_(destination) {}

bool CLinetypeLabelPropDlg::oninitdialog() {
  settext(res(18361));
  // Without the control there is nothing to lay out or fill, yet the dialog still opens.
  if (!embed(control_, this)) return true;
  if (view_ != nullptr && view_->GetZView() != nullptr)
    control_.SetDefaultTextColour(static_cast<uint32_t>(igettextcolor(view_->GetZView())));
  manager_.Set(view_, destination_);
  const qb::winrect c = control_.windowrect();
  const int cw = c.right - c.left, ch = c.bottom - c.top;
  qb::desk::Window* ok = getdlgitem(1);
  qb::desk::Window* cancel = getdlgitem(2);
  const qb::winrect o = ok != nullptr ? ok->windowrect() : qb::winrect{0, 0, 0, 0};
  const int bw = o.right - o.left, bh = o.bottom - o.top;
  const qb::winrect w = windowrect();
  movewindow(w.left, w.top, cw + 20, ch + bh + 70);
  // Both buttons take OK's size and line up with the control's right edge. With a control 300 wide
  // and buttons of 75, Cancel starts at 235 and ends at 310, and OK starts at 156, leaving a gap
  // of 4.
  if (cancel != nullptr) cancel->movewindow(10 + cw - bw, 10 + ch + 10, bw, bh);
  if (ok != nullptr) ok->movewindow(10 + cw - 2 * bw - 4, 10 + ch + 10, bw, bh);
  control_.lengthFactor = view_ != nullptr ? view_->GetUnitScale() : 1.0f;
  if (destination_ != nullptr) control_.FromDefaults(*destination_);
  // Attached after the record is shown, so that filling the fields reports no change.
  control_.SetManager(&manager_);
  control_.BindValueEdits(view_);
  control_.SetText(labeltext);
  return true;
}

void CLinetypeLabelPropDlg::onok() {
  // The record is written only here: Cancel leaves the caller's as it was.
  if (destination_ != nullptr) control_.ToDefaults(destination_);
  labeltext = control_.GetText();
  qb::desk::Dialog::onok();
}

// ---------------------------------------------------------------- combos

void FillLabelKindCombo(qb::desk::ComboBox& combo) {
  // Emptied first, so a second call adds no duplicate rows. The item data equals the row number, 0
  // to 2.
  combo.resetcontent();
  for (uint32_t i = 0; i < 3; ++i) {
    combo.addstring(res(18520 + i));
    combo.setitemdata(static_cast<int>(i), i);
  }
  // Room for every entry and two more, as far as 22 lines.
  if (auto* box = qobject_cast<QComboBox*>(combo.widget())) box->setMaxVisibleItems(std::min(combo.getcount() + 2, 22));
}

// Selects the first row whose data matches; a value that no row carries falls back to row 0.
void SelectComboByData(qb::desk::ComboBox& combo, uintptr_t value) {
  for (int i = 0; i < combo.getcount(); ++i)
    if (combo.getitemdata(i) == value) {
      combo.setcursel(i);
      return;
    }
  combo.setcursel(0);
}

// No selection gives 0, which a caller cannot tell from a selected row whose data is 0.
uintptr_t GetComboSelectionData(qb::desk::ComboBox& combo) {
  const int selected = combo.getcursel();
  return selected >= 0 ? combo.getitemdata(selected) : 0;
}
