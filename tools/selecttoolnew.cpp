#include "tools/selecttoolnew.h"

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

namespace {

// The automatic alignment lines go; the caller draws nothing of them.
void DropAutoAlignments(zview_tag* view) {
  zitem* gone = iDeleteAutoHorizVert(view);
  if (gone != nullptr) idelitemlist(&gone);
}

}  // namespace

namespace {

// A value as the unit format of the selector shows it, read back.
float shownvalue(float value, int selector) {
  const std::string text = FormatLengthForUnits(value, selector);
  if (text.empty()) return value;
  int failed = 0;
  const float back = EvalReal(text, &failed);
  clearmsg();
  return failed != 0 ? value : back;
}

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

StretchPreview StretchPreviewFor(const SelBox& box, int kind, CCoord delta, bool shift) {
  StretchPreview out;
  out.anchor = BoxHandlePoint(box, OppositeHandle(kind), 0.0f);
  out.handle = BoxHandlePoint(box, kind, 0.0f);
  out.point = CCoord(out.handle.x + delta.x, out.handle.y + delta.y);
  if (std::fabs(box.width()) < 0.005f || std::fabs(box.height()) < 0.005f) return out;
  const SelBox moved = MovedBox(box, kind, delta);
  const float sx = moved.width() / box.width(), sy = moved.height() / box.height();
  if (std::fabs(sx - sy) < 0.005f) return out;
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
  const float kx = (kind & 1) != 0 ? -1.0f : 1.0f, ky = (kind & 8) != 0 ? -1.0f : 1.0f;
  const SelBox moved = MovedBox(box, kind, delta);
  CCoord out = delta;
  if (!xlocked) out.x = w * (kx * shown(moved.width() / w * 100.0f, 0)) / 100.0f + anchor.x - press.x;
  if (!ylocked) out.y = h * (ky * shown(moved.height() / h * 100.0f, 0)) / 100.0f + anchor.y - press.y;
  return out;
}

CCoord SnapLineEnd(CCoord fixed, CCoord handle, CCoord cursor, float step, float tolerance, float reach, bool shift,
                   bool* marked) {
  *marked = false;
  const double dx = cursor.x - fixed.x, dy = cursor.y - fixed.y, len = std::hypot(dx, dy);
  if (len < 0.005) return cursor;
  auto along = [&](double angle) {
    const double ux = std::cos(angle), uy = std::sin(angle), d = dx * ux + dy * uy;
    return CCoord(static_cast<float>(fixed.x + ux * d), static_cast<float>(fixed.y + uy * d));
  };
  auto near = [&](CCoord p, float limit) { return std::hypot(p.x - cursor.x, p.y - cursor.y) < limit; };
  const double here = std::atan2(dy, dx);
  if (shift) {
    const CCoord p = along(RoundToStep(here, 1.5707964));
    *marked = near(p, tolerance);
    return *marked ? p : cursor;
  }
  // Counted from the line's own direction: the same line longer or
  // shorter, or its perpendicular.
  const double axis = std::atan2(handle.y - fixed.y, handle.x - fixed.x);
  if (step > 0.0f) {
    const double turn = RoundToStep(here - axis, step);
    const double quarters = turn / 1.5707963267948966;
    if (std::fabs(quarters - std::round(quarters)) < 1e-4) {
      const CCoord p = along(axis + std::round(quarters) * 1.5707963267948966);
      if (near(p, reach)) {
        *marked = true;
        return p;
      }
    }
    const CCoord p = along(RoundToStep(here, step));
    if (near(p, tolerance)) {
      *marked = true;
      return p;
    }
  }
  return cursor;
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
  // The end the drag showed at this place, snapped onto its guide.
  if (kind != 1024 && !pointsnap && std::hypot(drawnat_.x - world_.x, drawnat_.y - world_.y) < 0.005f)
    delta = CCoord(lineend_.x - movepress_.x, lineend_.y - movepress_.y);
  if (kind != 1024 && typedlength < 0.0f && !pointsnap) {
    // The length the user saw.
    const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
    const float len = std::hypot(delta.x, delta.y);
    const float shown = shownvalue(len / unit, std::fabs(unit - 25.4f) < 0.005f ? 1 : 0) * unit;
    if (len > 0.005f) delta = CCoord(delta.x / len * shown, delta.y / len * shown);
  }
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
  RefreshHandles();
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
  HideHandles();
  if (window_ == nullptr) SetWindow(v);
  const bool shift = (flags & qb::kModShift) != 0;
  if (!shift && !v->GetViewSelection()->IsEmpty() && IsSingleLine()) {
    const CCoord p = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    if (const int kind = HitLineHandle(p)) {
      CDragTool::OnMouseMove(v, flags, x, y);
      // What the idle tool drew goes before the edit draws its own.
      EraseRubberBand();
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
      ShowStatusPrompt();
      return;
    }
  }
  if (!shift && !v->GetViewSelection()->IsEmpty() && !IsSingleLine()) {
    const CCoord p = window_->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    if (const int kind = HitHandle(p)) {
      CDragTool::OnMouseMove(v, flags, x, y);
      // What the idle tool drew goes before the edit draws its own.
      EraseRubberBand();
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
      ShowStatusPrompt();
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
  EraseRubberBand();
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
  onlabel_ = ClassifySelection();
  labelresult_ = 0;
  labelpoint_ = CCoord(0, 0);
  BeforeHoverSnap();
  ShowStatusPrompt();
}

bool CSelectToolNew::IsPlainMove() const { return moving_ && handle_ == 0 && linehandle_ == 0; }

void CSelectToolNew::BeforeHoverSnap() {
  movesnaps_.clear();
  movedsnap_ = false;
  CCadView* v = GetCadView();
  if (!IsPlainMove() || v == nullptr || window_ == nullptr) return;
  CCadApp* app = GetCadApp();
  const float tolerance = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 5.0f;
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const CCoord press = window_->WorldToDevice(movepress_);
  // The marks the drag tool would show for each item, gathered on their
  // own list.
  std::vector<mark> saved;
  saved.swap(marks_);
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) AddItemMarks(it, static_cast<const zlineitem*>(it)->geom);
  for (const mark& m : marks_) {
    const CCoord d = window_->WorldToDevice(m.point);
    if (std::hypot(d.x - press.x, d.y - press.y) >= tolerance) movesnaps_.push_back(m.point);
  }
  marks_.swap(saved);
  if (items != nullptr) idelitemlist(&items);
  const CCoord p = movepress_;
  std::stable_sort(movesnaps_.begin(), movesnaps_.end(), [p](CCoord a, CCoord b) {
    return std::hypot(a.x - p.x, a.y - p.y) < std::hypot(b.x - p.x, b.y - p.y);
  });
  if (movesnaps_.size() > static_cast<size_t>(kMoveSnapPoints)) movesnaps_.resize(kMoveSnapPoints);
}

int CSelectToolNew::GetHoverPointCount() const {
  return IsPlainMove() ? 1 + static_cast<int>(movesnaps_.size()) : 1;
}

CCoord CSelectToolNew::GetCursorWorldPoint(int index) const {
  if (index <= 0 || !IsPlainMove() || index > static_cast<int>(movesnaps_.size())) return world_;
  const CCoord raw = window_ != nullptr ? window_->DeviceToWorld(rawcursor_) : world_;
  const CCoord c = movesnaps_[static_cast<size_t>(index - 1)];
  return CCoord(c.x + raw.x - movepress_.x, c.y + raw.y - movepress_.y);
}

void CSelectToolNew::SnapMovedPoints() {
  movedsnap_ = false;
  CCadView* v = GetCadView();
  if (!IsPlainMove() || markshown_ || shift_ || v == nullptr || window_ == nullptr) return;
  if ((GetAppSnapFlags() & 0x600) == 0 || v->GetZDoc() == nullptr) return;
  const CCoord raw = window_->DeviceToWorld(rawcursor_);
  for (int i = 1; i < GetHoverPointCount(); ++i) {
    const CCoord c = GetCursorWorldPoint(i);
    zpickresult pick{};
    iprompt_select(&pick, v->GetZDoc(), v->GetZView(), window_->GetWndData(), zcoord_tag{c.x, c.y}, pickmode_, 1, 0,
                   0, 1);
    clearmsg();
    const bool point = pick.item != nullptr && pick.snapped != 0;
    const CCoord at(pick.point.x, pick.point.y);
    clearpickresult(&pick);
    if (!point) continue;
    // The cursor moves with the point onto the point it snapped to.
    EraseRubberBand();
    marks_.clear();
    world_ = CCoord(raw.x + at.x - c.x, raw.y + at.y - c.y);
    device_ = window_->WorldToDevice(world_);
    hover_ = at;
    markshown_ = true;
    movedsnap_ = true;
    snappedcursor_ = world_;
    DrawAll();
    drawn_ = true;
    return;
  }
}

void CSelectToolNew::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  if (!moving_) return CSelectTool::OnMouseMove(view, flags, x, y);
  rawcursor_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  CDragTool::OnMouseMove(view, flags, x, y);
  SnapMovedPoints();
  float pixels = 5.0f;
  if (CCadView* v = GetCadView()) pixels = std::fmax(1.0f, v->GetValue(22039));
  const float dx = static_cast<float>(x - pressdx_), dy = static_cast<float>(y - pressdy_);
  if (!moved_ && dx * dx + dy * dy > pixels * pixels) {
    moved_ = true;
    ShowStatusPrompt();
  }
}

void CSelectToolNew::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  // The handles follow whatever the event did to the selection; an edit
  // that ended gives the bar back to the tool.
  struct Refresh {
    CSelectToolNew* tool;
    bool editing;
    ~Refresh() {
      tool->RefreshHandles();
      if (editing && !tool->IsMoving()) tool->ShowStatusPrompt();
    }
  } refresh{this, moving_};
  if (dblclickpending_) {
    dblclickpending_ = false;
    CCadView* v = view != nullptr ? view : GetCadView();
    CKMView* k = v != nullptr ? v->GetView() : nullptr;
    if (k != nullptr && IsNearSelection(v, x, y)) {
      CKMApp* app = GetKMApp();
      if (app != nullptr) app->BeginWaitCursor();
      ShowSelectionPropertySheet(k);
      if (app != nullptr) app->EndWaitCursor();
      return;
    }
  }
  if (!moving_) return CSelectTool::OnLButtonUp(view, flags, x, y);
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return;
  // A click without moving keeps the move going with the button up.
  if (!moved_) return;
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  copy_ = copy_ || (flags & qb::kModControl) != 0;
  // A moved point snapped at this very place: the release keeps it.
  movedsnap_ = movedsnap_ && rawcursor_.x == static_cast<float>(x) && rawcursor_.y == static_cast<float>(y);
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

void CSelectToolNew::OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) {
  (void)view, (void)flags, (void)x, (void)y;
  dblclickpending_ = true;
  // The first click may have started an edit that waits for a second.
  if (moving_) CancelMove();
  ShowStatusPrompt();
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
    // The direction from the centre snaps to the snap angle (Shift: a
    // right angle) counted from the middle-right point's direction.
    const CCoord r = BoxHandlePoint(box_, 2, 0.0f);
    const double zero = std::atan2(r.y - c.y, r.x - c.x);
    const float step = shift_ ? 1.5707964f : GetSnapAngle() * 0.01745329f;
    const double len = std::hypot(cursor.x - c.x, cursor.y - c.y);
    const CCoord turned(static_cast<float>(c.x + std::cos(std::atan2(cursor.y - c.y, cursor.x - c.x) - zero) * len),
                        static_cast<float>(c.y + std::sin(std::atan2(cursor.y - c.y, cursor.x - c.x) - zero) * len));
    bool snapped = false;
    const CCoord s = SnapAngleLength(c, turned, step, false, &snapped);
    double a = std::atan2(s.y - c.y, s.x - c.x);
    if (a < 0.0) a += 2.0 * 3.14159265358979323846;
    angle_ = static_cast<float>(a);
    return;
  }
  const bool edge = handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8;
  if (edge) {
    const CCoord mirrored = MirrorFit(box_, handle_, delta_);
    if (shift_ && std::hypot(mirrored.x - delta_.x, mirrored.y - delta_.y) > 0.005f) {
      delta_ = mirrored;
      return;
    }
    // The offset along the dragged axis snaps to the snap length.
    const bool across = handle_ == 1 || handle_ == 2;
    const CCoord along = across ? CCoord(cursor.x, movepress_.y) : CCoord(movepress_.x, cursor.y);
    const CCoord s = SnapLength(movepress_, along, nullptr);
    if (across) delta_.x = s.x - movepress_.x;
    else delta_.y = s.y - movepress_.y;
    return;
  }
  corner_ = LockCorner(box_, handle_, movepress_, cursor, PickTolerance(), shift_, markshown_);
  delta_ = corner_.delta;
}

