/*
 * Lets the user draw an arc from the core's current point by giving its end and then its apex,
 * with a floating prompt for the chord length and one for the height. DrawRubberBand is part of
 * the input and not mere display: on each draw it moves the end or the apex to the cursor and
 * feeds the prompts. A pick then fixes the current value through AcceptPick, and once both values
 * and a valid arc exist, ExecuteCommand sends the command and Restart begins the next arc. Points
 * are kept in world units with a pixel twin, the names ending in dev, and the arc itself is
 * computed in pixels.
 */
#include "tools/arc3pts.h"

#include <cmath>
#include <cstdio>

#include "app/appservices.h"
#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/drags.h"
#include "iface/plothelpers.h"
#include "platform/base/winmsg.h"
#include "tools/toolpick.h"

namespace {

// Serves as a bound for pixel lengths, world lengths and cross products alike, so a change here
// shifts all of those tests.
constexpr float kTol = 0.005f;
constexpr qb::colorref kChordColour = 0xFFFF00;
constexpr qb::colorref kLeaderColour = 0xFFFFFF;

float length(CCoord v) { return std::hypot(v.x, v.y); }
CCoord sub(CCoord a, CCoord b) { return CCoord(a.x - b.x, a.y - b.y); }
CCoord add(CCoord a, CCoord b) { return CCoord(a.x + b.x, a.y + b.y); }
CCoord scale(CCoord a, float k) { return CCoord(a.x * k, a.y * k); }
CCoord mid(CCoord a, CCoord b) { return CCoord((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f); }
// The sign tells on which side of a the vector b lies: (1,0) with (0,1) gives 1, and swapping them
// gives -1. The same turn has the opposite sign where the y axis points the other way, so signs
// from world and pixel points must not be mixed.
float cross(CCoord a, CCoord b) { return a.x * b.y - a.y * b.x; }

// Prefers the main frame and falls back to the view while the frame has no window. The result is
// null without a view.
qb::desk::Window* mainwindowof(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  if (frame != nullptr && frame->exists()) return frame;
  return k;
}

}  // namespace

// ---------------------------------------------------------------- geometry

float HalfCircleRadius(float radius, float halfchord) {
  // The turning direction stays: only the size is brought up.
  if (halfchord - std::fabs(radius) > kTol) return radius < 0.0f ? -halfchord : halfchord;
  // A shortfall within kTol is left alone: with a half chord of 50, a radius of 49.999 stays,
  // while -49.9 becomes -50.
  return radius;
}

ArcThroughPoints ComputeArcThrough(CCoord start, CCoord end, CCoord apex, float tolerance) {
  ArcThroughPoints out;
  // An apex this close to the chord's line gives no usable arc, and the untouched result is
  // returned. With a tolerance of 0 nothing is turned away here and the core's failure flag
  // decides.
  if (std::fabs(iDetOff(start.x, start.y, end.x, end.y, apex.x, apex.y)) < tolerance) return out;
  clearmsg();
  float radius = 0.0f;
  int failed = 0, flag = 0;
  const zcoord_tag c = iarc3pts(start.x, start.y, end.x, end.y, apex.x, apex.y, &radius, &failed, &flag);
  clearmsg();
  if (failed != 0) return out;
  // The core turns the other way round in window pixels.
  radius = -radius;
  const float half = length(sub(end, start)) / 2.0f;
  out.radius = HalfCircleRadius(radius, half);
  out.centre = CCoord(c.x, c.y);
  out.valid = true;
  return out;
}

// The point at the chord's length from start in the direction of toward: from (0,0) toward (3,4)
// with chord 10 it is (6,8). When both points coincide there is no direction and the x axis is
// used.
CCoord ChordEnd(CCoord start, CCoord toward, float chord) {
  const CCoord v = sub(toward, start);
  const float d = length(v);
  if (d < kTol) return CCoord(start.x + chord, start.y);
  return add(start, scale(v, chord / d));
}

// Puts the apex on the bisector of a and e at the given height, with t deciding the side alone.
// For a (0,0), e (10,0), t (5,3) and height 2, k is 30 and the half chord (-5,0) turns into (0,5),
// giving (5,2); t (5,-3) gives (5,-2). A negative height lands on the other side, and coinciding
// ends return their middle.
CCoord ApexFromHeight(CCoord a, CCoord e, CCoord t, float height) {
  const float k = cross(sub(e, a), sub(t, a));
  const CCoord m = mid(a, e);
  const CCoord h = sub(a, m);
  const float d = length(h);
  if (d <= 0.0f) return m;
  // With t on the chord's line k says nothing, so the direction of the chord picks the side: the
  // one with the greater y, unless the chord is vertical.
  const bool plus = (std::fabs(k) < kTol && h.x > 0.0f) || k < -kTol;
  const CCoord turned = plus ? CCoord(-h.y, h.x) : CCoord(h.y, -h.x);
  return add(m, scale(turned, height / d));
}

// The start is not written because the arc begins at the core's current point, the one ReadStart
// takes. Lengths are divided by the unit: 50.8 with unit 25.4 is written as 2.000000.
std::string ArcThroughText(CCoord apex, CCoord end, float unit) {
  const float u = unit > 0.0f ? unit : 1.0f;
  char text[160];
  std::snprintf(text, sizeof text, "arc through %f %f to %f %f", apex.x / u, apex.y / u, end.x / u, end.y / u);
  return text;
}

// ---------------------------------------------------------------- the tool

CTxArcThreePts::CTxArcThreePts() : CTxDragPromptTool<CFreePointPick<CDragPromptTool>>(25696) {}

CTxArcThreePts::~CTxArcThreePts() = default;

bool CTxArcThreePts::Initialize() {
  mainwnd_ = mainwindowof(GetCadView());
  // Both values float beside the band: an edit alone, without caption or
  // direction indicator.
  const qb::winpoint pos{100, 200};
  // An existing edit is kept, so this can be called again without making a second pair.
  if (!length_.Edit().exists() && !CreateFloatingPrompt(&length_, this, mainwnd_, pos)) return false;
  if (!height_.Edit().exists() && !CreateFloatingPrompt(&height_, this, mainwnd_, pos)) return false;
  if (prompts_.empty()) {
    AddPrompt(&length_);
    AddPrompt(&height_);
  }
  return true;
}

// The view must be attached first, since Initialize finds the prompts' parent window through it.
bool CTxArcThreePts::Start(CCadView* view) {
  Attach(view);
  if (!Initialize()) return false;
  SetWindow(view);
  Restart();
  return true;
}

bool CTxArcThreePts::ResetsPromptsOnRestart() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return true;
  const int kinds[] = {0};
  // The layer check of the view decides; without a view there is nothing to check and the answer
  // is true.
  return k->EnsureLayerKind(kinds, 1, 22133, 18507);
}

