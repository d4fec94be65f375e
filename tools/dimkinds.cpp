/*
 * Turns clicks in a design view into text commands that create dimensions: chains of parallel
 * distances, angles between lines or against an axis, and radii. CDimPickTool resolves each click
 * to a pick, a kind and a text and hands them to PickStep, where the concrete tool stores them,
 * moves through its stages and builds its command at the last one. Between clicks DrawRubberBand
 * shows a temporary item list from MakePreview, whose layout also supplies the anchor for the
 * position text. The command must therefore be built before the preview is reset. A band on screen
 * must likewise be erased before its list is freed.
 */
#include "tools/dimkinds.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/kmapp.h"
#include "app/plothint.h"
#include "app/viewselection.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "iface/evaluation.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/qt/messages.h"
#include "tools/toolbarbits.h"
#include "ui/common/util/planegeom.h"

namespace {

constexpr double kDegree = 0.01745329;

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

std::string fixed2(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.2f", v);
  return t;
}

CCoord mid(CCoord a, CCoord b) { return CCoord((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f); }

// The foot of a point on the line's normal through the line's middle.
bool linefoot(CCoord s, CCoord e, CCoord target, CCoord* f1, CCoord* f2) {
  const float l = std::hypot(e.x - s.x, e.y - s.y);
  if (l < 0.005f) return false;
  const CCoord m = mid(s, e);
  // (nx, ny) is the unit normal to the left of s to e, and p the signed distance along it. For the
  // line (0,0) to (10,0) and the target (3,4), p is 4 and the feet are (5,0) and (5,4): the
  // target's place along the line is dropped.
  const float nx = -(e.y - s.y) / l, ny = (e.x - s.x) / l;
  const float p = (target.x - m.x) * nx + (target.y - m.y) * ny;
  // A target on the line itself leaves no distance to measure.
  if (std::fabs(p) < 0.005f) return false;
  *f1 = m;
  *f2 = CCoord(m.x + nx * p, m.y + ny * p);
  return true;
}

// Takes the short way round for angles less than a full turn apart: 6.2 and 0.1 differ by 6.1,
// which folds to about 0.18.
float diffangle(float a, float b) {
  float d = std::fabs(a - b);
  if (d > kPi) d = std::fabs(d - kFullTurn);
  return d;
}

}  // namespace

// ---------------------------------------------------------------- geometry

bool ChainFeet(CCoord a1, CCoord a2, bool aline, CCoord b1, CCoord b2, bool bline, float angle, CCoord* f1,
               CCoord* f2, float* direction) {
  // Yields the two ends the distance is measured between, f1 on the side of the first pick and f2
  // on that of the second. A line among the picks fixes the direction by its normal, and angle is
  // used only between two points.
  bool ok = false;
  if (aline && bline) {
    // The second line is represented by its middle, which is exact only for parallel lines;
    // AcceptPick checks that before a pair of lines is taken.
    ok = linefoot(a1, a2, mid(b1, b2), f1, f2);
  } else if (aline) {
    ok = linefoot(a1, a2, b1, f1, f2);
  } else if (bline) {
    // The line is the second pick here, so the outputs are passed swapped to keep f1 with the
    // first.
    ok = linefoot(b1, b2, a1, f2, f1);
  } else {
    const CCoord k = RightAngleCorner(a1, b1, angle);
    // A corner that falls on the second point means the two points have no distance in this
    // direction.
    ok = !(std::fabs(k.x - b1.x) < 0.005f && std::fabs(k.y - b1.y) < 0.005f);
    *f1 = k;
    *f2 = b1;
  }
  if (!ok) return false;
  *direction = VectorAngle(*f1, *f2);
  return true;
}

// Projects the cursor on a to b and compares with half the length. The answer is turned round for
// the last pair: with b ten units from a and the cursor at 7, first gives true and last gives
// false. In both cases true means the cursor is on the chain's inner side.
bool CursorPastMiddle(CCoord a, CCoord b, CCoord cursor, bool first) {
  const float d = std::hypot(b.x - a.x, b.y - a.y);
  if (d <= 0.0f) return first;
  const float t = DotProduct2D(CCoord(cursor.x - a.x, cursor.y - a.y), CCoord(b.x - a.x, b.y - a.y)) / d;
  return t < d / 2.0f ? !first : first;
}

// Turns the direction d by half a turn when it misses the arc but its opposite hits it, m being
// the arc's middle and q half its sweep. With m 0 and q 0.8, a cursor at 3.0 becomes about -0.14,
// while one at 1.5 stays, as neither way meets the arc.
float FlipToArc(float d, float m, float q) {
  d = NormalizeAngleSigned(d);
  m = NormalizeAngleSigned(m);
  const float outside = std::fabs(NormalizeAngleSigned(d - m));
  const float opposite = std::fabs(NormalizeAngleSigned(d + kPi - m));
  if (outside > q && opposite < q) d = NormalizeAngleSigned(d + kPi);
  return d;
}

void RadiusGeometry(CCoord centre, float radius, CCoord arcstart, float sweep, CCoord cursor, float h, CCoord* tail,
                    CCoord* arcpoint, CCoord* leader) {
  const float s = VectorAngle(centre, arcstart);
  const float m = s + sweep / 2.0f;
  // The small excess lets a cursor exactly at an end of the arc count as on it.
  const float q = std::fabs(sweep / 2.0f) + 0.00001f;
  const float d = FlipToArc(VectorAngle(centre, cursor), m, q);
  const CCoord a(centre.x + radius * std::cos(d), centre.y + radius * std::sin(d));
  // The leader follows the arc point as placed, so a radius straight up or
  // down from a centre off the origin reads as pointing right.
  float ux = std::cos(d), uy = std::sin(d);
  // A zero radius cannot be divided by, so there the cosine and sine stand.
  if (radius > 0.0f) {
    ux = (a.x - centre.x) / radius;
    uy = (a.y - centre.y) / radius;
  }
  // The leader runs on by h past the arc, then the tail goes h sideways, away from the centre.
  // Radius 10 about the origin with h 2 and direction 0 gives (10,0), (12,0) and (14,0).
  const CCoord l(a.x + h * ux, a.y + h * uy);
  *arcpoint = a;
  *leader = l;
  *tail = CCoord(l.x + (ux < 0.0f ? -h : h), l.y);
}

// Refuses a line that runs along the reference axis, in either sense, since the two would enclose
// no angle.
bool AcceptsReferenceLine(float direction, bool vertical) {
  const float refs[2] = {vertical ? kHalfPi : 0.0f, vertical ? kThreeHalvesPi : kPi};
  for (float r : refs) {
    const float diff = direction - r;
    // The tests a full turn off catch directions just below 2 pi, which mean the same as 0.
    if (std::fabs(diff) < 0.00001f || std::fabs(diff + kFullTurn) < 0.00001f ||
        std::fabs(diff - kFullTurn) < 0.00001f)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- shared picking

CDimPickTool::~CDimPickTool() { FreePreview(); }

// The tool owns the preview list. Clearing previewmade_ makes the next UpdatePreview build again
// even if the cursor has not moved.
void CDimPickTool::FreePreview() {
  if (preview_ != nullptr) idelitemlist(&preview_);
  preview_ = nullptr;
  previewmade_ = false;
}

void CDimPickTool::ResetPreview() {
  FreePreview();
  previewcursor_ = CCoord();
  hasanchor_ = false;
}

void CDimPickTool::UpdatePreview(CCoord cursor) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr || !HasRubberBand()) return;
  // An attempt is remembered by cursor and stage, also when it produced nothing, so a refused
  // layout is not tried again until one of them changes.
  if (previewmade_ && previewstage_ == stage_ && std::fabs(cursor.x - previewcursor_.x) <= 0.005f &&
      std::fabs(cursor.y - previewcursor_.y) <= 0.005f)
    return;
  FreePreview();
  previewcursor_ = cursor;
  previewstage_ = stage_;
  zsize_tag anchor{};
  // A layout the core refused anchors nothing.
  if (MakePreview(cursor, &preview_, &anchor) && preview_ != nullptr) {
    anchor_ = anchor;
    hasanchor_ = true;
  }
  previewmade_ = true;
}

void CDimPickTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (window_ == nullptr) return;
  // Erasing draws again what was drawn, whatever changed since.
  if (!IsDrawn()) {
    UpdatePreview(window_->DeviceToWorld(device_));
    // Kept for the erasing call, which must skip the list if the drawing call had none to show.
    drawnpreview_ = preview_ != nullptr;
  }
  if (!drawnpreview_ || preview_ == nullptr) return;
  SelectRubberBandPen(dc);
  window_->DrawHints(dc, preview_, false);
  RestoreBlackPen(dc);
}