void CSelectToolNew::FinishTransform(CCadView* v) {
  TrackHandle(world_);
  // The values the user saw, not the cursor's fractions: unless the drag
  // ended on a point of the design, or an edge was mirrored exactly.
  const bool pointsnap = snapkind_ == 5 || snapkind_ == 6;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  const bool across = handle_ == 1 || handle_ == 2, along = handle_ == 4 || handle_ == 8;
  const bool mirrored = shift_ && ((across && std::fabs(moved.width() + box_.width()) < 0.005f) ||
                                   (along && std::fabs(moved.height() + box_.height()) < 0.005f));
  if (handle_ != 1024 && !pointsnap && !mirrored)
    delta_ = RoundedTransformDelta(box_, handle_, delta_, corner_.xlocked, corner_.ylocked, v->GetUnitScale(),
                                   shownvalue);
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

std::string CSelectToolNew::AnchorText(CCoord p, int mode) {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr) return std::string();
  const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  const bool inch = std::fabs(unit - 25.4f) < 0.005f;
  char text[600];
  // A sheet layout (workspace type 3) anchors nothing: its items belong to
  // the placed designs.
  if (v->GetZDoc()->docmode == 3) {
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
  if (anchored == 1 && out[0] != '\0') return qb::toutf8(out);
  std::snprintf(text, sizeof text, "(%.3f,%.3f)", static_cast<double>(p.x / unit), static_cast<double>(p.y / unit));
  return text;
}

zitem* CSelectToolNew::DimensionPreview(CCoord point) {
  CCadView* v = GetCadView();
  if (v == nullptr || (!IsDimensionMove() && !onlabel_)) return nullptr;
  zitem* out = nullptr;
  if (IsDimensionMove()) {
    zitem* items = nullptr;
    igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
    clearmsg();
    // The selected items hung under one branch, as the core walks them.
    std::vector<zitemtree> nodes;
    for (zitem* it = items; it != nullptr; it = it->next) nodes.emplace_back();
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
    const int mode = dimsparallel_ == 1 || shift_ ? 2 : 1;
    if (!inner.empty())
      igetupddimdrag(v->GetZDoc(), v->GetZView(), &inner[0], zcoord_tag{point.x, point.y}, mode, &out, &angle);
    clearmsg();
    if (items != nullptr) idelitemlist(&items);
    return out;
  }
  CCadApp* app = GetCadApp();
  const float pixels = app != nullptr ? static_cast<float>(app->GetSnapSettings()->whole(0)) : 5.0f;
  const float tolerance = window_ != nullptr ? window_->DeviceToWorldLength(pixels) : pixels;
  zcoord_tag at{0.0f, 0.0f};
  labelresult_ = igetupdlabeldrag(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record()->refs,
                                  zcoord_tag{movepress_.x, movepress_.y}, zcoord_tag{point.x, point.y}, tolerance,
                                  &out, &at);
  clearmsg();
  labelpoint_ = CCoord(at.x, at.y);
  return out;
}

void CSelectToolNew::FinishMove(CCadView* v) {
  if (IsDimensionMove() || (onlabel_ && labelresult_ != 0)) {
    std::string sel;
    v->GetViewSelection()->GetText(&sel);
    std::string text;
    if (onedim_ && !shift_) {
      text = "change " + sel + " level 0 to position " + AnchorText(world_, 0);
    } else if (!IsDimensionMove()) {
      if (labelresult_ == 1) text = "CHANGE " + sel + " LEVEL 0 TO POSITION " + AnchorText(labelpoint_, 1);
      if (labelresult_ == 2) text = "CHANGE " + sel + " LEVEL 0 TO TO " + AnchorText(world_, 1);
    } else {
      text = "change " + sel + " level 0 to extend " + AnchorText(world_, 0) + (onedim_ ? "" : " KEEP");
    }
    moving_ = moved_ = false;
    copy_ = false;
    FreeDragItems();
    SetAppSnapFlags(restoresnap_);
    if (!sel.empty() && !text.empty())
      if (CGeometryMgr* g = GeometryOf(v)) g->Execute(text, true, true, nullptr, true);
    ClassifySelection();
    UpdateSelectionSummary();
    return;
  }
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
  if (movedsnap_ && !in.pointsnap) in.cursor = snappedcursor_;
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

CCoord CSelectToolNew::TrackLineAngle(CCoord cursor) {
  auto dir = [](CCoord a, CCoord b) { return std::atan2(b.y - a.y, b.x - a.x); };
  const double zero = dir(linefixed_, movepress_);
  double a = dir(linefixed_, cursor) - zero;
  // Steps counted from the handle's own direction (Shift: right angles),
  // taken when the cursor is within the tolerance of one.
  // In whole degrees of the step, so that a quarter turn is written as one.
  const double step = shift_ ? 90.0 : GetSnapAngle();
  const double len = std::hypot(cursor.x - linefixed_.x, cursor.y - linefixed_.y);
  CCoord at = cursor;
  if (step > 0.0 && len > 0.005) {
    const double r = std::round(a * 180.0 / 3.14159265358979323846 / step) * step * 3.14159265358979323846 / 180.0;
    const CCoord p(static_cast<float>(linefixed_.x + std::cos(zero + r) * len),
                   static_cast<float>(linefixed_.y + std::sin(zero + r) * len));
    if (std::hypot(p.x - cursor.x, p.y - cursor.y) < PickTolerance()) {
      a = r;
      at = p;
    }
  }
  while (a < 0.0) a += 2.0 * 3.14159265358979323846;
  while (a >= 2.0 * 3.14159265358979323846) a -= 2.0 * 3.14159265358979323846;
  angle_ = static_cast<float>(a);
  return at;
}

void CSelectToolNew::DrawLineAngleAnnotation(qb::DeviceContext* dc) {
  if (window_ == nullptr || dc == nullptr) return;
  CCoord s0, e0;
  if (!LineEnds(&s0, &e0)) return;
  const CCoord c = window_->WorldToDevice(CCoord((s0.x + e0.x) / 2.0f, (s0.y + e0.y) / 2.0f));
  const CCoord e = window_->WorldToDevice(e0);
  const CCoord h(e.x - c.x, e.y - c.y);
  const float hl = std::hypot(h.x, h.y);
  if (hl < 0.5f) return;
  const float radius = std::max(80.0f, hl / 3.0f);
  // The screen turns the other way round from the design.
  double a = std::fmod(-static_cast<double>(angle_), 6.283185307179586);
  if (a < 0.0) a += 6.283185307179586;
  auto turned = [&](CCoord v, double t, float scale) {
    const double cs = std::cos(t), sn = std::sin(t);
    return CCoord(static_cast<float>(c.x + (cs * v.x - sn * v.y) * scale),
                  static_cast<float>(c.y + (sn * v.x + cs * v.y) * scale));
  };
  const float reach = std::hypot(device_.x - c.x, device_.y - c.y) / hl;
  txdim::DrawDimSegment(dc, c, turned(h, a - 1.5707963267948966, reach), 2, 0xFFFF00);
  RestoreBlackPen(dc);
  if (std::fabs(angle_) < 1e-5f) return;
  CCoord from = turned(h, 0.0, radius / hl), to = turned(h, a, radius / hl);
  CCoord end = e, turnedend = turned(h, a, 1.0f);
  if (a < 3.141592653589793) std::swap(from, to), std::swap(end, turnedend);
  if (radius > hl) {
    txdim::DrawDimSegment(dc, from, end, 2, kCentreMarkColour);
    txdim::DrawDimSegment(dc, to, turnedend, 2, kCentreMarkColour);
    RestoreBlackPen(dc);
  }
  painter_.DrawAngleDimension(dc, c, from, to, radius);
  const std::string text = TurnText(angle_, true, true);
  int32_t w = 0, hgt = 0;
  qb::desk::QtDC measure(1, 1);
  if (!measure.textextentutf8(text, &w, &hgt) || w <= 0) return;
  const double half = std::atan2(h.y, h.x) + ShortArcBisector(a);
  const CCoord b(static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)));
  const float beyond = radius + 10.0f + (std::fabs(b.x) * w + std::fabs(b.y) * hgt) / 2.0f;
  painter_.DrawText(dc, CCoord(c.x + b.x * beyond - w / 2.0f, c.y + b.y * beyond - hgt / 2.0f), text,
                    kCentreMarkColour);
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
  // The handles follow whatever the event did to the selection; an edit
  // that ended gives the bar back to the tool.
  struct Refresh {
    CSelectToolNew* tool;
    bool editing;
    ~Refresh() {
      tool->RefreshHandles();
      if (editing && !tool->IsMoving()) tool->ShowStatusPrompt();
    }
  } refresh{this, moving_};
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
  (void)flags;
  if (moving_) {
    CancelMove();
    RefreshHandles();
    return true;
  }
  // Over a handle the menu stays shut.
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->GetViewSelection()->IsEmpty()) return false;
  const CCoord p = static_cast<CGWnd*>(v)->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
  return IsSingleLine() ? HitLineHandle(p) != 0 : HitHandle(p) != 0;
}

