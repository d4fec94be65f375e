/*
 * Draws a line from the core's current point by holding up to four values, an angle, a length and
 * an x and a y offset, each given by a click or by typing. A click runs PickAt, EndPick and
 * BuildCommand, and typed text runs TakeValue and BuildCommand; either way values_ gains a number
 * for the band and a text for the command. While BuildLineText returns no text the tool moves to
 * another prompt, and once a command has run Restart begins the next line. Between clicks
 * ComputeEnd bends the band to the held values and refreshes the open ones. CTxLineAO adds two
 * floating boxes for angle and length beside the band and draws the guide lines and the arc around
 * it.
 */
#include "tools/linetool.h"
#include "ui/common/util/planegeom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/mainframe.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "iface/chains.h"
#include "iface/draftaids.h"
#include "iface/drags.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/messages.h"
#include "tools/dimdraw.h"
#include "ui/common/util/formatting.h"

#include <QFontMetrics>
#include <QWidget>

namespace {

// The automatic alignment lines go; the caller draws nothing of them.
void DropAutoAlignments(zview_tag* view) {
  // The core hands back the removed lines as a list that now belongs to this function, so it is
  // released here; a null result means there were none.
  zitem* gone = iDeleteAutoHorizVert(view);
  if (gone != nullptr) idelitemlist(&gone);
}

}  // namespace

namespace {

constexpr double kPiD = 3.14159265358979323846;
// Serves both as a distance in world units, below which two points count as one, and as a limit on
// a sine or cosine. In the second use it takes a direction within about 0.29 degrees of an axis as
// lying on it.
constexpr float kTol = 0.005f;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Whole turns are added or taken off in double precision and the result is narrowed to float at
// the end. Minus a quarter turn (-1.571) becomes 4.712, so later comparisons with pi can tell the
// upper half plane from the lower.
float normangle(double a) {
  while (a < 0.0) a += 2.0 * kPiD;
  while (a >= 2.0 * kPiD) a -= 2.0 * kPiD;
  return static_cast<float>(a);
}

// Two equal points give 0, the same as a direction along +X, so callers that must tell these apart
// check the distance first.
float direction(CCoord a, CCoord b) { return normangle(std::atan2(b.y - a.y, b.x - a.x)); }

float distance(CCoord a, CCoord b) { return Distance2D(a, b); }

// The high bit of the state word says the key is down now; the other bits are masked away because
// they do not mean that.
bool keydown(uint32_t key) { return (qb::desk::getkeystate(key) & 0x8000) != 0; }

}  // namespace

// ---------------------------------------------------------------- the text

std::string BuildLineText(const LineCommandInput& in, bool* offsetfirst) {
  // A value counts as given when its text is not empty; the numbers behind the texts play no part
  // here. If more than two are given, the order of the tests below decides: angle with length
  // comes first, then angle with x, then angle with y.
  const bool a = !in.angle.empty(), l = !in.length.empty(), x = !in.x.empty(), y = !in.y.empty();
  const int n = a + l + x + y;
  std::string m = "by";
  if (n == 0) return std::string();
  const bool snapped = in.snapkind == 5 || in.snapkind == 6;
  // Only a call with exactly one value writes offsetfirst, and a call with two reads it. The
  // caller therefore has to keep the flag between the two calls, as CLineTool does in
  // offsetlockedfirst_.
  if (n == 1) {
    *offsetfirst = x || y;
    // A first click on a snapped point is enough for a whole line, which goes straight to that
    // point. Shift holds the value alone instead, and so does a click that belongs to the
    // over/under or two-point length input.
    if (snapped && !in.overunder && !in.twopointlength) {
      if (in.shift) return std::string();
      return "to " + in.point;
    }
  }
  // The word chosen here turns the offset into an ordinate. Angle 30 and then a typed x of 5 gives
  // "at 30 byx 5", while angle 30 and then a snapped point P gives "at 30 tox xord(P)". If the
  // offset was held first, its text stays relative and "by" is kept.
  if (n == 2 && !*offsetfirst && snapped) m = "to";
  if (a) {
    if (l) return "at " + in.angle + " len " + in.length;
    if (x) return "at " + in.angle + " " + m + "x " + in.x;
    if (y) return "at " + in.angle + " " + m + "y " + in.y;
    return std::string();
  }
  const std::string s = "(#x,#y)";
  // A length and an x offset leave two possible ends, one above and one below the start, and the
  // last argument picks one by the band's direction. Length 10 and x 6 with the band upwards gives
  // "to lenxord(10, xord((#x,#y))+6, (#x,#y), 1)"; a band angle above pi ends it with 2.
  if (l && x) {
    return "to lenxord(" + in.length + ", xord(" + s + ")+" + in.x + ", " + s +
           (in.bandangle > static_cast<float>(kPiD) ? ", 2)" : ", 1)");
  }
  // Here the two possible ends lie right and left of the start, so the split is at the vertical: a
  // band angle above 90 and up to 270 degrees chooses 2, the rest choose 1.
  if (l && y) {
    // The band's direction is a float: exactly a right angle is the float's.
    const bool second =
        in.bandangle > static_cast<float>(kPiD / 2.0) && in.bandangle <= static_cast<float>(3.0 * kPiD / 2.0);
    return "to lenyord(" + in.length + ", yord(" + s + ")+" + in.y + ", " + s + (second ? ", 2)" : ", 1)");
  }
  if (x && y) return "by " + in.x + " " + in.y;
  return std::string();
}

// ---------------------------------------------------------------- the tool

int LineDragAssistMode(const bool locked[4], int current, float angle) {
  // The result is a pair of bits for SetAlignMode. With nothing held it is 0. An offset prompt
  // gets its own single bit, and a length along a held direction on an axis gets the bit of the
  // offset that still varies: a horizontal line is treated like the x prompt, a vertical one like
  // the y prompt.
  constexpr int kFirst = 512, kSecond = 1024;
  if (!locked[0] && !locked[1] && !locked[2] && !locked[3]) return 0;
  if (current == CLineTool::kY) return kFirst;
  if (current == CLineTool::kX) return kSecond;
  if (locked[CLineTool::kAngle] && current == CLineTool::kLength) {
    if (std::fabs(std::sin(angle)) < 0.005f) return kSecond;
    if (std::fabs(std::cos(angle)) < 0.005f) return kFirst;
  }
  return current == CLineTool::kAngle ? 0 : kFirst | kSecond;
}

CLineTool::CLineTool(int id, int level) : CDragPromptTool(id), level_(level) {
  AddPrompt(&angleprompt_);
  AddPrompt(&lengthprompt_);
  AddPrompt(&xprompt_);
  AddPrompt(&yprompt_);
}

// The prompt numbers also index values_, the status texts and the lock array, so a change in their
// order has to be carried through all of these.
CPrompt* CLineTool::PromptAt(int prompt) {
  switch (prompt) {
    case kAngle: return &angleprompt_;
    case kLength: return &lengthprompt_;
    case kX: return &xprompt_;
    case kY: return &yprompt_;
    default: return nullptr;
  }
}

// The inverse of PromptAt. A prompt that is not one of the four gives -1, which the callers test
// before they index values_.
int CLineTool::ValueOf(const CPrompt* prompt) const {
  if (prompt == &angleprompt_) return kAngle;
  if (prompt == &lengthprompt_) return kLength;
  if (prompt == &xprompt_) return kX;
  if (prompt == &yprompt_) return kY;
  return -1;
}

// The prompt passed in does not matter: the choice rests on valueat_ and on whether the angle is
// held.
CPrompt* CLineTool::GetPromptAfterPick(CPrompt* prompt) {
  (void)prompt;
  return PromptAt(PromptAfterPick());
}

// Any link from the view to the dialog bar may be absent, and a bar whose window does not exist
// counts as absent too, so callers get either a usable window or null.
qb::desk::Window* FramePromptBar(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  qb::desk::Window* bar = frame != nullptr ? frame->GetDialogBar() : nullptr;
  return bar != nullptr && bar->exists() ? bar : nullptr;
}

// Prompts whose edit exists are skipped, so a second Start reuses them. New ones begin hidden, and
// ShowPrompts brings them up once there is a start point. One failed creation ends the loop and
// makes Start fail.
bool CLineTool::CreatePrompts() {
  qb::desk::Window* bar = FramePromptBar(GetCadView());
  qb::winpoint pos{0, 0};
  for (int k = kAngle; k < kPrompts; ++k) {
    CPrompt* p = PromptAt(k);
    if (p->Edit().exists()) continue;
    if (!p->Create(pos, this, bar)) return false;
    p->Show(qb::kShowHide);
  }
  return true;
}

