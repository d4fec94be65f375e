/*
 * Evaluates what is typed into an edit, keeps the result as a float and shows it formatted. Typing
 * only sets dirty_; Enter or a loss of focus runs Commit, which evaluates through GetValue or
 * GetText, rewrites the text and tells the notify parent. lastread_ is the text last read and
 * lastgood_ the one put back when a failed entry is on its way to Cancel. Where a direction button
 * exists it holds the sign and value_ the size. The tool field replaces evaluation and commit with
 * its own, and the combo adds a drop-down list and the keypad on top.
 */
#include "ui/controls/valueedit.h"

#include <cmath>
#include <cstdio>

#include <QListWidget>
#include <QWidget>

#include "app/cadview.h"
#include "iface/evaluation.h"
#include "iface/expressions.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/dialog.h"
#include "platform/qt/messages.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/param/modalkeypad.h"

namespace {

using qb::desk::Window;

// Texts beyond these lengths are cut without an error before they go to the evaluators.
constexpr size_t kMaxRealText = 4603;
constexpr size_t kMaxToolText = 2003;
constexpr size_t kMaxTextExpr = 2003;
constexpr uint32_t kEvalCaption = 21466;
constexpr uint32_t kToolEvalError = 19381;
constexpr uint32_t kDropListId = 7269;
constexpr uint32_t kCancelFallbackId = 1743;

// The edit whose error box is open (one at a time, process-wide).
const CValueEdit* gerrorbox = nullptr;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// A blank counts as an operator too. SetText asks this to learn whether a leading minus covers the
// whole text.
bool hasoperator(const std::string& s) { return s.find_first_of("+-*/ ") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- text edit

const qb::desk::MessageMap* CTextEdit::classmap() {
  static const qb::desk::MessageMap map{qb::desk::Edit::classmap(), {}};
  return &map;
}

CTextEdit::~CTextEdit() { UnbindKeypadPromptEdit(this); }

// An empty argument stands for the edit's present window text, so this call cannot be used to
// clear the prompt.
void CTextEdit::NotifyKeypad(const std::string& text) {
  Window* prompt = GetKeypadPromptEdit();
  if (prompt == nullptr || !prompt->exists()) return;
  prompt->settext(text.empty() ? this->text() : text);
}

void CTextEdit::linkkeypad() {
  if (keypadlink_ == 0) return;
  BindKeypadPromptEdit(this);
  // The prompt edit shows what this edit last read, not its window text.
  Window* prompt = GetKeypadPromptEdit();
  if (prompt != nullptr && prompt->exists()) prompt->settext(GetLastText());
}

intptr_t CTextEdit::textchar(uintptr_t wparam, intptr_t) {
  // The edit takes the character first, so the text copied to the prompt already contains it.
  // Enter and Escape add nothing to copy.
  const intptr_t r = defaultproc();
  if (wparam != 0x0D && wparam != 0x1B) NotifyKeypad(std::string());
  return r;
}

intptr_t CTextEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgChar:
      return textchar(wparam, lparam);
    case qb::kMsgSetFocus: {
      const intptr_t r = qb::desk::Edit::windowproc(message, wparam, lparam);
      linkkeypad();
      return r;
    }
    default:
      return qb::desk::Edit::windowproc(message, wparam, lparam);
  }
}

// ---------------------------------------------------------------- value edit

CValueEdit::CValueEdit(float scale) : scale_(scale) { Reset(); }

// Puts back the defaults but leaves scale_, letter_ and decimals_ alone. It also drops the view
// and turns the application's units on again, so SetFormat and the setting of a view must come
// after it.
void CValueEdit::Reset() {
  emptyiszero_ = 0;
  useappunits_ = 1;
  value_ = 0.0f;
  dirty_ = 0;
  reformat_ = 1;
  lastread_.clear();
  focuschecks_ = 1;
  lastgood_.clear();
  cancelpending_ = 0;
  syntaxonly_ = 0;
  nocommitonfocusloss_ = 0;
  view_ = nullptr;
  keypadlink_ = 1;
}

void CValueEdit::SetFormat(char letter, int decimals) {
  letter_ = letter;
  decimals_ = decimals;
  useappunits_ = 0;
}

