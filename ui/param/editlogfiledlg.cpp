/*
 * Runs the command-log dialog over a CCmdLogModel: the model holds the lines and checks and
 * changes them, while the dialog mirrors them in a list, a command edit, up to four parameter rows
 * and a free-text box. Control messages reach the dialog's windowproc, which hands them to the
 * handlers; a handler lets the model try the change first and updates the controls from its
 * result. After the model is refilled the order is FillList, SelectLine, RefreshFields, since each
 * step reads what the one before it set. The flags busy_ and closing_ keep focus changes caused by
 * message boxes or by closing from applying an edit again. The snapshot taken in the constructor
 * is dropped in onok or oncancel.
 */
#include "ui/param/editlogfiledlg.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/msgboxes.h"
#include "iface/language.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/commondialogs.h"
#include "platform/qt/messages.h"
#include "ui/dialogs/smalldialogs.h"
#include "ui/common/util/viewitemstore.h"
#include "ui/param/modalkeypad.h"

namespace {

constexpr uint32_t kTemplate = 328;
constexpr uint32_t kList = 1743;
constexpr uint32_t kCommandLabel = 3898;
constexpr uint32_t kCommand = 3900;
constexpr uint32_t kFreeForm = 3901;
constexpr uint32_t kRich = 3902;
constexpr uint32_t kUpdate = 3;
constexpr uint32_t kSave = 4823;
constexpr uint32_t kRestore = 4824;
constexpr uint32_t kGroup = 4784;
// The controls of a parameter row are addressed as base id plus row, so row 2 has its label at
// 4766 and its edit at 4770. The bases lie four apart and kGroup follows directly after the last
// block (4780 to 4783), so a larger kRows would make the ids overlap; edits_ also has just four
// elements.
constexpr uint32_t kLabel0 = 4764;
constexpr uint32_t kEdit0 = 4768;
constexpr uint32_t kKeypad0 = 4772;
constexpr uint32_t kPoint0 = 4776;
constexpr uint32_t kLine0 = 4780;
constexpr uint32_t kStepButtons[] = {4717, 4714, 4715, 4716};
// Up and down pictures of the step buttons, in the order above.
constexpr uint32_t kStepPictures[][2] = {{26586, 26587}, {26576, 26577}, {26578, 26579}, {26588, 26589}};
constexpr uint32_t kKeypadUp = 371, kKeypadDown = 372, kKeypadDisabled = 26590;
constexpr int kRows = 4;
// Pairs of a shown name and a file pattern, separated by bars and closed by a double bar.
const char* const kLogFilter = "Log Files (*.log)|*.log|All Files (*.*)|*.*||";

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// "%1" of a message string replaced.
std::string fill1(uint32_t id, const std::string& value) {
  std::string s = str(id);
  // The longer mark is tried first: "%1" also matches the start of "%1!d!" and would leave "!d!"
  // in the message. One mark is replaced at most, and a string without a mark comes back
  // unchanged.
  for (const char* mark : {"%1!d!", "%1"}) {
    const size_t at = s.find(mark);
    if (at != std::string::npos) return s.replace(at, std::strlen(mark), value);
  }
  return s;
}

// Null when the edit has no widget or one of another class, so callers test the result before they
// use the text cursor or the scroll bar.
QPlainTextEdit* richof(const qb::desk::Edit& e) { return qobject_cast<QPlainTextEdit*>(e.widget()); }

}  // namespace

// ---------------------------------------------------------------- controls

intptr_t CKillFocusEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // For this message wparam is the window that receives the focus. The default handling runs
  // first, so the edit has finished losing the focus before the dialog's handler runs, which may
  // open a message box or set the focus again.
  if (message == qb::kMsgKillFocus) {
    const qb::windowid to = static_cast<qb::windowid>(wparam);
    const intptr_t r = defaultproc();
    if (suppress_ || (partner_ != nullptr && to == partner_->handle())) return r;
    // The notice is packed as the dialog's windowproc unpacks it: the notification code in the
    // high word, the control's id in the low word.
    if (qb::desk::Window* p = parent(); p != nullptr)
      p->sendmessage(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16) | dlgctrlid(),
                     static_cast<intptr_t>(handle()));
    return r;
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}