// Differs from the base in the parent: only x and y go on the frame's bar. Angle and length get
// none, since this tool shows those two in its floating boxes.
bool CTxLineAO::CreatePrompts() {
  qb::desk::Window* bar = FramePromptBar(GetCadView());
  qb::winpoint pos{0, 0};
  for (int k = kAngle; k < kPrompts; ++k) {
    CPrompt* p = PromptAt(k);
    if (p->Edit().exists()) continue;
    const bool onbar = k == kX || k == kY;
    if (!p->Create(pos, this, onbar ? bar : nullptr)) return false;
    p->Show(qb::kShowHide);
  }
  return true;
}

void CLineTool::ResetPrompts() {
  CCadView* view = GetCadView();
  // Read before the loop and written back after it, so that whatever the prompts' resets and state
  // changes do to the flags is undone.
  const int flags = GetAppSnapFlags();
  for (int k = kAngle; k < kPrompts; ++k) {
    CPrompt* p = PromptAt(k);
    p->Reset(view);
    // Back from typing; the snap settings stay the user's.
    if (p->State() != 0) p->SetState(0);
  }
  SetAppSnapFlags(flags);
  basepointtext_ = "(#x,#y)";
}

void CLineTool::ShowPromptValues() {
  for (int k = kAngle; k < kPrompts; ++k) {
    CPrompt* p = PromptAt(k);
    // A prompt being typed into is left alone, whether the keys go to its own edit (state 1) or
    // are gathered in typing_; otherwise the next mouse move would overwrite the half-typed text.
    if (!p->Edit().exists() || p->State() == 1 || (k == valueat_ && !typing_.empty())) continue;
    // A held value shows its text as it was given, such as an expression, and not the number the
    // band has. The text is set only when it differs, which spares the edit a rewrite on each
    // move.
    if (IsLocked(k)) {
      if (p->Edit().text() != values_[k].text) p->Edit().settext(values_[k].text);
      continue;
    }
    p->SetValue(window_, values_[k].value);
    p->UpdateDisplay(nullptr);
  }
}

void CLineTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  // A request to show is honoured only with a start point and a view that accepts input; in other
  // cases the same call hides the prompts. Callers may thus ask freely, as Suspend does when it
  // ends.
  const bool shown = show && HasStartPoint() && (view == nullptr || !view->IsInputBlocked());
  for (int k = kAngle; k < kPrompts; ++k) PromptAt(k)->Show(shown ? qb::kShowNormal : qb::kShowHide);
}

void CLineTool::Stop() {
  ShowPrompts(false);
  CDragPromptTool::Stop();
}

void CLineTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  ShowPrompts(!on);
}

// Finding the length along a held horizontal or vertical direction keeps snapping on whatever the
// setting says; the other cases follow the setting.
bool CLineTool::IsSnapOn() {
  if (IsLocked(kAngle) && valueat_ == kLength) {
    const float a = values_[kAngle].value;
    if (std::fabs(std::sin(a)) < kTol || std::fabs(std::cos(a)) < kTol) return true;
  }
  return CDragTool::IsSnapOn();
}

void CLineTool::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  (void)mouseflags;
  const int k = ValueOf(prompt);
  if (k < 0) return;
  // Enter with Ctrl: the prompt noted it for the tool.
  const bool ctrl = ctrlenter_;
  ctrlenter_ = false;
  // The text is copied before the state and the current prompt change, so neither step can alter
  // what is entered. SetCurrentPrompt must still come before EnterValue, because the value is
  // stored under valueat_.
  const std::string typed = prompt->EditText();
  const int flags = GetAppSnapFlags();
  if (prompt->State() != 0) prompt->SetState(0);
  SetAppSnapFlags(flags);
  if (valueat_ != k) SetCurrentPrompt(k);
  EnterValue(typed, ctrl);
}

void CLineTool::ChangeCurrentPrompt(CPrompt* prompt) {
  const int k = ValueOf(prompt);
  // The test against valueat_ matters: SetCurrentPrompt clears typing_, so selecting the same
  // prompt again would throw away keys already typed.
  if (k >= 0 && k != valueat_) SetCurrentPrompt(k);
}

// True means the caller may move on, either because there was nothing to take or because the value
// was accepted. False means the text did not evaluate, and the next and previous handlers then
// stay where they are.
bool CLineTool::TakeBarValue(CPrompt* prompt) {
  const int k = ValueOf(prompt);
  if (k < 0 || prompt->State() != 1) return true;
  const int flags = GetAppSnapFlags();
  prompt->SetState(0);
  SetAppSnapFlags(flags);
  // The call is qualified so that the override in CTxLineAO, which resets its box and may move the
  // focus, does not run in the middle of taking the value.
  if (valueat_ != k) CLineTool::SetCurrentPrompt(k);
  return TakeValue(prompt->EditText());
}

void CLineTool::OnNextPrompt(CPrompt* prompt) {
  const int k = ValueOf(prompt);
  if (!TakeBarValue(prompt)) return;
  // The step starts from the prompt the key came from, and falls back on the current value when
  // that prompt is not one of the four.
  SetCurrentPrompt(NextPrompt(k >= 0 ? k : valueat_));
  if (CPrompt* p = PromptAt(valueat_); p != nullptr && p->IsEditable()) p->Edit().setfocus();
}

void CLineTool::OnPreviousPrompt(CPrompt* prompt) {
  const int k = ValueOf(prompt);
  if (!TakeBarValue(prompt)) return;
  SetCurrentPrompt(PreviousPrompt(k >= 0 ? k : valueat_));
  if (CPrompt* p = PromptAt(valueat_); p != nullptr && p->IsEditable()) p->Edit().setfocus();
}

void CLineTool::SetCurrentPrompt(CPrompt* prompt) {
  const int k = ValueOf(prompt);
  if (k >= 0) SetCurrentPrompt(k);
}

int CLineTool::DragAssistMode() const {
  const bool locked[kPrompts] = {IsLocked(kAngle), IsLocked(kLength), IsLocked(kX), IsLocked(kY)};
  return LineDragAssistMode(locked, valueat_, values_[kAngle].value);
}

void CLineTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  // The mode depends on what is held and which prompt is current, both of which may have changed
  // since the last move, so it is set before the base class handles this one.
  SetAlignMode(DragAssistMode());
  CDragTool::OnMouseMove(view, flags, x, y);
}

bool CLineTool::Start(CCadView* view) {
  // The view has to be attached first, since CreatePrompts looks up the frame's bar through it.
  Attach(view);
  if (!CreatePrompts()) return false;
  return CDragTool::Start(view);
}

// Without a view or a current point the old start_ stays in place but hasstart_ is false, so
// start_ may be used only after that flag has been checked.
bool CLineTool::ReadStartPoint() {
  CCadView* view = GetCadView();
  const zview_tag* core = view != nullptr ? view->GetZView() : nullptr;
  hasstart_ = core != nullptr && core->curpointset != 0;
  if (hasstart_) start_ = CCoord(core->lastpoint.x, core->lastpoint.y);
  return hasstart_;
}

bool CLineTool::ResetsPromptsOnRestart() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return true;
  const int kinds[] = {0};
  return k->EnsureLayerKind(kinds, 1, 22133, 18507);
}

// There are two ways through. A reset clears the held values, reads the new start point and begins
// again at the angle; otherwise the values stay and only the pick mode of the offsets goes back to
// 1.
void CLineTool::Restart() {
  CCadView* view = GetCadView();
  const bool reset = ResetsPromptsOnRestart();
  candidatecount_ = 0;
  if (reset) {
    for (PromptState& p : values_) p = PromptState();
    typing_.clear();
    valueat_ = kAngle;
    // Without a current point in the core the first click gives it.
    if (!ReadStartPoint()) SetWaitingForStart(true);
    end_ = start_;
    ResetPrompts();
  } else {
    values_[kX].pickmode = values_[kY].pickmode = 1;
  }
  CDragTool::Restart();
  // Set after the base Restart so that the base's current prompt agrees with valueat_ whatever
  // that call selected.
  if (reset) CDragPromptTool::current_ = PromptAt(valueat_);
  if (view != nullptr) view->GetViewSelection()->Clear(true);
  if (!reset) return;
  ShowPrompts(!IsSuspended());
  ShowPromptValues();
}

void CConLineAO::Restart() {
  CLineTool::Restart();
  // Has to follow the base Restart, which sets other modes. Mode 2 makes a snapped point P give
  // the x text "xord(P)-xord((#x,#y))", an offset from the start, in place of the plain ordinate
  // "xord(P)".
  values_[kX].pickmode = values_[kY].pickmode = 2;
}

void CLineTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // A blocked view gets an empty text, and a tool without a start point asks for that first. Only
  // after both tests does valueat_ choose from the tables, which are in prompt order.
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  if (IsWaitingForStart() || !hasstart_) return view->SetFrameText(res(59394), 0);
  const bool own = GetId() == 25528;
  static const uint32_t kOwn[] = {24882, 24849, 24880, 24881};
  static const uint32_t kPlain[] = {21492, 21493, 21494, 21495};
  std::string text = res(own ? kOwn[valueat_] : kPlain[valueat_]);
  if (!typing_.empty()) text += ": " + typing_;
  view->SetFrameText(text, 0);
}

void CLineTool::SetCurrentPrompt(int prompt) {
  if (prompt < 0 || prompt >= kPrompts) return;
  // The old band is erased before the current value changes, and typing_ is emptied after it. A
  // caller that wants to keep what was typed must pass it to TakeValue first, as the Tab handling
  // does.
  EraseRubberBand();
  valueat_ = prompt;
  CDragPromptTool::current_ = PromptAt(prompt);
  typing_.clear();
  ShowStatusPrompt();
}

// Without a held angle the prompts follow in order and wrap from y to angle. With one, the offset
// along which the line runs further is asked: 30 degrees (sine 0.5, cosine 0.87) leads to x, 60
// degrees to y. That offset fixes the end better and is not close to zero.
int CLineTool::PromptAfterPick() const {
  if (!IsLocked(kAngle)) return (valueat_ + 1) % kPrompts;
  const float a = values_[kAngle].value;
  return std::fabs(std::sin(a)) > std::fabs(std::cos(a)) ? kY : kX;
}

void CLineTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  const bool picked = PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  pickstatus_ = status;
  // The item under the cursor is looked up as well as the snapped point, because BuildCommand may
  // end the line on a line that was clicked away from any snap point.
  pickmade_ = PickItem(v, window_, world, pickmode_, &pick_);
  const CCoord at = picked && (snapkind_ == 5 || snapkind_ == 6) ? snappoint_ : world;
  // The first click of a fresh design only moves the current point. Restart then reads it back
  // from the core as the start, and the click is not used for any of the four values.
  if (IsWaitingForStart() || !hasstart_) {
    // The core's current point moves there, and the line starts from it.
    MoveToMousePoint(x, y);
    Restart();
    return;
  }
  // Both modifier bits are compared, so Ctrl alone asks for a move; Ctrl together with Shift does
  // not.
  moverequest_ = (flags & (qb::kModShift | qb::kModControl)) == qb::kModControl;
  PickStep(at);
}

// Tries to give an offset from the alignment guide the cursor lies on, and changes nothing but the
// pick mode, text and value of that one prompt. It declines when the offset is already held, when
// a point was snapped, or when the flag bit for that axis is set.
bool CLineTool::AlignOffset(int prompt, bool checkangle) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZView() == nullptr || (prompt != kX && prompt != kY)) return false;
  if (IsLocked(prompt) || snapkind_ == 5 || snapkind_ == 6) return false;
  const bool vertical = prompt == kY;
  if ((GetAlignFlags() & (vertical ? 0x400 : 0x200)) != 0) return false;
  // A locked direction along the other axis never meets the guide.
  if (checkangle && IsLocked(kAngle)) {
    const float a = values_[kAngle].value;
    if (std::fabs(vertical ? std::sin(a) : std::cos(a)) < kTol) return false;
  }
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  const bool found = vertical ? igetVertAlign(view->GetZView(), &value, aid.get(), expression.data())
                              : igetHorizAlign(view->GetZView(), &value, aid.get(), expression.data());
  clearmsg();
  if (!found || expression[0] == '\0') return false;
  PromptState& p = values_[prompt];
  // With the angle held the mode is left as it is, so the text can be the guide's plain ordinate,
  // which fits the "tox" and "toy" commands. Without it the offset has to stand alone, so the
  // start's ordinate is subtracted.
  if (!IsLocked(kAngle)) p.pickmode = 2;
  const std::string ord = vertical ? "yord(" : "xord(";
  // The guide is a construction line through its point; the core gives
  // the ordinate of the point, not of the line, so the point is taken.
  const std::string guide = AlignmentPointText(qb::toutf8(expression.data()));
  p.text = ord + guide + ")";
  if (p.pickmode == 2) p.text += "-" + ord + "(#x,#y))";
  // The number is the offset from the start whichever form the text has: a guide at x 12 and a
  // start at x 5 give 7, though the text may read "xord(...)" alone.
  p.value = vertical ? value - start_.y : value - start_.x;
  return true;
}

bool CLineTool::AlignToGuides() {
  if (valueat_ != kAngle || window_ == nullptr || !HasStartPoint() || !AngleEditShown())
    return CDragPromptTool::AlignToGuides();
  return SnapToGuides(window_->WorldToDevice(pickcursor_), start_, false);
}

bool CLineTool::EndPick(CCoord at) {
  // An offset taken from the guide the cursor lies on.
  const bool aligned = (valueat_ == kX || valueat_ == kY) && AlignOffset(valueat_, true);
  // With a second value held, the guide is treated as a snapped point. BuildLineText then uses the
  // "to" wording, which the plain ordinate in the text calls for.
  if (aligned && (IsLocked(kAngle) || IsLocked(valueat_ == kX ? kY : kX))) snapkind_ = 6;
  if (!aligned && !TakePick(at)) return false;
  // The band was held by an automatic alignment: the offsets still open
  // take it too.
  if (alignfound_ && snapkind_ != 5 && snapkind_ != 6) {
    if (!IsLocked(kX) && AlignOffset(kX, false)) {
      // The flag is cleared because the offset just taken was not the first value given, and with
      // it set BuildLineText would choose the relative wording.
      offsetlockedfirst_ = false;
      snapkind_ = 6;
    }
    if (!IsLocked(kY) && snapkind_ != 5 && AlignOffset(kY, false)) {
      offsetlockedfirst_ = false;
      snapkind_ = 6;
    }
  }
  return true;
}

// Turns the picked point into the current value. The number stays in world units (radians for the
// angle) for the band, while the text goes into the command in degrees or divided by the view's
// unit scale: an x distance of 6 at scale 2 is written as 3.
bool CLineTool::TakePick(CCoord at) {
  CCadView* view = GetCadView();
  PromptState& p = values_[valueat_];
  const float unit = view != nullptr ? view->GetUnitScale() : 1.0f;
  const bool snapped = snapkind_ == 5 || snapkind_ == 6;
  switch (valueat_) {
    case kAngle: {
      // A click on the start point has no direction, so it is refused and the prompt stays
      // current.
      if (distance(start_, at) < kTol) return false;
      p.value = direction(start_, at);
      p.text = ValueText(p.value * 180.0 / kPiD);
      // A direction offered with Shift goes by its own expression.
      if (shift_ && candidatetaken_ && !candidatetext_.empty()) {
        p.value = direction(start_, end_);
        p.text = candidatetext_;
      }
      break;
    }
    case kLength:
      p.value = distance(start_, at);
      p.text = ValueText(p.value / unit);
      break;
    case kX:
    case kY: {
      const bool isx = valueat_ == kX;
      p.value = isx ? at.x - start_.x : at.y - start_.y;
      // A snapped point goes into the text by its expression and not as a number, so the command
      // refers to the point itself.
      if (snapped && !pointtext_.empty()) {
        const std::string ord = isx ? "xord(" : "yord(";
        p.text = ord + pointtext_ + ")";
        if (p.pickmode == 2) p.text += "-" + ord + "(#x,#y))";
      } else {
        p.text = ValueText(p.value / unit);
      }
      break;
    }
    default: return false;
  }
  return true;
}

void CLineTool::PickStep(CCoord at) {
  CCadView* view = GetCadView();
  if (window_ == nullptr && view != nullptr) SetWindow(view);
  // The automatic alignment lines are dropped only after EndPick, on success and on failure alike,
  // because AlignOffset inside it still asks the core about the alignment.
  if (!EndPick(at)) {
    if (view != nullptr) DropAutoAlignments(view->GetZView());
    return;
  }
  if (view != nullptr) DropAutoAlignments(view->GetZView());
  // False here usually means that one value is not enough yet; what was taken stays in values_ and
  // the next prompt is offered.
  if (BuildCommand()) {
    Restart();
    return;
  }
  SetCurrentPrompt(PromptAfterPick());
}

