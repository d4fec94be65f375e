/*
 * Moves or copies the view's selection between two clicked points. The first click fixes the
 * pick-up point and starts the drag. While it lasts the prompts take an angle, a length and x and
 * y offsets, and the selection is drawn at the moving end. BuildCommand gathers those texts and
 * the put-down pick, ClassifyMove picks the form of the move, and RunMove writes it as a group
 * command and runs it. Whether it copies is passed through the view's tool flag, so
 * PublishCopyMode has to run before RunMove. The copy tool adds a strip with a check box beside
 * the prompts.
 */
#include "tools/movetool.h"

#include <algorithm>
#include <cmath>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/chains.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"

namespace {

// The automatic alignment lines go; the caller draws nothing of them.
void DropAutoAlignments(zview_tag* view) {
  // The call hands over the list of removed lines, so it is freed here; null means there were
  // none.
  zitem* gone = iDeleteAutoHorizVert(view);
  if (gone != nullptr) idelitemlist(&gone);
}

}  // namespace

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// Direction from a to b in radians, counted from 0 up through a full turn. atan2 gives negative
// angles below the x axis, so straight down comes as -1.571 and leaves as 4.712. The second test
// folds back a tiny negative angle that rounds up to a full turn.
float direction(CCoord a, CCoord b) {
  double t = std::atan2(b.y - a.y, b.x - a.x);
  if (t < 0.0) t += 2.0 * kPi;
  if (t >= 2.0 * kPi) t -= 2.0 * kPi;
  return static_cast<float>(t);
}

}  // namespace

// ---------------------------------------------------------------- the texts

MoveValues ClassifyMove(const MoveInput& in) {
  // Stays kNone until a case below fits, which tells BuildCommand that there is nothing to run
  // yet.
  MoveValues v;
  const bool a = !in.angle.empty(), l = !in.length.empty(), x = !in.x.empty(), y = !in.y.empty();
  const int n = a + l + x + y;
  if (n == 0) return v;
  // With a single value filled in, a snapped put-down point (snap kind 5 or 6) wins over that
  // value and the move goes from point to point. Shift gives no move in this case. With two or
  // more values the snap is ignored here and the values decide.
  if (n == 1 && (in.snapkind == 5 || in.snapkind == 6) && !in.overunder) {
    if (in.shift) return v;
    v = {MoveForm::kFromPos, in.pickup, in.putdown};
    return v;
  }
  // An angle needs one partner, taken in the order length, x, y; a third value is ignored. An
  // angle alone gives no move.
  if (a) {
    std::string b;
    if (l) b = "BYANGLE " + in.angle + " BYLENGTH " + in.length;
    else if (x) b = "BYANGLE " + in.angle + " BYX " + in.x;
    else if (y) b = "BYANGLE " + in.angle + " BYY " + in.y;
    else return v;
    v = {MoveForm::kPolar, std::string(), b};
    return v;
  }
  const std::string& s = in.pickup;
  if (l) {
    // A length and an x offset leave two possible y offsets: length 5 and x 3 allow 4 or -4. The
    // last argument picks one by the drag's direction: 2 when theta is above pi, with the end
    // below the pick-up point, otherwise 1. With pick-up (0,0) and theta 0.93 the y text is
    // yord(lenxord(5, (3+xord((0,0))), (0,0), 1))-yord((0,0)).
    if (x) {
      const std::string last = in.theta > 3.1415927f ? ", 2))" : ", 1))";
      v = {MoveForm::kBy, in.x, "yord(lenxord(" + in.length + ", (" + in.x + "+xord(" + s + ")), " + s + last +
                                    "-yord(" + s + ")"};
      return v;
    }
    // The same with the axes exchanged: y is given, and the choice between the two x offsets is 2
    // when the drag points left, theta between a quarter and three quarters of a turn.
    if (y) {
      const std::string last = in.theta > 1.5707964f && in.theta <= 4.712389f ? ", 2))" : ", 1))";
      v = {MoveForm::kBy, "xord(lenyord(" + in.length + ", (" + in.y + "+yord(" + s + ")), " + s + last +
                              "-xord(" + s + ")",
           in.y};
      return v;
    }
    return v;
  }
  if (x && y) v = {MoveForm::kBy, in.x, in.y};
  return v;
}

// keep 2 leaves the originals in place. For kToLine the second text brings its own leading blank,
// so none is added; a kPolar move reads " group BYANGLE 30 BYLENGTH 10".
std::string MoveCommandText(const MoveValues& v, int keep) {
  const std::string group = keep == 2 ? " group keep" : " group";
  switch (v.form) {
    case MoveForm::kFromPos: return group + " from " + v.a + " pos " + v.b;
    case MoveForm::kToLine: return group + " from " + v.a + v.b;
    case MoveForm::kPolar: return group + " " + v.b;
    case MoveForm::kBy: return group + " by (" + v.a + ") (" + v.b + ")";
    default: return std::string();
  }
}

