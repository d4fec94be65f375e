/*
 * Runs the floating keypad and the variable pad, which type formula text into a prompt's edit or a
 * value edit. A pressed key or a clicked variable line is first fitted to the text around the
 * caret by the Pad functions; InsertIntoPadTarget then edits whichever entry is active, the bound
 * one or the keypad's own, and copies the result to the other. The pads find each other through
 * the MAppPads object, which creates them on first request. They follow each other's moves, and
 * moving guards keep one move from echoing back. Targets are borrowed pointers, dropped by
 * ClearTargets.
 */
#include "ui/param/keypad.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QWidget>
#include <array>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "iface/docvars.h"
#include "iface/evaluation.h"
#include "iface/records.h"
#include "iface/stdmenus.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/qt/messages.h"
#include "ui/common/controls/simplelinedlg.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/controls/valueedit.h"
#include "ui/param/padrules.h"

namespace {

constexpr uint32_t kKeypadTemplate = 135;
constexpr uint32_t kVarpadTemplate = 202;
constexpr uint32_t kEditVarTemplate = 311;
constexpr uint32_t kVarpadList = 1715;
constexpr uint32_t kEditVarValue = 1733;
constexpr uint32_t kEditVarLabel = 1734;
// The constructor fits the keypad's own edit above this key and starts it at the key's left edge.
constexpr uint32_t kKeySeven = 26073;
// The closing bracket key; FitToKeys takes the pad's height from its lower edge.
constexpr uint32_t kKeyClose = 26081;
constexpr uint32_t kSysClose = 61587;

// One measuring button: its control id, tooltip string, two bitmaps and the mode handed to the
// prompt or the value owner when it is pressed.
struct measurebutton {
  uint32_t id;
  uint32_t tip;
  uint32_t up, down;
  int mode;
  bool absolute;  // the prompt switches to absolute entry first
};
// Row i belongs to measure_[i], so the order here ties each button to its bitmaps and tip. Mode 2
// stands in two rows, 5775 and 5777; SetMeasureButtonState picks between them by kind_.
constexpr std::array<measurebutton, 6> kMeasure{{
    {7272, 18420, 27097, 27098, 5, false},
    {5773, 18421, 27099, 27100, 7, true},
    {5775, 18422, 27101, 27102, 2, true},
    {5774, 18423, 27103, 27104, 10, true},
    {5777, 18425, 27107, 27108, 2, false},
    {5776, 18424, 27105, 27106, 3, false},
}};

// A key with two meanings: the fraction with denominator n normally, the angle text when kind_ is
// 1 or 2.
struct fractionkey {
  uint32_t id;
  int n;
  const char* angle;
};
constexpr std::array<fractionkey, 6> kFractions{{
    {26082, 2, "10"}, {26083, 4, "15"}, {26084, 8, "30"}, {26085, 16, "45"}, {26086, 32, "60"}, {26087, 64, "75"},
}};

// The ids are not in digit order (9 is 26089, 0 is 26075), so they are looked up and not computed.
// Null tells PressKey to try the next group of keys.
const char* digitof(uint32_t id) {
  switch (id) {
    case 26067: return "1";
    case 26068: return "2";
    case 26069: return "3";
    case 26070: return "4";
    case 26071: return "5";
    case 26072: return "6";
    case 26073: return "7";
    case 26074: return "8";
    case 26089: return "9";
    case 26075: return "0";
    default: return nullptr;
  }
}

// These are typed as they stand, with no fitting to the text before the caret. The slash is
// missing on purpose of PressKey's flow: it goes through PadSlashText.
const char* operatorof(uint32_t id) {
  switch (id) {
    case 26076: return ".";
    case 26079: return "*";
    case 26078: return "-";
    case 26090: return "+";
    case 26080: return "(";
    case 26081: return ")";
    default: return nullptr;
  }
}

bool live(const qb::desk::Window* w) { return w != nullptr && w->exists(); }

// Focus to an entry without its own focus handling taking over: a prompt's
// edit would make its prompt current again, a value edit would bind the
// keypad edit to itself.
void quietfocus(MPadPrompt* prompt, qb::desk::Edit* target) {
  if (prompt != nullptr) {
    prompt->SetFocusFromPad(true);
    target->setfocus();
    prompt->SetFocusFromPad(false);
    return;
  }
  // The link is saved and put back, not simply switched on again, so an edit that had no link
  // before still has none afterwards.
  if (auto* edit = dynamic_cast<CTextEdit*>(target)) {
    const int link = edit->GetKeypadLink();
    edit->SetKeypadLink(0);
    target->setfocus();
    edit->SetKeypadLink(link);
    return;
  }
  target->setfocus();
}

// DEL or a text typed into one edit; false when DEL had nothing to remove.
bool editinto(qb::desk::Edit* edit, const std::string& text, bool removal, bool replaceall) {
  if (removal) {
    int start = -1, end = -1;
    edit->getsel(&start, &end);
    int caret = -1;
    const std::string left = PadRemoveText(edit->text(), start, end, &caret);
    // A caret still negative means there was nothing to remove; the edit is left untouched,
    // selection included.
    if (caret < 0) return false;
    edit->settext(left);
    edit->setsel(caret, caret);
    return true;
  }
  // Once the edit is empty, replacesel leaves the new text as its whole content.
  if (replaceall) edit->settext("");
  edit->replacesel(text);
  return true;
}

std::string textofvar(zdoc_tag* doc, const std::string& name) {
  // The core fills a plain character buffer in its own code page. The string is cut at the first
  // zero byte before conversion, otherwise the unused rest of the buffer would become part of the
  // text.
  std::string buffer(4100, '\0');
  if (igetitextvar(doc, name.c_str(), buffer.data()) == 0) return std::string();
  buffer.resize(std::strlen(buffer.c_str()));
  return qb::toutf8(buffer);
}

}  // namespace

