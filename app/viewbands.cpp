// The drag tool's band figures that depend on its window, view and
// settings: extension lines kept clear of the alignment guides, the
// over/under-length ticks, labels of a prompt's text.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/cadview.h"
#include "app/gwnd.h"
#include "app/prompts.h"
#include "app/viewtools.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "iface/draftaids.h"

namespace {

// Draws the lines and marks a drag adds around its band, in device coordinates of the context it
// is given. The extension methods end in DrawExtensionLine, which leaves the stretch between its
// two points open; the over/under methods end in DrawOverUnderMarks after choosing an angle or
// checking a setting. A level or upright line is first checked against the view's alignment
// guides, and where a guide is found the stretch from its point to the cursor, held in device_, is
// left undrawn. Angles are in radians. The constant is compared with a sine or cosine, so it
// admits about 0.29 degrees off an axis.
constexpr float kNearAxis = 0.005f;

// Where the line through p along u leaves the box [0, w] x [0, h]: the
// entry (t smallest) and exit (t largest) points. False when it misses.
bool clipline(CCoord p, double ux, double uy, int w, int h, CCoord* from, CCoord* to) {
  // lo and hi bound the parameter t of p + t*u, and the two slabs narrow them in turn. With p (50,
  // 20), u (1, 0) and a 200 x 100 box, x gives t from -50 to 150 and y only tests 20 against 0 to
  // 100, so the points are (0, 20) and (200, 20).
  double lo = -1e30, hi = 1e30;
  auto slab = [&](double o, double d, double max) {
    // A line parallel to this pair of edges would divide by nearly zero; it is inside for every t
    // or for none, so lo and hi stay as they are.
    if (std::fabs(d) < 1e-12) return o >= 0.0 && o <= max;
    double t0 = (0.0 - o) / d, t1 = (max - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0), hi = std::min(hi, t1);
    return lo <= hi;
  };
  // On a miss from and to are left unwritten, so a caller must test the result before using them.
  if (!slab(p.x, ux, w) || !slab(p.y, uy, h)) return false;
  *from = CCoord(static_cast<float>(p.x + lo * ux), static_cast<float>(p.y + lo * uy));
  *to = CCoord(static_cast<float>(p.x + hi * ux), static_cast<float>(p.y + hi * uy));
  return true;
}

// The square is enough for comparing distances and saves the root.
double dist2(CCoord a, CCoord b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

}  // namespace

int CDragTool::BeginDrawing(qb::DeviceContext* dc) {
  (void)dc;
  CCadView* view = GetCadView();
  // Without a view the answer falls back to 7.
  return view != nullptr ? view->GetSnapKind() : 7;
}

void CDragTool::DrawRecordLabel(qb::DeviceContext* dc, CCoord point, const CPrompt* prompt) {
  if (prompt != nullptr) DrawLabelAbove(dc, point, prompt->DisplayText());
}

void CDragTool::DrawExtensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  if (dc == nullptr) return;
  const int w = dc->width(), h = dc->height();
  const double ux = std::cos(angle), uy = std::sin(angle);
  CCadView* view = GetCadView();
  zview_tag* zv = view != nullptr ? view->GetZView() : nullptr;
  if (zv != nullptr && window_ != nullptr && (std::fabs(uy) < kNearAxis || std::fabs(ux) < kNearAxis)) {
    // A level line asks igetVertAlign and an upright one igetHorizAlign; the pairing is crosswise
    // to the names.
    const bool level = std::fabs(uy) < kNearAxis;
    float value = 0.0f;
    std::vector<char> text(kDraftAidText + 8, '\0');
    auto aid = std::make_unique<zdraftaid>();
    const bool guide = level ? igetVertAlign(zv, &value, aid.get(), text.data())
                             : igetHorizAlign(zv, &value, aid.get(), text.data());
    clearmsg();
    if (guide) {
      // The guide runs from its point to the cursor on this very line: the
      // two would cancel each other there.
      const CCoord p = window_->WorldToDevice(CCoord(aid->point.x, aid->point.y));
      if (level) {
        // With the guide's point at x 120, the cursor at 300 and a width of 800, the line is drawn
        // from 0 to 120 and from 300 to 800. Sorting the two makes it work with the cursor on
        // either side.
        const float x1 = std::min(p.x, device_.x), x2 = std::max(p.x, device_.x);
        DrawBandLine(dc, CCoord(0.0f, b.y), CCoord(x1, b.y), 2);
        DrawBandLine(dc, CCoord(x2, b.y), CCoord(static_cast<float>(w), b.y), 2);
      } else {
        const float y1 = std::min(p.y, device_.y), y2 = std::max(p.y, device_.y);
        DrawBandLine(dc, CCoord(b.x, 0.0f), CCoord(b.x, y1), 2);
        DrawBandLine(dc, CCoord(b.x, y2), CCoord(b.x, static_cast<float>(h)), 2);
      }
      return;
    }
  }
  CCoord from, to;
  if (!clipline(b, ux, uy, w, h, &from, &to)) return;
  // The clipped line runs along the angle, which may point from a to b or from b to a. Whichever
  // point lies nearer the entry ends the first piece, and the other starts the second, so the band
  // between them is not drawn over.
  const bool anearer = dist2(from, a) < dist2(from, b);
  DrawBandLine(dc, from, anearer ? a : b, 2);
  DrawBandLine(dc, anearer ? b : a, to, 2);
}

