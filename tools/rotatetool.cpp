#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "app/cadview.h"
#include "app/desview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/propdefaults.h"
#include "core/model/itemrefs.h"
#include "iface/draftaids.h"
#include "iface/geometry.h"
#include "iface/selectionqueries.h"
#include "iface/selectionrecords.h"
#include "iface/items.h"
#include "iface/propdefaults.h"
#include "iface/undo.h"
#include "iface/viewsettings.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"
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
  pickinselection_ = false;
  pickaligned_ = false;
  mergerotation_ = false;
  const int flags = GetAppSnapFlags();
  rotprompt_.Reset(GetCadView());
  if (rotprompt_.State() != 0) rotprompt_.SetState(0);
  SetAppSnapFlags(flags);
  SetState(3);
}

void CGenRotateTool::SetState(int state) {
  CMoveTool::SetState(state);
  // The put-down of the turned items snaps with the word of its own state.
  if (state == 1) SetAppSnapFlags(0x701);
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
    // The angle and the put-down are asked for by their prompts.
    default: return;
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
      // The click turns by the angle the drag snapped to.
      bool snapped = false;
      const std::string angle = PickedAngle(window_, TurnEnd(point, &snapped));
      if (!angle.empty()) RunRotation(angle);
      return;
    }
    default:
      // The rotated items picked up: move them like the move tool. A pick-up
      // on an aligned point of them may merge with the rotation, unless its
      // text is worked out from points that the rotation moves.
      pickup_ = point;
      pickuptext_ = text;
      mergerotation_ = pickaligned_ && !IsCalculatedPoint(pickuptext_);
      pickaligned_ = false;
      // The put-down may go onto any point of the design.
      pickinselection_ = false;
      start_ = end_ = pickup_;
      hasstart_ = true;
      SetWaitingForStart(false);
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
  int failed = 0;
  turn_ = view->EvaluateReal("(" + angle + ")", &failed) * static_cast<float>(kPi / 180.0);
  clearmsg();
  if (failed != 0) turn_ = 0.0f;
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
    result = RunCopies(text, 2, pickedup);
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
    pickinselection_ = true;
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

bool MergesRotation(const MergeInput& in) {
  // Each rule overrides the ones before it.
  bool merge = in.pickupaligned;
  if (in.atfixedpoint) merge = true;
  if (in.form == MoveForm::kToLine) merge = false;
  if (in.form == MoveForm::kPolar) merge = true;
  if (in.form != MoveForm::kFromPos && (in.snapkind == 5 || in.snapkind == 6)) merge = false;
  if (in.expressions == 1 && in.putdownaligned) merge = false;
  // A text worked out from the turned items names another point once the
  // rotation is undone.
  if (IsCalculatedPoint(in.pickuptext)) merge = false;
  return merge;
}

bool CGenRotateTool::PickAt(CGWnd* window, CCoord world, std::string* status) {
  // Only the pick itself may set the alignment flag of the move.
  const bool used = alignused_;
  alignused_ = false;
  pickcursor_ = world;
  bool aligned = false;
  bool picked = false;
  CCadView* view = GetCadView();
  if (pickinselection_ && view != nullptr && !view->GetViewSelection()->IsEmpty()) {
    picked = PickInSelection(window, world, status, &aligned);
  } else {
    picked = CMoveTool::PickAt(window, world, status);
  }
  pickaligned_ = aligned || alignused_;
  // A put-down on a point of the turned items names where the rotation
  // took them: like an aligned point, it keeps the rotation apart.
  if (state_ == 1 && picked && pointfound_ && (snapkind_ == 5 || snapkind_ == 6) && view != nullptr &&
      iptnearselection(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record()->refs,
                       zcoord_tag{snappoint_.x, snappoint_.y}, 0.005f))
    pickaligned_ = true;
  clearmsg();
  alignused_ = used || alignused_;
  return picked;
}