// ---------------------------------------------------------------- helpers

int GetCaretCharIndex(qb::desk::Edit* edit, int* selend) {
  // Gives -1 when there is no usable position. Without selend the result is the index of the
  // character before the caret: a selection starting at 3 gives 2, and one starting at 0 also
  // gives -1. With selend the selection's end is handed out and PadCaretIndex works out the index.
  if (!live(edit)) return -1;
  int start = -1, end = -1;
  edit->getsel(&start, &end);
  if (start < 0) return -1;
  if (selend == nullptr) return start - 1;
  *selend = end;
  return PadCaretIndex(start, end, true);
}

bool IsPadWindow(const qb::desk::Window* window) {
  // Asks for the pads object through ExistingAppPads, which answers null once the object's
  // destructor has begun; focus changes during teardown then find no pads.
  MAppPads* pads = ExistingAppPads();
  if (pads == nullptr || window == nullptr) return false;
  const qb::desk::Window* keypad = pads->GetKeypad();
  const qb::desk::Window* varpad = pads->GetVarpad();
  // The parents are walked as well, so a key, a list or the keypad's edit counts as part of its
  // pad.
  for (const qb::desk::Window* at = window; at != nullptr; at = at->parent())
    if (at == keypad || at == varpad) return true;
  return false;
}

// Types a text, or DEL when removal is set, into the active entry and copies the outcome to the
// other one. A prompt's edit takes precedence over target. Without pad focus the bound entry is
// edited and the keypad's edit copies it; with pad focus it is the other way round.
void InsertIntoPadTarget(MPadPrompt* prompt, qb::desk::Edit* target, const std::string& text, bool removal,
                         bool replaceall) {
  MAppPads* pads = GetAppPads();
  CGuiEditExp* keypadedit = pads != nullptr ? pads->GetKeypadEdit() : nullptr;
  const bool active = keypadedit != nullptr && keypadedit->HasPadFocus();
  qb::desk::Edit* entry = prompt != nullptr ? prompt->GetEdit() : target;
  if (entry == nullptr && keypadedit == nullptr) return;
  if (entry != nullptr && !active) {
    if (live(entry)) {
      quietfocus(prompt, entry);
      editinto(entry, text, removal, replaceall);
      if (keypadedit != nullptr) keypadedit->settext(entry->text());
    } else if (keypadedit != nullptr && !removal) {
      // The entry is bound but its window is gone, so the text is collected at the end of the
      // keypad's edit. DEL does nothing in this case.
      keypadedit->settext(keypadedit->text() + text);
    }
    return;
  }
  // keypadedit cannot be null here: either it is the active entry, or there is no bound entry and
  // the test above has returned when both are missing.
  keypadedit->setfocus();
  // The text goes in at the selection; replaceall has no effect on this route.
  editinto(keypadedit, text, removal, false);
  if (live(entry)) entry->settext(keypadedit->text());
}

// Places the keypad below the point, or above it when it would leave the screen, and the variable
// pad against its right side. On a 1920 by 1080 screen with a keypad 200 by 300, a variable pad
// 250 wide and the point at 1800, 1000: y is 1030, which would end at 1330, so it becomes 670; x
// would end at 2250, so it moves left by 330 plus 30 to 1440.
void PlacePadsAt(CKeypad* keypad, qb::winpoint point) {
  if (!live(keypad)) return;
  MAppPads* pads = GetAppPads();
  CVarpad* varpad = pads != nullptr ? pads->GetVarpad() : nullptr;
  // Stands in for the screen's size when Qt reports no primary screen.
  QRect screen(0, 0, 1920, 1080);
  if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry();
  const qb::winrect k = keypad->windowrect();
  const int32_t kw = k.right - k.left, kh = k.bottom - k.top;
  int32_t vw = 0;
  if (live(varpad)) {
    const qb::winrect v = varpad->windowrect();
    vw = v.right - v.left;
  }
  int32_t y = point.y + 30;
  if (y + kh > screen.height()) y = point.y - kh - 30;
  int32_t x = point.x;
  if (x + kw + vw > screen.width()) x -= (x + kw + vw - screen.width()) + 30;
  // Places are the frames', sizes the client areas'.
  keypad->SetMovingGuard(true);
  keypad->movewindow(x, y, keypad->clientrect().right, keypad->clientrect().bottom);
  keypad->SetMovingGuard(false);
  if (live(varpad)) {
    varpad->SetMovingGuard(true);
    varpad->movewindow(x + kw, y, varpad->clientrect().right, varpad->clientrect().bottom);
    varpad->SetMovingGuard(false);
  }
}

// ---------------------------------------------------------------- keypad

const qb::desk::MessageMap* CKeypad::classmap() {
  static const qb::desk::MessageMap map{qb::desk::Dialog::classmap(), {}};
  return &map;
}

