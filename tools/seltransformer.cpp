/*
 * Drags a selection by the handles of its box: eight that scale, stretch or mirror it, and one to
 * the right that turns it. Free functions do the arithmetic on a box, a handle code and an offset.
 * Begin fixes box_ and the press point, Track turns the cursor into delta_ or angle_, DragPreview
 * and DrawAnnotations show that state, and Finish turns it into a core command. Handle codes are
 * bit sums, 1 left, 2 right, 4 top and 8 bottom, so 5 is the top-left corner; 1024 is the rotation
 * handle. Box coordinates are world values, y upwards.
 */
#include "tools/seleditors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/kmapp.h"
#include "app/gwnd.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "core/model/doc.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "iface/annotations.h"
#include "iface/pointdrags.h"
#include "iface/expressions.h"
#include "platform/base/codepage.h"
#include "iface/selectionqueries.h"
#include "platform/base/winmsg.h"
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/propdefaults.h"
#include "tools/toolpick.h"
#include "ui/common/util/planegeom.h"
#include "platform/base/resources.h"
#include "platform/qt/cursors.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"
#include "tools/dimdraw.h"
#include "tools/txprompts.h"
#include "ui/common/util/evaluation.h"
#include "ui/props/guipropsheet.h"
#include "ui/common/util/formatting.h"
#include "tools/selecttoolnew.h"

// Numbers the handles row by row from the top left: 1 to 3 along the top, 4 to 6 through the
// middle with the rotation handle as 5, 7 to 9 along the bottom. In this order 10 minus a number
// is the opposite handle, which TransformCommandText relies on. An unknown code gives 0.
int HandleNumber(int kind) {
  switch (kind) {
    case 5: return 1;
    case 4: return 2;
    case 6: return 3;
    case 1: return 4;
    case 1024: return 5;
    case 2: return 6;
    case 9: return 7;
    case 8: return 8;
    case 10: return 9;
    default: return 0;
  }
}

// Gives the handle that stays put while the other moves; a corner maps to the diagonal one, 5 to
// 10. The rotation handle has none and gives 0, which BoxHandlePoint turns into (0,0).
int OppositeHandle(int kind) {
  switch (kind) {
    case 1: return 2;
    case 2: return 1;
    case 4: return 8;
    case 8: return 4;
    case 5: return 10;
    case 10: return 5;
    case 6: return 9;
    case 9: return 6;
    default: return 0;
  }
}

// rotoffset counts for the rotation handle alone, which lies that far to the right of the right
// side's middle. It must be in the box's own unit, so callers holding pixels convert them first.
CCoord BoxHandlePoint(const SelBox& b, int kind, float rotoffset) {
  const float mx = (b.left + b.right) / 2.0f, my = (b.top + b.bottom) / 2.0f;
  switch (kind) {
    case 5: return CCoord(b.left, b.top);
    case 4: return CCoord(mx, b.top);
    case 6: return CCoord(b.right, b.top);
    case 1: return CCoord(b.left, my);
    case 2: return CCoord(b.right, my);
    case 9: return CCoord(b.left, b.bottom);
    case 8: return CCoord(mx, b.bottom);
    case 10: return CCoord(b.right, b.bottom);
    case 1024: return CCoord(b.right + rotoffset, my);
    default: return CCoord(0, 0);
  }
}

// Each bit of the handle code moves its own side, so an edge ignores the other axis of d. Sides
// may pass each other: a box from 0 to 10 whose left side moves by 12 runs from 12 to 10, and its
// width of -2 gives the mirrored factor -0.2.
SelBox MovedBox(const SelBox& box, int kind, CCoord d) {
  SelBox b = box;
  if (kind == 1024) return b;
  if (kind & 2) b.right += d.x;
  if (kind & 1) b.left += d.x;
  if (kind & 4) b.top += d.y;
  if (kind & 8) b.bottom += d.y;
  return b;
}

CCoord MirrorFit(const SelBox& box, int kind, CCoord d) {
  // An edge dragged beyond the opposite one is sent to exactly twice the size, which makes the
  // factor -1. With a box from 0 to 10, a left side dragged by 12 goes on to 20, so the width
  // becomes 10 - 20 = -10. Other drags come back as they were.
  const float w = std::fabs(box.width()), h = std::fabs(box.height());
  // The world's y grows upwards: the top edge passes the bottom going down.
  if (kind == 1 && d.x > w) d.x = 2.0f * w;
  if (kind == 2 && d.x < -w) d.x = -2.0f * w;
  if (kind == 4 && d.y < -h) d.y = -2.0f * h;
  if (kind == 8 && d.y > h) d.y = 2.0f * h;
  return d;
}

