#include "app/bezierarcdlg.h"

#include "app/cadview.h"
#include "platform/base/winmsg.h"
#include "ui/controls/keypadedit.h"

namespace {

float unitscale(CCadView* view) {
  const float s = view != nullptr ? view->GetUnitScale() : 1.0f;
  return s > 0.0f ? s : 1.0f;
}

}  // namespace

CBezierArcParamsDlg::CBezierArcParamsDlg(CCadView* view, qb::desk::Window* parent)
    : qb::desk::Dialog(29520), view_(view), parent_(parent) {}

bool CBezierArcParamsDlg::oninitdialog() {
  edit_.subclassdlgitem(kGapEdit, this);
  edit_.SetCadView(view_);
  edit_.SetFormat('D', 6);
  edit_.SetValue(gap_ / unitscale(view_));
  return true;
}

void CBezierArcParamsDlg::takeedit() {
  if (!edit_.exists()) return;
  int error = 0;
  // What is typed, not only what the edit last committed.
  edit_.SetDirty(1);
  const float value = edit_.GetValue(&error);
  if (error == 0) gap_ = value * unitscale(view_);
}

void CBezierArcParamsDlg::onok() {
  takeedit();
  qb::desk::Dialog::onok();
}

intptr_t CBezierArcParamsDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The edit reports a value that evaluated when it is left or confirmed.
  if (message == WM_VALUEEDIT_CHANGED && wparam == static_cast<uintptr_t>(kGapEdit)) {
    gap_ = edit_.StoredValue() * unitscale(view_);
    return 0;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