CKeypad::CKeypad(qb::desk::Window* parent) : qb::desk::Dialog(kKeypadTemplate) {
  // The guard is up during creation because moved() asks the pads for the variable pad, and at
  // this moment GetKeypad has not yet stored the keypad being built.
  moving_ = true;
  createmodeless(parent);
  moving_ = false;
  // The keypad's own line spans the keys and the OK button above them.
  qb::winrect seven{0, 0, 0, 0}, ok{0, 0, 0, 0};
  if (Window* w = getdlgitem(kKeySeven)) {
    const qb::winrect r = w->windowrect();
    // Window rectangles are in screen coordinates, while the edit is placed in the dialog's client
    // area, so the corners are converted.
    const qb::winpoint tl = screentoclient({r.left, r.top});
    seven = {tl.x, tl.y, tl.x + r.right - r.left, tl.y + r.bottom - r.top};
  }
  if (Window* w = getdlgitem(qb::kAnswerOk)) {
    const qb::winrect r = w->windowrect();
    const qb::winpoint br = screentoclient({r.right, r.bottom});
    ok.right = br.x;
  }
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder | qb::kStyleTabStop |
                         qb::kEditAutoHScroll;
  // With the 7 key at 10, 60 and the OK button ending at 150, the edit spans 10 to 150 across and
  // 5 to 55 down, five units clear of the key.
  if (edit_.Create(style, {seven.left, 5, ok.right, seven.top - 5}, this, kKeypadEditId)) edit_.SetStandardFont();
}

CKeypad::~CKeypad() {
  // The windows are destroyed here, while the members still exist; by the time the base destructor
  // runs, edit_ and the buttons are already gone. The child edit goes before its dialog.
  edit_.destroywindow();
  destroywindow();
}

bool CKeypad::oninitdialog() {
  for (size_t i = 0; i < kMeasure.size(); ++i) {
    measure_[i].subclassdlgitem(kMeasure[i].id, this);
    measure_[i].LoadBitmaps(kMeasure[i].up, kMeasure[i].down, kMeasure[i].up, kMeasure[i].up);
    measure_[i].SetToolTipText(std::string(qb::res::string(kMeasure[i].tip)), true);
  }
  // The slash, the operators, the point and the brackets get the font from CreateKeyFont.
  for (uint32_t id : {26077u, 26079u, 26078u, 26090u, 26076u, 26080u, 26081u})
    if (Window* key = getdlgitem(id); key != nullptr && key->widget() != nullptr) key->widget()->setFont(CreateKeyFont());
  UpdateValueDisplay();
  releasebuttons();
  return qb::desk::Dialog::oninitdialog();
}

void CKeypad::SetTargets(CCadView* view, MPadPrompt* prompt, MPadValueOwner* owner, int kind) {
  // A change of view, or a new prompt or owner, closes the pads first. A null prompt or owner does
  // not count as a change. This must come before the assignments, because HidePads ends in
  // ClearTargets and would wipe the new targets.
  if (view != view_ || (prompt != nullptr && prompt != prompt_) || (owner != nullptr && owner != owner_))
    if (MAppPads* pads = GetAppPads()) pads->HidePads();
  view_ = view;
  prompt_ = prompt;
  target_ = nullptr;
  edit_.SetPrompt(prompt);
  kind_ = static_cast<int16_t>(kind);
  owner_ = owner;
  // A living prompt edit knows its own kind, which overrides the one passed in.
  if (prompt != nullptr && live(prompt->GetEdit())) kind_ = static_cast<int16_t>(prompt->GetEdit()->GetKeypadKind());
  UpdateValueDisplay();
  releasebuttons();
}

// Binds a value edit in place of a prompt. Kind 2 gives the angle labels and leaves 5775 as the
// one measuring button shown; the labels change when UpdateKeyLabels next runs.
void CKeypad::SetValueTarget(CCadView* view, CDispKeypadEdit* combo, MPadValueOwner* owner) {
  view_ = view;
  target_ = combo;
  kind_ = 2;
  prompt_ = nullptr;
  owner_ = owner;
}

void CKeypad::ClearTargets() {
  view_ = nullptr;
  prompt_ = nullptr;
  target_ = nullptr;
  // The edit must not hold on to a prompt or edit that may go now.
  edit_.Unbind();
}

void CKeypad::InsertText(const std::string& text, bool replaceall) {
  std::string typed = text;
  MAppPads* pads = GetAppPads();
  // Fitting by PadDigitText happens here just for the case where the keypad's own edit is the
  // active entry; otherwise the text is passed on unchanged.
  if (pads != nullptr && pads->GetKeypadEdit() != nullptr && edit_.HasPadFocus())
    typed = PadDigitText(text, edit_.text(), GetCaretCharIndex(&edit_, nullptr));
  InsertIntoPadTarget(prompt_, target_, typed, false, replaceall);
  UpdateValueDisplay();
  if (prompt_ != nullptr || owner_ != nullptr) releasebuttons();
}

void CKeypad::UpdateValueDisplay() {
  // The constructor creates edit_ after the dialog itself, so a call made before that has no text
  // to evaluate.
  if (!edit_.exists()) return;
  const std::string text = edit_.text();
  std::string shown;
  // An empty text shows 0.0 without being evaluated. Without a view there is no document to
  // evaluate in and the display is blank; a formula that fails shows ERR.
  if (text.empty()) {
    shown = "0.0";
  } else if (view_ != nullptr) {
    int failed = 0;
    const float value = EvalRealExpr(view_->GetZDoc(), view_->GetZView(), text, &failed);
    shown = failed != 0 ? "ERR" : FormatLengthForUnits(value, -1);
  }
  if (getdlgitem(kKeypadValueStatic) != nullptr) setdlgitemtext(kKeypadValueStatic, shown);
}

