/*
 * Implements the interactive tools of a design view: the shared drag tool, rectangle zoom, pan and
 * zoom, the close-up maker and the select tools with their controls. Mouse events become a world
 * point, are snapped or aligned, and end in a call to the core. Bands are drawn by exclusive-or,
 * so the state they were drawn from must last until they are erased. The drag tool's drawn_ flag
 * and band mask carry that state between events. Gestures that capture the mouse check on later
 * events whether the view still holds it. A factory at the end makes tools by id.
 */
#include "app/viewtools.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/cadview.h"
#include "app/closeups.h"
#include "app/companions.h"
#include "app/gwnd.h"
#include "app/plothint.h"
#include "app/prompts.h"
#include "app/viewselection.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/selitems.h"
#include "core/func/exprhelpers.h"
#include "iface/cmdlogs.h"
#include "iface/designpreviews.h"
#include "iface/fold3d.h"
#include "iface/plothelpers.h"
#include "iface/plothints.h"
#include "iface/draftaids.h"
#include "iface/display3d.h"
#include "iface/select3d.h"
#include "iface/state3d.h"
#include "iface/geometry.h"
#include "iface/items.h"
#include "iface/expressions.h"
#include "iface/selectionqueries.h"
#include "platform/base/resources.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/cursors.h"
#include "platform/qt/messages.h"
#include "platform/qt/window.h"
#include "platform/qt/qtdc.h"
#include "platform/base/codepage.h"
#include "app/mainframe.h"
#include "app/kmapp.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "platform/qt/commondialogs.h"
#include "ui/common/util/formatting.h"
#include "ui/common/util/planegeom.h"
#include "ui/props/guipropsheet.h"

namespace {

std::string res(uint32_t id) { return std::string(qb::res::string(id)); }

// The core hands the automatic alignment lines it drops back to us; the
// view repaints what they covered.
void deleteautoalignments(CCadView* view) {
  zitem* lines = iDeleteAutoHorizVert(view->GetZView());
  if (lines == nullptr) return;
  idelitemlist(&lines);
  view->Invalidate(false);
}

void usage(const char* action, int x, int y) { Usage::Recorder::Instance().AddActionToCurrentItem(action, x, y); }

// The window a tool draws in: the view itself unless a close-up was given.
CGWnd* windowof(CCadView* view, CGWnd* fallback) { return view != nullptr ? static_cast<CGWnd*>(view) : fallback; }

qb::desk::Window* deskwindow(CGWnd* w) { return w != nullptr ? w->GetWindow() : nullptr; }

// A null view answers false even when the tool has no view either, so the cursor handlers leave
// such requests to others.
bool ownwindow(CTool* tool, CCadView* view) { return view != nullptr && view == tool->GetCadView(); }

// A null window gives a default CCoord, so callers may pass on a window they have not tested.
CCoord worldof(CGWnd* w, int x, int y) {
  return w != nullptr ? w->DeviceToWorld(CCoord(static_cast<float>(x), static_cast<float>(y))) : CCoord();
}

// Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
// Drawing and erasing go through the same rounding, so a band lands twice on the same pixels.
qb::dcpoint px(CCoord c) { return qb::dcpoint{static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y))}; }

constexpr double kDegreeToRadian = 0.01745329;

bool shiftdown() { return (qb::desk::getkeystate(qb::kKeyShift) & 0x8000) != 0; }

// The gestures use this to learn whether they are still alive: another window may have taken the
// capture since the press, and the release then never reaches the tool.
bool holdscapture(CCadView* view) {
  CKMView* v = view != nullptr ? view->GetView() : nullptr;
  return v != nullptr && qb::desk::getcapture() == v->handle();
}

void capture(CCadView* view) {
  if (CKMView* v = view != nullptr ? view->GetView() : nullptr) v->setcapture();
}

// Gives the capture back just when the view holds it, so ending a gesture late does not take it
// from a window that got it meanwhile.
void release(CCadView* view) {
  if (holdscapture(view)) qb::desk::releasecapture();
}

// Close-ups are windows of their own, so invalidating the view does not reach them. Entries that
// are null or whose window is gone are passed over.
void invalidateall(CCadView* view) {
  CKMView* v = view != nullptr ? view->GetView() : nullptr;
  if (v == nullptr) return;
  v->invalidate(true);
  for (CZoomWnd* w : v->GetCloseUps())
    if (w != nullptr && w->exists()) w->invalidate(true);
}

// No view counts as flat, so callers then take the branch that works without the core's 3D calls.
bool in3d(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  return k != nullptr && k->Is3DView();
}

// updatewindow paints before this returns, so the screen already shows the core's new state when
// the next mouse event is handled.
void redrawnow(CGWnd* w) {
  qb::desk::Window* d = w != nullptr ? w->GetWindow() : nullptr;
  if (d == nullptr) return;
  d->invalidate(true);
  d->updatewindow();
}

void focusview(CCadView* view) {
  if (CKMView* k = view != nullptr ? view->GetView() : nullptr) k->setfocus();
}

// The core's rectangle of a 3D view taken off, its window redrawn.
void resetrectangledrag(CCadView* view, CGWnd* w) {
  // The third argument of iSetRectangleDrag switches the rectangle: 0 here takes it off, 1 in
  // corerectangle puts it up. The change becomes visible with the redraw that follows.
  if (view == nullptr) return;
  iSetRectangleDrag(view->GetZDoc(), nullptr, 0, 0, 0, 0, 0);
  clearmsg();
  redrawnow(w);
}

// The rectangle of two pixel corners: drawn by the core in a 3D view
// unless it shows the flat design (background mode 2); false then.
bool corerectangle(CCadView* view, CGWnd* w, CCoord a, CCoord b) {
  // A false answer tells the caller to draw the band itself. After true the caller sets the tool's
  // drawn_, which is how CDragTool::DrawAll learns that the picture itself was drawn on.
  if (!in3d(view) || iGetBackGrdMode(view->GetZDoc()) == 2) return false;
  iSetRectangleDrag(view->GetZDoc(), nullptr, 1, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                    static_cast<int>(b.y));
  clearmsg();
  redrawnow(w);
  return true;
}

// A press of a 3D view's gesture taken from one of its windows to another:
// the core's rectangle leaves the old window, the press pixel becomes the
// same screen point in the new one and the press point its world point there.
void carrypress3d(CCadView* view, CGWnd* from, CGWnd* to, int* x, int* y, CCoord* world) {
  // The old window is redrawn first, while it is still known. If either window has no desk window
  // the pixel stays as it was, but the world point is still worked out in the new one.
  resetrectangledrag(view, from);
  qb::desk::Window* a = deskwindow(from);
  qb::desk::Window* b = deskwindow(to);
  if (a != nullptr && b != nullptr) {
    const qb::winpoint p = b->screentoclient(a->clienttoscreen(qb::winpoint{*x, *y}));
    *x = p.x, *y = p.y;
  }
  *world = worldof(to, *x, *y);
}

}  // namespace

// Focus goes to the frame around the view where there is one, and to the view itself otherwise.
void focusviewframe(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr) return;
  if (qb::desk::FrameWindow* frame = k->parentframe()) frame->setfocus();
  else k->setfocus();
}

// ---------------------------------------------------------------- kinds and bands

void BuildKindFilter(uint8_t* kinds, int linefilter) {
  // The array must hold kKindFlags bytes. It is zeroed first, so the cases need to set just the
  // kinds they let through: filter 1 leaves kind 3 alone, filter 0 is its complement, and an
  // unknown filter selects nothing.
  if (kinds == nullptr) return;
  std::memset(kinds, 0, kKindFlags);
  switch (linefilter) {
    case 0:
      for (int k = 0; k < kKindFlags; ++k) kinds[k] = k != 3 ? 1 : 0;
      break;
    case 1: kinds[3] = 1; break;
    case 2: std::memset(kinds, 1, kKindFlags); break;
    case 3: kinds[4] = kinds[11] = 1; break;
    case 4: kinds[5] = 1; break;
    case 5: kinds[7] = kinds[8] = kinds[9] = kinds[10] = 1; break;
    default: break;
  }
}

// Sets the device context up for a band drawn by exclusive-or: the same figure drawn a second time
// with the same pen restores the picture. Callers pair it with RestoreBlackPen. With store set,
// the style and dashes used are written back to the application's pen settings.
void SelectRubberBandPen(qb::DeviceContext* dc, int style, qb::colorref colour, bool store) {
  if (dc == nullptr) return;
  // The user style is drawn dotted.
  if (style == 7) style = 2;
  qb::dcpen pen;
  const bool dotted = style == 2;
  pen.style = dotted ? qb::kPenDot : (style == 1 ? qb::kPenDash : qb::kPenSolid);
  pen.width = 1;
  pen.color = colour;
  // The application's band pen: its width always, its dashes only for
  // the style it was set up for.
  CKMApp* app = GetKMApp();
  pensettings* record = app != nullptr ? app->GetPenSettings() : nullptr;
  // The record's words are read as follows: 0 is the style the dashes belong to, 1 the width, 2
  // the dash count and 3 to 6 the dashes. A width of 0 or less keeps the one pixel set above.
  if (record != nullptr) {
    if (record->whole(1) > 0) pen.width = record->whole(1);
    if (record->whole(0) == style) {
      // The count comes from settings, so it is held to the four dash words the record has. Dashes
      // of 0 or less are dropped, and if none is left the pen keeps its plain style.
      const int count = std::clamp(record->whole(2), 0, 4);
      for (int i = 0; i < count; ++i)
        if (record->whole(3 + i) > 0) pen.dashes.push_back(static_cast<uint32_t>(record->whole(3 + i)));
      if (!pen.dashes.empty()) pen.style = qb::kPenUserDash;
    }
  }
  dc->selectpen(pen);
  dc->setrop(qb::dcrop::exclusiveor);
  // The gaps of a dotted band are black, which the exclusive-or leaves alone.
  if (dotted) dc->setbkcolor(0);
  // The style stored is the one after 7 was turned into 2. Unused dash words are zeroed, so that a
  // shorter pattern does not leave the end of a longer one behind.
  if (store && record != nullptr) {
    record->setwhole(0, style);
    record->setwhole(2, static_cast<int32_t>(pen.dashes.size()));
    for (size_t i = 0; i < 4; ++i)
      record->setwhole(3 + i, i < pen.dashes.size() ? static_cast<int32_t>(pen.dashes[i]) : 0);
  }
}

// Puts back a default pen and copy mode, not whatever was selected before. Code that needs its own
// pen after a band has to select it again.
void RestoreBlackPen(qb::DeviceContext* dc) {
  if (dc == nullptr) return;
  dc->selectpen(qb::dcpen{});
  dc->setrop(qb::dcrop::copy);
}

void DrawBandLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const qb::dcpoint p[2] = {px(a), px(b)};
  dc->polyline(p, 2);
  RestoreBlackPen(dc);
}

void DrawRectangle(qb::DeviceContext* dc, CCoord a, CCoord b, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  // The first corner is repeated to close the outline. The corners may come in any order, since
  // the other two are made from their coordinates.
  const qb::dcpoint p0 = px(a), p1 = px(b);
  const qb::dcpoint p[5] = {p0, {p0.x, p1.y}, p1, {p1.x, p0.y}, p0};
  dc->polyline(p, 5);
  RestoreBlackPen(dc);
}

void DrawQuadrilateral(qb::DeviceContext* dc, const CCoord* corners, int style) {
  if (dc == nullptr || corners == nullptr) return;
  SelectRubberBandPen(dc, style);
  // Four points make three sides: the path runs from corner 1 over 2 and 3 to 0, and the side
  // between corners 0 and 1 is not drawn.
  const qb::dcpoint p[4] = {px(corners[1]), px(corners[2]), px(corners[3]), px(corners[0])};
  dc->polyline(p, 4);
  RestoreBlackPen(dc);
}

// Angles are in degrees and run counterclockwise on the screen, where y grows downwards; hence the
// minus before the sine. Around (200, 200) with radius 100 and a start of 90 degrees the arc
// begins at (200, 100).
void DrawAngleArc(qb::DeviceContext* dc, float x, float y, float radius, float startdegrees, float sweepdegrees,
                  int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const int r = static_cast<int>(radius);
  const double s = startdegrees * kDegreeToRadian;
  const int32_t cx = static_cast<int32_t>(std::lround(x)), cy = static_cast<int32_t>(std::lround(y));
  // The arc alone: its start is where the current position goes first.
  dc->moveto(cx + static_cast<int32_t>(std::lround(r * std::cos(s))), cy - static_cast<int32_t>(std::lround(r * std::sin(s))));
  dc->anglearc(cx, cy, r, startdegrees, sweepdegrees);
  RestoreBlackPen(dc);
}

void DrawCircle(qb::DeviceContext* dc, CCoord centre, float radius, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const qb::dcpoint c = px(centre);
  const int32_t r = static_cast<int32_t>(std::lround(radius));
  // Start and end are the same point, which makes the arc run the whole way round. An arc has no
  // interior, so unlike DrawEllipse this needs no hollow brush.
  dc->arc(c.x - r, c.y - r, c.x + r, c.y + r, c.x + r, c.y, c.x + r, c.y);
  RestoreBlackPen(dc);
}

