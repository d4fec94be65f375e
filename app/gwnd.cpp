/*
 * Converts between world coordinates and window pixels, and paints the design with the overlays of
 * tools and dialogs on top. OnPaint lets the core paint first, then the view's extras and stored
 * lists. The overlay methods set a pen or mode, pass a chain of items to DrawHints and put the old
 * state back. DrawHints gathers straight strokes in a point buffer shared by the whole program,
 * which must be flushed before anything is drawn directly on the device, or the order and the pen
 * of the strokes would be wrong.
 */
#include "app/gwnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/options.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/dimdraw.h"
#include "iface/chains.h"
#include "iface/display3d.h"
#include "iface/documents.h"
#include "iface/drags.h"
#include "iface/foldsegments.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/viewpaint.h"
#include "platform/qt/qtdc.h"
#include "platform/qt/window.h"
#include "tools/measuretool.h"
#include "ui/common/util/planegeom.h"
#include "ui/common/util/viewitemstore.h"

namespace {

// The transform's results are divided by this to get pixels, and pixels are multiplied by it on
// the way back.
constexpr float kPixel = 0.29f;
// The value that the float 0.29f really holds, written as a double, so that the conversions in
// both precisions agree.
constexpr double kPixelD = 0.28999999165534973;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegrees = 57.29578f;

// The one poly-draw buffer of the program.
qb::dcpoint gpoints[CGWnd::kPolyBufferSize];
// Runs parallel to gpoints: entry k tells how point k is reached, and in both arrays only the
// first gcount entries count.
uint8_t gkinds[CGWnd::kPolyBufferSize];
// Stays above zero between calls while a figure is being built. A figure must be flushed to its
// own device before another one is drawn on.
int gcount = 0;

bool viewbound(const zview_tag* view) {
  return view != nullptr && view->workenv.document != nullptr && view->workenv.node != nullptr;
}

}  // namespace

CGWnd::CGWnd() {
  // Gives the conversions a transform to work with before the first fit or camera has set one.
  wnddata_.transform = ztransform_tag{0, 0, 1, 0, 0, 1};
  if (CKMApp* app = GetKMApp()) background_ = app->GetScreenBackground();
}

CGWnd::~CGWnd() {
  // The edge tree hangs on the window's data and is released with the window.
  if (wnddata_.edgetree != nullptr) ideletetree(&wnddata_.edgetree);
}

void CGWnd::SetWindowSize(int width, int height) {
  // The height also serves to turn the y axis over, so the conversions are right only after the
  // size is set.
  wnddata_.width = width;
  wnddata_.height = height;
}

void CGWnd::ScaleToFit(zdoc_tag* doc, zview_tag* view, bool withborder) {
  float border = 0.0f;
  // Load answers 0 on success; otherwise a border of 25 is used. Without the border option it
  // stays 0.
  if (withborder) {
    CStartupCloseUpDefaults closeup;
    border = closeup.Load(7, true) == 0 ? closeup.GetFloat("ScaleToFitBorder") : 25.0f;
  }
  zsize_tag extent{};
  // Without an extent there is nothing to fit the window to, so the fit for an empty plot is used.
  if (igetplotsize(doc, view, &extent) != 0) iscaletofit(GetZDoc(), GetZView(), &wnddata_, border);
  else iscaletofitemptyplot(&wnddata_);
}

// ---- world and device

void CGWnd::refreshtransform() const {
  // A window whose transform follows the camera computes it anew for each conversion; others use
  // the stored one. The cast lets the const conversions bring this data up to date.
  if (!TransformFollowsCamera()) return;
  auto* self = const_cast<CGWnd*>(this);
  zdoc_tag* doc = self->GetZDoc();
  zview_tag* view = self->GetZView();
  if (doc == nullptr || view == nullptr) return;
  // A conversion answers a question; the caller's pending message stays
  // what it was.
  char code[sizeof gwork->messagecode];
  std::memcpy(code, gwork->messagecode, sizeof code);
  iget3dplottrans(doc, view, &wnddata_);
  std::memcpy(gwork->messagecode, code, sizeof code);
}

CCoord CGWnd::WorldToDevice(const CCoord& w) const {
  // The matrix and offset apply first, then the division into pixels, and y is counted from the
  // bottom of the window. With a unit matrix, no offset and a height of 100, the point 2.9, 2.9
  // lands at pixel 10, 90.
  refreshtransform();
  const ztransform_tag& t = wnddata_.transform;
  return CCoord((t.m11 * w.x + t.m12 * w.y + t.tx) / kPixel,
                static_cast<float>(wnddata_.height) - (t.m21 * w.x + t.m22 * w.y + t.ty) / kPixel);
}

void CGWnd::WorldToDeviceD(double x, double y, double* outx, double* outy) const {
  refreshtransform();
  const ztransform_tag& t = wnddata_.transform;
  *outx = (t.m11 * x + t.m12 * y + t.tx) / kPixelD;
  *outy = wnddata_.height - (t.m21 * x + t.m22 * y + t.ty) / kPixelD;
}

qb::winrect CGWnd::WorldToDeviceRect(const CFRect& world) const {
  // Rounded outwards, so that no partly covered pixel is lost: edges at 10.2 and 20.1 become 10
  // and 21.
  const CCoord tl = WorldToDevice(world.TopLeft());
  const CCoord br = WorldToDevice(world.BottomRight());
  return qb::winrect{static_cast<int32_t>(std::floor(tl.x)), static_cast<int32_t>(std::floor(tl.y)),
                     static_cast<int32_t>(std::ceil(br.x)), static_cast<int32_t>(std::ceil(br.y))};
}

float CGWnd::WorldToDeviceLength(double length) const {
  // The offset cancels in the difference, which leaves m11 * length / kPixel. The result thus has
  // the sign of m11 and takes no account of the other matrix entries.
  return WorldToDevice(CCoord(static_cast<float>(length), 0)).x - WorldToDevice(CCoord(0, 0)).x;
}

