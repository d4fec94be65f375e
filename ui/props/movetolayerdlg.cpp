#include "ui/props/movetolayerdlg.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "app/cadview.h"
#include "core/lang/message.h"
#include "app/msgboxes.h"
#include "app/selcommand.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/chains.h"
#include "iface/overlays.h"
#include "iface/stdmenus.h"
#include "app/kmdoc.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "ui/common/util/ruletypes.h"

namespace {
constexpr uint32_t kTemplate = 12088;
constexpr uint32_t kLayerList = 2914;
constexpr uint32_t kShowTarget = 5339;
constexpr uint32_t kMainDesign = 22128;
constexpr uint32_t kMixedTypes = 24054;
constexpr uint32_t kAdjacentDesigns = 18419;
constexpr uint32_t kTooLong = 24656;
constexpr int kDeletedClass = 99;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }
}  // namespace

CDisResizeDlg::CDisResizeDlg(qb::desk::Window* parent) : qb::desk::Dialog(282) { (void)parent; }

bool CDisResizeDlg::oninitdialog() {
  SetChoice(choice_);
  return true;
}

void CDisResizeDlg::SetChoice(int choice) {
  choice_ = choice < 0 || choice > 2 ? 2 : choice;
  for (uint32_t k = 0; k < 3; ++k)
    checkdlgbutton(1702 + k, static_cast<int>(k) == choice_ ? qb::kChecked : qb::kUnchecked);
}

void CDisResizeDlg::onok() {
  for (uint32_t k = 0; k < 3; ++k)
    if (isdlgbuttonchecked(1702 + k) == qb::kChecked) choice_ = static_cast<int>(k);
  enddialog(qb::kAnswerOk);
}

CMoveToLayerSDDlg::CMoveToLayerSDDlg(CKMView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(kTemplate), view_(view) {
  (void)parent;
}

bool CMoveToLayerSDDlg::oninitdialog() {
  if (view_ == nullptr || view_->GetZDoc() == nullptr) return true;
  zdoc_tag* doc = view_->GetZDoc();
  zview_tag* zview = view_->GetZView();
  view_->GetViewSelection()->GetText(&selection_);
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc, zview, table.get());
  uint8_t locked[kOverlaySlots + 1] = {};
  igetlockedlayers(doc, locked);
  current_ = doc->curoneup;
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kLayerList));
  const int last = table->count < 0 ? 0 : (table->count >= kOverlaySlots ? kOverlaySlots - 1 : table->count);
  int selectrow = 0;
  // While a design is edited from a one-up of its layout, the layer that
  // shows the neighbouring one-ups takes no items. The core names that
  // layer in English; the front end's label for it is also accepted.
  const bool editing = doc->editstation != 0;
  const std::string adjacent = qb::fromutf8(str(kAdjacentDesigns));
  for (int n = 0; n <= last; ++n) {
    if (locked[n] != 0 || table->kinds[n] == kDeletedClass) continue;
    const std::string core(table->names[n], strnlen(table->names[n], kOverlayNameSize));
    if (editing && (core == adjacent || core == "Adjacent Designs")) continue;
    const std::string name = n == 0 || core == "S" ? str(kMainDesign) : qb::toutf8(core);
    if (n == current_) selectrow = static_cast<int>(rows_.size());
    rows_.push_back(n);
    if (list != nullptr) list->addstring(name);
  }
  if (list != nullptr && !rows_.empty()) list->setcursel(selectrow);
  zitemproperties props{};
  const zselection* record = view_->GetViewSelection()->Record();
  if (record->refs != nullptr) igetallproperties(doc, zview, record->refs, &props);
  linetype_ = props.ruletype == -1 ? str(kMixedTypes) : GetRuleTypeName(doc, zview, props.ruletype);
  selectionchanged();
  return true;
}

int CMoveToLayerSDDlg::selectedlayer() const {
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kLayerList));
  const int row = list != nullptr ? list->getcursel() : -1;
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[row] : -1;
}

void CMoveToLayerSDDlg::SelectLayer(int layer) {
  auto* list = static_cast<qb::desk::ListBox*>(getdlgitem(kLayerList));
  for (size_t r = 0; list != nullptr && r < rows_.size(); ++r)
    if (rows_[r] == layer) list->setcursel(static_cast<int>(r));
  selectionchanged();
}

void CMoveToLayerSDDlg::selectionchanged() {
  auto* box = static_cast<qb::desk::Button*>(getdlgitem(kShowTarget));
  const int layer = selectedlayer();
  if (box == nullptr || view_ == nullptr) return;
  if (layer == current_) {
    box->enablewindow(false);
    box->setcheck(qb::kChecked);
    return;
  }
  box->enablewindow(true);
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
  box->setcheck(layer >= 0 && layer < kOverlaySlots && table->shown[layer] != 0 ? qb::kChecked : qb::kUnchecked);
}

void CMoveToLayerSDDlg::ClickShowTarget() {
  auto* box = static_cast<qb::desk::Button*>(getdlgitem(kShowTarget));
  if (box == nullptr) return;
  box->setcheck(box->getcheck() == qb::kChecked ? qb::kUnchecked : qb::kChecked);
  sendmessage(qb::kMsgCommand, kShowTarget, 0);
}

intptr_t CMoveToLayerSDDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = wparam & 0xFFFF;
    const uint32_t code = (wparam >> 16) & 0xFFFF;
    if (id == kLayerList && code == qb::kNotifyListSelChange) {
      selectionchanged();
      return 0;
    }
    if (id == kShowTarget && code == qb::kNotifyButtonClicked) {
      const int layer = selectedlayer();
      auto* box = static_cast<qb::desk::Button*>(getdlgitem(kShowTarget));
      if (layer != current_ && layer >= 0 && layer < kOverlaySlots && box != nullptr && view_ != nullptr) {
        auto table = std::make_unique<zoverlayuse>();
        igetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
        table->shown[layer] = box->getcheck() == qb::kChecked ? 1 : 0;
        isetoverlaysused(view_->GetZDoc(), view_->GetZView(), table.get());
        view_->UpdateAllViews(nullptr);
      }
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

void CMoveToLayerSDDlg::onok() {
  const int layer = selectedlayer();
  if (layer >= 0 && view_ != nullptr && view_->GetZDoc() != nullptr) {
    zdoc_tag* doc = view_->GetZDoc();
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(doc, view_->GetZView(), table.get());
    const int kind = layer < kOverlaySlots ? table->kinds[layer] : 0;
    const zselection* record = view_->GetViewSelection()->Record();
    if (kind != 11 && kind != 13 && icheckselclassdocplot(doc, view_->GetZView(), record) != 0) {
      clearmsg();
      CDisResizeDlg question(this);
      const int answer = question.domodal(this);
      if (answer != qb::kAnswerOk || question.Choice() == 2) {
        enddialog(qb::kAnswerCancel);
        return;
      }
      if (question.Choice() == 0)
        if (CKMDoc* owner = view_->GetDocument()) owner->FileSave();
      doc->parametric = 0;
      idelrebuildsecs(doc);
    }
    clearmsg();
    CSelCommandBuilder builder;
    if (builder.MoveToLayer(view_, layer, &result_) == -1)
      ShowAppMessageBox(str(kTooLong), qb::kBoxIconInformation, handle());
  }
  auto* box = static_cast<qb::desk::Button*>(getdlgitem(kShowTarget));
  showtarget_ = box != nullptr && box->getcheck() == qb::kChecked ? 1 : 0;
  enddialog(qb::kAnswerOk);
}