bool CDimPickTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  // Restart works on the attached view, so it comes after Attach and SetWindow.
  Restart();
  return true;
}

CKMView* CDimPickTool::GetOwnerView() { return GetCadView() != nullptr ? GetCadView()->GetView() : nullptr; }

void CDimPickTool::Restart() {
  PreCheck();
  CDragTool::Restart();
  // What the band showed goes before the preview it drew is freed.
  EraseRubberBand();
  ResetPreview();
  SetStage(0);
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
}

void CDimPickTool::Suspend(bool on) {
  CDragTool::Suspend(on);
  // Entering the same stage again puts its snap filter and prompt back after the pause.
  if (!on) SetStage(stage_);
}

void CDimPickTool::SetStage(int stage) {
  stage_ = stage;
  if (stage >= 0 && stage <= 2) SetAppSnapFlags(FilterWord(stage));
  ShowStatusPrompt();
}

void CDimPickTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->SetFrameText(view->IsInputBlocked() ? std::string() : res(StatusText(stage_)), 0);
}

std::string CDimPickTool::PositionText(const ToolPick& pick, const std::string& text) {
  // A click on an existing dimension places the new one by that dimension's position, in place of
  // coordinates.
  if (pick.found && pick.type >= ITEM_DIM1 && pick.type <= ITEM_DIM4 && !pick.itemtext.empty()) {
    const std::string t = "position(" + pick.itemtext + ")";
    if (CCadView* view = GetCadView()) view->SetSnapText(t);
    return t;
  }
  // Only the position pick is anchored, on the layout of its preview.
  if (!IsPositionStage() || !hasanchor_ || previewstage_ != stage_) return text;
  // An anchor is used only if its preview belongs to the current stage, as one from an earlier
  // stage describes another layout.
  return BuildPositionText(GetCadView(), pick, &anchor_, pick.point, text);
}

void CDimPickTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->IsInputBlocked()) return;
  if (window_ == nullptr) SetWindow(v);
  EraseRubberBand();
  // Kept so that EndPickStep can replay a click when Enter is pressed.
  mouseflags_ = flags;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  const bool found = PickAt(window_, world, &status);
  v->SetFrameText(status, 1);
  ToolPick pick;
  PickItem(v, window_, world, pickmode_, &pick);
  // Kinds 5 and 6 are snapped points and take the snapped position. Kinds 0 and 2 are items and
  // need an item text. Everything else becomes 7, a free position at the cursor.
  int kind = found ? snapkind_ : 7;
  std::string text;
  if (found && (kind == 5 || kind == 6)) {
    pick.point = snappoint_;
    text = pointtext_;
  } else if (found && (kind == 0 || kind == 2) && !pick.itemtext.empty()) {
    text = pick.itemtext;
  } else {
    kind = 7;
    // The text is in the view's units while pick.point stays in world units: at a scale of 25.4,
    // world 50.8 is written as 2.0000.
    const float u = v->GetUnitScale();
    char coord[96];
    std::snprintf(coord, sizeof coord, "(%.4f,%.4f)", world.x / u, world.y / u);
    text = coord;
    pick.point = world;
  }
  // Must precede PickStep, whose last stage uses positionof_ and then resets the preview with its
  // anchor.
  positionof_ = PositionText(pick, text);
  PickStep(pick, kind, text);
  snapkind_ = 7;
}

void CDimPickTool::Run(const std::string& command) {
  lastcommand_ = command;
  RunDimensionCommand(GetCadView(), command);
}

// ---------------------------------------------------------------- aligned chain

bool CDimDistAlignTool::Start(CCadView* view) {
  Attach(view);
  SetWindow(view);
  // The prompt is created once and reused by later starts; if that fails the tool does not start.
  if (!angleprompt_.Edit().exists()) {
    qb::winpoint pos{0, 0};
    if (!angleprompt_.Create(pos, this, toolbarbits::barof(view))) return false;
  }
  angleprompt_.Show(qb::kShowHide);
  Restart();
  return true;
}

void CDimDistAlignTool::Restart() {
  chain_.clear();
  // pending_ holds until the second pick settles the direction the rest of the chain must follow.
  pending_ = true;
  reversefirst_ = reverselast_ = false;
  CDragPromptTool::Restart();
  PreCheck();
  EraseRubberBand();
  ResetPreview();
  SetStage(0);
  if (CCadView* view = GetCadView()) view->GetViewSelection()->Clear(true);
  ShowStatusPrompt();
}

void CDimDistAlignTool::Suspend(bool on) {
  CDragPromptTool::Suspend(on);
  if (!on) SetStage(stage_);
}

void CDimDistAlignTool::SetStage(int stage) {
  stage_ = stage;
  if (stage == 1) {
    // No band has fed the prompt yet in this stage. PickStep then takes the direction from the
    // click itself.
    followed_ = false;
    SetCurrentPrompt(&angleprompt_);
    ShowPrompts(true);
  } else {
    angleprompt_.Show(qb::kShowHide);
    // The keys go back to the drawing (Esc among them).
    CKMView* k = GetOwnerView();
    // The focus is moved only if the prompt's edit holds it, so no other window loses it.
    if (k != nullptr && angleprompt_.Edit().exists() && qb::desk::getfocus() == angleprompt_.Edit().handle())
      k->setfocus();
    // The first point's direction keeps the filter of the first pick.
    SetAppSnapFlags(FilterWord(stage));
  }
  ShowStatusPrompt();
}