// The same four forms as a separate PICKUP command, which RunMove runs first when the whole
// command would be too long.
std::string MovePickupText(const MoveValues& v) {
  switch (v.form) {
    case MoveForm::kFromPos: return "PICKUP FROM " + v.a + " POS " + v.b;
    case MoveForm::kToLine: return "PICKUP FROM " + v.a + v.b;
    case MoveForm::kPolar: return "PICKUP " + v.b;
    case MoveForm::kBy: return "PICKUP BY (" + v.a + ") (" + v.b + ")";
    default: return std::string();
  }
}

// The short command that follows a separate pick-up. It names the # values instead of repeating
// the long expressions: both points for the forms with a from point, a single offset for the
// others.
std::string MoveAfterPickupText(const MoveValues& v, int keep) {
  const std::string group = keep == 2 ? " group keep" : " group";
  if (v.form == MoveForm::kFromPos || v.form == MoveForm::kToLine)
    return group + " from #PICKUPX #PICKUPY pos #PUTDOWNX #PUTDOWNY";
  return group + " by #PUTDOWNX #PUTDOWNY";
}

// Tells whether the pick-up may be split off. The two forms with a from point qualify as they are;
// the others only when their texts refer to items.
bool MoveConsidersPickup(const MoveValues& v) {
  switch (v.form) {
    case MoveForm::kFromPos:
    case MoveForm::kToLine: return true;
    case MoveForm::kPolar: return HasItemReferences(v.b);
    case MoveForm::kBy: return HasItemReferences(v.a) || HasItemReferences(v.b);
    default: return false;
  }
}

// ---------------------------------------------------------------- the tool

CMoveTool::~CMoveTool() { FreeDragItems(); }

// Frees the list owned by the tool and leaves null, so it can be called again at any time, as
// Restart, the drawing and the destructor do.
void CMoveTool::FreeDragItems() {
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  dragitems_ = nullptr;
}

bool CMoveTool::Start(CCadView* view) {
  draginfo_.SetView(view);
  Attach(view);
  // The line tool's values, on the frame's prompt bar while the selection
  // is being put down.
  if (!CreatePrompts()) return false;
  const bool ok = CDragTool::Start(view);
  SetWaitingForStart(false);
  return ok;
}

void CMoveTool::OnActivate() { ShowStatusPrompt(); }

// Sets the view's tool flag to 1 for a copy and 0 for a move. RunMove reads its lowest bit to
// choose between one transform and RunCopies.
void CMoveTool::PublishCopyMode() {
  if (CCadView* view = GetCadView()) view->SetToolFlag(IsCopyTool() || ctrl_ ? 1 : 0);
}

void CMoveTool::ClearToolFlags() { PublishCopyMode(); }

void CMoveTool::Restart() {
  PublishCopyMode();
  // A point far outside any ordinary drag, so that the first drawing sees a move of more than
  // 0.005 and fetches the items.
  lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
  CCadView* view = GetCadView();
  // Without a selection that can be transformed the tool ends at once, before any state is reset.
  if (!CanTransformSelection(view)) {
    finished_ = true;
    return;
  }
  for (PromptState& p : values_) p = PromptState();
  values_[kX].pickmode = values_[kY].pickmode = 2;
  typing_.clear();
  valueat_ = kAngle;
  candidatecount_ = 0;
  hasstart_ = false;
  SetWaitingForStart(false);
  ResetPrompts();
  CDragPromptTool::current_ = PromptAt(kAngle);
  FreeDragItems();
  SetState(0);
  CDragTool::Restart();
  // SetState(0) has set the same flags; setting them again makes them hold after the base class's
  // restart too.
  SetAppSnapFlags(0x600);
}

// 0 waits for the pick-up point, 1 drags the selection to its put-down point. Prompts, snap flags
// and status text are all derived from the state here, so change it through this method and not by
// assigning state_.
void CMoveTool::SetState(int state) {
  state_ = state;
  // The prompts take values only while the selection is put down.
  EnablePrompts(state == 1);
  ShowPrompts(!IsSuspended());
  SetAppSnapFlags(state == 1 || state == 2 ? 0x700 : 0x600);
  ShowStatusPrompt();
}

void CMoveTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  // The prompts are visible in state 0 already, though they take values only in state 1. Without a
  // view, input counts as not blocked.
  const bool shown = show && (state_ == 0 || state_ == 1) && (view == nullptr || !view->IsInputBlocked());
  for (int k = kAngle; k < kPrompts; ++k)
    if (CPrompt* p = PromptAt(k)) p->Show(shown ? qb::kShowNormal : qb::kShowHide);
}

void CMoveTool::Suspend(bool on) {
  CConLineAO::Suspend(on);
  // Entering the current state again brings back its prompts, snap flags and status text.
  if (!on) SetState(state_);
}

void CMoveTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  // While the selection is dragged the prompts speak for themselves; the
  // status keeps what the pick-up wrote.
  if (state_ == 0) view->SetFrameText(res(IsCopyTool() ? 21639 : 125), 0);
}

namespace {

constexpr int kMoveCursor = 194, kMoveCopyCursor = 12541;

void ShowMoveCursor(bool copy) {
  qb::desk::setcursor(qb::desk::Cursor::load(copy ? kMoveCopyCursor : kMoveCursor));
}

}  // namespace

bool CMoveTool::OnSetCursor(CCadView* view, int hittest, uint32_t message) {
  (void)message;
  if (GetId() == 25526 && hittest == qb::kHitClient && view != nullptr && view == GetCadView()) ShowMoveCursor(ctrl_);
  return true;
}

void CMoveTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  // Ctrl turns a move into a copy while it is held. A copy tool has nothing to switch, so there
  // the key goes on to the line tool below.
  if (key == qb::kKeyControl && !IsCopyTool()) {
    ctrl_ = true;
    if (GetId() == 25526) ShowMoveCursor(true);
    return;
  }
  if (key == qb::kKeyEscape) {
    // Esc leaves the tool; nothing was changed.
    EraseRubberBand();
    // Goes straight to the drag tool, past the line tool's own key handling.
    return CDragTool::OnKeyDown(view, key, repeat, flags);
  }
  CConLineAO::OnKeyDown(view, key, repeat, flags);
}

void CMoveTool::OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  (void)view, (void)repeat, (void)flags;
  if (key != qb::kKeyControl || IsCopyTool()) return;
  ctrl_ = false;
  if (GetId() == 25526) ShowMoveCursor(false);
}

void CMoveTool::StartMoveDrag() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  draginfo_.SetMoveDrag(view->GetViewSelection(), start_, start_);
}

void CMoveTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || finished_) return;
  // The second click belongs to the line tool's handling; everything below is the pick-up click.
  if (state_ == 1) return CConLineAO::OnLButtonUp(view, flags, x, y);
  // Taken from the click itself, so a Ctrl pressed while another window had the keyboard still
  // counts.
  ctrl_ = IsCopyTool() || (flags & qb::kModControl) != 0;
  PickPoint(v, flags, x, y, &pickup_, &pickuptext_);
  // StartMoveDrag reads start_, so the points must be set before it is called.
  start_ = end_ = pickup_;
  hasstart_ = true;
  SetWaitingForStart(false);
  SetState(1);
  StartMoveDrag();
}

bool CMoveTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  // Kept unsnapped, because AlignDirectionFrom aligns from the cursor's own position.
  pickcursor_ = world;
  return CConLineAO::PickAt(window, world, status);
}

bool CMoveTool::AlignToGuides() { return AlignDirectionFrom(pickup_); }

bool CMoveTool::AlignDirectionFrom(CCoord anchor) {
  // Guides through the anchor are used only while an editable prompt with label 21467 is in use;
  // otherwise the line tool aligns as usual.
  CPrompt* prompt = InputPrompt();
  if (window_ == nullptr || prompt == nullptr || prompt->GetLabelId() != 21467 || !prompt->IsEditable())
    return CConLineAO::AlignToGuides();
  return SnapToGuides(window_->WorldToDevice(pickcursor_), anchor, false);
}

void CMoveTool::PickPoint(CCadView* v, uint32_t flags, int x, int y, CCoord* point, std::string* text) {
  // The conversion below needs a window, and a first click may come before one was set.
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  const bool picked = PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  DropAutoAlignments(v->GetZView());
  *point = picked && (snapkind_ == 5 || snapkind_ == 6) ? snappoint_ : world;
  *text = picked && (snapkind_ == 5 || snapkind_ == 6) ? pointtext_ : std::string();
  // A point without a text of its own is written as coordinates in the design's units: with a unit
  // of 25.4 the world point (50.8, 25.4) becomes the values 2 and 1.
  if (text->empty()) {
    const float unit = v->GetUnitScale();
    *text = "(" + ValueText(point->x / unit) + "," + ValueText(point->y / unit) + ")";
  }
}

void CMoveTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (state_ != 1 || window_ == nullptr) return;
  CConLineAO::DrawRubberBand(dc);
  // The items are fetched anew only when the end has moved more than 0.005 since the last fetch;
  // otherwise the list already held is drawn again.
  const float moved = std::hypot(end_.x - lastdrawn_.x, end_.y - lastdrawn_.y);
  if (moved > 0.005f) {
    FreeDragItems();
    dragitems_ = draginfo_.GetDragItems(end_);
    lastdrawn_ = end_;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  RestoreBlackPen(dc);
}

bool CMoveTool::BuildCommand() {
  lastbuild_ = false;
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  MoveInput in;
  in.angle = values_[kAngle].text;
  in.length = values_[kLength].text;
  in.x = values_[kX].text;
  in.y = values_[kY].text;
  in.snapkind = snapkind_;
  in.overunder = OverUnderApplies();
  in.shift = shift_;
  in.pickup = pickuptext_;
  in.putdown = pointtext_;
  // Only the side of the pick-up point matters here: ClassifyMove uses it to choose between two
  // solutions.
  in.theta = direction(pickup_, end_);
  MoveValues v = ClassifyMove(in);
  if (v.form == MoveForm::kNone) return false;
  const bool free = !(snapkind_ == 5 || snapkind_ == 6);
  // Applies to an unsnapped click on a line or construction line, without alignment. A lone angle
  // has already left as kNone, so a second value is present too; it is replaced by the line.
  if (v.form == MoveForm::kPolar && pickmade_ && !pick_.snapped && free &&
      (pick_.type == ITEM_LINE || pick_.type == ITEM_CONLINE) && (alignflags_ == 0)) {
    // The angle and a click on a line: the move ends where the line from the
    // pick-up point meets it.
    const float a = values_[kAngle].value;
    const zcoord_tag s{pickup_.x, pickup_.y};
    // A second point 100 units along the angle, to give the direction: angle 0 from (10, 20) gives
    // (110, 20).
    const zcoord_tag q{pickup_.x + 100.0f * std::cos(a), pickup_.y + 100.0f * std::sin(a)};
    const zcoord_tag r{pick_.point.x, pick_.point.y};
    float pixels = view->GetValue(22039);
    if (pixels <= 0.0f) pixels = 5.0f;
    // The catch distance is set in pixels, 5 when the setting is not positive, and converted so
    // that it follows the zoom.
    const float tolerance = (window_ != nullptr ? window_ : static_cast<CGWnd*>(view))->DeviceToWorldLength(pixels);
    zcoord_tag out{};
    const int hit = iisitemintersect(view->GetZDoc(), view->GetZView(), &s, &q, pick_.copy, &r, tolerance, &out);
    clearmsg();
    if (hit != 1) {
      // What the pick found stays in the status bar; the prompt in use is
      // bound to the view again, ready for another click.
      view->SetFrameText(pickstatus_, 1);
      if (CPrompt* p = PromptAt(valueat_)) p->Reset(view);
      ShowPromptValues();
      return false;
    }
    DropAutoAlignments(view->GetZView());
    v = {MoveForm::kToLine, pickuptext_, " at " + values_[kAngle].text + " toline " + pick_.itemtext};
    // From here on the meeting point counts as a snapped point, for the tool and for the view.
    snapkind_ = 6;
    snappoint_ = CCoord(out.x, out.y);
    view->SetSnapPoint(snappoint_, 6);
    view->SetFrameText(res(21462) + " " + res(21822), 1);
  }
  // Ctrl may have changed since the flag was last set, and RunMove reads the flag.
  PublishCopyMode();
  const bool ran = RunMove(v);
  lastbuild_ = ran;
  return ran;
}

bool CMoveTool::RunMove(const MoveValues& v) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  const int keep = IsCopyTool() || ctrl_ ? 2 : 1;
  std::string text = MoveCommandText(v, keep);
  CSelCommandBuilder builder;
  bool pickedup = false;
  // Only a move is split, never a copy. The pick-up runs as its own command and the remaining text
  // refers to its results.
  if (keep == 1 && MoveConsidersPickup(v) && builder.IsTooLong(view, text, 1)) {
    RunPickup(view, MovePickupText(v));
    text = MoveAfterPickupText(v, keep);
    pickedup = true;
  }
  int result = 0;
  if ((view->GetToolFlag() & 1) == 0) {
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, true, false, !pickedup, true, nullptr,
                                  true);
  } else {
    result = RunCopies(text, keep, pickedup);
  }
  // A selection that is too long is reported, but the tool still finishes and the command counts
  // as run.
  if (result == -1) ReportSelectionTooLong(view, pickedup);
  finished_ = true;
  return true;
}