// The text is evaluated before anything is stored, so an empty or faulty entry leaves the earlier
// value, the band and the current prompt as they were and only shows a message.
bool CLineTool::TakeValue(const std::string& text) {
  CCadView* view = GetCadView();
  if (view == nullptr || !HasStartPoint()) return false;
  if (text.empty()) {
    view->SetFrameText(res(21466), 0);
    return false;
  }
  const std::string typed = valueat_ == kAngle ? TypedAngle(text) : text;
  int failed = 0;
  const float value = view->EvaluateReal(typed, &failed);
  if (failed != 0) {
    view->SetFrameText(res(21466), 0);
    return false;
  }
  EraseRubberBand();
  PromptState& p = values_[valueat_];
  p.text = typed;
  // The box now holds a direction from +X: typed again it is read so.
  if (typed != text) angleprompt_.ResetDirection();
  // Typed values come in degrees and in the view's units: -90 is kept as 4.712 radians, and 2.5 at
  // a unit scale of 1000 as 2500.
  p.value = valueat_ == kAngle ? normangle(value * kPiD / 180.0) : value * view->GetUnitScale();
  typing_.clear();
  return true;
}

// False is returned only for a rejected text. True covers both outcomes of an accepted one, a
// command that ran and a further value still to be given.
bool CLineTool::EnterValue(const std::string& text, bool ctrl) {
  if (!TakeValue(text)) return false;
  moverequest_ = ctrl;
  // A typed value is no pick.
  snapkind_ = 7;
  pointtext_.clear();
  pick_.Reset();
  pickmade_ = false;
  if (BuildCommand()) {
    Restart();
    return true;
  }
  SetCurrentPrompt(PromptAfterPick());
  return true;
}

void CLineTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  // Escape works in two steps: it first drops the typed keys, and with none left it goes to the
  // base class. It is handled before the start point test, so it also works while the tool waits
  // for its first click.
  if (key == qb::kKeyEscape) {
    if (!typing_.empty()) {
      typing_.clear();
      return ShowStatusPrompt();
    }
    return CDragTool::OnKeyDown(view, key, repeat, flags);
  }
  if (!HasStartPoint()) return;
  const bool shift = keydown(qb::kKeyShift);
  switch (key) {
    case qb::kKeyReturn:
      if (!typing_.empty()) EnterValue(typing_, keydown(qb::kKeyControl));
      return;
    case qb::kKeyTab:
      // What was typed stays the value of the prompt left.
      if (!typing_.empty() && !TakeValue(typing_)) return;
      return SetCurrentPrompt(shift ? PreviousPrompt(valueat_) : NextPrompt(valueat_));
    case qb::kKeyBack:
      if (!typing_.empty()) typing_.pop_back();
      return ShowStatusPrompt();
    default: break;
  }
  const char c = TypedKeyChar(key, shift);
  if (c == '\0') return;
  typing_ += c;
  // The keys show in the current value's prompt as they are typed.
  if (CPrompt* p = PromptAt(valueat_); p != nullptr && p->Edit().exists()) p->Edit().settext(typing_);
  ShowStatusPrompt();
}

// ---------------------------------------------------------------- band

void CLineTool::ComputeEnd(CCoord c) {
  // The held values are tried in the order angle, length, offset, and the first one found shapes
  // the band; the current prompt decides how the cursor moves the end within it. With start (0,0)
  // and nothing held the end is simply the cursor.
  const CCoord s = start_;
  CCoord e = c;
  // A held value that is current again does not bind the band, since the user is about to replace
  // it.
  auto locked = [&](int p) { return IsLocked(p) && valueat_ != p; };
  // Whether the band follows the cursor with no value holding it.
  bool free = false;
  // These results belong to one cursor position, so they are cleared before each calculation; a
  // click or a label must not use the candidate or crossing of an earlier move.
  alignfound_ = false;
  candidatetaken_ = rounded_ = intersect_ = false;
  candidatedescription_.clear();
  candidatetext_.clear();
  CCadView* view = GetCadView();
  if (locked(kAngle)) {
    const float a = values_[kAngle].value;
    const float ca = std::cos(a), sa = std::sin(a);
    // The locked direction ends on the line or arc under the cursor.
    if (view != nullptr && window_ != nullptr && !markshown_ && OffersToLine() && (GetAppSnapFlags() & 2) != 0 &&
        PickItem(view, window_, c, pickmode_, &hoverpick_) && !hoverpick_.snapped &&
        (hoverpick_.type == ITEM_LINE || hoverpick_.type == ITEM_CONLINE)) {
      CCoord crossing;
      if (ToLineIntersection(hoverpick_.copy, a, c, &crossing)) {
        e = crossing;
        intersect_ = true;
        // The crossing takes precedence over automatic alignments, so their lines are removed at
        // once.
        zitem* lines = iDeleteAutoHorizVert(view->GetZView());
        idelitemlist(&lines);
      }
    }
    if (intersect_) {
    } else if (valueat_ == kLength && std::fabs(sa) < kTol) {
      e = CCoord(c.x, s.y);
    } else if (valueat_ == kLength && std::fabs(ca) < kTol) {
      e = CCoord(s.x, c.y);
    } else if (valueat_ == kLength) {
      // The cursor is projected onto the held direction. With the start at (0,0), an angle of 30
      // degrees and the cursor at (10,0), t is 8.66 and the end (7.5, 4.33). A cursor behind the
      // start makes t negative and the band runs backwards.
      const float t = DotProduct2D(CCoord(c.x - s.x, c.y - s.y), CCoord(ca, sa));
      e = CCoord(s.x + t * ca, s.y + t * sa);
    } else if (valueat_ == kX) {
      // Here the cursor gives the x distance and the direction gives the rest: at 60 degrees and a
      // distance of 5, t is 10 and the end (5, 8.66). A vertical direction never gains any x, so t
      // is set to 0 instead of dividing by nearly nothing.
      const float t = std::fabs(ca) < kTol ? 0.0f : (c.x - s.x) / ca;
      e = CCoord(s.x + t * ca, s.y + t * sa);
    } else if (valueat_ == kY) {
      const float t = std::fabs(sa) < kTol ? 0.0f : (c.y - s.y) / sa;
      e = CCoord(s.x + t * ca, s.y + t * sa);
    }
  } else if (locked(kLength)) {
    const float l = values_[kLength].value;
    float ca = 0.0f;
    if (valueat_ == kAngle && shift_ && SearchCandidate(c, &ca)) {
      e = CCoord(s.x + l * std::cos(ca), s.y + l * std::sin(ca));
    } else if (valueat_ == kAngle) {
      // Of the two points at the length on the line through the start
      // towards the cursor, the one nearer the cursor.
      if (distance(s, c) > kTol) e = PointAlongNearer(s, direction(s, c), l, c);
    } else if (valueat_ == kX || valueat_ == kY) {
      const bool isx = valueat_ == kX;
      // A point picked now gives the offset from the start point.
      values_[valueat_].pickmode = 2;
      // The end on the circle of the length round the start, at the
      // cursor's offset along the axis and on the cursor's side.
      const int side = (isx ? c.y - s.y : c.x - s.x) < 0.0f ? -1 : 1;
      // With length 10, an x distance of 6 and the cursor above the start, the end is (6, 8); with
      // the cursor below it is (6, -8).
      e = isx ? CirclePointAtDx(s, l, c.x - s.x, side) : CirclePointAtDy(s, l, c.y - s.y, side);
    }
  } else if (locked(kX) || locked(kY)) {
    const bool isx = locked(kX);
    const float off = values_[isx ? kX : kY].value;
    if (valueat_ == kAngle) {
      float a = direction(s, c);
      if (shift_ && !SearchCandidate(c, &a)) a = direction(s, c);
      // A direction reaches the held offset only if it has some extent along that axis. An x
      // offset of 4 at 45 degrees ends at (4, 4), while a vertical direction would never get
      // there, so the band follows the cursor freely.
      const float f = isx ? std::cos(a) : std::sin(a);
      if (std::fabs(f) >= kTol) {
        e = isx ? LinePointAtDx(s, a, off) : LinePointAtDy(s, a, off);
      } else {
        free = true;
      }
    } else if (valueat_ == kLength) {
      // The circle through the cursor round the start, met at the typed
      // offset; an offset beyond the circle keeps the offset on the axis.
      const float d = distance(s, c);
      if (std::fabs(off) >= d) e = isx ? CCoord(s.x + off, s.y) : CCoord(s.x, s.y + off);
      else if (isx) e = CirclePointAtDx(s, d, off, c.y < s.y ? -1 : 1);
      else e = CirclePointAtDy(s, d, off, c.x < s.x ? -1 : 1);
    } else if (valueat_ != (isx ? kX : kY)) {
      e = isx ? CCoord(s.x + off, c.y) : CCoord(c.x, s.y + off);
    }
  } else {
    free = true;
  }
  if (free) {
    // With Shift a picked point gives the offsets from the start point,
    // without it its own coordinates.
    values_[kX].pickmode = values_[kY].pickmode = AlwaysMoves() || shift_ ? 2 : 1;
    candidatetaken_ = false;
    if (!intersect_) LookUpAlignment();
    float ca = 0.0f;
    if (valueat_ == kAngle && shift_ && SearchCandidate(c, &ca)) {
      // The cursor's distance from the start is kept and only the direction is replaced by the
      // candidate's.
      const float d = distance(s, c);
      e = CCoord(s.x + d * std::cos(ca), s.y + d * std::sin(ca));
    } else if (valueat_ == kAngle && !shift_) {
      e = RoundedFreeEnd(c);
    }
  }
  bandfree_ = free;
  // The end must be stored in world and device form before UpdatePromptValues, which measures the
  // band's length in pixels from enddevice_.
  end_ = e;
  if (window_ != nullptr) enddevice_ = window_->WorldToDevice(e);
  UpdatePromptValues();
}

