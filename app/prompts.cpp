/*
 * Runs the small input prompts of a drag tool, each a label, an edit and sometimes a direction
 * indicator, that show a dragged value and let the user replace it. The edit passes focus changes
 * and keys to its prompt, and the prompt keeps a state: 0 follows the drag, 1 holds typed text, 2
 * to 11 are the steps of reading a value from picked geometry. Typed text and geometry picks both
 * end as an expression string, which is evaluated, scaled by the view's unit factor and handed to
 * SetValue. The prompt tells its tool when input is accepted or the current prompt changes. The
 * shared keypad windows keep a pointer to the prompt they serve, so binding them and letting them
 * go has to stay in step with focus and destruction.
 */
#include "app/prompts.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/msgboxes.h"
#include "core/lang/evaluate.h"
#include "iface/chains.h"
#include "iface/evaluation.h"
#include "iface/geometry.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "ui/common/clickrecording.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"
#include "ui/param/keypad.h"

namespace {

constexpr float kDegree = 0.01745329f;
// A full turn in radians, added to a negative atan2 result to bring it into 0 to 2 pi.
constexpr double kPromptTurn = 6.283185307179586;
constexpr double kPromptHalfTurn = 3.141592653589793;

// Strips leading spaces but no other white space. A text of nothing but spaces gives an empty
// string, since substr accepts a start equal to the size.
std::string trimleft(const std::string& t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

bool endswith(const std::string& t, char c) { return !t.empty() && t.back() == c; }

// The z part of the cross product: positive when b lies counterclockwise of a with y pointing up.
// For a = (1,0) and b = (0,1) it is 1, and swapping them gives -1. The angle builders take their
// turning order and signs from this.
float cross(CCoord a, CCoord b) { return a.x * b.y - a.y * b.x; }
CCoord minus(CCoord a, CCoord b) { return CCoord(a.x - b.x, a.y - b.y); }
float dist(CCoord a, CCoord b) { return std::hypot(a.x - b.x, a.y - b.y); }
CCoord startof(const zgeomline& l) { return CCoord(l.startx, l.starty); }
CCoord endof(const zgeomline& l) { return CCoord(l.endx, l.endy); }

int textwidth(qb::desk::Window* parent, const std::string& text) {
  if (parent == nullptr || parent->widget() == nullptr) return 0;
  return QFontMetrics(parent->widget()->font()).horizontalAdvance(QString::fromUtf8(text.c_str()));
}

// The system's message font; a fixed stand-in before the desktop runs.
qb::dcfont messagefont() {
  qb::dcfont f;
  f.height = -12;
  f.face = "MS Shell Dlg";
  // Without a QApplication there is no widget font to ask for, so the fixed values set above are
  // returned.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return f;
  const QFont q = QApplication::font("QMessageBox");
  // QFontInfo gives the size in pixels even when the font was set in points, where QFont itself
  // would report -1.
  const int pixels = QFontInfo(q).pixelSize();
  // A negative height means character height in the Windows font convention, so the pixel size is
  // stored negated.
  if (pixels > 0) f.height = -pixels;
  f.face = q.family().toStdString();
  f.weight = q.bold() ? 700 : 400;
  f.italic = q.italic();
  return f;
}

// Turns the Windows style description into a Qt font. The sign of the height is dropped, a height
// of 0 keeps Qt's default size, and weights from 700 up count as bold.
QFont qfont(const qb::dcfont& f) {
  QFont q(QString::fromStdString(f.face));
  if (f.height != 0) q.setPixelSize(std::abs(f.height));
  q.setBold(f.weight >= 700);
  q.setItalic(f.italic);
  return q;
}

// A colour word as a style sheet writes it.
QString csscolour(qb::colorref c) {
  // A colorref keeps red in its low byte, the reverse of the order a style sheet wants: 0x00FF8040
  // becomes "#4080FF".
  return QString::asprintf("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The high bit of the key state says the key is down now. The low bits are masked off because they
// carry other information.
bool keydown(uint32_t key) { return (qb::desk::getkeystate(key) & 0x8000) != 0; }

// The tools whose prompts name the Ctrl+click move in their status texts.
bool islinetool(const CDragTool* tool) {
  if (tool == nullptr) return false;
  const int id = tool->GetId();
  return id == 25528 || id == 25529 || id == 25530 || id == 25834;
}

}  // namespace

// Makes the font two units larger whichever way the height is signed: -12 becomes -14 and 12
// becomes 14. A height of 0 means the default size and must stay 0.
qb::dcfont PromptFontFrom(const qb::dcfont& message) {
  qb::dcfont f = message;
  if (f.height > 0)
    f.height += 2;
  else if (f.height < 0)
    f.height -= 2;
  return f;
}

qb::dcfont PromptFont() { return PromptFontFrom(messagefont()); }

// ---------------------------------------------------------------- CPromptEdit

bool CPromptEdit::CreateSimple(const qb::winrect& rect, qb::desk::Window* parent, CPrompt* prompt) {
  // Passes no border style, so clientedge_ ends up false and an expression is shown in colour
  // without a frame.
  return CreateStyled(qb::kStyleChild | qb::kStyleVisible | qb::kEditAutoHScroll, rect, parent, prompt, 1);
}

// Sets the back pointers and the look fields before Create, so that messages arriving while the
// window is being made already find them. A null prompt is accepted: the edit then has id 0 and no
// view.
bool CPromptEdit::CreateStyled(uint32_t style, const qb::winrect& rect, qb::desk::Window* parent, CPrompt* prompt,
                               int option) {
  prompt_ = prompt;
  view_ = prompt != nullptr ? prompt->GetView() : nullptr;
  SetCadView(view_);
  const uint32_t id = prompt != nullptr ? static_cast<uint32_t>(prompt->GetLabelId()) : 0;
  clientedge_ = (style & qb::kStyleBorder) != 0;
  // No look has the number -1, so the next RefreshLook with a widget is sure to apply its sheet.
  look_ = -1;
  if (!Create(style | qb::kStyleChild, rect, parent, id, option, 0, true)) return false;
  RefreshLook();
  // The keypad offers angles and the angle measures for an angle prompt.
  if (prompt != nullptr && !prompt->IsNonAngular()) SetKeypadKind(1);
  return true;
}

// Brings the colours in line with whether the prompt holds an expression: 0 is plain, 1 an
// expression, 2 an expression with a frame. The last look is remembered because setting a style
// sheet makes Qt restyle the widget, and this is called on each display update.
void CPromptEdit::RefreshLook() {
  QWidget* w = widget();
  if (w == nullptr) return;
  const bool expression = prompt_ != nullptr && prompt_->HasExpression();
  const int look = expression ? (clientedge_ ? 2 : 1) : 0;
  if (look == look_) return;
  look_ = look;
  QString sheet;
  if (expression) {
    sheet = QString("QLineEdit { color: %1; background-color: %2; }")
                .arg(csscolour(kExpressionText), csscolour(kExpressionBackground));
    // The frame is one system border wide, inside the window.
    if (clientedge_) sheet += QString(" QLineEdit:!focus { border: 1px solid %1; }").arg(csscolour(kExpressionFrame));
  }
  // For the plain look the sheet is still empty here, and setting it takes the expression colours
  // off again.
  w->setStyleSheet(sheet);
}

bool CPromptEdit::OnKeypadButton() {
  if (prompt_ != nullptr) prompt_->OpenKeypad();
  return true;
}

// The base class handles each message first and its result is what is returned. After that the key
// goes to the prompt and to the current tool, each on its own conditions.
intptr_t CPromptEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const uint32_t key = static_cast<uint32_t>(wparam);
  // The high word of lparam holds the scan code in its low byte, then the extended bit 0x100, and
  // further up the Alt, repeat and release bits. OnKey tells a plain key press from the others by
  // this word.
  const uint32_t flags = static_cast<uint32_t>((static_cast<uintptr_t>(lparam) >> 16) & 0xFFFF);
  const uint32_t repeat = static_cast<uint32_t>(lparam & 0xFFFF);
  // The tool is looked up at the moment of the call, not stored, because the prompt's own handling
  // of the key just before may have changed the current tool.
  auto tooltokey = [&](bool down) {
    CCadView* view = view_;
    CKMView* k = view != nullptr ? view->GetView() : nullptr;
    CTool* tool = k != nullptr && k->GetToolMgr() != nullptr ? k->GetToolMgr()->GetCurrentTool() : nullptr;
    if (tool == nullptr) return;
    if (down)
      tool->OnKeyDown(view, key, repeat, flags);
    else
      tool->OnKeyUp(view, key, repeat, flags);
  };
  switch (message) {
    case qb::kMsgKeyDown: {
      const intptr_t r = CDispKeypadEdit::windowproc(message, wparam, lparam);
      // These keys are not treated as typing on the way down. Tab and Escape reach the prompt on
      // release below, and Enter is caught in pretranslatemessage, so passing them on here as well
      // would act on them twice.
      if (key == qb::kKeyTab || key == qb::kKeyReturn || key == qb::kKeyEscape || key == qb::kKeySpace) return r;
      if (prompt_ != nullptr) prompt_->OnKey(key, repeat, flags);
      tooltokey(true);
      return r;
    }
    case qb::kMsgKeyUp: {
      const intptr_t r = CDispKeypadEdit::windowproc(message, wparam, lparam);
      if (key == qb::kKeyReturn) return r;
      if (key == qb::kKeyTab || key == qb::kKeyEscape || key == qb::kKeyDelete) {
        if (prompt_ != nullptr) prompt_->OnKey(key, repeat, flags);
      } else if (MAppPads* pads = ExistingAppPads()) {
        // Other keys may have changed the text, so it is copied to the keypad's edit to keep the
        // two the same.
        if (CGuiEditExp* e = pads->GetKeypadEdit()) {
          e->settext(text());
          if (pads->GetKeypad() != nullptr) pads->GetKeypad()->UpdateValueDisplay();
        }
      }
      tooltokey(false);
      return r;
    }
    case qb::kMsgSetFocus: {
      const intptr_t r = CDispKeypadEdit::windowproc(message, wparam, lparam);
      // nofocusreaction_ is set while OpenKeypad moves the focus itself. Without the check that
      // move would put the prompt back into state 0.
      if (prompt_ != nullptr && !nofocusreaction_) prompt_->OnEditFocus();
      return r;
    }
    default:
      return CDispKeypadEdit::windowproc(message, wparam, lparam);
  }
}

// While the edit is visible, Enter is consumed before dispatch, so windowproc does not see its key
// down and the prompt accepts once. The tab character is swallowed too, so that Tab moves between
// prompts without ending up in the text.
bool CPromptEdit::pretranslatemessage(qb::winmsg& msg) {
  if (isvisible()) {
    if (msg.message == qb::kMsgKeyDown && msg.wparam == qb::kKeyReturn) {
      if (prompt_ != nullptr) prompt_->OnKey(qb::kKeyReturn, 1, 0);
      return true;
    }
    if (msg.message == qb::kMsgChar && msg.wparam == qb::kKeyTab) return true;
  }
  return CDispKeypadEdit::pretranslatemessage(msg);
}

// The id is stored even when there is no window yet. UpdateDisplay compares it with the direction
// to decide whether the indicator needs a repaint.
void CDirInd::SetBitmapId(int id) {
  bitmap_ = id;
  if (exists()) {
    setimage(static_cast<uint32_t>(id));
    invalidate(true);
  }
}

// ---------------------------------------------------------------- CPrompt

CPrompt::CPrompt() : font_(PromptFontFrom(messagefont())) {}

// The keypad and its edit may still point at this prompt, so those links are cut before the child
// windows go. Otherwise the next key on the pad would reach a destroyed object.
CPrompt::~CPrompt() {
  if (MAppPads* pads = ExistingAppPads()) {
    CKeypad* keypad = pads->GetKeypad();
    if (keypad != nullptr && keypad->GetPrompt() == this) pads->ResetPads();
    if (CGuiEditExp* e = pads->GetKeypadEdit())
      if (e->GetPrompt() == this) e->SetPrompt(nullptr);
  }
  dirind_.destroywindow();
  edit_.destroywindow();
  label_.destroywindow();
}

std::string CPrompt::gettext(uint32_t id) const { return std::string(qb::res::string(id)); }

std::string CPrompt::linetoolstatus(int ordinary, int linetools) {
  return gettext(static_cast<uint32_t>(islinetool(tool_) ? linetools : ordinary));
}

// Lays the prompt out from pos and moves pos.x past it, so that the next prompt can follow. With x
// = 10 and a label 40 wide, the edit spans 58 to 141 and pos.x becomes 167. Without a live parent
// the same sums run with labelwidth_ and no windows are made. On failure pos is left unchanged.
bool CPrompt::Create(qb::winpoint& pos, CDragPromptTool* tool, qb::desk::Window* parent) {
  tool_ = tool;
  view_ = tool != nullptr ? tool->GetCadView() : nullptr;
  int x = pos.x;
  const int y = pos.y;
  const std::string caption = gettext(static_cast<uint32_t>(GetCaptionId())) + ":";
  int w = 0;
  if (parent != nullptr && parent->exists()) {
    w = textwidth(parent, caption);
    QWidget* label = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, caption, parent->widget());
    if (label == nullptr || !label_.attach(label, parent, 0xFFFF)) return false;
    label_.movewindow(x + 4, y + 3, w, 18);
    label_.showwindow(qb::kShowNormal);
  } else {
    w = labelwidth_;
  }
  x += w + 4;
  if (parent != nullptr && parent->exists()) {
    if (!edit_.CreateSimple(qb::winrect{x + 4, y + 3, x + 87, y + 21}, parent, this)) return false;
  }
  x += 87;
  hasdirind_ = GetIndicatorId() != 0;
  if (hasdirind_ && parent != nullptr && parent->exists()) {
    QWidget* b = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleVisible | qb::kButtonOwnerDraw, "1",
                                       parent->widget());
    if (b == nullptr || !dirind_.attach(b, parent, static_cast<uint32_t>(GetIndicatorId()))) return false;
    dirind_.movewindow(x + 4, y + 4, 16, 16);
    dirind_.showwindow(qb::kShowNormal);
    dirind_.SetBitmapId(197);
  }
  // The indicator's room is added even when the prompt has none, so prompts with equal label
  // widths take equal space. CreateEx adds it just for a prompt that has one.
  x += 26;
  pos.x = x;
  return true;
}

