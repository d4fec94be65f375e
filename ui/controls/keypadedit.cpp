/*
 * Joins an edit to the small buttons that serve it and turns their clicks into keypad, drop-down
 * or direction actions. The edit owns its button window as a member, and that window keeps a plain
 * pointer back to the edit, so a click travels from the button to the window's command handler and
 * on to the edit's virtual handlers. The two windows are either siblings in the dialog or, in
 * keypad mode 0, nested with the edit inside the button window. Positions are worked out from the
 * edit's rectangle, so the edit must exist before a button is attached.
 */
#include "ui/controls/keypadedit.h"

#include <QWidget>

#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/application.h"
#include "platform/qt/docview.h"
#include "platform/qt/menus.h"
#include "ui/param/modalkeypad.h"

namespace {

using qb::desk::Window;

constexpr uint32_t kKeypadUp = 371, kKeypadDown = 372;
constexpr uint32_t kDirection0Up = 389, kDirection0Down = 390;
constexpr uint32_t kDirection1Up = 391, kDirection1Down = 392;
constexpr uint32_t kDropUp = 27109, kDropDown = 27110;
// The first two are string resource ids; the last is a menu command, looked up so that its
// shortcut can be added to the tip.
constexpr uint32_t kDirectionTip = 22244, kKeypadTip = 26124, kShowKeypadCommand = 26061;

// The rectangle of a child in its parent's client area.
qb::winrect placeof(const Window& w) {
  const qb::winrect r = w.windowrect();
  Window* p = w.parent();
  if (p == nullptr) return r;
  // The corner is converted and the size carried over. With the parent's client origin at 100,50
  // on the screen, {110, 60, 190, 80} becomes {10, 10, 90, 30}.
  const qb::winpoint tl = p->screentoclient({r.left, r.top});
  return {tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
}

bool makebutton(qb::desk::Button& b, Window* parent, uint32_t id, const qb::winrect& r, uint32_t style) {
  QWidget* w = qb::desk::makecontrol("BUTTON", style, "", parent->widget());
  // The widget has to be attached to its wrapper before notifications are connected and the button
  // is placed, as those steps go through the wrapper.
  if (w == nullptr || !b.attach(w, parent, id)) return false;
  qb::desk::connectnotifications(&b, "BUTTON", style);
  b.movewindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  b.showwindow(qb::kShowNormal);
  return true;
}

// The shortcut part of a menu command's text (after its tab), searched
// through the main frame's menu; empty when there is none.
std::string shortcutof(uint32_t command) {
  qb::desk::Application* app = qb::desk::currentapp();
  // A main window that is not a frame gives null here and so an empty shortcut.
  auto* frame = app != nullptr ? dynamic_cast<qb::desk::FrameWindow*>(app->mainwindow()) : nullptr;
  if (frame == nullptr || frame->menumodel() == nullptr) return std::string();
  const qb::menuitem* item = qb::desk::findmenuitem(frame->menumodel()->items, command);
  if (item == nullptr) return std::string();
  const size_t tab = item->text.find('\t');
  // A text of "Keypad\tCtrl+K" gives "Ctrl+K"; one without a tab gives an empty string.
  return tab == std::string::npos ? std::string() : item->text.substr(tab + 1);
}

}  // namespace

// ---------------------------------------------------------------- button

bool CToolTipBitmapButton::LoadBitmaps(uint32_t up, uint32_t down, uint32_t focus, uint32_t disabled) {
  // The ids are kept even when there is no window yet, though the call then returns false.
  // Otherwise the result tells whether the up image has any data; the other three ids are not
  // checked.
  up_ = up, down_ = down, focus_ = focus, disabled_ = disabled;
  if (!exists()) return false;
  setimage(up);
  return qb::res::image(up).size() != 0;
}

void CToolTipBitmapButton::SetToolTipText(const std::string& text, bool keeppushed) {
  tip_ = text;
  keeppushed_ = keeppushed;
  if (QWidget* w = widget()) w->setToolTip(QString::fromStdString(text));
}

void CToolTipBitmapButton::RemoveToolTip() {
  tip_.clear();
  if (QWidget* w = widget()) w->setToolTip(QString());
}

// ---------------------------------------------------------------- button window

const qb::desk::MessageMap* CButtonWnd::classmap() {
  static const qb::desk::MessageMap map{Window::classmap(), {}};
  return &map;
}

bool CButtonWnd::makewindow(Window* parent, uint32_t id) {
  // AddDropButton comes through here after Create as well and then reuses the window; the parent
  // and id passed that time have no effect.
  if (exists()) return true;
  qb::desk::createparams p;
  p.text = "CONTROL";
  p.style = qb::kStyleChild | qb::kStyleVisible;
  // A placeholder size: the callers move the window once they have measured the edit.
  p.rect = {0, 0, 1, 1};
  p.parent = parent;
  p.id = id;
  return create(p);
}

bool CButtonWnd::Create(Window* parent, uint32_t id, CDispKeypadEdit* edit, bool hastoggle, bool assibling) {
  if (parent == nullptr || edit == nullptr || !edit->exists()) return false;
  edit_ = edit;
  hastoggle_ = hastoggle ? 1 : 0;
  assibling_ = assibling;
  uint32_t own = id;
  if (assibling) {
    // A sibling needs an id of its own beside the edit's, so the first free one from here is
    // taken: with 2783 and 2784 in use it gets 2785. A window built around the edit keeps the id
    // passed in.
    own = kFirstButtonWindowId;
    while (parent->getdlgitem(own) != nullptr) ++own;
  }
  if (!makewindow(parent, own)) return false;
  const qb::winrect r = placeof(*edit);
  const int32_t h = r.bottom - r.top;
  const int32_t width = r.right - r.left;
  // For an edit 100 wide and 20 high the button is {0, 0, 20, 22} in a sibling window and {80, 0,
  // 100, 22} in one around the edit. The window itself is made only h high below, so the two extra
  // rows fall outside it.
  const qb::winrect button = assibling ? qb::winrect{0, 0, h, h + 2} : qb::winrect{width - h, 0, width, h + 2};
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonOwnerDraw;
  if (!makebutton(keypad_, this, hastoggle ? kDirectionButtonId : kKeypadButtonId, button, style)) return false;
  if (hastoggle) {
    // The state has to agree with the direction 0 images loaded next.
    state_ = 0;
    keypad_.LoadBitmaps(kDirection0Up, kDirection0Down, 0, 0);
  } else {
    keypad_.LoadBitmaps(kKeypadUp, kKeypadDown, 0, 0);
  }
  std::string tip(qb::res::string(hastoggle ? kDirectionTip : kKeypadTip));
  if (!hastoggle && !assibling) {
    const std::string keys = shortcutof(kShowKeypadCommand);
    if (!keys.empty()) tip += " (" + keys + ")";
  }
  keypad_.RemoveToolTip();
  keypad_.SetToolTipText(tip, false);
  if (assibling) {
    // The edit gives up its right end to the button window.
    edit->movewindow(r.left, r.top, width - h, h);
    movewindow(r.right - h, r.top, h, h);
  } else {
    movewindow(r.left, r.top, width, h);
    // From here on the edit's coordinates are relative to this window, which is why it moves to
    // 0,0. The rectangle r was measured against the old parent, so it must be taken before this
    // step.
    edit->setparent(this);
    edit->movewindow(0, 0, width - h, h);
  }
  showwindow(qb::kShowNormal);
  enablewindow(true);
  return true;
}

bool CButtonWnd::AddDropButton(Window* parent, uint32_t id, CDispKeypadEdit* edit) {
  if (parent == nullptr || edit == nullptr || !edit->exists()) return false;
  edit_ = edit;
  if (!makewindow(parent, id)) return false;
  // Relative to the edit's current parent, which is this window in the nested layout and the
  // dialog otherwise.
  const qb::winrect e = placeof(*edit);
  const int32_t h = e.bottom - e.top;
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonBitmap | qb::kButtonOwnerDraw;
  if (!makebutton(drop_, this, kDropButtonId, {0, 0, h, h}, style)) return false;
  drop_.setimage(kDropUp);
  const int32_t b = h;
  // The row reads: edit, drop arrow, keypad button.
  edit->movewindow(e.left, e.top, (e.right - e.left) - b, h);
  const qb::winrect me = placeof(*this);
  const bool hadkeypad = keypad_.exists();
  if (hadkeypad && !assibling_) {
    // The edit lives inside this window: the arrow takes the room the edit
    // gave up, and the row keeps the place the template gave it.
    drop_.movewindow(e.right - b, 0, b, h);
    showwindow(qb::kShowNormal);
    enablewindow(true);
    return true;
  }
  // A sibling window grows to the left and keeps its right edge: with the edit at 0 to 80 and the
  // window at 80 to 100, the edit shrinks to 60 and the window covers 60 to 100. Without a keypad
  // button the window is just the arrow, at the edit's old right end.
  const int32_t width = hadkeypad ? (me.right - me.left) + b : b;
  const int32_t right = hadkeypad ? me.right : e.right;
  movewindow(right - width, hadkeypad ? me.top : e.top, width, hadkeypad ? me.bottom - me.top : h);
  if (hadkeypad) {
    const qb::winrect k = placeof(keypad_);
    // The arrow sits at 0 in this window, so the keypad button shifts right by the arrow's width.
    keypad_.movewindow(k.left + b, k.top, k.right - k.left, k.bottom - k.top);
  }
  showwindow(qb::kShowNormal);
  enablewindow(true);
  return true;
}

void CButtonWnd::PressDropButton() {
  droppushed_ = true;
  if (drop_.exists()) drop_.setimage(kDropDown);
}

void CButtonWnd::ReleaseDropButton() {
  droppushed_ = false;
  if (drop_.exists()) drop_.setimage(kDropUp);
}

int CButtonWnd::GetDropButtonWidth() const {
  // Zero without a drop button, so the width can be used in layout sums without a check.
  if (!drop_.exists()) return 0;
  const qb::winrect r = drop_.windowrect();
  return r.right - r.left;
}

void CButtonWnd::SetToggleState(int state) {
  state_ = state;
  // Any state other than 0 shows the direction 1 images, while GetToggleState returns the number
  // exactly as it was passed.
  if (state == 0) keypad_.LoadBitmaps(kDirection0Up, kDirection0Down, 0, 0);
  else keypad_.LoadBitmaps(kDirection1Up, kDirection1Down, 0, 0);
}

void CButtonWnd::flip() {
  if (!hastoggle_) return;
  keypad_.showwindow(qb::kShowHide);
  // Nothing is sent to the edit or the dialog from here; the new direction has to be read with
  // GetToggleState.
  SetToggleState(state_ == 0 ? 1 : 0);
  keypad_.showwindow(qb::kShowNormal);
}

bool CButtonWnd::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low word is the control id. The notification code in the high word is not looked at, so
  // any command from one of these ids counts as a click.
  switch (qb::loword(wparam)) {
    case kKeypadButtonId:
      if (edit_ != nullptr) edit_->OnKeypadButton();
      return true;
    case kDropButtonId:
      if (edit_ != nullptr) edit_->OnDropButton();
      return true;
    case kDirectionButtonId:
      flip();
      return true;
    default:
      return Window::oncommand(wparam, lparam);
  }
}