bool CGenRotateTool::PickInSelection(CGWnd* window, CCoord world, std::string* status, bool* aligned) {
  *aligned = false;
  CCadView* view = GetCadView();
  if (window == nullptr || view == nullptr || view->GetZDoc() == nullptr) return false;
  const zselitemref* refs = view->GetViewSelection()->Record()->refs;
  ClearPickRecord();
  SetAlignOptions();
  zpickresult pick{};
  int snapped = 0;
  iprompt_select_sel(&pick, view->GetZDoc(), view->GetZView(), zcoord_tag{world.x, world.y}, SnapTolerance(), refs,
                     GetAppSnapFlags(), static_cast<int>(GetMarkerFlags()), &snapped, 1);
  clearmsg();
  std::string text;
  if (pick.item != nullptr && pick.snapped != 0) {
    zdoc_tag* olddoc = getcurdoc();
    zview_tag* oldview = getcurview();
    setcurdoc(view->GetZDoc());
    setcurview(view->GetZView());
    std::vector<char> buffer(kRefBufferSize + 8, '\0');
    int length = 0;
    formatitemreftext(buffer.data(), &length, &pick, 1);
    clearmsg();
    setcurdoc(olddoc);
    setcurview(oldview);
    if (length > 0 && length < kRefBufferSize) text.assign(buffer.data(), static_cast<size_t>(length));
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
  }
  const bool item = pick.item != nullptr;
  const int type = item ? pick.item->type : 0;
  const zgeomline line = item ? pick.line : zgeomline{};
  const CCoord at(pick.point.x, pick.point.y);
  clearpickresult(&pick);
  if (text.empty()) {
    // Items inside a selected group (copies are made as one) are not the
    // selection's own entries: a point of the design's pick counts when it
    // lies on the selected items.
    std::string whole;
    if (CMoveTool::PickAt(window, world, &whole) && pointfound_ && (snapkind_ == 5 || snapkind_ == 6) &&
        iptnearselection(view->GetZDoc(), view->GetZView(), refs, zcoord_tag{snappoint_.x, snappoint_.y}, 0.005f)) {
      clearmsg();
      *aligned = snapkind_ == 5;
      if (status != nullptr) *status = whole;
      return true;
    }
    clearmsg();
  }
  haspicked_ = item;
  pickedtype_ = type;
  pickedline_ = line;
  pointfound_ = !text.empty();
  alignused_ = false;
  if (pointfound_) {
    snappoint_ = at;
    pointtext_ = qb::toutf8(text);
    snapkind_ = SnapKindOf(true, pointtext_, pickedtype_, false);
    *aligned = snapped != 0;
  } else {
    // Nothing of the selection there: the free point, aligned with the
    // guides when they cross there.
    snapkind_ = 7;
    pointtext_.clear();
    if (AlignToGuides()) alignused_ = true;
  }
  const bool found = pointfound_ || haspicked_ || alignused_;
  if (status != nullptr) *status = found ? res(21462) + " " + SnapKindWord(snapkind_) : res(22000);
  view->SetSnapPoint(snappoint_, snapkind_);
  if (found) view->SetSnapText(pointtext_);
  return found;
}

std::string CGenRotateTool::UnturnedPickupText() {
  CCadView* view = GetCadView();
  // The rotation by the angle about the fixed point, whose inverse takes
  // the pick-up point back onto the unturned items.
  const float c = std::cos(turn_), s = std::sin(turn_);
  ztransform_tag turn{about_.x - (c * about_.x - s * about_.y), about_.y - (s * about_.x + c * about_.y), c, -s, s, c};
  const float at[2] = {pickup_.x, pickup_.y};
  std::vector<char> buffer(kRefBufferSize + 8, '\0');
  igetoldpickuppoint(view->GetZDoc(), view->GetZView(), &turn, pickmode_, 1, 0, at, buffer.data());
  clearmsg();
  std::string text(buffer.data());
  text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
  if (text.empty()) return text;
  text = qb::toutf8(text);
  // The core names the picked item's nearest point, which the rotation need
  // not take onto the pick-up point: only a point that it does is the one.
  int failx = 0, faily = 0;
  const float x = view->EvaluateReal("xord(" + text + ")", &failx);
  const float y = view->EvaluateReal("yord(" + text + ")", &faily);
  clearmsg();
  if (failx != 0 || faily != 0) return std::string();
  const float unit = view->GetUnitScale();
  const float tx = turn.tx + c * x * unit - s * y * unit, ty = turn.ty + s * x * unit + c * y * unit;
  if (std::fabs(tx - pickup_.x) >= 0.005f || std::fabs(ty - pickup_.y) >= 0.005f) return std::string();
  return text;
}