// Drops the old arc first, so that it cannot pass as valid for the next one. The start is read
// after the base class has restarted, because ReadStart depends on whether a start click is still
// awaited. The snap tolerance is read anew here, so a changed setting counts from the next arc on.
void CTxArcThreePts::Restart() {
  arcvalid_ = false;
  CDragPromptTool::Restart();
  ReadStart();
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  CCadApp* app = GetCadApp();
  snaptolerance_ = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 0.0f;
  SetStage(0);
}

// Stage 0 is placing the end and stage 1 the apex. The height prompt is visible in stage 1 and
// needs a start point.
void CTxArcThreePts::SetStage(int stage) {
  stage_ = stage;
  height_.Show(stage == 1 && hasstart_ ? qb::kShowNormal : qb::kShowHide);
}

CCoord CTxArcThreePts::StartWorld() { return promptpoint_; }

float CTxArcThreePts::ToPixels(float world) const {
  return Window() != nullptr ? Window()->WorldToDeviceLength(world) : world;
}

void CTxArcThreePts::ReadStart() {
  // Cleared before the early return, so that drawing and picking do nothing until a start is
  // known.
  hasstart_ = false;
  CCadView* v = GetCadView();
  if (v == nullptr || IsWaitingForStart()) return;
  // The start is the core's current point: where the start click moved
  // it, or the end of the last arc.
  promptpoint_ = CorePointOf(v);
  // End and apex begin on the start, giving a chord of no length until the cursor moves.
  end_ = through_ = promptpoint_;
  hasstart_ = true;
  basepointtext_ = "(#x,#y)";
}

void CTxArcThreePts::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // Read before the base class handles the click, which may end the wait. The rest runs for the
  // one click that supplied the start; other clicks are left to the base class.
  const bool waiting = IsWaitingForStart();
  CDragPromptTool::OnLButtonUp(view, flags, x, y);
  if (!waiting || IsWaitingForStart()) return;
  ReadStart();
  length_.Show(qb::kShowNormal);
  SetCurrentPrompt(&length_);
  SetStage(0);
  ShowStatusPrompt();
}

