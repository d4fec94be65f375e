#include "ui/props/propertiesovldlg.h"

#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/stagebar.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/ws/cmdlogclasses.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/selections.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "ui/common/util/mfglayers.h"
#include "ui/props/currentlayer.h"
#include "ui/props/layerclasses.h"
#include "ui/props/layernames.h"

namespace {
constexpr uint32_t kTemplate = 283;
constexpr uint32_t kList = 1699;
constexpr uint32_t kNameEdit = 1696;
constexpr uint32_t kClassCombo = 1697;
constexpr uint32_t kDelete = 1218;
constexpr uint32_t kShowDeleted = 7260;
constexpr uint32_t kLayersButton = 7268;
constexpr int kLayersAgain = 7268;
constexpr int kSpin = 1698;
constexpr int kDeletedClass = 99;

bool gshowdeleted = false;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

int lastlayer(const zoverlayuse& table) {
  return table.count < 0 ? 0 : (table.count >= kOverlaySlots ? kOverlaySlots - 1 : table.count);
}

// Trimmed at both ends with inner runs of blanks squeezed, as new names are.
std::string normalised(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int roundedcurol(zdoc_tag* doc) {
  float curol = 0.0f;
  if (doc == nullptr || igetirealvar(doc, "CUROL", &curol) == 0) {
    clearmsg();
    return 0;
  }
  return static_cast<int>(curol + 0.5f);
}

}  // namespace

// ---------------------------------------------------------------- ordered list

COverlayOrderBox::~COverlayOrderBox() = default;

std::string COverlayOrderBox::display(const LayerListItem& item) const {
  if (item.layerclass == kDeletedClass) return item.name + " (" + str(18387) + " )";
  return item.name;
}

void COverlayOrderBox::settext(int row, const std::string& text) {
  if (!exists() || row < 0 || row >= getcount()) return;
  const int selected = getcursel();
  const uintptr_t data = GetEntryData(row);
  deletestring(row);
  insertstring(row, text);
  SetEntryData(row, data);
  if (selected >= 0) setcursel(selected);
}

int COverlayOrderBox::AddOverlay(const std::string& name, int layer, int layerclass) {
  auto item = std::make_unique<LayerListItem>();
  item->name = name;
  item->layer = layer;
  item->layerclass = layerclass;
  const int index = AddEntry(display(*item), reinterpret_cast<uintptr_t>(item.get()));
  if (index >= 0) records_.push_back(std::move(item));
  return index;
}

void COverlayOrderBox::Reset() {
  if (exists()) resetcontent();
  records_.clear();
}

int COverlayOrderBox::GetCurSel() const {
  const int row = exists() ? getcursel() : -1;
  return row >= 0 && row < Count() ? row : -1;
}

void COverlayOrderBox::SelectRow(int row) {
  if (exists()) setcursel(row);
}

int COverlayOrderBox::GetOverlayNumber(int row) const {
  const LayerListItem* r = record(row);
  return r != nullptr ? r->layer : 0;
}
int COverlayOrderBox::GetOverlayKind(int row) const {
  const LayerListItem* r = record(row);
  return r != nullptr ? r->layerclass : 0;
}
std::string COverlayOrderBox::GetOverlayName(int row) const {
  const LayerListItem* r = record(row);
  return r != nullptr ? r->name : std::string();
}

void COverlayOrderBox::SetOverlayKind(int row, int layerclass) {
  LayerListItem* r = record(row);
  if (r == nullptr) return;
  r->layerclass = layerclass;
  settext(row, display(*r));
}

void COverlayOrderBox::RenameOverlay(int row, const std::string& name) {
  LayerListItem* r = record(row);
  if (r == nullptr) return;
  r->name = name;
  settext(row, display(*r));
}

void COverlayOrderBox::SetRowText(int row, const std::string& text) { settext(row, text); }

void COverlayOrderBox::SpinStep(int step) {
  const int row = GetCurSel();
  if (row < 0) return;
  intptr_t result = 0;
  OnSpinDelta(row, step, &result);
}

bool COverlayOrderBox::canexchange(int row, int other) const {
  if (row < 0 || other < 0 || row >= Count() || other >= Count()) return false;
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return false;
  return GetOverlayNumber(row) != 0 && GetOverlayNumber(other) != 0;
}

void COverlayOrderBox::MoveUp(int index) {
  if (undoing_ || canexchange(index, index - 1)) COrderBox::MoveUp(index);
}

void COverlayOrderBox::MoveDown(int index) {
  if (undoing_ || canexchange(index, index + 1)) COrderBox::MoveDown(index);
}

void COverlayOrderBox::OnMoved(int from, int to) {
  if (undoing_) return;
  LayerListItem* moved = record(to);
  LayerListItem* other = record(from);
  if (moved == nullptr || other == nullptr || view_ == nullptr) return;
  if (iswapoverlays(view_->GetZDoc(), view_->GetZView(), moved->layer, other->layer) == 0) {
    clearmsg();
    // The core kept its order: so does the list.
    undoing_ = true;
    if (to < from) MoveDown(to);
    else MoveUp(to);
    undoing_ = false;
    return;
  }
  // The core exchanged the layers' contents, names and classes and kept
  // their numbers in place: each entry takes the number its content now has.
  std::swap(moved->layer, other->layer);
}

// ---------------------------------------------------------------- the dialog

CPropertiesOvlDlg::CPropertiesOvlDlg(CKMView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(kTemplate), view_(view) {
  (void)parent;
}

bool CPropertiesOvlDlg::RememberedShowDeleted() { return gshowdeleted; }

void CPropertiesOvlDlg::fill() {
  list_.Reset();
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  const int last = lastlayer(*table);
  int order[kOverlaySlots + 1] = {};
  for (int n = 0; n <= last; ++n) order[n] = n;
  int drawn[kOverlaySlots + 1] = {};
  if (igetoverlayorder(doc, drawn) >= last)
    for (int n = 0; n <= last; ++n) order[n] = drawn[n];
  clearmsg();
  const bool deleted = isdlgbuttonchecked(kShowDeleted) == qb::kChecked;
  int currentrow = -1;
  for (int p = 0; p <= last; ++p) {
    const int n = order[p];
    if (n < 0 || n > last) continue;
    if (table->kinds[n] == kDeletedClass && !deleted) continue;
    const std::string name(table->names[n], strnlen(table->names[n], kOverlayNameSize));
    const int row = list_.AddOverlay(name == "S" || n == 0 ? str(22128) : qb::toutf8(name), n, table->kinds[n]);
    if (n == doc->curoneup) currentrow = row;
  }
  list_.SelectRow(currentrow);
}

bool CPropertiesOvlDlg::oninitdialog() {
  list_.subclassdlgitem(kList, this);
  list_.SetView(view_);
  if (auto* edit = static_cast<qb::desk::Edit*>(getdlgitem(kNameEdit))) edit->limittext(kMaxLayerName);
  checkdlgbutton(kShowDeleted, gshowdeleted ? qb::kChecked : qb::kUnchecked);
  // The spin control right of the list: up and down halves over its height.
  if (qb::desk::Window* list = getdlgitem(kList); list != nullptr && list->widget() != nullptr && widget() != nullptr) {
    const qb::winrect r = list->windowrect();
    const qb::winpoint at = screentoclient({r.right + 1, r.top});
    const int half = (r.bottom - r.top) / 2;
    for (int k = 0; k < 2; ++k) {
      auto* button = new QToolButton(widget());
      button->setArrowType(k == 0 ? Qt::UpArrow : Qt::DownArrow);
      button->setGeometry(at.x, at.y + k * half, 12, half);
      button->setObjectName(QString::number(kSpin));
      QObject::connect(button, &QToolButton::clicked, [this, k] { Spin(k == 0 ? -1 : 1); });
      button->show();
    }
  }
  fill();
  auto* combo = static_cast<qb::desk::ComboBox*>(getdlgitem(kClassCombo));
  for (const int* c = GetOverlayClassList(); *c != -1; ++c) {
    classes_.push_back(*c);
    if (combo != nullptr) combo->addstring(GetLayerClassName(*c));
  }
  selectionchanged();
  if (view_ != nullptr) PlaceUnderLayerButton(this, view_->GetMainFrame());
  if (qb::desk::Window* b = getdlgitem(kDelete)) b->showwindow(qb::kShowHide);
  return true;
}

void CPropertiesOvlDlg::SelectRow(int row) {
  list_.SelectRow(row);
  selectionchanged();
}

bool CPropertiesOvlDlg::NameEnabled() const {
  const qb::desk::Window* w = getdlgitem(kNameEdit);
  return w != nullptr && w->isenabled();
}

bool CPropertiesOvlDlg::ClassEnabled() const {
  const qb::desk::Window* w = getdlgitem(kClassCombo);
  return w != nullptr && w->isenabled();
}

std::string CPropertiesOvlDlg::ClassText() const { return getdlgitemtext(kClassCombo); }

void CPropertiesOvlDlg::selectionchanged() {
  qb::desk::Window* name = getdlgitem(kNameEdit);
  qb::desk::Window* combo = getdlgitem(kClassCombo);
  qb::desk::Window* del = getdlgitem(kDelete);
  if (name != nullptr) name->enablewindow(false);
  if (combo != nullptr) combo->enablewindow(false);
  const int row = list_.GetCurSel();
  if (row < 0) return;
  if (del != nullptr) {
    del->enablewindow(true);
    del->settext(str(18391));
  }
  const int c = list_.GetOverlayKind(row);
  if (c == 0 || c == kDeletedClass) {
    if (c == kDeletedClass && del != nullptr) del->settext(str(18392));
    if (c == 0 && del != nullptr) del->enablewindow(false);
  } else if (c == 11 || c == 12 || c == 13) {
    if (name != nullptr) name->enablewindow(true);
  } else {
    if (name != nullptr) name->enablewindow(true);
    if (combo != nullptr) combo->enablewindow(true);
  }
  setdlgitemtext(kNameEdit, list_.GetOverlayName(row));
  auto* box = static_cast<qb::desk::ComboBox*>(combo);
  if (box != nullptr) {
    int entry = -1;
    for (size_t k = 0; k < classes_.size(); ++k)
      if (classes_[k] == c) entry = static_cast<int>(k);
    box->setcursel(entry);
    if (entry < 0) box->settext(GetLayerClassName(c));
  }
}

void CPropertiesOvlDlg::TypeName(const std::string& name) {
  setdlgitemtext(kNameEdit, name);
  const int row = list_.GetCurSel();
  if (row >= 0) list_.SetRowText(row, name);
}

void CPropertiesOvlDlg::NameDone() {
  const int row = list_.GetCurSel();
  if (row < 0 || view_ == nullptr || view_->GetZDoc() == nullptr) return;
  const int layer = list_.GetOverlayNumber(row);
  if (layer == 0) return;
  std::string name = normalised(getdlgitemtext(kNameEdit));
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // An untouched name stays as the core has it, to the byte.
  if (name == list_.GetOverlayName(row)) return;
  if (!name.empty()) {
    std::string set = name;
    GetOrSetLayerName(view_->GetZDoc(), layer, set);
    list_.RenameOverlay(row, name);
  } else {
    // A blank name leaves the layer its old one.
    std::string old;
    GetOrSetLayerName(view_->GetZDoc(), layer, old);
    list_.RenameOverlay(row, old);
    setdlgitemtext(kNameEdit, old);
  }
  clearmsg();
}

void CPropertiesOvlDlg::ChooseClass(int layerclass) {
  const int row = list_.GetCurSel();
  if (row < 0 || view_ == nullptr || view_->GetZDoc() == nullptr) return;
  list_.SetOverlayKind(row, layerclass);
  isetoverlayclass(view_->GetZDoc(), list_.GetOverlayNumber(row), layerclass);
  clearmsg();
}

void CPropertiesOvlDlg::SetShowDeleted(bool on) {
  checkdlgbutton(kShowDeleted, on ? qb::kChecked : qb::kUnchecked);
  NameDone();
  fill();
  selectionchanged();
  gshowdeleted = on;
}

void CPropertiesOvlDlg::Spin(int step) {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  int16_t numbers[kOverlaySlots] = {};
  igetovitemnums(doc, view_->GetZView(), numbers);
  list_.SpinStep(step);
  if (CKMDoc* owner = view_->GetDocument()) {
    for (qb::desk::View* v : owner->views())
      if (auto* k = dynamic_cast<CKMView*>(v); k != nullptr && !k->Is3DView())
        ifixplotitemnums(k->GetZDoc(), k->GetZView(), numbers);
  } else {
    ifixplotitemnums(doc, view_->GetZView(), numbers);
  }
  clearmsg();
  selectionchanged();
}

bool CPropertiesOvlDlg::close(int answer) {
  NameDone();
  if (view_ == nullptr || view_->GetZDoc() == nullptr) {
    enddialog(answer);
    return true;
  }
  zdoc_tag* doc = view_->GetZDoc();
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, view_->GetZView(), table.get());
  clearmsg();
  const int last = lastlayer(*table);
  std::vector<std::string> names(static_cast<size_t>(last) + 1);
  for (int n = 0; n <= last; ++n) {
    const std::string name(table->names[n], strnlen(table->names[n], kOverlayNameSize));
    names[static_cast<size_t>(n)] = name == "S" || n == 0 ? str(22128) : normalised(qb::toutf8(name));
  }
  auto selectlayer = [&](int layer) {
    for (int r = 0; r < list_.Count(); ++r)
      if (list_.GetOverlayNumber(r) == layer) SelectRow(r);
  };
  for (int n = 1; n <= last; ++n) {
    if (!names[static_cast<size_t>(n)].empty()) continue;
    selectlayer(n);
    ShowAppMessageBoxById(21966, qb::kBoxIconInformation, handle());
    if (qb::desk::Window* e = getdlgitem(kNameEdit)) e->setfocus();
    return false;
  }
  for (int i = 0; i <= last; ++i) {
    int count = 0;
    for (int j = 0; j <= last; ++j) count += names[static_cast<size_t>(j)] == names[static_cast<size_t>(i)] ? 1 : 0;
    if (count < 2) continue;
    const std::string text =
        str(21881) + " " + std::to_string(count) + " " + str(21882) + "\n" + names[static_cast<size_t>(i)];
    selectlayer(i);
    ShowAppMessageBox(text, qb::kBoxIconInformation, handle());
    return false;
  }
  const int row = list_.GetCurSel();
  const int c = list_.GetOverlayKind(row);
  int chosen = 0;
  if (row >= 0 && c != 12 && c != kDeletedClass) {
    chosen = list_.GetOverlayNumber(row);
  } else {
    for (int r = 0; r < list_.Count(); ++r)
      if (list_.GetOverlayKind(r) == 0) {
        chosen = list_.GetOverlayNumber(r);
        break;
      }
  }
  view_->OnLayerSwitch(roundedcurol(doc), chosen);
  SetCurrentLayer(view_, chosen, 1);
  igetoverlaysused(doc, view_->GetZView(), table.get());
  const int chosenclass = chosen >= 0 && chosen <= last ? table->kinds[chosen] : 0;
  if (chosenclass != 11 && chosenclass != 13) ClearShownChartLayers(table.get(), chosen);
  if (chosen >= 0 && chosen < kOverlaySlots) table->shown[chosen] = 1;
  isetoverlaysused(doc, view_->GetZView(), table.get());
  clearmsg();
  RebuildDisplayFilter(doc, view_->GetZView(), table.get());
  // The stage bar's layers button names the new current layer.
  if (CMainFrame* frame = view_->GetMainFrame())
    if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == view_) bar->UpdateLayerButton();
  view_->DocumentChanged(nullptr);
  enddialog(answer);
  return true;
}