void DrawArcOffset(qb::DeviceContext* dc, CCoord centre, CCoord start, CCoord end, float radius, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const qb::dcpoint c = px(centre), a = px(start), b = px(end);
  const int32_t r = static_cast<int32_t>(std::lround(radius));
  dc->arc(c.x - r, c.y - r, c.x + r, c.y + r, a.x, a.y, b.x, b.y);
  RestoreBlackPen(dc);
}

void DrawBezier(qb::DeviceContext* dc, CCoord start, CCoord end, CCoord control1, CCoord control2, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const qb::dcpoint p[4] = {px(start), px(control1), px(control2), px(end)};
  dc->polybezier(p, 4);
  RestoreBlackPen(dc);
}

void DrawEllipse(qb::DeviceContext* dc, CCoord corner1, CCoord corner2, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  // A filled ellipse would invert everything inside it, so a hollow brush is used. The old brush
  // is put back by hand because RestoreBlackPen sets just the pen and the drawing mode.
  const qb::dcbrush saved = dc->brush();
  qb::dcbrush hollow;
  hollow.kind = qb::dcbrushkind::hollow;
  dc->selectbrush(hollow);
  const qb::dcpoint a = px(corner1), b = px(corner2);
  dc->ellipse(a.x, a.y, b.x, b.y);
  dc->selectbrush(saved);
  RestoreBlackPen(dc);
}

void DrawArcBox(qb::DeviceContext* dc, CCoord corner1, CCoord corner2, CCoord start, CCoord end, int style) {
  if (dc == nullptr) return;
  SelectRubberBandPen(dc, style);
  const qb::dcpoint a = px(corner1), b = px(corner2), s = px(start), e = px(end);
  dc->arc(a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y);
  RestoreBlackPen(dc);
}

void DrawShortenedLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style) {
  // Coincident ends return before the division by their distance. Otherwise the band stops ten
  // pixels short of b. From (0, 0) to (300, 1) the vertical part is about 0.0033, below 0.005, so
  // the line is treated as level and ends at (290, 1).
  const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
  if (d <= 0.0) return;
  double ux = dx / d, uy = dy / d;
  // Nearly level or plumb bands end exactly on the axis, not a pixel off.
  if (std::fabs(uy) < 0.005) ux = ux < 0 ? -1.0 : 1.0, uy = 0.0;
  else if (std::fabs(ux) < 0.005) uy = uy < 0 ? -1.0 : 1.0, ux = 0.0;
  DrawBandLine(dc, a, CCoord(static_cast<float>(b.x - 10 * ux), static_cast<float>(b.y - 10 * uy)), style);
}

// Bands a line, an arc or a Bezier from its world geometry, converted with the window given. The
// result depends on the window's transform, so an erase by redrawing needs the same transform as
// the draw.
void DrawItemOutline(qb::DeviceContext* dc, CGWnd* window, const zitem* item, int style) {
  if (dc == nullptr || window == nullptr || item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    const CCoord s = window->WorldToDevice(CCoord(g.startx, g.starty));
    const CCoord e = window->WorldToDevice(CCoord(g.endx, g.endy));
    // A line item holds arcs as well: it is straight when its radius is not positive or its sweep
    // is practically zero. A negative sweep swaps the ends below, so that the arc call gets them
    // in its one fixed direction.
    if (g.radius <= 0.0f || std::fabs(g.sweep) < 0.00001f) {
      DrawBandLine(dc, s, e, style);
      return;
    }
    const CCoord c = window->WorldToDevice(CCoord(g.centrex, g.centrey));
    const float r = window->WorldToDeviceLength(g.radius);
    if (g.sweep < 0.0f) DrawArcOffset(dc, c, e, s, r, style);
    else DrawArcOffset(dc, c, s, e, r, style);
    return;
  }
  // Only a Bezier carries control points; the other kinds have no
  // outline of their own to band.
  if (item->type != ITEM_BEZIER) return;
  const zcoord_tag* p = static_cast<const zbezieritem*>(item)->p;
  auto at = [&](int i) { return window->WorldToDevice(CCoord(p[i].x, p[i].y)); };
  DrawBezier(dc, at(0), at(3), at(1), at(2), style);
}

void DrawItemList(qb::DeviceContext* dc, CGWnd* window, const zitem* first, int style) {
  for (const zitem* i = first; i != nullptr; i = i->next) DrawItemOutline(dc, window, i, style);
}

// Copies a part of the picture into a bitmap of its own, whose origin is the part's corner. The
// caller must give RestoreBackground the same position and size. An empty size gives null, which
// RestoreBackground accepts and ignores.
std::unique_ptr<qb::DeviceContext> SaveBackground(qb::DeviceContext* dc, int x, int y, int cx, int cy) {
  if (dc == nullptr || cx <= 0 || cy <= 0) return nullptr;
  auto saved = std::make_unique<qb::desk::QtDC>(cx, cy);
  saved->bitblt(0, 0, cx, cy, dc, x, y, qb::kBlitSrcCopy);
  return saved;
}

// Takes the saved bitmap over, so it is freed on return and serves for one restore.
void RestoreBackground(qb::DeviceContext* dc, std::unique_ptr<qb::DeviceContext> saved, int x, int y, int cx,
                       int cy) {
  if (dc == nullptr || saved == nullptr) return;
  dc->bitblt(x, y, cx, cy, saved.get(), 0, 0, qb::kBlitSrcCopy);
}

// Draws with the pen already selected; callers choose it with SelectRubberBandPen first. Size is
// the half width in pixels around the point.
void DrawSnapMark(qb::DeviceContext* dc, CCoord point, int size, bool filled) {
  if (dc == nullptr) return;
  const qb::dcpoint c = px(point);
  const int n = size;
  if (filled) {
    for (int i = 0; i <= 2 * n; ++i) {
      // Size 2 gives five rows, each from x - 2 to x + 3. The extra pixel on the right makes up
      // for the end pixel, which GDI lines leave out, so the mark is five pixels square.
      const qb::dcpoint row[2] = {{c.x - n, c.y - n + i}, {c.x + n + 1, c.y - n + i}};
      dc->polyline(row, 2);
    }
    return;
  }
  // Two nested squares make an outline two pixels thick: size 4 draws half widths 4 and 3. A half
  // width of 0 is skipped, as it would be a single point.
  for (int h : {n, n - 1}) {
    if (h <= 0) continue;
    const qb::dcpoint sq[5] = {{c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h},
                               {c.x - h, c.y - h}};
    dc->polyline(sq, 5);
  }
}

namespace {

// A stroke across the direction given by angle, in radians, seven pixels to either side of p.
// Angle 0 gives a vertical stroke from y - 7 to y + 7.
void tick(qb::DeviceContext* dc, CCoord p, float angle) {
  const double s = std::sin(angle), c = std::cos(angle);
  DrawBandLine(dc, CCoord(static_cast<float>(p.x + 7 * s), static_cast<float>(p.y - 7 * c)),
               CCoord(static_cast<float>(p.x - 7 * s), static_cast<float>(p.y + 7 * c)));
}

void label(qb::DeviceContext* dc, CCoord point, const std::string& text, qb::colorref colour, bool above) {
  if (dc == nullptr || text.empty()) return;
  int32_t w = 0, h = 0;
  // A one pixel bitmap is enough to measure with; the real one can then be made to fit. An empty
  // or unmeasurable text draws nothing.
  qb::desk::QtDC measure(1, 1);
  if (!measure.textextentutf8(text, &w, &h) || w <= 0 || h <= 0) return;
  // The text drawn on black into a bitmap of its own, inverted onto the
  // picture: the same call at the same place takes it away again.
  qb::desk::QtDC text_(w, h, 0);
  text_.setbkmode(qb::dcbkmode::transparent);
  text_.settextcolor(colour);
  text_.textoututf8(0, 0, text);
  const qb::dcpoint p = px(point);
  // Above, the text's lower edge sits on the point; below, it starts two pixels under it. With a
  // height of 12 and a point at y 100 the tops are 88 and 102.
  dc->bitblt(p.x, above ? p.y - h : p.y + 2, w, h, &text_, 0, 0, qb::kBlitSrcInvert);
}

}  // namespace

void DrawOverMark(qb::DeviceContext* dc, CCoord point, float angle, float length) {
  // The mark stands length pixels from the point along angle, and DrawUnderMark's the same
  // distance the opposite way, so one point and angle serve for the pair.
  tick(dc, CCoord(point.x + length * std::cos(angle), point.y + length * std::sin(angle)), angle);
}

void DrawUnderMark(qb::DeviceContext* dc, CCoord point, float angle, float length) {
  tick(dc, CCoord(point.x - length * std::cos(angle), point.y - length * std::sin(angle)), angle);
}

void DrawHorizontalGuide(qb::DeviceContext* dc, CCoord point, int width) {
  // Runs across the whole window from pixel 0 to the width given, in dotted style 2.
  DrawBandLine(dc, CCoord(0.0f, point.y), CCoord(static_cast<float>(width), point.y), 2);
}

void DrawVerticalGuide(qb::DeviceContext* dc, CCoord point, int height) {
  DrawBandLine(dc, CCoord(point.x, 0.0f), CCoord(point.x, static_cast<float>(height)), 2);
}

void DrawLabelAbove(qb::DeviceContext* dc, CCoord point, const std::string& text, qb::colorref colour) {
  label(dc, point, text, colour, true);
}

void DrawLabelBelow(qb::DeviceContext* dc, CCoord point, const std::string& text, qb::colorref colour) {
  label(dc, point, text, colour, false);
}

// The guides' ends are pixels already. The pen is chosen anew for each guide because dotted and
// solid ones may be mixed. Erasing by redrawing needs the same list, which is why CDragTool keeps
// its own in guides_.
void DrawAlignmentGuides(qb::DeviceContext* dc, const std::vector<AlignmentGuide>& guides) {
  if (dc == nullptr) return;
  for (const AlignmentGuide& g : guides) {
    SelectRubberBandPen(dc, g.dotted ? 2 : 0, kGuideColour);
    const qb::dcpoint p[2] = {px(g.from), px(g.to)};
    dc->polyline(p, 2);
    RestoreBlackPen(dc);
  }
}

// ---------------------------------------------------------------- CDragTool

bool CDragTool::Start(CCadView* view) {
  // The view is attached first because Initialize and the calls after it reach it through
  // GetCadView. If Initialize fails the tool has no window and was not restarted, and the caller
  // gets false.
  Attach(view);
  pickmode_ = GetInitialPickMode();
  if (!Initialize()) return false;
  SetWindow(view);
  Restart();
  return true;
}

// The band must go first: without a mask it is erased by drawing it again from the marks and hover
// state that the lines below clear. What this tool left in the view and in the core is then
// removed.
void CDragTool::Stop() {
  EraseRubberBand();
  // The previews this tool left in the view go with it.
  if (CCadView* view = GetCadView())
    for (int kind : {12, 0, 5, 8}) view->FreeItemList(kind);
  ClearViewSnapText();
  ClearPickRecord();
  ClearHoverRecord();
  // The extensions stay for whoever runs the next command.
  extenditems_.clear();
  markshown_ = false;
  marks_.clear();
  ClearSnapLine();
  CCadView* view = GetCadView();
  // The core's automatic alignment lines go with the tool that made them.
  if (view != nullptr && view->GetZView() != nullptr) {
    zitem* lines = iDeleteAutoHorizVert(view->GetZView());
    idelitemlist(&lines);
    clearmsg();
  }
}

void CDragTool::Restart() {
  CTool::Restart();
  ShowStatusPrompt();
  ClearViewSnapText();
  ResetViewWord();
  // The use of the previous tool is filed before this one's starts.
  Usage::Recorder& recorder = Usage::Recorder::Instance();
  // An empty feature id means that no tool was being recorded yet, so there is nothing to file.
  if (!recorder.CurrentItem().GetFeatureId().empty()) recorder.AddRecord();
  recorder.CurrentItem().SetFeatureId(GetToolFeatureName(GetId()));
}

// Tells the core to drop its 3D snap line but does not repaint. The line stays on the screen until
// the next redraw, which OnMouseMove sees to by remembering that there was one. Without a line
// this does nothing.
void CDragTool::ClearSnapLine() {
  if (!snapline_) return;
  snapline_ = false;
  CCadView* view = GetCadView();
  if (CKMView* k = view != nullptr ? view->GetView() : nullptr) {
    iclear3dSnapLine(k->GetZDoc(), k->GetZView());
    clearmsg();
  }
}

// Going under another tool takes the band and snap marks away while the window is still known.
// Coming back, Clear forgets the window and the drawn state, so the next mouse move sets the
// window anew and erases nothing stale.
void CDragTool::Suspend(bool on) {
  CTool::Suspend(on);
  if (on) {
    EraseRubberBand();
    ClearViewSnapText();
    ClearSnapLine();
  } else {
    Clear();
  }
  CCadView* view = GetCadView();
  if (view == nullptr || !view->IsInputBlocked()) ShowPrompts(!on);
}

void CDragTool::SetWindow(CGWnd* window) { window_ = window; }