int CMoveTool::RunCopies(const std::string& text, int keep, bool pickedup) {
  CCadView* view = GetCadView();
  CGeometryMgr* g = GeometryOf(view);
  if (view == nullptr || g == nullptr) return 0;
  CKMPlotHint hint(view);
  // After a separate pick-up no new undo step is begun, while EndUndo below runs in both cases.
  if (!pickedup) g->BeginUndo(&hint);
  std::string joined;
  const int result = RunTransformPerLayer(view, GetAssignToLayer() != 0, text, keep, nullptr, &joined);
  g->EndUndo(&hint);
  hint.ClearHints();
  // The text collected from the layers becomes the new selection; when it is empty the old
  // selection stays.
  if (!joined.empty()) {
    CViewSelection* selection = view->GetViewSelection();
    selection->Clear(false);
    selection->SetFromText(joined, nullptr);
  }
  return result;
}

// ---------------------------------------------------------------- the copy tool's strip

int CCopyToolCtrl::BuildControls(qb::desk::Window* host) {
  const std::string text(qb::res::string(18417));
  const int width = toolbarbits::textwidth(host != nullptr ? host : this, text);
  const uint32_t style = qb::kStyleChild | qb::kStyleVisible | qb::kButtonAutoCheckBox;
  QWidget* w = qb::desk::makecontrol("BUTTON", style, text, widget());
  if (w == nullptr || !box_.attach(w, this, kCheckId)) return 0;
  qb::desk::connectnotifications(&box_, "BUTTON", style);
  box_.settext(text);
  // The box is 24 wider than its text and the strip 40 wider. For a text of 60 the box runs from
  // 12 to 96 in a strip of 100.
  box_.movewindow(12, 3, width + 24, 21);
  box_.setcheck(qb::kChecked);
  AddHintId(kCheckId);
  SetStripWidth(width + 40);
  return 1;
}

void CCopyToolCtrl::Init() {
  // The application's setting; without an application the copies are
  // assigned, as the application starts.
  CCadApp* app = GetCadApp();
  assigntolayer_ = app != nullptr ? app->GetAssignToLayer() : 1;
  if (box_.exists()) {
    box_.showwindow(qb::kShowHide);
    box_.setcheck(assigntolayer_ != 0 ? qb::kChecked : qb::kUnchecked);
  }
}

int CCopyToolCtrl::GetAssignToLayer() {
  // The check box decides while it exists; without it the value from Init, or the last one read,
  // is returned.
  if (box_.exists()) assigntolayer_ = box_.getcheck() == qb::kChecked ? 1 : 0;
  return assigntolayer_;
}

bool CCopyToolCtrl::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits carry the control's id and the high 16 bits the notification.
  if ((wparam & 0xFFFF) == kCheckId && (wparam >> 16) == qb::kNotifyButtonClicked) {
    // Called to store the new check state before the tool is told of the change.
    GetAssignToLayer();
    if (tool_ != nullptr) tool_->OnControlsChanged();
    return true;
  }
  return CControlsWindow::oncommand(wparam, lparam);
}

CCopyTool::~CCopyTool() {
  if (controls_.exists()) controls_.destroywindow();
}

bool CCopyTool::Initialize() {
  if (!CMoveTool::Initialize()) return false;
  // A repeated call keeps the strip it has instead of making a second one.
  if (controls_.exists()) return true;
  qb::desk::Window* bar = FramePromptBar(GetCadView());
  // Without a prompt bar the tool works with the setting alone.
  if (bar == nullptr) return true;
  // After the last prompt on the bar.
  int x = 0;
  // Finds the rightmost edge of the prompts that sit on a parent window; with none the strip
  // starts at 0.
  for (int k = kAngle; k < kPrompts; ++k)
    if (CPrompt* p = PromptAt(k); p != nullptr && p->Edit().exists() && p->Edit().parent() != nullptr)
      x = std::max(x, static_cast<int>(p->GetRect().right));
  controls_.SetView(GetCadView());
  if (controls_.CreateInHost(bar) == 0) return false;
  // The strip itself starts there, clear of the prompts.
  const qb::winrect strip = controls_.clientrect();
  controls_.movewindow(x, 0, controls_.StripWidth(), strip.bottom - strip.top);
  controls_.Init();
  // Set last: until then oncommand finds no tool to notify.
  controls_.SetTool(this);
  return true;
}

void CCopyTool::ShowPrompts(bool show) {
  CMoveTool::ShowPrompts(show);
  // The strip follows show alone; the state and blocked input, which can hide the prompts, do not
  // affect it.
  if (controls_.exists()) controls_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}