void CLineTool::LookUpAlignment() {
  alignfound_ = false;
  CCadView* view = GetCadView();
  // Only the two offset prompts look for a guide. The value and expression found here are not
  // kept: AlignOffset asks again when a click takes the guide.
  if (view == nullptr || view->GetZView() == nullptr || (valueat_ != kX && valueat_ != kY)) return;
  const bool vertical = valueat_ == kY;
  if (!vertical && (GetAlignFlags() & 0x200) != 0) return;
  float value = 0.0f;
  std::vector<char> expression(kDraftAidText + 8, '\0');
  auto aid = std::make_unique<zdraftaid>();
  alignfound_ = vertical ? igetVertAlign(view->GetZView(), &value, aid.get(), expression.data())
                         : igetHorizAlign(view->GetZView(), &value, aid.get(), expression.data());
  clearmsg();
}

bool CLineTool::SearchCandidate(CCoord cursor, float* angle) {
  candidatetaken_ = false;
  if (GetCadView() == nullptr) return false;
  // The buffer is filled to its full size once and then reused on later moves, so its pointer and
  // kCandidates always agree.
  if (candidates_.size() != static_cast<size_t>(kCandidates)) candidates_.assign(kCandidates, zsnapangle{});
  const int best = ChooseTangentDirection(start_, cursor, candidates_.data(), &candidatecount_, kCandidates, "(#x,#y)");
  // Without a candidate the angle passed in stays unchanged, so a caller may keep its own
  // direction there as the fallback.
  if (best < 0) return false;
  const zsnapangle& chosen = candidates_[static_cast<size_t>(best)];
  *angle = normangle(chosen.angle);
  candidatetaken_ = true;
  // This expression, not the number, becomes the angle's text when the point is clicked with
  // Shift; the description below is only for the label at the cursor.
  candidatetext_ = qb::toutf8(chosen.text);
  // Along or across the geometry it came from, with the angle as the
  // prompt shows it.
  CAngPromptEx shown(3, false);
  shown.SetAngle(*angle);
  candidatedescription_ = shown.ValueText();
  if (chosen.kind > 0) candidatedescription_ = res(chosen.kind == 1 || chosen.kind == 3 ? 18493 : 18496) + " " + candidatedescription_;
  return true;
}

bool CLineTool::ToLineIntersection(zitem* item, float angle, CCoord cursor, CCoord* out) {
  CCadView* view = GetCadView();
  if (item == nullptr || view == nullptr || (GetAppSnapFlags() & 2) == 0) return false;
  const zcoord_tag s{start_.x, start_.y};
  // The direction is handed over as two points, the second 100 units along it: angle 0 from (5,5)
  // gives (105,5). The cursor goes along as the reference point for the search.
  const zcoord_tag q{start_.x + 100.0f * std::cos(angle), start_.y + 100.0f * std::sin(angle)};
  const zcoord_tag r{cursor.x, cursor.y};
  float pixels = view->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  // The tolerance is set in pixels, 5 when the setting is not positive, and converted to world
  // units so that it feels the same at any zoom.
  const float tolerance = (window_ != nullptr ? window_ : static_cast<CGWnd*>(view))->DeviceToWorldLength(pixels);
  zcoord_tag hit{};
  const int found = iisitemintersect(view->GetZDoc(), view->GetZView(), &s, &q, item, &r, tolerance, &hit);
  clearmsg();
  // Any result but 1 counts as no crossing, and the caller's point is left as it was.
  if (found != 1) return false;
  *out = CCoord(hit.x, hit.y);
  return true;
}

CCoord CLineTool::RoundedFreeEnd(CCoord cursor) {
  CCadView* view = GetCadView();
  const float step = GetSnapAngle() * static_cast<float>(kPiD / 180.0);
  bool snapped = false;
  // A step of zero or less switches rounding off, and the cursor itself is the end.
  CCoord e = step > 0.0f ? SnapAngleLength(start_, cursor, step, false, &snapped) : cursor;
  rounded_ = snapped;
  if (!snapped || intersect_ || view == nullptr || view->GetZView() == nullptr || !IsAlignmentEnabled()) return e;
  // The rounded direction held to where it crosses a guide near the
  // cursor: the drag's own crossing search on the direction's guide line.
  // The end marker the band draws is the crossing's mark.
  if (window_ == nullptr) return e;
  MakeAngleGuide(start_, direction(start_, e));
  // The call gets no device context; what is used of it is the result and the crossing it leaves
  // in snappoint_.
  if (!DrawIntersectionMarks(window_->WorldToDevice(cursor), nullptr)) return e;
  alignfound_ = true;
  return snappoint_;
}

void CLineTool::UpdatePromptValues() {
  const float pixels = window_ != nullptr ? distance(window_->WorldToDevice(start_), enddevice_) : 10.0f;
  PromptState& a = values_[kAngle];
  // On a band of 5 pixels or less the direction jumps with each small move, so an open angle keeps
  // its last value unless it is the current prompt. Without a window the length counts as 10
  // pixels and the angle is updated.
  if ((!IsLocked(kAngle) && pixels > 5.0f) || valueat_ == kAngle) {
    // When both ends coincide there is no direction, so a point 10 units above the start stands in
    // and the angle reads 90 degrees.
    a.value = distance(start_, end_) < kTol ? direction(start_, CCoord(start_.x, start_.y + 10.0f))
                                            : direction(start_, end_);
  }
  if (!IsLocked(kLength) || valueat_ == kLength) values_[kLength].value = distance(start_, end_);
  if (!IsLocked(kX) || valueat_ == kX) values_[kX].value = end_.x - start_.x;
  if (!IsLocked(kY) || valueat_ == kY) values_[kY].value = end_.y - start_.y;
  ShowPromptValues();
}

void CLineTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (window_ == nullptr || !HasStartPoint()) return;
  // Erasing draws what was drawn, whatever changed since.
  if (!IsDrawn()) {
    ComputeEnd(world_);
    drawnstart_ = window_->WorldToDevice(start_);
    drawnend_ = enddevice_;
    drawnlabel_ = !showcursorlabel_ ? std::string() : candidatetaken_ ? candidatedescription_ : CursorLabelText();
  }
  if (!IsDrawn()) {
    drawnshort_ = bandfree_ && !shift_;
    // Which marks show: the offsets while one is current or held, the
    // angle while it is, the end marker on an automatic alignment.
    drawnoffsets_ = valueat_ == kX || valueat_ == kY || IsLocked(kX) || IsLocked(kY);
    drawnangle_ = valueat_ == kAngle || IsLocked(kAngle) || intersect_;
    drawnmarker_ = alignfound_ || intersect_;
  }
  const CCoord v(drawnend_.x - drawnstart_.x, drawnend_.y - drawnstart_.y);
  const float pixels = std::hypot(v.x, v.y);
  CCoord to = drawnend_;
  // The free band stops short of the cursor, so the point under it stays
  // in sight.
  if (drawnshort_ && pixels > 10.0f) to = CCoord(drawnend_.x - v.x * 10.0f / pixels, drawnend_.y - v.y * 10.0f / pixels);
  SelectRubberBandPen(dc, GetBandPenStyle());
  DrawBandLine(dc, drawnstart_, to, GetBandPenStyle());
  // The end tick, across the band at its end.
  if (pixels > 0.5f) {
    // The band's direction turned a right angle and scaled to 5 pixels, so the tick is 10 pixels
    // long in all. The length test above keeps the division away from zero.
    const CCoord n(-v.y * 5.0f / pixels, v.x * 5.0f / pixels);
    DrawBandLine(dc, CCoord(drawnend_.x - n.x, drawnend_.y - n.y), CCoord(drawnend_.x + n.x, drawnend_.y + n.y), 0);
  }
  if (drawnoffsets_ && pixels > 0.5f) {
    // The two legs meet level with the start: the first shows the x offset and the second the y
    // offset.
    const CCoord corner(drawnend_.x, drawnstart_.y);
    DrawBandLine(dc, drawnstart_, corner, 7);
    DrawBandLine(dc, corner, drawnend_, 7);
  }
  if (drawnangle_ && pixels > 20.0f) {
    // From the x axis to the band, the short way round.
    double degrees = std::atan2(-v.y, v.x) * 180.0 / kPiD;
    DrawAngleArc(dc, drawnstart_.x, drawnstart_.y, 20.0f, 0.0f, static_cast<float>(degrees), 0);
  }
  if (drawnmarker_) {
    SelectRubberBandPen(dc);
    DrawSnapMark(dc, drawnend_, 4, false);
  }
  RestoreBlackPen(dc);
  if (!drawnlabel_.empty()) DrawLabelAbove(dc, CCoord(drawnend_.x + 12.0f, drawnend_.y - 4.0f), drawnlabel_);
}