void CDimDistAlignTool::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  if (show && view != nullptr && view->IsInputBlocked()) return;
  const bool prompt = show && stage_ == 1;
  angleprompt_.Show(prompt ? qb::kShowNormal : qb::kShowHide);
  if (prompt) angleprompt_.UpdateSnapMode();
}

void CDimDistAlignTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (stage_ == 1 && angleprompt_.State() == 1) {
    // A click while a direction is typed accepts it as Enter does.
    angleprompt_.OnKey(qb::kKeyReturn, 1, 0);
    return;
  }
  CDimPickTool::OnLButtonUp(view, flags, x, y);
}

bool CDimDistAlignTool::EndPickStep() {
  // Outside the direction stage there is nothing to finish. False tells that the prompt did not
  // accept its text and the stage goes on.
  if (stage_ != 1) return true;
  if (angleprompt_.State() != 1) {
    // Enter without a typed value picks where the cursor is.
    CDimPickTool::OnLButtonUp(GetCadView(), mouseflags_, static_cast<int>(device_.x), static_cast<int>(device_.y));
    return true;
  }
  EraseRubberBand();
  // A text that does not evaluate is told by the prompt, which keeps it.
  if (angleprompt_.OnPick(Window(), WorldPoint()) == 0) return false;
  angle_ = NormalizeAngle(angleprompt_.Value());
  SetStage(2);
  return true;
}

bool CDimDistAlignTool::AlignToGuides() {
  // The direction is aligned from the first point.
  if (Window() != nullptr && stage_ == 1 && current_ == &angleprompt_ && angleprompt_.IsVisible() &&
      angleprompt_.IsEditable())
    return SnapToGuides(Window()->WorldToDevice(WorldPoint()), lastpoint_, false);
  return CDragPromptTool::AlignToGuides();
}

void CDimDistAlignTool::FollowPrompt(CCoord bandend) {
  // State 1 means a value is being typed, which the moving cursor must not overwrite.
  if (window_ == nullptr || angleprompt_.State() == 1) return;
  const CCoord first = window_->WorldToDevice(lastpoint_);
  const float pixels = std::hypot(bandend.x - first.x, bandend.y - first.y);
  // On the first point itself the band has no direction to show.
  if (pixels < 1.0f) return;
  // Within five pixels of the first point the direction jumps about, so there only a prompt that
  // is already current follows.
  if (pixels > 5.0f || current_ == &angleprompt_) {
    angleprompt_.SetFromPoints(window_, lastpoint_, window_->DeviceToWorld(bandend));
    followed_ = true;
  }
}

void CDimDistAlignTool::Add(CCoord start, CCoord end, const std::string& text, bool line) {
  chain_.push_back(item{start, end, text, line});
}

bool CDimDistAlignTool::AcceptPick(CCoord start, CCoord end, bool line) {
  if (pending_) {
    // While the direction is open, any pair with a point in it is taken. Two lines must be
    // parallel.
    if (!(lastline_ && line)) return true;
    const float ux = lastend_.x - laststart_.x, uy = lastend_.y - laststart_.y;
    const float wx = end.x - start.x, wy = end.y - start.y;
    const float longer = std::fmax(std::hypot(ux, uy), std::hypot(wx, wy));
    // The cross product over the longer length is how far the shorter line strays sideways from
    // the longer one's direction. For (100,0) and (50,0.05) it is 0.05 and passes; for (50,1) it
    // is 1 and fails.
    return longer > 0.0f && std::fabs(ux * wy - uy * wx) / longer <= 0.1f;
  }
  CCoord f1, f2;
  float d = 0.0f;
  if (!ChainFeet(laststart_, lastend_, lastline_, start, end, line, angle_, &f1, &f2, &d)) return false;
  // The sense counts as well as the slope: a pick lying back along the chain is half a turn off
  // and is refused, so the chain runs one way.
  return diffangle(d, angle_) <= 0.00001f;
}