// Toggles the band. With drawn_ false it is rendered into a black mask of the window's size and
// inverted onto the picture; with drawn_ true the same mask is inverted again, which takes it off.
// Callers own the flag: they set it after drawing and clear it after erasing.
void CDragTool::DrawAll() {
  qb::desk::Window* w = deskwindow(window_);
  if (w == nullptr || !w->exists()) {
    bandmask_.reset();
    return;
  }
  qb::desk::ClientDC dc(*w);
  // A kept mask matters here because hover point, marks or transform may have changed since the
  // draw, and drawing afresh would then leave remains. Without a mask the band is drawn again
  // directly.
  if (drawn_) {
    // The erase: what was drawn goes, not what the tool would draw now.
    if (bandmask_ != nullptr) ApplyBandMask(&dc.dc());
    else DrawAllOn(&dc.dc());
    bandmask_.reset();
    return;
  }
  const QImage picture = dc->image();
  auto mask = std::make_shared<qb::desk::QtDC>(picture.width(), picture.height(), 0);
  // DrawAllOn runs with drawn_ false, so finding it true afterwards means a tool's DrawRubberBand
  // set it to report a rectangle made by the core.
  DrawAllOn(mask.get());
  if (drawn_) {
    // The core drew on the picture itself (it takes that off when the band
    // is drawn again): this band is erased by drawing it again.
    drawn_ = false;
    // The box covers the whole picture because it is not searched in this case. The mask is used
    // once for what the tool drew besides the core's rectangle and then dropped, so the next erase
    // goes through DrawAllOn.
    bandbox_[0] = bandbox_[1] = 0, bandbox_[2] = picture.width(), bandbox_[3] = picture.height();
    bandmask_ = mask;
    ApplyBandMask(&dc.dc());
    bandmask_.reset();
    return;
  }
  // Only the part that holds the band is carried to the picture and back.
  const QImage image = mask->image();
  // The limits start inside out, so that the first coloured pixel sets all four. Right and bottom
  // lie one past the last pixel: a single one at (5, 7) gives the box 5, 7, 6, 8.
  int32_t left = image.width(), top = image.height(), right = 0, bottom = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The top byte is alpha and is left out of the test. Black means that nothing was drawn
      // there, since inverting with black changes nothing.
      if ((row[x] & 0xFFFFFFu) == 0) continue;
      left = std::min(left, static_cast<int32_t>(x));
      right = std::max(right, static_cast<int32_t>(x) + 1);
      top = std::min(top, static_cast<int32_t>(y));
      bottom = std::max(bottom, static_cast<int32_t>(y) + 1);
    }
  }
  // A band that left no pixel gets an empty box, which ApplyBandMask passes over.
  if (right <= left || bottom <= top) left = top = right = bottom = 0;
  bandbox_[0] = left, bandbox_[1] = top, bandbox_[2] = right, bandbox_[3] = bottom;
  bandmask_ = mask;
  ApplyBandMask(&dc.dc());
}

// Inverts the boxed part of the mask onto the same place of dc. Calling it twice restores the
// picture, provided that the mask and the box were not changed in between.
void CDragTool::ApplyBandMask(qb::DeviceContext* dc) const {
  if (bandmask_ == nullptr || dc == nullptr || bandbox_[2] <= bandbox_[0] || bandbox_[3] <= bandbox_[1]) return;
  dc->bitblt(bandbox_[0], bandbox_[1], bandbox_[2] - bandbox_[0], bandbox_[3] - bandbox_[1], bandmask_.get(),
             bandbox_[0], bandbox_[1], qb::kBlitSrcInvert);
}

// Draws hover mark, pick marks, line ends, band and guides in turn. It needs window_ to be set, as
// the points are kept in world coordinates. While the tool waits for its start point the band is
// left out but the guides are still drawn.
void CDragTool::DrawAllOn(qb::DeviceContext* dc) {
  BeginDrawing(dc);
  if (markshown_) {
    SelectRubberBandPen(dc);
    DrawSnapMark(dc, window_->WorldToDevice(hover_), 4, false);
    RestoreBlackPen(dc);
  }
  for (const mark& m : marks_) {
    SelectRubberBandPen(dc, 0, m.colour);
    DrawSnapMark(dc, window_->WorldToDevice(m.point), 2, true);
    RestoreBlackPen(dc);
  }
  if (hoverlineends_) DrawLineEndsHook(dc, window_->WorldToDevice(hoverstart_), window_->WorldToDevice(hoverend_));
  if (HasRubberBand()) {
    if (!waitstart_) DrawRubberBand(dc);
    // Guides are looked up just when drawing. An erase uses the stored list, because the cursor or
    // the items may have moved on since and other guides would not cancel the old ones.
    if (!drawn_) {
      // The aligned cursor, or the snap point while its mark shows.
      CCadView* view = GetCadView();
      guides_ = FindAlignmentGuides(view != nullptr ? view->GetZView() : nullptr, window_,
                                    markshown_ ? snappoint_ : world_, alignflags_, alignused_);
    }
    DrawAlignmentGuides(dc, guides_);
  }
  RestoreBlackPen(dc);
}

// A repaint wipes the band off while drawn_ still says it is there. It is put back with the same
// mask, so that the next erase really removes it instead of drawing it. Windows other than the
// tool's own are ignored.
void CDragTool::OnPaint(CGWnd* window, qb::DeviceContext* dc) {
  if (window == nullptr || window != window_ || dc == nullptr) return;
  // The snap circle stays on the picture until its erase.
  if (circleshown_ && circlewindow_ == window) {
    SelectRubberBandPen(dc);
    DrawCircle(dc, circleat_, 7.0f);
    RestoreBlackPen(dc);
  }
  if (!drawn_) return;
  if (bandmask_ != nullptr) ApplyBandMask(dc);
  else DrawAllOn(dc);
}

void CDragTool::OnViewClosing(CGWnd* window) {
  // Its window is gone: nothing of it is to be erased.
  if (window != nullptr && window == window_) Clear();
}

// Forgets the band without touching the screen, for a window that is closing or whose picture can
// no longer be relied on. Use EraseRubberBand where the band has to be removed.
void CDragTool::Clear() {
  drawn_ = false;
  window_ = nullptr;
}

void CDragTool::EraseRubberBand() {
  if (!drawn_) return;
  // A folded view's snap line is the core's to take away.
  if (in3d(GetCadView())) ClearSnapLine();
  // DrawAll must still see drawn_ as true to know that this is an erase, so the flag is cleared
  // after it.
  DrawAll();
  drawn_ = false;
}

void CDragTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  // Waiting for a start point takes precedence over the rest. Blocked input shows an empty prompt,
  // and otherwise the application's own text is shown.
  if (waitstart_) return view->SetFrameText(res(59394), 0);
  if (view->IsInputBlocked()) return view->SetFrameText(std::string(), 0);
  CKMApp* app = GetKMApp();
  view->SetFrameText(app != nullptr ? app->GetAppText() : std::string(), 0);
}

void CDragTool::OnActivate() {
  // Applies to tools that ask for a start point. From here the next release moves to the clicked
  // point instead of ending a pick step, until MoveToPoint or MoveToText clears waitstart_.
  if (!askstart_ || IsSuspended()) return;
  waitstart_ = true;
  ShowStatusPrompt();
}

void CDragTool::OnLButtonDown(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDown", x, y); }

void CDragTool::OnLButtonDbClk(CCadView*, uint32_t, int x, int y) { usage("OnLButtonDbClk", x, y); }

// A release is the tool's click: it erases the band, picks at the pixel, ends the pick step or
// sets the start point, and then replays a mouse move so that the band is drawn from the new
// state. A null view means the event belongs to the window already set.
void CDragTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonUp", x, y);
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v != nullptr) v->SetFrameText(std::string(), 1);
  CGWnd* w = windowof(view, window_);
  if (w != window_) SetWindow(w);
  EraseRubberBand();
  mouseflags_ = flags;
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  ClearViewSnapText();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k != nullptr && k->Is3DView()) {
    // A folded view picks nothing: the pixel is all the tool keeps.
    device_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  } else {
    std::string status;
    // A release that finds nothing leaves the tool as it was, but for the
    // start click: the start is then the point clicked.
    const bool picked = PickAt(window_, worldof(window_, x, y), &status);
    if (v != nullptr) v->SetFrameText(status, 1);
    // Without a pick the tool's step is not ended, and the band erased above stays off until the
    // next move.
    if (!picked && !waitstart_) return;
  }
  if (waitstart_) {
    MoveToMousePoint(x, y);
  } else {
    EndPickStep();
  }
  // Where a tool named what the release snapped to, the circle shows it.
  DrawViewSnapPoint(false);
  // Run last, because ending the step may have changed the start point or the band's shape.
  OnMouseMove(view, flags, x, y);
}

// The alignment lines helped to find the point just picked, so they are dropped whether or not
// EndPick reports success. Its answer is passed on.
bool CDragTool::EndPickStep() {
  const bool ended = EndPick();
  if (CCadView* view = GetCadView()) deleteautoalignments(view);
  return ended;
}

void CDragTool::ResetSnap() {
  // The tool's snap kind and the view's are set to the same value, so that they do not disagree
  // after a reset.
  snapkind_ = 7;
  if (CCadView* view = GetCadView()) view->SetSnapPoint(CCoord(), 7);
  EraseRubberBand();
}

CCoord CDragTool::GetMouseWorldPoint() const {
  // rawdevice_ is the pixel the mouse really was at, while device_ may have been moved to a
  // snapped or aligned point. Without a window the last known world point has to do.
  return window_ != nullptr ? window_->DeviceToWorld(rawdevice_) : world_;
}

void CDragTool::RepeatLastMove() {
  // The null view keeps the current window. The replay starts from device_, so a cursor that had
  // snapped is repeated at its snapped pixel.
  OnMouseMove(nullptr, mouseflags_, static_cast<int>(device_.x), static_cast<int>(device_.y));
}

void CDragTool::ClearPickRecord() {
  haspicked_ = false;
  pickedline_ = zgeomline{};
  pickeddirection_ = CCoord();
  pointfound_ = false;
}

void CDragTool::ClearHoverRecord() {
  hover_ = CCoord();
  markpointset_ = false;
  hoverlineends_ = false;
}

// The view's setting must be on and the tool must be one of those listed. A new tool that wants
// the over and under marks has to be added to the list.
bool CDragTool::OverUnderApplies() const {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetValue(22049) == 0.0f) return false;
  static constexpr int kIds[] = {25506, 25516, 25526, 25528, 25529, 25530, 25534,
                                 25536, 25538, 25539, 25550, 25602, 25604};
  for (int id : kIds)
    if (id == GetId()) return true;
  return false;
}

// Works out where the cursor is and draws the band there: erase, take over window and keys,
// convert the pixel to world and user coordinates, snap or align it, then draw. Derived tools hook
// in through BeforeMouseMove, CanDrawOnMove, HasRubberBand and OnPointMoved.
void CDragTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  noredraw_ = false;
  BeforeMouseMove(view, flags, x, y);
  // A folded view shows the core's snap line only once it is drawn again.
  const bool hadline = snapline_;
  // The old band is erased before window, point or marks change. Erasing without a mask repeats
  // the drawing from those values, and they must still be the ones it was drawn with.
  EraseRubberBand();
  ResetAlignMode();
  CGWnd* w = windowof(view, window_);
  if (w != window_) SetWindow(w);
  shift_ = (flags & qb::kModShift) != 0;
  ctrl_ = (flags & qb::kModControl) != 0;
  device_ = rawdevice_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  if (window_ != nullptr) {
    world_ = window_->DeviceToWorld(device_);
    const float unit = GetCadView() != nullptr ? GetCadView()->GetUnitScale() : 1.0f;
    // User units are world units divided by the view's scale: a world x of 50.8 at a scale of 25.4
    // is 2.
    user_ = CCoord(world_.x / unit, world_.y / unit);
  }
  mouseflags_ = flags;
  ShowStatusPrompt();
  markshown_ = false;
  pointaligned_ = false;
  alignused_ = false;
  hoverlineends_ = false;
  guidelineset_ = false;
  marks_.clear();
  alignflags_ = 0;
  CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr;
  snapline_ = false;
  if (window_ != nullptr && k != nullptr && k->Is3DView() && WantsSnapLine()) {
    // The line is asked for anew on each move; snapline_ records whether the core found one. Value
    // 22039, which the click tests below use as their pixel tolerance, is passed along.
    snapline_ = idrag3dSnapLine(k->GetZDoc(), k->GetZView(), window_->GetWndData(), x, y, k->GetValue(22039)) != 0;
    clearmsg();
  }
  // With hover snapping on, a point of an item under the cursor is marked
  // and becomes the cursor point (while Shift is held only for a tool that
  // asks for it).
  if (window_ != nullptr && (GetAppSnapFlags() & 0x600) != 0 && (k == nullptr || !k->Is3DView())) {
    const bool snapped = HoverSnap();
    CCoord aligned = world_;
    std::string text;
    if (snapped && (!shift_ || GetExtraFlag())) {
      world_ = hover_;
      pointaligned_ = true;
    } else if (!snapped && IsSnapOn() && AlignFreePoint(&aligned, &text)) {
      // A free cursor point follows the guide it lies on.
      world_ = aligned;
      pointaligned_ = true;
      alignused_ = true;
    }
    // The pixel is worked out again from the snapped point, so that the band ends on it and not at
    // the mouse. rawdevice_ keeps the true position.
    device_ = window_->WorldToDevice(world_);
    const float unit = GetCadView() != nullptr ? GetCadView()->GetUnitScale() : 1.0f;
    user_ = CCoord(world_.x / unit, world_.y / unit);
  }
  if (window_ != nullptr && CanDrawOnMove() && (HasRubberBand() || markshown_ || !marks_.empty())) {
    DrawAll();
    // Set after the drawing, as DrawAll takes a true flag for an erase.
    drawn_ = true;
  }
  OnPointMoved();
  // Redrawn when a line is there now or was there before, so that an old one disappears too. A
  // derived tool can set noredraw_ to prevent it.
  if (k != nullptr && k->Is3DView() && (snapline_ || hadline) && !noredraw_) redrawnow(window_);
}