void CKeypad::UpdateKeyLabels() {
  if (!exists()) return;
  // Starts from the layout for lengths, with 5777 and 5776 shown, and then adjusts it: kind 1
  // swaps them for the four buttons hidden here, kind 2 for 5775 alone.
  for (uint32_t id : {7272u, 5773u, 5775u, 5774u})
    if (Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  for (uint32_t id : {5777u, 5776u})
    if (Window* w = getdlgitem(id)) w->showwindow(qb::kShowNormal);
  const bool angles = kind_ == 1 || kind_ == 2;
  // The label matters beyond its looks: for kinds 1 and 2 PressKey types the text it reads from
  // the key. Other kinds show the denominator, such as /16.
  for (const fractionkey& k : kFractions)
    if (Window* w = getdlgitem(k.id)) w->settext(angles ? k.angle : "/" + std::to_string(k.n));
  if (!angles) return;
  for (uint32_t id : {5777u, 5776u})
    if (Window* w = getdlgitem(id)) w->showwindow(qb::kShowHide);
  if (kind_ == 1) {
    for (uint32_t id : {7272u, 5773u, 5775u, 5774u})
      if (Window* w = getdlgitem(id)) w->showwindow(qb::kShowNormal);
  } else if (Window* w = getdlgitem(5775)) {
    w->showwindow(qb::kShowNormal);
  }
}

// Cuts the dialog's height to end 10 below the closing bracket key, keeping its bottom edge in
// place. A null view keeps the one already set.
void CKeypad::FitToKeys(CCadView* view) {
  if (view != nullptr) view_ = view;
  if (prompt_ != nullptr && live(prompt_->GetEdit())) kind_ = static_cast<int16_t>(prompt_->GetEdit()->GetKeypadKind());
  UpdateKeyLabels();
  if (Window* key = getdlgitem(kKeyClose)) {
    const qb::winrect w = windowrect();
    const qb::winrect c = clientrect();
    // Height of title and borders together. movewindow takes the frame's position but the client
    // area's size, so the frame is accounted for in the new top alone.
    const int32_t frame = (w.bottom - w.top) - (c.bottom - c.top);
    const int32_t keybottom = screentoclient({0, key->windowrect().bottom}).y;
    const int32_t height = keybottom + 10;
    moving_ = true;
    // With the window from 100 to 500, a frame of 30 and the key ending at 320, the height is 330
    // and the top 140; 140 + 330 + 30 is 500 again. The guard keeps the variable pad from being
    // moved along.
    movewindow(w.left, w.bottom - height - frame, c.right - c.left, height);
    moving_ = false;
  }
  UpdateValueDisplay();
  releasebuttons();
}

// Mode 0 matches no button, so all of them come up.
void CKeypad::releasebuttons() { SetMeasureButtonState(0); }

void CKeypad::SetMeasureButtonState(int mode) {
  for (CToolTipBitmapButton& b : measure_)
    if (b.exists()) b.setcheck(qb::kUnchecked);
  uint32_t pressed = 0;
  switch (mode) {
    // Two buttons carry mode 2; the one pressed is the one UpdateKeyLabels shows for the current
    // kind.
    case 2: pressed = (kind_ == 1 || kind_ == 2) ? 5775 : 5777; break;
    case 3: pressed = 5776; break;
    case 5: pressed = 7272; break;
    case 7: pressed = 5773; break;
    case 10: pressed = 5774; break;
    default: break;
  }
  for (CToolTipBitmapButton& b : measure_)
    if (b.exists() && b.dlgctrlid() == pressed) b.setcheck(qb::kChecked);
}

// Has to pick the same edit as InsertIntoPadTarget, since the text and caret read from it decide
// what is typed there.
qb::desk::Edit* CKeypad::referenceedit() {
  qb::desk::Edit* entry = prompt_ != nullptr ? prompt_->GetEdit() : target_;
  if (entry != nullptr && !edit_.HasPadFocus()) return entry;
  MAppPads* pads = GetAppPads();
  return pads != nullptr ? pads->GetKeypadEdit() : nullptr;
}

// Handles measuring buttons first: they type nothing but start a measurement on the prompt or,
// without one, on the value owner. The other keys are turned into a text fitted to the active
// entry, or into a removal, and handed to InsertIntoPadTarget. An unknown id changes nothing.
void CKeypad::PressKey(uint32_t id) {
  for (const measurebutton& m : kMeasure) {
    if (m.id != id) continue;
    if (view_ == nullptr) return;
    if (prompt_ != nullptr) {
      if (m.absolute) prompt_->SetAbsoluteMode();
      prompt_->SetMeasureMode(m.mode);
      prompt_->UpdateMeasureCursor();
    } else if (owner_ != nullptr) {
      owner_->StartMeasuring(m.mode);
    } else {
      // With neither prompt nor owner no measurement starts, so the button is not shown as
      // pressed.
      return;
    }
    SetMeasureButtonState(m.mode);
    return;
  }
  qb::desk::Edit* ref = referenceedit();
  const std::string text = live(ref) ? ref->text() : std::string();
  // The index of the character before the caret, or -1 at the start of the text or without a
  // living edit.
  const int caret = live(ref) ? GetCaretCharIndex(ref, nullptr) : -1;
  std::string typed;
  bool removal = false;
  if (const char* d = digitof(id)) {
    typed = PadDigitText(d, text, caret);
  } else if (const char* o = operatorof(id)) {
    typed = o;
  } else if (id == 26077) {
    typed = PadSlashText(text, caret);
  } else if (id == 26088) {
    removal = true;
  } else {
    bool found = false;
    for (const fractionkey& k : kFractions) {
      if (k.id != id) continue;
      found = true;
      if (kind_ == 1 || kind_ == 2) {
        Window* key = getdlgitem(id);
        // The key's present label is typed, so text and label cannot differ; the table's angle
        // serves when the control is missing.
        typed = PadAppendText(key != nullptr ? key->text() : k.angle, text, caret);
      } else {
        typed = PadFractionText(k.n, text, caret);
      }
    }
    if (!found) return;
  }
  InsertIntoPadTarget(prompt_, target_, typed, removal, false);
  UpdateValueDisplay();
}

bool CKeypad::oncommand(uintptr_t wparam, intptr_t lparam) {
  const uint32_t id = qb::loword(wparam);
  if ((id >= 26067 && id <= 26090) || id == 7272 || id == 5773 || id == 5775 || id == 5774 || id == 5777 ||
      id == 5776) {
    if (qb::hiword(wparam) == qb::kNotifyButtonClicked) PressKey(id);
    // Notifications of these controls other than a click are also reported as handled and go no
    // further.
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void CKeypad::onok() {
  // The flag is cleared before the value is accepted, so the bound entry counts as the active one
  // again.
  edit_.SetPadFocus(false);
  if (prompt_ != nullptr) {
    prompt_->Accept();
  } else {
    if (live(target_))
      if (auto* edit = dynamic_cast<CDispKeypadEdit*>(target_)) edit->SetText(target_->text());
    // The owner gets the text of the keypad's own edit, not that of the value edit.
    if (owner_ != nullptr) owner_->AcceptValueText(edit_.text());
  }
  releasebuttons();
  showwindow(qb::kShowHide);
  // The variable pad's oncancel hides it and then calls this keypad's oncancel, which also ends a
  // measurement still running on the prompt. That method does not call back, so the chain stops
  // there.
  if (MAppPads* pads = GetAppPads())
    if (CVarpad* varpad = pads->GetVarpad()) varpad->oncancel();
}

// Hides the keypad alone; the variable pad's oncancel is the one that closes both. A prompt in a
// measuring mode is put back to mode 0.
void CKeypad::oncancel() {
  MAppPads* pads = GetAppPads();
  if (pads != nullptr && pads->GetKeypadEdit() != nullptr) edit_.SetPadFocus(false);
  if (prompt_ != nullptr && prompt_->GetMeasureMode() != 0) prompt_->SetMeasureMode(0);
  releasebuttons();
  showwindow(qb::kShowHide);
}

// Keeps a visible variable pad at the keypad's right side while the user drags it. Moves made by
// the code itself arrive with moving_ set and are ignored.
void CKeypad::moved() {
  if (moving_) return;
  MAppPads* pads = GetAppPads();
  CVarpad* varpad = pads != nullptr ? pads->GetVarpad() : nullptr;
  if (!live(varpad) || !varpad->isvisible()) return;
  const qb::winrect w = windowrect();
  const qb::winrect c = clientrect();
  const qb::winpoint origin = clienttoscreen({0, 0});
  varpad->SetMovingGuard(true);
  // With the client origin at 100, 130, a window of 200 by 400 and a client height of 370, the pad
  // goes to 295, 103: client height minus window height takes off the frame. The guard stops the
  // variable pad from moving the keypad in return.
  varpad->movewindow(origin.x + (w.right - w.left) - 5, origin.y + (c.bottom - c.top) - (w.bottom - w.top) + 3,
                     varpad->clientrect().right, varpad->clientrect().bottom);
  varpad->SetMovingGuard(false);
}

intptr_t CKeypad::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case kMsgPadEditChanged:
    case kMsgPadEditLeft:
      // Both messages come from the keypad's own edit, and the value shown depends on its text.
      if (qb::loword(wparam) == kKeypadEditId) {
        UpdateValueDisplay();
        return 0;
      }
      break;
    case qb::kMsgSysCommand:
      if (wparam == kSysClose) {
        oncancel();
        return 0;
      }
      break;
    case qb::kMsgMove: {
      const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
      moved();
      return r;
    }
    default:
      break;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- lists

std::string CTTipListBox::TipAt(int y) {
  const int count = getcount();
  if (count <= 0 || !tipsenabled_) return std::string();
  QWidget* w = widget();
  int line = -1;
  if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && l->count() > 0) {
    // The line under the point counts from the first line scrolled into
    // view, not from the top of the list.
    const QPoint at = l->viewport()->mapFrom(l, QPoint(0, y));
    // Probed at half the width, so just the height decides which line is hit. Below the last line
    // the last one is taken, above the view the first one visible.
    const QModelIndex index = l->indexAt(QPoint(l->viewport()->width() / 2, at.y()));
    if (index.isValid()) line = index.row();
    else if (at.y() >= 0) line = count - 1;
    else line = l->row(l->itemAt(QPoint(0, 0)));
  }
  if (line < 0) {
    const int height = w != nullptr ? std::max(1, QFontMetrics(w->font()).height()) : 16;
    line = y / height;
  }
  if (line >= count) line = count - 1;
  if (line < 0) line = 0;
  return GetTipText(line);
}

intptr_t CTTipListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgMouseMove && widget() != nullptr) {
    const int x = static_cast<int16_t>(qb::loword(static_cast<uintptr_t>(lparam)));
    const int y = static_cast<int16_t>(qb::hiword(static_cast<uintptr_t>(lparam)));
    // The tip is set on each mouse move, so it changes as the pointer passes from line to line.
    // The coordinates are signed, which lets the test drop positions left of the list.
    if (x >= 0 && x < clientrect().right) widget()->setToolTip(QString::fromStdString(TipAt(y)));
  }
  return qb::desk::ListBox::windowproc(message, wparam, lparam);
}