intptr_t CCopyListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // 67 is the key code of C. With no line selected the key goes on to the list's default handling.
  if (message == qb::kMsgKeyDown && wparam == 67 && (qb::desk::getkeystate(qb::kKeyControl) & qb::kKeyStateDown) != 0) {
    const int line = getcursel();
    QClipboard* clip = QGuiApplication::clipboard();
    if (line >= 0 && clip != nullptr) {
      clip->setText(QString::fromStdString(gettext(line)));
      copied_ = true;
      return 0;
    }
  }
  // The rest of a handled Ctrl+C is swallowed too, so that the list does not take the character as
  // typed input. The next key release ends this state, whichever key it belongs to.
  if (copied_ && message == qb::kMsgChar) return 0;
  if (copied_ && message == qb::kMsgKeyUp) {
    copied_ = false;
    return 0;
  }
  return qb::desk::ListBox::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- dialog

CEditLogFileDlg::CEditLogFileDlg(CKMView* view)
    : qb::desk::Dialog(kTemplate), view_(view), model_(view->GetZDoc(), view->GetZView()) {
  // The selection is cleared before the snapshot is taken, so the snapshot is of the state the
  // dialog starts from.
  view_->GetViewSelection()->Clear(false);
  model_.TakeSnapshot();
}

CEditLogFileDlg::~CEditLogFileDlg() = default;