// Like Create, but the layout chooses the parts: bit 1 gives the label and the indicator, bit 2
// the edit. A part that is left out takes no width.
bool CPrompt::CreateEx(qb::winpoint& pos, CDragPromptTool* tool, qb::desk::Window* parent,
                       const PromptLayout& layout) {
  tool_ = tool;
  view_ = tool != nullptr ? tool->GetCadView() : nullptr;
  const bool made = parent != nullptr && parent->exists();
  int x = pos.x;
  const int y = pos.y;
  if ((layout.parts & 1) != 0) {
    const std::string caption = gettext(static_cast<uint32_t>(GetCaptionId())) + ":";
    int w = labelwidth_;
    if (made) {
      w = textwidth(parent, caption);
      QWidget* label = qb::desk::makecontrol("STATIC", qb::kStyleChild | qb::kStyleVisible, caption, parent->widget());
      if (label == nullptr || !label_.attach(label, parent, 0xFFFF)) return false;
      label_.movewindow(x + 4, y + 3, w, 18);
    }
    x += w + 4;
  }
  if ((layout.parts & 2) != 0) {
    // Nine characters and the edges. Digits, the most of what the box
    // shows, are wider than the average character; the keypad button
    // takes its square from the right end of the box, not from the text.
    int width = 9 * 7 + 4, height = 16 + 4;
    if (made && parent->widget() != nullptr) {
      const QFontMetrics m(qfont(font_));
      const int character = std::max(m.averageCharWidth(), m.horizontalAdvance(QLatin1Char('0')));
      height = m.height() + m.leading() + 4;
      // Nine characters, 4 for the edges, 4 more, and a square as wide as the box is high for the
      // button. With characters 7 wide and a box height of 20 that is 63 + 4 + 4 + 20 = 91.
      width = 9 * character + 4 + 4 + height;
      if (!edit_.CreateStyled(layout.editstyle | qb::kStyleVisible, qb::winrect{x + 4, y + 3, x + 4 + width, y + 3 + height},
                              parent, this, layout.editoption))
        return false;
    }
    x += width + 4;
  }
  hasdirind_ = (layout.parts & 1) != 0 && GetIndicatorId() != 0;
  if (hasdirind_) {
    if (made) {
      QWidget* b = qb::desk::makecontrol("BUTTON", qb::kStyleChild | qb::kStyleVisible | qb::kButtonOwnerDraw, "1",
                                         parent->widget());
      if (b == nullptr || !dirind_.attach(b, parent, static_cast<uint32_t>(GetIndicatorId()))) return false;
      dirind_.movewindow(x + 4, y + 4, 16, 16);
      dirind_.SetBitmapId(197);
    }
    x += 26;
  }
  pos.x = x;
  if (made && layout.setfont) {
    const QFont f = qfont(font_);
    // The layout may have left parts out, so each is checked for existence before it gets the font
    // the edit was measured with.
    for (qb::desk::Window* part : {static_cast<qb::desk::Window*>(&label_), static_cast<qb::desk::Window*>(&edit_),
                                   static_cast<qb::desk::Window*>(&dirind_)})
      if (part->exists() && part->widget() != nullptr) {
        part->widget()->setFont(f);
        part->widget()->update();
      }
  }
  return true;
}