void CDimDistAlignTool::PickStep(const ToolPick& pick, int kind, const std::string& text) {
  switch (stage_) {
    case 0:
      made_ = false;
      if (kind == 0) {
        laststart_ = CCoord(pick.line.startx, pick.line.starty);
        lastend_ = CCoord(pick.line.endx, pick.line.endy);
        lastline_ = true;
        Add(laststart_, lastend_, text, true);
        // A line gives the direction by its normal, so the direction stage is skipped.
        SetStage(2);
      } else {
        lastpoint_ = laststart_ = lastend_ = pick.point;
        lastline_ = false;
        Add(pick.point, pick.point, text, false);
        // The direction is measured from the first point.
        basepointtext_ = text;
        promptpoint_ = pick.point;
        SetStage(1);
      }
      snapkind_ = 7;
      return;
    case 1: {
      // The prompt takes the click: the direction to it (as the band
      // showed it), or the value typed into it.
      if (angleprompt_.State() == 0 && !followed_) {
        // A second click on the first point gives no direction and is ignored.
        if (PointsEqual(pick.point, lastpoint_)) return;
        angleprompt_.SetFromPoints(Window(), lastpoint_, pick.point);
      }
      // Zero means the prompt did not take the value, and the stage stays open for another try.
      if (angleprompt_.OnPick(Window(), pick.point) == 0) return;
      angle_ = NormalizeAngle(angleprompt_.Value());
      SetStage(2);
      return;
    }
    default:
      break;
  }
  CCoord s, e;
  bool line = false;
  if (kind == 0) {
    s = CCoord(pick.line.startx, pick.line.starty);
    e = CCoord(pick.line.endx, pick.line.endy);
    line = true;
  } else if (kind == 5 || kind == 6) {
    s = e = pick.point;
  } else {
    // A click on free space (or a dimension) ends the chain.
    positiontext_ = text;
    positionpoint_ = pick.point;
    // Filled only when PositionText changed the text; otherwise BuildCommand works out the
    // position itself from the anchor and the clicked point.
    anchortext_ = positionof_ != text ? positionof_ : std::string();
    // Reads the chain, the reverse flags and the preview's anchor, so all the clearing below has
    // to wait for it.
    BuildCommand();
    snapkind_ = 7;
    // The prompt starts afresh for the next chain.
    CDragPromptTool::Restart();
    EraseRubberBand();
    chain_.clear();
    pending_ = true;
    reversefirst_ = reverselast_ = false;
    SetStage(0);
    ResetPreview();
    return;
  }
  // A pick that does not fit is dropped without a message and the chain stays as it was.
  if (!AcceptPick(s, e, line)) return;
  if (pending_) {
    CCoord f1, f2;
    float d = angle_;
    // The second pick replaces angle_ by the direction between the feet. After the line (0,0) to
    // (10,0) a point at (3,4) gives a quarter turn, and AcceptPick holds later picks to it.
    if (ChainFeet(laststart_, lastend_, lastline_, s, e, line, angle_, &f1, &f2, &d)) angle_ = d;
    pending_ = false;
  }
  Add(s, e, text, line);
  laststart_ = s;
  lastend_ = e;
  lastline_ = line;
}

void CDimDistAlignTool::DrawRubberBand(qb::DeviceContext* dc) {
  if (stage_ != 1) return CDimPickTool::DrawRubberBand(dc);
  if (window_ == nullptr) return;
  // Erasing draws again what was drawn.
  if (!IsDrawn()) {
    // Both ends are kept in members, so the erasing call repeats the same line even if the cursor
    // or the view has moved.
    bandfrom_ = window_->WorldToDevice(lastpoint_);
    // The direction snaps in steps from the first point; the prompt shows it.
    bandto_ = window_->WorldToDevice(SnapAngleStep(lastpoint_, window_->DeviceToWorld(device_), false, nullptr));
    FollowPrompt(bandto_);
  }
  SelectRubberBandPen(dc);
  DrawBandLine(dc, bandfrom_, bandto_);
  RestoreBlackPen(dc);
  DrawDimensionLine(dc, bandfrom_, bandto_, &angleprompt_, 1);
}

