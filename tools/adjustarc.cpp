/*
 * Turns a picked item into an arc by way of one text command. In state 0 a click picks the item
 * and keeps its ends, and in state 1 the radius prompt and the cursor decide the new shape. While
 * the cursor moves, DrawRubberBand works out the arc, writes its radius into the prompt and
 * records whether the long way round is meant. ExecuteCommand later reads those same values, so
 * what was last drawn is what the command describes. AdjustArcText holds the wording apart from
 * any window, and a finished command returns the tool to state 0.
 */
#include "tools/adjustarc.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/msgboxes.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/drags.h"
#include "iface/geometry.h"
#include "iface/plothelpers.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "tools/toolbarbits.h"
#include "ui/common/util/planegeom.h"

namespace {

using toolbarbits::barof;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

}  // namespace

// An arrow gets a "change" command: by radius if the prompt was set, through the named point if
// snapped, otherwise through an offset from its start. Other items get "adjustarc". Nothing is
// returned when the radius is too small.
std::string AdjustArcText(const AdjustArcInput& in, bool* toosmall) {
  if (toosmall != nullptr) *toosmall = false;
  const bool snapped = in.snapkind == 5 || in.snapkind == 6;
  if (in.arrow) {
    if (!in.promptfree) return "change " + in.item + " to radius " + in.radius;
    if (snapped) return "change " + in.item + " to thro " + in.point;
    char text[1024];
    // The point is written relative to the item's own start. For item L1 with dx 2 and dy -1 this
    // gives (xord(start(L1))+2.000, yord(start(L1))+-1.000).
    std::snprintf(text, sizeof text, "change %s to thro (xord(start(%s))+%.3f, yord(start(%s))+%.3f)",
                  in.item.c_str(), in.item.c_str(), in.dx, in.item.c_str(), in.dy);
    return text;
  }
  // After a snap the radius prompt's expression names the point to pass through, which is why
  // in.radius follows "thro" here.
  if (snapped) return "adjustarc " + in.item + " thro " + in.radius;
  const float r = std::fabs(in.radiusvalue);
  // An arc cannot join two ends further apart than its diameter. A shortfall up to 0.005 is let
  // through as rounding: with half chord 5, radius 4.998 passes and 4.9 does not.
  if (in.halfchord > r && in.halfchord - r > 0.005f) {
    if (toosmall != nullptr) *toosmall = true;
    return std::string();
  }
  return "adjustarc " + in.item + " radius " + in.radius + (in.longarc ? " long" : "");
}

CAdjustArc::~CAdjustArc() = default;

// Can be called again: the prompt window is created only if it does not exist, and the prompt is
// listed only once.
bool CAdjustArc::Initialize() {
  qb::winpoint pos{0, 0};
  if (!radius_.Edit().exists() && !radius_.Create(pos, this, barof(GetCadView()))) return false;
  if (prompts_.empty()) AddPrompt(&radius_);
  return true;
}

void CAdjustArc::Restart() {
  item_.Reset();
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  // Set before the base class restarts, so that HasRubberBand already answers no during that call.
  state_ = 0;
  CDragPromptTool::Restart();
  SetState(0);
}

void CAdjustArc::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  // Entering the current state again brings back its snap flags, prompt and status text after an
  // interruption.
  if (!on) SetState(state_);
}

void CAdjustArc::SetState(int state) {
  // Must come before state_ changes, because the band is drawn only in state 1.
  EraseRubberBand();
  state_ = state;
  if (state == 0) {
    SetAppSnapFlags(0x4C820);
    radius_.Show(qb::kShowHide);
  } else {
    SetAppSnapFlags(0x40700);
    radius_.Show(qb::kShowNormal);
    SetCurrentPrompt(&radius_);
  }
  ShowStatusPrompt();
}

void CAdjustArc::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  // State 1 writes nothing here.
  if (state_ == 0) view->SetFrameText(res(21829), 0);
}