void CDragTool::OnKeyDown(CCadView*, uint32_t key, uint32_t, uint32_t) {
  // Escape alone is handled here. With a start point already given the tool starts over; otherwise
  // it gives way to the default tool, unless it is the default itself.
  if (key != qb::kKeyEscape) return;
  CCadView* view = GetCadView();
  CKMView* v = view != nullptr ? view->GetView() : nullptr;
  if (v == nullptr) return;
  CToolMgr* m = v->GetToolMgr();
  const int id = GetId();
  // Each selection may delete this tool: nothing of it is touched after.
  if (askstart_ && !waitstart_) {
    // Made anew, the tool waits for a new start point.
    m->SelectTool(kToolNull);
    m->SelectTool(id);
    return;
  }
  if (m->GetDefaultTool() != id) m->SelectTool(m->GetDefaultTool());
}

bool CDragTool::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  // Answers false outside the client area and for other views, which leaves the cursor to the
  // caller.
  if (hittest != qb::kHitClient || !ownwindow(this, view)) return false;
  qb::desk::setcursor(qb::desk::Cursor::load(194));
  return true;
}

namespace {

void runmove(CCadView* view, const std::string& text) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k != nullptr) k->GetGeometryMgr()->Execute(text, false, false, nullptr, false);
}

}  // namespace

void CDragTool::MoveToText(const std::string& text) {
  // The wait for a start point ends before the command runs, so that whatever the command triggers
  // in this tool finds it started.
  waitstart_ = false;
  runmove(GetCadView(), "move to " + text);
}

void CDragTool::MoveToPoint(CCoord point) {
  waitstart_ = false;
  char text[96];
  // The point is in user units and written with six decimals: (1.5, 2) gives "move to 1.500000
  // 2.000000".
  std::snprintf(text, sizeof text, "move to %f %f", point.x, point.y);
  runmove(GetCadView(), text);
}

void CDragTool::MoveToMousePoint(int x, int y) {
  if (window_ == nullptr) return;
  // A point found by the pick is preferred to the bare pixel, so the start lies exactly on the
  // item point. It is in world units and is divided by the view's scale before the command is
  // written.
  const CCoord at = pointfound_ ? snappoint_ : worldof(window_, x, y);
  CCadView* view = GetCadView();
  const float unit = view != nullptr ? view->GetUnitScale() : 1.0f;
  MoveToPoint(CCoord(at.x / unit, at.y / unit));
}

namespace {

// A pick names an item of the working section by its number alone
// ("END(1)"); the lookup wants the section in the reference.
std::string withsection(const std::string& ref) {
  // "(12)" becomes "(:,12)". References that do not consist of one number in brackets, such as
  // "(:,12)", "END(1)" or "()", come back unchanged.
  if (ref.size() < 3 || ref.front() != '(' || ref.back() != ')') return ref;
  const std::string inner = ref.substr(1, ref.size() - 2);
  if (inner.find_first_not_of("0123456789.") != std::string::npos) return ref;
  return "(:," + inner + ")";
}

}  // namespace

void CDragTool::ClearExtendItems(CKMPlotHint* hint) {
  // Taken out of the member first, so the list is empty afterwards even when there is no document
  // to remove the extensions from, and nothing is removed twice.
  std::vector<std::string> texts;
  texts.swap(extenditems_);
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return;
  zdoc_tag* doc = view->GetZDoc();
  zview_tag* core = view->GetZView();
  // The longest reference the core's buffers take.
  constexpr size_t kRefLimit = 4095;
  for (const std::string& text : texts) {
    // The core writes at most a command line's worth of references.
    std::vector<char> refs(2 * kRefLimit + text.size() + 2, '\0');
    // The text is turned into references separated by blanks, ended by a zero. The loop below cuts
    // them apart and removes the extension of each.
    igetitemrefs(qb::fromutf8(text).c_str(), refs.data());
    clearmsg();
    const char* p = refs.data();
    while (*p != '\0') {
      while (*p == ' ') ++p;
      const char* end = p;
      while (*end != '\0' && *end != ' ') ++end;
      const std::string ref(p, end);
      p = end;
      // A reference too long for the core's buffers is no reference.
      if (ref.empty() || ref.size() > kRefLimit) continue;
      // In this mode the core removes the extension itself and there is neither an item to look up
      // nor an area to add to the hint.
      if (doc->docmode == 2) {
        iclear3dextend1(doc, core, ref.c_str());
        clearmsg();
        continue;
      }
      zenviron env{};
      zitem* item = ilocateitemref(doc, core, withsection(ref).c_str(), &env);
      clearmsg();
      if (item == nullptr) continue;
      // The look-up hands back a copy of the item, which is ours to free.
      struct copyowner {
        zitem* item;
        ~copyowner() { ideleteitem(&item); }
      } owner{item};
      // The item's number and the environment from the look-up name the extension to remove. The
      // hint is extended just for those the core really removed.
      const bool removed = idelextenditem(doc, core, &env, getitemnumber(item));
      clearmsg();
      if (!removed || hint == nullptr) continue;
      zplothints* record = hint->GetHintRecord();
      const bool straight = item->type == ITEM_LINE && static_cast<const zlineitem*>(item)->geom.radius < 0.0f;
      if (straight) {
        // A straight extension reaches out of any area: all is redrawn.
        iclearplothints(record);
        // Once everything is to be redrawn, the branch below adds no more areas for later
        // references, as they could not enlarge it.
        record->redrawall = 1;
      } else if (record->redrawall == 0) {
        iadd_rect_extitem(doc, core, item, &env, &record->extents);
        clearmsg();
      }
    }
  }
}

// ---------------------------------------------------------------- zoom rectangle

void CZoomRect::Stop() {
  // In a 3D view the rectangle belongs to the core and is taken off there; in a flat view it is
  // the tool's own band. State 2 then gives the mouse back and blanks the prompt.
  if (in3d(GetCadView()))
    resetrectangledrag(GetCadView(), window_ != nullptr ? window_ : GetCadView());
  else
    EraseRubberBand();
  SetState(2);
  presswindow_ = nullptr;
}

// The base restart shows a prompt while the old state still holds, so the prompt is shown again
// once the state is 0.
void CZoomRect::Restart() {
  CDragTool::Restart();
  SetState(0);
  SetAppSnapFlags(0x101);
  ShowStatusPrompt();
}

void CZoomRect::ClearToolFlags() {
  if (!in3d(GetCadView())) CDragTool::ClearToolFlags();
}

// Another tool running above never keeps a half-made rectangle.
void CZoomRect::Suspend(bool on) {
  // Starting over happens on the way out as well as on the way back. The half-drawn rectangle is
  // dropped by the new state and has to be pressed anew.
  CTool::Suspend(on);
  Restart();
}

// State 0 waits for the press, 1 is the drag and 2 is done. Entering 1 releases the mouse too, so
// OnLButtonDown has to capture it after this call and not before.
void CZoomRect::SetState(int state) {
  state_ = state;
  if (state == 1) {
    EraseRubberBand();
    release(GetCadView());
    ShowStatusPrompt();
  } else if (state == 2) {
    release(GetCadView());
    if (GetCadView() != nullptr) GetCadView()->SetFrameText(std::string(), 0);
  }
}

void CZoomRect::SetWindow(CGWnd* window) {
  // In 3D the press is kept as a pixel, which means nothing in another window, so it is carried
  // over when a drag moves into a close-up. In a flat view the world point of the press is valid
  // in both.
  if (in3d(GetCadView()) && presswindow_ != nullptr && window != nullptr && presswindow_ != window) {
    carrypress3d(GetCadView(), presswindow_, window, &pressx_, &pressy_, &press_);
    presswindow_ = window;
  }
  CDragTool::SetWindow(window);
}

void CZoomRect::CheckCapture() {
  // A drag whose capture was lost cannot be relied on to get its release, so it is ended here.
  if (state_ == 1 && !holdscapture(GetCadView())) SetState(2);
}

void CZoomRect::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonDown", x, y);
  if (state_ != 0) SetState(0);
  // The move sets window and cursor point for the press pixel, and must run while state_ is 0,
  // before the rectangle can be drawn from an old press point.
  CDragTool::OnMouseMove(view, flags, x, y);
  pressx_ = x;
  pressy_ = y;
  presswindow_ = windowof(view, window_);
  press_ = worldof(presswindow_, x, y);
  SetState(1);
  capture(GetCadView());
}

// A move of a gesture captured by the view: over a close-up window it is
// that window's move, in its own pixels. Answers the window moved in.
CGWnd* CDragTool::MoveThroughCloseUps(CCadView* view, uint32_t flags, int* x, int* y) {
  // x and y are rewritten in place when a close-up takes the point, so callers must go on with the
  // changed values and with the window returned. Over a close-up the base move gets a null view,
  // which keeps the window just set.
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CGWnd* w = k != nullptr && view == static_cast<CCadView*>(k) ? WindowUnderPoint(k, x, y) : nullptr;
  if (w != nullptr && w != static_cast<CGWnd*>(k)) {
    if (w != window_) SetWindow(w);
    CDragTool::OnMouseMove(nullptr, flags, *x, *y);
    return w;
  }
  CDragTool::OnMouseMove(view, flags, *x, *y);
  return windowof(view, window_);
}

void CZoomRect::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  CheckCapture();
  if (state_ == 1) {
    MoveThroughCloseUps(view, flags, &x, &y);
    return;
  }
  CDragTool::OnMouseMove(view, flags, x, y);
}

void CZoomRect::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonUp", x, y);
  CheckCapture();
  // A release counts just for a drag that is still alive, so a press whose capture was lost zooms
  // nothing.
  if (state_ != 1) return;
  CGWnd* w = MoveThroughCloseUps(view, flags, &x, &y);
  EraseRubberBand();
  Zoom(x, y, w, flags);
  SetState(2);
}

void CZoomRect::Zoom(int x, int y, CGWnd* window, uint32_t) {
  CCadView* view = GetCadView();
  if (view == nullptr || window == nullptr) return;
  zwnddata_tag* data = view->GetWndData();
  if (in3d(view)) {
    resetrectangledrag(view, window);
    // About the centre, the press is the middle and the other corner is its mirror image: pressed
    // at x 100 and released at 130 gives 70 to 130.
    const int ox = AboutCentre() ? 2 * pressx_ - x : pressx_, oy = AboutCentre() ? 2 * pressy_ - y : pressy_;
    iZoom3DRect(view->GetZDoc(), view->GetZView(), window->GetWndData(), ox, oy, x, y);
    // A press and release on the same pixel zooms by the view's own factor, value 22882.
    if (x == pressx_ && y == pressy_) iZoom3D(view->GetZDoc(), view->GetZView(), window->GetWndData(), view->GetValue(22882));
    if (CKMView* k = view->GetView()) k->UpdateAllViews(nullptr);
    invalidateall(view);
    return;
  }
  const float tol = view->GetValue(22039);
  const float dx = static_cast<float>(x - pressx_), dy = static_cast<float>(y - pressy_);
  // A release nearer than the tolerance is a click and zooms about the press point. With a
  // tolerance of 5, an offset of (3, 3) has 18 against 25 and is a click; (3, 4) has 25 and makes
  // a rectangle. Another window than the press window means a drag in either case.
  if (window == presswindow_ && tol * tol > dx * dx + dy * dy) {
    const zcoord_tag about{press_.x, press_.y};
    izoominout(view->GetZDoc(), view->GetZView(), data, view->GetValue(22882), &about);
  } else {
    const CCoord q = worldof(window, x, y);
    const CCoord other = AboutCentre() ? CCoord(2.0f * press_.x - q.x, 2.0f * press_.y - q.y) : press_;
    // The corners are sorted, so the drag may go in any direction.
    iscaletofitrect(data, std::fmin(other.x, q.x), std::fmax(other.x, q.x), std::fmin(other.y, q.y),
                    std::fmax(other.y, q.y));
  }
  invalidateall(view);
}

