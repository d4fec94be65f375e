#include "tools/selecttoolnew.h"

#include <cmath>
#include <cstdio>

#include "app/cadview.h"
#include "app/geommgr.h"
#include "app/gwnd.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "iface/draftaids.h"
#include "iface/items.h"
#include "iface/selectionqueries.h"
#include "platform/base/winmsg.h"
#include "tools/toolpick.h"

namespace {

std::string number(float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

}  // namespace

std::string SelMoveCommandText(const SelMoveInput& in) {
  const std::string verb = in.copy ? "dup " : "trans ";
  if (in.pointsnap && in.fromnamed) {
    if (in.shift && in.vertical) return verb + in.sel + " group by y yord(" + in.point + ")-yord(" + in.from + ")";
    if (in.shift) return verb + in.sel + " group by x xord(" + in.point + ")-xord(" + in.from + ")";
    return verb + in.sel + " from " + in.from + " group pos " + in.point;
  }
  const std::string suffix = std::fabs(in.unit - 25.4f) < 0.005f ? "*#I" : "*#M";
  std::string x, y;
  if (in.pointsnap) {
    x = "xord(" + in.point + ")-" + number(in.press.x / in.unit) + suffix;
    y = "yord(" + in.point + ")-" + number(in.press.y / in.unit) + suffix;
  } else if (in.fromnamed) {
    x = number(in.cursor.x / in.unit) + suffix + "-xord(" + in.from + ")";
    y = number(in.cursor.y / in.unit) + suffix + "-yord(" + in.from + ")";
  } else {
    x = number((in.cursor.x - in.press.x) / in.unit) + suffix;
    y = number((in.cursor.y - in.press.y) / in.unit) + suffix;
  }
  if (in.shift) (in.vertical ? x : y) = "0.0";
  return verb + in.sel + " group by " + x + " " + y;
}

CSelectToolNew::~CSelectToolNew() { FreeDragItems(); }

void CSelectToolNew::FreeDragItems() {
  if (dragitems_ != nullptr) idelitemlist(&dragitems_);
  dragitems_ = nullptr;
}

bool CSelectToolNew::Start(CCadView* view) {
  draginfo_.SetView(view);
  return CSelectTool::Start(view);
}

void CSelectToolNew::Restart() {
  moving_ = moved_ = false;
  FreeDragItems();
  CSelectTool::Restart();
}

bool CSelectToolNew::IsNearSelection(CCadView* view, int x, int y) {
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(view);
  if (view == nullptr || w == nullptr || view->GetViewSelection()->IsEmpty()) return false;
  float pixels = view->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  const bool near = iptnearselection(view->GetZDoc(), view->GetZView(), view->GetViewSelection()->Record()->refs,
                                     zcoord_tag{p.x, p.y}, w->DeviceToWorldLength(pixels));
  clearmsg();
  return near;
}

void CSelectToolNew::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  if (moving_) return;
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  if (window_ == nullptr) SetWindow(v);
  const bool shift = (flags & qb::kModShift) != 0;
  if (!shift && !IsNearSelection(v, x, y)) {
    // A press on an item outside the selection selects it first.
    CGWnd* w = window_;
    float pixels = v->GetValue(22039);
    if (pixels <= 0.0f) pixels = 5.0f;
    const CCoord p = w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    uint8_t kinds[kKindFlags];
    SelectionFilter(kinds);
    v->GetViewSelection()->SelectAtPoint(p.x, p.y, w->DeviceToWorldLength(pixels), 0, 0, kinds, 0, true);
    clearmsg();
  }
  if (!shift && IsNearSelection(v, x, y)) return BeginMove(v, flags, x, y);
  CSelectTool::OnLButtonDown(view, flags, x, y);
}

void CSelectToolNew::BeginMove(CCadView* v, uint32_t flags, int x, int y) {
  CDragTool::OnMouseMove(v, flags, x, y);
  moving_ = true;
  moved_ = false;
  copy_ = (flags & qb::kModControl) != 0;
  pressdx_ = x;
  pressdy_ = y;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  const bool picked = PickAt(window_, world, &status);
  const bool snapped = picked && (snapkind_ == 5 || snapkind_ == 6);
  movepress_ = snapped ? snappoint_ : world;
  fromtext_ = snapped ? pointtext_ : std::string();
  fromnamed_ = !fromtext_.empty() && IsSnappedPointText(fromtext_);
  SetAppSnapFlags(0x700);
  draginfo_.SetMoveDrag(v->GetViewSelection(), movepress_, movepress_);
  lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
}