bool CDimDistAlignTool::MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) {
  CCadView* view = GetCadView();
  if (chain_.empty() || stage_ != 2) return false;
  bool anchored = false;
  // Makes one dimension and appends it to the list. The anchor comes from the first one that
  // succeeds, as the others are placed in line with it.
  auto add = [&](CCoord f1, CCoord f2, int orientation) {
    zitem* one = nullptr;
    const zsize_tag a =
        MakeTempDimensionLines(view, f1, f2, f1, f2, cursor.x, cursor.y, ITEM_DIM1, orientation, false, &one);
    if (one == nullptr) return;
    if (!anchored) {
      *anchor = a;
      anchored = true;
    }
    // One list of every dimension of the chain.
    zitem** end = list;
    while (*end != nullptr) end = &(*end)->next;
    *end = one;
  };
  CCoord f1, f2;
  float d = 0.0f;
  // With one pick the cursor stands in for the second, shown only if it fits the settled direction
  // or none is settled yet.
  if (chain_.size() == 1) {
    // From the single pick to the cursor, once the direction holds.
    const item& p = chain_.front();
    if (ChainFeet(p.start, p.end, p.line, cursor, cursor, false, angle_, &f1, &f2, &d) &&
        (pending_ || diffangle(d, angle_) <= 0.00001f))
      add(f1, f2, -1);
    return anchored;
  }
  const size_t pairs = chain_.size() - 1;
  // Set anew on every build and read later by BuildCommand, so the command reverses what the last
  // preview showed reversed.
  reversefirst_ = reverselast_ = false;
  for (size_t i = 0; i < pairs; ++i) {
    const item& p = chain_[i];
    const item& q = chain_[i + 1];
    if (!ChainFeet(p.start, p.end, p.line, q.start, q.end, q.line, angle_, &f1, &f2, &d)) continue;
    bool reversed = false;
    // Only the outer pairs of a chain can be reversed, and a single pair is not.
    if (i == 0 && pairs > 1) reversed = reversefirst_ = CursorPastMiddle(f1, f2, cursor, true);
    else if (i + 1 == pairs && i > 0) reversed = reverselast_ = CursorPastMiddle(f1, f2, cursor, false);
    add(f1, f2, reversed ? -3 : -1);
  }
  return anchored;
}

// Feeds the text through the prompt as if typed and followed by Enter. Success is read from the
// stage having moved on.
bool CDimDistAlignTool::EnterAngle(const std::string& text) {
  if (stage_ != 1) return false;
  if (current_ != &angleprompt_) SetCurrentPrompt(&angleprompt_);
  angleprompt_.SetState(1);
  if (angleprompt_.Edit().exists()) angleprompt_.Edit().settext(text);
  angleprompt_.OnKey(qb::kKeyReturn, 1, 0);
  return stage_ != 1;
}

void CDimDistAlignTool::BuildCommand() {
  CCadView* view = GetCadView();
  CGeometryMgr* g = GeometryOf(view);
  // A chain needs two picks to give one distance; with fewer, no command is made.
  if (view == nullptr || g == nullptr || chain_.size() < 2) return;
  ApplyScaledDimensionPresets(view);
  // The picks' texts name items of the section current when they were
  // made; a dimension with an item reference makes its own section
  // current, so each next pair runs back in the picks' section.
  std::vector<char> sec(kEvalTextSize + 8, '\0'), error(kEvalMsgSize + 8, '\0');
  const bool knownsection =
      ievaltextexperr(view->GetZDoc(), view->GetZView(), "#sec$", sec.data(), error.data()) == 1 && sec[0] != '\0';
  clearmsg();
  const std::string section = knownsection ? qb::toutf8(sec.data()) : std::string();
  CKMPlotHint hint(view);
  // The whole chain lies between this and EndUndo, so that it forms one undo step.
  g->BeginUndo(&hint);
  std::string firstref;
  const size_t pairs = chain_.size() - 1;
  for (size_t i = 0; i < pairs; ++i) {
    const item& p = chain_[i];
    const item& q = chain_[i + 1];
    if (p.text.empty() || q.text.empty()) continue;
    std::string ref;
    const std::string tail = BuildDimensionStyleText(view, 0) + BuildItemRefText(view, p.text, q.text, &ref) + " CP" +
                             BuildDimensionUnitText(view);
    if (i == 0) firstref = ref;
    // Only a distance between two points needs its direction stated, in degrees: an angle_ of
    // 0.7853982 gives " at 45.00". With a line the normal settles it.
    const std::string at = p.line || q.line ? std::string() : " at " + fixed2(angle_ / kDegree);
    const std::string position =
        !anchortext_.empty() ? anchortext_
                             : BuildPositionText(view, ToolPick(), hasanchor_ ? &anchor_ : nullptr, positionpoint_,
                                                 positiontext_);
    std::string command = "distance " + p.text + " " + q.text + at;
    // The first and last pairs take the clicked position and may be reversed; those between refer
    // to the first dimension's position. Four picks give three commands, and only the middle one
    // uses firstref.
    if (i == 0) command += std::string(reversefirst_ ? " reverse" : "") + " extend " + position;
    else if (i + 1 == pairs) command += std::string(reverselast_ ? " reverse" : "") + " extend " + position;
    else command += " extend position(" + firstref + ")";
    command += tail;
    lastcommand_ = command;
    // The first pair needs no return, as nothing has changed the section yet.
    if (i > 0 && !section.empty()) {
      int failed = 0;
      g->LogCommand(&hint, "old " + section, &failed);
    }
    g->LogCommand(&hint, command);
  }
  g->RunCommand("beginundo");
  g->RunCommand("loggeom 'recolor'");
  g->RunCommand("endundo");
  view->ToolCommandDone(&hint);
  g->AfterCommand(&hint);
  g->EndUndo(&hint);
  made_ = true;
}