intptr_t CButtonWnd::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Standing in the dialog for the edit it holds, the window answers for
  // the edit's text.
  if (!assibling_) {
    switch (message) {
      case qb::kMsgSetText:
        if (edit_ == nullptr) return 0;
        // A null text pointer empties the edit.
        edit_->settext(lparam != 0 ? reinterpret_cast<const char*>(lparam) : "");
        return 1;
      case qb::kMsgGetText:
        // wparam is the size of the caller's buffer; with no room nothing is copied and the length
        // reported is 0.
        if (edit_ == nullptr || wparam == 0) return 0;
        return edit_->sendmessage(qb::kMsgGetText, wparam, lparam);
      case qb::kMsgGetTextLength:
        return edit_ != nullptr ? edit_->sendmessage(qb::kMsgGetTextLength) : 0;
      case qb::kMsgSetFocus:
        // Hands the focus on, so that tabbing to this window in the dialog lands in the edit.
        if (edit_ != nullptr) edit_->setfocus();
        return 0;
      default:
        break;
    }
  }
  return Window::windowproc(message, wparam, lparam);
}

// ---------------------------------------------------------------- edit

CDispKeypadEdit::~CDispKeypadEdit() {
  if (buttons_.exists()) buttons_.destroywindow();
}

bool CDispKeypadEdit::Create(uint32_t style, const qb::winrect& rect, Window* parent, uint32_t id, int keypadmode,
                             int kind, bool withbutton) {
  if (parent == nullptr) return false;
  QWidget* w = qb::desk::makecontrol("EDIT", style, "", parent->widget());
  if (w == nullptr || !attach(w, parent, id)) return false;
  qb::desk::connectnotifications(this, "EDIT", style);
  movewindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (style & qb::kStyleVisible) showwindow(qb::kShowNormal);
  // A text edit gets no button even when withbutton is set. An integer edit can still have the
  // keypad button, and kind 3 turns that button into the direction toggle.
  if (kind == 4) {
    textmode_ = 1;
  } else {
    if (kind == 9) integermode_ = 1;
    if (withbutton) AttachKeypadButton(parent, keypadmode, kind == 3);
  }
  keypadmode_ = keypadmode;
  return true;
}

