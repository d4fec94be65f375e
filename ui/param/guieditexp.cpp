/*
 * Keeps one expression line in step with the edit it is bound to and lets a step call in it be
 * edited in a dialog. A character message goes through the base edit first, then CopyToTargets
 * copies the whole text to the prompt's edit or the mirrored edit, and the parent is told. A right
 * button release is turned into a character index, FindStepCall looks for a call there, and an
 * accepted dialog replaces just that stretch before the targets get the new text. Focus messages
 * maintain focus_, which decides where the keypad's keys type.
 */
#include "ui/param/guieditexp.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QWidget>

#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "platform/base/resources.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/controls/keypadedit.h"
#include "ui/param/keypad.h"
#include "ui/param/modalkeypad.h"
#include "ui/param/padrules.h"

bool CGuiEditExp::Create(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, uint32_t id) {
  if (parent == nullptr) return false;
  QWidget* w = qb::desk::makecontrol("EDIT", style, "", parent->widget());
  if (w == nullptr || !attach(w, parent, id)) return false;
  qb::desk::connectnotifications(this, "EDIT", style);
  // The right button's release belongs to the step calls: no menu of the
  // toolkit's own on the press.
  w->setContextMenuPolicy(Qt::PreventContextMenu);
  movewindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (style & qb::kStyleVisible) showwindow(qb::kShowNormal);
  return true;
}

void CGuiEditExp::SetPrompt(MPadPrompt* prompt) {
  prompt_ = prompt;
  mirror_ = nullptr;
  modified_ = false;
  if (prompt == nullptr) settext("");
}

void CGuiEditExp::SetTextWindow(qb::desk::Edit* edit) {
  mirror_ = edit;
  prompt_ = nullptr;
  modified_ = false;
  if (edit == nullptr) settext("");
}

void CGuiEditExp::CopyToTargets() {
  const std::string t = text();
  // The binding can outlast the window of the bound edit, so existence is tested before each copy.
  if (prompt_ != nullptr)
    if (qb::desk::Edit* e = prompt_->GetEdit(); e != nullptr && e->exists()) e->settext(t);
  if (mirror_ != nullptr && mirror_->exists()) mirror_->settext(t);
}

namespace {

// The character under a click: the widths of the characters, each measured
// alone, summed from the first until they reach x; past the end the text's
// length.
int CharacterAtX(const QLineEdit* e, int x) {
  // With characters 8 wide and x at 20 the sums run 8, 16, 24, so the result is index 2. A click
  // exactly on a right edge (x at 8) still counts for the character on its left, index 0.
  const QFontMetrics metrics(e->font());
  const QList<uint> chars = e->text().toUcs4();
  int sum = 0;
  for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
    const char32_t c = chars[i];
    sum += metrics.horizontalAdvance(QString::fromUcs4(&c, 1));
    if (sum >= x) return i;
  }
  return static_cast<int>(chars.size());
}

}  // namespace

void CGuiEditExp::SetStandardFont() {
  if (QWidget* w = widget()) {
    w->setFont(CreateFontLike(this));
    w->update();
  }
}

void CGuiEditExp::EditStepCall(int x) {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) EditStepCallAt(CharacterAtX(e, x));
}

void CGuiEditExp::EditStepCallAt(int at) {
  int start = 0, end = 0;
  std::string inner;
  // 0 means no step call at that index and nothing happens; 2 leads to the warning alone; any
  // other result opens the dialog with the call's inner text.
  const int found = FindStepCall(text(), at, &start, &end, &inner);
  if (found == 0) return;
  if (found == 2) {
    // The keypad is a small floating window: the message belongs to the
    // main window, as the application's other messages do.
    CKMApp* app = GetKMApp();
    qb::desk::Window* main = app != nullptr ? app->MainFrame() : nullptr;
    ShowMessageBox(std::string(qb::res::string(21807)), std::string(qb::res::string(21806)),
                   qb::kBoxOk | qb::kBoxIconWarning, main != nullptr && main->exists() ? main->handle() : handle());
    return;
  }
  // The selection marks the range that replacesel overwrites after OK, so it must be set before
  // the dialog runs. On cancel the text stays as it was.
  setsel(start, end);
  CStepFunDlg dialog(inner);
  if (dialog.domodal(toplevel()) == qb::kAnswerOk) {
    replacesel(dialog.ResultText());
    CopyToTargets();
  }
  setfocus();
}

intptr_t CGuiEditExp::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgChar: {
      // The base edit must take the character in first, otherwise the targets would get the text
      // without it.
      const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
      // Escape and Enter add no text, so they neither mark the edit modified nor notify the
      // parent.
      if (wparam != 0x1B && wparam != 0x0D) {
        CopyToTargets();
        modified_ = true;
        if (Window* p = parent()) p->sendmessage(kMsgPadEditChanged, dlgctrlid(), 0);
      }
      return r;
    }
    case qb::kMsgSetFocus:
      focus_ = true;
      break;
    case qb::kMsgKillFocus: {
      const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
      Window* next = Window::fromhandle(static_cast<qb::windowid>(wparam));
      // Focus going to a window of either pad keeps the flag, so a click on a key still types into
      // this edit.
      if (!IsPadWindow(next)) focus_ = false;
      if (prompt_ != nullptr)
        if (qb::desk::Edit* e = prompt_->GetEdit(); e != nullptr && e->exists()) e->invalidate(true);
      if (mirror_ != nullptr && mirror_->exists()) mirror_->invalidate(true);
      if (Window* p = parent()) p->sendmessage(kMsgPadEditLeft, dlgctrlid(), static_cast<intptr_t>(wparam));
      return r;
    }
    case qb::kMsgRButtonUp: {
      const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
      // The low word is sign-extended, so a release left of the edit gives a negative x and not a
      // huge one.
      EditStepCall(static_cast<int16_t>(qb::loword(static_cast<uintptr_t>(lparam))));
      return r;
    }
    default:
      break;
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}