// Undoes the scale that GetValue applies: with scale_ 10 a typed 2.5 is stored as 25 and shown as
// 2.5 again.
std::string CValueEdit::FormatForDisplay(float value) const {
  const float v = value / scale_;
  if (useappunits_ != 0) return FormatLengthForUnits(v, -1);
  return FormatValue(v, letter_, decimals_);
}

// The button alone decides the sign and that of v is dropped: with state 1 both 3 and -3 give -3,
// with any other state both give 3.
float CValueEdit::signed_(float v) const {
  if (!HasToggle()) return v;
  if (GetToggleState() == 1) return v >= 0.0f ? -v : v;
  return v < 0.0f ? -v : v;
}

// A view comes first and evaluates the text in its document; without one, syntaxonly_ has the text
// checked only and gives 0; otherwise it is evaluated with no document. The result is not yet
// scaled. An empty text skips all three when emptyiszero_ is set.
float CValueEdit::evaluate(const std::string& given, bool& error, std::string& message) {
  error = false;
  if (given.empty() && emptyiszero_ != 0) return 0.0f;
  const std::string text = given.substr(0, kMaxRealText);
  if (view_ != nullptr) {
    float v = 0.0f;
    char msg[101] = {};
    error = ievalrealexperr(view_->GetZDoc(), view_->GetZView(), qb::fromutf8(text).c_str(), &v, msg) == 0;
    // The last byte is set to zero so that the message ends within the buffer whatever was written
    // to it.
    msg[100] = '\0';
    message = qb::toutf8(msg);
    return error ? 0.0f : v;
  }
  if (syntaxonly_ != 0) {
    char msg[101] = {};
    error = ichecktextexp(nullptr, nullptr, qb::fromutf8(text).c_str(), msg) == 0;
    msg[100] = '\0';
    message = qb::toutf8(msg);
    return 0.0f;
  }
  int failed = 0;
  const float v = EvalRealExpr(nullptr, nullptr, text, &failed);
  error = failed != 0;
  message = str(21466);
  return v;
}

// focuschecks_ is off while the box is open, because the box takes the focus and killfocus would
// otherwise commit the same text again and open a second box. gerrorbox makes other value edits
// ignore a focus they get meanwhile. dirty_ ends at 1, so the text left in the edit is evaluated
// again next time.
void CValueEdit::showerror(const std::string& message, bool wholeselection) {
  gerrorbox = this;
  focuschecks_ = 0;
  // A value's box is owned by the field's dialog; a text expression's box
  // is the application's, without owner.
  Window* owner = wholeselection ? GetNotifyParent() : nullptr;
  qb::desk::messagebox(owner, message, str(kEvalCaption), qb::kBoxOk | qb::kBoxIconInformation);
  focuschecks_ = 1;
  setfocus();
  setsel(0, wholeselection ? static_cast<int>(text().size()) : -1);
  dirty_ = 1;
  gerrorbox = nullptr;
}

// A clean edit answers from value_ without reading its text. A failure returns 0 with *error set
// to 1, so a caller has to look at error to tell it from a real zero.
float CValueEdit::GetValue(int* error) {
  if (error != nullptr) *error = 0;
  if (dirty_ == 0) return signed_(value_);
  lastread_ = text();
  bool failed = false;
  std::string message;
  float v = evaluate(lastread_, failed, message) * scale_;
  if (failed) {
    if (error != nullptr) *error = 1;
    // On the way to Cancel no box is shown: the last good text returns and the edit counts as
    // clean, though the error is still reported.
    if (cancelpending_ != 0) {
      if (!lastgood_.empty()) settext(lastgood_);
      dirty_ = 0;
      cancelpending_ = 0;
      return 0.0f;
    }
    showerror(message, true);
    return 0.0f;
  }
  // Beside a direction button the button holds the sign, the edit the size.
  value_ = HasToggle() ? std::fabs(v) : v;
  dirty_ = 0;
  return signed_(value_);
}