CCoord CGWnd::DeviceToWorld(const CCoord& d) const {
  refreshtransform();
  const ztransform_tag& t = wnddata_.transform;
  // The steps of WorldToDevice backwards: pixels to plot units, the offset taken off, then the
  // inverse of the matrix. Pixel 10, 90 in a window 100 high gives 2.9, 2.9 again under a unit
  // matrix. The determinant must not be zero.
  const float u = d.x * kPixel - t.tx;
  const float v = (static_cast<float>(wnddata_.height) - d.y) * kPixel - t.ty;
  const float det = t.m11 * t.m22 - t.m12 * t.m21;
  return CCoord((t.m22 * u - t.m12 * v) / det, (t.m11 * v - t.m21 * u) / det);
}

void CGWnd::DeviceToWorldD(double x, double y, double* outx, double* outy) const {
  refreshtransform();
  const ztransform_tag& t = wnddata_.transform;
  const double u = x * kPixelD - t.tx;
  const double v = (wnddata_.height - y) * kPixelD - t.ty;
  const double det = static_cast<double>(t.m11) * t.m22 - static_cast<double>(t.m12) * t.m21;
  *outx = (t.m22 * u - t.m12 * v) / det;
  *outy = (t.m11 * v - t.m21 * u) / det;
}

float CGWnd::DeviceToWorldLength(double pixels) const {
  // A difference of two points, so the offset cancels: two pixels are 0.58 world units under a
  // unit matrix.
  return DeviceToWorld(CCoord(static_cast<float>(pixels), 0)).x - DeviceToWorld(CCoord(0, 0)).x;
}

// ---- painting

void CGWnd::Paint(qb::DeviceContext* dc, const qb::winrect* area) {
  // Cleared first, so that a paint which never reaches the core leaves 0 and not the result of an
  // earlier one.
  lastpaint_ = 0;
  if (dc == nullptr) return;
  qb::dcrect box{0, 0, wnddata_.width, wnddata_.height};
  if (area != nullptr) box = qb::dcrect{area->left, area->top, area->right, area->bottom};
  else dc->getclipbox(&box);
  // The core takes left, right, top, bottom, which is not the order of the rectangle's members.
  const float four[4] = {static_cast<float>(box.left), static_cast<float>(box.right), static_cast<float>(box.top),
                         static_cast<float>(box.bottom)};
  // The core is told where the world's origin lies in pixels; this must match the transform in use
  // for this very paint.
  const CCoord origin = WorldToDevice(CCoord(0, 0));
  wnddata_.originx = origin.x;
  wnddata_.originy = origin.y;
  wnddata_.dc = dc;
  qb::desk::Window* w = GetWindow();
  wnddata_.window = w != nullptr ? w->handle() : 0;
  zview_tag* view = GetZView();
  if (viewbound(view))
    lastpaint_ = ipaintarea(GetZDoc(), view, &wnddata_, 0, four, nullptr, static_cast<zseldata*>(paintselection_), 1,
                            flatpaint_);
  // The device is only lent for the call. Clearing the pointer keeps the window's data from
  // referring to a device that is gone once painting ends.
  wnddata_.dc = nullptr;
}

void CGWnd::DrawExtraItems(qb::DeviceContext* dc, const qb::winrect* area) {
  if (dc == nullptr) return;
  qb::dcrect box{0, 0, wnddata_.width, wnddata_.height};
  if (area != nullptr) box = qb::dcrect{area->left, area->top, area->right, area->bottom};
  else dc->getclipbox(&box);
  const float four[4] = {static_cast<float>(box.left), static_cast<float>(box.right), static_cast<float>(box.top),
                         static_cast<float>(box.bottom)};
  // The mode belongs to the caller and is put back below. Otherwise the hand-over of area, origin
  // and device is the same as in Paint.
  const qb::dcrop saved = dc->rop();
  dc->setrop(qb::dcrop::maskpen);
  const CCoord origin = WorldToDevice(CCoord(0, 0));
  wnddata_.originx = origin.x;
  wnddata_.originy = origin.y;
  wnddata_.dc = dc;
  zview_tag* view = GetZView();
  if (viewbound(view)) iplotextitem(GetZDoc(), view, &wnddata_, four);
  dc->setrop(saved);
  wnddata_.dc = nullptr;
}

void CGWnd::OnPaint() {
  qb::desk::Window* w = GetWindow();
  if (w == nullptr) return;
  qb::desk::PaintDC pdc(*w);
  // The design goes first, because everything after it is drawn over it.
  Paint(&pdc.dc(), &pdc.paintrect());
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // The view's own extras carry the tool's paint and its fill list; a
  // close-up shows the core's extra items and the fill list itself.
  view->PaintExtras(this, &pdc.dc());
  if (!viewbound(GetZView())) return;
  // A close-up of a folded model magnifies the model alone.
  if (IsCloseUp() && GetView() != nullptr && GetView()->Is3DView()) return;
  if (IsCloseUp()) {
    const zview_tag* z = GetZView();
    if (z->extlist1 != nullptr || z->extlist2 != nullptr) DrawExtraItems(&pdc.dc(), &pdc.paintrect());
  }
  // What the tools and dialogs keep in the view's lists is painted again
  // with every uncovered part of the window.
  DrawViewLists(&pdc.dc());
  if (IsCloseUp()) DrawFillList(&pdc.dc());
  // Drawn in high graphics, the view may have painted over the pinned
  // measurement and attribute windows: they are asked to paint again.
  if (CKMView* owner = GetView(); owner != nullptr && GetZView()->highgraphics != 0)
    for (bool attributes : {false, true})
      for (CMeasureDlg* pinned : PinnedWindows(owner, attributes)) pinned->invalidate(true);
}