// Setting the focus may already bring OnEditFocus through the edit's focus message. The direct
// call covers an edit that had the focus before, or that has no window.
void CPrompt::Activate() {
  if (view_ != nullptr && view_->IsInputBlocked()) return;
  if (edit_.exists()) edit_.setfocus();
  OnEditFocus();
}

void CPrompt::OnEditFocus() {
  if (view_ != nullptr && view_->IsInputBlocked()) return;
  // Focus moves made while reacting would come back here.
  if (infocus_) return;
  infocus_ = true;
  // A tool that is refreshing its prompts moves the focus itself. Taking that for the user's
  // choice would change the current prompt and drop the state to 0 in the middle of the refresh.
  // The pads below are bound in either case.
  if (!edit_.NoFocusReaction() && tool_ != nullptr && !tool_->IsRefreshingPrompt()) {
    tool_->ChangeCurrentPrompt(this);
    SetState(0);
  }
  if (MAppPads* pads = ExistingAppPads())
    if (CGuiEditExp* e = pads->GetKeypadEdit()) e->SetPrompt(this);
  if (view_ != nullptr) bindpads();
  infocus_ = false;
}

// Points the keypad and the variable pad at this prompt. Kind 1 is for angle prompts, the same
// kind CreateStyled gives the edit.
void CPrompt::bindpads() {
  MAppPads* pads = ExistingAppPads();
  if (pads == nullptr) return;
  if (CKeypad* k = pads->GetKeypad()) k->SetTargets(view_, this, nullptr, IsNonAngular() ? 0 : 1);
  if (CVarpad* v = pads->GetVarpad()) v->SetPromptTarget(view_, this);
}

