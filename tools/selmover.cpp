/*
 * Turns a drag of the selected items into a command text that the geometry manager executes, with
 * rubber-band previews on the way. Begin resolves the press to a named point or to coordinates and
 * paints a start preview, DragPreview rebuilds the moving one, and Finish composes and runs the
 * command. Dimension and label drags take their own path, where building a preview also stores the
 * label result and point that Finish reads later. Press, cursor and shift state live in the select
 * tool, so Finish takes what it needs before calling EndEdit.
 */
#include "tools/seleditors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
#include "platform/base/resources.h"
#include "platform/qt/cursors.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "tools/dimdraw.h"
#include "tools/txprompts.h"
#include "ui/common/util/evaluation.h"
#include "ui/props/guipropsheet.h"
#include "ui/common/util/formatting.h"
#include "tools/selecttoolnew.h"

std::string SelMoveCommandText(const SelMoveInput& in) {
  const std::string verb = in.copy ? "dup " : "trans ";
  // With a name at both ends the command refers to the points themselves, so no coordinate is
  // rounded or converted. Shift keeps the difference along one axis.
  if (in.pointsnap && in.fromnamed) {
    if (in.shift && in.vertical) return verb + in.sel + " group by y yord(" + in.point + ")-yord(" + in.from + ")";
    if (in.shift) return verb + in.sel + " group by x xord(" + in.point + ")-xord(" + in.from + ")";
    return verb + in.sel + " from " + in.from + " group pos " + in.point;
  }
  // The suffix states the unit of the numbers below: a scale within 0.005 of 25.4 gives *#I,
  // another scale *#M. With a scale of 25.4, a drag from x 10 to x 35.4 is written as 1 with *#I.
  const std::string suffix = std::fabs(in.unit - 25.4f) < 0.005f ? "*#I" : "*#M";
  std::string x, y;
  if (in.pointsnap) {
    x = "xord(" + in.point + ")-" + FixedNumber(in.press.x / in.unit) + suffix;
    y = "yord(" + in.point + ")-" + FixedNumber(in.press.y / in.unit) + suffix;
  } else if (in.fromnamed) {
    x = FixedNumber(in.cursor.x / in.unit) + suffix + "-xord(" + in.from + ")";
    y = FixedNumber(in.cursor.y / in.unit) + suffix + "-yord(" + in.from + ")";
  } else {
    x = FixedNumber((in.cursor.x - in.press.x) / in.unit) + suffix;
    y = FixedNumber((in.cursor.y - in.press.y) / in.unit) + suffix;
  }
  // The conditional picks the string to overwrite, so a shift drag keeps its larger component: a
  // vertical one loses x, a horizontal one y.
  if (in.shift) (in.vertical ? x : y) = "0.0";
  return verb + in.sel + " group by " + x + " " + y;
}

// The keep flag matters to kExtend alone. The anchor is inserted as it stands, so it must already
// be a complete position expression.
std::string DimensionMoveCommandText(DimensionMove kind, const std::string& sel, const std::string& anchor,
                                     bool keep) {
  switch (kind) {
    case DimensionMove::kPosition: return "change " + sel + " level 0 to position " + anchor;
    case DimensionMove::kLabelPosition: return "CHANGE " + sel + " LEVEL 0 TO POSITION " + anchor;
    case DimensionMove::kLabelTo: return "CHANGE " + sel + " LEVEL 0 TO TO " + anchor;
    case DimensionMove::kExtend: return "change " + sel + " level 0 to extend " + anchor + (keep ? " KEEP" : "");
  }
  return std::string();
}

// Mode 0 passes the size of the whole selection to the anchor search, mode 1 passes no box. The
// result is empty without a view or document, otherwise a position ready for a command.
std::string CSelMover::AnchorText(CCoord p, int mode) const {
  CCadView* v = tool_->GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr) return std::string();
  // A scale of zero or less is replaced by 1, because the coordinates are divided by it below.
  const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  const bool inch = std::fabs(unit - 25.4f) < 0.005f;
  char text[600];
  // A sheet layout (workspace type 3) anchors nothing: its items belong to
  // the placed designs.
  if (v->GetZDoc()->docmode == 3) {
    // The unit is written into each number here: world (50.8, 25.4) at scale 25.4 becomes
    // (2.0000*#I,1.0000*#I).
    const char* form = inch ? "(%.4f*#I,%.4f*#I)" : "(%.5f*#M,%.5f*#M)";
    std::snprintf(text, sizeof text, form, static_cast<double>(p.x / unit), static_cast<double>(p.y / unit));
    return text;
  }
  zsize_tag box{};
  if (mode == 0) {
    box = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
    clearmsg();
  }
  char out[520] = {};
  const int anchored =
      igetautoanchor(v->GetZDoc(), v->GetZView(), nullptr, mode, mode == 0 ? &box : nullptr, zcoord_tag{p.x, p.y}, out, 0);
  clearmsg();
  // An anchor counts only if the call returns 1 and also wrote text. Otherwise the point itself is
  // given, in view units with three decimals.
  if (anchored == 1 && out[0] != '\0') return qb::toutf8(out);
  std::snprintf(text, sizeof text, "(%.3f,%.3f)", static_cast<double>(p.x / unit), static_cast<double>(p.y / unit));
  return text;
}

