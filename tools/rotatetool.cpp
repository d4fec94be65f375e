#include <cctype>
#include <cmath>

#include "app/cadview.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/propdefaults.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "iface/propdefaults.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/linetool.h"
#include "tools/movetool.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

float direction(CCoord a, CCoord b) {
  double t = std::atan2(b.y - a.y, b.x - a.x);
  if (t < 0.0) t += 2.0 * kPi;
  return static_cast<float>(t);
}

bool horizontaltexts(CCadView* view) {
  zdimprops props{};
  igetdimpropdefaults(view->GetZDoc(), view->GetZView(), &props);
  clearmsg();
  return props.texthr != 0;
}

}  // namespace

std::string RotateCommandText(const std::string& about, const std::string& angle, bool horizontal) {
  return "group about " + about + " rot " + angle + (horizontal ? " HORIZ" : "");
}

bool IsCalculatedPoint(const std::string& text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.rfind("HANDLE", 0) == 0 || upper.find("XORD") != std::string::npos ||
         upper.find("YORD") != std::string::npos;
}

bool CGenRotateTool::Initialize() {
  if (!rotprompt_.Edit().exists()) {
    qb::winpoint pos{0, 0};
    if (!rotprompt_.Create(pos, this, FramePromptBar(GetCadView()))) return false;
    rotprompt_.Show(qb::kShowHide);
  }
  return CMoveTool::Initialize();
}

void CGenRotateTool::Stop() {
  rotprompt_.Show(qb::kShowHide);
  CMoveTool::Stop();
}

void CGenRotateTool::Restart() {
  savedflags_ = 0;
  CMoveTool::Restart();
  if (finished_) return;
  typedangle_.clear();
  angletext_.clear();
  const int flags = GetAppSnapFlags();
  rotprompt_.Reset(GetCadView());
  if (rotprompt_.State() != 0) rotprompt_.SetState(0);
  SetAppSnapFlags(flags);
  SetState(3);
}

void CGenRotateTool::SetState(int state) {
  CMoveTool::SetState(state);
  rotprompt_.Enable(state == 2);
  CCadView* view = GetCadView();
  const bool shown = !IsSuspended() && state >= 2 && state <= 4 && (view == nullptr || !view->IsInputBlocked());
  rotprompt_.Show(shown ? qb::kShowNormal : qb::kShowHide);
}

void CGenRotateTool::ShowPrompts(bool show) {
  CMoveTool::ShowPrompts(show);
  CCadView* view = GetCadView();
  const bool shown = show && state_ >= 2 && state_ <= 4 && (view == nullptr || !view->IsInputBlocked());
  rotprompt_.Show(shown ? qb::kShowNormal : qb::kShowHide);
}

void CGenRotateTool::AcceptPromptInput(CPrompt* prompt, uint32_t mouseflags) {
  if (prompt != &rotprompt_) return CMoveTool::AcceptPromptInput(prompt, mouseflags);
  ctrlenter_ = false;
  if (state_ == 2) EnterValue(prompt->EditText());
}

std::string CGenRotateTool::PickedAngle(CGWnd* window, CCoord point) {
  // A free point gives the angle the drag showed; a point of an item an
  // expression of that point, so the angle follows it.
  basepointtext_ = abouttext_;
  rotprompt_.SetExpression(std::string());
  if (rotprompt_.State() != 0) {
    const int flags = GetAppSnapFlags();
    rotprompt_.SetState(0);
    SetAppSnapFlags(flags);
  }
  rotprompt_.SetFromPoints(window, about_, point);
  if (rotprompt_.OnPick(window, point) == 0) return std::string();
  return rotprompt_.Expression();
}

void CGenRotateTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  switch (state_) {
    case 3: return view->SetFrameText(res(22070), 0);
    case 4: return view->SetFrameText(res(22069), 0);
    case 0: return view->SetFrameText(res(21639), 0);
    case 2: return view->SetFrameText(res(21467) + (typing_.empty() ? "" : ": " + typing_), 0);
    default: return CConLineAO::ShowStatusPrompt();
  }
}