bool CGenRotateTool::RunMergedMove(const MoveValues& in, int keep) {
  CCadView* view = GetCadView();
  CKMView* k = view->GetView();
  if (k == nullptr || igetnumundos(view->GetZDoc()) < 1) return false;
  const bool copying = (savedflags_ & 1) != 0;
  std::string sel;
  view->GetViewSelection()->GetText(&sel);
  const bool undone = k->Undo(false, false, true) == 0;
  clearmsg();
  if (!undone) return false;
  if (view->GetViewSelection()->IsEmpty() && !sel.empty() && !copying)
    view->GetViewSelection()->SetFromText(sel, nullptr);
  MoveValues v = in;
  CSelCommandBuilder builder;
  if (copying && v.form == MoveForm::kFromPos) {
    const std::string old = UnturnedPickupText();
    if (old.empty()) {
      // No point of the unturned items comes there: the copies turned again,
      // and moved.
      k->Redo(false, false);
      clearmsg();
      view->SetToolFlag(0);
      const int result = builder.RunTransform(view, MoveCommandText(v, 1), nullptr, 1, -1, 0, nullptr, true, true,
                                              true, true, nullptr, true);
      if (result == -1) ReportSelectionTooLong(view, false);
      return true;
    }
    v.a = old;
  }
  const std::string angle = angletext_;
  std::string text = MergedRotateMoveText(v, abouttext_, angle);
  bool pickedup = false;
  switch (v.form) {
    case MoveForm::kFromPos:
      if (builder.IsTooLong(view, text, keep)) {
        RunPickup(view, "PICKUP ROT " + angle, "PICKUP FROM " + v.a + " POS " + v.b);
        text = " group rot #pickupang from #pickupx #pickupy pos #putdownx #putdowny";
        pickedup = true;
      }
      break;
    case MoveForm::kPolar:
    case MoveForm::kBy: {
      const bool refs = HasItemReferences(v.b) || HasItemReferences(angle) || HasItemReferences(abouttext_) ||
                        (v.form == MoveForm::kBy && HasItemReferences(v.a));
      if (keep == 1 && refs && builder.IsTooLong(view, text, 1)) {
        RunPickup(view, "PICKUP ROT " + angle,
                  "PICKUP ABOUT " + abouttext_ +
                      (v.form == MoveForm::kPolar ? " " + v.b : " BY (" + v.a + ") (" + v.b + ")"));
        text = " group about #pickupx #pickupy rot #pickupang by #putdownx #putdowny";
        pickedup = true;
      }
      break;
    }
    default: break;
  }
  if (horizontaltexts(view)) text += " HORIZ";
  int result = 0;
  if (copying) {
    result = RunCopies(text, keep, pickedup);
  } else {
    result = builder.RunTransform(view, text, nullptr, keep, -1, 0, nullptr, true, true, !pickedup, true, nullptr,
                                  true);
  }
  view->SetToolFlag(0);
  if (result == -1) ReportSelectionTooLong(view, pickedup);
  return true;
}

bool CGenRotateTool::BuildCommand() {
  const bool ran = CMoveTool::BuildCommand();
  if (!ran && state_ == 1) pickinselection_ = false;
  return ran;
}

bool CGenRotateTool::RunMove(const MoveValues& v) {
  CCadView* view = GetCadView();
  if (view == nullptr) return false;
  MergeInput in;
  in.pickupaligned = mergerotation_;
  in.atfixedpoint = std::fabs(pickup_.x - about_.x) < 0.005f && std::fabs(pickup_.y - about_.y) < 0.005f;
  in.form = v.form;
  in.snapkind = snapkind_;
  for (int k = kAngle; k < kPrompts; ++k) in.expressions += values_[k].text.empty() ? 0 : 1;
  in.putdownaligned = pickaligned_;
  in.pickuptext = pickuptext_;
  const bool merge = MergesRotation(in) && !angletext_.empty() && !MergedRotateMoveText(v, abouttext_, angletext_).empty();
  const int keep = (savedflags_ & 1) != 0 ? 2 : 1;
  view->SetToolFlag(savedflags_);
  ctrl_ = false;
  if (merge && RunMergedMove(v, keep)) {
    finished_ = true;
    return true;
  }
  // The rotation stays; the turned items move.
  view->SetToolFlag(0);
  return CMoveTool::RunMove(v);
}

CCoord CGenRotateTool::TurnEnd(CCoord point, bool* snapped) const {
  // The turn is counted from the handle's direction: Shift rounds it to
  // right angles, otherwise to the snap angle.
  float angle = 0.0f;
  *snapped = false;
  return shift_ ? SnapAngleFromAxisAt(about_, point, refangle_, false, &angle, snapped)
                : SnapAngleFromAxisStep(about_, point, refangle_, false, &angle, snapped);
}

void CGenRotateTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (window_ == nullptr) return;
  if (state_ == 1) return CMoveTool::DrawRubberBand(dc);
  if (state_ != 2) return;
  if (!IsDrawn()) {
    // A new cursor point: an erase draws what was drawn.
    end_ = TurnEnd(world_, &anglesnapped_);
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
  DrawExtensionLine(dc, a, e, std::atan2(e.y - a.y, e.x - a.x));
  RestoreBlackPen(dc);
  if (anglesnapped_) DrawRecordLabel(dc, e, &rotprompt_);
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