std::string CVariableListBox::GetTipText(int line) {
  if (tips_.empty() || line < 0 || line >= getcount()) return std::string();
  const std::string text = gettext(line);
  // Tips are looked up by the line's text, not by its number, so they do not depend on the order
  // the control keeps its lines in. Two equal lines share the first one's tip.
  for (const auto& [l, tip] : tips_)
    if (l == text) return tip;
  return std::string();
}

std::string CVariableListBox::NameFromLine(int line) {
  if (line < 0 || line >= getcount()) return std::string();
  const std::string text = gettext(line);
  // Relies on the form Fill writes: "DEPTH  =  24" gives "DEPTH". A line without a blank gives an
  // empty name, which ClickLine ignores.
  const size_t blank = text.find(' ');
  return blank == std::string::npos ? std::string() : text.substr(0, blank);
}

// width grows to the widest line so far in pixels; Fill starts it at 0 and returns it for Refresh
// to size the pad.
void CVariableListBox::addline(const std::string& line, const std::string& tip, int& width) {
  addstring(line);
  tips_.emplace_back(line, tip);
  if (QWidget* w = widget()) width = std::max(width, QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(line)));
}

// Rebuilds the list: first the names from igetkmvarlist that exist in the document, then the
// variables of each menu. Returns the widest line's pixels, 0 for an empty list. Without a
// document it returns before touching the old content.
int CVariableListBox::Fill() {
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : doc_;
  if (doc == nullptr) return 0;
  resetcontent();
  tips_.clear();
  int width = 0;
  char names[32][kParamNameSize] = {};
  // The array has 32 rows, so no more are read whatever count the core reports.
  const int count = std::min(igetkmvarlist(1, names), 32);
  // Tells whether a name belongs to the first group, so the menus below do not list it a second
  // time.
  auto standard = [&](const std::string& name) {
    for (int i = 0; i < count; ++i)
      if (name == names[i]) return true;
    return false;
  };
  for (int i = 0; i < count; ++i) {
    const std::string name = names[i];
    if (name.empty() || icheckvarexists(doc, name.c_str()) == 0) continue;
    std::string value;
    // A name ending in $ holds text; the others are read as numbers and shown in the current
    // units.
    if (name.back() == '$') {
      value = textofvar(doc, name);
    } else {
      float v = 0.0f;
      igetirealvar(doc, name.c_str(), &v);
      value = FormatLengthForUnits(v, -1);
    }
    addline(qb::toutf8(name) + "  =  " + value, std::string(), width);
  }
  const int menus = inumbervqmenus(doc);
  for (int m = 1; m <= menus; ++m) {
    const int radios = inumbervqradiovars(doc, 0, m);
    // A menu with radio variables is listed through them alone, with the number of the current
    // choice as value and the title as tip. The core counts menus and their entries from 1.
    if (radios > 0) {
      for (int i = 1; i <= radios; ++i) {
        zstdradioinfo rec{};
        if (igetvqradiovardata(doc, 0, m, i, &rec) == 0) continue;
        // A name may fill its field with no closing zero, so its length is limited by the field's
        // size.
        const std::string name(rec.name, strnlen(rec.name, sizeof rec.name));
        if (standard(name)) continue;
        addline(qb::toutf8(name) + "  =  " + std::to_string(rec.current),
                qb::toutf8(std::string(rec.title, strnlen(rec.title, sizeof rec.title))), width);
      }
      continue;
    }
    const int n = inumbervqvars(doc, 0, m);
    if (n <= 0) continue;
    std::vector<zstdvarvalue> list(static_cast<size_t>(n));
    // The list has room for n records; a larger count from the core is not followed.
    const int got = std::min(igetvqvarnames(doc, 0, m, n, list.data()), n);
    for (int i = 0; i < got; ++i) {
      const std::string name(list[i].name, strnlen(list[i].name, sizeof list[i].name));
      if (name.empty() || standard(name)) continue;
      const std::string value = igetvqvartype2(doc, name.c_str()) == 3 ? textofvar(doc, name)
                                                                        : FormatLengthForUnits(list[i].value, -1);
      zstdvarinfo info{};
      std::string tip;
      // i counts the array from 0, the core counts variables from 1.
      if (igetvqvardata(doc, 0, m, i + 1, &info) != 0) tip = qb::toutf8(std::string(info.desc, strnlen(info.desc, sizeof info.desc)));
      addline(qb::toutf8(name) + "  =  " + value, tip, width);
    }
  }
  return width;
}