void CGWnd::DrawViewLists(qb::DeviceContext* dc, bool toollists) {
  CCadView* view = GetCadView();
  if (dc == nullptr || view == nullptr) return;
  CViewItemStore* store = view->GetItemStore();
  if (store == nullptr) return;
  // A kind without items gives null, which the drawing methods below accept as nothing to draw.
  auto list = [&](int kind) { return store->GetPlainList(kind); };
  // After a command only the highlight lines are drawn again, under the
  // circle and pen lists.
  if (!toollists) DrawItemsMagenta(dc, list(12));
  // Drawn in both modes, as are the markers and marker groups further down; the plain lists in
  // between need toollists.
  DrawCircleLists(dc, view->GetCircleLists(15));
  DrawPenLists(dc, view->GetPenLists(14));
  if (toollists) {
    DrawItemsWithEndMarks(dc, list(1));
    DrawItemsMagenta(dc, list(0));
    if (list(0) != nullptr && (list(6) != nullptr || list(7) != nullptr))
      DrawEndMarkLists(dc, list(0), list(6), list(7));
    // Later lists cover earlier ones, so the order of these calls decides which colour wins where
    // items coincide.
    for (int kind : {9, 12, 2}) DrawItemsMagenta(dc, list(kind));
    DrawItemsInColor(dc, list(10), qb::rgbcolor(0, 160, 0));
    DrawItemsInColor(dc, list(8), view->GetListColor());
  }
  if (const std::vector<CCoord>* markers = store->GetMarkers(0)) DrawMarkers(dc, *markers);
  // A keyed set's key is the colour its markers are drawn in.
  const std::list<CViewItemStore::markergroup>* groups = store->GetMarkerGroups(1);
  if (groups != nullptr && !groups->empty()) {
    // Sized once before the loop, because the sets are linked by pointers into this vector and
    // growing it would leave them dangling. The points are borrowed from the store, which must not
    // change until the sets are drawn.
    std::vector<CPointSetNode> sets(groups->size());
    size_t k = 0;
    for (const CViewItemStore::markergroup& g : *groups) {
      sets[k].color = static_cast<qb::colorref>(g.key);
      sets[k].count = static_cast<int>(g.points.size());
      sets[k].points = g.points.data();
      sets[k].next = k + 1 < sets.size() ? &sets[k + 1] : nullptr;
      ++k;
    }
    DrawPointSets(dc, sets.data());
  }
}

void CGWnd::SetBackgroundColor(qb::colorref color) {
  background_ = color;
  // Also kept by the application, from which the constructor takes the colour for later windows.
  if (CKMApp* app = GetKMApp()) app->SetScreenBackground(color);
}

bool CGWnd::EraseBackground(qb::DeviceContext* dc) {
  qb::dcrect box{};
  dc->getclipbox(&box);
  dc->fillrect(box, background_);
  dc->setbkmode(qb::dcbkmode::transparent);
  return true;
}

// ---- the poly-draw buffer

void CGWnd::PolyLineTo(qb::DeviceContext* dc, int x, int y) {
  if (gcount >= kPolyBufferSize) {
    // A full buffer is drawn and restarted with its last point as a move, so the polyline goes on
    // without a gap.
    const qb::dcpoint last = gpoints[gcount - 1];
    FlushPolyDraw(dc);
    gpoints[0] = last;
    gkinds[0] = qb::kPointMoveTo;
    gcount = 1;
  }
  // A point on the same pixel as the last would add a stroke of no length.
  if (gcount > 0 && gpoints[gcount - 1].x == x && gpoints[gcount - 1].y == y) return;
  gpoints[gcount] = qb::dcpoint{x, y};
  gkinds[gcount] = qb::kPointLineTo;
  ++gcount;
}

void CGWnd::PolyMoveTo(qb::DeviceContext* dc, int x, int y) {
  if (gcount > kPolyBufferSize - 1) FlushPolyDraw(dc);
  if (gcount > 0) {
    qb::dcpoint& last = gpoints[gcount - 1];
    // Two moves in a row: only the second matters, so it replaces the first instead of taking
    // another place.
    if (gkinds[gcount - 1] == qb::kPointMoveTo) {
      last = qb::dcpoint{x, y};
      return;
    }
    // Already there. Without a new move the figure stays joined: a line to 5, 5, a move to 5, 5
    // and a line to 9, 5 make one polyline.
    if (last.x == x && last.y == y) return;
  }
  gpoints[gcount] = qb::dcpoint{x, y};
  gkinds[gcount] = qb::kPointMoveTo;
  ++gcount;
}

void CGWnd::FlushPolyDraw(qb::DeviceContext* dc) {
  // A move at the end draws nothing and is dropped, and what is left needs two points to make a
  // stroke. With a null device the buffer is merely emptied.
  if (gcount > 0 && gkinds[gcount - 1] == qb::kPointMoveTo) --gcount;
  if (gcount >= 2 && dc != nullptr) dc->polydraw(gpoints, gkinds, gcount);
  gcount = 0;
}

int CGWnd::ArcSegments(int r, float sweep) {
  // The number of chords grows with the square root of the size, and both formulas give 10 at
  // radius 10. Radius 100 over a quarter turn: s is 46, the root of 48 is about 6.93, times 1.57
  // times 0.55 plus 0.25 is about 6.2, so 6 chords. A full circle of that radius gives 24.
  const float s = r > 10 ? 0.4f * static_cast<float>(r) + 6.0f : static_cast<float>(r);
  const int n = static_cast<int>(std::sqrt(s + 2.0f) * std::fabs(sweep) * 0.55f + 0.25f);
  return std::max(n, 1);
}