void CGenRotateTool::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (state_ == 2 || state_ == 3 || state_ == 4) {
    // Only the angle takes typing; the line prompts are hidden meanwhile.
    if (key == qb::kKeyReturn && state_ == 2) {
      if (!typing_.empty()) EnterValue(typing_);
      return;
    }
    if (key == qb::kKeyTab) return;
  }
  if (key == qb::kKeyEscape) {
    // Esc ends the tool, which deletes it: nothing of it is touched after.
    CMoveTool::OnKeyDown(view, key, repeat, flags);
    return;
  }
  CMoveTool::OnKeyDown(view, key, repeat, flags);
  // Keys typed on the view show in the angle's prompt as they are typed.
  if (state_ == 2 && !typing_.empty() && rotprompt_.Edit().exists()) rotprompt_.Edit().settext(typing_);
}

bool CGenRotateTool::EnterValue(const std::string& text, bool ctrl) {
  if (state_ != 2) return state_ == 3 || state_ == 4 ? false : CMoveTool::EnterValue(text, ctrl);
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  int failed = 0;
  view->EvaluateReal(text, &failed);
  if (failed != 0 || text.empty()) {
    clearmsg();
    view->SetFrameText(res(21466), 0);
    return false;
  }
  EraseRubberBand();
  typing_.clear();
  // The prompt takes the typed angle as typed into it: in the direction
  // the drag last showed.
  std::string angle = text;
  if (rotprompt_.Edit().exists()) {
    rotprompt_.Edit().settext(text);
    if (rotprompt_.State() != 1) rotprompt_.SetState(1);
    rotprompt_.SetExpression(std::string());
    if (rotprompt_.OnPick(window_, world_) == 0) return false;
    angle = rotprompt_.Expression();
    const int flags = GetAppSnapFlags();
    rotprompt_.SetState(0);
    SetAppSnapFlags(flags);
  }
  return RunRotation(angle);
}

void CGenRotateTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || finished_) return;
  if (state_ == 1) return CConLineAO::OnLButtonUp(view, flags, x, y);
  ctrl_ = (flags & qb::kModControl) != 0;
  CCoord point;
  std::string text;
  PickPoint(v, flags, x, y, &point, &text);
  switch (state_) {
    case 3:
      about_ = point;
      abouttext_ = text;
      promptpoint_ = about_;
      basepointtext_ = abouttext_;
      SetState(4);
      return;
    case 4: {
      handle_ = point;
      handletext_ = text;
      CCoord r = handle_;
      if (std::fabs(handle_.x - about_.x) < 0.005f && std::fabs(handle_.y - about_.y) < 0.005f) {
        r = CCoord(about_.x + 5.0f, about_.y);
        reftext_ = "0";
      } else {
        reftext_ = "ang(" + abouttext_ + ", " + handletext_ + ")";
      }
      refangle_ = direction(about_, r);
      rotprompt_.SetReferenceAngle(refangle_, reftext_);
      draginfo_.SetRotateDrag(v->GetViewSelection(), about_, r);
      lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
      SetState(2);
      SetAppSnapFlags(0x700);
      rotprompt_.Activate();
      return;
    }
    case 2: {
      const std::string angle = PickedAngle(window_, point);
      if (!angle.empty()) RunRotation(angle);
      return;
    }
    default:
      // The rotated items picked up: move them like the move tool.
      pickup_ = point;
      pickuptext_ = text;
      start_ = end_ = pickup_;
      hasstart_ = true;
      awaitstart_ = false;
      ctrl_ = false;
      SetState(1);
      StartMoveDrag();
      return;
  }
}

bool CGenRotateTool::RunRotation(const std::string& angle) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  angletext_ = angle;
  PublishCopyMode();
  std::string text = RotateCommandText(abouttext_, angle, false);
  int keep = 1;
  const int flags = view->GetToolFlag();
  if ((flags & 1) != 0) {
    keep = 2;
    savedflags_ = flags;
  }
  CSelCommandBuilder builder;
  bool pickedup = false;
  if (flags == 0 && HasItemReferences(angle) && builder.IsTooLong(view, text, keep)) {
    RunPickup(view, "PICKUP ROT " + angle);
    text = RotateCommandText(abouttext_, "#PICKUPANG", false);
    pickedup = true;
  }
  if (horizontaltexts(view)) text += " HORIZ";
  int result = 0;
  if ((flags & 1) != 0) {
    CGeometryMgr* g = GeometryOf(view);
    CKMPlotHint hint(view);
    if (!pickedup) g->BeginUndo(&hint);
    idelundoseltext(view->GetZDoc());
    std::string joined;
    result = RunTransformPerLayer(view, GetAssignToLayer() != 0, text, 2, nullptr, &joined);
    g->EndUndo(&hint);
    hint.ClearHints();
    // The copies are not selected: the references the core gives new copies
    // cannot be selected yet (the core's selection marks fail on them), so
    // the originals stay selected.
    view->SetToolFlag(0);
  } else {
    result = builder.RunTransform(view, text, nullptr, 1, -1, 0, nullptr, true, true, !pickedup, true, nullptr,
                                  true);
  }
  FreeDragItems();
  if (result == -1) {
    ReportSelectionTooLong(view, pickedup);
    finished_ = true;
    return true;
  }
  if (moveafter_) {
    SetState(0);
  } else {
    finished_ = true;
  }
  return true;
}