void CZoomRect::DrawRubberBand(qb::DeviceContext* dc) {
  if (state_ != 1) return;
  if (window_ == nullptr) window_ = GetCadView();
  if (window_ == nullptr) return;
  const bool flat = !in3d(GetCadView());
  // A flat view works the press pixel out from its world point, which stays right if the picture
  // was scrolled during the drag or the cursor went to a close-up. A 3D view uses the pixel that
  // SetWindow carries along.
  const CCoord p = flat ? window_->WorldToDevice(press_) : CCoord(static_cast<float>(pressx_), static_cast<float>(pressy_));
  const CCoord c = device_;
  const CCoord from = AboutCentre() ? CCoord(2.0f * p.x - c.x, 2.0f * p.y - c.y) : p;
  if (corerectangle(GetCadView(), window_, from, c)) {
    // The core's rectangle is on the picture: it has to be taken off too.
    drawn_ = true;
    return;
  }
  DrawRectangle(dc, from, c);
}

bool CZoomRect::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  if (hittest != qb::kHitClient || !ownwindow(this, view)) return false;
  qb::desk::setcursor(qb::desk::Cursor::load(196));
  return true;
}

void CZoomRect::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  const bool blocked = view->IsInputBlocked();
  view->SetFrameText(state_ == 2 || blocked ? std::string() : res(state_ == 0 ? 21720 : 21642), 0);
}

bool CZoomCenterPoint::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  if (hittest != qb::kHitClient || !ownwindow(this, view)) return false;
  qb::desk::setcursor(qb::desk::Cursor::load(1045));
  return true;
}

void CZoomCenterPoint::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  const bool blocked = view->IsInputBlocked();
  view->SetFrameText(state_ == 2 || blocked ? std::string() : res(state_ == 0 ? 20064 : 20065), 0);
}

// ---------------------------------------------------------------- pan and zoom

bool CPanZoomToolControls::Create(qb::desk::Window* parent, CCadView* view, CPanZoomTool* tool) {
  // The tool is noted even when the strip already exists, so that its radio buttons report to the
  // present one. Creating twice is harmless: the second call just answers true.
  tool_ = tool;
  if (exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 300, 24};
  p.parent = parent;
  p.id = kControlStripId;
  if (!create(p)) return false;
  SetView(view);
  static constexpr uint32_t kIds[2] = {7258, 7259};
  static constexpr uint32_t kTexts[2] = {18396, 18397};
  constexpr int kRadioBox = 20;
  int x = 5, right = 5;
  for (int i = 0; i < 2; ++i) {
    const std::string text = res(kTexts[i]);
    // The first button starts the radio group.
    uint32_t style = uint32_t{qb::kStyleChild} | qb::kStyleVisible | qb::kButtonAutoRadio;
    if (i == 0) style |= qb::kStyleGroup;
    QWidget* b = qb::desk::makecontrol("BUTTON", style, text, widget());
    if (b == nullptr || !buttons_[i].attach(b, this, kIds[i])) return false;
    // A text 40 pixels wide gives the first button x 5 to 65, including 20 for the round box. The
    // second then starts at 5 + 40 + 25, which is 70. Widths are measured, as translated texts
    // differ in length.
    const int w = widget() != nullptr ? QFontMetrics(widget()->font()).horizontalAdvance(QString::fromUtf8(text.c_str())) : 0;
    // The text and the round box before it.
    buttons_[i].movewindow(x, 5, w + kRadioBox, 16);
    right = x + w + kRadioBox;
    // The second stands 25 pixels right of the first one's text.
    x += w + 25;
  }
  movewindow(0, 0, right + 4, 24);
  // The choice may have been made before the buttons existed; it is shown on them now.
  SetRadio(radio_);
  return true;
}

void CPanZoomToolControls::Enable(bool on) {
  for (auto& b : buttons_)
    if (b.exists()) b.enablewindow(on);
}

void CPanZoomToolControls::Show(bool show) {
  if (exists()) showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

void CPanZoomToolControls::SetRadio(int radio) {
  // Anything but 0 counts as 1. The value is kept even without buttons, so it can be set before
  // Create.
  radio_ = radio != 0 ? 1 : 0;
  if (buttons_[0].exists()) buttons_[0].setcheck(radio_ == 0 ? 1 : 0);
  if (buttons_[1].exists()) buttons_[1].setcheck(radio_ == 1 ? 1 : 0);
}

int CPanZoomToolControls::ReadRadio() {
  // If neither button is checked or there are none, the remembered choice stands.
  if (buttons_[1].exists() && buttons_[1].getcheck() != 0) radio_ = 1;
  else if (buttons_[0].exists() && buttons_[0].getcheck() != 0) radio_ = 0;
  return radio_;
}

bool CPanZoomToolControls::oncommand(uintptr_t wparam, intptr_t lparam) {
  // The low 16 bits of a Windows command message hold the control's id. Ids other than the two
  // radio buttons go on to the base class.
  const uint32_t id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (tool_ == nullptr || (id != 7258 && id != 7259)) return CControlsWindow::oncommand(wparam, lparam);
  tool_->TakeRadioChoice(true);
  return true;
}

CPanZoomTool::~CPanZoomTool() {
  if (controls_.exists()) controls_.destroywindow();
}

bool CPanZoomTool::Initialize() {
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  qb::desk::Window* area = frame != nullptr ? frame->GetDialogBar() : nullptr;
  // Without a status area the tool works by its keys alone.
  if (area == nullptr) return true;
  if (!controls_.Create(area, view, this)) return false;
  controls_.Enable(true);
  return true;
}

void CPanZoomTool::ShowPrompts(bool show) {
  if (!controls_.Exists()) return;
  controls_.Enable(show);
  controls_.Show(show);
}

void CPanZoomTool::TakeRadioChoice(bool read) {
  // With read set the choice comes from the buttons the user clicked; without it, from the value
  // the Tab key has just stored. The mode has to be set before Restart, which keeps a state of 1
  // or 3. The focus then returns to the view, since the tool takes keys there.
  const int radio = read ? controls_.ReadRadio() : controls_.Radio();
  controls_.SetRadio(radio);
  zoommode_ = controls_.Radio();
  EraseRubberBand();
  SetMode(zoommode_ == 1 ? 3 : 1);
  Restart();
  focusview(GetCadView());
}

bool CPanZoomTool::Start(CCadView* view) {
  // Unlike CDragTool::Start this neither sets a pick mode nor restarts the tool.
  Attach(view);
  if (!Initialize()) return false;
  SetWindow(view);
  return true;
}

int16_t CPanZoomTool::FullQuality() {
  CCadView* v = GetCadView();
  return v != nullptr ? v->GetWndData()->panflag : 1;
}

void CPanZoomTool::SetFullQuality(int16_t on) {
  if (CCadView* v = GetCadView()) v->GetWndData()->panflag = on;
}

// States 1 and 3 wait to pan or zoom; 2 and 4 are the drags of these. Mode 0 stands for the radio
// choice. Going from 2 to 1 or 4 to 3 gives the saved quality back, while entering 1 or 3 from
// elsewhere saves it; repeating the same mode does neither.
void CPanZoomTool::SetMode(int mode) {
  if (mode == 0) {
    // A mode as the radio buttons ask for it.
    if (controls_.Exists()) {
      controls_.SetRadio(zoommode_);
      focusview(GetCadView());
      controls_.Enable(true);
      controls_.Show(true);
    }
    mode = zoommode_ == 0 ? 1 : 3;
  }
  if (mode == 1 || mode == 3) {
    // A drag of that mode just ended: its quality comes back; entering the
    // mode from elsewhere notes the quality the drags are to give back.
    if (state_ == mode + 1) SetFullQuality(savedfullquality_);
    else if (state_ != mode) savedfullquality_ = FullQuality();
  }
  state_ = mode;
  ShowStatusPrompt();
}

void CPanZoomTool::Restart() {
  CDragTool::Restart();
  // A drag cut off in state 2 or 4 is not resumed: mode 0 sends it back to the radio choice.
  SetMode(state_ == 1 || state_ == 3 ? state_ : 0);
  if (controls_.Exists() && !controls_.IsVisible()) ShowPrompts(true);
  ShowStatusPrompt();
  SetToolCursor();
}

void CPanZoomTool::ClearToolFlags() {
  if (!in3d(GetCadView())) CDragTool::ClearToolFlags();
}

void CPanZoomTool::Stop() {
  // The tool below keeps its marks, lists and snap text: only the quick
  // drawing of a drag cut short is given back.
  RestoreHighGraphics();
}

void CPanZoomTool::Suspend(bool on) {
  // The quick drawing is given back before another tool runs, as that tool would otherwise draw
  // with it.
  if (on) RestoreHighGraphics();
  CDragTool::Suspend(on);
  if (!on) {
    SetMode(state_ == 1 || state_ == 3 ? state_ : 0);
    focusview(GetCadView());
  }
  SetAppSnapFlags(0x100);
}

// Answers false when the capture was lost, after giving the view its full drawing back. The caller
// then skips the move.
bool CPanZoomTool::CheckCapture() {
  if (holdscapture(GetCadView())) return true;
  RestoreHighGraphics();
  release(GetCadView());
  return false;
}

void CPanZoomTool::SetToolCursor() {
  qb::desk::setcursor(qb::desk::Cursor::load(state_ == 2 ? 1043 : state_ == 1 ? 1044 : 7267));
}

bool CPanZoomTool::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  if (hittest != qb::kHitClient || !ownwindow(this, view)) return false;
  SetToolCursor();
  return true;
}

void CPanZoomTool::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  std::string text;
  if (state_ == 1) text = res(in3d(view) ? 24801 : 24654);
  else if (state_ == 2) text = res(24655);
  else if (state_ == 3) text = res(in3d(view) ? 24860 : 24861);
  else if (state_ == 4) text = res(24861);
  view->SetFrameText(text, 0);
}

// Starts a drag from a waiting state and ignores the press in others. A 3D view hands the gesture
// to the core; a flat view saves its transform and the press point, from which the later steps are
// worked out.
void CPanZoomTool::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = GetCadView();
  if (v == nullptr || (state_ != 1 && state_ != 3)) return;
  capture(v);
  if (in3d(v)) {
    // The core drags the camera from the press on.
    iStart3DViewDrag(v->GetZDoc(), v->GetZView(), x, y);
    clearmsg();
    if (state_ == 1) SetFullQuality(0);
    pressy_ = y;
    SetMode(state_ == 1 ? 2 : 4);
    SetToolCursor();
    return;
  }
  CDragTool::OnMouseMove(view, flags, x, y);
  // The quick drawing while the picture moves; the release gives the
  // view's own back.
  if (zview_tag* zv = v->GetZView(); zv != nullptr && !highsaved_) {
    // highsaved_ guards the saved value: a second press before it was given back would otherwise
    // save the 0 written here and lose the view's own setting.
    savedhigh_ = zv->highgraphics;
    highsaved_ = true;
    zv->highgraphics = 0;
  }
  press_ = worldof(v, x, y);
  const ztransform_tag& t = v->GetWndData()->transform;
  // The order tx, ty, m11, m12, m21, m22 is the one in which PanStep and ZoomStep rebuild the
  // transform from this array, so the three places must change together.
  const float words[6] = {t.tx, t.ty, t.m11, t.m12, t.m21, t.m22};
  std::memcpy(savedtransform_, words, sizeof words);
  last_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  pressy_ = y;
  if (state_ == 3) {
    const zwnddata_tag* d = v->GetWndData();
    // The middle of the view at the press, in world coordinates. ZoomStep blends it with the press
    // point to find what it zooms about.
    centre_ = worldof(v, d->width / 2, d->height / 2);
    // The zoom starts from the quick picture.
    redrawnow(v);
  }
  SetMode(state_ == 1 ? 2 : 4);
  SetToolCursor();
}

void CPanZoomTool::PanStep() {
  CCadView* v = GetCadView();
  ztransform_tag& t = v->GetWndData()->transform;
  // Put back before the conversion below, so that the cursor's world point is measured in the same
  // transform as press_.
  t = ztransform_tag{savedtransform_[0], savedtransform_[1], savedtransform_[2],
                     savedtransform_[3], savedtransform_[4], savedtransform_[5]};
  const CCoord c = v->DeviceToWorld(device_);
  // The scale is the root of the determinant, which holds for a rotated transform too. With a
  // determinant of 4 the scale is 2, so a cursor 3 world units right of the press adds 6 to tx.
  const float s = std::sqrt(std::fabs(t.m11 * t.m22 - t.m12 * t.m21));
  // The press point follows the cursor; the transform of the press is the
  // start of every step, so no rounding builds up.
  const int dx = static_cast<int>(device_.x - last_.x), dy = static_cast<int>(device_.y - last_.y);
  t.tx += (c.x - press_.x) * s;
  t.ty += (c.y - press_.y) * s;
  last_ = device_;
  CKMView* k = v->GetView();
  if (k == nullptr) return;
  // Only the strips the move uncovers are drawn anew; the rest of the
  // picture is the old one moved.
  k->ShiftScrollPositions(dx, dy);
  k->scrollwindow(dx, dy);
  zview_tag* zv = v->GetZView();
  const uint8_t high = zv != nullptr ? zv->highgraphics : 0;
  if (zv != nullptr) zv->highgraphics = 0;
  k->updatewindow();
  if (zv != nullptr) zv->highgraphics = high;
}