void CPrompt::hidepads() {
  if (MAppPads* pads = ExistingAppPads()) pads->HidePads();
}

// Writes the display text into the edit. When current is this prompt it also takes the focus,
// selects the text and binds the pads; with another prompt as current it does not move the focus.
void CPrompt::UpdateDisplay(CPrompt* current) {
  MAppPads* pads = ExistingAppPads();
  CGuiEditExp* padedit = pads != nullptr ? pads->GetKeypadEdit() : nullptr;
  // While the user types in the keypad's own edit, a refresh from the drag would overwrite the
  // input, so nothing is touched.
  if (padedit != nullptr && padedit->HasPadFocus()) return;
  if (!IsEditable()) return;
  edit_.settext(trimleft(display_));
  edit_.RefreshLook();
  // A shown value in the edit with the keys is all selected: the first key
  // typed replaces it rather than adding to it.
  if (current != this && state_ == 0 && qb::desk::getfocus() == edit_.handle()) edit_.setsel(0, -1);
  if (current == this) {
    if (qb::desk::getfocus() != edit_.handle()) edit_.setfocus();
    edit_.setsel(0, -1);
    if (padedit != nullptr) padedit->SetPrompt(this);
    bindpads();
  }
  edit_.updatewindow();
  // Copied after SetPrompt and after the edit has its new text, so the keypad shows the same value
  // for the right prompt.
  if (current == this && padedit != nullptr) padedit->settext(edit_.text());
  // The direction value doubles as the bitmap id. Comparing first avoids a repaint on each mouse
  // move while the direction stays the same.
  if (hasdirind_ && dirind_.GetBitmapId() != direction_) {
    dirind_.SetBitmapId(direction_);
    dirind_.updatewindow();
  }
}

// Each part changes only if its visibility differs from what is asked, so repeated calls are
// harmless.
void CPrompt::Show(int command) {
  const bool show = command != qb::kShowHide;
  auto apply = [&](qb::desk::Window& w) {
    if (w.exists() && w.isvisible() != show) w.showwindow(command);
  };
  apply(label_);
  if (edit_.exists() && edit_.isvisible() != show) edit_.ShowWindow(command);
  if (hasdirind_) apply(dirind_);
}

bool CPrompt::IsVisible() { return edit_.exists() && edit_.isvisible(); }

void CPrompt::Enable(bool enable) {
  if (label_.exists()) label_.enablewindow(enable);
  if (edit_.exists()) edit_.EnableWindow(enable);
}

bool CPrompt::IsEditable() { return edit_.exists() && edit_.isenabled() && edit_.isvisible(); }

namespace {

// One row for each state: the string id of the status text and the snap flags. Row 0 is a filler,
// because state 0 takes its status from GetStatusId and its flags from freesnapflags_.
struct statedesc {
  uint32_t status;
  int snapflags;
};

// States 1 to 11: the status and the snap flags of each.
constexpr statedesc kStates[] = {
    {0, 0},          {21464, 0},      {21475, 0xC000}, {21476, 0x600}, {21477, 0x600}, {21685, 0xA000},
    {21687, 0xA000}, {18453, 0xE000}, {21685, 0xA000}, {21687, 0xA000}, {21476, 0x600}, {18455, 0x600},
};

}  // namespace

// Moves the prompt to a new state. 2 measures a line's length, 3 and 4 pick the two points of a
// distance, 5 and 6 two lines for their angle, 7 to 9 a reference line and two lines, 10 and 11
// the two picks of a point angle. Without a tool nothing changes, not even state_.
void CPrompt::SetState(int state) {
  if (tool_ == nullptr) return;
  tool_->EraseRubberBand();
  state_ = state;
  // The first pick of a geometry source picks items, not points.
  if (state == 2 || state == 5 || state == 7 || state == 10) {
    // The old mode has to be saved before it is replaced, or RestorePickMode would have nothing to
    // go back to. The later steps of a measurement keep the mode set here and must not save again.
    tool_->SavePickMode();
    tool_->SetPickMode(1);
  }
  ShowStatusPrompt();
  UpdateSnapMode();
  edit_.RefreshLook();
  // Replays the mouse position so that the value follows the drag again without waiting for the
  // next move.
  if (state == 0) tool_->RepeatMouseMove();
}

void CPrompt::SetMeasureMode(int mode) {
  if (mode != 0) {
    SetState(mode);
    return;
  }
  // States 0 and 1 have no measurement to cancel, so typed text survives a call with mode 0.
  // Further down, the pick mode is restored before SetState, because that overwrites the state the
  // test depends on.
  if (state_ < 2) return;
  // A source that picks items gives the tool its pick mode back.
  if (tool_ != nullptr && state_ != 3 && state_ != 4) tool_->RestorePickMode();
  SetState(0);
}

void CPrompt::ShowStatusPrompt() {
  // The range check protects the index into kStates, which ends at row 11.
  if (view_ == nullptr || state_ < 0 || state_ > 11) return;
  const uint32_t id = state_ == 0 ? static_cast<uint32_t>(GetStatusId()) : kStates[state_].status;
  view_->SetFrameText(gettext(id), 0);
}

void CPrompt::UpdateSnapMode() {
  if (state_ < 0 || state_ > 11) return;
  if (tool_ != nullptr) tool_->EraseRubberBand();
  SetAppSnapFlags(state_ == 0 ? freesnapflags_ : kStates[state_].snapflags);
}