// ---------------------------------------------------------------- angles

namespace {

CCoord linestart(const ToolPick& pick) { return CCoord(pick.line.startx, pick.line.starty); }
CCoord lineend(const ToolPick& pick) { return CCoord(pick.line.endx, pick.line.endy); }

}  // namespace

void CDimAngleTool::PickStep(const ToolPick& pick, int kind, const std::string& text) {
  (void)kind;
  (void)text;
  switch (stage_) {
    case 0:
      made_ = false;
      // Without an item text there is no line to name in the command, so the click is ignored and
      // the stage stays.
      if (pick.itemtext.empty()) return;
      line1start_ = linestart(pick);
      line1end_ = lineend(pick);
      firstpickpoint_ = pick.point;
      firsttext_ = pick.itemtext;
      SetStage(1);
      return;
    case 1:
      if (pick.itemtext.empty()) return;
      line2start_ = linestart(pick);
      line2end_ = lineend(pick);
      secondtext_ = pick.itemtext;
      SetStage(2);
      return;
    default: {
      CCadView* view = GetCadView();
      // The presets are applied before the style and unit texts of the tail are read.
      ApplyScaledDimensionPresets(view);
      const std::string tail = BuildDimensionStyleText(view, 0) + BuildItemRefText(view, firsttext_, secondtext_) +
                               " CP" + BuildDimensionUnitText(view);
      const std::string position = positionof_;
      if (!firsttext_.empty() && !secondtext_.empty() && !position.empty())
        Run("angle " + firsttext_ + " " + secondtext_ + " extend " + position + tail);
      // The tool is ready for the next angle whether or not a command was run. The preview goes
      // only now, after its anchor has been used.
      SetStage(0);
      ResetPreview();
      made_ = true;
      return;
    }
  }
}

bool CDimAngleTool::MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) {
  CCadView* view = GetCadView();
  if (stage_ == 1) {
    // The angle from the first line to the cursor about its far end.
    const CCoord p = firstpickpoint_;
    // Picked at (8,0) on the line (0,0) to (10,0), the vertex is (0,0), 8 away against 2.
    const CCoord far = std::hypot(line1start_.x - p.x, line1start_.y - p.y) >=
                               std::hypot(line1end_.x - p.x, line1end_.y - p.y)
                           ? line1start_
                           : line1end_;
    const float h = std::hypot(cursor.x - p.x, cursor.y - p.y) / 2.0f;
    MakeTempDimensionLines(view, cursor, p, far, far, h, h, ITEM_DIM2, -1, false, list);
    // The list is still drawn, but false keeps this provisional layout from becoming the anchor.
    return false;
  }
  bool parallel = false;
  IntersectLinesByAngle(line1start_, VectorAngle(line1start_, line1end_), line2start_,
                        VectorAngle(line2start_, line2end_), &parallel);
  // Parallel lines have no crossing to serve as the vertex.
  if (parallel) return false;
  *anchor = MakeTempDimensionLines(view, line1start_, line1end_, line2start_, line2end_, cursor.x, cursor.y, ITEM_DIM2,
                                   0, false, list);
  return true;
}

void CDimHorzAngleTool::PickStep(const ToolPick& pick, int kind, const std::string& text) {
  (void)kind;
  CCadView* view = GetCadView();
  switch (stage_) {
    case 0: {
      const float d = VectorAngle(linestart(pick), lineend(pick));
      if (pick.itemtext.empty()) return;
      // The horizontal tool refuses horizontal lines and the vertical tool vertical ones, hence
      // the negation.
      if (!AcceptsReferenceLine(d, !horizontal_)) {
        if (view != nullptr) view->SetFrameError(res(horizontal_ ? 22292 : 22293));
        // Set directly and not through SetStage, which would show the status prompt right after
        // the error.
        stage_ = 0;
        SetAppSnapFlags(FilterWord(0));
        return;
      }
      linestart_ = linestart(pick);
      lineend_ = lineend(pick);
      linepickpoint_ = pick.point;
      firsttext_ = pick.itemtext;
      SetStage(1);
      return;
    }
    case 1:
      measurepoint_ = pick.point;
      // The click's own text is used, so the second leg may end at a free point and not just at an
      // item.
      secondtext_ = text;
      SetStage(2);
      return;
    default: {
      ApplyScaledDimensionPresets(view);
      const std::string tail = BuildDimensionStyleText(view, 0) + BuildItemRefText(view, firsttext_, secondtext_) +
                               " CP" + BuildDimensionUnitText(view);
      const std::string position = positionof_;
      // The reference word takes the place of a second line: "angle", the line, the position, then
      // "hor" or "vert" with the measured point.
      if (!firsttext_.empty() && !secondtext_.empty() && !position.empty())
        Run("angle " + firsttext_ + " extend " + position + (horizontal_ ? " hor " : " vert ") + secondtext_ + tail);
      SetStage(0);
      ResetPreview();
      made_ = true;
      return;
    }
  }
}