void CPanZoomTool::ZoomStep(int y) {
  CCadView* v = GetCadView();
  zwnddata_tag* d = v->GetWndData();
  const int height = d->height > 0 ? d->height : 1;
  // The factor grows exponentially with the upward drag, so equal distances zoom by equal ratios.
  // In a view 800 pixels high, 200 up gives e, about 2.718, and 200 down its inverse. A height of
  // 0 is replaced by 1 above.
  const double f = std::exp(4.0 * (pressy_ - y) / height);
  double m = 1.0 / f;
  if (f > 1.0 && static_cast<int>(v->GetValue(27884)) != 0) m = m * m;
  // The weight m moves the fixed point from the view's centre to the press point as the zoom
  // grows: at f = 2 it lies halfway. When value 27884 is set, m is squared and a quarter of the
  // centre remains.
  const zcoord_tag about{static_cast<float>(press_.x * (1.0 - m) + centre_.x * m),
                         static_cast<float>(press_.y * (1.0 - m) + centre_.y * m)};
  // Changes within half a percent leave the transform alone. Otherwise it is reset to that of the
  // press first, because f is the whole zoom since then and not the part since the last step.
  if (std::fabs(f - 1.0) > 0.005) {
    d->transform = ztransform_tag{savedtransform_[0], savedtransform_[1], savedtransform_[2],
                                  savedtransform_[3], savedtransform_[4], savedtransform_[5]};
    izoominout(v->GetZDoc(), v->GetZView(), d, static_cast<float>(f), &about);
  }
  if (CKMView* k = v->GetView()) {
    k->invalidate(true);
    k->updatewindow();
  }
}

void CPanZoomTool::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  // A running drag bypasses the base class, so nothing is snapped or banded while the picture
  // moves.
  if (state_ != 2 && state_ != 4) {
    CDragTool::OnMouseMove(view, flags, x, y);
    return;
  }
  if (!CheckCapture()) return;
  device_ = CCoord(static_cast<float>(x), static_cast<float>(y));
  ShowStatusPrompt();
  CCadView* v = GetCadView();
  if (in3d(v)) {
    zwnddata_tag* d = v->GetWndData();
    if (state_ == 4) SetFullQuality(0);
    if (state_ == 2)
      iPan3DDrag(v->GetZDoc(), v->GetZView(), d->width, d->height, x, y);
    else
      iZoom3DDrag(v->GetZDoc(), v->GetZView(), d->width, d->height, static_cast<int>(v->GetValue(27884)), x, y);
    clearmsg();
    redrawnow(v);
    return;
  }
  if (state_ == 2) PanStep();
  else ZoomStep(y);
}

void CPanZoomTool::RestoreHighGraphics() {
  // Several paths end a drag and call this; the flag makes the later calls do nothing. The picture
  // is repainted just when the saved setting was on, since otherwise it already looks right.
  if (!highsaved_) return;
  highsaved_ = false;
  CCadView* v = GetCadView();
  zview_tag* zv = v != nullptr ? v->GetZView() : nullptr;
  if (zv == nullptr) return;
  zv->highgraphics = savedhigh_;
  if (savedhigh_ != 0) {
    if (CKMView* k = v->GetView()) {
      k->invalidate(true);
      k->updatewindow();
    }
  }
}

void CPanZoomTool::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  if (state_ == 2 || state_ == 4) {
    // The last move takes the drag to the release pixel. It needs the capture, so the mouse is
    // released at the very end.
    OnMouseMove(view, flags, x, y);
    if (savedfullquality_ == 1 && in3d(GetCadView())) {
      SetFullQuality(1);
      redrawnow(GetCadView());
    }
    RestoreHighGraphics();
    // The window under the release is the one the next moves draw in.
    CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr;
    if (k != nullptr && !in3d(GetCadView()) && view == static_cast<CCadView*>(k)) {
      int wx = x, wy = y;
      if (CGWnd* w = WindowUnderPoint(k, &wx, &wy); w != nullptr && w != window_) SetWindow(w);
    }
    // Back to the waiting state, which also gives the saved quality back. state_ must still be the
    // drag's here, as SetMode tells the end of a drag by it.
    SetMode(state_ == 2 ? 1 : 3);
  }
  release(GetCadView());
}

void CPanZoomTool::OnKeyDown(CCadView*, uint32_t key, uint32_t, uint32_t) {
  CCadView* v = GetCadView();
  // Keys 37 to 40 are left, up, right and down, and key - 37 picks the row of the step table. They
  // act in a 3D view that is not being dragged. Up zooms by 1.1 and down by its inverse, so one
  // undoes the other.
  if (in3d(v) && key >= 37 && key <= 40 && (state_ == 1 || state_ == 3)) {
    zwnddata_tag* d = v->GetWndData();
    // Fast while the step is made, as it was afterwards.
    d->panflag = 0;
    if (state_ == 3) {
      if (key == 38 || key == 40)
        iZoom3D(v->GetZDoc(), v->GetZView(), d, key == 38 ? 1.1f : 0.9090909f);
    } else {
      static constexpr int kSteps[4][2] = {{-8, 0}, {0, -8}, {8, 0}, {0, 8}};
      // A drag from (0, 0) is made up, so that the eight pixel step reaches the core as an
      // ordinary pan.
      iStart3DViewDrag(v->GetZDoc(), v->GetZView(), 0, 0);
      iPan3DDrag(v->GetZDoc(), v->GetZView(), d->width, d->height, kSteps[key - 37][0], kSteps[key - 37][1]);
    }
    d->panflag = savedfullquality_;
    clearmsg();
    redrawnow(v);
    return;
  }
  if (key == qb::kKeyTab) {
    // Tab switches to the other choice. It is stored first and then applied without reading the
    // buttons.
    controls_.SetRadio(zoommode_ == 0 ? 1 : 0);
    TakeRadioChoice(false);
  } else if (key == qb::kKeyEscape) {
    Finish();
  }
}

// ---------------------------------------------------------------- close-up maker

void CMakeZoomWindow::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  CCadView* v = view != nullptr ? view : GetCadView();
  CKMView* k = v != nullptr ? v->GetView() : nullptr;
  if (k == nullptr) return;
  // A click on a close-up is that close-up's own middle click.
  int cx = 0, cy = 0;
  if (CZoomWnd* over = k->GetForwardingCloseUp(&cx, &cy)) {
    over->MiddleClick(flags, cx, cy);
    done_ = true;
    return;
  }
  // With Ctrl held the close-up is made with 2 instead of 1 as its kind argument. A null result is
  // not added, but the tool is done in either case.
  if (CZoomWnd* w = CZoomWnd::Create(v, x, y, (flags & qb::kModControl) != 0 ? 2 : 1, 1.0f, true)) k->AddCloseUp(w);
  done_ = true;
}

void CMakeZoomWindow::OnMouseMove(CCadView* view, uint32_t, int, int) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v != nullptr) v->SetFrameText(res(21528), 0);
}

// ---------------------------------------------------------------- select tools

std::string NudgeCommandText(const std::string& sel, int dx, int dy, float step, float unit) {
  const std::string suffix = std::fabs(unit - 25.4f) < 0.005f ? "*#I" : "*#M";
  // One step right with a step of 2.54 and a unit of 25.4 gives an x of 0.1 with the suffix "*#I";
  // with other units the suffix is "*#M". dx and dy are whole steps and may be negative.
  const std::string x = FormatValue(static_cast<float>(dx) * step / unit, 'D', 4) + suffix;
  const std::string y = FormatValue(static_cast<float>(dy) * step / unit, 'D', 4) + suffix;
  return "trans " + sel + " group " + " by " + x + " " + y;
}

// Nudges leave the log to be tidied later; a tool that goes away without another event still does
// it here.
template <class Base>
CSelectToolBase<Base>::~CSelectToolBase() { OptimiseLog(); }

// The selection must know its kind and owner before the base starts, because that restarts the
// tool, and the restart clears the selection.
template <class Base>
bool CSelectToolBase<Base>::Start(CCadView* view) {
  if (view != nullptr) {
    view->GetViewSelection()->SetKind(SelectionKind());
    view->GetViewSelection()->SetOwner(view);
  }
  return Base::Start(view);
}

// Bit 2 of the view's tool flag says that a highlight still has to be repainted. The areas come
// from a hint made for the view, and the flag is reset afterwards so that this happens once.
template <class Base>
void CSelectToolBase<Base>::ClearPendingHighlight() {
  CCadView* view = GetCadView();
  if (view == nullptr || (view->GetToolFlag() & 2) == 0) return;
  CKMPlotHint hint(view);
  view->UpdateAllViews(&hint);
  hint.ClearHints();
  view->SetToolFlag(0);
}

// Empties the nodes of pen list 14 that have colour 0x8000. The items are taken off the node
// before the repaint, which would otherwise draw them again, and freed after it, since the area to
// repaint is worked out from them.
template <class Base>
void CSelectToolBase<Base>::EmptyHighlightList() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  for (CPenListNode* n = view->GetPenLists(14); n != nullptr; n = n->next) {
    if (n->color != 0x8000 || n->items == nullptr) continue;
    zitem* items = const_cast<zitem*>(n->items);
    n->items = nullptr;
    // What the items covered is drawn again without them.
    CKMPlotHint hint(view);
    if (view->GetZDoc() != nullptr) icalchints(view->GetZDoc(), view->GetZView(), hint.GetHintRecord(), items);
    clearmsg();
    view->UpdateAllViews(&hint);
    idelitemlist(&items);
  }
}

// The pending repaint comes first because it depends on a flag of the view. As in CZoomRect, the
// core's rectangle and the tool's own band are removed in different ways.
template <class Base>
void CSelectToolBase<Base>::Stop() {
  ClearPendingHighlight();
  EmptyHighlightList();
  if (in3d(GetCadView()))
    resetrectangledrag(GetCadView(), window_ != nullptr ? window_ : GetCadView());
  else
    EraseRubberBand();
  presswindow_ = nullptr;
}

// Keeps bit 2, since ClearPendingHighlight still has to find it, and drops the others.
template <class Base>
void CSelectToolBase<Base>::ClearToolFlags() {
  if (CCadView* view = GetCadView()) view->SetToolFlag(view->GetToolFlag() & 2);
}

// Forgets press, double click and dimension state, and finishes a run of nudges. The snap flags
// that Restart, Suspend and the release set again are put to their default here.
template <class Base>
void CSelectToolBase<Base>::ResetGesture() {
  changed_ = doubleclicked_ = onedim_ = false;
  dimsparallel_ = 0;
  OptimiseLog();
  restoresnap_ = 0x2CFFE;
  pressed_ = false;
  presswindow_ = nullptr;
  UpdateSelectionSummary();
  EmptyHighlightList();
}

// The gesture is reset before the base restarts, so that the new prompts and the summary do not
// show the old one. The selection is emptied here too: restarting the tool is not neutral for what
// the user had chosen.
template <class Base>
void CSelectToolBase<Base>::Restart() {
  ResetGesture();
  Base::Restart();
  if (controls_.Exists() && !controls_.IsVisible()) ShowPrompts(true);
  controls_.Enable(true);
  CCadView* view = GetCadView();
  if (view != nullptr) {
    focusviewframe(view);
    view->GetViewSelection()->Clear(true);
  }
  SetState(0);
  pressed_ = false;
  SetAppSnapFlags(restoresnap_);
}

template <class Base>
void CSelectToolBase<Base>::Suspend(bool on) {
  Base::Suspend(on);
  if (on) return;
  ShowStatusPrompt();
  SetAppSnapFlags(restoresnap_);
  // The arrow keys nudge through the view: it takes the keys again.
  focusview(GetCadView());
}

// The band is erased while state_ still has its old value, because DrawRubberBand draws in state 1
// alone. Leaving state 1 releases the mouse; entering it does not capture, which
// BeginWindowSelection does afterwards.
template <class Base>
void CSelectToolBase<Base>::SetState(int state) {
  EraseRubberBand();
  if (state_ == 1) release(GetCadView());
  state_ = state;
  if (state == 0 && GetCadView() != nullptr) GetCadView()->GetViewSelection()->SetKind(SelectionKind());
  ShowStatusPrompt();
}

// The press stays recorded when the capture is lost. A release that still arrives can therefore
// select by it, through the second branch of OnLButtonUp.
template <class Base>
void CSelectToolBase<Base>::CheckCapture() {
  if (state_ == 1 && !holdscapture(GetCadView())) SetState(0);
}

template <class Base>
void CSelectToolBase<Base>::CancelGesture() {
  SetState(0);
  pressed_ = false;
  UpdateSelectionSummary();
}

// During a 3D press the pixel is carried into the new window, as in CZoomRect::SetWindow, and
// pressed_ keeps an old press from being carried.
template <class Base>
void CSelectToolBase<Base>::SetWindow(CGWnd* window) {
  if (in3d(GetCadView()) && pressed_ && presswindow_ != nullptr && window != nullptr && presswindow_ != window) {
    carrypress3d(GetCadView(), presswindow_, window, &pressx_, &pressy_, &press_);
    presswindow_ = window;
  }
  Base::SetWindow(window);
}

template <class Base>
bool CSelectToolBase<Base>::Initialize() {
  if (controls_.Exists()) return true;
  CCadView* view = GetCadView();
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  qb::desk::Window* area = frame != nullptr ? frame->GetDialogBar() : nullptr;
  // Without a status area the tool works without its summary label.
  if (area == nullptr) return true;
  const zdoc_tag* doc = view != nullptr ? view->GetZDoc() : nullptr;
  if (!controls_.Create(area, view, doc != nullptr ? doc->selectionmode : 0)) return false;
  controls_.Enable(true);
  return true;
}