void CPropertiesOvlDlg::onok() { close(qb::kAnswerOk); }
void CPropertiesOvlDlg::oncancel() { close(qb::kAnswerCancel); }
void CPropertiesOvlDlg::OnLayers() { close(kLayersAgain); }

intptr_t CPropertiesOvlDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (id == kList && code == qb::kNotifyListSelChange) {
      selectionchanged();
      return 0;
    }
    if (id == kNameEdit && code == qb::kNotifyEditChange) {
      const int row = list_.GetCurSel();
      if (row >= 0 && NameEnabled()) list_.SetRowText(row, getdlgitemtext(kNameEdit));
      return 0;
    }
    if (id == kNameEdit && code == qb::kNotifyEditKillFocus) {
      NameDone();
      return 0;
    }
    if (id == kClassCombo && code == qb::kNotifyComboSelChange) {
      auto* box = static_cast<qb::desk::ComboBox*>(getdlgitem(kClassCombo));
      const int entry = box != nullptr ? box->getcursel() : -1;
      if (entry >= 0 && entry < static_cast<int>(classes_.size())) ChooseClass(classes_[static_cast<size_t>(entry)]);
      return 0;
    }
    if (id == kShowDeleted && code == qb::kNotifyButtonClicked) {
      SetShowDeleted(isdlgbuttonchecked(kShowDeleted) == qb::kChecked);
      return 0;
    }
    if (id == kLayersButton && code == qb::kNotifyButtonClicked) {
      OnLayers();
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