void CTxArcThreePts::TypeValue(CPrompt* prompt, const std::string& text) {
  if (prompt == nullptr) return;
  if (current_ != prompt) SetCurrentPrompt(prompt);
  prompt->SetState(1);
  if (prompt->Edit().exists()) prompt->Edit().settext(text);
  // Return is sent as a key, so a value set here takes the same way as one typed by the user.
  prompt->OnKey(qb::kKeyReturn, 1, 0);
}

bool CTxArcThreePts::EndPickStep() {
  CCadView* view = GetCadView();
  if (Window() == nullptr && view != nullptr) SetWindow(view);
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  if (AcceptPick()) {
    // After the first pick the arc is normally incomplete, ExecuteCommand returns false and the
    // tool goes on to the next prompt. A refused pick leaves the current prompt as it is.
    if (ExecuteCommand()) Restart();
    else SetCurrentPrompt(GetPromptAfterPick(current_));
  }
  if (app != nullptr) app->EndWaitCursor();
  return true;
}

bool CTxArcThreePts::AcceptPick() {
  if (!hasstart_ || Window() == nullptr) return false;
  const CCoord world = Window()->DeviceToWorld(DevicePoint());
  const CCoord start = StartWorld();
  if (current_ == &length_) {
    if (length_.OnPick(Window(), world) == 0) return false;
    // The last draw left the direction in end_, and the prompt gives the distance, so a typed
    // length holds wherever the cursor is.
    end_ = ChordEnd(start, end_, length_.Value());
    enddev_ = Window()->WorldToDevice(end_);
    SetStage(1);
    return true;
  }
  if (height_.OnPick(Window(), world) == 0) return false;
  // The old apex serves for its side alone; the distance comes from the prompt. ComputeArc must
  // follow, because ExecuteCommand looks at arcvalid_.
  through_ = ApexFromHeight(start, end_, through_, height_.Value());
  throughdev_ = Window()->WorldToDevice(through_);
  ComputeArc();
  return true;
}

// Renews the pixel points from the world ones and takes the arc from them. Centre and radius are
// therefore pixels, good for drawing in the present view; the command is written from the world
// points.
void CTxArcThreePts::ComputeArc() {
  CGWnd* w = Window();
  if (w == nullptr) {
    arcvalid_ = false;
    return;
  }
  const CCoord s = w->WorldToDevice(StartWorld());
  enddev_ = w->WorldToDevice(end_);
  throughdev_ = w->WorldToDevice(through_);
  const ArcThroughPoints arc = ComputeArcThrough(s, enddev_, throughdev_, snaptolerance_);
  arcvalid_ = arc.valid;
  centredev_ = arc.centre;
  radius_ = arc.radius;
}

bool CTxArcThreePts::ExecuteCommand() {
  if (CountPromptsWithValue() < 2 || !arcvalid_) return false;
  CCadView* view = GetCadView();
  lastcommand_ = ArcThroughText(through_, end_, view != nullptr ? view->GetUnitScale() : 1.0f);
  if (CGeometryMgr* g = GeometryOf(view)) g->ExecuteGeometryCommand(lastcommand_, 0);
  return true;
}

void CTxArcThreePts::DrawRubberBand(qb::DeviceContext* dc) {
  if (!hasstart_ || Window() == nullptr) return;
  startdev_ = Window()->WorldToDevice(StartWorld());
  // Going back to the length prompt returns to placing the end even when a length was given.
  // Annotations and prompts come last, as they use the points the stage has just set.
  if (!length_.HasExpression() || current_ == &length_) {
    DrawEndStage(dc);
    SetStage(0);
  } else {
    SetStage(1);
    DrawApexStage(dc);
  }
  DrawAnnotations(dc);
  PlacePrompts();
}

void CTxArcThreePts::DrawEndStage(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  const CCoord start = StartWorld();
  bool snapped = false;
  // Shift holds the direction to steps of a quarter turn, 1.5707964 radians; otherwise the snap
  // angle is turned from degrees into radians, 45 becoming about 0.785.
  CCoord p = SnapAngleLength(start, WorldPoint(), (shift_ ? 1.5707964f : GetSnapAngle() * 0.01745329f), false,
                             &snapped);
  bool lensnap = false;
  p = SnapLength(start, p, &lensnap);
  const CCoord pdev = w->WorldToDevice(p);
  // The current prompt follows the drag even with a typed value: going
  // back to it gives the length anew.
  if ((!length_.HasExpression() && length(sub(pdev, startdev_)) > 5.0f) || current_ == &length_)
    length_.SetFromPoints(w, start, p);
  const CCoord v = sub(pdev, startdev_);
  const float d = length(v);
  // The cursor gives the direction and the prompt the length: with 100 pixels in the prompt and
  // the cursor 60 away, the end lies 100 away.
  enddev_ = d >= kTol ? add(startdev_, scale(v, ToPixels(length_.Value()) / d)) : startdev_;
  end_ = w->DeviceToWorld(enddev_);
  if (length(sub(enddev_, startdev_)) < kTol) return;
  // The snapped direction is shown across the window, dotted.
  if (snapped) DrawExtensionLine(dc, startdev_, startdev_, std::atan2(enddev_.y - startdev_.y, enddev_.x - startdev_.x));
  const float full = length(sub(enddev_, startdev_));
  // The band stops 10 pixels short of the end: 40 of 50 pixels are drawn, and none of 8. The
  // return above keeps full from being zero.
  const float shown = full > 10.0f ? full - 10.0f : 0.0f;
  DrawBandLine(dc, startdev_, add(startdev_, scale(sub(enddev_, startdev_), shown / full)));
}