// Asks for a new value for the selected line and stores it in the document. A number is taken as
// an expression; a text is stored as typed unless it begins with an equals sign, which marks an
// expression to evaluate. A failed evaluation leaves the variable and the list as they were.
void CVariableListBox::EditLineValue(qb::desk::Window* owner) {
  const int line = getcursel();
  if (line < 0) return;
  const std::string name = NameFromLine(line);
  CEditVarDlg dialog(name);
  if (dialog.domodal(owner) != qb::kAnswerOk || view_ == nullptr) return;
  zdoc_tag* doc = view_->GetZDoc();
  // The list shows UTF-8, while the core looks names up in its own code page.
  const std::string corename = qb::fromutf8(name);
  const std::string entry = dialog.ValueText();
  const bool text = igetvqvartype2(doc, corename.c_str()) == 3 || (!name.empty() && name.back() == '$');
  int failed = 0;
  if (!text) {
    const float value = view_->EvaluateReal(entry, &failed);
    if (failed != 0) return;
    isetirealvar(doc, corename.c_str(), value);
  } else {
    // An empty entry does not clear a text variable.
    if (entry.empty()) return;
    if (entry[0] == '=') {
      size_t from = 1;
      while (from < entry.size() && entry[from] == ' ') ++from;
      // The sign and the blanks after it are dropped: from an entry of "=  A" just "A" is
      // evaluated.
      const std::string value = view_->EvaluateText(entry.substr(from), &failed);
      if (failed != 0) return;
      isetitextvar(doc, corename.c_str(), qb::fromutf8(value).c_str());
    } else {
      isetitextvar(doc, corename.c_str(), qb::fromutf8(entry).c_str());
    }
  }
  // The lines contain the values, so the list is rebuilt to show the new one.
  Fill();
}