std::string CLineTool::CursorLabelText() const {
  if (valueat_ == kAngle) {
    // From the nearest axis, as the angle prompt shows it.
    CAngPromptEx shown(3, false);
    shown.SetAngle(values_[kAngle].value);
    return shown.ValueText();
  }
  CCadView* view = GetCadView();
  const float unit = view != nullptr ? view->GetUnitScale() : 1.0f;
  // The sign is dropped, so an offset to the left or downwards reads as a plain distance.
  return FormatLengthForUnits(std::fabs(values_[valueat_].value) / unit, -1);
}

// ---------------------------------------------------------------- the command

bool CLineTool::BuildCommand() {
  // Returns true only after a command was issued, which tells PickStep and EnterValue to restart;
  // false means they should go on to another value. The held texts are not cleared here, as that
  // is Restart's work.
  lastbuild_ = false;
  candidatecount_ = 0;
  values_[kX].pickmode = values_[kY].pickmode = AlwaysMoves() ? 2 : 1;
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  LineCommandInput in;
  in.angle = values_[kAngle].text;
  in.length = values_[kLength].text;
  in.x = values_[kX].text;
  in.y = values_[kY].text;
  in.snapkind = snapkind_;
  in.point = pointtext_;
  in.shift = shift_;
  in.overunder = OverUnderApplies();
  // A prompt waiting for the second point of a two-point length takes the
  // snapped point as that point, not as the line's end.
  if (CPrompt* current = PromptAt(valueat_)) in.twopointlength = current->State() == 4;
  // Taken from the band as last computed; it decides between the two possible ends when a length
  // and an offset are held.
  in.bandangle = direction(start_, end_);
  std::string text = BuildLineText(in, &offsetlockedfirst_);
  if (text.empty()) return false;
  // Angle and an offset by a click on a line with no point: the line ends
  // where it meets that line.
  const bool free = !(snapkind_ == 5 || snapkind_ == 6);
  if (IsLocked(kAngle) && pickmade_ && !pick_.snapped && free && OffersToLine() && !alignfound_ &&
      (pick_.type == ITEM_LINE || pick_.type == ITEM_CONLINE)) {
    CCoord out;
    // The crossing is checked before the text is replaced. A line that the held direction does not
    // meet therefore issues no command at all, instead of one that ends at the clicked offset.
    if (!ToLineIntersection(pick_.copy, values_[kAngle].value, pick_.point, &out)) {
      // The values stay; the prompt in use is bound to the view again and
      // shows its value, ready for another click.
      view->SetFrameText(pickstatus_, 0);
      if (CPrompt* p = PromptAt(valueat_)) p->Reset(view);
      ShowPromptValues();
      return false;
    }
    DropAutoAlignments(view->GetZView());
    // The clicked item takes the place of the second value: angle 30 and a click on a line named
    // L1 give "at 30 toline L1".
    text = "at " + values_[kAngle].text + " toline " + pick_.itemtext;
    snapkind_ = 6;
    snappoint_ = out;
    view->SetSnapPoint(snappoint_, 6);
    view->SetFrameText(res(21462) + " " + res(21822), 0);
  }
  if (moverequest_ || AlwaysMoves()) {
    // A move uses the same text as the line behind the word "move", so the current point goes
    // where the line would have ended.
    if (CGeometryMgr* g = GeometryOf(view)) g->Execute("move " + text, false, false, nullptr, true);
  } else {
    RunLineCommand(text);
  }
  moverequest_ = false;
  lastbuild_ = true;
  return true;
}

void CLineTool::RunLineCommand(const std::string& text) {
  if (CGeometryMgr* g = GeometryOf(GetCadView())) g->ExecuteGeometryCommand(text, 0);
}

// ---------------------------------------------------------------- typed input

namespace {

constexpr qb::colorref kReferenceColour = 0xFFFF00;
constexpr qb::colorref kLeaderColour = 0xFFFFFF;

CCoord plus(CCoord a, CCoord b) { return CCoord(a.x + b.x, a.y + b.y); }
CCoord minus(CCoord a, CCoord b) { return CCoord(a.x - b.x, a.y - b.y); }
CCoord times(CCoord a, float k) { return CCoord(a.x * k, a.y * k); }

// Which way the half-diagonal of a box turns against a direction: with
// the diagonal's angle for octants 0, 1, 4 and 5, against it otherwise.
bool diagonalplus(float angle) {
  // fmod keeps the sign of its argument, so a negative angle is lifted by one turn before the
  // octant is counted. For example 100 degrees lies in octant 2 and gives false, while -100
  // becomes 260 degrees in octant 5 and gives true.
  double a = std::fmod(static_cast<double>(angle), 2.0 * kPiD);
  if (a < 0.0) a += 2.0 * kPiD;
  const int octant = static_cast<int>(a / (kPiD / 4.0));
  return octant == 0 || octant == 1 || octant == 4 || octant == 5;
}

}  // namespace

bool CLineValueEdit::Create(qb::desk::Window* parent, CTxLineAO* tool, int prompt) {
  // The tool and prompt are stored even when the control already exists, so calling this again
  // only rebinds the box.
  tool_ = tool;
  prompt_ = prompt;
  if (exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  const uint32_t style =
      static_cast<uint32_t>(qb::kStyleChild | qb::kStyleVisible | qb::kStyleBorder) | qb::kEditAutoHScroll | qb::kEditCenter;
  QWidget* w = qb::desk::makecontrol("EDIT", style, "", parent->widget());
  if (w == nullptr || !attach(w, parent, static_cast<uint32_t>(prompt == CLineTool::kAngle ? 21467 : 21468)))
    return false;
  // Nine characters of the box's own font (digits, the widest of what it
  // shows) inside the frame and margins the box really has.
  const QFontMetrics m(w->font());
  const int character = std::max(m.averageCharWidth(), m.horizontalAdvance(QLatin1Char('0')));
  // What the size hint holds beyond seventeen x widths is taken for frame and margins, with at
  // least 4 pixels assumed.
  const int frame = std::max(4, w->sizeHint().width() - 17 * m.horizontalAdvance(QLatin1Char('x')));
  const int width = 9 * character + frame;
  const int height = std::max(m.height() + m.leading() + 4, w->sizeHint().height());
  movewindow(0, 0, width, height);
  // The box is created with the visible style but hidden at once; CTxLineAO shows it from Restart
  // when there is a start point.
  showwindow(qb::kShowHide);
  return true;
}

bool CLineValueEdit::Accept(bool ctrl) {
  // Taken before the band is redrawn, which shows the dragged value.
  std::string typed = text();
  // The value shown for the angle carries its degree sign.
  const std::string degree = " " + res(107);
  // The degree sign is cut only from a text the tool itself put there. Once the user has typed,
  // the text goes to the evaluation as it stands.
  if (!typing_ && typed.size() > degree.size() && typed.compare(typed.size() - degree.size(), degree.size(), degree) == 0)
    typed.resize(typed.size() - degree.size());
  typing_ = false;
  if (tool_ == nullptr) return false;
  // The value is stored under the tool's current prompt, so Enter in the other box has to make
  // that box's prompt current first.
  if (tool_->CurrentPrompt() != prompt_) tool_->SetCurrentPrompt(prompt_);
  return tool_->EnterValue(typed, ctrl);
}

void CLineValueEdit::Show(const std::string& value) {
  // Each mouse move ends up here, so a box being typed into is skipped and an unchanged text is
  // not set again.
  if (!exists() || typing_ || text() == value) return;
  settext(value);
  // The whole text is selected again after the change, so the next key still replaces the dragged
  // value.
  if (HasFocus()) setsel(0, -1);
}

bool CLineValueEdit::HasFocus() { return exists() && qb::desk::getfocus() == handle(); }

void CLineValueEdit::Focus() {
  if (!exists() || !isvisible()) return;
  if (!HasFocus()) setfocus();
  setsel(0, -1);
}

qb::winrect CLineValueEdit::Rect() {
  if (!exists()) return qb::winrect{0, 0, 0, 0};
  const qb::winrect s = windowrect();
  qb::winpoint a{s.left, s.top}, b{s.right, s.bottom};
  // The screen rectangle is turned into the parent's client coordinates, the ones MoveTo passes to
  // movewindow.
  if (qb::desk::Window* p = parent()) a = p->screentoclient(a), b = p->screentoclient(b);
  return qb::winrect{a.x, a.y, b.x, b.y};
}

void CLineValueEdit::MoveTo(qb::winpoint point) {
  const qb::winrect r = Rect();
  movewindow(point.x, point.y, r.width(), r.height());
  invalidate(true);
}

bool CLineValueEdit::pretranslatemessage(qb::winmsg& msg) {
  // Enter, Tab and Escape are caught before the edit control sees them, but only while the box is
  // visible. Escape has two steps: it first gives up the typed text, and when nothing is typed it
  // goes on to the view.
  if (isvisible() && msg.message == qb::kMsgKeyDown) {
    if (msg.wparam == qb::kKeyReturn) {
      Accept(keydown(qb::kKeyControl));
      return true;
    }
    if (msg.wparam == qb::kKeyTab && tool_ != nullptr) {
      tool_->TabFrom(prompt_, keydown(qb::kKeyShift));
      return true;
    }
    if (msg.wparam == qb::kKeyEscape && tool_ != nullptr) {
      if (typing_) {
        // The typing goes; the box shows the band's value again.
        typing_ = false;
        tool_->RepeatLastMove();
        setsel(0, -1);
      } else {
        tool_->EscapeFromBox();
      }
      return true;
    }
  }
  // The character that follows a Tab key press is swallowed as well, since the key press has
  // already moved to the other box.
  if (msg.message == qb::kMsgChar && msg.wparam == qb::kKeyTab) return true;
  return qb::desk::Edit::pretranslatemessage(msg);
}

intptr_t CLineValueEdit::windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // Control characters lie below 0x20, so Backspace (8) does not mark the box as typed into by
  // itself. The message goes on to the edit control in either case.
  if (message == qb::kMsgChar && wparam >= 0x20) {
    // Typing fixes the box's text until it is accepted.
    typing_ = true;
    if (tool_ != nullptr && tool_->CurrentPrompt() != prompt_) tool_->SetCurrentPrompt(prompt_);
  }
  return qb::desk::Edit::windowproc(message, wparam, lparam);
}