// Builds the command for one finished drag, or an empty string when there is nothing to do, on
// which Finish runs nothing. A copy passes the no-change tests, since it makes a second set even
// in the same place.
std::string TransformCommandText(const std::string& sel, const SelBox& box, int kind, CCoord delta, float angle,
                                 bool copy, bool trueextents, bool horizontal) {
  char text[512];
  std::string out;
  if (kind == 1024) {
    // No turn at all, a whole turn included, moves nothing.
    if (!copy && AnglesEqual(angle, 0.0f)) return std::string();
    std::snprintf(text, sizeof text, "group about handle(`%s`, 5) rot %f", sel.c_str(),
                  static_cast<double>(angle / 6.2831855f * 360.0f));
    out = text;
  } else {
    if (std::fabs(box.width()) < 0.005f || std::fabs(box.height()) < 0.005f) return std::string();
    const SelBox moved = MovedBox(box, kind, delta);
    const float sx = moved.width() / box.width(), sy = moved.height() / box.height();
    // A selection is not shrunk to a point: with both factors near zero there is no command. One
    // factor near zero still passes.
    if (std::fabs(sx) < 0.005f && std::fabs(sy) < 0.005f) return std::string();
    if (!copy && std::fabs(sx - 1.0f) < 0.005f && std::fabs(sy - 1.0f) < 0.005f) return std::string();
    std::string anchor;
    // With true extents the fixed point is named by its handle number, 10 minus the dragged one:
    // dragging the top-left corner, number 1, holds number 9. Otherwise it is written as
    // coordinates taken from the box.
    if (trueextents) {
      anchor = "handle(`" + sel + "`, " + std::to_string(10 - HandleNumber(kind)) + ")";
    } else {
      const CCoord a = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
      std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(a.x), static_cast<double>(a.y));
      anchor = text;
    }
    // Equal factors make a uniform scale, unequal ones a stretch. A right edge dragged from a
    // width of 100 to 150 gives sx 1.5 and sy 1, hence "stretch 1.500000, 1.000000".
    if (NearlyEqual(sx, sy)) {
      std::snprintf(text, sizeof text, "group about %s scale %f", anchor.c_str(), static_cast<double>(sx));
    } else {
      std::snprintf(text, sizeof text, "group about %s stretch %f, %f", anchor.c_str(), static_cast<double>(sx),
                    static_cast<double>(sy));
    }
    out = text;
  }
  if (horizontal) out += " HORIZ";
  return out;
}

std::string HandleText(const std::string& sel, int number) {
  return "HANDLE(`" + sel + "`," + std::to_string(number) + ")";
}

// Picks how the preview follows the cursor. The mode stays as StretchPreview starts out when the
// box has no size or both factors agree; otherwise fixed holds the factor of one axis while the
// other follows the point.
StretchPreview StretchPreviewFor(const SelBox& box, int kind, CCoord delta, bool shift) {
  StretchPreview out;
  out.anchor = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
  out.handle = BoxHandlePoint(box, kind, 0.0f);
  out.point = CCoord(out.handle.x + delta.x, out.handle.y + delta.y);
  if (std::fabs(box.width()) < 0.005f || std::fabs(box.height()) < 0.005f) return out;
  const SelBox moved = MovedBox(box, kind, delta);
  const float sx = moved.width() / box.width(), sy = moved.height() / box.height();
  if (NearlyEqual(sx, sy)) return out;
  // The left edge, the right edge and the top-left corner stretch with y
  // following; every other handle with x following.
  if (kind == 1 || kind == 2 || kind == 5) {
    out.mode = StretchPreview::kFollowY;
    out.fixed = sx;
  } else {
    out.mode = StretchPreview::kFollowX;
    out.fixed = sy;
  }
  if (kind == 9 && !shift) out.point.x = 2.0f * out.anchor.x - out.point.x;
  return out;
}

// Brings a dragged offset to the figures shown to the user. Edges are rounded as lengths in the
// displayed unit, corners as percentages of the box. A unit scale of zero or less counts as 1,
// which keeps the divisions defined.
CCoord RoundedTransformDelta(const SelBox& box, int kind, CCoord delta, bool xlocked, bool ylocked, float unit,
                             float (*shown)(float value, int selector)) {
  if (unit <= 0.0f) unit = 1.0f;
  const int lengths = std::fabs(unit - 25.4f) < 0.005f ? 1 : 0;
  if (kind == 1 || kind == 2) return CCoord(shown(delta.x / unit, lengths) * unit, delta.y);
  if (kind == 4 || kind == 8) return CCoord(delta.x, shown(delta.y / unit, lengths) * unit);
  if (kind != 5 && kind != 6 && kind != 9 && kind != 10) return delta;
  const float w = box.width(), h = box.height();
  if (std::fabs(w) < 0.005f || std::fabs(h) < 0.005f) return delta;
  const CCoord anchor = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
  const CCoord press = BoxHandlePoint(box, kind, 0.0f);
  // The sign points from the fixed corner to the dragged one: a left or bottom side lies towards
  // smaller coordinates, so its sign is -1.
  const float kx = (kind & 1) != 0 ? -1.0f : 1.0f, ky = (kind & 8) != 0 ? -1.0f : 1.0f;
  const SelBox moved = MovedBox(box, kind, delta);
  CCoord out = delta;
  // The new side is placed from the fixed corner and turned back into an offset from the press.
  // For a box from 0 to 100 dragged to a width of 133.337, a shown 133.34 gives 133.34 + 0 - 100 =
  // 33.34. A locked axis keeps its offset, which already sits on a step or an aligned place.
  if (!xlocked) out.x = w * (kx * shown(moved.width() / w * 100.0f, 0)) / 100.0f + anchor.x - press.x;
  if (!ylocked) out.y = h * (ky * shown(moved.height() / h * 100.0f, 0)) / 100.0f + anchor.y - press.y;
  return out;
}