// Follows the path of real typing: the prompt becomes current, takes the text and receives Return.
void CAdjustArc::TypeValue(const std::string& text) {
  if (current_ != &radius_) SetCurrentPrompt(&radius_);
  radius_.SetState(1);
  if (radius_.Edit().exists()) radius_.Edit().settext(text);
  radius_.OnKey(qb::kKeyReturn, 1, 0);
}

bool CAdjustArc::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  if (state_ == 0) {
    if (view == nullptr || Window() == nullptr) return false;
    // A miss counts as handled, so the tool stays in state 0 and waits for another click.
    if (!PickItem(view, Window(), WorldPoint(), pickmode_, &item_) || item_.copy == nullptr) return true;
    itemtext_ = item_.itemtext;
    const zcoord_tag s = igetstartpt(item_.copy), e = igetendpt(item_.copy);
    clearmsg();
    itemstart_ = CCoord(s.x, s.y);
    itemend_ = CCoord(e.x, e.y);
    // An arc whose two ends meet is a full circle. It has no chord to work from, so the drawing
    // uses its centre instead.
    closed_ = item_.type == ITEM_LINE && item_.line.radius > 0.0f && NearlyEqual(s.x, e.x) &&
              NearlyEqual(s.y, e.y);
    centre_ = CCoord(item_.line.centrex, item_.line.centrey);
    if (RejectOneUpLine(item_)) {
      Restart();
      return true;
    }
    SetState(1);
    return true;
  }
  // Without a typed expression the click itself goes to the prompt. If OnPick returns 0 the step
  // is not complete and no command is run.
  if (current_ != nullptr && !current_->HasExpression()) {
    const CCoord world = Window() != nullptr ? Window()->DeviceToWorld(DevicePoint()) : WorldPoint();
    if (current_->OnPick(Window(), world) == 0) return true;
  }
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  // ExecuteCommand also returns true after a radius that was too small, so the tool restarts then
  // too. Only a missing expression keeps the item and moves to the next prompt.
  if (ExecuteCommand()) Restart();
  else SetCurrentPrompt(GetPromptAfterPick(current_));
  if (app != nullptr) app->EndWaitCursor();
  return true;
}

bool CAdjustArc::ExecuteCommand() {
  if (!radius_.HasExpression()) return false;
  CCadView* view = GetCadView();
  AdjustArcInput in;
  in.arrow = item_.type == ITEM_ARROW;
  in.promptfree = radius_.IsFree();
  in.item = itemtext_;
  in.radius = radius_.Expression();
  in.point = PointText();
  in.snapkind = GetSnapKind();
  // For a full circle this is 0, so no radius is refused as too small.
  in.halfchord = std::hypot(itemend_.x - itemstart_.x, itemend_.y - itemstart_.y) / 2.0f;
  in.radiusvalue = radius_.Value();
  in.longarc = long_;
  // Only an unsnapped arrow with a free prompt uses the offsets. The evaluator works them out from
  // the point text, or from (#x,#y) if there is none.
  if (in.arrow && in.promptfree && in.snapkind != 5 && in.snapkind != 6 && view != nullptr) {
    const std::string p = in.point.empty() ? "(#x,#y)" : in.point;
    int failed = 0;
    in.dx = view->EvaluateReal("xord(" + p + ")-xord(start(" + in.item + "))", &failed);
    in.dy = view->EvaluateReal("yord(" + p + ")-yord(start(" + in.item + "))", &failed);
  }
  bool toosmall = false;
  lastcommand_ = AdjustArcText(in, &toosmall);
  if (toosmall) ShowAppMessageBoxById(22156, qb::kBoxOk | qb::kBoxIconWarning, qb::kNoWindow);
  if (CKMView* k = view != nullptr ? view->GetView() : nullptr)
    k->TraceLine("Adjust Arc cmd is [" + lastcommand_ + "]\n");
  // The text is empty when the radius was refused, so after the warning nothing is executed.
  if (!lastcommand_.empty())
    if (CGeometryMgr* g = GeometryOf(view)) g->Execute(lastcommand_, false, false, nullptr, true);
  return true;
}

void CAdjustArc::showradius(CGWnd* window, float radius) {
  // A point snapped to later names the arc's pass-through point itself.
  radius_.SetArcMode(3, std::string(), std::string());
  radius_.SetValue(window, radius);
}