// Forgets the texts and binds the prompt to another view. The state, the value and the direction
// stay as they are.
void CPrompt::Reset(CCadView* view) {
  view_ = view;
  expression_.clear();
  altexpression_.clear();
  display_.clear();
  alttext_.clear();
  lastexpression_.clear();
  edit_.RefreshLook();
}

// Writes *value on success alone, so a caller's initial value survives a failure. Without a view
// the text is evaluated by EvalReal.
bool CPrompt::evaluate(const std::string& text, float* value) {
  int failed = 0;
  const float v = view_ != nullptr ? view_->EvaluateReal(text, &failed) : EvalReal(text, &failed);
  if (failed != 0) return false;
  *value = v;
  return true;
}

// Asks the core's evaluator directly, which needs both a document and a view; without them it
// fails with an empty error. The text goes in converted from UTF-8 and the message is converted
// back.
bool CPrompt::evaluatecore(const std::string& text, float* value, std::string* error) {
  // The buffer starts zeroed, so an evaluator that writes no message leaves an empty, terminated
  // string.
  std::vector<char> message(kEvalMsgSize + 8, '\0');
  zdoc_tag* doc = view_ != nullptr ? view_->GetZDoc() : nullptr;
  zview_tag* zview = view_ != nullptr ? view_->GetZView() : nullptr;
  if (doc == nullptr || zview == nullptr) {
    if (error != nullptr) error->clear();
    return false;
  }
  const int ok = ievalrealexperr(doc, zview, qb::fromutf8(text).c_str(), value, message.data());
  if (error != nullptr) *error = qb::toutf8(message.data());
  return ok != 0;
}

void CPrompt::status(const std::string& text, int pane) {
  if (view_ != nullptr) view_->SetFrameText(text, pane);
}

float CPrompt::GetUnitFactor() { return view_ != nullptr ? view_->GetUnitScale() : 1.0f; }

// Stores the text with the direction applied, then evaluates it. expression_ is replaced before
// the check, so after a failure it holds the rejected text and the caller has to clear it. With a
// unit factor of 10, "2.5" gives SetValue 25 while the recording notes 2.5.
bool CPrompt::SetValueFromText(CGWnd* window, int direction, const std::string& text) {
  altexpression_.clear();
  expression_ = ApplyDirection(direction, text);
  float v = 0.0f;
  if (!evaluate(expression_, &v)) return false;
  SetValue(window, v * GetUnitFactor());
  // A click recording notes the value typed, as shown.
  if (auto* view = dynamic_cast<CKMView*>(view_)) RecordViewPromptValue(view, GetId(), static_cast<uint32_t>(GetLabelId()), v);
  return true;
}

// Evaluates the stored expression again as it stands, for instance after something it refers to
// has changed. Unlike SetValueFromText it applies no direction and records nothing.
bool CPrompt::ApplyExpression(CGWnd* window) {
  float v = 0.0f;
  if (!evaluate(expression_, &v)) return false;
  SetValue(window, v * GetUnitFactor());
  return true;
}

void CPrompt::SetSnapExpression(const std::string& expression, std::string* status) {
  expression_ = expression;
  lastexpression_ = expression;
  if (status != nullptr) *status = gettext(21462) + expression;
  altexpression_.clear();
  edit_.RefreshLook();
}

void CPrompt::DescribeExpression(std::string* status) {
  if (status != nullptr) *status = gettext(21462) + expression_;
}

std::string CPrompt::EditText() { return edit_.exists() ? edit_.text() : display_; }

void CPrompt::seteditfocusselected() {
  if (!edit_.exists()) return;
  edit_.setfocus();
  edit_.setsel(0, 999);
}

// The typed text is put in by plain replacement, not by a format call, so a percent sign in it
// cannot be taken for a format. A message without "%s" is shown as it is.
void CPrompt::reportfailure(const std::string& text) {
  std::string message = gettext(19381);
  const size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, text);
  status(message, 1);
  ShowMessageBox(message, gettext(21466), qb::kBoxOk | qb::kBoxIconError,
                 view_ != nullptr ? view_->GetHwnd() : qb::kNoWindow);
}

// Finishes a pick that settled the value and returns 1. Rejected typing and the geometry steps
// return 0 instead, as the prompt still needs input or acceptance.
int CPrompt::endpick(const std::string& text) {
  status(text, 1);
  edit_.RefreshLook();
  if (HasExpression()) hidepads();
  return 1;
}

int CPrompt::typedpick(CGWnd* window, bool focusonfailure) {
  expression_ = EditText();
  std::string st;
  // The argument is expression_ itself, passed by reference. SetValueFromText assigns that member,
  // so it must not read its text parameter afterwards.
  if (SetValueFromText(window, direction_, expression_)) {
    SetSnapExpression(expression_, &st);
    if (CKMView* k = view_ != nullptr ? view_->GetView() : nullptr)
      k->TraceTypedValue(GetLabelId(), GetCaptionId(), value_ / GetUnitFactor());
  } else {
    float v = 0.0f;
    // The core knows a few forms the view's evaluation does not.
    if (!evaluatecore(expression_, &v, nullptr)) {
      reportfailure(EditText());
      expression_.clear();
      edit_.RefreshLook();
      if (focusonfailure) seteditfocusselected();
      return 0;
    }
  }
  return endpick(st);
}

// Sends a pick where the state says: state 0 takes the dragged point, state 1 the typed text, and
// 2 to 11 the next step of a geometry measurement.
int CPrompt::OnPick(CGWnd* window, CCoord world) {
  (void)world;
  if (state_ == 0) {
    std::string st;
    // A missing tool counts as kind 7, which keeps it out of the branch that dereferences tool_.
    const int kind = tool_ != nullptr ? tool_->GetSnapKind() : 7;
    if (kind == 5 || kind == 6)
      BuildPickExpression(tool_->GetBasePointText(), tool_->PointText(), &st);
    else
      DescribeExpression(&st);
    return endpick(st);
  }
  if (state_ == 1) return typedpick(window, true);
  if (state_ >= 2 && state_ <= 11) return ongeometrypick();
  return endpick(std::string());
}

