/*
 * Computes where the typed-input tools' value prompts and dimension texts go, and hands the
 * fitting and drawing to txdim. A layout from LayoutDimension passes to TextBoxPosition and back
 * into CDimensionPainter, which rebuilds the txdim form from it. Floating prompts work in the
 * coordinates of their parent window: FloatingPromptArea gives the view's area there, Map converts
 * view pixels, and MovePromptTo compares the result with the prompt's present rectangle. The same
 * parent must therefore be used for creating a prompt and for mapping its target. TypedKeyChar
 * stands apart and keeps no state.
 */
#include "tools/txprompts.h"

#include <cmath>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/prompts.h"
#include "app/viewtools.h"
#include "platform/base/winstyles.h"
#include "tools/dimdraw.h"
#include "ui/common/util/planegeom.h"

namespace {
constexpr float kQuarter = 0.7853981633974483f;  // 45 degrees

float distance(float x, float y) { return std::sqrt(x * x + y * y); }
}  // namespace

// The layout, the label's place and the clamp into the view are the
// dimension drawing's own rules; the boxes follow them.
DimensionLayout LayoutDimension(CCoord p1, CCoord p2, float boxwidth, float boxheight, const ArrowParameters& arrows) {
  const txdim::DimensionLayout fit =
      txdim::FitDimension(p1, p2, boxwidth, boxheight, txdim::DimensionFitParams{arrows.gap, arrows.inside, arrows.outside});
  // Just these three values are kept from the fit; DrawDimension fills in whether there is a label
  // from its own hastext argument.
  DimensionLayout out;
  out.textfits = fit.labelinside != 0;
  out.arrowsinside = fit.arrowsinside != 0;
  out.arrowlength = static_cast<float>(fit.shaft);
  return out;
}

// Both terms are absolute, so opposite directions give the same extent. A 60 by 20 box gives 60
// along 0 degrees and 20 along 90 degrees.
float BoxExtentAlong(float direction, float boxwidth, float boxheight) {
  return std::fabs(std::cos(direction)) * boxwidth + std::fabs(std::sin(direction)) * boxheight;
}

CCoord TextBoxPosition(CCoord p1, CCoord p2, float boxwidth, float boxheight, bool textfits) {
  auto pixel = [](CCoord c) {
    return qb::winpoint{static_cast<int32_t>(std::lround(c.x)), static_cast<int32_t>(std::lround(c.y))};
  };
  // The box lies at the origin because it supplies a size; the position comes back as whole
  // pixels, since the ends and the size are rounded first.
  const qb::winrect box{0, 0, static_cast<int32_t>(std::lround(boxwidth)), static_cast<int32_t>(std::lround(boxheight))};
  const qb::winpoint at = txdim::PlaceLabelBeside(pixel(p1), pixel(p2), box, textfits);
  return CCoord(static_cast<float>(at.x), static_cast<float>(at.y));
}

bool ClampRectInto(const qb::winrect& area, qb::winrect* rect, int margin) {
  return txdim::FitRectInside(area, rect, margin);
}

bool MovePromptTarget(const qb::winrect& current, qb::winpoint target, const qb::winrect& area,
                      qb::winpoint* moveto) {
  // The comparison is strict: a distance of exactly 5 pixels still moves the prompt.
  auto near = [&](qb::winpoint p) { return Distance2DInt(p, qb::winpoint{current.left, current.top}) < 5.0f; };
  if (near(target)) return false;
  qb::winrect moved{target.x, target.y, target.x + current.width(), target.y + current.height()};
  ClampRectInto(area, &moved, 5);
  const qb::winpoint clamped{moved.left, moved.top};
  // Clamping can bring a distant target back to where the prompt already is, so the distance is
  // tested again. With an area 800 wide and a 60 wide prompt at x 735, a target at x 790 is
  // clamped to 795 - 60 = 735 and nothing moves. On false, moveto is left unwritten.
  if (near(clamped)) return false;
  *moveto = clamped;
  return true;
}

bool MovePromptTo(CPrompt* prompt, qb::winpoint target, const qb::winrect& area) {
  if (prompt == nullptr) return false;
  qb::winpoint to;
  if (!MovePromptTarget(prompt->GetRect(), target, area, &to)) return false;
  prompt->MoveTo(to);
  return true;
}

// The box's extent across the line is |sin| * width + |cos| * height, obtained here from its
// diagonal d and the diagonal's angle b. A 40 by 20 box gives 20 / 2 + 10 = 20 at 0 degrees and 40
// / 2 + 10 = 30 at 90 degrees.
float LengthPromptOffset(float angle, float boxwidth, float boxheight) {
  const float d = distance(boxwidth, boxheight);
  const float b = std::atan2(boxheight, boxwidth);
  float a = std::fmod(angle, 8.0f * kQuarter);
  // fmod keeps the sign of its argument, so a negative angle needs one more turn before the octant
  // is taken.
  if (a < 0.0f) a += 8.0f * kQuarter;
  const int octant = static_cast<int>(a / kQuarter);
  // In the first and third quadrants sine and cosine have the same sign and angle + b adds the two
  // extents; in the other two the signs differ and b - angle does. The wrong choice would subtract
  // them and put the prompt too close to the line.
  const bool plus = octant == 0 || octant == 1 || octant == 4 || octant == 5;
  return std::fabs(std::sin(plus ? angle + b : b - angle)) * d / 2.0f + 10.0f;
}

