/*
 * Loads the die's "DPRS." variables into the dialog's fields, keeps the enabled state in step with
 * the rotary check box and stores the fields again on OK. EditRotaryDie drives it: it runs the
 * dialog modally and then restarts a split tool that was active. A variable that cannot be read
 * and a field that does not evaluate fall back to the same defaults, so opening and confirming
 * agree on them. With no view or no document the dialog still opens and closes, but stores
 * nothing.
 */
#include "mfg/frontend/rotarydiedlg.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/plothint.h"
#include "core/lang/message.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "platform/base/winmsg.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/texthelpers.h"

namespace {

constexpr uint32_t kDiameter = 5143, kWood = 5144, kShrink = 5145, kStretch = 5146, kRotary = 5453, kGroup = 5454;
// The rotary fields without an edit of their own: the group box and the labels.
constexpr uint32_t kRotaryStatics[] = {kGroup, 5456, 5455, 5457};
// The tools that add horizontal and vertical splits to the die board.
constexpr int kSplitTools[] = {25754, 25755};

}  // namespace

CChangeRotdefDlg::CChangeRotdefDlg(CKMView* view, qb::desk::Window* parent)
    : Dialog(807), view_(view), parent_(parent) {}

// Turns inches into view units: a unit scale of 25.4 gives 1, so the default wood is 0.625, while
// a scale of 1 gives 25.4 and 15.875. A scale of zero or less counts as 1, which keeps the
// division defined.
float CChangeRotdefDlg::lengthfactor() const {
  const float s = view_ != nullptr ? view_->GetUnitScale() : 1.0f;
  return 25.4f / (s > 0.0f ? s : 1.0f);
}

bool CChangeRotdefDlg::oninitdialog() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  auto value = [doc](const char* name, float fallback) {
    float v = 0;
    if (doc == nullptr || igetirealvar(doc, name, &v) == 0) return fallback;
    return v;
  };
  const std::pair<uint32_t, CValueEdit*> edits[] = {
      {kDiameter, &diameter_}, {kWood, &wood_}, {kShrink, &shrink_}, {kStretch, &stretch_}};
  for (const auto& [id, edit] : edits) {
    // The edits are bound to their controls only once, and a keypad button is attached only where
    // there is none yet, so running this again adds no second one.
    if (!edit->exists()) edit->subclassdlgitem(id, this);
    edit->SetCadView(view_);
    if (edit->exists() && edit->GetButtonWnd() == nullptr) edit->AttachKeypadButton(this, 1, false);
  }
  // The factors are plain numbers, not lengths.
  shrink_.SetFormat('D', 6);
  stretch_.SetFormat('D', 6);
  diameter_.SetValue(value("DPRS.CLND", 0.0f));
  wood_.SetValue(value("DPRS.WOODH", DefaultWood(lengthfactor())));
  // Shrink lives in DESLEV and stretch in CLNLEV; onok writes them by the same pairing, and the
  // two places must stay matched.
  shrink_.SetValue(value("DPRS.DESLEV", 1.0f));
  stretch_.SetValue(value("DPRS.CLNLEV", 1.0f));
  rotary = doc != nullptr ? igetrotdieboardflag(doc) : 0;
  clearmsg();
  checkdlgbutton(kRotary, rotary != 0 ? qb::kChecked : qb::kUnchecked);
  UpdateEnableState();
  return true;
}

void CChangeRotdefDlg::UpdateEnableState() {
  rotary = isdlgbuttonchecked(kRotary) == qb::kChecked ? 1 : 0;
  const bool on = rotary != 0;
  // The wood thickness belongs to flat dies too and stays enabled.
  for (CValueEdit* edit : {&diameter_, &shrink_, &stretch_})
    if (edit->exists()) edit->EnableWindow(on);
  for (uint32_t id : kRotaryStatics)
    if (qb::desk::Window* w = getdlgitem(id)) w->enablewindow(on);
}

intptr_t CChangeRotdefDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The low word of wparam is the control and the high word its notification; only a click on the
  // rotary box is taken here, the rest goes to the base class.
  if (message == qb::kMsgCommand && (wparam & 0xFFFF) == kRotary &&
      ((wparam >> 16) & 0xFFFF) == qb::kNotifyButtonClicked) {
    UpdateEnableState();
    return 0;
  }
  return Dialog::windowproc(message, wparam, lparam);
}

float CChangeRotdefDlg::read(CValueEdit& edit, float fallback) {
  if (view_ == nullptr || !edit.exists()) return fallback;
  int failed = 0;
  const float v = edit.GetValue(&failed);
  clearmsg();
  return failed != 0 || !std::isfinite(v) ? fallback : v;
}

void CChangeRotdefDlg::onok() {
  rotary = isdlgbuttonchecked(kRotary) == qb::kChecked ? 1 : 0;
  // The fields are read whether enabled or not, so a flat die keeps its diameter and factors in
  // the document too.
  const float diameter = read(diameter_, 0.0f);
  const float wood = read(wood_, DefaultWood(lengthfactor()));
  const float shrink = read(shrink_, 1.0f);
  const float stretch = read(stretch_, 1.0f);
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  if (doc == nullptr) {
    enddialog(qb::kAnswerOk);
    return;
  }
  if (rotary != 0) {
    // The macro gets the factors as arguments: it runs before they are stored.
    char command[128];
    std::snprintf(command, sizeof command, "EXE MFGCHASEREG WITH 4 ' ' %f %f FILE MFG", shrink, stretch);
    view_->RunCommand(command, nullptr);
    if (view_->GetDocument() != nullptr) view_->GetDocument()->updateallviews(nullptr);
  }
  // The "DPRS." group is defined before its members, and both only when they are missing.
  if (icheckvarexists(doc, "DPRS.") == 0) idefinevariable(doc, "DPRS.");
  const struct {
    const char* name;
    float value;
  } values[] = {{"DPRS.CLND", diameter},
                {"DPRS.WOODH", wood},
                {"DPRS.CLNLEV", stretch},
                {"DPRS.DESLEV", shrink},
                {"DPRS.RDB", static_cast<float>(rotary)}};
  for (const auto& v : values) {
    if (icheckvarexists(doc, v.name) == 0) idefinevariable(doc, v.name);
    isetirealvar(doc, v.name, v.value);
  }
  clearmsg();
  if (view_->GetDocument() != nullptr) view_->GetDocument()->setmodified(true);
  enddialog(qb::kAnswerOk);
}

void EditRotaryDie(CKMView* view) {
  if (view == nullptr) return;
  CChangeRotdefDlg dialog(view);
  dialog.DoModal();
  // The dialog's answer is not looked at: a split tool that is current gets selected again after
  // Cancel as well as after OK.
  const int tool = view->GetCurrentToolId();
  for (int split : kSplitTools)
    if (tool == split) view->SelectTool(tool);
}