std::string MergedRotateMoveText(const MoveValues& v, const std::string& about, const std::string& angle) {
  switch (v.form) {
    case MoveForm::kFromPos: return " group rot " + angle + " from " + v.a + " pos " + v.b;
    case MoveForm::kPolar: return " group about " + about + " rot " + angle + " " + v.b;
    case MoveForm::kBy: return " group about " + about + " rot " + angle + " by (" + v.a + ") (" + v.b + ")";
    default: return std::string();
  }
}

bool MergesRotation(CCoord pickup, CCoord about, MoveForm form) {
  if (std::fabs(pickup.x - about.x) < 0.005f && std::fabs(pickup.y - about.y) < 0.005f) return true;
  return form == MoveForm::kPolar;
}

bool CGenRotateTool::RunMove(const MoveValues& v) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  const bool copying = (savedflags_ & 1) != 0;
  const bool merge = !copying && !IsCalculatedPoint(pickuptext_) &&
                     MergesRotation(pickup_, about_, v.form);
  const std::string text = MergedRotateMoveText(v, abouttext_, angletext_) + (horizontaltexts(view) ? " HORIZ" : "");
  CSelCommandBuilder builder;
  // One command turns and moves the items from where they were: the
  // rotation already made is undone first. Too long a command keeps the two
  // steps apart, each with its own pick-up.
  if (merge && !angletext_.empty() && v.form != MoveForm::kToLine && !builder.IsTooLong(view, text, 1)) {
    CKMView* k = view->GetView();
    std::string sel;
    view->GetViewSelection()->GetText(&sel);
    const bool undone = k != nullptr && igetnumundos(view->GetZDoc()) >= 1 && k->Undo(false, false, true) == 0;
    clearmsg();
    if (undone && view->GetViewSelection()->IsEmpty() && !sel.empty())
      view->GetViewSelection()->SetFromText(sel, nullptr);
    if (undone) {
      view->SetToolFlag(0);
      ctrl_ = false;
      const int result =
          builder.RunTransform(view, text, nullptr, 1, -1, 0, nullptr, true, true, true, true, nullptr, true);
      if (result == -1) ReportSelectionTooLong(view, false);
      finished_ = true;
      return true;
    }
  }
  // The rotation stays; the rotated items move.
  view->SetToolFlag(0);
  ctrl_ = false;
  return CMoveTool::RunMove(v);
}

void CGenRotateTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (window_ == nullptr) return;
  if (state_ == 1) return CMoveTool::DrawRubberBand(dc);
  if (state_ != 2) return;
  if (!IsDrawn()) {
    end_ = world_;
    drawnend_ = end_;
  }
  const CCoord a = window_->WorldToDevice(about_);
  const CCoord e = window_->WorldToDevice(drawnend_);
  // The prompt shows the dragged angle unless the user is typing one.
  if (rotprompt_.Edit().exists() && rotprompt_.State() != 1 && typing_.empty()) {
    rotprompt_.SetFromPoints(window_, about_, drawnend_);
    rotprompt_.UpdateDisplay(nullptr);
  }
  SelectRubberBandPen(dc, 2);
  DrawBandLine(dc, a, e, 2);
  RestoreBlackPen(dc);
  const float moved = std::hypot(drawnend_.x - lastdrawn_.x, drawnend_.y - lastdrawn_.y);
  if (moved > 0.005f) {
    FreeDragItems();
    dragitems_ = draginfo_.GetDragItems(drawnend_);
    lastdrawn_ = drawnend_;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  RestoreBlackPen(dc);
}