void CSelectToolNew::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  if (!moving_) return CSelectTool::OnMouseMove(view, flags, x, y);
  CDragTool::OnMouseMove(view, flags, x, y);
  float pixels = 5.0f;
  if (CCadView* v = GetCadView()) pixels = std::fmax(1.0f, v->GetValue(22039));
  const float dx = static_cast<float>(x - pressdx_), dy = static_cast<float>(y - pressdy_);
  if (dx * dx + dy * dy > pixels * pixels) moved_ = true;
}

void CSelectToolNew::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (!moving_) return CSelectTool::OnLButtonUp(view, flags, x, y);
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  // A click without moving keeps the move going with the button up.
  if (!moved_) return;
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  copy_ = copy_ || (flags & qb::kModControl) != 0;
  const CCoord world = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  std::string status;
  PickAt(window_, world, &status);
  iDeleteAutoHorizVert(v->GetZView());
  FinishMove(v);
}

void CSelectToolNew::FinishMove(CCadView* v) {
  SelMoveInput in;
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  in.sel = sel;
  in.copy = copy_;
  in.shift = shift_;
  in.pointsnap = (snapkind_ == 5 || snapkind_ == 6) && !pointtext_.empty() && IsSnappedPointText(pointtext_);
  in.point = pointtext_;
  in.fromnamed = fromnamed_;
  in.from = fromtext_;
  in.press = movepress_;
  in.cursor = in.pointsnap ? snappoint_ : world_;
  in.vertical = std::fabs(in.cursor.x - movepress_.x) < std::fabs(in.cursor.y - movepress_.y);
  in.unit = v->GetUnitScale();
  moving_ = moved_ = false;
  FreeDragItems();
  SetAppSnapFlags(restoresnap_);
  if (!sel.empty()) {
    if (CGeometryMgr* g = GeometryOf(v)) g->Execute(SelMoveCommandText(in), true, false, nullptr, true);
    if (copy_) v->GetViewSelection()->Clear(true);
  }
  copy_ = false;
  UpdateSelectionSummary();
}

void CSelectToolNew::CancelMove() {
  EraseRubberBand();
  moving_ = moved_ = false;
  copy_ = false;
  FreeDragItems();
  SetAppSnapFlags(restoresnap_);
}

void CSelectToolNew::OnKeyDown(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyEscape) {
    // Esc cancels a move; a window selection or idle: nothing.
    if (moving_) CancelMove();
    return;
  }
  if (key == qb::kKeyControl && moving_) {
    copy_ = true;
    return;
  }
  CSelectTool::OnKeyDown(view, key, repeat, flags);
}

void CSelectToolNew::OnKeyUp(CCadView* view, uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == qb::kKeyControl && moving_) copy_ = false;
  CSelectTool::OnKeyUp(view, key, repeat, flags);
}

bool CSelectToolNew::CancelOrHitHandle(CCadView* view, uint32_t flags, int x, int y) {
  (void)view, (void)flags, (void)x, (void)y;
  if (moving_) {
    CancelMove();
    return true;
  }
  return false;
}

void CSelectToolNew::DrawRubberBand(qb::DeviceContext* dc) {
  if (!moving_) return CSelectTool::DrawRubberBand(dc);
  if (window_ == nullptr) return;
  if (!IsDrawn()) drawnat_ = world_;
  CCoord at = drawnat_;
  if (shift_) {
    // Along the nearer axis.
    if (std::fabs(at.x - movepress_.x) < std::fabs(at.y - movepress_.y)) at.x = movepress_.x;
    else at.y = movepress_.y;
  }
  if (std::hypot(at.x - lastdrawn_.x, at.y - lastdrawn_.y) > 0.005f) {
    FreeDragItems();
    dragitems_ = draginfo_.GetDragItems(at);
    lastdrawn_ = at;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  RestoreBlackPen(dc);
}