LineAnnotationLayout LayoutLineAnnotation(CCoord s, CCoord e, float angle, CCoord lengthbox) {
  // Works in device pixels with y downwards and touches no window, so the boxes and the drawn
  // lines can both be placed from the same result.
  LineAnnotationLayout l;
  l.start = s;
  l.end = e;
  const CCoord v = minus(e, s);
  const float length = std::hypot(v.x, v.y);
  l.haslength = length >= kTol;
  // The arc grows to a third of the band's length when the band runs to the right, but does not
  // fall below the layout's default radius.
  if (v.x >= kTol && length / 3.0f > l.radius) l.radius = length / 3.0f;
  const float r = l.radius;
  // The reference line runs right from the start, at least as far as the arc's radius and, for a
  // band to the right, at least to below or above its end.
  l.reference = v.x > 0.0f ? CCoord(std::fmax(s.x + r, e.x), s.y) : CCoord(s.x + 2.0f * r, s.y);
  l.ray1 = l.reference;
  l.ray2 = l.haslength ? e : CCoord(s.x, s.y - 2.0f * r);
  // The rays change places for a band that runs down the screen, which keeps their order round the
  // start the same for the arc.
  if (v.y > kTol) std::swap(l.ray1, l.ray2);
  const double a1 = std::atan2(l.ray1.y - s.y, l.ray1.x - s.x), a2 = std::atan2(l.ray2.y - s.y, l.ray2.x - s.x);
  // The difference is folded to at most half a turn, so 350 degrees counts as 10, and a band
  // practically on the reference line gets no arc.
  double diff = std::fmod(std::fabs(a1 - a2), 2.0 * kPiD);
  if (diff > kPiD) diff = 2.0 * kPiD - diff;
  l.anglezero = diff <= 1e-5;
  const float d = std::hypot(lengthbox.x, lengthbox.y);
  // A band without length has no normal to divide out, so the length box gets a fixed place up and
  // left of the start and no leader.
  if (!l.haslength) {
    l.normal = CCoord(0.0f, 1.0f);
    l.leaderstart = plus(s, CCoord(-10.0f, 10.0f));
    l.anchor = plus(s, CCoord(-10.0f, 20.0f));
    l.leaderlength = 0.0f;
    return l;
  }
  // Turned a right angle away from the arc.
  l.normal = v.y > kTol ? CCoord(-v.y / length, v.x / length) : CCoord(v.y / length, -v.x / length);
  const CCoord middle = times(plus(s, e), 0.5f);
  l.leaderstart = plus(middle, times(l.normal, 10.0f));
  const float b = std::atan2(lengthbox.y, lengthbox.x);
  // Half the box's extent across the band plus a gap of 10. For a horizontal band and a box of 60
  // by 20, the diagonal is 63.2 and its part across the band 20, so the centre lies 20 from the
  // leader's start; with a half extent of 10 the leader is then 9 long.
  const float offset = std::fabs(std::sin(diagonalplus(angle) ? angle + b : b - angle)) * d / 2.0f + 10.0f;
  l.anchor = plus(l.leaderstart, times(l.normal, offset));
  // Up to a pixel short of the box.
  const float half = BoxExtentAlong(std::atan2(l.normal.y, l.normal.x), lengthbox.x, lengthbox.y) / 2.0f;
  l.leaderlength = std::fmax(0.0f, offset - half - 1.0f);
  return l;
}

CCoord AngleBoxPosition(const LineAnnotationLayout& l, CCoord box) {
  const txdim::AngularLayout arc =
      txdim::LayoutAngularDimension(l.start, l.ray1, l.ray2, l.radius, txdim::AngularDimensionParams());
  const CCoord bisector = minus(arc.middle, l.start);
  const float p = std::atan2(bisector.y, bisector.x);
  // With more than 20 pixels of arc the box is centred on the bisector outside it. For a level
  // bisector, a box 40 wide and a radius of 60, the centre is 60 + 20 + 10 = 90 pixels from the
  // start. A shorter arc leaves no room for that, so the box goes to its end.
  if (!l.anglezero && arc.arclength > 20.0) {
    const float d = std::hypot(box.x, box.y), b = std::atan2(box.y, box.x);
    const float reach = l.radius + std::fabs(std::cos(diagonalplus(p) ? p + b : p - b)) * d / 2.0f + 10.0f;
    const CCoord centre = plus(l.start, CCoord(std::cos(p) * reach, std::sin(p) * reach));
    return CCoord(centre.x - box.x / 2.0f, centre.y - box.y / 2.0f);
  }
  // On an end of the arc: below it when the arc opens downwards.
  const CCoord end = arc.end1;
  return CCoord(end.x - box.x / 2.0f, bisector.y > 0.0f ? end.y - box.y : end.y);
}

// The floating boxes show the values, so the label at the cursor would repeat them.
CTxLineAO::CTxLineAO() { showcursorlabel_ = false; }

CTxLineAO::~CTxLineAO() {
  // The boxes hang on the main window and keep a pointer to this tool, so they are destroyed
  // together with it.
  angle_.destroywindow();
  length_.destroywindow();
}

bool CTxLineAO::Initialize() {
  // Its angle reads above or below the x axis, with the degree sign.
  angleprompt_.SetAlignKind(1);
  angleprompt_.SetDegreeSign(true);
  mainwnd_ = FloatingPromptParent(GetCadView());
  // Without a window to float in, the values are typed on the view.
  if (mainwnd_ == nullptr || !mainwnd_->exists()) return true;
  return angle_.Create(mainwnd_, this, kAngle) && length_.Create(mainwnd_, this, kLength);
}

void CTxLineAO::Stop() {
  angle_.showwindow(qb::kShowHide);
  length_.showwindow(qb::kShowHide);
  CLineAO::Stop();
}