// Only a text beginning with "=" is evaluated, and only with a view and reformat_ on; other texts
// come back as they stand, and so does "=" followed by nothing but blanks. The result replaces the
// text in the edit, so the expression is gone after a success. value_ is 0 throughout, since a
// text has no number.
std::string CValueEdit::EvaluateTextExpression(int* error) {
  if (error != nullptr) *error = 0;
  value_ = 0.0f;
  if (dirty_ != 0) lastread_ = text();
  if (reformat_ != 0 && !lastread_.empty() && lastread_[0] == '=' && view_ != nullptr) {
    std::string rest = lastread_.substr(1);
    const size_t b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b);
    if (!rest.empty()) {
      char result[2005] = {};
      char msg[101] = {};
      const bool ok = ievaltextexperr(view_->GetZDoc(), view_->GetZView(),
                                      qb::fromutf8(rest.substr(0, kMaxTextExpr)).c_str(), result, msg) != 0;
      if (ok) {
        dirty_ = 0;
        lastread_ = qb::toutf8(result);
        lastgood_ = lastread_;
        settext(lastread_);
      } else {
        if (error != nullptr) *error = 1;
        if (cancelpending_ != 0) {
          if (!lastgood_.empty()) settext(lastgood_);
          dirty_ = 0;
          cancelpending_ = 0;
        } else {
          msg[100] = '\0';
          showerror(qb::toutf8(msg), false);
        }
      }
    }
  }
  return lastread_;
}

std::string CValueEdit::GetText(int* error) {
  int e = 0;
  std::string out;
  if (IsTextMode()) {
    out = EvaluateTextExpression(&e);
  } else {
    const float v = GetValue(&e);
    // The size alone is formatted, because the sign is added around it below: -5 becomes "-(5)", a
    // form that SetText takes apart again.
    out = reformat_ != 0 ? FormatForDisplay(HasToggle() ? std::fabs(v) : v) : lastread_;
  }
  if (error != nullptr) *error = e;
  // After a failure callers get the text "0", not the text that failed.
  if (e != 0) return "0";
  if (HasToggle() && GetToggleState() == 1) return "-(" + out + ")";
  return out;
}

// Stores the value as clean and sends the parent no message. Without a window the value and the
// button are still set, but no text is written.
void CValueEdit::SetValue(float v) {
  if (HasToggle()) {
    SetToggleState(v < 0.0f ? 1 : 0);
    value_ = v < 0.0f ? -v : v;
  } else {
    value_ = v;
  }
  dirty_ = 0;
  if (!exists()) return;
  const std::string shown = FormatForDisplay(value_);
  settext(shown);
  NotifyKeypad(std::string());
  lastread_ = shown;
  lastgood_ = shown;
}

void CValueEdit::SetText(const std::string& given) {
  // Set before the text is written, because Commit does nothing on a clean edit.
  dirty_ = 1;
  if (!exists()) return;
  std::string t = given;
  if (HasToggle()) {
    // "-(2+3)" becomes "2+3" with the button at minus, and "-5" becomes "5" likewise. "-5+2" stays
    // whole, since its minus belongs to the 5 alone.
    if (t.rfind("-(", 0) == 0) {
      t.erase(0, 2);
      if (!t.empty() && t.back() == ')') t.pop_back();
      SetToggleState(1);
    } else if (!t.empty() && t[0] == '-') {
      if (!hasoperator(t.substr(1))) {
        t.erase(0, 1);
        SetToggleState(1);
      } else {
        SetToggleState(0);
      }
    } else {
      SetToggleState(0);
    }
  }
  settext(t);
  Commit();
  NotifyKeypad(lastread_);
  lastgood_ = t;
}

// The result is false only when the parent answers the change message with 2. A clean or hidden
// edit returns true with nothing evaluated or sent, and so does one whose text failed.
bool CValueEdit::Commit() {
  if (dirty_ == 0 || !isvisible()) return true;
  int error = 0;
  if (IsTextMode()) {
    value_ = 0.0f;
    const std::string t = GetText(&error);
    lastgood_ = t;
    if (error == 0 && reformat_ != 0) settext(t);
  } else {
    value_ = GetValue(&error);
    // GetValue gave the sign of the button to its result; value_ goes back to holding the size.
    if (HasToggle()) value_ = std::fabs(value_);
  }
  // A text that did not evaluate keeps the state the evaluation left: dirty
  // with its box shown, clean with the last good text put back.
  if (error != 0) return true;
  dirty_ = 0;
  if (reformat_ != 0 && !IsTextMode()) {
    float v = value_;
    if (HasToggle()) {
      if (v < 0.0f) {
        SetToggleState(1);
        v = -v;
      }
    } else if (IsIntegerMode()) {
      // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes
      // -2.
      v = std::floor(v + 0.5f);
    }
    value_ = v;
    // An empty text that counts as zero stays empty, and so is the text a
    // later failed entry on the way to Cancel goes back to.
    const bool keepempty = emptyiszero_ != 0 && lastread_.empty();
    const std::string shown = keepempty ? std::string() : FormatForDisplay(v);
    if (!keepempty) settext(shown);
    lastgood_ = shown;
  }
  if (Window* p = GetNotifyParent()) {
    // The stored value (its magnitude where a direction button gives the
    // sign), truncated toward zero.
    const intptr_t reply =
        p->sendmessage(WM_VALUEEDIT_CHANGED, dlgctrlid(), static_cast<intptr_t>(static_cast<long>(value_)));
    if (reply == 2) return false;
  }
  return true;
}