intptr_t CVariableListBox::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return CTTipListBox::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- variable pad

const qb::desk::MessageMap* CVarpad::classmap() {
  static const qb::desk::MessageMap map{qb::desk::Dialog::classmap(), {}};
  return &map;
}

CVarpad::CVarpad() : qb::desk::Dialog(kVarpadTemplate) {}

CVarpad::~CVarpad() { destroywindow(); }

bool CVarpad::oninitdialog() {
  list_.subclassdlgitem(kVarpadList, this);
  return qb::desk::Dialog::oninitdialog();
}

void CVarpad::SetPromptTarget(CCadView* view, MPadPrompt* prompt) {
  // Prompt and edit exclude each other: setting one clears the other, and SetEditTarget does the
  // same the other way round.
  prompt_ = prompt;
  view_ = view;
  target_ = nullptr;
  list_.SetContext(view);
}

void CVarpad::SetEditTarget(CCadView* view, qb::desk::Edit* edit) {
  target_ = edit;
  view_ = view;
  prompt_ = nullptr;
  list_.SetContext(view);
}

void CVarpad::ClearTargets() {
  if (!exists()) return;
  prompt_ = nullptr;
  target_ = nullptr;
  view_ = nullptr;
}

// A null view keeps the present one. With a view the list is filled again; with none at all the
// list is emptied and hidden, and the pad itself appears without taking the activation.
void CVarpad::SetDocument(CCadView* view) {
  if (view != nullptr) {
    view_ = view;
    list_.SetContext(view);
  }
  if (view_ != nullptr) {
    Refresh();
    return;
  }
  list_.resetcontent();
  list_.SetContext(nullptr);
  list_.Fill();
  list_.showwindow(qb::kShowHide);
  showwindow(qb::kShowNoActivate);
}

void CVarpad::Refresh() {
  const int width = list_.Fill();
  if (width <= 0) {
    list_.showwindow(qb::kShowHide);
    return;
  }
  list_.showwindow(qb::kShowNoActivate);
  const qb::winrect r = list_.windowrect();
  const qb::winrect c = list_.clientrect();
  // With the widest line at 240 and a client width of 180, delta is 60, and both list and pad grow
  // by 60. A negative delta narrows them.
  const int32_t delta = width - (c.right - c.left);
  const qb::winpoint tl = screentoclient({r.left, r.top});
  list_.movewindow(tl.x, tl.y, (r.right - r.left) + delta, r.bottom - r.top);
  const qb::winrect w = windowrect();
  const qb::winrect own = clientrect();
  // Without the guard the move message from this resize would shift the keypad as well.
  moving_ = true;
  movewindow(w.left, w.top, own.right + delta, own.bottom);
  moving_ = false;
}

void CVarpad::ClickLine(int line) {
  const std::string name = list_.NameFromLine(line);
  if (name.empty()) return;
  MAppPads* pads = GetAppPads();
  // The caret and text come from the value edit, or from the keypad's edit when there is none, so
  // the name is fitted to its surroundings there.
  qb::desk::Edit* ref = live(target_) ? target_ : (pads != nullptr ? pads->GetKeypadEdit() : nullptr);
  const std::string text = live(ref) ? ref->text() : std::string();
  const int caret = live(ref) ? GetCaretCharIndex(ref, nullptr) : -1;
  InsertIntoPadTarget(prompt_, target_, PadAppendText(name, text, caret), false, false);
  // The name may have gone into either entry, so the displayed value is worked out again.
  if (pads != nullptr)
    if (CKeypad* keypad = pads->GetKeypad()) keypad->UpdateValueDisplay();
}

bool CVarpad::oncommand(uintptr_t wparam, intptr_t lparam) {
  if (qb::loword(wparam) == kVarpadList) {
    // A change of selection types the variable's name, a double click edits its value.
    if (qb::hiword(wparam) == qb::kNotifyListSelChange) ClickLine(list_.getcursel());
    else if (qb::hiword(wparam) == qb::kNotifyListDoubleClick) list_.EditLineValue(this);
    return true;
  }
  return qb::desk::Dialog::oncommand(wparam, lparam);
}

void CVarpad::oncancel() {
  showwindow(qb::kShowHide);
  // Cancelling here closes the keypad too, while cancelling the keypad leaves this pad alone.
  if (MAppPads* pads = GetAppPads())
    if (CKeypad* keypad = pads->GetKeypad()) keypad->oncancel();
}