void CSelectToolNew::DrawRubberBand(qb::DeviceContext* dc) {
  if (!moving_) return CSelectTool::DrawRubberBand(dc);
  if (window_ == nullptr) return;
  // Erasing draws exactly what was drawn: the snapping and the locks of
  // the drawn band are kept, not worked out again under new modifiers.
  const bool erasing = IsDrawn();
  if (!erasing) drawnat_ = world_;
  CCoord at = drawnat_;
  if (erasing && linehandle_ != 1 && linehandle_ != 2) {
    at = bandat_;
  } else if (handle_ != 0) {
    TrackHandle(at);
    // The preview shows the snapped or locked drag, not the raw cursor.
    if (handle_ == 1024) {
      const CCoord c((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f);
      const CCoord r = BoxHandlePoint(box_, 2, 0.0f);
      const double zero = std::atan2(r.y - c.y, r.x - c.x), len = std::hypot(at.x - c.x, at.y - c.y);
      at = CCoord(static_cast<float>(c.x + std::cos(zero + angle_) * len),
                  static_cast<float>(c.y + std::sin(zero + angle_) * len));
    } else {
      at = CCoord(movepress_.x + delta_.x, movepress_.y + delta_.y);
    }
  } else if (linehandle_ == 1024) {
    at = TrackLineAngle(at);
  } else if (linehandle_ != 0) {
    return DrawLineEndDrag(dc, at);
  } else if (shift_ && !IsDimensionMove()) {
    // Along the nearer axis.
    if (std::fabs(at.x - movepress_.x) < std::fabs(at.y - movepress_.y)) at.x = movepress_.x;
    else at.y = movepress_.y;
  }
  bandat_ = at;
  if (std::hypot(at.x - lastdrawn_.x, at.y - lastdrawn_.y) > 0.005f) {
    FreeDragItems();
    CCoord point = at;
    if (handle_ != 0 && handle_ != 1024) {
      // The factors change with every step of the drag: so does the set-up.
      const StretchPreview p = StretchPreviewFor(box_, handle_, delta_, shift_);
      CViewSelection* selection = GetCadView() != nullptr ? GetCadView()->GetViewSelection() : nullptr;
      if (p.mode == StretchPreview::kScale) draginfo_.SetScaleDrag(selection, p.anchor, p.handle);
      else if (p.mode == StretchPreview::kFollowX) draginfo_.SetScaleXDrag(selection, p.anchor, p.handle, p.fixed);
      else draginfo_.SetScaleYDrag(selection, p.anchor, p.handle, p.fixed);
      point = p.point;
    }
    dragitems_ = handle_ == 0 && linehandle_ == 0 ? DimensionPreview(point) : nullptr;
    if (dragitems_ == nullptr) dragitems_ = draginfo_.GetDragItems(point);
    lastdrawn_ = at;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  RestoreBlackPen(dc);
  if (handle_ != 0) {
    // The box the drag makes, dotted: moved sides, or turned with the items.
    const SelBox n = handle_ == 1024 ? box_ : MovedBox(box_, handle_, delta_);
    DrawTurnedBox(dc, window_->WorldToDevice(CCoord(n.left, n.top)), window_->WorldToDevice(CCoord(n.right, n.bottom)),
                  handle_ == 1024 ? angle_ : 0.0f);
  }
  if (handle_ == 5 || handle_ == 6 || handle_ == 9 || handle_ == 10) DrawFactorLabels(dc);
  if (handle_ != 0) DrawHandleAnnotations(dc);
  if (linehandle_ == 1024) DrawLineAngleAnnotation(dc);
}

// ---------------------------------------------------------------- handles

namespace {

float step50(float percent) {
  if (std::fabs(percent) < 0.005f) return 0.0f;
  const float sign = percent < 0.0f ? -1.0f : 1.0f;
  return 50.0f * std::trunc((percent + sign * 25.0f) / 50.0f);
}

}  // namespace

void TurnedBoxCorners(CCoord a, CCoord b, float angle, CCoord out[4]) {
  const CCoord c((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f);
  const CCoord corners[4] = {a, CCoord(b.x, a.y), b, CCoord(a.x, b.y)};
  // Window y runs down: the screen turns the other way round.
  const float cs = std::cos(-angle), sn = std::sin(-angle);
  for (int i = 0; i < 4; ++i) {
    const float dx = corners[i].x - c.x, dy = corners[i].y - c.y;
    out[i] = std::fabs(angle) < 1e-5f ? corners[i] : CCoord(c.x + cs * dx - sn * dy, c.y + sn * dx + cs * dy);
  }
}

namespace {

// The shared band helpers choose their own colour: the handles draw with
// theirs through these.
qb::dcpoint dcpt(CCoord c) {
  return qb::dcpoint{static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y))};
}

void handlelines(qb::DeviceContext* dc, const CCoord* p, int n, bool closed, int style) {
  SelectRubberBandPen(dc, style, kHandleColour);
  std::vector<qb::dcpoint> points;
  for (int i = 0; i < n; ++i) points.push_back(dcpt(p[i]));
  if (closed) points.push_back(dcpt(p[0]));
  dc->polyline(points.data(), static_cast<int>(points.size()));
  RestoreBlackPen(dc);
}

void handlesquare(qb::DeviceContext* dc, CCoord p) {
  const CCoord q[4] = {CCoord(p.x - 3.0f, p.y - 3.0f), CCoord(p.x + 3.0f, p.y - 3.0f), CCoord(p.x + 3.0f, p.y + 3.0f),
                       CCoord(p.x - 3.0f, p.y + 3.0f)};
  handlelines(dc, q, 4, true, 0);
}

void handlecircle(qb::DeviceContext* dc, CCoord centre, float radius) {
  SelectRubberBandPen(dc, 0, kHandleColour);
  const qb::dcpoint c = dcpt(centre);
  const int32_t r = static_cast<int32_t>(std::lround(radius));
  dc->arc(c.x - r, c.y - r, c.x + r, c.y + r, c.x + r, c.y, c.x + r, c.y);
  RestoreBlackPen(dc);
}

}  // namespace

void DrawBoxHandles(qb::DeviceContext* dc, CCoord a, CCoord b) {
  if (dc == nullptr || std::hypot(b.x - a.x, b.y - a.y) < 0.005f) return;
  CCoord corners[4];
  TurnedBoxCorners(a, b, 0.0f, corners);
  handlelines(dc, corners, 4, true, 0);
  const float mx = (a.x + b.x) / 2.0f, my = (a.y + b.y) / 2.0f;
  for (const CCoord& p : {a, CCoord(a.x, b.y), CCoord(b.x, a.y), b, CCoord(mx, a.y), CCoord(mx, b.y), CCoord(a.x, my),
                          CCoord(b.x, my)})
    handlesquare(dc, p);
  const CCoord centre(b.x + 50.0f, my);
  handlecircle(dc, centre, 8.0f);
  const CCoord connector[2] = {CCoord(centre.x - 8.0f, my), CCoord(b.x, my)};
  handlelines(dc, connector, 2, false, 2);
}

void DrawTurnedBox(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  if (dc == nullptr) return;
  CCoord corners[4];
  TurnedBoxCorners(a, b, angle, corners);
  handlelines(dc, corners, 4, true, 2);
}

void DrawLineHandles(qb::DeviceContext* dc, CCoord s, CCoord e) {
  if (dc == nullptr || std::hypot(e.x - s.x, e.y - s.y) < 0.005f) return;
  handlesquare(dc, s);
  handlesquare(dc, e);
  handlecircle(dc, AngleHandleOffset(s, e, 50.0f), 8.0f);
  const CCoord connector[2] = {CCoord((s.x + e.x) / 2.0f, (s.y + e.y) / 2.0f), AngleHandleOffset(s, e, 42.0f)};
  handlelines(dc, connector, 2, false, 2);
}

CornerDrag LockCorner(const SelBox& box, int kind, CCoord press, CCoord cursor, float t, bool shift, bool marked) {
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
  if (!marked) {
    factors(out.delta, &px, &py);
    const float gx = anchor.x + w * (kx * step50(px)) / 100.0f, gy = anchor.y + h * (ky * step50(py)) / 100.0f;
    if (std::hypot(gx - cursor.x, gy - cursor.y) < t) {
      out.delta = CCoord(gx - press.x, gy - press.y);
    } else if (std::fabs(gx - cursor.x) < t) {
      out.delta.x = gx - press.x;
    } else if (std::fabs(gy - cursor.y) < t) {
      out.delta.y = gy - press.y;
    }
  }
  if (shift) {
    const SelBox n = MovedBox(box, kind, out.delta);
    const float r = std::fabs(w) / std::fabs(h);
    const float sign = kind == 5 || kind == 10 ? -1.0f : 1.0f;
    CCoord d = out.delta;
    if (std::fabs(n.height()) > 0.005f && r < std::fabs(n.width()) / std::fabs(n.height()))
      d.x = sign * d.y * r;
    else
      d.y = sign * d.x / r;
    if (std::hypot(d.x - out.delta.x, d.y - out.delta.y) > 0.005f) out.delta = d;
  }
  factors(out.delta, &px, &py);
  out.sx = px / 100.0f;
  out.sy = py / 100.0f;
  out.xlocked = std::fabs(px - step50(px)) < 0.005f;
  out.ylocked = std::fabs(py - step50(py)) < 0.005f;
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

float CSelectToolNew::PickTolerance() {
  CCadView* v = GetCadView();
  if (v == nullptr) return 0.0f;
  CGWnd* w = window_ != nullptr ? window_ : static_cast<CGWnd*>(v);
  float pixels = v->GetValue(22039);
  if (pixels <= 0.0f) pixels = 5.0f;
  return w->DeviceToWorldLength(pixels);
}

CSelectToolNew::HandleFigure CSelectToolNew::CurrentHandles() {
  HandleFigure f;
  CCadView* v = GetCadView();
  if (v == nullptr || moving_ || onedim_ || v->GetViewSelection()->IsEmpty()) return f;
  CGWnd* w = static_cast<CGWnd*>(v);
  CCoord s, e;
  if (LineEnds(&s, &e)) {
    f.shown = f.line = true;
    f.a = w->WorldToDevice(s);
    f.b = w->WorldToDevice(e);
    return f;
  }
  const SelBox b = Box();
  if (b.width() < 0.005f && b.height() < 0.005f) return f;
  f.shown = true;
  f.a = w->WorldToDevice(CCoord(b.left, b.top));
  f.b = w->WorldToDevice(CCoord(b.right, b.bottom));
  return f;
}

void CSelectToolNew::PaintHandles(qb::DeviceContext* dc, const HandleFigure& f) {
  if (!f.shown) return;
  if (f.line)
    DrawLineHandles(dc, f.a, f.b);
  else
    DrawBoxHandles(dc, f.a, f.b);
}

void CSelectToolNew::ShowHandles() {
  if (handles_.shown || IsSuspended()) return;
  CCadView* v = GetCadView();
  qb::desk::Window* w = v != nullptr ? static_cast<CGWnd*>(v)->GetWindow() : nullptr;
  if (w == nullptr || !w->exists()) return;
  const HandleFigure f = CurrentHandles();
  if (!f.shown) return;
  qb::desk::ClientDC dc(*w);
  PaintHandles(&dc.dc(), f);
  handles_ = f;
}

void CSelectToolNew::HideHandles() {
  if (!handles_.shown) return;
  CCadView* v = GetCadView();
  qb::desk::Window* w = v != nullptr ? static_cast<CGWnd*>(v)->GetWindow() : nullptr;
  if (w != nullptr && w->exists()) {
    qb::desk::ClientDC dc(*w);
    PaintHandles(&dc.dc(), handles_);
  }
  handles_ = HandleFigure();
}

void CSelectToolNew::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  // The painted part lost its handles; outside it they are still there.
  PaintHandles(dc, handles_);
  (void)window;
  if (!moving_ && !(CurrentHandles() == handles_)) RefreshHandles();
}

void CSelectToolNew::Stop() {
  HideHandles();
  CSelectTool::Stop();
}

void CSelectToolNew::Suspend(bool on) {
  if (on) HideHandles();
  CSelectTool::Suspend(on);
  if (!on) ShowHandles();
}

void CSelectToolNew::AfterUndo() {
  CSelectTool::AfterUndo();
  RefreshHandles();
}

void CSelectToolNew::AfterRedo() {
  CSelectTool::AfterRedo();
  RefreshHandles();
}

// The factors of a corner drag beside the moved sides of the box, in the
// lock colour while a factor sits on a step.
void CSelectToolNew::DrawFactorLabels(qb::DeviceContext* dc) {
  if (window_ == nullptr || dc == nullptr) return;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  const CCoord corner = window_->WorldToDevice(BoxHandlePoint(moved, handle_, 0.0f));
  const CCoord anchor = window_->WorldToDevice(BoxHandlePoint(box_, OppositeHandle(handle_), 0.0f));
  const qb::winrect client = window_->GetWindow() != nullptr ? window_->GetWindow()->clientrect() : qb::winrect{};
  auto put = [&](const std::string& text, CCoord centre, bool locked) {
    int32_t w = 0, h = 0;
    qb::desk::QtDC measure(1, 1);
    if (!measure.textextentutf8(text, &w, &h) || w <= 0 || h <= 0) return;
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
  const bool up = ((handle_ & 4) != 0 && corner_.sy > 0.005f) || ((handle_ & 8) != 0 && corner_.sy < -0.005f);
  put(xs, CCoord((corner.x + anchor.x) / 2.0f, corner.y + (up ? -1.0f : 1.0f) * (th / 2.0f + 5.0f)), corner_.xlocked);
  measure.textextentutf8(ys, &tw, &th);
  const bool right = ((handle_ & 2) != 0 && corner_.sx > 0.005f) || ((handle_ & 1) != 0 && corner_.sx < -0.005f);
  put(ys, CCoord(corner.x + (right ? 1.0f : -1.0f) * (tw / 2.0f + 10.0f), (corner.y + anchor.y) / 2.0f),
      corner_.ylocked);
}

void DrawExtensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, const qb::winrect& client) {
  const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (dc == nullptr || len < 0.5f) return;
  // Far enough either way to cross the whole client area.
  const float reach = static_cast<float>(std::abs(client.right - client.left) + std::abs(client.bottom - client.top)) +
                      std::hypot(a.x - static_cast<float>(client.left), a.y - static_cast<float>(client.top));
  const CCoord from(a.x - dx / len * reach, a.y - dy / len * reach), to(a.x + dx / len * reach, a.y + dy / len * reach);
  txdim::DrawDimSegment(dc, from, to, 2, kCentreMarkColour);
  RestoreBlackPen(dc);
}

double ShortArcBisector(double turn) {
  constexpr double kHalfTurn = 3.141592653589793;
  double a = std::fmod(turn, 2.0 * kHalfTurn);
  if (a < 0.0) a += 2.0 * kHalfTurn;
  // Past a half turn the short way round runs backwards.
  return a / 2.0 + (a >= kHalfTurn ? kHalfTurn : 0.0);
}

std::string TurnText(float radians, bool withsign, bool folded) {
  constexpr double kTurn = 6.283185307179586;
  double a = std::fmod(static_cast<double>(radians), kTurn);
  if (a < 0.0) a += kTurn;
  if (folded && a >= kTurn / 2.0) a = kTurn - a;
  std::string text = FormatValue(static_cast<float>(a / kTurn * 360.0), 'D', 2);
  if (withsign) text += " " + std::string(qb::res::string(107));
  return text;
}

void CSelectToolNew::DrawLineEndDrag(qb::DeviceContext* dc, CCoord cursor) {
  CCadView* v = GetCadView();
  if (v == nullptr || window_ == nullptr) return;
  const qb::winrect client = window_->GetWindow() != nullptr ? window_->GetWindow()->clientrect() : qb::winrect{};
  const float tolerance = PickTolerance();
  // What is drawn now is what an erase draws again: worked out only when
  // drawing.
  if (!IsDrawn()) {
    const float moved = std::hypot(cursor.x - movepress_.x, cursor.y - movepress_.y);
    lineendshort_ = moved < 2.0f * tolerance;
    lineendmarked_ = false;
    lineend_ = cursor;
    if (!lineendshort_)
      lineend_ = SnapLineEnd(linefixed_, movepress_, cursor, GetSnapAngle() * 0.01745329f, tolerance, 2.0f * tolerance,
                             shift_, &lineendmarked_);
    if (std::hypot(lineend_.x - lastdrawn_.x, lineend_.y - lastdrawn_.y) > 0.005f) {
      FreeDragItems();
      float length = 0.0f;
      if (!lineendshort_) dragitems_ = igetptdragoneline(v->GetZDoc(), linename_.c_str(), &length, zcoord_tag{lineend_.x, lineend_.y});
      clearmsg();
      lastdrawn_ = lineend_;
    }
  }
  const CCoord fixed = window_->WorldToDevice(linefixed_), end = window_->WorldToDevice(lineend_);
  if (lineendshort_) {
    // Not far enough for an edit yet: the line's own course only.
    if (std::hypot(cursor.x - movepress_.x, cursor.y - movepress_.y) >= 0.005f)
      DrawExtensionLine(dc, window_->WorldToDevice(movepress_), fixed, client);
    return;
  }
  SelectRubberBandPen(dc, 0, kRubberBandColour);
  if (dragitems_ != nullptr) window_->DrawHints(dc, dragitems_, false);
  else DrawBandLine(dc, fixed, end, 0);
  RestoreBlackPen(dc);
  if (lineendmarked_) DrawExtensionLine(dc, end, fixed, client);
  // The length the end moves, while the button is held.
  if ((mouseflags_ & qb::kButtonLeft) != 0) {
    const float unit = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
    const float moved = std::hypot(lineend_.x - movepress_.x, lineend_.y - movepress_.y) / unit;
    std::string text = FormatLengthForUnits(moved, -1);
    if (text.empty()) text = FormatValue(moved, 'D', 2);
    txdim::DrawDimensionWithText(dc, window_->WorldToDevice(movepress_), end, text, kCentreMarkColour);
    RestoreBlackPen(dc);
  }
}

void CSelectToolNew::DrawHandleAnnotations(qb::DeviceContext* dc) {
  if (window_ == nullptr || dc == nullptr) return;
  const qb::winrect client = window_->GetWindow() != nullptr ? window_->GetWindow()->clientrect() : qb::winrect{};
  const float tolerance = PickTolerance();
  CCadView* v = GetCadView();
  const float unit = v != nullptr && v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  const SelBox moved = MovedBox(box_, handle_, delta_);
  if (handle_ == 1 || handle_ == 2 || handle_ == 4 || handle_ == 8) {
    const bool across = handle_ == 1 || handle_ == 2;
    const CCoord h = BoxHandlePoint(box_, handle_, 0.0f);
    const CCoord t = across ? CCoord(h.x + delta_.x, h.y) : CCoord(h.x, h.y + delta_.y);
    if (std::hypot(t.x - h.x, t.y - h.y) >= tolerance) {
      const float offset = std::fabs(across ? delta_.x : delta_.y) / unit;
      std::string text = FormatLengthForUnits(offset, -1);
      if (text.empty()) text = FormatValue(offset, 'D', 2);
      txdim::DrawDimensionWithText(dc, window_->WorldToDevice(h), window_->WorldToDevice(t), text, kCentreMarkColour);
      RestoreBlackPen(dc);
    }
    // The moved side on a point or a guide: the line it lies on.
    if (markshown_ || (alignflags_ & 0x600) != 0) {
      const int first = handle_ == 1 ? 5 : handle_ == 2 ? 6 : handle_ == 4 ? 5 : 9;
      const int second = handle_ == 1 ? 9 : handle_ == 2 ? 10 : handle_ == 4 ? 6 : 10;
      DrawExtensionLine(dc, window_->WorldToDevice(BoxHandlePoint(moved, first, 0.0f)),
                        window_->WorldToDevice(BoxHandlePoint(moved, second, 0.0f)), client);
    }
    return;
  }
  if (handle_ == 1024) {
    const CCoord c = window_->WorldToDevice(CCoord((box_.left + box_.right) / 2.0f, (box_.top + box_.bottom) / 2.0f));
    const CCoord s(window_->WorldToDevice(CCoord(box_.right, box_.bottom)).x + 50.0f, c.y);
    const float radius = std::max(80.0f, std::hypot(s.x - c.x, s.y - c.y) / 3.0f);
    const float length = std::max(radius + 50.0f, std::hypot(device_.x - c.x, device_.y - c.y));
    // The screen turns the other way round from the design.
    const CCoord dir(std::cos(-angle_), std::sin(-angle_));
    txdim::DrawDimSegment(dc, c, CCoord(c.x + dir.x * length, c.y + dir.y * length), 2, 0xFFFF00);
    RestoreBlackPen(dc);
    if (std::fabs(angle_) < 1e-5f) return;
    txdim::DrawDimSegment(dc, c, CCoord(s.x + 50.0f, c.y), 2, 0xFFFF00);
    RestoreBlackPen(dc);
    const float r = std::hypot(s.x - c.x, s.y - c.y);
    CCoord from = s, to(c.x + dir.x * r, c.y + dir.y * r);
    // The arc runs the short way round.
    double screen = std::fmod(-static_cast<double>(angle_), 6.283185307179586);
    if (screen < 0.0) screen += 6.283185307179586;
    if (screen < 3.141592653589793) std::swap(from, to);
    painter_.DrawAngleDimension(dc, c, from, to, radius);
    const std::string text = TurnText(angle_, true, true);
    int32_t w = 0, hgt = 0;
    qb::desk::QtDC measure(1, 1);
    if (!measure.textextentutf8(text, &w, &hgt) || w <= 0) return;
    // On the bisector, beyond the arc by 10 pixels and half the box.
    const double half = ShortArcBisector(screen);
    const CCoord b(static_cast<float>(std::cos(half)), static_cast<float>(std::sin(half)));
    const float beyond = radius + 10.0f + (std::fabs(b.x) * w + std::fabs(b.y) * hgt) / 2.0f;
    painter_.DrawText(dc, CCoord(c.x + b.x * beyond - w / 2.0f, c.y + b.y * beyond - hgt / 2.0f), text,
                       kCentreMarkColour);
    return;
  }
  // A locked corner: the row or column it sits on.
  const CCoord cursor = window_->WorldToDevice(BoxHandlePoint(moved, handle_, 0.0f));
  const CCoord anchor = window_->WorldToDevice(BoxHandlePoint(box_, OppositeHandle(handle_), 0.0f));
  if (corner_.ylocked) DrawExtensionLine(dc, cursor, CCoord(anchor.x, cursor.y), client);
  if (corner_.xlocked) DrawExtensionLine(dc, cursor, CCoord(cursor.x, anchor.y), client);
}

// ---------------------------------------------------------------- cursors and status

int BoxHandleCursor(int kind, bool ctrl) {
  switch (kind) {
    case 1: case 2: return ctrl ? 12818 : 12810;
    case 4: case 8: return ctrl ? 12816 : 12811;
    case 5: case 10: return ctrl ? 12817 : 12813;
    case 6: case 9: return ctrl ? 12815 : 12812;
    case 1024: return ctrl ? 12814 : 12808;
    default: return 0;
  }
}

int LineHandleCursor(int kind, bool ctrl) {
  if (kind == 1 || kind == 2) return ctrl ? 12821 : 12809;
  if (kind == 1024) return ctrl ? 12814 : 12808;
  return 0;
}

int SelectCursor(bool near, bool shift, bool ctrl) {
  if (shift) return near ? 12822 : 12820;
  if (near) return ctrl ? 12819 : 613;
  return 12809;
}

int BoxHandleStatus(int kind) {
  switch (kind) {
    case 1: case 2: return 137;
    case 4: case 8: return 138;
    case 5: case 6: case 9: case 10: return 139;
    case 1024: return 136;
    default: return 0;
  }
}

int LineHandleStatus(int kind) {
  if (kind == 1 || kind == 2) return 228;
  if (kind == 1024) return 229;
  return 0;
}

int CSelectToolNew::CursorIdAt(CCadView* view, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr) return 0;
  const bool ctrl = ctrl_ || copy_;
  if (moving_) {
    if (handle_ != 0) return BoxHandleCursor(handle_, ctrl);
    if (linehandle_ != 0) return LineHandleCursor(linehandle_, ctrl);
    return ctrl ? 12819 : 613;
  }
  int id = 0;
  if (!onedim_ && !v->GetViewSelection()->IsEmpty()) {
    const CCoord p = static_cast<CGWnd*>(v)->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y)));
    id = IsSingleLine() ? LineHandleCursor(HitLineHandle(p), ctrl) : BoxHandleCursor(HitHandle(p), ctrl);
  }
  if (id != 0) return id;
  return SelectCursor(IsNearSelection(v, x, y), shift_, ctrl);
}