// Typing leaves value_ untouched until a commit, so the value before the edit can be shown from
// it. With reformat_ off the typed text stays, but it no longer counts as changed.
void CValueEdit::discard() {
  dirty_ = 0;
  lastread_ = text();
  if (reformat_ != 0) settext(FormatForDisplay(value_));
}

// Climbs to the nearest dialog and looks for the Cancel button in that one only; dialogs further
// out are not asked. It only ever sets the flag, and killfocus clears it again.
void CValueEdit::CheckCancelTarget(Window* newfocus) {
  for (Window* w = GetNotifyParent(); w != nullptr; w = w->parent()) {
    if (dynamic_cast<qb::desk::Dialog*>(w) == nullptr) continue;
    Window* cancel = w->getdlgitem(qb::kAnswerCancel);
    if (cancel == nullptr) cancel = w->getdlgitem(kCancelFallbackId);
    if (cancel != nullptr && cancel == newfocus) cancelpending_ = 1;
    return;
  }
}

// Focus on the keypad or the variable pad is not a departure, since the entry goes on there. The
// control that got the focus may lie deep inside a pad, so its parents are climbed too.
bool CValueEdit::padsorself(qb::windowid w) {
  if (w == handle()) return true;
  MAppPads* pads = ExistingAppPads();
  if (pads == nullptr) return false;
  Window* keypad = pads->GetKeypad();
  Window* varpad = pads->GetVarpad();
  for (Window* at = Window::fromhandle(w); at != nullptr; at = at->parent())
    if ((keypad != nullptr && at == keypad) || (varpad != nullptr && at == varpad)) return true;
  return false;
}

void CValueEdit::killfocus(qb::windowid newfocus) {
  // Nothing is checked while an error box is open, nor when no window receives the focus.
  if (nocommitonfocusloss_ != 0 || focuschecks_ == 0 || newfocus == qb::kNoWindow) return;
  if (!padsorself(newfocus)) {
    CheckCancelTarget(Window::fromhandle(newfocus));
    if (cancelpending_ == 0) {
      // The parent hears of the lost focus before the commit, and so before any change message
      // that comes from it.
      if (Window* p = GetNotifyParent())
        p->sendmessage(WM_VALUEEDIT_KILLFOCUS, dlgctrlid(), static_cast<intptr_t>(newfocus));
      Commit();
    }
  }
  // The flag holds for this one change of focus and must not silence a later error.
  cancelpending_ = 0;
}

intptr_t CValueEdit::valuechar(uintptr_t wparam, intptr_t lparam) {
  switch (wparam) {
    case 0x1B:
      discard();
      return textchar(wparam, lparam);
    case 0x0D:
      // This Enter is committed now; its release commits nothing more.
      enterdown_ = 0;
      Commit();
      return 0;
    case 0x20:
      // When the keypad takes the blank, it is not typed into the edit.
      if (OnKeypadButton()) return 0;
      return textchar(wparam, lparam);
    default:
      dirty_ = 1;
      return textchar(wparam, lparam);
  }
}