// ---------------------------------------------------------------- floating prompts

qb::desk::Window* FloatingPromptParent(CCadView* view) {
  if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main->exists()) return main;
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  if (frame != nullptr && frame->exists()) return frame;
  // The view window is the last resort and may be null, which FloatingPromptArea answers with an
  // invalid area.
  return k;
}

bool CreateFloatingPrompt(CPrompt* prompt, CDragPromptTool* tool, qb::desk::Window* parent, qb::winpoint at) {
  if (prompt == nullptr) return false;
  // A prompt whose edit already exists counts as success and stays as it is: the position and
  // parent passed in are then ignored.
  if (prompt->Edit().exists()) return true;
  PromptLayout layout;
  layout.parts = 2;
  layout.editstyle = static_cast<uint32_t>(qb::kStyleBorder) | qb::kEditAutoHScroll | qb::kEditCenter;
  layout.editoption = 0;
  layout.setfont = true;
  return prompt->CreateEx(at, tool, parent, layout);
}

// Rounds first, then shifts: with the origin at (200, 80), view pixel (10.6, 20.2) becomes (211,
// 100).
qb::winpoint FloatingArea::Map(CCoord device) const {
  return qb::winpoint{origin.x + static_cast<int>(std::lround(device.x)),
                      origin.y + static_cast<int>(std::lround(device.y))};
}

FloatingArea FloatingPromptArea(CCadView* view, qb::desk::Window* parent) {
  FloatingArea out;
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  // Without both windows the result keeps valid false and an empty area, so callers must test
  // valid before using Map.
  if (k == nullptr || parent == nullptr || !k->exists() || !parent->exists()) return out;
  const qb::winrect client = k->clientrect();
  // The two windows share no coordinates of their own, so the corner goes through screen
  // coordinates.
  out.origin = parent->screentoclient(k->clienttoscreen(qb::winpoint{client.left, client.top}));
  out.area = qb::winrect{out.origin.x, out.origin.y, out.origin.x + client.width(), out.origin.y + client.height()};
  out.valid = true;
  return out;
}

CCoord PromptBoxSize(CPrompt* prompt) {
  if (prompt == nullptr) return CCoord(0.0f, 0.0f);
  const qb::winrect r = prompt->GetRect();
  return CCoord(static_cast<float>(r.width()), static_cast<float>(r.height()));
}

// ---------------------------------------------------------------- the painter

void CDimensionPainter::DrawLine(qb::DeviceContext* dc, CCoord a, CCoord b, int style, qb::colorref colour) const {
  txdim::DrawDimSegment(dc, a, b, style, colour);
  RestoreBlackPen(dc);
}

void CDimensionPainter::DrawDimension(qb::DeviceContext* dc, CCoord p1, CCoord p2, const DimensionLayout& layout,
                                      bool hastext) const {
  txdim::DimensionLayout l;
  l.nolabel = hastext ? 0 : 1;
  l.labelinside = layout.textfits ? 1 : 0;
  l.arrowsinside = layout.arrowsinside ? 1 : 0;
  l.shaft = layout.arrowlength;
  txdim::DrawLinearDimension(dc, p1, p2, l, txdim::DimensionLook());
  RestoreBlackPen(dc);
}

void CDimensionPainter::DrawAngleDimension(qb::DeviceContext* dc, CCoord centre, CCoord p1, CCoord p2,
                                           float radius) const {
  txdim::DrawAngularDimension(dc, centre, p1, p2, radius, txdim::AngularDimensionParams());
  RestoreBlackPen(dc);
}

void CDimensionPainter::DrawText(qb::DeviceContext* dc, CCoord at, const std::string& text,
                                 qb::colorref colour) const {
  txdim::DrawXorText(dc, at, text, colour);
}

char TypedKeyChar(uint32_t key, bool shift) {
  // Unshifted digits return here, so the 0x39 and 0x30 cases below are reached with shift held and
  // give the brackets. The number pad digits on the next line ignore shift.
  if (key >= 0x30 && key <= 0x39 && !shift) return static_cast<char>('0' + (key - 0x30));
  if (key >= 0x60 && key <= 0x69) return static_cast<char>('0' + (key - 0x60));
  switch (key) {
    case 0xBE: case 0x6E: return '.';
    case 0xBD: case 0x6D: return '-';
    case 0xBB: return shift ? '+' : '=';
    case 0x6B: return '+';
    case 0x6A: return '*';
    case 0xBF: case 0x6F: return '/';
    case 0x39: return '(';
    case 0x30: return ')';
    default: return '\0';
  }
}