void CGWnd::ClipLineToRect(float angle, const CCoord& point, int bottom, int right, int* x1, int* y1, int* x2,
                           int* y2) {
  const float x = static_cast<float>(static_cast<int>(point.x + 0.5f));
  const float y = static_cast<float>(static_cast<int>(point.y + 0.5f));
  // Upright and level lines are taken apart first: the tangent grows without bound for the one,
  // and the divisions by t below fail for the other.
  if (AnglesEqual(angle, kHalfPi) || AnglesEqual(angle, kThreeHalvesPi)) {
    *x1 = *x2 = static_cast<int>(x);
    *y1 = 0;
    *y2 = bottom;
    return;
  }
  if (AnglesEqual(angle, 0.0f) || AnglesEqual(angle, kPi)) {
    *x1 = 0;
    *x2 = right;
    *y1 = *y2 = static_cast<int>(y);
    return;
  }
  // The angle is measured in device space, so t is the slope dy/dx on the screen.
  const float t = std::tan(angle);
  float found[4][2];
  int n = 0;
  auto take = [&](float px, float py) {
    // Half a pixel of tolerance keeps crossings that rounding pushed just over the edge. A line
    // through a corner meets two sides at one point, which may count only once, or the two ends
    // would coincide.
    if (px >= -0.5f && px <= right + 0.5f && py >= -0.5f && py <= bottom + 0.5f && n < 4) {
      for (int k = 0; k < n; ++k)
        if (std::fabs(found[k][0] - px) < 0.5f && std::fabs(found[k][1] - py) < 0.5f) return;
      found[n][0] = px;
      found[n][1] = py;
      ++n;
    }
  };
  // Tried in the order top, left, bottom, right. Through 50, 50 with slope 1 in a window 200 wide
  // and 100 high: the top gives 0, 0, the left side gives it again and is dropped, the bottom
  // gives 100, 100, and the right side at y 200 is outside.
  take(x - y / t, 0.0f);
  take(0.0f, y - x * t);
  take(x + (bottom - y) / t, static_cast<float>(bottom));
  take(static_cast<float>(right), y + (right - x) * t);
  // The line misses the window or only touches it; both ends are then put on the given point.
  if (n < 2) {
    *x1 = *x2 = static_cast<int>(x);
    *y1 = *y2 = static_cast<int>(y);
    return;
  }
  *x1 = static_cast<int>(found[0][0]);
  *y1 = static_cast<int>(found[0][1]);
  *x2 = static_cast<int>(found[1][0]);
  *y2 = static_cast<int>(found[1][1]);
}

// ---- item lists

void CGWnd::drawarc(qb::DeviceContext* dc, const zgeomline& g, bool& needmove, bool continuous) {
  // Chooses by size on the screen: up to 19 chords go through the point buffer, larger arcs are
  // drawn by the device, and those from radius 4097 on become straight pieces. needmove tells on
  // entry whether the pen must first go to the start, and on return whether the next item must do
  // so.
  const qb::winpoint c = WorldToDevice(CCoord(g.centrex, g.centrey)).ToPoint();
  const qb::winpoint s = WorldToDevice(CCoord(g.startx, g.starty)).ToPoint();
  const qb::winpoint e = WorldToDevice(CCoord(g.endx, g.endy)).ToPoint();
  const float r = WorldToDeviceLength(g.radius);
  const int R = static_cast<int>(r + 0.5f);
  // Less than half a turn with both ends on one pixel is too small to see. A full circle also ends
  // where it starts, but its sweep lets it pass.
  if (std::fabs(g.sweep) < kPi && s.x == e.x && s.y == e.y) return;
  const int n = ArcSegments(R, g.sweep);
  if (n <= 19) {
    if (needmove) PolyMoveTo(dc, s.x, s.y);
    // In a continuous outline the next item runs on from this end without a move, which would
    // break the outline apart.
    needmove = !continuous;
    float length = 0, a0 = 0;
    igetdistangle(zcoord_tag{g.centrex, g.centrey}, zcoord_tag{g.startx, g.starty}, &length, &a0);
    const float radius = std::fabs(g.radius);
    // Only the points between the ends are computed; the last stroke goes to the item's own end
    // point, so that the next item joins on the same pixel. With 6 chords a quarter turn advances
    // by 15 degrees each time.
    for (int k = 1; k < n; ++k) {
      const float a = a0 + static_cast<float>(k) * g.sweep / static_cast<float>(n);
      const qb::winpoint p =
          WorldToDevice(CCoord(g.centrex + radius * std::cos(a), g.centrey + radius * std::sin(a))).ToPoint();
      PolyLineTo(dc, p.x, p.y);
    }
    PolyLineTo(dc, e.x, e.y);
    return;
  }
  if (R < 4097) {
    FlushPolyDraw(dc);
    // Pixel y grows downwards while the arc's angles count upwards, hence the minus signs.
    const float start = std::atan2(-static_cast<float>(s.y - c.y), static_cast<float>(s.x - c.x));
    float end = std::atan2(-static_cast<float>(e.y - c.y), static_cast<float>(e.x - c.x));
    float diff = end - start;
    // Brings the difference to the side of the sweep. From 170 to -170 degrees with a positive
    // sweep the difference is -340, and a full turn more makes it 20.
    if (g.sweep > 0 && diff < 0) diff += kTwoPi;
    if (g.sweep < 0 && diff > 0) diff -= kTwoPi;
    // Ends in the same direction leave a difference near zero, which here means a whole circle, so
    // the item's own sweep is used.
    if (std::fabs(diff) < 0.005f) diff = g.sweep;
    dc->moveto(s.x, s.y);
    dc->anglearc(c.x, c.y, static_cast<int>(r), start * kDegrees, diff * kDegrees);
    PolyMoveTo(dc, e.x, e.y);
    needmove = true;
    return;
  }
  // Too large for the device's arcs: the chord when it lies in the window,
  // otherwise the visible pieces between the circle's crossings with it.
  const bool inside = s.x >= 0 && s.x <= wnddata_.width && s.y >= 0 && s.y <= wnddata_.height && e.x >= 0 &&
                      e.x <= wnddata_.width && e.y >= 0 && e.y <= wnddata_.height;
  if (inside && std::fabs(g.sweep) < kPi) {
    if (needmove) PolyMoveTo(dc, s.x, s.y);
    needmove = !continuous;
    PolyLineTo(dc, e.x, e.y);
    return;
  }
  const qb::winrect box{0, 0, wnddata_.width, wnddata_.height};
  qb::dcpoint crossings[8];
  int count = 0;
  // The circle does not meet the window's edge, so there are no pieces to draw.
  if (!CircleRectCrossings(c.x, c.y, r, box, crossings, &count)) return;
  // The sweep's turning on the screen: the window transform may mirror.
  double ox, oy, xx, xy, yx, yy;
  WorldToDeviceD(0, 0, &ox, &oy);
  WorldToDeviceD(1, 0, &xx, &xy);
  WorldToDeviceD(0, 1, &yx, &yy);
  // The sign tells whether the window transform keeps or reverses the sense of rotation. Under a
  // unit matrix the y axis points up on the screen, the determinant is negative, and a positive
  // sweep gives dir -1: pixel angles fall along the arc.
  const double det = (xx - ox) * (yy - oy) - (xy - oy) * (yx - ox);
  const double dir = (g.sweep >= 0) == (det >= 0) ? 1.0 : -1.0;
  constexpr double kTurn = 6.283185307179586;
  const double as = std::atan2(static_cast<double>(s.y - c.y), static_cast<double>(s.x - c.x));
  // A whole circle gets exactly one turn, so that rounding in the stored sweep cannot shut out a
  // crossing close to its end.
  const bool full = std::fabs(std::fabs(g.sweep) - kTwoPi) < 0.005f;
  const double total = full ? kTurn : std::fabs(static_cast<double>(g.sweep));
  struct mark {
    double t;
    qb::dcpoint p;
  };
  std::vector<mark> marks{{0.0, qb::dcpoint{s.x, s.y}}};
  for (int k = 0; k < count; ++k) {
    const double a = std::atan2(static_cast<double>(crossings[k].y - c.y), static_cast<double>(crossings[k].x - c.x));
    // How far the crossing lies from the start, going along the sweep, from 0 to one turn. The
    // difference of the angles is at least -1 turn, so two turns more keep the argument of fmod
    // positive.
    const double t = std::fmod((a - as) * dir + 2 * kTurn, kTurn);
    // Crossings beyond the sweep belong to the part of the circle that the arc does not cover.
    if (t < total) marks.push_back({t, crossings[k]});
  }
  marks.push_back({total, qb::dcpoint{e.x, e.y}});
  std::sort(marks.begin(), marks.end(), [](const mark& a, const mark& b) { return a.t < b.t; });
  for (size_t k = 0; k + 1 < marks.size(); ++k) {
    // A piece is visible when the arc between its ends runs inside.
    const double m = as + dir * (marks[k].t + marks[k + 1].t) / 2;
    const double mx = c.x + r * std::cos(m), my = c.y + r * std::sin(m);
    // No crossing lies between neighbouring marks, so the middle point speaks for the whole piece.
    if (mx < box.left || mx > box.right || my < box.top || my > box.bottom) continue;
    PolyMoveTo(dc, marks[k].p.x, marks[k].p.y);
    PolyLineTo(dc, marks[k + 1].p.x, marks[k + 1].p.y);
  }
  PolyMoveTo(dc, e.x, e.y);
  needmove = !continuous;
}