intptr_t CValueEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgChar:
      return valuechar(wparam, lparam);
    case qb::kMsgKeyDown:
      if (wparam == qb::kKeyReturn) enterdown_ = 1;
      return CTextEdit::windowproc(message, wparam, lparam);
    case qb::kMsgKeyUp: {
      const intptr_t r = defaultproc();
      // An Enter commits once: at its character when that came, else at its
      // release. The release of an Enter pressed elsewhere (the one that
      // closed a box about this edit's text) is not this edit's.
      if (wparam == qb::kKeyEscape) discard();
      else if (wparam == qb::kKeyReturn && enterdown_ != 0) {
        enterdown_ = 0;
        Commit();
      }
      else if (wparam == qb::kKeyDelete) dirty_ = 1;
      return r;
    }
    case qb::kMsgSetFocus: {
      // Another edit's error box is open: the focus is ignored, and neither the keypad nor the
      // parent is told.
      if (gerrorbox != nullptr && gerrorbox != this) return 0;
      const intptr_t r = CTextEdit::windowproc(message, wparam, lparam);
      if (Window* p = GetNotifyParent()) p->sendmessage(WM_VALUEEDIT_SETFOCUS, dlgctrlid(), static_cast<intptr_t>(wparam));
      return r;
    }
    case qb::kMsgKillFocus: {
      const intptr_t r = defaultproc();
      killfocus(static_cast<qb::windowid>(wparam));
      return r;
    }
    default:
      return CTextEdit::windowproc(message, wparam, lparam);
  }
}

// Reset turns the application's units on, so SetFormat has to follow it; the other way round the
// format would be lost. The same holds for the two constructors below.
CAngleEdit::CAngleEdit() {
  Reset();
  SetFormat('D', 2);
  keypadkind_ = 1;
}

CScaleEdit::CScaleEdit() {
  Reset();
  SetFormat('D', 3);
}

CTextSizeEdit::CTextSizeEdit() {
  Reset();
  SetFormat('D', 2);
}

CExprEdit::CExprEdit(bool syntaxonly) {
  Reset();
  // The text stays as it was typed and is never replaced by its value.
  reformat_ = 0;
  syntaxonly_ = syntaxonly ? 1 : 0;
}

// ---------------------------------------------------------------- tool field

float CToolKMEdit::GetValue(int* error) {
  if (error != nullptr) *error = 0;
  if (dirty_ == 0) return signed_(value_);
  lastread_ = text();
  if (toolnotify_ == 0) {
    // Leaving the field: the value is kept quietly.
    int failed = 0;
    value_ = EvalRealExpr(nullptr, nullptr, lastread_, &failed);
    if (error != nullptr) *error = failed;
    return value_;
  }
  const std::string t = lastread_.substr(0, kMaxToolText);
  bool failed = false;
  float v = 0.0f;
  if (view_ != nullptr) {
    char msg[101] = {};
    failed = ievalrealexperr(view_->GetZDoc(), view_->GetZView(), qb::fromutf8(t).c_str(), &v, msg) == 0;
  } else {
    int f = 0;
    v = EvalRealExpr(nullptr, nullptr, t, &f);
    failed = f != 0;
  }
  if (failed) {
    if (error != nullptr) *error = 1;
    if (cancelpending_ != 0) {
      if (!lastgood_.empty()) settext(lastgood_);
      dirty_ = 0;
      cancelpending_ = 0;
      return 0.0f;
    }
    std::string format = str(kToolEvalError);
    const size_t at = format.find("%s");
    // The text is put in by replacement, not as a printf format, so percent signs in it stay as
    // typed.
    if (at != std::string::npos) format.replace(at, 2, text());
    // As in showerror, the box takes the focus and must not set off another commit.
    focuschecks_ = 0;
    qb::desk::messagebox(GetNotifyParent(), format, str(kEvalCaption), qb::kBoxOk | qb::kBoxIconError);
    focuschecks_ = 1;
    setfocus();
    setsel(0, static_cast<int>(text().size()));
    dirty_ = 1;
    return 0.0f;
  }
  value_ = v;
  dirty_ = 0;
  return signed_(value_);
}

// Sends the parent no change message: the result goes to the tool. With toolnotify_ at 0 neither
// the text nor the tool is touched and only the value is kept.
bool CToolKMEdit::Commit() {
  if (dirty_ == 0) return true;
  int error = 0;
  const float v = GetValue(&error);
  if (error == 0) {
    value_ = v;
    dirty_ = 0;
    if (toolnotify_ != 0) {
      settext(FormatForDisplay(v));
      if (tool_ != nullptr) tool_->OnValueEntered(v);
    }
  }
  return true;
}