// Returns a list the caller has to free, or null when neither a dimension nor a label is being
// dragged. In the label case it also sets labelresult_ and labelpoint_, so calling it is not free
// of side effects.
zitem* CSelMover::DimensionPreview(CCoord point, bool shift) {
  CSelectToolNew* t = tool_;
  CCadView* v = t->GetCadView();
  if (v == nullptr || (!IsDimensionMove() && !onlabel_)) return nullptr;
  zitem* out = nullptr;
  if (IsDimensionMove()) {
    zitem* items = nullptr;
    igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
    clearmsg();
    // The selected items hung under one branch, as the core walks them.
    std::vector<zitemtree> nodes;
    for (zitem* it = items; it != nullptr; it = it->next) nodes.emplace_back();
    // Both vectors have their full size before addresses are taken, since growing them later would
    // leave the left and right pointers dangling. Three items give inner 0 -> inner 1 -> inner 2
    // -> null, each with its own leaf on the left.
    std::vector<zitemtree> inner(nodes.size());
    size_t k = 0;
    for (zitem* it = items; it != nullptr; it = it->next, ++k) {
      nodes[k] = zitemtree{};
      nodes[k].kind = TREE_LEAF;
      nodes[k].item = it;
      inner[k] = zitemtree{};
      inner[k].kind = TREE_INNER;
      inner[k].left = &nodes[k];
      inner[k].right = k + 1 < nodes.size() ? &inner[k + 1] : nullptr;
    }
    float angle = 0.0f;
    const int mode = t->dimsparallel_ == 1 || shift ? 2 : 1;
    // With no items there is no first node whose address could be passed.
    if (!inner.empty())
      igetupddimdrag(v->GetZDoc(), v->GetZView(), &inner[0], zcoord_tag{point.x, point.y}, mode, &out, &angle);
    clearmsg();
    if (items != nullptr) idelitemlist(&items);
    return out;
  }
  CCadApp* app = GetCadApp();
  const float pixels = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 5.0f;
  // The pixel setting is converted to a world length, so the tolerance stays the same on screen at
  // different zooms.
  const float tolerance = t->window_ != nullptr ? t->window_->DeviceToWorldLength(pixels) : pixels;
  zcoord_tag at{0.0f, 0.0f};
  labelresult_ = igetupdlabeldrag(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record()->refs,
                                  zcoord_tag{t->movepress_.x, t->movepress_.y}, zcoord_tag{point.x, point.y}, tolerance,
                                  &out, &at);
  clearmsg();
  labelpoint_ = CCoord(at.x, at.y);
  return out;
}

// Runs the command for the finished drag. Texts and flags are collected before EndEdit, and only
// these local copies decide what is executed afterwards.
void CSelMover::Finish(CCadView* v) {
  CSelectToolNew* t = tool_;
  ClearStartPreview();
  if (IsDimensionMove() || (onlabel_ && labelresult_ != 0)) {
    std::string sel;
    v->GetViewSelection()->GetText(&sel);
    std::string text;
    // One dimension dragged without shift gets a new position; with shift it falls through to the
    // extend form, as parallel dimensions do.
    if (t->onedim_ && !t->shift_) {
      text = DimensionMoveCommandText(DimensionMove::kPosition, sel, AnchorText(t->world_, 0), false);
    } else if (!IsDimensionMove()) {
      // Result 1 uses the point stored by the last label preview, result 2 the cursor position.
      // Another nonzero result leaves the text empty, so the edit ends without a command.
      if (labelresult_ == 1)
        text = DimensionMoveCommandText(DimensionMove::kLabelPosition, sel, AnchorText(labelpoint_, 1), false);
      if (labelresult_ == 2)
        text = DimensionMoveCommandText(DimensionMove::kLabelTo, sel, AnchorText(t->world_, 1), false);
    } else {
      // KEEP is added for parallel dimensions and left out for a single one.
      text = DimensionMoveCommandText(DimensionMove::kExtend, sel, ExtendTarget(), !t->onedim_);
    }
    const bool extended = IsDimensionMove() && !(t->onedim_ && !t->shift_);
    t->EndEdit();
    if (!sel.empty() && !text.empty())
      if (CGeometryMgr* g = GeometryOf(v)) g->Execute(text, true, true, nullptr, true);
    if (extended) t->DrawViewSnapPoint(false);
    t->ClassifySelection();
    t->UpdateSelectionSummary();
    return;
  }
  SelMoveInput in;
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  in.sel = sel;
  in.copy = t->copy_;
  in.shift = t->shift_;
  // A snap counts as a named target only if its kind, its text and the text check all agree;
  // otherwise the drag ends on coordinates.
  in.pointsnap = (t->snapkind_ == 5 || t->snapkind_ == 6) && !t->pointtext_.empty() && IsSnappedPointText(t->pointtext_);
  in.point = t->pointtext_;
  in.fromnamed = t->fromnamed_;
  in.from = t->fromtext_;
  in.press = t->movepress_;
  in.cursor = in.pointsnap ? t->snappoint_ : t->world_;
  if (t->movedsnap_ && !in.pointsnap) in.cursor = t->snappedcursor_;
  // Press (0, 0) and cursor (3, 10) give 3 < 10, so the drag is vertical. Equal distances count as
  // horizontal, the same rule DragPreview uses for its band.
  in.vertical = std::fabs(in.cursor.x - t->movepress_.x) < std::fabs(in.cursor.y - t->movepress_.y);
  in.unit = v->GetUnitScale();
  t->EndEdit();
  if (!sel.empty()) {
    if (CGeometryMgr* g = GeometryOf(v)) g->Execute(SelMoveCommandText(in), true, false, nullptr, true);
    if (in.copy) v->GetViewSelection()->Clear(true);
  }
  t->UpdateSelectionSummary();
}