void CTxLineAO::Restart() {
  // Noted before the base Restart and the hiding of the boxes, either of which may take the
  // keyboard focus away.
  const bool keys = BoxHasFocus();
  CLineAO::Restart();
  for (CLineValueEdit* box : {&angle_, &length_}) {
    box->SetTyping(false);
    if (box->exists()) box->showwindow(HasStartPoint() ? qb::kShowNormal : qb::kShowHide);
  }
  if (!HasStartPoint()) {
    CCadView* view = GetCadView();
    // If the keys were in a box that is now hidden, the view gets the focus so that they are not
    // lost.
    if (CKMView* k = view != nullptr ? view->GetView() : nullptr; keys && k != nullptr) k->setfocus();
    return;
  }
  // The boxes go beside the start point at once, not at the first move:
  // the band from the start to the cursor as the next move draws it.
  if (window_ != nullptr && !IsDrawn()) {
    ComputeEnd(world_);
    drawnstart_ = window_->WorldToDevice(start_);
    drawnend_ = enddevice_;
  }
  // The boxes are placed from the drawn start and end, so those have to be set by now, either by
  // the band on screen or by the lines above.
  PlacePrompts();
  // The next line's values go into the boxes the keys were in.
  if (keys) angle_.Focus();
}

bool CTxLineAO::AngleEditShown() {
  return angle_.exists() && angle_.isvisible() && angle_.isenabled();
}

bool CTxLineAO::BoxHasFocus() { return angle_.HasFocus() || length_.HasFocus(); }

// The focus follows the current value only if a box already had it, so a click in the view does
// not pull the keys out of the view. The offsets have no box and end the work early.
void CTxLineAO::SetCurrentPrompt(int prompt) {
  const bool keys = BoxHasFocus();
  CLineAO::SetCurrentPrompt(prompt);
  CLineValueEdit* box = Box(valueat_);
  if (box == nullptr) return;
  box->SetTyping(false);
  if (keys) box->Focus();
}

void CTxLineAO::TabFrom(int prompt, bool back) {
  CLineValueEdit* box = Box(prompt);
  // The base version is called on purpose: the override here would mark the box as not typed into
  // and lose the text that is about to be taken.
  if (valueat_ != prompt) CLineAO::SetCurrentPrompt(prompt);
  // What was typed stays the value of the prompt left; a text that does
  // not evaluate keeps the box for its correction.
  if (box != nullptr && box->IsTyping()) {
    const std::string typed = box->text();
    // The mark is lifted while the value is taken and put back if the text is refused, so the
    // faulty text is not replaced by the dragged value.
    box->SetTyping(false);
    if (!TakeValue(typed)) {
      box->SetTyping(true);
      box->Focus();
      return;
    }
  }
  const int next = back ? PreviousPrompt(prompt) : NextPrompt(prompt);
  CLineAO::SetCurrentPrompt(next);
  if (CLineValueEdit* to = Box(next)) {
    to->SetTyping(false);
    ShowPromptValues();
    // The text goes in before Focus, which then selects it as a whole for the next key to replace.
    to->Show(next == kAngle ? AngleText() : LengthText());
    to->Focus();
  }
  RepeatLastMove();
}

void CTxLineAO::EscapeFromBox() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return;
  // The tool may be made anew by its Esc, boxes and all: the key goes to
  // the view once this box's message is done with.
  k->setfocus();
  k->postmessage(qb::kMsgKeyDown, qb::kKeyEscape, 1);
}

void CTxLineAO::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  CLineValueEdit* box = Box(valueat_);
  // Without a visible box, as when there was no window to float in, the keys are gathered by the
  // base class and shown in the status text.
  if (box == nullptr || !box->exists() || !box->isvisible() || !HasStartPoint())
    return CLineAO::OnKeyDown(view, key, repeat, flags);
  const char c = TypedKeyChar(key, keydown(qb::kKeyShift));
  if (c != '\0') {
    // The first key replaces the dragged value; the box then has the keys.
    const std::string typed = (box->IsTyping() ? box->text() : std::string()) + c;
    // Marked as typed into before the text is set, so a redraw in between cannot put the dragged
    // value back.
    box->SetTyping(true);
    box->settext(typed);
    box->setfocus();
    box->setsel(static_cast<int>(typed.size()), static_cast<int>(typed.size()));
    return;
  }
  if (key == qb::kKeyTab) return TabFrom(valueat_, keydown(qb::kKeyShift));
  if (box->IsTyping()) {
    switch (key) {
      case qb::kKeyReturn: box->Accept(keydown(qb::kKeyControl)); return;
      case qb::kKeyBack: {
        std::string typed = box->text();
        if (!typed.empty()) typed.pop_back();
        box->settext(typed);
        return;
      }
      case qb::kKeyEscape:
        box->SetTyping(false);
        RepeatLastMove();
        return;
      default: break;
    }
  }
  CLineAO::OnKeyDown(view, key, repeat, flags);
}

// Tab goes back and forth between the two boxes. The offsets are not reached from them, but from x
// the order leads to y and from y back to the length.
int CTxLineAO::NextPrompt(int prompt) const {
  switch (prompt) {
    case kAngle: return kLength;
    case kLength: return kAngle;
    case kX: return kY;
    default: return kLength;
  }
}

int CTxLineAO::PreviousPrompt(int prompt) const {
  switch (prompt) {
    case kAngle: return kLength;
    case kLength: return kAngle;
    case kX: return kLength;
    default: return kX;
  }
}

std::string CTxLineAO::AngleText() {
  // A held angle shows its text as given, which may be an expression; only an open one is
  // formatted from the band.
  if (IsLocked(kAngle)) return PromptText(kAngle);
  anglefmt_.SetAngle(PromptValue(kAngle));
  // The box has no indicator of the side: below the x axis the angle is
  // shown negative, as typing it would draw the band.
  if (anglefmt_.Glyph() == 165 && anglefmt_.Angle() > 1e-5f) return "-" + anglefmt_.ValueText();
  return anglefmt_.ValueText();
}

std::string CTxLineAO::LengthText() {
  if (IsLocked(kLength)) return PromptText(kLength);
  CCadView* view = GetCadView();
  const float unit = view != nullptr ? view->GetUnitScale() : 1.0f;
  // The band's length is in world units and is divided by the unit scale for display, the reverse
  // of what TakeValue does with a typed length.
  return FormatLengthForUnits(PromptValue(kLength) / unit, -1);
}

LineAnnotationLayout CTxLineAO::Layout() {
  const qb::winrect box = length_.Rect();
  // Uses the ends as they were last drawn, so the annotations fit the band on screen, and the real
  // size of the length box.
  return LayoutLineAnnotation(drawnstart_, drawnend_, PromptValue(kAngle),
                              CCoord(static_cast<float>(box.width()), static_cast<float>(box.height())));
}

void CTxLineAO::PlacePrompts() {
  if (!HasStartPoint() || !length_.exists() || !angle_.exists()) return;
  // The texts are brought up to date even when the area turns out not to be valid and the boxes
  // cannot be moved.
  angle_.Show(AngleText());
  length_.Show(LengthText());
  const FloatingArea area = FloatingPromptArea(GetCadView(), mainwnd_);
  if (!area.valid) return;
  const LineAnnotationLayout l = Layout();
  auto place = [&](CLineValueEdit& edit, CCoord topleft) {
    qb::winpoint to;
    // A box is moved only when MovePromptTarget returns true, and then to the point it chose for
    // the given area.
    if (MovePromptTarget(edit.Rect(), area.Map(topleft), area.area, &to)) edit.MoveTo(to);
  };
  const qb::winrect lb = length_.Rect(), ab = angle_.Rect();
  // The layout's anchor is the centre of the length box, so half its size is taken off;
  // AngleBoxPosition returns a top left corner already.
  place(length_, CCoord(l.anchor.x - lb.width() / 2.0f, l.anchor.y - lb.height() / 2.0f));
  place(angle_, AngleBoxPosition(l, CCoord(static_cast<float>(ab.width()), static_cast<float>(ab.height()))));
}

void CTxLineAO::DrawAnnotations(qb::DeviceContext* dc) {
  if (!HasStartPoint()) return;
  // The same layout as in PlacePrompts, so the leader stops just short of the length box.
  const LineAnnotationLayout l = Layout();
  if (!l.anglezero) {
    Painter().DrawLine(dc, l.start, l.reference, 2, kReferenceColour);
    // With a band of no length the second ray has nothing drawn along it, so it gets a line of its
    // own for the arc to end on.
    if (!l.haslength) Painter().DrawLine(dc, l.start, l.ray2, 2, kReferenceColour);
  }
  if (l.leaderlength > 0.0f)
    Painter().DrawLine(dc, l.leaderstart, plus(l.leaderstart, times(l.normal, l.leaderlength)), 2, kLeaderColour);
  if (!l.anglezero) Painter().DrawAngleDimension(dc, l.start, l.ray1, l.ray2, l.radius);
}
