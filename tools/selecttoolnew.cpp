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
#include "app/plothint.h"
#include "app/selcommand.h"
#include "core/model/item.h"
#include "core/model/propdefaults.h"
#include "iface/propdefaults.h"
#include "tools/toolpick.h"

namespace {

// The automatic alignment lines go; the caller draws nothing of them.
void DropAutoAlignments(zview_tag* view) {
  zitem* gone = iDeleteAutoHorizVert(view);
  if (gone != nullptr) idelitemlist(&gone);
}

}  // namespace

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
  const float w = std::fabs(box.width()), h = std::fabs(box.height());
  // The world's y grows upwards: the top edge passes the bottom going down.
  if (kind == 1 && d.x > w) d.x = 2.0f * w;
  if (kind == 2 && d.x < -w) d.x = -2.0f * w;
  if (kind == 4 && d.y < -h) d.y = -2.0f * h;
  if (kind == 8 && d.y > h) d.y = 2.0f * h;
  return d;
}

std::string TransformCommandText(const std::string& sel, const SelBox& box, int kind, CCoord delta, float angle,
                                 bool copy, bool trueextents, bool horizontal) {
  char text[512];
  std::string out;
  if (kind == 1024) {
    if (!copy && std::fabs(angle) < 1e-5f) return std::string();
    std::snprintf(text, sizeof text, "group about handle(%s, 5) rot %f", sel.c_str(),
                  static_cast<double>(angle / 6.2831855f * 360.0f));
    out = text;
  } else {
    if (std::fabs(box.width()) < 0.005f || std::fabs(box.height()) < 0.005f) return std::string();
    const SelBox moved = MovedBox(box, kind, delta);
    const float sx = moved.width() / box.width(), sy = moved.height() / box.height();
    if (std::fabs(sx) < 0.005f && std::fabs(sy) < 0.005f) return std::string();
    if (!copy && std::fabs(sx - 1.0f) < 0.005f && std::fabs(sy - 1.0f) < 0.005f) return std::string();
    std::string anchor;
    if (trueextents) {
      anchor = "handle(" + sel + ", " + std::to_string(10 - HandleNumber(kind)) + ")";
    } else {
      const CCoord a = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
      std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(a.x), static_cast<double>(a.y));
      anchor = text;
    }
    if (std::fabs(sx - sy) < 0.005f) {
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

std::string CommandValue(float v, float unit) {
  const bool inch = std::fabs(unit - 25.4f) < 0.005f;
  return number(v / unit) + (inch ? "*#I" : "*#M");
}

std::string MovePointCommandText(const std::string& name, const std::string& from, bool pointsnap,
                                 const std::string& point, CCoord delta, float unit) {
  if (pointsnap) return "MOVEPOINT " + name + " FROM " + from + " POS " + point;
  return "MOVEPOINT " + name + " FROM " + from + " BY " + CommandValue(delta.x, unit) + " " +
         CommandValue(delta.y, unit);
}

CCoord AngleHandleOffset(CCoord a, CCoord b, float d) {
  const CCoord m((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  const CCoord v(a.x - m.x, a.y - m.y);
  const float len = std::hypot(v.x, v.y);
  if (len < 0.005f) return m;
  return CCoord(m.x - v.y * d / len, m.y + v.x * d / len);
}

bool CSelectToolNew::LineEnds(CCoord* start, CCoord* end) {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return false;
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const bool one = items != nullptr && items->next == nullptr && items->type == ITEM_LINE &&
                   static_cast<const zlineitem*>(items)->geom.radius <= 0.0f;
  if (one) {
    const zlineitem* l = static_cast<const zlineitem*>(items);
    *start = CCoord(l->geom.startx, l->geom.starty);
    *end = CCoord(l->geom.endx, l->geom.endy);
  }
  if (items != nullptr) idelitemlist(&items);
  return one;
}

int CSelectToolNew::HitLineHandle(CCoord p) {
  CCadView* v = GetCadView();
  CCoord s, e;
  if (v == nullptr || !LineEnds(&s, &e)) return 0;
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(v);
  float pixels = v->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  const float t = w->DeviceToWorldLength(pixels);
  if (std::hypot(s.x - p.x, s.y - p.y) < t) return 1;
  if (std::hypot(e.x - p.x, e.y - p.y) < t) return 2;
  const CCoord h = w->DeviceToWorld(AngleHandleOffset(w->WorldToDevice(s), w->WorldToDevice(e), 50.0f));
  if (std::hypot(h.x - p.x, h.y - p.y) <= std::fmax(t, w->DeviceToWorldLength(8.0f))) return 1024;
  return 0;
}

void CSelectToolNew::FinishLineEdit(CCadView* v, float typedlength) {
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  const int kind = linehandle_;
  const bool copy = copy_;
  CCoord delta(world_.x - movepress_.x, world_.y - movepress_.y);
  const bool pointsnap = typedlength < 0.0f && (snapkind_ == 5 || snapkind_ == 6) && !pointtext_.empty() &&
                         IsSnappedPointText(pointtext_);
  if (typedlength >= 0.0f) {
    const float len = std::hypot(delta.x, delta.y);
    const float unit = v->GetUnitScale();
    if (len > 0.005f) delta = CCoord(delta.x / len * typedlength * unit, delta.y / len * typedlength * unit);
  }
  linehandle_ = 0;
  moving_ = moved_ = false;
  copy_ = false;
  typing_.clear();
  FreeDragItems();
  SetAppSnapFlags(restoresnap_);
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(v);
  float pixels = v->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  const float tol = w->DeviceToWorldLength(pixels);
  CGeometryMgr* g = GeometryOf(v);
  if (g == nullptr || sel.empty()) return;
  zdimprops props{};
  igetdimpropdefaults(v->GetZDoc(), v->GetZView(), &props);
  clearmsg();
  CSelCommandBuilder builder;
  if (kind == 1024) {
    const CCoord c((linefixed_.x + movepress_.x) / 2.0f, (linefixed_.y + movepress_.y) / 2.0f);
    (void)c;
    if (!copy && std::fabs(angle_) < 1e-5f) return;
    char text[1024];
    std::snprintf(text, sizeof text, "GROUP ABOUT HANDLE(%s, 5) ROT %f", sel.c_str(),
                  static_cast<double>(angle_ / 6.2831855f * 360.0f));
    std::string suffix = text;
    if (props.texthr != 0) suffix += " HORIZ";
    v->SetToolFlag(copy ? 1 : 0);
    builder.RunTransform(v, suffix, nullptr, 1, -1, 0, nullptr, !copy, true, true, true, nullptr, true);
    v->SetToolFlag(0);
    return;
  }
  if (!copy && typedlength < 0.0f && !pointsnap && std::hypot(delta.x, delta.y) < 2.0f * tol) return;
  std::string name = linename_.empty() ? sel : linename_;
  const std::string command = MovePointCommandText(name, fromtext_, pointsnap, pointtext_, delta, v->GetUnitScale());
  if (copy) {
    // The line is copied in place and the copy's end moves: one step.
    CKMPlotHint hint(v);
    g->BeginUndo(&hint);
    v->SetToolFlag(1);
    std::string copied;
    // The copy is named by the run's own text: selecting copies through the
    // builder fails on the references a copy gets.
    builder.RunTransform(v, "", nullptr, 1, -1, 0, &copied, false, true, false, false, nullptr, false);
    v->SetToolFlag(0);
    if (!copied.empty()) name = copied;
    g->LogCommand(&hint, MovePointCommandText(name, fromtext_, pointsnap, pointtext_, delta, v->GetUnitScale()));
    g->EndUndo(&hint);
    hint.ClearHints();
  } else {
    g->Execute(command, true, false, nullptr, true);
  }
  UpdateSelectionSummary();
}

SelBox CSelectToolNew::Box() {
  SelBox b;
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return b;
  const zsize_tag e = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  b.left = e.xmin, b.right = e.xmax, b.bottom = e.ymin, b.top = e.ymax;
  if (b.width() < 0.005f && b.height() < 0.005f) return SelBox();
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(v);
  const float ten = w->DeviceToWorldLength(10.0f);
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

int CSelectToolNew::HitHandle(CCoord p) {
  CCadView* v = GetCadView();
  if (v == nullptr) return 0;
  const SelBox b = Box();
  if (b.width() < 0.005f && b.height() < 0.005f) return 0;
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(v);
  float pixels = v->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  const float tol = w->DeviceToWorldLength(pixels);
  for (int kind : {5, 4, 6, 1, 2, 9, 8, 10}) {
    const CCoord h = BoxHandlePoint(b, kind, 0.0f);
    if (std::hypot(h.x - p.x, h.y - p.y) <= tol) return kind;
  }
  const CCoord r = BoxHandlePoint(b, 1024, w->DeviceToWorldLength(50.0f));
  if (std::hypot(r.x - p.x, r.y - p.y) < w->DeviceToWorldLength(8.0f)) return 1024;
  return 0;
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
  if (!shift && !v->GetViewSelection()->IsEmpty() && IsSingleLine()) {
    const CCoord p = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    if (const int kind = HitLineHandle(p)) {
      CDragTool::OnMouseMove(v, flags, x, y);
      CCoord s0, e0;
      LineEnds(&s0, &e0);
      linehandle_ = kind;
      moving_ = true;
      moved_ = false;
      copy_ = (flags & qb::kModControl) != 0;
      pressdx_ = x;
      pressdy_ = y;
      angle_ = 0.0f;
      typing_.clear();
      v->GetViewSelection()->GetText(&linename_);
      const float unit = v->GetUnitScale();
      if (kind == 1024) {
        movepress_ = window_->DeviceToWorld(
            AngleHandleOffset(window_->WorldToDevice(s0), window_->WorldToDevice(e0), 50.0f));
        linefixed_ = CCoord((s0.x + e0.x) / 2.0f, (s0.y + e0.y) / 2.0f);
        fromtext_ = "HANDLE(" + linename_ + ",5)";
        draginfo_.SetRotateDrag(v->GetViewSelection(), linefixed_, movepress_);
      } else {
        movepress_ = kind == 1 ? s0 : e0;
        linefixed_ = kind == 1 ? e0 : s0;
        std::string status;
        const bool picked = PickAt(window_, movepress_, &status);
        fromtext_ = picked && (snapkind_ == 5 || snapkind_ == 6) ? pointtext_ : std::string();
        if (fromtext_.empty()) {
          char text[96];
          std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(movepress_.x / unit),
                        static_cast<double>(movepress_.y / unit));
          fromtext_ = text;
        }
        draginfo_.SetMoveDrag(v->GetViewSelection(), movepress_, movepress_);
      }
      lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
      return;
    }
  }
  if (!shift && !v->GetViewSelection()->IsEmpty() && !IsSingleLine()) {
    const CCoord p = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    if (const int kind = HitHandle(p)) {
      CDragTool::OnMouseMove(v, flags, x, y);
      handle_ = kind;
      box_ = Box();
      moving_ = true;
      moved_ = false;
      copy_ = (flags & qb::kModControl) != 0;
      pressdx_ = x;
      pressdy_ = y;
      angle_ = 0.0f;
      delta_ = CCoord(0, 0);
      const float fifty = window_->DeviceToWorldLength(50.0f);
      movepress_ = BoxHandlePoint(box_, kind, fifty);
      const CCoord centre((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
      if (kind == 1024) {
        draginfo_.SetRotateDrag(v->GetViewSelection(), centre, BoxHandlePoint(box_, 2, 0.0f));
      } else {
        draginfo_.SetScaleDrag(v->GetViewSelection(), BoxHandlePoint(box_, OppositeHandle(kind), 0.0f), movepress_);
      }
      lastdrawn_ = CCoord(10000000.0f, 10000000.0f);
      return;
    }
  }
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
  DropAutoAlignments(v->GetZView());
  if (handle_ != 0) return FinishTransform(v);
  if (linehandle_ != 0) {
    if (linehandle_ == 1024) TrackLineAngle(world_);
    return FinishLineEdit(v, -1.0f);
  }
  FinishMove(v);
}

bool CSelectToolNew::IsSingleLine() {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return false;
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const bool one = items != nullptr && items->next == nullptr && items->type == ITEM_LINE &&
                   static_cast<const zlineitem*>(items)->geom.radius <= 0.0f;
  if (items != nullptr) idelitemlist(&items);
  return one;
}

void CSelectToolNew::TrackHandle(CCoord cursor) {
  delta_ = CCoord(cursor.x - movepress_.x, cursor.y - movepress_.y);
  if (handle_ == 1024) {
    const CCoord c((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
    double a = std::atan2(cursor.y - c.y, cursor.x - c.x);
    if (a < 0.0) a += 2.0 * 3.14159265358979323846;
    angle_ = static_cast<float>(a);
    return;
  }
  if (shift_ && (handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8)) delta_ = MirrorFit(box_, handle_, delta_);
}

void CSelectToolNew::FinishTransform(CCadView* v) {
  TrackHandle(world_);
  std::string sel;
  v->GetViewSelection()->GetText(&sel);
  const zsize_tag e = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  const bool trueextents = e.xmax - e.xmin >= 0.005f && e.ymax - e.ymin >= 0.005f;
  zdimprops props{};
  igetdimpropdefaults(v->GetZDoc(), v->GetZView(), &props);
  clearmsg();
  const std::string text =
      TransformCommandText(sel, box_, handle_, delta_, angle_, copy_, trueextents, props.texthr != 0);
  const bool copy = copy_;
  handle_ = 0;
  moving_ = moved_ = false;
  copy_ = false;
  FreeDragItems();
  SetAppSnapFlags(restoresnap_);
  if (!text.empty() && !sel.empty()) {
    v->SetToolFlag(copy ? 1 : 0);
    CSelCommandBuilder builder;
    if (builder.RunTransform(v, text, nullptr, 1, -1, 0, nullptr, !copy, true, true, true, nullptr, true) == -1)
      ReportSelectionTooLong(v, false);
    v->SetToolFlag(0);
  }
  UpdateSelectionSummary();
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

void CSelectToolNew::TrackLineAngle(CCoord cursor) {
  auto dir = [](CCoord a, CCoord b) { return std::atan2(b.y - a.y, b.x - a.x); };
  double a = dir(linefixed_, cursor) - dir(linefixed_, movepress_);
  while (a < 0.0) a += 2.0 * 3.14159265358979323846;
  angle_ = static_cast<float>(a);
}

void CSelectToolNew::CancelMove() {
  EraseRubberBand();
  handle_ = 0;
  linehandle_ = 0;
  typing_.clear();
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
  if (linehandle_ == 1 || linehandle_ == 2) {
    // A length typed while an end is dragged: the end moves exactly so far.
    if (key >= '0' && key <= '9') {
      typing_ += static_cast<char>(key);
      return;
    }
    if (key == 0xBE || key == 0x6E) {
      typing_ += '.';
      return;
    }
    if (key == qb::kKeyReturn && !typing_.empty()) {
      CCadView* v = view != nullptr ? view : GetCadView();
      int failed = 0;
      const float value = v->EvaluateReal(typing_, &failed);
      clearmsg();
      if (failed != 0) {
        typing_.clear();
        return;
      }
      EraseRubberBand();
      return FinishLineEdit(v, value);
    }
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
  if (handle_ != 0) {
    TrackHandle(at);
  } else if (linehandle_ == 1024) {
    TrackLineAngle(at);
  } else if (linehandle_ != 0) {
    // The moved end alone: drawn as the line from the fixed end.
    SelectRubberBandPen(dc, 0, kRubberBandColour);
    DrawBandLine(dc, window_->WorldToDevice(linefixed_), window_->WorldToDevice(at), 0);
    RestoreBlackPen(dc);
    return;
  } else if (shift_) {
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