bool CDispKeypadEdit::AttachKeypadButton(Window* parent, int keypadmode, bool hastoggle) {
  if (!exists()) return false;
  // The mode given here settles only the layout, 0 for nested and anything else for sibling. The
  // keypadmode_ member, which OpenKeypad and ShowWindow go by, is not set here: Create does that,
  // or SetKeypadModeValue.
  return buttons_.Create(parent, dlgctrlid(), this, hastoggle, keypadmode != 0);
}

bool CDispKeypadEdit::AttachDropButton(Window* parent) {
  if (!exists()) return false;
  return buttons_.AddDropButton(parent, dlgctrlid(), this);
}

bool CDispKeypadEdit::OnDropButton() {
  if (!buttons_.exists()) return false;
  OnDropDown();
  return true;
}

bool CDispKeypadEdit::HasToggle() const { return buttons_.HasToggle(); }
void CDispKeypadEdit::SetToggleState(int state) { buttons_.SetToggleState(state); }
int CDispKeypadEdit::GetToggleState() const { return buttons_.GetToggleState(); }

bool CDispKeypadEdit::EnableWindow(bool enable) {
  const bool was = enablewindow(enable);
  if (buttons_.exists()) buttons_.enablewindow(enable);
  return was;
}

void CDispKeypadEdit::ShowWindow(int command) {
  if (!buttons_.exists()) {
    showwindow(command);
    return;
  }
  buttons_.showwindow(command);
  // In keypad mode 0 the edit is the button window's child and follows it.
  if (keypadmode_ == 1) showwindow(command);
}