void CTxArcThreePts::DrawApexStage(qb::DeviceContext* dc) {
  CGWnd* w = Window();
  const CCoord start = StartWorld();
  // Worked out again on each draw, so that a changed length moves the end along the same
  // direction.
  end_ = ChordEnd(start, end_, length_.Value());
  enddev_ = w->WorldToDevice(end_);
  SelectRubberBandPen(dc, 7, kChordColour);
  DrawBandLine(dc, startdev_, enddev_, 7);
  RestoreBlackPen(dc);
  // The apex from the cursor: on the chord's bisector at the arc.
  const CCoord cursordev = DevicePoint();
  const ArcThroughPoints arc = ComputeArcThrough(startdev_, enddev_, cursordev, snaptolerance_);
  const CCoord middev = mid(startdev_, enddev_);
  // Stays the apex when the cursor is too near the chord for an arc.
  CCoord apexdev = middev;
  if (arc.valid) {
    CCoord u = sub(middev, arc.centre);
    const float ul = length(u);
    u = ul > 0.0f ? scale(u, 1.0f / ul) : CCoord(0.0f, 0.0f);
    // From the centre, the chord's middle points to the apex of an arc smaller than a half circle;
    // for a larger one the direction is reversed. Chord (0,0) to (10,0) and cursor (5,20) give
    // centre (5,9.375) and size 10.625; the direction (0,-1) is turned to (0,1) and the apex is
    // (5,20).
    const float kk = cross(sub(enddev_, startdev_), sub(arc.centre, startdev_));
    if ((arc.radius > 0.0f && kk >= -kTol) || (arc.radius <= 0.0f && kk < -kTol)) u = scale(u, -1.0f);
    apexdev = add(arc.centre, scale(u, std::fabs(arc.radius)));
    // The height is snapped in world units, measured from the chord's middle.
    const CCoord midworld = w->DeviceToWorld(middev);
    apexdev = w->WorldToDevice(SnapLength(midworld, w->DeviceToWorld(apexdev), nullptr));
  }
  throughdev_ = apexdev;
  through_ = w->DeviceToWorld(apexdev);
  if ((!height_.HasExpression() && length(sub(apexdev, middev)) > 5.0f) || current_ == &height_)
    height_.SetFromPoints(w, w->DeviceToWorld(middev), through_);
  // Once the height has a value it rules the distance, and the cursor keeps just the choice of
  // side.
  if (height_.HasExpression()) {
    through_ = ApexFromHeight(start, end_, through_, height_.Value());
    throughdev_ = w->WorldToDevice(through_);
  }
  // The arc through the cursor served to find the apex; the one drawn must pass through the final
  // apex, which snapping or a typed height may have moved.
  ComputeArc();
  if (!arcvalid_) return;
  const float r = std::fabs(radius_);
  // The size alone is passed on, so the turning direction is expressed by the order of the two
  // ends.
  if (radius_ < 0.0f) DrawArcOffset(dc, centredev_, enddev_, startdev_, r);
  else DrawArcOffset(dc, centredev_, startdev_, enddev_, r);
}