// Showing is refused while the view's input is blocked; hiding goes through in that case too.
template <class Base>
void CSelectToolBase<Base>::ShowPrompts(bool show) {
  CCadView* view = GetCadView();
  if (show && view != nullptr && view->IsInputBlocked()) return;
  controls_.Show(show);
}

template <class Base>
void CSelectToolBase<Base>::UpdateSelectionSummary() { SetSummaryText(SummaryText()); }

// Tidying the log after each arrow key would be slow, so nudges just set a flag. The next mouse
// move, other key, restart or the end of the tool does the work once for the whole run.
template <class Base>
void CSelectToolBase<Base>::OptimiseLog() {
  if (!nudged_) return;
  CKMApp* app = GetKMApp();
  if (app != nullptr) app->BeginWaitCursor();
  CCadView* view = GetCadView();
  if (view != nullptr && view->GetZDoc() != nullptr) ioptimiselogfileall(view->GetZDoc());
  nudged_ = false;
  if (app != nullptr) app->EndWaitCursor();
}

// Starts from filter 0, which leaves out kind 3, and narrows it by the view's own flags. Without a
// core view the filter stays as built.
template <class Base>
void CSelectToolBase<Base>::SelectionFilter(uint8_t* kinds) {
  BuildKindFilter(kinds, 0);
  CCadView* view = GetCadView();
  // Only what the view shows can be selected.
  if (view != nullptr && view->GetZView() != nullptr)
    for (int k = 0; k < kKindFlags; ++k) kinds[k] = kinds[k] != 0 && view->GetZView()->viewfilter.kindflags[k] != 0 ? 1 : 0;
}


template <class Base>
void CSelectToolBase<Base>::ShowStatusPrompt() {
  CCadView* view = GetCadView();
  if (view == nullptr) return;
  view->SetFrameText(view->IsInputBlocked() ? std::string() : res(23112), 0);
}

template <class Base>
bool CSelectToolBase<Base>::OnSetCursor(CCadView* view, int hittest, uint32_t) {
  if (hittest != qb::kHitClient || !ownwindow(this, view)) return false;
  qb::desk::setcursor(qb::desk::Cursor::standard(state_ == 1 ? qb::desk::Cursor::shape::sizeall
                                                             : qb::desk::Cursor::shape::arrow));
  return true;
}

// Timer 1 is stopped at its first tick, so it does not repeat.
template <class Base>
void CSelectToolBase<Base>::OnTimer(uintptr_t id) {
  if (id != 1) return;
  if (CKMView* k = GetCadView() != nullptr ? GetCadView()->GetView() : nullptr) k->killtimer(1);
}

template <class Base>
void CSelectToolBase<Base>::OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonDown", x, y);
  BeginWindowSelection(view, flags, x, y);
}

// The press is recorded after the move, which settles the window, and before state 1, from which
// the band is drawn. The capture comes last, as SetState releases the mouse when it leaves an
// earlier drag.
template <class Base>
void CSelectToolBase<Base>::BeginWindowSelection(CCadView* view, uint32_t flags, int x, int y) {
  if (state_ != 0) SetState(0);
  notice_ = false;
  Base::OnMouseMove(view, flags, x, y);
  pressx_ = x;
  pressy_ = y;
  pressed_ = true;
  presswindow_ = windowof(view, window_);
  press_ = worldof(presswindow_, x, y);
  SetState(1);
  capture(GetCadView());
}

// A mouse move ends a run of nudges, so the log is tidied here. A drag is then followed into
// close-ups, as long as the view still has the capture.
template <class Base>
void CSelectToolBase<Base>::OnMouseMove(CCadView* view, uint32_t flags, int x, int y) {
  OptimiseLog();
  CheckCapture();
  // Over a close-up the window follows the cursor.
  if (state_ == 1) {
    MoveThroughCloseUps(view, flags, &x, &y);
    return;
  }
  Base::OnMouseMove(view, flags, x, y);
}

// Ends the drag, selects by click or window, and classifies the result for the commands that
// follow. The state is reset after selecting, because SelectAt needs the press that is cleared
// here.
template <class Base>
void CSelectToolBase<Base>::OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonUp", x, y);
  CheckCapture();
  ClearPendingHighlight();
  CCadView* v = GetCadView();
  if (state_ == 1) {
    CGWnd* w = MoveThroughCloseUps(view, flags, &x, &y);
    EraseRubberBand();
    SelectAt(x, y, w, flags);
    if (v != nullptr && !v->GetViewSelection()->IsEmpty()) v->SetFrameText(res(22063), 1);
  } else if (!changed_) {
    SelectAt(x, y, windowof(view, window_), flags);
  }
  if (CKMView* k = v != nullptr ? v->GetView() : nullptr) k->killtimer(1);
  SetState(0);
  pressed_ = false;
  ClassifySelection();
  SetAppSnapFlags(restoresnap_);
  // The second release of a double click whose first click changed the
  // selection opens its properties.
  if (changed_ && doubleclicked_) {
    if (CKMView* k = v != nullptr ? v->GetView() : nullptr) k->SelectionCommand();
  }
  doubleclicked_ = false;
}

// The double click is just noted; its release opens the properties. With Shift, the item under the
// cursor is looked up, and clearing changed_ is what stops the release from opening anything for
// an item outside the selection.
template <class Base>
void CSelectToolBase<Base>::OnLButtonDbClk(CCadView* view, uint32_t flags, int x, int y) {
  usage("OnLButtonDbClk", x, y);
  doubleclicked_ = true;
  if ((flags & qb::kModShift) == 0) return;
  CCadView* v = view != nullptr ? view : GetCadView();
  CGWnd* w = windowof(view, window_);
  if (v == nullptr || w == nullptr || v->GetZDoc() == nullptr) return;
  // A Shift double click on an item outside the selection opens nothing.
  const CCoord at = worldof(w, x, y);
  zpickresult pick{};
  iprompt_select(&pick, v->GetZDoc(), v->GetZView(), w->GetWndData(), zcoord_tag{at.x, at.y}, 0.0f, 0x2CFFE,
                 static_cast<int>(this->GetMarkerFlags()), 0, 1);
  clearmsg();
  if (pick.item != nullptr && pick.item->type >= ITEM_LINE) {
    const int number = static_cast<const zitemhdr*>(pick.item)->itemnum;
    if (!iiteminselection(&pick.env, number, v->GetViewSelection()->Record()->refs)) changed_ = false;
  }
  // The pick result is cleared whether or not an item was found.
  clearpickresult(&pick);
}

template <class Base>
bool CSelectToolBase<Base>::SelectAt(int x, int y, CGWnd* window, uint32_t flags) {
  // Without Shift and Ctrl the new choice replaces the old one; with either of them it is added to
  // what the core already holds.
  const bool replace = (flags & (qb::kModShift | qb::kModControl)) == 0;
  CCadView* view = GetCadView();
  if (!pressed_ || view == nullptr || window == nullptr) return false;
  const float tol = view->GetValue(22039);
  const int dx = x - pressx_, dy = y - pressy_;
  const int d2 = dx * dx + dy * dy;
  uint8_t kinds[kKindFlags];
  SelectionFilter(kinds);
  CViewSelection* selection = view->GetViewSelection();
  const bool wasnonempty = !selection->IsEmpty();
  if (replace) selection->Clear(true);
  int r = 0;
  // A release in the press window nearer than the tolerance is a click, made at the press point
  // and not at the release. The tolerance is in pixels and is turned into a world length for the
  // core. All else is a window between the two points.
  if (window == presswindow_ && tol * tol > static_cast<float>(d2)) {
    r = selection->SelectAtPoint(press_.x, press_.y, window->DeviceToWorldLength(tol), 0, 0, kinds, 0, true);
  } else {
    const CCoord q = worldof(window, x, y);
    r = selection->SelectInWindow(press_.x, press_.y, q.x, q.y, nullptr, 0, 0, 0, kinds, 0, true);
  }
  clearmsg();
  changed_ = r != 0;
  // Also true when nothing was hit but an old selection was there, since clearing it is a change
  // to tell of as well.
  notice_ = changed_ || wasnonempty;
  UpdateSelectionSummary();
  return changed_;
}

// Asks the core what is selected and stores it for the view's commands and for the arrow keys. The
// answer is true when the last count says it is exactly one group.
template <class Base>
bool CSelectToolBase<Base>::ClassifySelection() {
  CCadView* view = GetCadView();
  if (view == nullptr || view->GetZDoc() == nullptr) return false;
  CViewSelection* s = view->GetViewSelection();
  int n1 = 0, n2 = 0, n3 = 0, n4 = 0;
  onedim_ = iisonedimselected(view->GetZDoc(), view->GetZView(), s->Record(), dimposition_, &n1, &n2, &n3, &n4);
  if (!onedim_) {
    const int p = iseldimparallel(view->GetZDoc(), view->GetZView(), s->Record());
    // 255 is turned into -1, which makes OnKeyDown skip the nudge. When one dimension is selected
    // the old value stays, as onedim_ is tested before it.
    dimsparallel_ = p == 255 ? -1 : p;
  }
  clearmsg();
  s->SetHasDimensions(n1 > 0);
  s->SetHasText(n2 > 0);
  s->SetHasSpecialRules(n3 > 0);
  s->SetIsSingleGroup(n4 == 1);
  return n4 == 1;
}

template <class Base>
void CSelectToolBase<Base>::OnKeyDown(CCadView* view, uint32_t key, uint32_t, uint32_t) {
  CCadView* v = view != nullptr ? view : GetCadView();
  if (v == nullptr || v->GetView() == nullptr || v->GetView()->Is3DView()) return;
  int dx = 0, dy = 0;
  uint32_t word = 0;
  switch (key) {
    case 37: word = 18786, dx = -1; break;
    case 38: word = 18788, dy = 1; break;
    case 39: word = 18787, dx = 1; break;
    case 40: word = 18790, dy = -1; break;
    // Backspace, Shift and Ctrl are ignored without ending the run of nudges, so Shift can be
    // pressed between two arrow keys.
    case 8: case 16: case 17: return;
    default:
      OptimiseLog();
      // Esc leaves for the default tool like every picking tool.
      if (key == qb::kKeyEscape) Base::OnKeyDown(view, key, 0, 0);
      return;
  }
  const float u = v->GetUnitScale();
  std::string sel;
  CViewSelection* selection = v->GetViewSelection();
  if (!selection->IsEmpty()) selection->GetText(&sel);
  if (sel.empty()) return;
  sel = qb::toutf8(sel);
  // One pixel's length in world units is the step, so a nudge looks the same at any zoom and gets
  // finer as the view is zoomed in.
  const float step = (window_ != nullptr ? window_ : static_cast<CGWnd*>(v))->DeviceToWorldLength(1.0);
  nudged_ = true;
  const bool shift = shiftdown();
  ClassifySelection();
  const std::string direction = res(word);
  std::string status = direction;
  CKMView* k = v->GetView();
  if (onedim_ || dimsparallel_ == 1) {
    // A dimension is moved by naming its new position, which is the last classified one plus the
    // step. With Shift held, or for several parallel dimensions, the command extends to that
    // position instead.
    const float x = dimposition_[0] + static_cast<float>(dx) * step, y = dimposition_[1] + static_cast<float>(dy) * step;
    const std::string mode = onedim_ && !shift ? " level 0 to position " : " level 0 to extend ";
    k->Execute("change " + sel + mode + PositionText(CCoord(x, y)), true, true, nullptr, true);
  } else if (dimsparallel_ != -1) {
    k->Execute(NudgeCommandText(sel, dx, dy, step, u), true, false, nullptr, true);
    const float shown = step / u;
    const bool inch = std::fabs(u - 25.4f) < 0.005f;
    status = res(18783) + direction + res(18785) +
             (shown < 0.0001f ? FormatValue(shown, 'D', 6) : FormatLengthForUnits(shown, inch ? 1 : 0));
  }
  v->SetFrameText(status, 0);
}

// Writes a point for a command. A sheet layout uses length expressions; other modes let the core
// anchor the point to an item where it can, using the selection's size, and fall back to plain
// coordinates.
template <class Base>
std::string CSelectToolBase<Base>::PositionText(CCoord point) {
  CCadView* v = GetCadView();
  if (v == nullptr || v->GetZDoc() == nullptr) return std::string();
  const float u = v->GetUnitScale() > 0.0f ? v->GetUnitScale() : 1.0f;
  auto trimmed = [](std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    return t;
  };
  // A sheet layout anchors nothing: its items belong to the placed designs.
  if (v->GetZDoc()->docmode == 3)
    return "(" + trimmed(FormatLengthAsExpr(point.x, u)) + "," + trimmed(FormatLengthAsExpr(point.y, u)) + ")";
  const zsize_tag box = igetselitemsize(v->GetZDoc(), v->GetZView(), v->GetViewSelection()->Record(), nullptr, nullptr);
  clearmsg();
  char out[520] = {};
  const int anchored = igetautoanchor(v->GetZDoc(), v->GetZView(), nullptr, 0, &box, zcoord_tag{point.x, point.y}, out, 0);
  clearmsg();
  if (anchored == 1 && out[0] != '\0') return qb::toutf8(out);
  char where[96];
  // In user units with three decimals: a point (50.8, 25.4) at a scale of 25.4 gives
  // "(2.000,1.000)". The scale was checked above, so this does not divide by zero.
  std::snprintf(where, sizeof where, "(%.3f,%.3f)", static_cast<double>(point.x / u), static_cast<double>(point.y / u));
  return where;
}