bool CGWnd::CircleRectCrossings(int cx, int cy, float radius, const qb::winrect& rect, qb::dcpoint* out,
                                int* count) {
  struct found {
    double angle;
    qb::dcpoint p;
  };
  std::vector<found> all;
  // Squared as a double: from radius 4097 on, the square exceeds 2 to the 24th, beyond which a
  // float no longer holds every whole number.
  const double r = radius;
  auto add = [&](double x, double y) {
    const qb::dcpoint p{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    for (const found& f : all)
      if (f.p.x == p.x && f.p.y == p.y) return;  // a corner met from both sides
    all.push_back({std::atan2(y - cy, x - cx), p});
  };
  // Vertical sides x = const, y within the side; horizontal sides alike.
  for (const int x : {rect.left, rect.right}) {
    // The circle's equation solved for y at the given x. A radius of 5 around 0, 0 meets x = 3
    // where d is 25 - 9 = 16, so at y -4 and 4. A negative d means that the circle does not reach
    // this side's line.
    const double d = r * r - static_cast<double>(x - cx) * (x - cx);
    if (d < 0) continue;
    for (const double y : {cy - std::sqrt(d), cy + std::sqrt(d)})
      if (y >= rect.top && y <= rect.bottom) add(x, y);
  }
  for (const int y : {rect.top, rect.bottom}) {
    const double d = r * r - static_cast<double>(y - cy) * (y - cy);
    if (d < 0) continue;
    for (const double x : {cx - std::sqrt(d), cx + std::sqrt(d)})
      if (x >= rect.left && x <= rect.right) add(x, y);
  }
  std::sort(all.begin(), all.end(), [](const found& a, const found& b) { return a.angle < b.angle; });
  // Four sides with two crossings each make 8 at most, and out must have room for that many.
  const int n = static_cast<int>(std::min<size_t>(all.size(), 8));
  for (int k = 0; k < n; ++k) out[k] = all[static_cast<size_t>(k)].p;
  if (count != nullptr) *count = n;
  return n > 0;
}

void CGWnd::DrawHints(qb::DeviceContext* dc, const zitem* list, bool continuous) {
  if (dc == nullptr) return;
  bool needmove = true;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    switch (it->type) {
      case 1: {
        const zgeomline& g = static_cast<const zlineitem*>(it)->geom;
        // A negative radius marks a straight line; anything else is an arc.
        if (g.radius < 0) {
          const qb::winpoint s = WorldToDevice(CCoord(g.startx, g.starty)).ToPoint();
          const qb::winpoint e = WorldToDevice(CCoord(g.endx, g.endy)).ToPoint();
          if (needmove) PolyMoveTo(dc, s.x, s.y);
          needmove = !continuous;
          PolyLineTo(dc, e.x, e.y);
        } else {
          drawarc(dc, g, needmove, continuous);
        }
        break;
      }
      case 4: {
        const auto* a = static_cast<const zarrowitem*>(it);
        const qb::winpoint s = WorldToDevice(CCoord(a->start)).ToPoint();
        const qb::winpoint e = WorldToDevice(CCoord(a->end)).ToPoint();
        zcoord_tag centre{};
        float radius = 0;
        // An almost straight shaft, or one for which the core finds no circle, is drawn as a plain
        // line.
        if (std::fabs(a->sweep) < 0.005f || igetarrowradcen(it, &centre, &radius) == 0) {
          PolyMoveTo(dc, s.x, s.y);
          PolyLineTo(dc, e.x, e.y);
        } else {
          // A bent shaft: the device's arc about the shaft's circle.
          FlushPolyDraw(dc);
          const qb::winpoint c = WorldToDevice(CCoord(centre)).ToPoint();
          const int R = static_cast<int>(WorldToDeviceLength(std::fabs(radius)) + 0.5f);
          // The sign of the sweep decides which end the device's arc starts from; taken the other
          // way round, it would draw the rest of the circle.
          const qb::winpoint from = a->sweep > 0 ? s : e, to = a->sweep > 0 ? e : s;
          dc->moveto(from.x, from.y);
          dc->arc(c.x - R, c.y - R, c.x + R, c.y + R, from.x, from.y, to.x, to.y);
          PolyMoveTo(dc, to.x, to.y);
        }
        needmove = true;
        break;
      }
      case 9: {
        FlushPolyDraw(dc);
        const auto* c = static_cast<const zconitem*>(it);
        const qb::dcpen saved = dc->pen();
        qb::dcpen olive;
        olive.color = qb::rgbcolor(128, 128, 0);
        dc->selectpen(olive);
        const CCoord base = WorldToDevice(CCoord(c->point));
        if (c->kind != 0) {
          const int r = static_cast<int>(WorldToDeviceLength(CCoord(c->vector).Length()));
          const qb::winpoint b = base.ToPoint();
          // The same point as start and end asks the device for the whole circle.
          dc->arc(b.x - r, b.y - r, b.x + r, b.y + r, b.x - r, b.y, b.x - r, b.y);
        } else {
          // Both the origin and the vector are converted, so the offset cancels and the angle is
          // the one on the screen, which ClipLineToRect expects.
          const CCoord o = WorldToDevice(CCoord(0, 0));
          const CCoord d = WorldToDevice(CCoord(c->vector));
          const float angle = VectorAngle(o, d);
          int x1, y1, x2, y2;
          ClipLineToRect(angle, base, wnddata_.height, wnddata_.width, &x1, &y1, &x2, &y2);
          dc->moveto(x1, y1);
          dc->lineto(x2, y2);
        }
        dc->selectpen(saved);
        needmove = true;
        break;
      }
      case 11:
        drawbezier(dc, it, needmove, continuous);
        break;
      case 3:
      case 5:
      case 6:
      case 7:
      case 8: {
        // Texts and dimensions as the core drags them: strokes, with texts
        // of outline fonts left as texts. Without a document there are none.
        if (GetZDoc() == nullptr) break;
        FlushPolyDraw(dc);
        zitem* lines = nullptr;
        zitem* next = it->next;
        // Unlinked for the call, so that this one item is expanded and not the whole rest of the
        // list; the link is restored right after.
        const_cast<zitem*>(it)->next = nullptr;
        igetdragtextlines(GetZDoc(), GetZView(), it, &lines, true);
        const_cast<zitem*>(it)->next = next;
        DrawItemsWithText(dc, lines);
        idelitemlist(&lines);
        needmove = true;
        break;
      }
      case 12:
      case 13: {
        if (GetZDoc() == nullptr) break;
        FlushPolyDraw(dc);
        zitem* lines = nullptr;
        zitem* next = it->next;
        const_cast<zitem*>(it)->next = nullptr;
        if (it->type == 12) igetdragimagelines(GetZDoc(), GetZView(), const_cast<zitem*>(it), &lines, 1);
        else igetdragfilewinlines(GetZDoc(), GetZView(), const_cast<zitem*>(it), &lines, 1);
        const_cast<zitem*>(it)->next = next;
        // The lines made by the core go through this same method, which flushes them, and are then
        // freed here.
        DrawHints(dc, lines, false);
        idelitemlist(&lines);
        needmove = true;
        break;
      }
      default:
        break;
    }
  }
  // The buffer must be empty on return, because callers change the pen next and waiting strokes
  // would get the wrong one.
  FlushPolyDraw(dc);
}