void CDragTool::DrawHorizontalGuideAt(qb::DeviceContext* dc, CCoord point) {
  if (dc == nullptr) return;
  const float w = static_cast<float>(dc->width());
  CCadView* view = GetCadView();
  zview_tag* zv = view != nullptr ? view->GetZView() : nullptr;
  if (zv != nullptr && window_ != nullptr) {
    float value = 0.0f;
    std::vector<char> text(kDraftAidText + 8, '\0');
    auto aid = std::make_unique<zdraftaid>();
    const bool guide = igetVertAlign(zv, &value, aid.get(), text.data());
    clearmsg();
    if (guide) {
      const CCoord p = window_->WorldToDevice(CCoord(aid->point.x, aid->point.y));
      // The same gap as in DrawExtensionLine, at the height of the given point. Without a guide
      // the line runs unbroken across the full width.
      DrawBandLine(dc, CCoord(0.0f, point.y), CCoord(std::min(p.x, device_.x), point.y), 2);
      DrawBandLine(dc, CCoord(std::max(p.x, device_.x), point.y), CCoord(w, point.y), 2);
      return;
    }
  }
  DrawHorizontalGuide(dc, point, static_cast<int>(w));
}

void CDragTool::DrawVerticalGuideAt(qb::DeviceContext* dc, CCoord point) {
  if (dc == nullptr) return;
  const float h = static_cast<float>(dc->height());
  CCadView* view = GetCadView();
  zview_tag* zv = view != nullptr ? view->GetZView() : nullptr;
  if (zv != nullptr && window_ != nullptr) {
    float value = 0.0f;
    std::vector<char> text(kDraftAidText + 8, '\0');
    auto aid = std::make_unique<zdraftaid>();
    const bool guide = igetHorizAlign(zv, &value, aid.get(), text.data());
    clearmsg();
    if (guide) {
      const CCoord p = window_->WorldToDevice(CCoord(aid->point.x, aid->point.y));
      // Upright counterpart of DrawHorizontalGuideAt: the gap lies between the guide's point and
      // the cursor in y.
      DrawBandLine(dc, CCoord(point.x, 0.0f), CCoord(point.x, std::min(p.y, device_.y)), 2);
      DrawBandLine(dc, CCoord(point.x, std::max(p.y, device_.y)), CCoord(point.x, h), 2);
      return;
    }
  }
  DrawVerticalGuide(dc, point, static_cast<int>(h));
}

void CDragTool::DrawExtensionFromStart(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  // Moving a back by 10 widens the open stretch before the start: at angle 0, (100, 50) becomes
  // (90, 50). Where a guide is found a is not used, so the shift has no effect there.
  const CCoord back(a.x - 10.0f * std::cos(angle), a.y - 10.0f * std::sin(angle));
  DrawExtensionLine(dc, back, b, angle);
}

void CDragTool::DrawExtensionFromEnd(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  // Here b moves 10 further along the angle. It stays on the same line, so the clipped line is
  // unchanged and only the gap grows.
  const CCoord on(b.x + 10.0f * std::cos(angle), b.y + 10.0f * std::sin(angle));
  DrawExtensionLine(dc, a, on, angle);
}

void CDragTool::DrawDimensionLine(qb::DeviceContext* dc, CCoord a, CCoord b, const CPrompt* prompt, int mode) {
  // World angles turn the other way on the screen, whose y runs down.
  if (mode == 1 && prompt != nullptr) DrawExtensionLine(dc, a, b, -prompt->Value());
}

void CDragTool::DrawOverUnderMarks(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  (void)b;
  CCadView* view = GetCadView();
  if (dc == nullptr || view == nullptr || window_ == nullptr || !OverUnderApplies()) return;
  // A unit scale above 1.005 selects the inch setting, which is turned into millimetres: 0.125
  // becomes 3.175. Otherwise setting 22150 is used as it stands.
  const bool inch = view->GetUnitScale() - 1.0f > 0.005f;
  const float world = inch ? view->GetValue(22147) * 25.4f : view->GetValue(22150);
  const float length = window_->WorldToDeviceLength(world);
  const int mode = static_cast<int>(view->GetValue(22050));
  // Mode 1 draws the over mark alone, mode 2 the under mark alone, and another value draws both.
  if (mode != 2) DrawOverMark(dc, a, angle, length);
  if (mode != 1) DrawUnderMark(dc, a, angle, length);
}

void CDragTool::DrawOverUnderMarksAt(qb::DeviceContext* dc, CCoord a, CCoord b) {
  // The angle runs from a towards b, and setting 22049 is not asked.
  DrawOverUnderMarks(dc, a, b, static_cast<float>(std::atan2(b.y - a.y, b.x - a.x)));
}

void CDragTool::DrawOverUnderMarksAuto(qb::DeviceContext* dc, CCoord a, CCoord b) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetValue(22049) == 0.0f) return;
  // The angle runs the other way, from b towards a: for a (0, 0) and b (10, 0) it is pi where
  // DrawOverUnderMarksAt gives 0.
  DrawOverUnderMarks(dc, a, b, static_cast<float>(std::atan2(a.y - b.y, a.x - b.x)));
}

void CDragTool::DrawOverUnderMarksIf(qb::DeviceContext* dc, CCoord a, CCoord b, float angle) {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetValue(22049) == 0.0f) return;
  DrawOverUnderMarks(dc, a, b, angle);
}