namespace {

// Rounds a percentage to the nearest multiple of 50, halves going away from zero: 74 gives 50, 75
// gives 100 and -30 gives -50.
float step50(float percent) {
  if (std::fabs(percent) < 0.005f) return 0.0f;
  const float sign = percent < 0.0f ? -1.0f : 1.0f;
  return 50.0f * std::trunc((percent + sign * 25.0f) / 50.0f);
}

}  // namespace

// Works out a corner drag in three passes: pull towards multiples of 50 percent, equalise the
// factors under Shift, then measure what came out. t is the catching distance in world units. An
// aligned axis is not pulled to a step.
CornerDrag LockCorner(const SelBox& box, int kind, CCoord press, CCoord cursor, float t, bool shift, bool marked,
                      bool xaligned, bool yaligned) {
  CornerDrag out;
  out.delta = CCoord(cursor.x - press.x, cursor.y - press.y);
  const float w = box.width(), h = box.height();
  if (std::fabs(w) < 0.005f || std::fabs(h) < 0.005f) return out;
  const CCoord anchor = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
  const float kx = (kind & 1) != 0 ? -1.0f : 1.0f, ky = (kind & 8) != 0 ? -1.0f : 1.0f;
  auto factors = [&](CCoord d, float* px, float* py) {
    const SelBox n = MovedBox(box, kind, d);
    *px = n.width() / w * 100.0f;
    *py = n.height() / h * 100.0f;
  };
  float px = 0, py = 0;
  // A shown snap mark switches the steps off, so that they cannot pull the corner away from the
  // marked point.
  if (!marked) {
    factors(out.delta, &px, &py);
    const float gx = anchor.x + w * (kx * step50(px)) / 100.0f, gy = anchor.y + h * (ky * step50(py)) / 100.0f;
    // The step point takes both axes when the cursor is within t of it; failing that a single axis
    // may lock, x being tried before y.
    if (std::hypot(gx - cursor.x, gy - cursor.y) < t && !xaligned && !yaligned) {
      out.delta = CCoord(gx - press.x, gy - press.y);
    } else if (std::fabs(gx - cursor.x) < t && !xaligned) {
      out.delta.x = gx - press.x;
    } else if (std::fabs(gy - cursor.y) < t && !yaligned) {
      out.delta.y = gy - press.y;
    }
  }
  if (shift) {
    const SelBox n = MovedBox(box, kind, out.delta);
    // Shift keeps the proportions, the factor of smaller magnitude leading. A 200 by 100 box
    // dragged at its top-right corner by (100, 20) would be 300 by 120; 2.5 exceeds the ratio 2,
    // so d.x becomes 20 * 2 = 40 and both factors are 1.2.
    const float r = std::fabs(w) / std::fabs(h);
    // Growing from the top-left or bottom-right corner means x and y offsets of opposite sign, as
    // y points upwards; the other two corners grow with equal signs.
    const float sign = kind == 5 || kind == 10 ? -1.0f : 1.0f;
    CCoord d = out.delta;
    if (std::fabs(n.height()) > 0.005f && r < std::fabs(n.width()) / std::fabs(n.height()))
      d.x = sign * d.y * r;
    else
      d.y = sign * d.x / r;
    if (std::hypot(d.x - out.delta.x, d.y - out.delta.y) > 0.005f) out.delta = d;
  }
  // Measured again, because a step or Shift may have changed the offset. An axis counts as locked
  // when its final percentage is a multiple of 50, however it got there.
  factors(out.delta, &px, &py);
  out.sx = px / 100.0f;
  out.sy = py / 100.0f;
  out.xlocked = std::fabs(px - step50(px)) < 0.005f || xaligned;
  out.ylocked = std::fabs(py - step50(py)) < 0.005f || yaligned;
  return out;
}

std::string FactorText(float factor) {
  std::string number = FormatLengthForUnits(std::fabs(factor) * 100.0f, 0);
  if (number.empty()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(std::fabs(factor) * 100.0f));
    number = text;
  }
  return number + " %";
}

// Gives the box the handles sit on, in world units. Without a view, a selection, or extents in at
// least one direction the box is empty, which HitTest takes as no handles at all.
SelBox CSelTransformer::ExtentsRect() const {
  SelBox b;
  CCadView* v = tool_->GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return b;
  const zsize_tag e = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  b.left = e.xmin, b.right = e.xmax, b.bottom = e.ymin, b.top = e.ymax;
  if (b.width() < 0.005f && b.height() < 0.005f) return SelBox();
  // Ten pixels to either side in world units: an upright line gets a box 20 pixels wide around it.
  // Such a box no longer matches the core's extents, so Begin and Finish measure those again.
  const float ten = tool_->DragWindow()->DeviceToWorldLength(10.0f);
  // A box of points or of one line still gets usable handles.
  if (b.width() < 0.005f) {
    const float c = (b.left + b.right) / 2.0f;
    b.left = c - ten, b.right = c + ten;
  }
  if (b.height() < 0.005f) {
    const float c = (b.top + b.bottom) / 2.0f;
    b.bottom = c - ten, b.top = c + ten;
  }
  return b;
}