void CPrompt::OnKey(uint32_t key, uint32_t repeat, uint32_t flags) {
  (void)repeat;
  if (view_ != nullptr && view_->IsInputBlocked()) return;
  // Cleared on each key, so that a Ctrl+Enter from earlier cannot affect a later plain Enter.
  if (tool_ != nullptr) tool_->SetCtrlEnter(false);
  switch (key) {
    case qb::kKeyTab:
    case qb::kKeyLeft:
    case qb::kKeyRight: {
      hidepads();
      if (tool_ == nullptr) return;
      // Tab and Right go forward, Shift+Tab and Left go back.
      const bool forward = (key == qb::kKeyTab && !keydown(qb::kKeyShift)) || key == qb::kKeyRight;
      if (forward)
        tool_->OnNextPrompt(this);
      else
        tool_->OnPreviousPrompt(this);
      return;
    }
    case qb::kKeyReturn:
      if (tool_ != nullptr && keydown(qb::kKeyControl)) tool_->SetCtrlEnter(true);
      // Enter in the middle of a geometry pick ends it: the text in the edit counts as typed, so
      // acceptance does not run into the next pick step.
      if (state_ > 1) SetState(1);
      if (tool_ != nullptr) tool_->AcceptPromptInput(this, 0);
      return;
    case qb::kKeyShift:
    case qb::kKeyControl:
      return;
    case qb::kKeyEscape: {
      hidepads();
      // The first Escape gives up the typing or measurement, and one pressed in state 0 goes on to
      // the tool.
      if (state_ != 0) {
        // The typing goes; the edit shows the dragged value again.
        SetState(0);
        return;
      }
      // Nothing typed: the tool's own Esc. It may make the tool anew, this
      // prompt with it, so the key reaches the view once this message is
      // done with.
      CKMView* k = view_ != nullptr ? view_->GetView() : nullptr;
      // The key is passed on just when it was pressed in this edit. If the focus is elsewhere,
      // posting it would cancel the tool for a key not meant for it.
      if (k == nullptr || tool_ == nullptr || !edit_.exists() || qb::desk::getfocus() != edit_.handle()) return;
      k->setfocus();
      k->postmessage(qb::kMsgKeyDown, qb::kKeyEscape, 1);
      return;
    }
    case qb::kKeySpace:
      OpenKeypad();
      return;
    case qb::kKeyDelete:
      return;
    // A plain press carries a scan code and perhaps the extended bit, at most 0x1FF or 511. Alt
    // adds 0x2000, a repeat 0x4000 and a release 0x8000, so each of those is 8192 or more and
    // falls above the limit of 3000.
    default:
      // Alt, auto-repeat and releases do not fix the value.
      if (flags < 3000) SetState(1);
      return;
  }
}

void CPrompt::LoadOverUnderText() { overundertext_ = view_ != nullptr ? view_->GetText(22048) : std::string(); }

void CPrompt::UpdateIndicator() {
  if (!hasdirind_) return;
  dirind_.SetBitmapId(direction_);
  if (dirind_.exists()) dirind_.updatewindow();
}

std::string CPrompt::GetLabelText() { return gettext(static_cast<uint32_t>(GetLabelId())); }

// Does what Enter does in OnKey without the Ctrl handling: the shown text is fixed as typed and
// the tool is asked to take it.
void CPrompt::Accept() {
  SetState(1);
  if (tool_ != nullptr) tool_->AcceptPromptInput(this, 0);
}

// Opens the pads for this prompt with the edit's current text in them. The pads are bound before
// they are shown, so they appear with the right target and kind.
void CPrompt::OpenKeypad() {
  if (view_ != nullptr && view_->IsInputBlocked()) return;
  MAppPads* pads = GetAppPads();
  if (pads != nullptr) {
    bindpads();
    pads->ShowPadsAtCursor();
  }
  CGuiEditExp* padedit = pads != nullptr ? pads->GetKeypadEdit() : nullptr;
  if (padedit != nullptr) padedit->settext(std::string());
  // Making this the current prompt can move the focus, and the normal reaction would change
  // prompts again and return to state 0. The flag must be cleared on the way out, or the edit
  // would stay deaf to real focus changes.
  edit_.SetNoFocusReaction(true);
  if (tool_ != nullptr) tool_->SetCurrentPrompt(this);
  if (padedit != nullptr) {
    padedit->settext(EditText());
    if (pads->GetKeypad() != nullptr) pads->GetKeypad()->UpdateValueDisplay();
  }
  // Fixes the value as typed, so that moving the mouse towards the pad does not change it.
  SetState(1);
  if (edit_.exists()) edit_.setsel(0, static_cast<int>(display_.size()));
  edit_.SetNoFocusReaction(false);
}

namespace {

// An edit with its keypad button inside lives in the button's window: that
// window is what sits in the prompt's parent.
qb::desk::Window& outerwindow(qb::desk::Window& w) {
  qb::desk::Window* p = w.parent();
  if (p != nullptr && dynamic_cast<CButtonWnd*>(p) != nullptr) return *p;
  return w;
}

}  // namespace

// The smallest rectangle around the existing parts, in the parent's client coordinates. A label
// from 14 to 54 and an edit from 58 to 141 give 14 to 141. With no windows it is all zeros.
qb::winrect CPrompt::GetRect() {
  qb::winrect r{0, 0, 0, 0};
  bool any = false;
  auto add = [&](qb::desk::Window& inner) {
    if (!inner.exists()) return;
    // The window that sits in the parent is measured. For an edit inside a button window the
    // edit's own parent would be that button, and its coordinates would not match those of the
    // label.
    qb::desk::Window& w = outerwindow(inner);
    qb::desk::Window* p = w.parent();
    const qb::winrect s = w.windowrect();
    qb::winpoint a{s.left, s.top}, b{s.right, s.bottom};
    if (p != nullptr) a = p->screentoclient(a), b = p->screentoclient(b);
    if (!any) {
      r = qb::winrect{a.x, a.y, b.x, b.y};
      any = true;
    } else {
      r.left = std::min(r.left, a.x), r.top = std::min(r.top, a.y);
      r.right = std::max(r.right, b.x), r.bottom = std::max(r.bottom, b.y);
    }
  };
  add(label_);
  add(edit_);
  if (hasdirind_) add(dirind_);
  return r;
}