template <class Base>
void CSelectToolBase<Base>::DrawRubberBand(qb::DeviceContext* dc) {
  if (state_ != 1 || window_ == nullptr) return;
  // No band until the cursor has left the press point on at least one axis, so a plain click does
  // not flash a rectangle.
  if (std::fabs(press_.x - world_.x) < 0.005f && std::fabs(press_.y - world_.y) < 0.005f) return;
  if (corerectangle(GetCadView(), window_, window_->WorldToDevice(press_), device_)) {
    // The core's rectangle is on the picture and has to be taken off too.
    drawn_ = true;
    return;
  }
  DrawRectangle(dc, window_->WorldToDevice(press_), device_);
}

// Lets kind 3 alone through, which the other select tools leave out, and does not narrow it by the
// view's flags.
void CConSelectTool::SelectionFilter(uint8_t* kinds) { BuildKindFilter(kinds, 1); }

// The member templates are defined in this source file, so their code exists for the bases
// instantiated here. Another base class needs a line of its own or it will not link.
template class CSelectToolBase<CDragTool>;
template class CSelectToolBase<CDragPromptTool>;

// ---------------------------------------------------------------- controls and summary

const uint32_t CSelectToolControls::kButtonIds[18] = {5340, 5341, 5342, 5343, 7002, 7004, 7003, 7009, 7010,
                                                       7011, 7033, 7034, 7035, 7127, 7005, 7546, 7547, 7548};
// Drawn by scripts/make-selectbuttons.py: the up picture of button i is
// 5350 + 2i, its pushed picture the next id.
const uint32_t CSelectToolControls::kButtonPictures[18][2] = {
    {5350, 5351}, {5352, 5353}, {5354, 5355}, {5356, 5357}, {5358, 5359}, {5360, 5361},
    {5362, 5363}, {5364, 5365}, {5366, 5367}, {5368, 5369}, {5370, 5371}, {5372, 5373},
    {5374, 5375}, {5376, 5377}, {5378, 5379}, {5380, 5381}, {5382, 5383}, {5384, 5385}};

// The modes do not follow the order of the ids: 2 is button 5343 and 3 is 5342. Unknown modes
// count as 0.
uint32_t CSelectToolControls::ModeButton(int mode) {
  switch (mode) {
    case 1: return 5341;
    case 2: return 5343;
    case 3: return 5342;
    default: return 5340;
  }
}

namespace {

std::unique_ptr<qb::desk::Button> selectbutton(uint32_t id) {
  switch (id) {
    case 7035: case 7127: case 7546: case 7548: return std::make_unique<CCtlBitmapNoKillFocus>();
    case 7005: return std::make_unique<CSelectAllButton>();
    case 7547: return std::make_unique<CCtlBitmapNoKillFocusWithMsg>();
    default: return std::make_unique<CCtlBitmapButton>();
  }
}

}  // namespace

// Makes the strip with its label and eighteen buttons, which start hidden. Answers true at once if
// it exists already. The ids, pictures and buttons_ share one index, so a change to one table
// needs the same change in the others.
bool CSelectToolControls::Create(qb::desk::Window* parent, CCadView* view, int selectionmode) {
  if (window_.exists()) return true;
  if (parent == nullptr || !parent->exists()) return false;
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 200, 24};
  p.parent = parent;
  if (!window_.create(p)) return false;
  window_.SetView(view);
  const std::string caption = res(24049) + ":";
  const int extent = window_.widget() != nullptr
                         ? QFontMetrics(window_.widget()->font()).horizontalAdvance(QString::fromUtf8(caption.c_str()))
                         : 0;
  QWidget* label = qb::desk::makecontrol("STATIC", qb::kStyleChild, caption, window_.widget());
  if (label == nullptr || !label_.attach(label, &window_, 4860)) return false;
  label_.movewindow(5, 5, extent + 20, 16);
  label_.modifystyle(0, 0x202);
  int x = extent + 20;
  int last = x;
  for (int i = 0; i < 18; ++i) {
    buttons_[i] = selectbutton(kButtonIds[i]);
    QWidget* b = qb::desk::makecontrol("BUTTON", uint32_t{qb::kStyleChild} | qb::kButtonOwnerDraw, "", window_.widget());
    if (b == nullptr || !buttons_[i]->attach(b, &window_, kButtonIds[i])) {
      qb::desk::messagebox(&window_, "CBitmapButton failed", "OOPS", qb::kBoxOk);
      return false;
    }
    buttons_[i]->movewindow(x, 2, 4, 4);
    buttons_[i]->showwindow(qb::kShowHide);
    buttons_[i]->loadbitmaps(kButtonPictures[i][0], kButtonPictures[i][1], 0, 0);
    buttons_[i]->sizetocontent();
    last = x;
    const uint32_t id = kButtonIds[i];
    if (id == 7005) {
      x = 5;
    } else {
      // Buttons stand 30 pixels apart, and 60 after the last of a group. After 7005 the row starts
      // again at x 5, so the three buttons that follow share the left edge with the label.
      x += id == 5343 || id == 7004 || id == 7011 || id == 7034 || id == 7127 ? 60 : 30;
    }
  }
  for (uint32_t id : kButtonIds) window_.AddHintId(id);
  const uint32_t mode = ModeButton(selectionmode);
  for (int i = 0; i < 18; ++i) {
    const uint32_t id = kButtonIds[i];
    // These buttons get their pressed look from the start: the one for the current mode, and 7002
    // and 7033.
    if (id == mode || id == 7002 || id == 7033) buttons_[i]->sendmessage(qb::desk::kMsgButtonSetState, 1, 0);
  }
  buttons_[13]->enablewindow(false);  // 7127
  // last is the place of the final button. The row restarted at 5, so the last three stand at 5,
  // 35 and 65 and the width is 99. SetSummaryText widens the strip later.
  width_ = last + 34;
  window_.movewindow(0, 0, width_, 24);
  return true;
}

void CSelectToolControls::Enable(bool on) {
  if (!window_.exists()) return;
  if (label_.exists()) label_.enablewindow(on);
  for (auto& b : buttons_) {
    if (b == nullptr || !b->exists()) continue;
    const uint32_t id = b->dlgctrlid();
    // Buttons outside these ranges keep their state, among them 7127, which Create disabled.
    if ((id >= 5340 && id <= 5343) || (id >= 7002 && id <= 7004) || (id >= 7009 && id <= 7011) ||
        (id >= 7546 && id <= 7548))
      b->enablewindow(on);
  }
  if (!on) return;
  CCadApp* app = GetCadApp();
  if (app == nullptr) return;
  const nudgesettings* nudge = app->GetNudgeSettings();
  // The settings are copied on enabling, so a change made while the tool was suspended is picked
  // up when it goes on.
  for (int k = 0; k < 4; ++k) nudge_[k] = nudge->w[k];
  // Without the first flag the status area shows its own look again.
  if (nudge_[0] == 0)
    if (qb::desk::Window* area = window_.parent()) area->invalidate(true);
}

void CSelectToolControls::Show(bool show) {
  if (window_.exists()) window_.showwindow(show ? qb::kShowNormal : qb::kShowHide);
}

void CSelectToolControls::SetSummaryText(const std::string& text) {
  // Kept even without a window, so that the text can still be asked for.
  summary_ = text;
  if (!window_.exists()) return;
  label_.settext(text);
  // Across the status area, from its left edge to 20 pixels off its right.
  if (qb::desk::Window* area = window_.parent()) {
    const qb::winrect r = area->clientrect();
    // The area may be narrower than 20 pixels, hence the lower limit of 0.
    const int width = std::max(0, static_cast<int>(r.right - r.left) - 20);
    const qb::winrect own = window_.clientrect();
    window_.movewindow(0, 0, width, own.bottom - own.top > 0 ? own.bottom - own.top : 24);
    label_.movewindow(0, 5, width, 16);
  }
  label_.showwindow(text.empty() ? qb::kShowHide : qb::kShowNormal);
}

namespace {

// Puts the values in place of the "%s" marks from left to right: "L %s R %s" with 5 and 2 gives "L
// 5 R 2". The search goes on behind each inserted value, so a mark inside a value is not replaced.
// Surplus values are dropped.
std::string fillin(std::string pattern, const std::vector<std::string>& values) {
  size_t from = 0;
  for (const std::string& v : values) {
    const size_t at = pattern.find("%s", from);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, v);
    from = at + v.size();
  }
  return pattern;
}

std::string lengthshown(float value, int selector) {
  const std::string t = FormatLengthForUnits(value, selector);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  // Leading blanks would leave gaps in the sentence, so they are cut. An empty result from the
  // unit format falls back to the plain decimal one.
  return t.empty() ? FormatDecimal(value) : t.substr(i);
}

}  // namespace

// Describes the selection when it is exactly one line or arc and gives an empty text otherwise. An
// arc shows length and radius; a straight line shows length, angle and its extent in x and y.
// Lengths are divided by the view's scale first.
std::string SelectionSummaryText(CCadView* view, int selector) {
  if (view == nullptr || view->GetZDoc() == nullptr) return std::string();
  CViewSelection* selection = view->GetViewSelection();
  if (selection == nullptr || selection->IsEmpty()) return std::string();
  zitem* items = nullptr;
  igetselitems(view->GetZDoc(), view->GetZView(), selection->Record(), &items);
  clearmsg();
  std::string text;
  if (items != nullptr && items->next == nullptr && items->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(items)->geom;
    const float u = view->GetUnitScale();
    // A radius of exactly -1 marks a straight line in this test.
    if (g.radius != -1.0f) {
      // The values must come in the order of the marks in the resource text; a translation cannot
      // swap them.
      text = fillin(res(134), {lengthshown(g.length / u, selector), lengthshown(g.radius / u, selector)});
    } else {
      int places = 2;
      if (CKMApp* app = GetKMApp()) {
        unitsandformats units;
        app->TransferUnitsFormat(&units, 1);
        // A factor within 0.005 of 1 means metric, and its decimal places are used for the angle;
        // otherwise those for inches.
        places = std::fabs(units.factor - 1.0f) < 0.005f ? units.metric.places : units.inch.places;
      }
      const float degrees = VectorAngle(CCoord(g.startx, g.starty), CCoord(g.endx, g.endy)) / 0.01745329f;
      text = fillin(res(133), {lengthshown(g.length / u, selector), FormatValue(degrees, 'D', places),
                               lengthshown((g.endx - g.startx) / u, selector),
                               lengthshown((g.endy - g.starty) / u, selector)});
    }
  }
  // The list filled by igetselitems is freed here for every outcome that reached it, whether or
  // not a text was made.
  idelitemlist(&items);
  return text;
}

// Finds the window a captured mouse position belongs to. x and y come in as pixels of the view and
// are changed just when a close-up takes the point. A view that is not null is the answer when no
// close-up matches, even for a point outside it.
CGWnd* WindowUnderPoint(CKMView* view, int* x, int* y) {
  if (view == nullptr) return nullptr;
  const qb::winrect client = view->clientrect();
  if (*x >= client.left && *x < client.right && *y >= client.top && *y < client.bottom) {
    // Over the view: a close-up lying above it still takes the point.
    const qb::winpoint screen = view->clienttoscreen(qb::winpoint{*x, *y});
    for (CZoomWnd* w : view->GetCloseUps()) {
      if (w == nullptr || !w->exists() || !w->isvisible()) continue;
      const qb::winpoint p = w->screentoclient(screen);
      const qb::winrect r = w->clientrect();
      // Right and bottom are outside, as in Windows rectangles: a close-up 100 pixels wide takes x
      // 0 to 99. If close-ups overlap, the first in the list wins.
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
        *x = p.x, *y = p.y;
        return w;
      }
    }
    return view;
  }
  const qb::winpoint screen = view->clienttoscreen(qb::winpoint{*x, *y});
  for (CZoomWnd* w : view->GetCloseUps()) {
    if (w == nullptr || !w->exists()) continue;
    const qb::winpoint p = w->screentoclient(screen);
    const qb::winrect r = w->clientrect();
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      *x = p.x, *y = p.y;
      return w;
    }
  }
  return view;
}

// ---------------------------------------------------------------- the factory

std::unique_ptr<CTool> CreateViewTool(int id) {
  // An id not listed here gives null, so the caller has to test the result. A new tool in this
  // file can be made by id once it has a case here.
  switch (id) {
    case 25521: return std::make_unique<CZoomRect>();
    case 25865: return std::make_unique<CZoomCenterPoint>();
    case 25866: return std::make_unique<CPanZoomTool>();
    case 25584: return std::make_unique<CMakeZoomWindow>();
    case 25601: return std::make_unique<CConSelectTool>();
    default: return nullptr;
  }
}
