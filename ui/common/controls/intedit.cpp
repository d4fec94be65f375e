/*
 * Parses the text only when it was edited since the last accepted value. Typing marks the field
 * pending; Enter or a loss of focus leads through Commit to GetValue, and an accepted number goes
 * to the notify parent. A refused text opens a message box, during which gerrorlock and
 * reporterrors_ keep the focus changes from starting another evaluation.
 */
#include "ui/common/controls/intedit.h"

#include "app/msgboxes.h"
#include "platform/base/resources.h"
#include "ui/common/util/texthelpers.h"
#include "ui/param/keypad.h"

namespace {
// While one integer field shows its error, no other takes the focus.
CIntEdit* gerrorlock = nullptr;
}  // namespace

CIntEdit::CIntEdit() { Reset(); }

void CIntEdit::Reset() {
  keypadlink_ = 1;
  view_ = nullptr;
  value_ = 0;
  pending_ = 0;
  last_.clear();
  reporterrors_ = 1;
  skipkillfocus_ = 0;
  allowempty_ = 0;
}

void CIntEdit::SetValue(int value) {
  value_ = value;
  pending_ = 0;
  if (exists()) {
    last_ = std::to_string(value);
    settext(last_);
  }
}

int CIntEdit::GetValue(int* error) {
  if (error != nullptr) *error = 0;
  // Without a pending edit the stored value counts and the text is not read.
  if (pending_ == 0) return value_;
  last_ = text();
  int value = 0;
  bool ok = false;
  if (last_.empty() && allowempty_ != 0) {
    ok = true;
  } else {
    ok = ParseIntAtLeast(last_, -2147483647, value);
  }
  if (ok) {
    value_ = value;
    pending_ = 0;
    return value;
  }
  // pending_ stays set, so the next call parses the text again.
  if (error != nullptr) *error = 1;
  gerrorlock = this;
  // The box takes the focus from this field; with reporterrors_ at 0 the kill-focus handler does
  // not commit again and open a second box.
  reporterrors_ = 0;
  const std::string message(qb::res::string(21466));
  Window* notify = GetNotifyParent();
  ShowMessageBox(message, message, qb::kBoxOk | qb::kBoxIconInformation,
                 notify != nullptr ? notify->handle() : qb::kNoWindow);
  reporterrors_ = 1;
  setfocus();
  setsel(0, -1);
  // Released only after the focus was asked back, since other integer fields refuse it until then.
  gerrorlock = nullptr;
  return 0;
}

int CIntEdit::Commit() {
  if (pending_ == 0) return 1;
  int error = 0;
  const int value = GetValue(&error);
  // A refused text sets the value to 0, stays pending and sends no change message.
  value_ = error != 0 ? 0 : value;
  if (error == 0) {
    pending_ = 0;
    if (Window* p = GetNotifyParent()) p->sendmessage(WM_INTEDIT_CHANGED, dlgctrlid(), value_);
  }
  return 1;
}

intptr_t CIntEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgChar:
      last_ = text();
      if (wparam == 0x0D) {
        entercommitted_ = true;
        Commit();
        return 0;
      }
      pending_ = 1;
      return CTextEdit::windowproc(message, wparam, lparam);
    case qb::kMsgKeyUp: {
      const intptr_t r = defaultproc();
      if (wparam == qb::kKeyEscape) {
        pending_ = 0;
        last_ = text();
      } else if (wparam == qb::kKeyReturn) {
        // One Enter is one evaluation: a refused text is not shown twice.
        if (!entercommitted_) Commit();
        entercommitted_ = false;
      } else if (wparam == qb::kKeyDelete) {
        // Delete sends no character message, so the edit is marked here.
        pending_ = 1;
      }
      return r;
    }
    case qb::kMsgKillFocus: {
      const intptr_t r = defaultproc();
      const auto next = static_cast<qb::windowid>(wparam);
      if (reporterrors_ != 0 && next != qb::kNoWindow) {
        Window* w = Window::fromhandle(next);
        if (!IsPadWindow(w) && w != this && skipkillfocus_ == 0) {
          // The parent hears of the lost focus before it hears of a changed value.
          if (Window* p = GetNotifyParent()) p->sendmessage(WM_INTEDIT_KILLFOCUS, dlgctrlid(), static_cast<intptr_t>(next));
          Commit();
        }
      }
      // The skip holds for one loss of the focus, wherever it went.
      skipkillfocus_ = 0;
      return r;
    }
    case qb::kMsgSetFocus: {
      if (gerrorlock != nullptr && gerrorlock != this) return 0;
      const intptr_t r = CTextEdit::windowproc(message, wparam, lparam);
      if (Window* p = GetNotifyParent()) p->sendmessage(WM_INTEDIT_SETFOCUS, dlgctrlid(), static_cast<intptr_t>(wparam));
      return r;
    }
    default:
      return CTextEdit::windowproc(message, wparam, lparam);
  }
}