CButtonWnd* CDispKeypadEdit::GetButtonWnd() { return buttons_.exists() ? &buttons_ : nullptr; }

// A nested edit has the button window as its parent, so the dialog is found one level further up.
// For siblings both branches give the same window.
Window* CDispKeypadEdit::GetNotifyParent() { return buttons_.exists() ? buttons_.parent() : parent(); }

bool CDispKeypadEdit::OpenKeypad() {
  if (!buttons_.exists()) return false;
  if (keypadmode_ == 0) {
    ShowPads();
    return true;
  }
  // Kept for the comparison below: closing the keypad with OK but an unchanged text neither marks
  // the edit modified nor notifies the parent.
  const std::string before = text();
  CModalKeypadDlg keypad(view_, condition_, before, keypadkind_, nullptr);
  // The document is a fallback for dialogs without a view; when there is a view, the keypad gets
  // that alone.
  if (view_ == nullptr && coredoc_ != nullptr) keypad.SetDocument(coredoc_);
  if (keypad.DoModal() == qb::kAnswerOk && keypad.ResultText() != before) {
    SetText(keypad.ResultText());
    modified_ = true;
    setfocus();
    // Sent after the text and the modified flag are set, so a handler that reads the edit back
    // finds the new value.
    if (Window* p = GetNotifyParent()) p->sendmessage(WM_KEYPAD_TEXTCHANGED, dlgctrlid(), 0);
  }
  return true;
}
