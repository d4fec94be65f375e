#include "tools/txprompts.h"

#include <cmath>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "app/mainframe.h"
#include "app/prompts.h"
#include "app/viewtools.h"
#include "platform/base/winstyles.h"
#include "tools/dimdraw.h"

namespace {
constexpr float kTol = 0.005f;
constexpr float kQuarter = 0.7853981633974483f;  // 45 degrees

float distance(float x, float y) { return std::sqrt(x * x + y * y); }
}  // namespace

DimensionLayout LayoutDimension(CCoord p1, CCoord p2, float boxwidth, float boxheight, const ArrowParameters& arrows) {
  DimensionLayout out;
  const float f = distance(p2.x - p1.x, p2.y - p1.y);
  const bool notext = boxwidth <= kTol || boxheight <= kTol;
  float d = 0.0f;
  if (!notext && f > kTol) d = BoxExtentAlong(std::atan2(p2.y - p1.y, p2.x - p1.x), boxwidth, boxheight);
  const float g = 2.0f * static_cast<float>(arrows.gap);
  if (f > g + 2.0f * arrows.inside + d) {
    out.textfits = true;
    out.arrowsinside = true;
    out.arrowlength = (f - d - g) / 2.0f;
  } else if (f > g + d) {
    out.textfits = true;
    out.arrowsinside = false;
    out.arrowlength = arrows.outside;
  } else {
    out.textfits = false;
    out.arrowsinside = f > 2.0f * arrows.inside;
    out.arrowlength = out.arrowsinside ? arrows.inside : arrows.outside;
  }
  return out;
}

float BoxExtentAlong(float direction, float boxwidth, float boxheight) {
  return std::fabs(std::cos(direction)) * boxwidth + std::fabs(std::sin(direction)) * boxheight;
}

CCoord TextBoxPosition(CCoord p1, CCoord p2, float boxwidth, float boxheight, bool textfits) {
  if (std::fabs(p1.x - p2.x) <= kTol && std::fabs(p1.y - p2.y) <= kTol) return p1;
  if (textfits) return CCoord((p1.x + p2.x) / 2.0f - boxwidth / 2.0f, (p1.y + p2.y) / 2.0f - boxheight / 2.0f);
  const float x = p2.x > p1.x ? p2.x + 10.0f : p2.x - 10.0f - boxwidth;
  const float y = p2.y > p1.y ? p2.y + 10.0f : p2.y - boxheight - 10.0f;
  return CCoord(x, y);
}

bool ClampRectInto(const qb::winrect& area, qb::winrect* rect, int margin) {
  const int w = rect->width(), h = rect->height();
  if (w > area.width() || h > area.height()) return false;
  int left = rect->left, top = rect->top;
  if (left + w > area.right - margin) left = area.right - margin - w;
  if (top + h > area.bottom - margin) top = area.bottom - margin - h;
  if (left < area.left + margin) left = area.left + margin;
  if (top < area.top + margin) top = area.top + margin;
  *rect = qb::winrect{left, top, left + w, top + h};
  return true;
}

bool MovePromptTarget(const qb::winrect& current, qb::winpoint target, const qb::winrect& area,
                      qb::winpoint* moveto) {
  auto near = [&](qb::winpoint p) {
    return distance(static_cast<float>(p.x - current.left), static_cast<float>(p.y - current.top)) < 5.0f;
  };
  if (near(target)) return false;
  qb::winrect moved{target.x, target.y, target.x + current.width(), target.y + current.height()};
  ClampRectInto(area, &moved, 5);
  const qb::winpoint clamped{moved.left, moved.top};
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

float LengthPromptOffset(float angle, float boxwidth, float boxheight) {
  const float d = distance(boxwidth, boxheight);
  const float b = std::atan2(boxheight, boxwidth);
  float a = std::fmod(angle, 8.0f * kQuarter);
  if (a < 0.0f) a += 8.0f * kQuarter;
  const int octant = static_cast<int>(a / kQuarter);
  const bool plus = octant == 0 || octant == 1 || octant == 4 || octant == 5;
  return std::fabs(std::sin(plus ? angle + b : b - angle)) * d / 2.0f + 10.0f;
}

// ---------------------------------------------------------------- floating prompts

qb::desk::Window* FloatingPromptParent(CCadView* view) {
  if (CMainFrame* main = CMainFrame::Get(); main != nullptr && main->exists()) return main;
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  if (frame != nullptr && frame->exists()) return frame;
  return k;
}

bool CreateFloatingPrompt(CPrompt* prompt, CDragPromptTool* tool, qb::desk::Window* parent, qb::winpoint at) {
  if (prompt == nullptr) return false;
  if (prompt->Edit().exists()) return true;
  PromptLayout layout;
  layout.parts = 2;
  layout.editstyle = static_cast<uint32_t>(qb::kStyleBorder) | qb::kEditAutoHScroll | qb::kEditCenter;
  layout.editoption = 0;
  layout.setfont = true;
  return prompt->CreateEx(at, tool, parent, layout);
}

qb::winpoint FloatingArea::Map(CCoord device) const {
  return qb::winpoint{origin.x + static_cast<int>(std::lround(device.x)),
                      origin.y + static_cast<int>(std::lround(device.y))};
}

FloatingArea FloatingPromptArea(CCadView* view, qb::desk::Window* parent) {
  FloatingArea out;
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  if (k == nullptr || parent == nullptr || !k->exists() || !parent->exists()) return out;
  const qb::winrect client = k->clientrect();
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