bool CEditLogFileDlg::oninitdialog() {
  // Picture buttons as large as their pictures; a picture the program
  // lacks leaves the up picture in its place.
  auto picture = [this](uint32_t id, uint32_t up, uint32_t down, uint32_t focus, uint32_t disabled) {
    auto have = [](uint32_t p) { return p != 0 && !qb::res::image(p).empty() ? p : 0u; };
    down = have(down), focus = have(focus), disabled = have(disabled);
    if (auto* b = dynamic_cast<qb::desk::Button*>(getdlgitem(id)); b != nullptr && b->loadbitmaps(up, down, focus, disabled))
      b->sizetocontent();
  };
  for (size_t k = 0; k < std::size(kStepButtons); ++k)
    picture(kStepButtons[k], kStepPictures[k][0], kStepPictures[k][1], 0, 0);
  // From here on the members stand for the template's controls; the code below that fills, hides
  // or measures through list_, command_, rich_ and edits_ depends on it.
  list_.subclassdlgitem(kList, this);
  command_.subclassdlgitem(kCommand, this);
  rich_.subclassdlgitem(kRich, this);
  for (int i = 0; i < kRows; ++i) edits_[static_cast<size_t>(i)].subclassdlgitem(kEdit0 + static_cast<uint32_t>(i), this);
  HideParameterRows();
  // Id 2 is the cancel button. Clicking it takes the focus from a half-typed edit before oncancel
  // runs, so it must be known as the partner before the user can type.
  qb::desk::Window* cancel = getdlgitem(2);
  command_.SetPartner(cancel);
  for (CKillFocusEdit& e : edits_) e.SetPartner(cancel);
  for (int i = 0; i < kRows; ++i)
    picture(kKeypad0 + static_cast<uint32_t>(i), kKeypadUp, kKeypadDown, kKeypadUp, kKeypadDisabled);
  // The pick and step buttons have no function here.
  for (int i = 0; i < kRows; ++i) {
    if (auto* w = getdlgitem(kPoint0 + static_cast<uint32_t>(i))) w->enablewindow(false);
    if (auto* w = getdlgitem(kLine0 + static_cast<uint32_t>(i))) w->enablewindow(false);
  }
  // Fill returns the line to select at the start. The list has to hold the lines before
  // SelectLine, which limits the index to the list's count.
  current_ = model_.Fill();
  FillList();
  SelectLine(current_);
  // The dialog opens in list mode, matching freeform_ being false. The step buttons are hidden for
  // good: showlistmode does not bring them back.
  rich_.showwindow(qb::kShowHide);
  if (auto* w = getdlgitem(kUpdate)) w->showwindow(qb::kShowHide);
  for (uint32_t id : kStepButtons)
    if (auto* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  RefreshFields();
  return true;
}

void CEditLogFileDlg::FillList() {
  list_.resetcontent();
  int widest = 0;
  for (const CmdLogLine& l : model_.Lines()) {
    list_.addstring(l.text);
    // The width is measured as the list draws an entry, and 15 is added below so that the end of
    // the longest command is not flush with the edge.
    widest = std::max(widest, list_.entrywidth(l.text));
  }
  // Long commands scroll sideways; the extent never shrinks.
  list_.sethorizontalextent(std::max(widest + 15, list_.gethorizontalextent()));
}

void CEditLogFileDlg::SelectLine(int index) {
  if (index < -1) index = -1;
  const int last = list_.getcount() - 1;
  const int chosen = std::min(index, last);
  list_.setcursel(chosen);
  // The selected line stands in the middle of the list.
  auto* l = qobject_cast<QListWidget*>(list_.widget());
  if (l == nullptr || chosen < 0) return;
  // The row height is kept at 1 or more because it is a divisor below; Qt's size hint is -1 when
  // there is no row to measure.
  const int rowheight = std::max(1, l->sizeHintForRow(0));
  const int visible = std::max(1, l->viewport()->height() / rowheight);
  const int top = std::max(0, chosen - visible / 2);
  if (QListWidgetItem* item = l->item(top)) l->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void CEditLogFileDlg::RefreshFields() {
  const int line = list_.getcursel();
  // Lines that are not commands can be selected but not edited: the edit is emptied and disabled,
  // and the parameter rows go away with it.
  if (line >= 0 && model_.IsCommand(line)) {
    const std::string text = model_.Lines()[static_cast<size_t>(line)].text;
    command_.settext(text);
    command_.enablewindow(true);
    ShowParameters(text);
  } else {
    command_.settext("");
    command_.enablewindow(false);
    clearviewlists();
    HideParameterRows();
  }
}

void CEditLogFileDlg::clearviewlists() {
  if (CViewItemStore* store = view_->GetItemStore(); store != nullptr) {
    store->ClearKind(12);
    store->ClearMarkers(0, nullptr);
  }
}

// Besides hiding the controls this sets rows_ to 0, which makes the row handlers refuse a late
// notice from a row that is no longer shown.
void CEditLogFileDlg::HideParameterRows() {
  for (int i = 0; i < kRows; ++i) {
    for (uint32_t base : {kLabel0, kEdit0, kKeypad0, kPoint0, kLine0})
      if (auto* w = getdlgitem(base + static_cast<uint32_t>(i))) w->showwindow(qb::kShowHide);
  }
  rows_ = 0;
}

void CEditLogFileDlg::ShowParameters(const std::string& command) {
  clearviewlists();
  if (CCadApp* app = GetCadApp(); app != nullptr && app->GetPads() != nullptr) app->GetPads()->HidePads();
  // This must come before rows_ is set below, because it resets the count. A command without
  // numeric parameters then simply leaves the rows hidden.
  HideParameterRows();
  char letter = 'D';
  if (CCadApp* app = GetCadApp(); app != nullptr) letter = static_cast<char>(app->GetUnitFormat(-1).letter);
  // params_ has room for kMaxNumExprs records, but the dialog has four rows: with six parameters
  // found, the first four are shown and the other two can be changed only through the command's
  // text.
  const int n = model_.FindParameters(command, letter, params_.data());
  rows_ = std::min(n, kRows);
  if (rows_ == 0) return;
  for (int i = 0; i < rows_; ++i)
    setdlgitemtext(kLabel0 + static_cast<uint32_t>(i),
                   ParameterLabel(static_cast<uint32_t>(params_[static_cast<size_t>(i)].keyword)));
  // The labels need their texts by now, since the layout measures them.
  LayoutLabels();
  for (int i = 0; i < rows_; ++i) ShowParameterRow(i);
}

void CEditLogFileDlg::LayoutLabels() {
  // Every used label is as wide as the widest of them, and each edit starts
  // just after its label, so that the values line up.
  const QFontMetrics metrics(widget() != nullptr ? widget()->font() : QFont());
  int widest = 0;
  for (int i = 0; i < rows_; ++i)
    widest = std::max(widest, metrics.horizontalAdvance(
                                  QString::fromStdString(getdlgitemtext(kLabel0 + static_cast<uint32_t>(i)))));
  widest += 5;
  for (int i = 0; i < rows_; ++i) {
    qb::desk::Window* label = getdlgitem(kLabel0 + static_cast<uint32_t>(i));
    if (label == nullptr) continue;
    CKillFocusEdit& edit = edits_[static_cast<size_t>(i)];
    const qb::winrect lr = childrect(*label);
    const qb::winrect er = childrect(edit);
    label->movewindow(lr.left, lr.top, widest, lr.bottom - lr.top);
    // With the label at 10 and a widest text of 60, the label becomes 65 wide and the edit starts
    // at 10 + 65 + 5 = 80. The edit keeps its right edge, so one ending at 200 is then 120 wide;
    // the width is held at 0 if the label reaches past that edge.
    const int left = lr.left + widest + 5;
    edit.movewindow(left, er.top, std::max(0, er.right - left), er.bottom - er.top);
  }
}

void CEditLogFileDlg::ShowParameterRow(int row) {
  const znumexpr& p = params_[static_cast<size_t>(row)];
  const uint32_t u = static_cast<uint32_t>(row);
  CKillFocusEdit& edit = edits_[static_cast<size_t>(row)];
  if (qb::desk::Window* label = getdlgitem(kLabel0 + u)) label->showwindow(qb::kShowNormal);
  // The order decides when several conditions hold: points come before a line reference, and that
  // before a plain value. A valuekind of -1 with neither gets no button. Of the three buttons just
  // the keypad is enabled and handled in windowproc.
  uint32_t button = 0;
  if (p.pointcount > 0) button = kPoint0 + u;
  else if (p.reference == 1) button = kLine0 + u;
  else if (p.valuekind != -1) button = kKeypad0 + u;
  // The edit reaches the shown button, or with none the pick buttons' right edge.
  qb::winrect er = childrect(edit);
  if (qb::desk::Window* b = button != 0 ? getdlgitem(button) : nullptr; b != nullptr) {
    b->showwindow(qb::kShowNormal);
    er.right = childrect(*b).left;
  } else if (qb::desk::Window* pick = getdlgitem(kPoint0 + u); pick != nullptr) {
    er.right = childrect(*pick).right;
  }
  edit.movewindow(er.left, er.top, std::max(0, er.right - er.left), er.bottom - er.top);
  // The edit starts with the record's own expression, and ApplyParameter compares against the same
  // string, so leaving an unchanged row does nothing.
  edit.settext(p.expression);
  edit.showwindow(qb::kShowNormal);
}

// Window rectangles are in screen coordinates while movewindow places a child in the dialog's
// client area, hence the conversion of both corners.
qb::winrect CEditLogFileDlg::childrect(const qb::desk::Window& child) const {
  const qb::winrect r = child.windowrect();
  const qb::winpoint tl = screentoclient({r.left, r.top});
  const qb::winpoint br = screentoclient({r.right, r.bottom});
  return {tl.x, tl.y, br.x, br.y};
}

std::string CEditLogFileDlg::ParameterLabelText(int row) const {
  return row >= 0 && row < kRows ? getdlgitemtext(kLabel0 + static_cast<uint32_t>(row)) : std::string();
}

std::string CEditLogFileDlg::ParameterText(int row) const {
  return row >= 0 && row < kRows ? edits_[static_cast<size_t>(row)].text() : std::string();
}

void CEditLogFileDlg::SetParameterText(int row, const std::string& text) {
  if (row >= 0 && row < kRows) edits_[static_cast<size_t>(row)].settext(text);
}

bool CEditLogFileDlg::ReplaceCommand(int line, const std::string& text) {
  // The model goes first; if it refuses, the list still shows the old command and the two stay in
  // step.
  if (!model_.ReplaceCommand(line, text)) return false;
  list_.deletestring(line);
  list_.insertstring(line, text);
  // Selected again because the row was removed and inserted anew, and the handlers take the line
  // to change from the list's selection.
  list_.setcursel(line);
  return true;
}

void CEditLogFileDlg::CommandEditLeft() {
  // The message boxes and setfocus calls below move the focus, which can send another kill-focus
  // notice while this one is still being handled. The same flag guards ApplyParameter, so the
  // command and its parameters cannot be applied within each other.
  if (closing_ || busy_) return;
  busy_ = true;
  const int line = list_.getcursel();
  const std::string text = command_.text();
  std::string error;
  switch (model_.ChangeCommand(line, text, &error)) {
    case CCmdLogModel::kChangeEmpty:
      ShowAppMessageBox(str(23935), qb::kBoxOk | qb::kBoxIconWarning, handle());
      // An emptied command gets its old text back, whereas an invalid one below keeps what was
      // typed so that the user can correct it.
      command_.settext(model_.Lines()[static_cast<size_t>(line)].text);
      command_.setfocus();
      break;
    case CCmdLogModel::kChangeInvalid:
      ShowAppMessageBox(str(21670) + ": " + error, qb::kBoxOk | qb::kBoxIconError, handle());
      command_.setfocus();
      break;
    case CCmdLogModel::kChangeDone:
      list_.deletestring(line);
      list_.insertstring(line, text);
      list_.setcursel(line);
      // The new command may have other parameters, so the rows are built again from the changed
      // line.
      RefreshFields();
      break;
    default:
      break;
  }
  busy_ = false;
}

void CEditLogFileDlg::showlistmode(bool on) {
  const int show = on ? qb::kShowNormal : qb::kShowHide;
  const int hide = on ? qb::kShowHide : qb::kShowNormal;
  rich_.showwindow(hide);
  if (auto* w = getdlgitem(kUpdate)) w->showwindow(hide);
  for (uint32_t id : {kList, kCommand, kCommandLabel, kSave, kRestore, kGroup})
    if (auto* w = getdlgitem(id)) w->showwindow(show);
  // Switching the list on does not show the parameter rows; that is left to RefreshFields, which
  // knows whether the selected line has parameters.
  if (!on) HideParameterRows();
}

void CEditLogFileDlg::SetFreeForm(bool on) {
  if (on == freeform_) return;
  if (on) {
    freeform_ = true;
    checkdlgbutton(kFreeForm, qb::kChecked);
    showlistmode(false);
    FillFreeForm();
    return;
  }
  // The text is applied before the mode changes. If it is refused, the box, which the click has
  // already unchecked, is checked again and the user stays in the free text.
  if (!ApplyFreeForm()) {
    checkdlgbutton(kFreeForm, qb::kChecked);
    return;
  }
  freeform_ = false;
  checkdlgbutton(kFreeForm, qb::kUnchecked);
  showlistmode(true);
  model_.Fill();
  FillList();
  // current_ was saved by FillFreeForm on entering, so the list returns to the line selected then,
  // or to the last line if the edited log is shorter.
  SelectLine(current_);
  RefreshFields();
}

void CEditLogFileDlg::FillFreeForm() {
  // Saved before the list is hidden, both to mark the same line in the text and to find it again
  // later. The line index serves as the text block number, so each log line is expected to be one
  // block.
  current_ = list_.getcursel();
  rich_.settext(model_.FreeFormText());
  if (QPlainTextEdit* e = richof(rich_); e != nullptr && current_ >= 0) {
    QTextBlock b = e->document()->findBlockByNumber(current_);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    // Ten lines of what comes before stay in sight above it.
    e->verticalScrollBar()->setValue(std::max(0, current_ - 10));
  }
}

void CEditLogFileDlg::FreeFormSelection(int* start, int* end) const {
  *start = *end = -1;
  if (QPlainTextEdit* e = richof(rich_); e != nullptr) {
    *start = e->textCursor().selectionStart();
    *end = e->textCursor().selectionEnd();
  }
}

void CEditLogFileDlg::UpdateFromFreeForm() {
  if (!freeform_ || !ApplyFreeForm()) return;
  model_.Fill();
  FillList();
  SelectLine(current_);
  RefreshFields();
}

bool CEditLogFileDlg::ApplyFreeForm() {
  int bad = -1;
  std::string error;
  if (model_.ApplyFreeForm(rich_.text(), &bad, &error)) return true;
  if (QPlainTextEdit* e = richof(rich_); e != nullptr && bad >= 0) {
    QTextBlock b = e->document()->findBlockByNumber(bad);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
    e->verticalScrollBar()->setValue(std::max(0, bad - 3));
  }
  rich_.setfocus();
  ShowAppMessageBox(str(21670) + ": " + error, qb::kBoxOk | qb::kBoxIconError, handle());
  return false;
}

void CEditLogFileDlg::Save() {
  std::string name;
  if (CKMDoc* doc = view_->GetDocument(); doc != nullptr) name = doc->MakeFileName(2);
  // An empty proposal stays empty instead of turning into a bare ".log".
  if (!name.empty()) name += ".log";
  qb::desk::filedialogcall call;
  call.open = false;
  call.owner = handle();
  call.defaultext = "log";
  call.filename = name;
  call.filter = kLogFilter;
  call.flags = qb::kFileOverwritePrompt | qb::kFileHideReadOnly | qb::kFilePathMustExist | qb::kFileCreatePrompt;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return;
  // 1 is the model's success value; anything else is reported with the path put into the message.
  if (model_.Save(r.paths.front()) != 1)
    ShowMessageBox(fill1(21784, r.paths.front()), str(22101), qb::kBoxOk | qb::kBoxIconWarning, handle());
}

void CEditLogFileDlg::Restore() {
  qb::desk::filedialogcall call;
  call.open = true;
  call.owner = handle();
  call.defaultext = "log";
  call.filter = kLogFilter;
  call.flags = qb::kFileOverwritePrompt | qb::kFileHideReadOnly | qb::kFilePathMustExist | qb::kFileCreatePrompt;
  const qb::desk::filedialogresult r = qb::desk::filedialog(call);
  if (!r.ok || r.paths.empty()) return;
  // Read before the restore, so that the same position is selected in the new log as far as it
  // reaches.
  current_ = list_.getcursel();
  int line = 0;
  const int got = model_.Restore(r.paths.front(), &line);
  // Result 0 is reported with the file's path and 2 with a line number; other results go on to
  // refill the list.
  if (got == 0) {
    ShowMessageBox(fill1(21784, r.paths.front()), str(22101), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  if (got == 2) {
    ShowMessageBox(fill1(21785, std::to_string(line)), str(22101), qb::kBoxOk | qb::kBoxIconWarning, handle());
    return;
  }
  model_.Fill();
  FillList();
  SelectLine(current_);
  RefreshFields();
}

void CEditLogFileDlg::ParameterEditLeft(int row) {
  // The bound is rows_, not kRows: the records of params_ beyond it do not belong to the shown
  // command.
  if (row < 0 || row >= rows_) return;
  ApplyParameter(row, edits_[static_cast<size_t>(row)].text());
}

void CEditLogFileDlg::OpenParameterKeypad(int row) {
  if (row < 0 || row >= rows_) return;
  const znumexpr& p = params_[static_cast<size_t>(row)];
  // The keypad starts from the stored expression, not from what stands in the edit. Its result
  // takes the same way as typed text, with the same checks.
  CModalKeypadDlg keypad(view_, 0, p.expression, p.valuekind == 0 ? 1 : 0, nullptr);
  if (keypad.DoModal() == qb::kAnswerOk) ApplyParameter(row, keypad.ResultText());
}

bool CEditLogFileDlg::CheckUndefinedVariables(int row, const std::string& text) {
  const std::vector<std::string> names = model_.UndefinedNames(text);
  // Reserved words are looked for among all names first, so the user is not asked to define some
  // variables for a text that will be refused anyway.
  for (const std::string& n : names) {
    if (icheckreserveword(qb::fromutf8(n).c_str()) > 0) {
      ShowMessageBox(fill1(22343, n), str(22101), qb::kBoxOk | qb::kBoxIconWarning, handle());
      return false;
    }
  }
  CKillFocusEdit& edit = edits_[static_cast<size_t>(row)];
  if (!names.empty()) {
    std::string q = str(22167);
    const size_t at = q.find("%s");
    if (at != std::string::npos) q.replace(at, 2, QuotedNames(names));
    if (ShowAppMessageBox(q, qb::kBoxYesNo | qb::kBoxIconQuestion, handle()) == qb::kAnswerYes) {
      // One question covers all the names, then a dialog follows for each. Cancelling one skips
      // the rest.
      for (const std::string& n : names) {
        edit.setfocus();
        CSimpleAddVariableDlg add(view_, n, "", this);
        if (add.DoModal() != qb::kAnswerOk) break;
      }
    }
  }
  std::string error;
  // Answering no or cancelling above does not refuse the text by itself; this evaluation decides,
  // after any new variables have been defined.
  if (!model_.Evaluate(text, &error)) {
    ShowMessageBox(error, str(21466), qb::kBoxOk | qb::kBoxIconInformation, handle());
    edit.setfocus();
    return false;
  }
  return true;
}

void CEditLogFileDlg::ApplyParameter(int row, const std::string& text) {
  if (closing_ || busy_ || row < 0 || row >= rows_) return;
  busy_ = true;
  const int line = list_.getcursel();
  const znumexpr record = params_[static_cast<size_t>(row)];
  // The selected line may not be a command, and unchanged text needs no work; both end here
  // without a message.
  if (model_.IsCommand(line) && text != record.expression) {
    const std::string old = model_.Lines()[static_cast<size_t>(line)].text;
    std::string command;
    // A record with valuekind -1 skips the variable check and evaluation. For the others that
    // check must pass before the text is put into the command, and it has shown its own message
    // when it fails.
    if ((record.valuekind == -1 || CheckUndefinedVariables(row, text)) &&
        model_.ReplaceParameter(old, record, text, &command)) {
      std::string error;
      // The whole command is checked again with the new value in place, because a parameter that
      // evaluates can still make the command invalid. A command of exactly kLogLineSize bytes is
      // accepted. On failure the model is untouched and the typed text stays in its row.
      if (command.size() <= static_cast<size_t>(kLogLineSize) && model_.Valid(command, &error)) {
        ReplaceCommand(line, command);
        RefreshFields();
      } else {
        ShowAppMessageBox(str(21670) + ": " + error, qb::kBoxOk | qb::kBoxIconError, handle());
        edits_[static_cast<size_t>(row)].setfocus();
      }
    }
  }
  busy_ = false;
}

void CEditLogFileDlg::onok() {
  // Free text not yet applied is taken now; if it is refused the dialog stays open with the bad
  // line marked.
  if (freeform_ && !ApplyFreeForm()) return;
  clearviewlists();
  model_.DropSnapshot(false);
  enddialog(qb::kAnswerOk);
}

void CEditLogFileDlg::oncancel() {
  // Set before anything else, so that a focus notice arriving while the dialog closes cannot
  // change the design after it has been put back.
  closing_ = true;
  command_.SuppressKillFocus();
  for (CKillFocusEdit& e : edits_) e.SuppressKillFocus();
  clearviewlists();
  model_.DropSnapshot(true);
  // The views are redrawn after the snapshot is back, otherwise they would still show the edited
  // design.
  if (CKMDoc* doc = view_->GetDocument(); doc != nullptr) doc->UpdateAllViewsWithHint(nullptr, false);
  enddialog(qb::kAnswerCancel);
}

intptr_t CEditLogFileDlg::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgCommand) {
    const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
    const uint32_t code = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
    if (id == kList && code == qb::kNotifyListSelChange) {
      RefreshFields();
      return 0;
    }
    if (id == kCommand && code == qb::kNotifyEditKillFocus) {
      CommandEditLeft();
      return 0;
    }
    // The row is the id's distance from the base: 4770 - 4768 is row 2. The keypad buttons below
    // are resolved the same way.
    if (id >= kEdit0 && id < kEdit0 + kRows && code == qb::kNotifyEditKillFocus) {
      ParameterEditLeft(static_cast<int>(id - kEdit0));
      return 0;
    }
    if (code == qb::kNotifyButtonClicked) {
      if (id >= kKeypad0 && id < kKeypad0 + kRows) {
        OpenParameterKeypad(static_cast<int>(id - kKeypad0));
        return 0;
      }
      switch (id) {
        // The box already shows its new state when the click arrives, so that state is the mode
        // asked for.
        case kFreeForm: SetFreeForm(isdlgbuttonchecked(kFreeForm) == qb::kChecked); return 0;
        case kUpdate: UpdateFromFreeForm(); return 0;
        case kSave: Save(); return 0;
        case kRestore: Restore(); return 0;
        default: break;
      }
    }
  }
  // What is not handled above, including other buttons, goes to the base dialog.
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}