bool CSelMover::IsDimensionMove() const { return tool_->onedim_ || tool_->dimsparallel_ == 1; }

// ClearStartPreview erases the picture but keeps the list, so one may still be held here.
CSelMover::~CSelMover() {
  if (startpreview_ != nullptr) idelitemlist(&startpreview_);
}

// Falls back to the ordinary drag items whenever the dimension or label preview yields nothing.
zitem* CSelMover::PreviewAt(CCoord point, bool shift) {
  zitem* items = DimensionPreview(point, shift);
  return items != nullptr ? items : tool_->draginfo_.GetDragItems(point);
}

void CSelMover::DrawStartPreview() {
  CGWnd* w = tool_->window_;
  qb::desk::Window* window = w != nullptr ? w->GetWindow() : nullptr;
  if (window == nullptr || !window->exists()) return;
  if (startpreview_ != nullptr) idelitemlist(&startpreview_);
  labelpoint_ = CCoord(0, 0);
  startpreview_ = PreviewAt(start_, false);
  qb::desk::ClientDC dc(*window);
  // Set before painting, because PaintStartPreview returns at once while the flag is false.
  previewdrawn_ = true;
  PaintStartPreview(&dc.dc());
}

// Serves both drawing and erasing, so the list must stay unchanged between the two calls.
void CSelMover::PaintStartPreview(qb::DeviceContext* dc) const {
  CGWnd* w = tool_->window_;
  if (!previewdrawn_ || startpreview_ == nullptr || w == nullptr || dc == nullptr) return;
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  w->DrawHints(dc, startpreview_, false);
  RestoreBlackPen(dc);
}

void CSelMover::ClearStartPreview() {
  if (!previewdrawn_) return;
  CGWnd* w = tool_->window_;
  qb::desk::Window* window = w != nullptr ? w->GetWindow() : nullptr;
  // Drawn again it is gone.
  if (window != nullptr && window->exists()) {
    qb::desk::ClientDC dc(*window);
    PaintStartPreview(&dc.dc());
  }
  // Cleared even if the window has gone, so a later call does not paint the preview back.
  previewdrawn_ = false;
}

void CSelMover::End() {
  // A cancelled move may still show where it started.
  ClearStartPreview();
  CSelEditor::End();
}

// Returns the name of the dimension under the point, or an empty string if the pick fails or finds
// another item type. The tool's pick mode is changed only for this one pick.
std::string CSelMover::DimensionAt(CCoord world) {
  CSelectToolNew* t = tool_;
  // The drag tool's own picks look at lines only: dimensions are asked for.
  const int mode = t->pickmode_;
  t->pickmode_ = 14;
  std::string status;
  const bool picked = t->PickAt(t->window_, world, &status);
  t->pickmode_ = mode;
  const bool dimension = t->pickedtype_ >= ITEM_DIM1 && t->pickedtype_ <= ITEM_DIM4;
  return picked && t->haspicked_ && dimension ? t->itemtext_ : std::string();
}