void CGWnd::DrawItemsInColor(qb::DeviceContext* dc, const zitem* list, qb::colorref color) {
  if (dc == nullptr || list == nullptr) return;
  const qb::dcpen saved = dc->pen();
  const qb::dcrop rop = dc->rop();
  qb::dcpen pen;
  pen.color = color;
  dc->selectpen(pen);
  dc->setrop(qb::dcrop::copy);
  DrawHints(dc, list, false);
  dc->selectpen(saved);
  dc->setrop(rop);
}

void CGWnd::DrawItemsMagenta(qb::DeviceContext* dc, const zitem* list) {
  DrawItemsInColor(dc, list, qb::rgbcolor(255, 0, 255));
}

void CGWnd::drawcircle6(qb::DeviceContext* dc, const CCoord& world) {
  const qb::winpoint p = WorldToDevice(world).ToPoint();
  // Six pixels whatever the zoom, as the radius is added after the conversion.
  dc->arc(p.x - 6, p.y - 6, p.x + 6, p.y + 6, p.x - 6, p.y, p.x - 6, p.y);
}

void CGWnd::DrawItemsWithEndMarks(qb::DeviceContext* dc, const zitem* list) {
  if (dc == nullptr || list == nullptr) return;
  const qb::dcpen saved = dc->pen();
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 0, 255);
  dc->selectpen(pen);
  for (const zitem* it = list; it != nullptr; it = it->next) {
    // Only lines and Beziers get end marks; other items of the list are not drawn here at all.
    if (it->type != 1 && it->type != 11) continue;
    zitem* next = it->next;
    const_cast<zitem*>(it)->next = nullptr;
    DrawHints(dc, it, false);
    const_cast<zitem*>(it)->next = next;
    drawcircle6(dc, CCoord(igetstartpt(it)));
    drawcircle6(dc, CCoord(igetendpt(it)));
  }
  dc->selectpen(saved);
}

void CGWnd::DrawMarkers(qb::DeviceContext* dc, const std::vector<CCoord>& points) {
  if (dc == nullptr || points.empty()) return;
  const qb::dcpen saved = dc->pen();
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 0, 255);
  dc->selectpen(pen);
  for (const CCoord& p : points) drawcircle6(dc, p);
  dc->selectpen(saved);
}

// ---- Beziers and texts

