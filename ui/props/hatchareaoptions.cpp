/*
 * Edits a hatch's layer and offset settings on copies held in the dialog's own members. Load fills
 * the members from the two option groups, and the modal run shows them and takes the input back.
 * Store then writes them into groups the caller passes. The members already change while the
 * dialog is open, so they count as an answer only once onok has closed it.
 */
#include "ui/props/hatchareaoptions.h"

#include <utility>

#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/mfglayers.h"

namespace {

constexpr uint32_t kLayerUse = 2457, kName = 2436, kClass = 2460, kBelow = 2458, kOffsetUse = 2459;
constexpr uint32_t kFromCut = 2437, kFromCrease = 2438;

}  // namespace

// With either group null it returns 0 before touching a member, so the earlier values stay.
int CHatchPositionOptionsDialog::Load(const HatchLayerOptions* layer, const HatchOffsetOptions* offset,
                                      float unitfactor) {
  if (layer == nullptr || offset == nullptr) return 0;
  layeruse = layer->UseOptions;
  layername = layer->LayerName;
  layerclass = layer->Class;
  below = layer->Background;
  offsetuse = offset->UseOptions;
  const float f = unitfactor != 0 ? unitfactor : 1.0f;
  // Stored distances are divided by the factor here and multiplied by it in Store: with a factor
  // of 10, a stored 25 is shown as 2.5 and goes back as 25.
  fromcut = offset->FromCut / f;
  fromcrease = offset->FromCrease / f;
  return 1;
}

int CHatchPositionOptionsDialog::Store(HatchLayerOptions* layer, HatchOffsetOptions* offset, float unitfactor) const {
  if (layer == nullptr || offset == nullptr) return 0;
  layer->UseOptions = layeruse;
  layer->LayerName = layername;
  layer->Class = layerclass;
  layer->Background = below;
  offset->UseOptions = offsetuse;
  offset->FromCut = fromcut * unitfactor;
  offset->FromCrease = fromcrease * unitfactor;
  return 1;
}

// Moves the members to the controls, or back when save is true. The class list is not covered:
// oninitdialog fills it and onok reads it.
bool CHatchPositionOptionsDialog::Exchange(bool save) {
  if (!save) {
    checkdlgbutton(kLayerUse, layeruse ? 1 : 0);
    setdlgitemtext(kName, layername);
    checkdlgbutton(kBelow, below ? 1 : 0);
    checkdlgbutton(kOffsetUse, offsetuse ? 1 : 0);
    setdlgitemtext(kFromCut, FormatDecimal(fromcut));
    setdlgitemtext(kFromCrease, FormatDecimal(fromcrease));
    return true;
  }
  layeruse = isdlgbuttonchecked(kLayerUse) != 0;
  layername = getdlgitemtext(kName);
  below = isdlgbuttonchecked(kBelow) != 0;
  offsetuse = isdlgbuttonchecked(kOffsetUse) != 0;
  // Each distance is assigned only after its text evaluates. With "2.5" for the cut and an
  // unreadable crease, fromcut becomes 2.5, fromcrease keeps its value, and the crease field gets
  // the focus with its text selected.
  for (auto [id, value] : {std::pair<uint32_t, float*>{kFromCut, &fromcut}, {kFromCrease, &fromcrease}}) {
    int failed = 0;
    const float v = EvalReal(getdlgitemtext(id), &failed);
    if (failed != 0) {
      if (auto* e = dynamic_cast<qb::desk::Edit*>(getdlgitem(id))) {
        e->setfocus();
        e->setsel(0, -1);
      }
      return false;
    }
    *value = v;
  }
  return true;
}

// Works from the members, not the check boxes, so layeruse and offsetuse must be current before
// the call.
void CHatchPositionOptionsDialog::Enable() {
  const bool layer = layeruse && layerallowed;
  for (uint32_t id : {kName, kClass, kBelow})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(layer);
  for (uint32_t id : {kFromCut, kFromCrease})
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(offsetuse);
}

bool CHatchPositionOptionsDialog::oninitdialog() {
  // The distances are value edits; the dialog reads them itself on OK.
  for (auto [edit, id] : {std::pair<CValueEdit*, uint32_t>{&cutedit_, kFromCut}, {&creaseedit_, kFromCrease}})
    if (edit->subclassdlgitem(id, this)) {
      edit->NoCommitOnFocusLoss();
      edit->SetKeypadLink(0);
    }
  // Enable handles only the fields under the check box, so the box itself is locked here;
  // layerallowed must therefore be set before the dialog opens.
  if (qb::desk::Window* w = getdlgitem(kLayerUse)) w->enablewindow(layerallowed);
  if (layerclass < 0) layerclass = 5;
  if (auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kClass))) {
    c->resetcontent();
    int chosen = -1;
    // A negative entry ends the class list. Each row carries its class number as item data,
    // because the row's position need not equal the class.
    for (const int* k = GetOverlayClassList(); k != nullptr && *k >= 0; ++k) {
      const int i = c->addstring(GetOverlayClassName(*k));
      c->setitemdata(i, static_cast<uintptr_t>(*k));
      if (*k == layerclass) chosen = i;
    }
    // A class the list does not offer leaves it without a choice.
    c->setcursel(chosen);
  }
  Exchange(false);
  Enable();
  return true;
}

// Either return leaves the dialog open: a distance that fails to evaluate, or no class selected.
// The class is required even when the layer option is off.
void CHatchPositionOptionsDialog::onok() {
  if (!Exchange(true)) return;
  auto* c = dynamic_cast<qb::desk::ComboBox*>(getdlgitem(kClass));
  const int sel = c != nullptr ? c->getcursel() : -1;
  // A class must be chosen.
  if (sel < 0) return;
  layerclass = static_cast<int>(c->getitemdata(sel));
  enddialog(qb::kAnswerOk);
}

intptr_t CHatchPositionOptionsDialog::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand && qb::hiword(wparam) == qb::kNotifyButtonClicked) {
    const uint32_t id = qb::loword(wparam);
    // The clicked box's state is copied to its member first, since Enable reads only the member.
    if (id == kLayerUse || id == kOffsetUse) {
      (id == kLayerUse ? layeruse : offsetuse) = isdlgbuttonchecked(id) != 0;
      Enable();
      return 0;
    }
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
