/*
 * Moves values between dialog items and the real variables of a view's document. Loading reads the
 * variable into the field and then into the window; saving goes the other way and ends in
 * MfgRecordAndSet, which records the old value before writing. A field without a variable name
 * keeps its value to itself. The exchange functions at the end are what a dialog calls, with
 * saving choosing the direction, and only the edit's exchange can fail.
 */
#include "mfg/frontend/mfgcontrols.h"

#include <cmath>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/mfgview.h"
#include "app/msgboxes.h"
#include "iface/docvars.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr float kDegree = 0.01745329f;

// A null view, a view without a document and a failed read all give 0, so callers cannot tell
// these from a stored zero.
float readvar(CKMView* view, const std::string& name) {
  float v = 0;
  if (view == nullptr || view->GetZDoc() == nullptr || igetirealvar(view->GetZDoc(), name.c_str(), &v) == 0) return 0;
  return v;
}

}  // namespace

bool MfgRecordAndSet(CKMView* view, const std::string& name, float value) {
  if (view == nullptr) return false;
  // A layout's view keeps its variables itself.
  if (auto* layout = dynamic_cast<CMfgView*>(view)) return layout->SetRealVar(name, value, true);
  // The run shows its own failure; the value is written either way.
  view->RunCommand("oldvar " + name, nullptr);
  const bool ok = isetirealvar(view->GetZDoc(), name.c_str(), value) != 0;
  // The document counts as modified only when the write succeeded.
  if (ok && view->GetDocument() != nullptr) view->GetDocument()->setmodified(true);
  return ok;
}

// ---- edits

std::string CMfgMenuEdit::FormatStored() { return FormatLengthForUnits(value_, -1); }

// AfterRead runs between the read and the formatting, so an override can still change value_
// before it is shown. An unnamed field shows the value it already holds.
void CMfgMenuEdit::Refresh() {
  if (view_ == nullptr) return;
  if (!name_.empty()) value_ = readvar(view_, name_);
  AfterRead();
  if (exists()) settext(FormatStored());
}

// *value is written only on success. A result that is infinite or not a number is refused just
// like text that fails to evaluate.
bool CMfgMenuEdit::ParseText(float* value) {
  if (view_ == nullptr) return false;
  int failed = 0;
  const float v = view_->EvaluateReal(text(), &failed);
  if (failed != 0 || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// A field without a view reports success, so it does not block its dialog. AfterParse runs before
// value_ is replaced, so an override can still compare the new number with the old one.
bool CMfgMenuEdit::Apply() {
  if (view_ == nullptr) return true;
  float v = 0;
  if (!ParseText(&v)) return false;
  AfterParse(v);
  value_ = v;
  if (name_.empty()) return true;
  return MfgRecordAndSet(view_, name_, v);
}

// Dialog units per stored unit. A scale of 1 gives 25.4, so a dialog value of 50.8 is stored as 2;
// a scale of 25.4 gives 1. Zero or negative scales count as 1, which keeps the division valid.
float CMfgLengthEdit::LengthFactor() const {
  const float s = view_ != nullptr ? view_->GetUnitScale() : 1.0f;
  return 25.4f / (s > 0.0f ? s : 1.0f);
}

void CMfgLengthEdit::SetValue(float value) {
  if (view_ == nullptr) return;
  value_ = value / LengthFactor();
}

float CMfgLengthEdit::GetValue() { return view_ == nullptr ? 0.0f : value_ * LengthFactor(); }

std::string CMfgLengthEditNoFormat::FormatStored() { return TrimLeadingBlanks(FormatNumber(value_, 68, 3, 100)); }

// Radians come in and degrees are stored: 1.570796 becomes about 90.
void CMfgAngleEdit::SetValue(float value) { value_ = value / kDegree; }
float CMfgAngleEdit::GetValue() { return value_ * kDegree; }

// ---- choices

void CMfgChoice::SetValue(int value) {
  value_ = value;
  if (!name_.empty()) MfgRecordAndSet(view_, name_, static_cast<float>(value));
}

int CMfgChoice::GetValue() {
  if (!name_.empty()) {
    const float v = readvar(view_, name_);
    // Converting a float outside int's range is undefined, so such values give 0; NaN fails the
    // comparison and gives 0 too.
    value_ = std::fabs(v) < 2147483647.0f ? static_cast<int>(v) : 0;
  }
  return value_;
}

// ---- data exchange

namespace {

// The buttons of the group that starts at first, in the template's order.
std::vector<uint32_t> groupof(qb::desk::Dialog& dialog, uint32_t first) {
  std::vector<uint32_t> ids;
  const qb::res::dialogtemplate* t = qb::res::dialog(dialog.templateid());
  if (t == nullptr) return ids;
  bool in = false;
  for (const qb::res::dialogcontrol& c : t->items()) {
    if (!in) {
      // The first button is taken without a style test, because its own group style would
      // otherwise end the list at once. An id absent from the template gives an empty list.
      if (c.id == static_cast<int32_t>(first)) in = true, ids.push_back(first);
      continue;
    }
    const uint32_t kind = c.style & qb::kButtonKindMask;
    if ((c.style & qb::kStyleGroup) != 0 || (kind != qb::kButtonRadio && kind != qb::kButtonAutoRadio)) break;
    ids.push_back(static_cast<uint32_t>(c.id));
  }
  return ids;
}

}  // namespace

int MfgRadioIndex(qb::desk::Dialog& dialog, uint32_t first) {
  const std::vector<uint32_t> ids = groupof(dialog, first);
  for (size_t k = 0; k < ids.size(); ++k)
    if (dialog.isdlgbuttonchecked(ids[k]) == qb::kChecked) return static_cast<int>(k);
  return -1;
}

// An index outside the group, such as -1, clears all its buttons.
void MfgSetRadioIndex(qb::desk::Dialog& dialog, uint32_t first, int index) {
  const std::vector<uint32_t> ids = groupof(dialog, first);
  for (size_t k = 0; k < ids.size(); ++k)
    dialog.checkdlgbutton(ids[k], static_cast<int>(k) == index ? qb::kChecked : qb::kUnchecked);
}

bool MfgExchangeCheck(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgCheckBox& box) {
  if (saving)
    box.SetValue(dialog.isdlgbuttonchecked(id) == qb::kChecked ? 1 : 0);
  else
    dialog.checkdlgbutton(id, box.GetValue() != 0 ? qb::kChecked : qb::kUnchecked);
  return true;
}

// The variable counts buttons from 1 and keeps 0 for none: the second button has index 1 and is
// stored as 2, while no checked button gives -1 + 1 = 0.
bool MfgExchangeRadio(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgRadio& radio) {
  if (saving)
    radio.SetValue(MfgRadioIndex(dialog, id) + 1);
  else
    MfgSetRadioIndex(dialog, id, radio.GetValue() - 1);
  return true;
}

bool MfgExchangeEdit(qb::desk::Dialog& dialog, bool saving, uint32_t id, CMfgMenuEdit& edit) {
  // The window is attached on the first exchange, before Refresh, which sets the text only when a
  // window exists.
  if (!edit.exists()) edit.subclassdlgitem(id, &dialog);
  if (!saving) {
    edit.Refresh();
    return true;
  }
  if (edit.Apply()) return true;
  ShowAppMessageBox(std::string(qb::res::string(21466)), qb::kBoxOk | qb::kBoxIconInformation, dialog.handle());
  // The focus is set after the message box has closed, so the user lands in the refused field.
  if (edit.exists()) edit.setfocus();
  return false;
}