namespace {

// The standard shape nearest a cursor of the tool, for a program without
// the cursor's own picture.
qb::desk::Cursor::shape nearestshape(int id) {
  switch (id) {
    case 12810: case 12818: return qb::desk::Cursor::shape::sizewe;
    case 12811: case 12816: return qb::desk::Cursor::shape::sizens;
    case 12813: case 12817: return qb::desk::Cursor::shape::sizenwse;
    case 12812: case 12815: return qb::desk::Cursor::shape::sizenesw;
    case 613: case 12819: return qb::desk::Cursor::shape::sizeall;
    case 12808: case 12814: case 12821: return qb::desk::Cursor::shape::cross;
    default: return qb::desk::Cursor::shape::arrow;
  }
}

}  // namespace

bool CSelectToolNew::OnSetCursor(CCadView* view, int hittest, uint32_t message) {
  (void)message;
  if (hittest != qb::kHitClient || view == nullptr || view != GetCadView()) return false;
  const int id = CursorIdAt(view, static_cast<int>(std::lround(device_.x)), static_cast<int>(std::lround(device_.y)));
  qb::desk::Cursor c = qb::desk::Cursor::load(static_cast<uint32_t>(id));
  if (c.isnone()) c = qb::desk::Cursor::standard(nearestshape(id));
  qb::desk::setcursor(c);
  return true;
}