void CAdjustArc::DrawRubberBand(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  if (state_ != 1 || w == nullptr || radius_.HasExpression()) return;
  const bool show = !radius_.HasExpression() || current_ == &radius_;
  // The radius is the distance from the fixed centre to the cursor, after snapping that length.
  if (closed_) {
    bool snapped = false;
    const CCoord p = SnapLength(centre_, WorldPoint(), &snapped);
    const float r = std::hypot(p.x - centre_.x, p.y - centre_.y);
    if (show) showradius(w, r);
    DrawCircle(dc, w->WorldToDevice(centre_), w->WorldToDeviceLength(r));
    DrawLabelAbove(dc, DevicePoint(), radius_.DisplayText());
    return;
  }
  const CCoord s = w->WorldToDevice(itemstart_), e = w->WorldToDevice(itemend_), c = DevicePoint();
  bool draw = true, arc = true;
  CCadApp* app = GetCadApp();
  const float tolerance = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 0.0f;
  // With the cursor nearer to the chord than the snap tolerance, the band becomes a straight line.
  if (std::fabs(iDetOff(s.x, s.y, e.x, e.y, c.x, c.y)) < tolerance) arc = false;
  clearmsg();
  float radius = 0.0f;
  int failed = 0, flag = 0;
  const zcoord_tag core = iarc3pts(s.x, s.y, e.x, e.y, c.x, c.y, &radius, &failed, &flag);
  clearmsg();
  if (failed != 0) draw = false;
  const float half = std::hypot(e.x - s.x, e.y - s.y) / 2.0f;
  // The radius is rounded as a world length, so that the shown value
  // lands on the snap length.
  const float rounded = RoundLength(w->DeviceToWorldLength(std::fabs(radius)), nullptr);
  // The sign flips here: from now on a negative r stands for a positive radius from iarc3pts. The
  // sign later decides the drawing direction.
  float r = radius < 0.0f ? w->WorldToDeviceLength(rounded) : -w->WorldToDeviceLength(rounded);
  // Rounding can make the radius shorter than half the chord. It is then raised to half, a
  // semicircle: half 5 and r 4.8 give 5.
  if (half - std::fabs(r) > 0.005f) r = r < 0.0f ? -half : half;
  // The centre on the bisector at the distance the radius gives, toward
  // the core's centre.
  const CCoord m((s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f);
  // Right triangle of radius, half chord and bisector: r 5 and half 3 put the centre 4 from the
  // midpoint. fabs covers an r that is still a trifle below half.
  const float along = std::sqrt(std::fabs(r * r - half * half));
  CCoord dir(core.x - m.x, core.y - m.y);
  const float dl = std::hypot(dir.x, dir.y);
  const CCoord centre = dl > 0.0f ? CCoord(m.x + dir.x / dl * along, m.y + dir.y / dl * along) : m;
  const float worldradius = r < 0.0f ? -w->DeviceToWorldLength(-r) : w->DeviceToWorldLength(r);
  if (show) showradius(w, worldradius);
  const CCoord cw = w->DeviceToWorld(centre);
  // True when the centre lies left of the line from start to end, or on it. Ends (0,0) and (10,0)
  // with centre (5,3) give 30, so true. It is set before the early returns below, and the flip for
  // positive radii follows them.
  long_ = (itemend_.x - itemstart_.x) * (cw.y - itemstart_.y) - (itemend_.y - itemstart_.y) * (cw.x - itemstart_.x) >=
          0.0f;
  if (!draw) return;
  if (!arc) {
    DrawBandLine(dc, s, e);
    return;
  }
  if (worldradius >= 0.0f) long_ = !long_;
  // The two ends change places with the sign, so the arc bulges to the cursor's side in both
  // cases.
  if (worldradius >= 0.0f) DrawArcOffset(dc, centre, s, e, std::fabs(r));
  else DrawArcOffset(dc, centre, e, s, std::fabs(r));
  DrawLabelAbove(dc, c, radius_.DisplayText());
}