void CTxArcThreePts::DrawAnnotations(qb::DeviceContext* dc) {
  const CCoord c = sub(enddev_, startdev_);
  const float cl = length(c);
  if (cl < kTol) return;
  // Picks the side of the chord for the length dimension: away from the apex in stage 1, and
  // toward greater pixel y before there is an apex, unless the chord is vertical. PlacePrompts
  // repeats this rule and must agree, or the prompt leaves its dimension.
  bool plus;
  if (stage_ == 1) plus = cross(sub(end_, StartWorld()), sub(through_, StartWorld())) >= -kTol;
  else plus = c.x > 0.0f;
  CCoord n = plus ? CCoord(-c.y, c.x) : CCoord(c.y, -c.x);
  n = scale(n, 1.0f / cl);
  // The dimension runs parallel to the chord at 10 pixels: for (0,0) to (100,0) before the apex
  // stage, from (0,10) to (100,10).
  const CCoord d1 = add(startdev_, scale(n, 10.0f)), d2 = add(enddev_, scale(n, 10.0f));
  DimensionLayout none;
  none.arrowsinside = true;
  Painter().DrawDimension(dc, d1, d2, none, false);
  if (stage_ == 1 && arcvalid_) {
    const qb::winrect box = height_.GetRect();
    const CCoord middev = mid(startdev_, enddev_);
    const DimensionLayout l =
        LayoutDimension(middev, throughdev_, static_cast<float>(box.width()), static_cast<float>(box.height()));
    Painter().DrawDimension(dc, middev, throughdev_, l, true);
  }
  // The leader from the dimension's middle toward the length prompt.
  const qb::winrect box = length_.GetRect();
  const float bw = static_cast<float>(box.width()), bh = static_cast<float>(box.height());
  const float offset = LengthPromptOffset(std::atan2(c.y, c.x), bw, bh);
  // The offset reaches the prompt's centre, so half the box and a gap of 2 pixels are taken off:
  // offset 40 and extent 30 leave 23. With nothing left no leader is drawn.
  const float reach = offset - BoxExtentAlong(std::atan2(n.y, n.x), bw, bh) / 2.0f - 2.0f;
  if (reach > 0.0f) {
    const CCoord m = mid(d1, d2);
    Painter().DrawLine(dc, m, add(m, scale(n, reach)), 2, kLeaderColour);
  }
}

void CTxArcThreePts::PlacePrompts() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  qb::desk::Window* parent = mainwnd_;
  if (k == nullptr || parent == nullptr || !length_.Edit().exists()) return;
  // The view's area in the prompts' parent.
  const qb::winrect client = k->clientrect();
  // The prompts may belong to the main frame while the points are pixels of the view, so the
  // view's corner is added to each: corner (200,80) and point (10.6,4.4) give (211,84).
  const qb::winpoint tl = parent->screentoclient(k->clienttoscreen(qb::winpoint{client.left, client.top}));
  const qb::winrect area{tl.x, tl.y, tl.x + client.width(), tl.y + client.height()};
  auto toparent = [&](CCoord p) {
    return qb::winpoint{tl.x + static_cast<int>(std::lround(p.x)), tl.y + static_cast<int>(std::lround(p.y))};
  };
  const CCoord c = sub(enddev_, startdev_);
  const float cl = length(c);
  const qb::winrect box = length_.GetRect();
  // Without a chord there is no side to choose, and the length prompt waits 10 pixels from the
  // start in both directions.
  if (cl < kTol) {
    MovePromptTo(&length_, toparent(add(startdev_, CCoord(10.0f, 10.0f))), area);
    return;
  }
  bool plus;
  if (stage_ == 1) plus = cross(sub(end_, StartWorld()), sub(through_, StartWorld())) >= -kTol;
  else plus = c.x > 0.0f;
  CCoord n = plus ? CCoord(-c.y, c.x) : CCoord(c.y, -c.x);
  n = scale(n, 1.0f / cl);
  const float bw = static_cast<float>(box.width()), bh = static_cast<float>(box.height());
  const CCoord m = mid(add(startdev_, scale(n, 10.0f)), add(enddev_, scale(n, 10.0f)));
  const CCoord centre = add(m, scale(n, LengthPromptOffset(std::atan2(c.y, c.x), bw, bh)));
  // Half the box is taken off because the prompt is placed by its corner, while centre is the
  // middle of the box.
  MovePromptTo(&length_, toparent(CCoord(centre.x - bw / 2.0f, centre.y - bh / 2.0f)), area);
  if (stage_ == 1 && arcvalid_) {
    const qb::winrect hb = height_.GetRect();
    const CCoord middev = mid(startdev_, enddev_);
    const float hw = static_cast<float>(hb.width()), hh = static_cast<float>(hb.height());
    // The same layout call as in DrawAnnotations, so the height box lands where the drawn
    // dimension leaves room for it.
    const DimensionLayout l = LayoutDimension(middev, throughdev_, hw, hh);
    MovePromptTo(&height_, toparent(TextBoxPosition(middev, throughdev_, hw, hh, l.textfits)), area);
  }
}