void CGWnd::drawbezier(qb::DeviceContext* dc, const zitem* item, bool& needmove, bool continuous) {
  const auto* b = static_cast<const zbezieritem*>(item);
  // Serves as the scale that turns the tolerance into world units. A zero entry would divide by
  // zero, so a single segment is used then.
  const float m11 = std::fabs(wnddata_.transform.m11);
  // About a seventh of a pixel off the curve at most.
  const int n = m11 > 0.0f ? icalcnsegments(0.14f / m11, item) : 1;
  const qb::winpoint p0 = WorldToDevice(CCoord(b->p[0])).ToPoint();
  if (n > 19) {
    FlushPolyDraw(dc);
    // The buffer is empty: the device's own position carries the join.
    if (needmove || dc->currentposition().x != p0.x || dc->currentposition().y != p0.y) dc->moveto(p0.x, p0.y);
    qb::dcpoint pts[3];
    // The two control points and the end point; the curve starts at the device's current position,
    // which the lines above made p0.
    for (int k = 0; k < 3; ++k) {
      const qb::winpoint p = WorldToDevice(CCoord(b->p[k + 1])).ToPoint();
      pts[k] = qb::dcpoint{p.x, p.y};
    }
    dc->polybezierto(pts, 3);
    PolyMoveTo(dc, pts[2].x, pts[2].y);
    needmove = !continuous;
    return;
  }
  std::vector<zcoord_tag> pts(static_cast<size_t>(n) + 1);
  // If no points can be computed, nothing is drawn and needmove keeps its value for the next item.
  if (iBezierPoints(item, n, pts.data()) == 0) return;
  if (needmove) PolyMoveTo(dc, p0.x, p0.y);
  needmove = !continuous;
  // Point 0 is the start, where the pen already stands.
  for (int k = 1; k <= n; ++k) {
    const qb::winpoint p = WorldToDevice(CCoord(pts[static_cast<size_t>(k)])).ToPoint();
    PolyLineTo(dc, p.x, p.y);
  }
}

qb::dcfont CGWnd::OverlayFont() {
  qb::dcfont font;
  font.height = 13;
  font.face = "MS Shell Dlg";
  return font;
}

void CGWnd::drawinvertedtext(qb::DeviceContext* dc, const zitem* text) {
  zitem* next = text->next;
  const_cast<zitem*>(text)->next = nullptr;
  zitem* copy = icopyitemlist(text, nullptr);
  const_cast<zitem*>(text)->next = next;
  if (copy == nullptr) return;
  // Puts the item into the window's plot units. This is done on a copy, so the caller's item keeps
  // its world coordinates.
  itranspitem(&wnddata_.transform, copy);
  zsize_tag box{};
  iitemextent(copy, &box);
  const float w = static_cast<float>(wnddata_.width), h = static_cast<float>(wnddata_.height);
  // Cut to the window, so that the bitmap below never grows beyond it, however far the text is
  // magnified. A text wholly outside ends with no width or height and is not drawn.
  box.xmin = std::max(box.xmin, 0.0f);
  box.ymin = std::max(box.ymin, 0.0f);
  box.xmax = std::min(box.xmax, w * kPixel);
  box.ymax = std::min(box.ymax, h * kPixel);
  const int height = wnddata_.height;
  const int left = static_cast<int>(box.xmin / kPixel);
  const int top = height - static_cast<int>(box.ymax / kPixel);
  const int bw = static_cast<int>(box.xmax / kPixel) - left;
  const int bh = static_cast<int>(box.ymax / kPixel) - static_cast<int>(box.ymin / kPixel);
  const auto* t = static_cast<const ztextitem*>(copy);
  if (bw > 0 && bh > 0 && bw < 65536 && bh < 65536) {
    const float a = t->cell.angle, size = t->cell.size;
    const float px = t->cell.anchorx, py = t->cell.anchory;
    const float cw = std::cos(a) * size, sv = std::sin(a) * size;
    // The baseline starts 0.4 of the size along the text and 0.38 across it from the anchor, both
    // turned by the angle. For a level text of size 2.9 that is 4 pixels right and 3.8 up. left
    // and top are then taken off to get a place in the bitmap.
    const int x0 = static_cast<int>((0.4f * cw + px - 0.38f * sv) / kPixel + 0.5f) - left;
    const int y0 = height - static_cast<int>((0.4f * sv + py + 0.38f * cw) / kPixel + 0.5f) - top;
    qb::desk::QtDC memory(bw, bh, qb::rgbcolor(0, 0, 0));
    qb::dcfont font = OverlayFont();
    font.height = std::max(1, static_cast<int>(size / kPixel + 0.5f));
    // The font takes its slope in tenths of a degree, so a quarter turn is 900.
    font.escapement = static_cast<int32_t>(std::lround(a * kDegrees * 10.0f));
    memory.selectfont(font);
    memory.settextcolor(0xFF80FF);
    memory.setbkmode(qb::dcbkmode::transparent);
    memory.settextalign(qb::dcalign::baseline);
    char buffer[4096];
    const int len = t->text != nullptr ? copylongtext(t->text, buffer, sizeof buffer) : 0;
    if (len > 0) memory.textout(x0, y0, buffer, len);
    // The bitmap is combined by exclusive or: its black ground leaves the window unchanged, and
    // drawing the same text again at the same place removes it.
    dc->bitblt(left, top, bw, bh, &memory, 0, 0, qb::kBlitSrcInvert);
    dc->flush();
  }
  idelitemlist(&copy);
}

void CGWnd::DrawItemsWithText(qb::DeviceContext* dc, const zitem* list) {
  if (dc == nullptr) return;
  const zitem* it = list;
  while (it != nullptr) {
    if (it->type == ITEM_TEXT) {
      FlushPolyDraw(dc);
      drawinvertedtext(dc, it);
      it = it->next;
      continue;
    }
    // The run up to the next text, drawn on its own.
    const zitem* last = it;
    while (last->next != nullptr && last->next->type != ITEM_TEXT) last = last->next;
    zitem* after = last->next;
    // Cut off before the next text, because DrawHints would run on to the end of the list; the
    // link is put back after the run.
    const_cast<zitem*>(last)->next = nullptr;
    DrawHints(dc, it, false);
    const_cast<zitem*>(last)->next = after;
    it = after;
  }
  FlushPolyDraw(dc);
}

// ---- overlay lists