bool CDimHorzAngleTool::MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) {
  if (stage_ == 1) {
    // The angle at the crossing X of the line with the reference through
    // the cursor: from the reference towards the cursor to the nearer
    // direction of the line, as far out as the pick on the line.
    const float d = VectorAngle(linestart_, lineend_);
    const float ref = horizontal_ ? 0.0f : kHalfPi;
    bool parallel = false;
    const CCoord x = IntersectLinesByAngle(linestart_, d, cursor, ref, &parallel);
    // A cursor on the crossing has no side, so no leg can be chosen.
    if (parallel || PointsEqual(cursor, x)) return false;
    const float side = VectorAngle(x, cursor);
    const float refside = diffangle(side, ref) <= diffangle(side, ref + kPi) ? ref : NormalizeAngle(ref + kPi);
    // Of the line's two directions the one nearer the chosen leg wins. For a line at 45 degrees
    // with the cursor to the left of the crossing, the leg points to 180 and the line to 225, so
    // 45 degrees is shown.
    const float lineside = diffangle(d, refside) <= diffangle(NormalizeAngle(d + kPi), refside) ? d
                                                                                               : NormalizeAngle(d + kPi);
    const float r = Distance2D(linepickpoint_, x);
    // A pick at the crossing would give an arc of no size.
    if (r < 0.005f) return false;
    const CCoord e1(x.x + r * std::cos(lineside), x.y + r * std::sin(lineside));
    const CCoord e2(x.x + r * std::cos(refside), x.y + r * std::sin(refside));
    const float h = std::hypot(e2.x - e1.x, e2.y - e1.y) / 2.0f;
    MakeTempDimensionLines(GetCadView(), e1, e2, x, x, h, h, ITEM_DIM2, -1, false, list);
    return false;
  }
  *anchor = MakeTempDimensionLines(GetCadView(), linestart_, lineend_, measurepoint_, measurepoint_, cursor.x,
                                   cursor.y, ITEM_DIM2, horizontal_ ? 1 : 2, false, list);
  return true;
}

// ---------------------------------------------------------------- radius

void CDimRadiusTool::PickStep(const ToolPick& pick, int kind, const std::string& text) {
  (void)kind;
  if (stage_ == 0) {
    made_ = false;
    // A negative radius marks a pick that cannot be dimensioned, and the tool waits for another.
    if (!pick.found || pick.itemtext.empty() || pick.line.radius < 0.0f) return;
    centre_ = CCoord(pick.line.centrex, pick.line.centrey);
    radius_ = pick.line.radius;
    sweep_ = pick.line.sweep;
    arcstart_ = linestart(pick);
    firsttext_ = pick.itemtext;
    SetStage(1);
    return;
  }
  CCadView* view = GetCadView();
  ApplyScaledDimensionPresets(view);
  const std::string tail = BuildDimensionStyleText(view, 1) + BuildItemRefText(view, firsttext_, std::string()) +
                           " CP" + BuildDimensionUnitText(view);
  // The plain text of the click is the fallback when no position text was formed.
  const std::string position = positionof_.empty() ? text : positionof_;
  if (!firsttext_.empty() && !position.empty()) Run("radius " + firsttext_ + " extend " + position + tail);
  SetStage(0);
  ResetPreview();
  made_ = true;
}

bool CDimRadiusTool::MakePreview(CCoord cursor, zitem** list, zsize_tag* anchor) {
  CCadView* view = GetCadView();
  CCoord tail, arcpoint, leader;
  // The leader and its tail scale with the dimension text: a text size of 3 gives steps of 6.6.
  RadiusGeometry(centre_, radius_, arcstart_, sweep_, cursor, 2.2f * ReadDimTextSize(view), &tail, &arcpoint, &leader);
  *anchor = MakeTempDimensionLines(view, tail, arcpoint, leader, centre_, cursor.x, cursor.y, ITEM_DIM3, -1, false, list);
  return true;
}