intptr_t CVarpad::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == qb::kMsgSysCommand && wparam == kSysClose) {
    MAppPads* pads = GetAppPads();
    if (pads != nullptr)
      if (CGuiEditExp* edit = pads->GetKeypadEdit()) edit->SetPadFocus(false);
    oncancel();
    return 0;
  }
  if (message == qb::kMsgClose) {
    // Closing merely hides the window, so the same pad can be shown again with its list.
    oncancel();
    return 0;
  }
  if (message == qb::kMsgMove) {
    const intptr_t r = qb::desk::Dialog::windowproc(message, wparam, lparam);
    MAppPads* pads = GetAppPads();
    CKeypad* keypad = pads != nullptr ? pads->GetKeypad() : nullptr;
    // The counterpart of CKeypad::moved: a visible keypad is kept at this pad's left side, its
    // guard set so that it does not push back.
    if (!moving_ && live(keypad) && keypad->isvisible()) {
      const qb::winrect w = windowrect();
      const qb::winrect c = clientrect();
      const qb::winpoint origin = clienttoscreen({0, 0});
      const qb::winrect k = keypad->windowrect();
      keypad->SetMovingGuard(true);
      keypad->movewindow(origin.x - (k.right - k.left), origin.y + (c.bottom - c.top) - (w.bottom - w.top) + 3,
                         keypad->clientrect().right, keypad->clientrect().bottom);
      keypad->SetMovingGuard(false);
    }
    return r;
  }
  return qb::desk::Dialog::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- variable value dialog

CEditVarDlg::CEditVarDlg(std::string name) : qb::desk::Dialog(kEditVarTemplate), name_(std::move(name)) {}

bool CEditVarDlg::oninitdialog() {
  if (!name_.empty()) {
    setdlgitemtext(kEditVarLabel, name_);
    settext(text() + ": " + name_);
  }
  setdlgitemtext(kEditVarValue, "");
  qb::desk::Dialog::oninitdialog();
  // The focus is placed after the base has set up the dialog, and false tells it, by the usual
  // dialog convention, that the focus is already chosen.
  if (Window* w = getdlgitem(kEditVarValue)) w->setfocus();
  return false;
}

void CEditVarDlg::onok() {
  // Read before the base ends the dialog, because EditLineValue asks for the text after domodal
  // has returned.
  value_ = getdlgitemtext(kEditVarValue);
  qb::desk::Dialog::onok();
}

// ---------------------------------------------------------------- the application's pads

namespace {

class CAppPads;
// Set while a pads object exists, so it can be found without going through the application.
CAppPads* gpads = nullptr;

class CAppPads : public MAppPads {
 public:
  CAppPads() { gpads = this; }
  ~CAppPads() override {
    // Cleared before the pads are destroyed, so messages sent by their closing windows no longer
    // find this object through ExistingAppPads.
    if (gpads == this) gpads = nullptr;
    keypad_.reset();
    varpad_.reset();
  }
  CKeypad* GetKeypad() override {
    if (keypad_ == nullptr) keypad_ = std::make_unique<CKeypad>(nullptr);
    return keypad_.get();
  }
  CVarpad* GetVarpad() override {
    if (varpad_ == nullptr) {
      // Stored before its window is created, so a request for the pad made during creation gets
      // this object and does not start a second one.
      varpad_ = std::make_unique<CVarpad>();
      varpad_->createmodeless(nullptr);
    }
    return varpad_.get();
  }
  // Never creates the keypad. A hidden keypad yields null, so callers then work on the bound entry
  // alone.
  CGuiEditExp* GetKeypadEdit() override {
    if (keypad_ == nullptr || !keypad_->exists()) return nullptr;
    CGuiEditExp& edit = keypad_->KeypadEdit();
    return edit.exists() && edit.isvisible() ? &edit : nullptr;
  }
  void HidePads() override {
    if (varpad_ != nullptr) varpad_->showwindow(qb::kShowHide);
    if (keypad_ != nullptr) keypad_->showwindow(qb::kShowHide);
    // Comes with every hiding, as the prompt or edit may be gone by the time the pads are shown
    // again.
    ResetPads();
  }
  void ShowPadsAtCursor() override {
    CCadView* view = nullptr;
    if (CKMApp* app = GetKMApp())
      if (auto* frame = dynamic_cast<CMainFrame*>(app->mainwindow())) view = frame->GetActiveChildView();
    CKeypad* keypad = GetKeypad();
    CVarpad* varpad = GetVarpad();
    // Placed while the sizes are known and before either pad is shown by this method; FitToKeys
    // later changes the keypad's height but keeps its bottom edge.
    PlacePadsAt(keypad, qb::desk::getcursorpos());
    keypad->showwindow(qb::kShowNoActivate);
    varpad->showwindow(qb::kShowNoActivate);
    // The active view is passed on just when the pad has none; null leaves the view set with the
    // targets in place.
    varpad->SetDocument(varpad->GetView() == nullptr ? view : nullptr);
    keypad->FitToKeys(keypad->GetView() == nullptr ? view : nullptr);
    // Over every other window, but the view keeps the activation.
    if (QWidget* w = keypad->widget(); w != nullptr && w->isWindow()) w->raise();
  }
  void ResetPads() override {
    if (varpad_ != nullptr) varpad_->ClearTargets();
    if (keypad_ != nullptr) keypad_->ClearTargets();
  }
  void RefreshVarpad() override {
    // A hidden pad is skipped; SetDocument fills the list again when it is shown.
    if (varpad_ != nullptr && varpad_->exists() && varpad_->isvisible()) varpad_->Refresh();
  }

 private:
  std::unique_ptr<CKeypad> keypad_;
  std::unique_ptr<CVarpad> varpad_;
};

}  // namespace

// The caller owns the object; deleting it destroys both pads.
MAppPads* CreateAppPads() { return new CAppPads; }

MAppPads* ExistingAppPads() { return gpads; }

// Null without an application, which is why callers test the result before use.
MAppPads* GetAppPads() {
  CCadApp* app = GetCadApp();
  return app != nullptr ? app->GetPads() : nullptr;
}