// Returns the code of the handle under p, or 0. On a small box several handles may lie within the
// tolerance; the first in reading order wins, and the rotation handle comes last.
int CSelTransformer::HitTest(CCoord p) const {
  CCadView* v = tool_->GetCadView();
  if (v == nullptr || tool_->IsSingleLine()) return 0;
  const SelBox b = ExtentsRect();
  if (b.width() < 0.005f && b.height() < 0.005f) return 0;
  CGWnd* w = tool_->DragWindow();
  const float tol = WorldTolerance();
  for (int kind : {5, 4, 6, 1, 2, 9, 8, 10}) {
    const CCoord h = BoxHandlePoint(b, kind, 0.0f);
    if (std::hypot(h.x - p.x, h.y - p.y) <= tol) return kind;
  }
  // The rotation handle lies 50 pixels outside the box, with its own reach of 8 pixels. Begin and
  // DrawAnnotations use the same 50, so the three have to change together.
  const CCoord r = BoxHandlePoint(b, 1024, w->DeviceToWorldLength(50.0f));
  if (std::hypot(r.x - p.x, r.y - p.y) < w->DeviceToWorldLength(8.0f)) return 1024;
  return 0;
}

// Returns direction bits, not handle codes, although 1024 occurs as both. A left or right edge
// asks for 1024, a top or bottom edge for 512, and the turn for their sum 1536. Corners ask for
// none, since Track runs the alignment searches for them.
int CSelTransformer::GuideDirections() const {
  switch (handle_) {
    case 1:
    case 2: return 1024;
    case 4:
    case 8: return 512;
    case 1024: return 1536;
    default: return 0;
  }
}

// Clears the state of the last drag; box_ is left alone, as Begin fills it afterwards. With
// handle_ at 0 DrawAnnotations draws nothing.
void CSelTransformer::Reset() {
  handle_ = 0;
  arcset_ = false;
  angle_ = 0.0f;
  delta_ = CCoord(0, 0);
  corner_ = CornerDrag();
}

CPrompt* CSelTransformer::Prompt() const {
  if (handle_ == 1024) return &tool_->AnglePrompt();
  if (handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8) return tool_->HorOrVerPrompt(handle_);
  return nullptr;
}

// Moves the prompt beside the dimension or arc it belongs to. For a turn it relies on the arc's
// centre, radius and bisector that DrawAnnotations stored on its last pass. Corners have no
// prompt.
void CSelTransformer::PlacePrompts() {
  CSelectToolNew* t = tool_;
  CGWnd* w = t->window_;
  CPrompt* p = Prompt();
  if (p == nullptr || w == nullptr) return;
  // The prompt shows as soon as the edit waits for its second click.
  const bool show = t->IsHandleReleased();
  if (handle_ == 1024) {
    const CCoord box = PromptBoxSize(p);
    // Without an arc yet (a value typed before the turn shows), beside the cursor.
    const CCoord beside(t->device_.x + 10.0f, t->device_.y + 10.0f);
    ShowPromptAt(p, show && arcset_,
                 arcset_ ? ArcLabelCorner(arccentre_, arcbisector_, arcradius_, box.x, box.y) : beside);
    return;
  }
  const bool across = handle_ == 1 || handle_ == 2;
  const CCoord h = BoxHandlePoint(box_, handle_, 0.0f);
  const CCoord to = across ? CCoord(h.x + delta_.x, h.y) : CCoord(h.x, h.y + delta_.y);
  ShowPromptAt(p, show, DimensionLabelCorner(w->WorldToDevice(h), w->WorldToDevice(to), PromptBoxSize(p)));
}

void CSelTransformer::End() {
  CSelEditor::End();
  CCadView* v = tool_->GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k != nullptr && qb::desk::getcapture() == k->handle()) qb::desk::releasecapture();
}