intptr_t CToolKMEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message != qb::kMsgKillFocus) return CValueEdit::windowproc(message, wparam, lparam);
  // Off for the whole change of focus, so the commit below stores the value without an error box
  // or a call to the tool. It has to be back at 1 at the end, or Enter would no longer reach the
  // tool.
  toolnotify_ = 0;
  const intptr_t r = defaultproc();
  const auto newfocus = static_cast<qb::windowid>(wparam);
  if (focuschecks_ != 0 && newfocus != qb::kNoWindow && !padsorself(newfocus)) {
    CheckCancelTarget(Window::fromhandle(newfocus));
    if (cancelpending_ == 0) {
      if (Window* p = GetNotifyParent()) p->sendmessage(WM_VALUEEDIT_KILLFOCUS, dlgctrlid(), static_cast<intptr_t>(newfocus));
      Commit();
    }
  }
  cancelpending_ = 0;
  toolnotify_ = 1;
  return r;
}

// ---------------------------------------------------------------- value list

void CTextDropDownListBox::PassSelection() {
  const int sel = getcursel();
  if (owner_ == nullptr || sel < 0) return;
  owner_->SetText(gettext(sel));
}

// -1 when the point is on no line, such as the empty space below the last one.
int CTextDropDownListBox::LineAt(qb::winpoint p) const {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (l == nullptr) return -1;
  QListWidgetItem* item = l->itemAt(l->viewport()->mapFrom(l, QPoint(p.x, p.y)));
  return item != nullptr ? l->row(item) : -1;
}

intptr_t CTextDropDownListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case qb::kMsgKeyUp: {
      // Each key released copies the selected line to the edit, so moving with the arrows shows
      // the choice while the list stays open.
      PassSelection();
      break;
    }
    case qb::kMsgLButtonUp: {
      // Both halves are read as signed, since with the mouse captured the point can lie left of or
      // above the list: 0xFFFF is -1.
      const qb::winpoint p{static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF)};
      const int line = LineAt(p);
      // A release beside the lines leaves the selection as it was, and that line is then passed
      // on.
      if (line >= 0) setcursel(line);
      PassSelection();
      if (owner_ == nullptr) break;
      owner_->HideDropList();
      owner_->MarkChanged();
      if (owner_->exists())
        if (Window* n = owner_->GetNotifyParent()) n->sendmessage(WM_VALUEEDIT_CHANGED, owner_->dlgctrlid(), 0);
      return 0;
    }
    case qb::kMsgKillFocus:
      if (owner_ != nullptr) owner_->HideDropList();
      break;
    default: break;
  }
  return qb::desk::ListBox::windowproc(message, wparam, lparam);
}

CValueComboBox::~CValueComboBox() {
  if (list_ != nullptr) {
    // The window goes first, while its object still exists; the list object is owned here, having
    // been made by CreateDropList.
    list_->destroywindow();
    delete list_;
  }
}

// Returns true in either mode, so a blank never gets into this edit's text.
bool CValueComboBox::OnKeypadButton() {
  if (keypadmode_ == 1) OpenKeypad();
  else ShowPads();
  return true;
}

void CValueComboBox::ShowPads() {
  if (view_ != nullptr && view_->IsInputBlocked()) return;
  if (!ShowApplicationPads(view_, this, padmode_)) return;
  // With everything selected, here and in the prompt, the next input replaces the old text. The
  // focus goes to the prompt when there is one, else to the keypad itself.
  setsel(0, -1);
  Window* prompt = GetKeypadPromptEdit();
  if (prompt != nullptr && prompt->exists()) {
    prompt->settext(text());
    if (auto* e = dynamic_cast<qb::desk::Edit*>(prompt)) e->setsel(0, -1);
    prompt->setfocus();
  } else if (MAppPads* pads = ExistingAppPads()) {
    if (CKeypad* keypad = pads->GetKeypad()) keypad->setfocus();
  }
}

// Can be called again: an existing list is kept where it is, and a list object left from a failed
// try is used anew. The list is made hidden and shows up through OnDropButton.
bool CValueComboBox::CreateDropList(Window* parent, const QFont* font) {
  if (list_ == nullptr) {
    list_ = new CTextDropDownListBox;
    list_->SetOwner(this);
  }
  if (list_->exists()) return true;
  if (parent == nullptr) return false;
  const uint32_t style = qb::kStyleChild | qb::kStyleBorder | qb::kStyleTabStop | qb::kListNotify;
  QWidget* w = qb::desk::makecontrol("LISTBOX", style, "", parent->widget());
  if (w == nullptr || !list_->attach(w, parent, kDropListId)) return false;
  qb::desk::connectnotifications(list_, "LISTBOX", style);
  const qb::winrect r = windowrect();
  const qb::winpoint tl = parent->screentoclient({r.left, r.bottom});
  // The list spans the edit and its button: 100 and 16 give 116. It starts two pixels above the
  // edit's lower edge, and the height of 10 holds only until SizeDropList.
  const int32_t width = (r.right - r.left) + GetDropButtonWidth();
  list_->movewindow(tl.x, tl.y - 2, width, 10);
  list_->showwindow(qb::kShowHide);
  if (font != nullptr) w->setFont(*font);
  return true;
}