void CGWnd::DrawEndMarkLists(qb::DeviceContext* dc, const zitem* list, const zitem* starts, const zitem* ends) {
  if (dc == nullptr) return;
  const qb::dcpen saved = dc->pen();
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 0, 255);
  dc->selectpen(pen);
  DrawHints(dc, list, false);
  // Each list marks one end only: items in starts get a circle at their start point, items in ends
  // at their end point.
  for (const zitem* i = starts; i != nullptr; i = i->next) drawcircle6(dc, CCoord(igetstartpt(i)));
  for (const zitem* i = ends; i != nullptr; i = i->next) drawcircle6(dc, CCoord(igetendpt(i)));
  dc->selectpen(saved);
}

void CGWnd::DrawCircleLists(qb::DeviceContext* dc, const CCircleListNode* nodes) {
  if (dc == nullptr) return;
  const qb::dcpen saved = dc->pen();
  const qb::dcrop rop = dc->rop();
  // Two pixels in world units, so the circles keep their size on the screen at any zoom. The sign
  // of a mirrored transform is dropped.
  const float radius = std::fabs(DeviceToWorldLength(2.0));
  for (const CCircleListNode* n = nodes; n != nullptr; n = n->next) {
    qb::dcpen pen;
    pen.color = n->color;
    dc->selectpen(pen);
    dc->setrop(qb::dcrop::copy);
    zitem* circles = nullptr;
    iCircleItems(radius, n->items, &circles);
    DrawHints(dc, circles, false);
    idelitemlist(&circles);
  }
  dc->selectpen(saved);
  dc->setrop(rop);
}

void CGWnd::DrawPenLists(qb::DeviceContext* dc, const CPenListNode* nodes) {
  if (dc == nullptr) return;
  const qb::dcpen saved = dc->pen();
  const qb::dcrop rop = dc->rop();
  for (const CPenListNode* n = nodes; n != nullptr; n = n->next) {
    if (n->items == nullptr) continue;
    // A pen that cannot be made ends the lists.
    if (n->width < 0 || n->width > 10000) break;
    qb::dcpen pen;
    pen.color = n->color;
    pen.width = n->width;
    if (n->width > 1) pen.style = qb::kPenSolid | qb::kPenGeometric;
    dc->selectpen(pen);
    dc->setrop(qb::dcrop::copy);
    DrawHints(dc, n->items, false);
  }
  dc->selectpen(saved);
  dc->setrop(rop);
}

void CGWnd::DrawPointSets(qb::DeviceContext* dc, const CPointSetNode* nodes) {
  if (dc == nullptr) return;
  const qb::dcpen saved = dc->pen();
  for (const CPointSetNode* n = nodes; n != nullptr; n = n->next) {
    qb::dcpen pen;
    pen.color = n->color;
    dc->selectpen(pen);
    // A set without points is passed over, whatever its count says.
    for (int k = 0; k < n->count && n->points != nullptr; ++k) drawcircle6(dc, n->points[k]);
  }
  dc->selectpen(saved);
}

void CGWnd::DrawTexts(qb::DeviceContext* dc, const std::vector<CTextEntry>& texts) {
  if (dc == nullptr || texts.empty()) return;
  const qb::colorref color = dc->textcolor();
  const qb::dcbkmode mode = dc->bkmode();
  const qb::dcrop rop = dc->rop();
  const qb::dcfont font = dc->font();
  dc->setrop(qb::dcrop::mergepen);
  dc->setbkmode(qb::dcbkmode::transparent);
  dc->selectfont(OverlayFont());
  for (const CTextEntry& t : texts) {
    const qb::winpoint p = WorldToDevice(CCoord(t.x, t.y)).ToPoint();
    dc->settextcolor(t.color);
    // The length is passed along, so the text needs no closing zero.
    dc->textout(p.x, p.y, t.text.data(), static_cast<int>(t.text.size()));
  }
  dc->settextcolor(color);
  dc->setbkmode(mode);
  dc->setrop(rop);
  dc->selectfont(font);
}

void CGWnd::DrawFillList(qb::DeviceContext* dc, const zitem* list, qb::colorref colour) {
  if (dc == nullptr || list == nullptr) return;
  // The first item decides for the whole list: if it is a line or a Bezier, the list is drawn as
  // coloured strokes, otherwise its outlines are filled.
  if (list->type == ITEM_LINE || list->type == ITEM_BEZIER) {
    DrawItemsInColor(dc, list, colour);
    return;
  }
  const qb::dcbrush brush = dc->brush();
  const qb::dcfillmode fillmode = dc->fillmode();
  qb::dcbrush fill;
  fill.color = list->type == ITEM_SECTION ? fill_ : colour;
  dc->selectbrush(fill);
  dc->setfillmode(qb::dcfillmode::winding);
  // Works on a copy, since the runs are cut out by changing links.
  zitem* copy = icopyitemlist(list, nullptr);
  // Until endpath the strokes are collected as an outline instead of being painted; fillpath then
  // fills it with the brush chosen above.
  dc->beginpath();
  bool drawn = false;
  zitem* it = copy;
  while (it != nullptr) {
    if (it->type == ITEM_SECTION) {
      // A section item of code 10 opens the next outline.
      if (static_cast<const zitemhdr*>(it)->typecode == 10 && drawn) {
        dc->endpath();
        dc->fillpath();
        dc->beginpath();
        drawn = false;
      }
      // Section items of other codes only separate runs: what follows them joins the same path and
      // is filled together with it.
      it = it->next;
      continue;
    }
    if (it->type == 0) {
      it = it->next;
      continue;
    }
    zitem* last = it;
    while (last->next != nullptr && last->next->type != ITEM_SECTION && last->next->type != 0) last = last->next;
    zitem* after = last->next;
    last->next = nullptr;
    // Drawn as continuous, so that neighbouring items make one outline; a move between them would
    // split it into open pieces.
    DrawHints(dc, it, true);
    last->next = after;
    drawn = true;
    it = after;
  }
  // Closes the last outline, which no later section item does.
  dc->endpath();
  dc->fillpath();
  idelitemlist(&copy);
  dc->selectbrush(brush);
  dc->setfillmode(fillmode);
}

void CGWnd::DrawFillList(qb::DeviceContext* dc) {
  if (CCadView* view = GetCadView()) DrawFillList(dc, view->GetItemList(13, 0), view->GetPreviewColour());
}