// Puts the top left corner of GetRect at the point and shifts each part by the same amount, which
// keeps sizes and gaps. From a corner at (14, 3) to (100, 50) each part moves by 86 and 47.
void CPrompt::MoveTo(qb::winpoint point) {
  const qb::winrect r = GetRect();
  const int dx = point.x - r.left, dy = point.y - r.top;
  auto move = [&](qb::desk::Window& inner) {
    if (!inner.exists()) return;
    qb::desk::Window& w = outerwindow(inner);
    qb::desk::Window* p = w.parent();
    const qb::winrect s = w.windowrect();
    qb::winpoint a{s.left, s.top};
    if (p != nullptr) a = p->screentoclient(a);
    w.movewindow(a.x + dx, a.y + dy, s.right - s.left, s.bottom - s.top);
    w.invalidate(true);
  };
  move(label_);
  move(edit_);
  if (hasdirind_) move(dirind_);
}

// ---------------------------------------------------------------- geometry picks

void CPrompt::BuildLineLengthExpression(const std::string& item, bool nearstart, std::string* status,
                                        std::string* expression) {
  (void)nearstart;
  *expression = "len(" + item + ")";
  *status = gettext(21473);
}

void CPrompt::BuildDistanceExpression(const std::string& text1, const std::string& text2, std::string* status,
                                      std::string* expression) {
  *expression = "distance(" + text1 + "," + text2 + ")";
  *status = gettext(21474);
}

void CPrompt::BuildPointAngleExpression(const std::string& text1, const std::string& text2, std::string* status,
                                        std::string* expression) {
  *expression = "angle(" + text1 + "," + text2 + ")";
  *status = gettext(21483);
}

// Gives the picked line and a point on it that stands for the pick. Kind 1 takes the projection of
// the snap point; the others use RightAngleCorner with the line's own direction for kind 0, or
// else the picked direction. Without a tool both outputs are left as they were.
void CPrompt::ProjectOnLine(zgeomline* line, CCoord* point) {
  if (tool_ == nullptr) return;
  const int kind = tool_->GetSnapKind();
  const CCoord snap = tool_->GetSnapPoint();
  *line = tool_->GetPickedGeometry();
  if (kind == 1) {
    zcoord_tag nearest{snap.x, snap.y};
    float position = 0.0f, distance = 0.0f;
    iprojpoint(zcoord_tag{snap.x, snap.y}, *line, &nearest, &position, &distance);
    *point = CCoord(nearest.x, nearest.y);
    return;
  }
  double angle = 0.0;
  if (kind == 0) {
    angle = std::atan2(line->endy - line->starty, line->endx - line->startx);
  } else {
    const CCoord d = tool_->GetPickedDirection();
    angle = std::atan2(d.y, d.x);
  }
  // atan2 returns -pi to pi. Straight down comes out as -1.5708 and becomes 4.7124.
  if (angle < 0.0) angle += kPromptTurn;
  *point = RightAngleCorner(snap, startof(*line), static_cast<float>(angle));
}

// Two straight lines that cross once, put in turning order as seen from the crossing (the picks
// p1, p2 say which side), with "+180" where the second runs against the first.
namespace {
bool OrderCrossingLines(CCoord p1, CCoord p2, const std::string& text1, const std::string& text2,
                        const zgeomline& line1, const zgeomline& line2, std::string* ta, std::string* tb,
                        std::string* suffix) {
  zcoord_tag c1{}, c2{}, c3{}, c4{};
  const int count = iintersectlines(line1, line2, &c1, &c2, &c3, &c4);
  // Parallel lines have no crossing and curves may have several, and a radius above 0 marks a
  // curve. For these no angle can be formed and the outputs stay unset.
  if (count != 1 || line1.radius > 0.0f || line2.radius > 0.0f) return false;
  const CCoord cross_at(c1.x, c1.y);
  // With the crossing at (0,0), p1 = (0,1) and p2 = (1,0) the product is -1, so the lines are
  // swapped and the turn from a to b is counterclockwise.
  const bool swap = cross(minus(p1, cross_at), minus(p2, cross_at)) < 0.0f;
  const zgeomline& a = swap ? line2 : line1;
  const zgeomline& b = swap ? line1 : line2;
  *ta = swap ? text2 : text1;
  *tb = swap ? text1 : text2;
  *suffix = cross(minus(endof(a), startof(a)), minus(endof(b), startof(b))) < 0.0f ? "+180" : "";
  return true;
}
}  // namespace

// Writes the angle from the first to the second ordered line as an expression on the lines, so it
// can be evaluated again later. On failure the status says so and the expression is not touched.
bool CPrompt::BuildLinesAngleExpression(CCoord p1, CCoord p2, const std::string& text1, const std::string& text2,
                                        const zgeomline& line1, const zgeomline& line2, std::string* status,
                                        std::string* expression) {
  std::string ta, tb, suffix;
  if (!OrderCrossingLines(p1, p2, text1, text2, line1, line2, &ta, &tb, &suffix)) {
    *status = gettext(22073);
    return false;
  }
  std::string e = "(at(" + tb + ")-at(" + ta + "))" + suffix;
  float v = 0.0f;
  // If at gives 0 for the first line and 270 for the second, and they need "+180", the sum is 450,
  // so "-360" is added and the result is 90.
  if (evaluate(e, &v) && v > 360.0f) e += "-360";
  // A text that ends in "+180" or "-360" is put in brackets, so that it stays one term when
  // something is written around it.
  if (!endswith(e, ')')) e = "(" + e + ")";
  *expression = e;
  *status = gettext(21816);
  return true;
}