void CSelectToolNew::ShowStatusPrompt() {
  CCadView* v = GetCadView();
  if (v == nullptr) return;
  int id = 0;
  if (moving_) {
    if (handle_ != 0) id = BoxHandleStatus(handle_);
    else if (linehandle_ != 0) id = LineHandleStatus(linehandle_);
    else if (moved_) id = 21640;
  }
  if (!moving_ || v->IsInputBlocked()) return CSelectTool::ShowStatusPrompt();
  // Before a move has left the press point the bar keeps what it had.
  if (id != 0) v->SetFrameText(std::string(qb::res::string(static_cast<uint32_t>(id))), 0);
}

std::string CSelectToolNew::SummaryText() {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr || v->GetViewSelection()->IsEmpty()) return std::string();
  zitem* items = nullptr;
  igetselitems(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), &items);
  clearmsg();
  const bool several = items != nullptr && items->next != nullptr;
  if (items != nullptr) idelitemlist(&items);
  if (!several) return CSelectTool::SummaryText();
  const SelBox b = Box();
  const float u = v->GetUnitScale();
  const int record = std::fabs(u - 25.4f) < 0.005f ? 1 : 0;
  std::string text(qb::res::string(135));
  for (float value : {b.left, b.bottom, b.width(), b.height()}) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, FormatLengthForUnits(value / u, record));
  }
  return text;
}