// Starts a drag on the given handle. Reset has to run before handle_ is set, since it zeroes it,
// and Prompt needs handle_ to choose the prompt.
void CSelTransformer::Begin(CCadView* v, int kind) {
  Reset();
  handle_ = kind;
  UsePrompt(Prompt());
  // The drag may run out of the view or over a close-up: the view keeps the mouse.
  if (CKMView* k = v->GetView()) k->setcapture();
  box_ = ExtentsRect();
  CGWnd* w = tool_->DragWindow();
  // The drag is measured from the handle's own point and not from where the button went down, so
  // the dragged side follows the cursor itself.
  tool_->movepress_ = BoxHandlePoint(box_, kind, w->DeviceToWorldLength(50.0f));
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  tool_->fromtext_ = HandleText(sel, HandleNumber(kind));
  // A box handle's press starts exactly on the point its text names. The
  // rotation handle's text names the centre the turn is about; its press
  // stays on the circle, so that a click on it without a move is no turn.
  // A box widened for items without width or height has handles the core
  // cannot name: they stay where they are drawn.
  const zsize_tag extent =
      igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  if (kind != 1024 && extent.xmax - extent.xmin >= 0.005f && extent.ymax - extent.ymin >= 0.005f) {
    const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
    int failed = 0;
    // The result is multiplied by the unit scale to get world units. If the evaluation fails, the
    // drawn coordinate stays.
    const float x = v->EvaluateReal("XORD(" + tool_->fromtext_ + ")", &failed);
    if (failed == 0) tool_->movepress_.x = x * unit;
    failed = 0;
    const float y = v->EvaluateReal("YORD(" + tool_->fromtext_ + ")", &failed);
    if (failed == 0) tool_->movepress_.y = y * unit;
    clearmsg();
  }
  const CCoord centre((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
  if (kind == 1024)
    tool_->draginfo_.SetRotateDrag(v->GetViewSelection(), centre, BoxHandlePoint(box_, 2, 0.0f));
  else
    tool_->draginfo_.SetScaleDrag(v->GetViewSelection(), BoxHandlePoint(box_, OppositeHandle(kind), 0.0f),
                                  tool_->movepress_);
}

// Turns the cursor into the state the other methods read: angle_ for the rotation handle, delta_
// otherwise, and corner_ as well for a corner.
void CSelTransformer::Track(CCoord cursor) {
  CSelectToolNew* t = tool_;
  delta_ = CCoord(cursor.x - t->movepress_.x, cursor.y - t->movepress_.y);
  if (handle_ == 1024) {
    const CCoord c((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
    // The direction from the centre snaps to the snap angle (Shift: a
    // right angle) counted from the middle-right point's direction.
    const CCoord r = BoxHandlePoint(box_, 2, 0.0f);
    const double zero = std::atan2(r.y - c.y, r.x - c.x);
    const float step = t->shift_ ? 1.5707964f : t->GetSnapAngle() * 0.01745329f;
    const double len = std::hypot(cursor.x - c.x, cursor.y - c.y);
    // The cursor is turned back about the centre by the reference direction, keeping its distance,
    // so that the snapping counts from angle zero.
    const CCoord turned(static_cast<float>(c.x + std::cos(std::atan2(cursor.y - c.y, cursor.x - c.x) - zero) * len),
                        static_cast<float>(c.y + std::sin(std::atan2(cursor.y - c.y, cursor.x - c.x) - zero) * len));
    bool snapped = false;
    const CCoord s = t->SnapAngleLength(c, turned, step, false, &snapped);
    double a = std::atan2(s.y - c.y, s.x - c.x);
    // atan2 gives -pi to pi, while angle_ counts upwards from 0: 30 degrees below the reference
    // becomes 330.
    if (a < 0.0) a += 2.0 * 3.14159265358979323846;
    angle_ = static_cast<float>(a);
    return;
  }
  const bool edge = handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8;
  if (edge) {
    const CCoord mirrored = MirrorFit(box_, handle_, delta_);
    // Under Shift an exact mirror image leaves before the length snap, which could pull the edge
    // off the factor -1.
    if (t->shift_ && std::hypot(mirrored.x - delta_.x, mirrored.y - delta_.y) > 0.005f) {
      delta_ = mirrored;
      return;
    }
    // The offset along the dragged axis snaps to the snap length.
    const bool across = handle_ == 1 || handle_ == 2;
    const CCoord along = across ? CCoord(cursor.x, t->movepress_.y) : CCoord(t->movepress_.x, cursor.y);
    const CCoord s = t->SnapLength(t->movepress_, along, nullptr);
    // Just the dragged axis is replaced. The other part of delta_ keeps the raw cursor offset,
    // which MovedBox ignores for an edge.
    if (across) delta_.x = s.x - t->movepress_.x;
    else delta_.y = s.y - t->movepress_.y;
    return;
  }
  // The core's alignment searches tell whether the cursor lines up with
  // other geometry: such an axis keeps the aligned place.
  bool xaligned = false, yaligned = false;
  if (CCadView* v = t->GetCadView(); v != nullptr && v->GetZView() != nullptr) {
    float value = 0.0f;
    std::vector<char> text(kDraftAidText + 8, '\0');
    auto aid = std::make_unique<zdraftaid>();
    xaligned = igetHorizAlign(v->GetZView(), &value, aid.get(), text.data());
    yaligned = igetVertAlign(v->GetZView(), &value, aid.get(), text.data());
    clearmsg();
  }
  corner_ = LockCorner(box_, handle_, t->movepress_, cursor, WorldTolerance(), t->shift_, t->markshown_, xaligned,
                       yaligned);
  delta_ = corner_.delta;
}

void CSelTransformer::DragPreview(qb::DeviceContext* dc) {
  CSelectToolNew* t = tool_;
  CGWnd* w = t->window_;
  // Erasing draws exactly what was drawn: the snapping and the locks of
  // the drawn band are kept, not worked out again under new modifiers.
  CCoord at = t->bandat_;
  if (!t->IsDrawn()) {
    t->drawnat_ = t->world_;
    at = t->drawnat_;
    Track(at);
    // The preview shows the snapped or locked drag, not the raw cursor.
    if (handle_ == 1024) {
      const CCoord c((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
      const CCoord r = BoxHandlePoint(box_, 2, 0.0f);
      const double zero = std::atan2(r.y - c.y, r.x - c.x), len = std::hypot(at.x - c.x, at.y - c.y);
      at = CCoord(static_cast<float>(c.x + std::cos(zero + angle_) * len),
                  static_cast<float>(c.y + std::sin(zero + angle_) * len));
    } else {
      at = CCoord(t->movepress_.x + delta_.x, t->movepress_.y + delta_.y);
    }
  }
  t->bandat_ = at;
  // The item list is rebuilt once the point has moved by more than 0.005; otherwise preview_ is
  // drawn again. FreePreview goes first, so the old list is let go before its pointer is replaced.
  if (std::hypot(at.x - t->lastdrawn_.x, at.y - t->lastdrawn_.y) > 0.005f) {
    FreePreview();
    CCoord point = at;
    if (handle_ != 1024) {
      // The factors change with every step of the drag: so does the set-up.
      const StretchPreview p = StretchPreviewFor(box_, handle_, delta_, t->shift_);
      CViewSelection* selection = t->GetCadView() != nullptr ? t->GetCadView()->GetViewSelection() : nullptr;
      if (p.mode == StretchPreview::kScale) t->draginfo_.SetScaleDrag(selection, p.anchor, p.handle);
      else if (p.mode == StretchPreview::kFollowX) t->draginfo_.SetScaleXDrag(selection, p.anchor, p.handle, p.fixed);
      else t->draginfo_.SetScaleYDrag(selection, p.anchor, p.handle, p.fixed);
      point = p.point;
    }
    preview_ = t->draginfo_.GetDragItems(point);
    t->lastdrawn_ = at;
  }
  DrawPreview(dc);
  // The prompt shows the dragged value until one is typed into it.
  CPrompt* p = Prompt();
  if (t->moved_ && TakesDraggedValue(p)) {
    if (handle_ == 1024)
      p->SetValue(w, angle_);
    else
      p->SetFromPoints(w, t->movepress_, CCoord(t->movepress_.x + delta_.x, t->movepress_.y + delta_.y));
  }
  // The box the drag started from, solid, and the box the drag makes,
  // dotted: moved sides, or turned with the items.
  DrawTurnedBox(dc, w->WorldToDevice(CCoord(box_.left, box_.top)), w->WorldToDevice(CCoord(box_.right, box_.bottom)),
                0.0f, false);
  const SelBox n = handle_ == 1024 ? box_ : MovedBox(box_, handle_, delta_);
  DrawTurnedBox(dc, w->WorldToDevice(CCoord(n.left, n.top)), w->WorldToDevice(CCoord(n.right, n.bottom)),
                handle_ == 1024 ? angle_ : 0.0f);
}

void CSelTransformer::Finish(CCadView* v) {
  CSelectToolNew* t = tool_;
  Track(t->world_);
  // A value typed into the edit's prompt replaces the dragged one exactly;
  // a prompt refusing the release keeps the edit going.
  bool typed = false;
  if (!PickPrompt(Prompt(), &typed)) return;
  if (typed) {
    const float value = Prompt()->Value();
    if (handle_ == 1024) angle_ = TypedTurn(value);
    else if (handle_ == 1 || handle_ == 2) delta_.x = value;
    else delta_.y = value;
  }
  // The values the user saw, not the cursor's fractions: unless the drag
  // ended on a point of the design, an edge was mirrored exactly or the
  // value was typed.
  const bool pointsnap = typed || t->snapkind_ == 5 || t->snapkind_ == 6;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  const bool across = handle_ == 1 || handle_ == 2, along = handle_ == 4 || handle_ == 8;
  // At a factor of -1 the new and the old size add up to zero, 10 + -10 for a box 10 wide.
  // Rounding could spoil that, so such a drag is left as it is.
  const bool mirrored = t->shift_ && ((across && std::fabs(moved.width() + box_.width()) < 0.005f) ||
                                      (along && std::fabs(moved.height() + box_.height()) < 0.005f));
  if (handle_ != 1024 && !pointsnap && !mirrored)
    delta_ = RoundedTransformDelta(box_, handle_, delta_, corner_.xlocked, corner_.ylocked, v->GetUnitScale(),
                                   ShownValue);
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  const zsize_tag e = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  const bool trueextents = e.xmax - e.xmin >= 0.005f && e.ymax - e.ymin >= 0.005f;
  zdimprops props{};
  igetdimpropdefaults(v->GetZDoc(), v->GetZView(), &props);
  clearmsg();
  // The copy flag and the command text are settled before EndEdit, and nothing after it reads the
  // drag's state.
  const bool copy = t->copy_;
  const std::string text =
      TransformCommandText(sel, box_, handle_, delta_, angle_, copy, trueextents, props.texthr != 0);
  t->EndEdit();
  if (!text.empty() && !sel.empty()) {
    v->SetToolFlag(copy ? 1 : 0);
    CSelCommandBuilder builder;
    if (builder.RunTransform(v, text, nullptr, 1, -1, 0, nullptr, true, true, true, true, nullptr, true) == -1)
      ReportSelectionTooLong(v, false);
    v->SetToolFlag(0);
  }
  t->UpdateSelectionSummary();
}

// The factors of a corner drag beside the moved sides of the box, in the
// lock colour while a factor sits on a step.
void CSelTransformer::DrawFactorLabels(qb::DeviceContext* dc) {
  CGWnd* window = tool_->window_;
  if (window == nullptr || dc == nullptr) return;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  const CCoord corner = window->WorldToDevice(BoxHandlePoint(moved, handle_, 0.0f));
  const CCoord anchor = window->WorldToDevice(BoxHandlePoint(box_, OppositeHandle(handle_), 0.0f));
  const qb::winrect client = window->GetWindow() != nullptr ? window->GetWindow()->clientrect() : qb::winrect{};
  // Draws one text into an off-screen picture and combines it with the screen by exclusive or, so
  // the same call a second time takes it away again.
  auto put = [&](const std::string& text, CCoord centre, bool locked) {
    int32_t w = 0, h = 0;
    qb::desk::QtDC measure(1, 1);
    if (!measure.textextentutf8(text, &w, &h) || w <= 0 || h <= 0) return;
    // A text that would stick out is shifted in: 60 wide and wanted at 180 in a client area 200
    // wide, it goes to 200 - 5 - 60 = 135. The left and top limits are applied last and win in a
    // very small window.
    int x = static_cast<int>(std::lround(centre.x - w / 2.0f)), y = static_cast<int>(std::lround(centre.y - h / 2.0f));
    // The box stays 5 pixels inside the client area.
    x = std::max(static_cast<int>(client.left) + 5, std::min(x, static_cast<int>(client.right) - 5 - w));
    y = std::max(static_cast<int>(client.top) + 5, std::min(y, static_cast<int>(client.bottom) - 5 - h));
    qb::desk::QtDC box(w, h, 0);
    box.setbkmode(qb::dcbkmode::transparent);
    box.settextcolor(locked ? kLockedFactorColour : kCentreMarkColour);
    box.textoututf8(0, 0, text);
    dc->bitblt(x, y, w, h, &box, 0, 0, qb::kBlitSrcInvert);
  };
  int32_t tw = 0, th = 0;
  qb::desk::QtDC measure(1, 1);
  const std::string xs = FactorText(corner_.sx), ys = FactorText(corner_.sy);
  measure.textextentutf8(xs, &tw, &th);
  // The label goes on the outer side of the moved edge. That is above for a top handle that has
  // not crossed the box, or for a bottom handle dragged beyond the top, where the factor is
  // negative.
  const bool up = ((handle_ & 4) != 0 && corner_.sy > 0.005f) || ((handle_ & 8) != 0 && corner_.sy < -0.005f);
  put(xs, CCoord((corner.x + anchor.x) / 2.0f, corner.y + (up ? -1.0f : 1.0f) * (th / 2.0f + 5.0f)), corner_.xlocked);
  measure.textextentutf8(ys, &tw, &th);
  const bool right = ((handle_ & 2) != 0 && corner_.sx > 0.005f) || ((handle_ & 1) != 0 && corner_.sx < -0.005f);
  put(ys, CCoord(corner.x + (right ? 1.0f : -1.0f) * (tw / 2.0f + 10.0f), (corner.y + anchor.y) / 2.0f),
      corner_.ylocked);
}

// What a handle drag writes beside its preview: an edge's offset as a
// dimension, a rotation's reference lines, arc and angle, the guides a
// snapped edge or a locked corner lies on.
void CSelTransformer::DrawAnnotations(qb::DeviceContext* dc) {
  // Reads the state Track left behind and works in device pixels. An edge and a turn return from
  // their own blocks, so the guides at the end are reached by corners alone.
  CSelectToolNew* t = tool_;
  CGWnd* window = t->window_;
  if (window == nullptr || dc == nullptr || handle_ == 0) return;
  if (handle_ == 5 || handle_ == 6 || handle_ == 9 || handle_ == 10) DrawFactorLabels(dc);
  const qb::winrect client = window->GetWindow() != nullptr ? window->GetWindow()->clientrect() : qb::winrect{};
  const float tolerance = WorldTolerance();
  CCadView* v = t->GetCadView();
  const float unit = v != nullptr && v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  if (handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8) {
    const bool across = handle_ == 1 || handle_ == 2;
    const CCoord h = BoxHandlePoint(box_, handle_, 0.0f);
    const CCoord to = across ? CCoord(h.x + delta_.x, h.y) : CCoord(h.x, h.y + delta_.y);
    if (std::hypot(to.x - h.x, to.y - h.y) >= tolerance) {
      CPrompt* p = Prompt();
      if (p != nullptr && p->IsVisible()) {
        // The prompt beside the dimension shows the value.
        const CCoord box = PromptBoxSize(p);
        const CCoord a = window->WorldToDevice(h), b = window->WorldToDevice(to);
        t->Painter().DrawDimension(dc, a, b, LayoutDimension(a, b, box.x, box.y), true);
      } else {
        const std::string text = LengthText(std::fabs(across ? delta_.x : delta_.y), unit);
        txdim::DrawDimensionWithText(dc, window->WorldToDevice(h), window->WorldToDevice(to), text, kCentreMarkColour);
      }
      RestoreBlackPen(dc);
    }
    // The moved side on a point or a guide: the line it lies on.
    if (t->markshown_ || (t->alignflags_ & 0x600) != 0) {
      // The ends of the moved side as corner codes: left takes 5 and 9, right 6 and 10, top 5 and
      // 6, bottom 9 and 10.
      const int first = handle_ == 1 ? 5 : handle_ == 2 ? 6 : handle_ == 4 ? 5 : 9;
      const int second = handle_ == 1 ? 9 : handle_ == 2 ? 10 : handle_ == 4 ? 6 : 10;
      DrawExtensionLine(dc, window->WorldToDevice(BoxHandlePoint(moved, first, 0.0f)),
                        window->WorldToDevice(BoxHandlePoint(moved, second, 0.0f)), client);
    }
    return;
  }
  if (handle_ == 1024) {
    const CCoord c = window->WorldToDevice(CCoord((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f));
    const CCoord s(window->WorldToDevice(CCoord(box_.right, box_.bottom)).x + 50.0f, c.y);
    // The arc lies at a third of the handle's distance, yet no closer than 80 pixels: 300 gives
    // 100, 150 gives 80. The moving ray reaches the cursor, or 50 pixels past the arc if the
    // cursor is nearer.
    const float radius = std::max(80.0f, std::hypot(s.x - c.x, s.y - c.y) / 3.0f);
    const float length = std::max(radius + 50.0f, std::hypot(t->device_.x - c.x, t->device_.y - c.y));
    // The screen turns the other way round from the design.
    const CCoord dir(std::cos(-angle_), std::sin(-angle_));
    txdim::DrawDimSegment(dc, c, CCoord(c.x + dir.x * length, c.y + dir.y * length), 2, 0xFFFF00);
    RestoreBlackPen(dc);
    // Cleared before the early return, so that without a turn PlacePrompts finds no arc and hides
    // the prompt.
    arcset_ = false;
    if (AnglesEqual(angle_, 0.0f)) return;
    txdim::DrawDimSegment(dc, c, CCoord(s.x + 50.0f, c.y), 2, 0xFFFF00);
    RestoreBlackPen(dc);
    const float r = std::hypot(s.x - c.x, s.y - c.y);
    CCoord from = s, to(c.x + dir.x * r, c.y + dir.y * r);
    // The arc runs the short way round.
    double screen = std::fmod(-static_cast<double>(angle_), 6.283185307179586);
    if (screen < 0.0) screen += 6.283185307179586;
    // An angle_ of 90 degrees gives 270 on screen and no swap; 300 gives 60, and the ends change
    // places. The label's bisector gets the smaller sweep, 90 and 60 in these cases.
    if (screen < 3.141592653589793) std::swap(from, to);
    t->Painter().DrawAngleDimension(dc, c, from, to, radius);
    arccentre_ = c;
    arcradius_ = radius;
    arcbisector_ = ArcLabelDirection(c, to, ShortArcBisector(screen),
                                     screen < 3.141592653589793 ? screen : 6.283185307179586 - screen, radius);
    arcset_ = true;
    // In prompt mode the prompt shows the angle.
    if (t->IsHandleReleased()) return;
    const std::string text = TurnText(angle_, true, true);
    int32_t w = 0, hgt = 0;
    qb::desk::QtDC measure(1, 1);
    if (!measure.textextentutf8(text, &w, &hgt) || w <= 0) return;
    t->Painter().DrawText(dc, ArcLabelCorner(c, arcbisector_, radius, static_cast<float>(w), static_cast<float>(hgt)),
                          text, kCentreMarkColour);
    return;
  }
  // A locked corner: the row or column it sits on.
  const CCoord cursor = window->WorldToDevice(BoxHandlePoint(moved, handle_, 0.0f));
  const CCoord anchor = window->WorldToDevice(BoxHandlePoint(box_, OppositeHandle(handle_), 0.0f));
  // A locked height puts the corner on a row, so its guide runs level; a locked width gives the
  // upright one.
  if (corner_.ylocked) DrawExtensionLine(dc, cursor, CCoord(anchor.x, cursor.y), client);
  if (corner_.xlocked) DrawExtensionLine(dc, cursor, CCoord(cursor.x, anchor.y), client);
}