// Builds a direction as the reference line's direction, plus or minus the angle between the two
// other lines. The end of the reference nearer to its pick decides which way along it counts, and
// the side on which the anchor lies decides the sign.
bool CPrompt::BuildReferenceAngleExpression(CCoord anchor, CCoord refpoint, CCoord p1, CCoord p2,
                                            const std::string& reftext, const std::string& text1,
                                            const std::string& text2, const zgeomline& refline,
                                            const zgeomline& line1, const zgeomline& line2, std::string* status,
                                            std::string* expression) {
  std::string ta, tb, suffix;
  if (!OrderCrossingLines(p1, p2, text1, text2, line1, line2, &ta, &tb, &suffix)) {
    *status = gettext(22073);
    return false;
  }
  zcoord_tag foot{anchor.x, anchor.y};
  float position = 0.0f, distance = 0.0f;
  iprojpoint(zcoord_tag{anchor.x, anchor.y}, refline, &foot, &position, &distance);
  const CCoord p(foot.x, foot.y);
  // Farther from the end means nearer to the start. On a line from (0,0) to (10,0), a pick at
  // (2,0) is 8 from the end and 2 from the start, so the start is used and "180+" turns the
  // direction round.
  const bool atstart = dist(refpoint, endof(refline)) > dist(refpoint, startof(refline));
  const CCoord e = atstart ? startof(refline) : endof(refline);
  // Continuing with that line and an anchor at (2,1), the foot is (2,0) and the product of (0,1)
  // and (-2,0) is 2, which gives "-". An anchor exactly on the line gives 0 and so "+".
  const float s = cross(minus(anchor, p), minus(e, p));
  std::string term = atstart ? "180+at(" + reftext + ")" : "fin(" + reftext + ")";
  term += s > 0.0f ? "-" : "+";
  std::string x = "(" + term + "(at(" + tb + ")-at(" + ta + ")" + suffix + "))";
  float v = 0.0f;
  // Shifts the result by one turn at most, and leaves 0 and 360 as they are. If the text cannot be
  // evaluated, it stays without a correction.
  if (evaluate(x, &v)) {
    if (v > 360.0f)
      x += "-360";
    else if (v < 0.0f)
      x += "+360";
  }
  if (!endswith(x, ')')) x = "(" + x + ")";
  *expression = x;
  *status = gettext(21816);
  return true;
}

// Ends a measurement by putting its expression into the edit as if typed. No value is computed
// here: that happens when the text is accepted and OnPick runs in state 1.
void CPrompt::completegeometry(const std::string& text, const std::string& expression) {
  if (view_ != nullptr) view_->RefreshSnap();
  status(text, 1);
  // As if typed: the keypad bound to this prompt puts the expression in
  // place of the text of both edits (and lets its measure button up).
  MAppPads* pads = ExistingAppPads();
  CKeypad* keypad = pads != nullptr ? pads->GetKeypad() : nullptr;
  if (keypad != nullptr && keypad->GetPrompt() == this) {
    keypad->InsertText(expression, true);
  } else {
    if (edit_.exists()) edit_.settext(expression);
    if (pads != nullptr)
      if (CGuiEditExp* e = pads->GetKeypadEdit()) e->settext(expression);
  }
  display_ = expression;
  if (tool_ != nullptr) {
    // The pick mode goes back to what it was before the measurement, and the pick record is
    // dropped so that the picked items do not count for the next pick.
    tool_->RestorePickMode();
    tool_->ClearPickRecord();
  }
  SetState(1);
}

// Performs one step of a measurement. The early steps store what was picked and move to the next
// state; the last one builds the expression and completes it. It returns 0 throughout, since the
// result still has to be accepted.
int CPrompt::ongeometrypick() {
  if (tool_ == nullptr) return 0;
  const std::string item = tool_->PointText();
  std::string st, expression;
  // Gives up a measurement and returns to following the drag. The reason goes to pane 1, while
  // SetState writes the ordinary prompt to pane 0, so both can be read.
  auto failed = [&]() {
    tool_->RestorePickMode();
    state_ = 0;
    SetState(0);
    status(st, 1);
    if (view_ != nullptr) view_->RefreshSnap();
  };
  switch (state_) {
    case 2:
      if (tool_->HasPickedItem()) {
        const zgeomline& g = tool_->GetPickedGeometry();
        const CCoord w = tool_->WorldPoint();
        // True when the pick is closer to the start of the line than to its end; a tie counts as
        // the end.
        const bool nearstart = dist(w, endof(g)) > dist(w, startof(g));
        BuildLineLengthExpression(item, nearstart, &st, &expression);
      }
      completegeometry(st, expression);
      return 0;
    case 3:
      SetState(4);
      picktext1_ = item;
      return 0;
    case 4:
      BuildDistanceExpression(picktext1_, item, &st, &expression);
      completegeometry(st, expression);
      return 0;
    case 5:
      SetState(6);
      // For the line angles the first line's text is kept in picktext2_, while its geometry goes
      // into line1_ and pickpoint1_. States 6 and 9 read them back in that pairing.
      picktext2_ = item;
      ProjectOnLine(&line1_, &pickpoint1_);
      return 0;
    case 6: {
      zgeomline line2{};
      CCoord p2;
      ProjectOnLine(&line2, &p2);
      if (!BuildLinesAngleExpression(pickpoint1_, p2, picktext2_, item, line1_, line2, &st, &expression)) {
        failed();
        return 0;
      }
      completegeometry(st, expression);
      return 0;
    }
    case 7:
      SetState(8);
      reftext_ = item;
      ProjectOnLine(&refline_, &refpoint_);
      // The anchor is the snap point itself and refpoint_ its counterpart on the reference line.
      // Both are needed, because the side of the line cannot be told from a point on it.
      anchorpoint_ = tool_->GetSnapPoint();
      return 0;
    case 8:
      SetState(9);
      picktext2_ = item;
      ProjectOnLine(&line1_, &pickpoint1_);
      return 0;
    case 9: {
      zgeomline line2{};
      CCoord p2;
      ProjectOnLine(&line2, &p2);
      if (!BuildReferenceAngleExpression(anchorpoint_, refpoint_, pickpoint1_, p2, reftext_, picktext2_, item,
                                         refline_, line1_, line2, &st, &expression)) {
        failed();
        return 0;
      }
      completegeometry(st, expression);
      return 0;
    }
    case 10:
      SetState(11);
      picktext1_ = item;
      return 0;
    case 11:
      BuildPointAngleExpression(picktext1_, item, &st, &expression);
      completegeometry(st, expression);
      return 0;
    default:
      return 0;
  }
}