// A release on D2 after a press on D1 gives position(D2). Empty space or D1 itself gives the
// anchor at the cursor.
std::string CSelMover::ExtendTarget() {
  CSelectToolNew* t = tool_;
  // Released on another dimension than the one pressed: the dimension
  // lines go to where that one lies.
  const std::string name = DimensionAt(t->world_);
  if (name.empty() || name == pickedname_) return AnchorText(t->world_, 0);
  const std::string pos = "position(" + name + ")";
  t->SetViewSnapText(pos);
  return pos;
}

void CSelMover::Reset() {
  pickedname_.clear();
  // Erasing repaints the list, so it has to happen before the list is freed.
  ClearStartPreview();
  if (startpreview_ != nullptr) idelitemlist(&startpreview_);
  onlabel_ = false;
  labelresult_ = 0;
  labelpoint_ = CCoord(0, 0);
}

int CSelMover::StatusId() const { return tool_->moved_ ? 21640 : 0; }

// Prepares a drag from the stored device position of the press. The order matters: the start point
// must be final before SetMoveDrag, and onlabel_ must be set before DrawStartPreview, whose
// preview depends on it.
void CSelMover::Begin(CCadView* v, int handle) {
  (void)handle;
  CSelectToolNew* t = tool_;
  Reset();
  const CCoord world = t->window_->DeviceToWorld(CCoord(static_cast<float>(t->pressdx_), static_cast<float>(t->pressdy_)));
  std::string status;
  // A press on the selection picks with the move's snapping; one that
  // selected the item under it first, with the idle snapping.
  SetAppSnapFlags(t->pressnear_ ? 0x700 : 0x2CFFE);
  // The wider aperture applies to this pick alone and is set back to zero right after it.
  t->pickaperture_ = t->PickTolerance();
  const bool picked = t->PickAt(t->window_, world, &status);
  t->pickaperture_ = 0.0f;
  SetAppSnapFlags(0x700);
  // The pick's point text, named or a coordinate the core gave; without
  // one, the press as a coordinate.
  const bool snapped = picked && t->pointfound_ && !t->pointtext_.empty();
  t->movepress_ = snapped ? t->snappoint_ : world;
  const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  t->fromtext_ = snapped ? t->pointtext_ : std::string();
  if (t->fromtext_.empty())
    t->fromtext_ = "COORD(" + FormatLengthAsExpr(world.x, unit) + "," + FormatLengthAsExpr(world.y, unit) + ")";
  t->fromnamed_ = t->fromtext_.find("COORD") == std::string::npos;
  // A press that snapped to a named point starts exactly on that point.
  if (t->fromnamed_) {
    // Each axis is evaluated on its own, and one that fails keeps the picked coordinate. Results
    // are in view units, so 2 at scale 25.4 becomes world 50.8.
    int failed = 0;
    const float x = v->EvaluateReal("xord(" + t->fromtext_ + ")", &failed);
    if (failed == 0) t->movepress_.x = x * unit;
    failed = 0;
    const float y = v->EvaluateReal("yord(" + t->fromtext_ + ")", &failed);
    if (failed == 0) t->movepress_.y = y * unit;
    clearmsg();
  }
  t->draginfo_.SetMoveDrag(v->GetViewSelection(), t->movepress_, t->movepress_);
  onlabel_ = t->ClassifySelection();
  // The dimension pressed on, so that a release on it is no target.
  if (IsDimensionMove()) pickedname_ = DimensionAt(world);
  // Starting from the press point, DragPreview builds nothing until the band has moved more than
  // 0.005 from it.
  t->lastdrawn_ = t->movepress_;
  start_ = t->world_;
  DrawStartPreview();
  t->BeforeHoverSnap();
}

void CSelMover::DragPreview(qb::DeviceContext* dc) {
  CSelectToolNew* t = tool_;
  // Erasing draws exactly what was drawn.
  CCoord at = t->bandat_;
  if (!t->IsDrawn()) {
    t->drawnat_ = t->world_;
    at = t->drawnat_;
    // Press (10, 10) and cursor (12, 30) put the band at (10, 30). Dimension moves are left out
    // because shift selects another mode there.
    if (t->shift_ && !IsDimensionMove()) {
      // Along the nearer axis.
      if (std::fabs(at.x - t->movepress_.x) < std::fabs(at.y - t->movepress_.y)) at.x = t->movepress_.x;
      else at.y = t->movepress_.y;
    }
  }
  t->bandat_ = at;
  // When erasing, the band point is the one last drawn, so this test fails and the same list is
  // painted again. A rebuild also refreshes the label result that Finish relies on.
  if (std::hypot(at.x - t->lastdrawn_.x, at.y - t->lastdrawn_.y) > 0.005f) {
    FreePreview();
    // The first move only takes the start preview away.
    if (previewdrawn_) ClearStartPreview();
    else preview_ = PreviewAt(at, t->shift_);
    t->lastdrawn_ = at;
  }
  DrawPreview(dc);
}