// To be called once the lines are in, as the height is the sum of theirs plus 2 each: five lines
// of 18 give 100. The window's place is in screen coordinates and has to be turned into the
// parent's before the move. The list is left hidden.
void CValueComboBox::SizeDropList() {
  if (list_ == nullptr || !list_->exists()) return;
  const qb::winrect r = list_->windowrect();
  Window* p = list_->parent();
  const qb::winpoint tl = p != nullptr ? p->screentoclient({r.left, r.top}) : qb::winpoint{r.left, r.top};
  int32_t height = 0;
  auto* l = qobject_cast<QListWidget*>(list_->widget());
  for (int k = 0; k < list_->getcount(); ++k) height += (l != nullptr ? l->sizeHintForRow(k) : 18) + 2;
  list_->movewindow(tl.x, tl.y, r.right - r.left, height);
  if (QWidget* w = list_->widget()) w->raise();
  list_->showwindow(qb::kShowHide);
}

bool CValueComboBox::OnDropButton() {
  if (list_ == nullptr || !list_->exists()) return false;
  if (CButtonWnd* b = GetButtonWnd()) b->PressDropButton();
  list_->enablewindow(true);
  list_->showwindow(qb::kShowNormal);
  list_->setfocus();
  // With the mouse captured, a click outside the list reaches it as well and closes it.
  list_->setcapture();
  return true;
}

void CValueComboBox::HideDropList() {
  if (list_ == nullptr || !list_->isvisible()) return;
  // Hidden before the focus moves: setfocus makes the list lose the focus, which calls this method
  // again, and that call must find the list invisible and return.
  list_->showwindow(qb::kShowHide);
  qb::desk::releasecapture();
  if (CButtonWnd* b = GetButtonWnd()) b->ReleaseDropButton();
  setfocus();
  setsel(0, -1);
}

void CValueComboBox::PickListItem(int index) {
  std::string t;
  if (!GetListText(index, t)) return;
  SetText(t);
  HideDropList();
  // Set after SetText, whose commit may have cleared it, so the next commit evaluates the text
  // again.
  dirty_ = 1;
  if (Window* p = GetNotifyParent()) p->sendmessage(WM_VALUEEDIT_CHANGED, dlgctrlid(), 0);
}

bool CValueComboBox::Commit() {
  // The list holds one choice at a time, so asking it to take every line
  // leaves its line as it is; the owner's answer does not stop the commit.
  CValueEdit::Commit();
  return true;
}

// Puts back the text last read and marks it changed to force a fresh evaluation, since GetValue
// would otherwise answer from value_. A failure may show its box, and the edit ends clean either
// way.
bool CValueComboBox::ValidateLastText() {
  settext(lastread_);
  dirty_ = 1;
  int error = 0;
  GetValue(&error);
  dirty_ = 0;
  return error == 0;
}

void CValueComboBox::ResetList() {
  if (list_ != nullptr && list_->exists()) list_->resetcontent();
}

bool CValueComboBox::AddListString(const std::string& text) {
  return list_ != nullptr && list_->exists() && list_->addstring(text) >= 0;
}

// text is left untouched when there is no list or the index is outside it.
bool CValueComboBox::GetListText(int index, std::string& text) {
  if (list_ == nullptr || !list_->exists() || index < 0 || index >= list_->getcount()) return false;
  text = list_->gettext(index);
  return true;
}

int CValueComboBox::GetListCurSel() { return list_ != nullptr && list_->exists() ? list_->getcursel() : -1; }

bool CValueComboBox::SetEditSel(int start, int end) {
  setsel(start, end);
  return true;
}

int CValueComboBox::GetDropButtonWidth() {
  CButtonWnd* b = GetButtonWnd();
  return b != nullptr ? b->GetDropButtonWidth() : 0;
}
