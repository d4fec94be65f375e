/*
 * Draws lines, polygons, ellipses, curves, recorded paths and block copies in software into a
 * shared pixel surface. Outside a path, figures mark their pixels in a per-surface mark list, and
 * applying the list colours each marked pixel once; lone thin lines, blits and most rectangle
 * fills write straight away. Inside a path, figures are only recorded until the path is filled or
 * stroked. A fill has to be applied before its outline is marked, since both share the one mark
 * list. The clip rectangle is kept within the surface, and the pixel accessors rely on that
 * because they check no bounds themselves.
 */
#include "platform/base/rasterdc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct fpoint {
  double x, y;
};

// An explicit font width wins; otherwise the cell is 0.6 of the absolute height, rounded, and at
// least 1. A height of -20 gives 12, and 16 gives 9.6, so 10.
int32_t cellwidthof(const dcfont& f) {
  if (f.width > 0) return f.width;
  int32_t h = f.height < 0 ? -f.height : f.height;
  return std::max<int32_t>(1, (int32_t)std::lround(h * 0.6));
}

// Both inputs are expected as plain 24-bit colours. The inverting operations mask their result
// because the complement would otherwise set the top eight bits.
colorref combine(dcrop rop, colorref d, colorref c) {
  switch (rop) {
    case dcrop::copy: return c;
    case dcrop::exclusiveor: return d ^ c;
    case dcrop::maskpen: return d & c;
    case dcrop::mergepen: return d | c;
    case dcrop::notxorpen: return ~(d ^ c) & 0xFFFFFF;
    case dcrop::invert: return ~d & 0xFFFFFF;
    case dcrop::nop: return d;
    case dcrop::black: return 0;
    case dcrop::white: return 0xFFFFFF;
  }
  return c;
}

// The points of an elliptic arc about (cx, cy), from angle a0 through sweep
// (radians, counter-clockwise on the screen), with consecutive duplicates
// dropped.
void arcpoints(double cx, double cy, double rx, double ry, double a0, double sweep, std::vector<dcpoint>* pts) {
  // About one step for each pixel of arc length on the larger radius, so neighbouring points lie
  // about a pixel apart: radius 10 over a full turn gives 62 steps. The minimum of 8 keeps tiny
  // arcs from collapsing to a point too early.
  int steps = std::max(8, (int)(std::max(rx, ry) * std::fabs(sweep)));
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + sweep * i / steps;
    // The sine is subtracted because y grows downwards, which makes positive sweeps run
    // counter-clockwise.
    dcpoint p{(int32_t)std::lround(cx + rx * std::cos(a)), (int32_t)std::lround(cy - ry * std::sin(a))};
    // The comparison also covers a point the caller had already put in the list, so a start point
    // equal to the arc's first point is not repeated.
    if (pts->empty() || pts->back().x != p.x || pts->back().y != p.y) pts->push_back(p);
  }
}

}  // namespace

// Modes not listed fall back to copy, so an unknown mode passed through here and then modeofrop
// comes back as kModeCopyPen.
dcrop ropofmode(int mode) {
  switch (mode) {
    case kModeBlack: return dcrop::black;
    case kModeNot: return dcrop::invert;
    case kModeXorPen: return dcrop::exclusiveor;
    case kModeMaskPen: return dcrop::maskpen;
    case kModeNotXorPen: return dcrop::notxorpen;
    case kModeNop: return dcrop::nop;
    case kModeMergePen: return dcrop::mergepen;
    case kModeWhite: return dcrop::white;
    default: return dcrop::copy;
  }
}

int modeofrop(dcrop rop) {
  switch (rop) {
    case dcrop::black: return kModeBlack;
    case dcrop::invert: return kModeNot;
    case dcrop::exclusiveor: return kModeXorPen;
    case dcrop::maskpen: return kModeMaskPen;
    case dcrop::notxorpen: return kModeNotXorPen;
    case dcrop::nop: return kModeNop;
    case dcrop::mergepen: return kModeMergePen;
    case dcrop::white: return kModeWhite;
    case dcrop::copy: break;
  }
  return kModeCopyPen;
}

// ---------------------------------------------------------------- surface

rastersurface::rastersurface(int32_t width, int32_t height, pixelformat format, colorref fill)
    : width_(std::max<int32_t>(0, width)),
      height_(std::max<int32_t>(0, height)),
      format_(format),
      stride_(width_ * (format == pixelformat::rgb24 ? 3 : 4)) {
  // Rows are packed without padding, so an rgb24 row of 5 pixels takes 15 bytes. Negative sizes
  // were clamped to zero above, which leaves an empty buffer that must not be indexed.
  bytes_.assign((size_t)stride_ * height_, 0);
  this->fill(fill);
}

// The caller must keep x and y within the surface. A 32-bit pixel is one native word with red in
// bits 16 to 23, and its top byte is dropped; an rgb24 pixel is the bytes red, green, blue. The
// memcpy avoids any alignment or aliasing assumption about the byte buffer.
colorref rastersurface::get(int32_t x, int32_t y) const {
  if (format_ == pixelformat::xrgb32) {
    uint32_t w;
    std::memcpy(&w, &bytes_[(size_t)y * stride_ + (size_t)x * 4], 4);
    return rgbcolor((w >> 16) & 255, (w >> 8) & 255, w & 255);
  }
  const uint8_t* p = &bytes_[(size_t)y * stride_ + (size_t)x * 3];
  return rgbcolor(p[0], p[1], p[2]);
}

// Same layout and same precondition as get. The top byte of a 32-bit pixel is always written as
// 0xFF, so pixels stored here are opaque.
void rastersurface::put(int32_t x, int32_t y, colorref rgb) {
  if (format_ == pixelformat::xrgb32) {
    uint32_t w = 0xFF000000u | ((uint32_t)redof(rgb) << 16) | ((uint32_t)greenof(rgb) << 8) | (uint32_t)blueof(rgb);
    std::memcpy(&bytes_[(size_t)y * stride_ + (size_t)x * 4], &w, 4);
    return;
  }
  uint8_t* p = &bytes_[(size_t)y * stride_ + (size_t)x * 3];
  p[0] = (uint8_t)redof(rgb);
  p[1] = (uint8_t)greenof(rgb);
  p[2] = (uint8_t)blueof(rgb);
}

// Covers columns x0 up to but not including x1. Nothing is clipped here, so the caller passes a
// range that lies inside the row.
void rastersurface::fillspan(int32_t x0, int32_t x1, int32_t y, colorref rgb) {
  if (x1 <= x0) return;
  const size_t bpp = format_ == pixelformat::xrgb32 ? 4 : 3;
  uint8_t* row = &bytes_[(size_t)y * stride_ + (size_t)x0 * bpp];
  // The pixel once, then doubled: the copies are as long as the span is.
  put(x0, y, rgb);
  const size_t total = (size_t)(x1 - x0) * bpp;
  size_t done = bpp;
  while (done < total) {
    // The source is the part already written and n is never longer than it, so the two ranges
    // cannot overlap. Ten 4-byte pixels are completed by copies of 4, 8, 16 and finally 8 bytes.
    const size_t n = std::min(done, total - done);
    std::memcpy(row + done, row, n);
    done += n;
  }
}

void rastersurface::fill(colorref rgb) {
  // An empty surface has no first byte to address, so it has to leave before the row pointers are
  // formed.
  if (width_ <= 0 || height_ <= 0) return;
  fillspan(0, width_, 0, rgb);
  // The first row serves as the template for all others, which works because every row has the
  // same stride and colour.
  for (int32_t y = 1; y < height_; ++y) std::memcpy(&bytes_[(size_t)y * stride_], bytes_.data(), (size_t)stride_);
}

// ---------------------------------------------------------------- state

RasterDC::RasterDC(int32_t width, int32_t height, colorref fill, pixelformat format)
    : surface_(std::make_shared<rastersurface>(width, height, format, fill & 0xFFFFFF)) {
  clip_ = {0, 0, this->width(), this->height()};
}

RasterDC::RasterDC(std::shared_ptr<rastersurface> surface) : surface_(std::move(surface)) {
  clip_ = {0, 0, this->width(), this->height()};
}

// Fills the whole surface, regardless of the clip rectangle and the current raster operation. Two
// opposite corners are reported as touched in place of every pixel.
void RasterDC::clear(colorref color) {
  surf().fill(resolve(color));
  touch(0, 0);
  touch(width() - 1, height() - 1);
}

void RasterDC::selectsurface(std::shared_ptr<rastersurface> surface) {
  if (surface == nullptr) return;
  surface_.p = std::move(surface);
  // Marks are stored as y * width + x of the old surface, so with another width they would name
  // the wrong pixels or run past the end. The clip must likewise be rebuilt for the new size.
  markbits_.clear();
  marked_.clear();
  clip_ = {0, 0, width(), height()};
  clipped_ = false;
}

// A null rectangle restores the full surface. Otherwise the rectangle is cut down to the surface,
// which keeps clipped drawing inside the pixel buffer.
void RasterDC::setcliprect(const dcrect* rect) {
  const int32_t w = width(), h = height();
  if (rect == nullptr) {
    clip_ = {0, 0, w, h};
    clipped_ = false;
    return;
  }
  clip_.left = std::clamp(rect->left, 0, w);
  clip_.top = std::clamp(rect->top, 0, h);
  // The lower bound is the left edge just computed, so an inverted or outlying rectangle becomes
  // empty and never has right below left. On a surface 100 wide, left 120 and right 150 both
  // become 100.
  clip_.right = std::clamp(rect->right, clip_.left, w);
  clip_.bottom = std::clamp(rect->bottom, clip_.top, h);
  clipped_ = true;
}

int RasterDC::getclipbox(dcrect* rect) const {
  if (rect != nullptr) *rect = clip_;
  return clip_.right > clip_.left && clip_.bottom > clip_.top ? kRegionSimple : kRegionNull;
}

// A palette reference carries its index in the low 16 bits, and an index past the end of the
// palette gives black. Other values just lose their top byte, so the result is always a 24-bit
// colour.
colorref RasterDC::resolve(colorref c) const {
  if (ispaletteref(c)) {
    size_t i = c & 0xFFFF;
    return i < palette_.size() ? (palette_[i] & 0xFFFFFF) : 0;
  }
  return c & 0xFFFFFF;
}

// The output rectangle is left alone when nothing has been touched.
bool RasterDC::touched(dcrect* rect) const {
  if (dirty_.right <= dirty_.left) return false;
  if (rect != nullptr) *rect = dirty_;
  return true;
}

// Takes a colour that has already gone through resolve. Pixels outside the clip are dropped here,
// so callers may pass any coordinates; operations other than copy read the old pixel first.
void RasterDC::putpixel(int32_t x, int32_t y, colorref color) {
  if (!inclip(x, y)) return;
  touch(x, y);
  rastersurface& s = surf();
  if (rop_ == dcrop::copy) s.put(x, y, color);
  else s.put(x, y, combine(rop_, s.get(x, y), color));
}

// Remembers a pixel to be coloured later. A pixel marked twice by overlapping parts of a figure is
// listed once, which matters for operations such as exclusiveor, where a second application would
// undo the first.
void RasterDC::mark(int32_t x, int32_t y) {
  if (!inclip(x, y)) return;
  // The flag array is created on first use, one entry for each pixel of the surface, and is kept
  // for later figures.
  if (markbits_.empty()) markbits_.assign((size_t)width() * height(), 0);
  int32_t i = y * width() + x;
  if (markbits_[i]) return;
  markbits_[i] = 1;
  marked_.push_back(i);
}

// Colours every marked pixel once and leaves the list empty for the next figure. Only the flags of
// listed pixels are reset, so the cost follows the size of the figure and not that of the surface.
void RasterDC::applymarks(colorref color) {
  color = resolve(color);
  const int32_t w = width();
  for (int32_t i : marked_) {
    markbits_[i] = 0;
    putpixel(i % w, i / w, color);
  }
  marked_.clear();
}

void RasterDC::applymarkspattern(const dcbrush& brush) {
  const int32_t w = width();
  for (int32_t i : marked_) {
    markbits_[i] = 0;
    int32_t x = i % w, y = i / w;
    // The 8 by 8 tile is anchored at the surface origin, not at the figure, so neighbouring fills
    // line up. Pixel (10, 3) uses entry 3 * 8 + 2 = 26.
    putpixel(x, y, resolve(brush.pattern[(y & 7) * 8 + (x & 7)]));
  }
  marked_.clear();
}

// A hollow brush is not tested here; the fill routines return before marking anything when the
// brush is hollow.
void RasterDC::applymarksfill() {
  if (brush_.kind == dcbrushkind::pattern) applymarkspattern(brush_);
  else applymarks(brush_.color);
}

void RasterDC::setpixel(int32_t x, int32_t y, colorref color) { putpixel(x, y, resolve(color)); }

// Outside the surface the result has all 32 bits set, which no 24-bit pixel colour can equal. The
// clip rectangle does not restrict reading.
colorref RasterDC::getpixel(int32_t x, int32_t y) const {
  if (x < 0 || x >= width() || y < 0 || y >= height()) return 0xFFFFFFFFu;
  return surf().get(x, y);
}

// Tells whether the given step along a line is drawn. Pattern entries alternate between drawn and
// skipped lengths, beginning with drawn. With kPenDash, 18 on and 6 off, position 20 leaves 2
// after the first entry, falls in the second and is skipped.
bool RasterDC::dashon(uint64_t pos) const {
  static const uint32_t kDash[2] = {18, 6}, kDot[2] = {3, 3};
  const uint32_t* pattern = nullptr;
  size_t n = 0;
  switch (pen_.style & kPenKindMask) {
    case kPenSolid: return true;
    case kPenUserDash: pattern = pen_.dashes.data(); n = pen_.dashes.size(); break;
    case kPenDash: pattern = kDash; n = 2; break;
    case kPenDot: pattern = kDot; n = 2; break;
    default: return true;
  }
  uint64_t period = 0;
  for (size_t i = 0; i < n; ++i) period += pattern[i];
  // An empty pattern or one of zeros counts as solid, which also keeps the modulo below from
  // dividing by zero.
  if (period == 0) return true;
  uint64_t p = pos % period;
  for (size_t i = 0; i < n; ++i) {
    if (p < pattern[i]) return (i % 2) == 0;
    p -= pattern[i];
  }
  return true;
}

// ---------------------------------------------------------------- lines

namespace {

using wide = __int128;

// Division in C++ truncates towards zero, while the step formulas need rounding down for negative
// values too: -7 by 2 must give -4, not -3. The 128-bit type is needed because products of two
// 32-bit distances, doubled, can exceed 64 bits.
wide floordiv(wide a, wide b) {
  wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
wide ceildiv(wide a, wide b) { return -floordiv(-a, b); }

// The steps [first, last] of a Bresenham walk of n steps along the major axis
// (start m0, direction sm) whose pixels can lie inside the clip: the major
// coordinate within [lo, hi] and the minor one (start q0, direction sq,
// after k(i) = floor((2 dq i + dm - t) / (2 dm)) minor steps) within
// [qlo, qhi]. Empty when first > last.
void clipsteps(int64_t n, int64_t m0, int sm, int64_t lo, int64_t hi, int64_t dm, int64_t q0, int sq, int64_t qlo,
               int64_t qhi, int64_t dq, int t, int64_t* first, int64_t* last) {
  // The last of the n steps is n - 1 because the end point is not part of the walk. Each test
  // below only narrows this range. A horizontal line from x = -50 to 50 with clip columns 0 to 9
  // keeps steps 50 to 59.
  wide a = 0, b = n - 1;
  // Major axis: m0 + sm i within [lo, hi].
  const wide mi0 = sm > 0 ? wide(lo) - m0 : wide(m0) - hi, mi1 = sm > 0 ? wide(hi) - m0 : wide(m0) - lo;
  a = std::max(a, mi0);
  b = std::min(b, mi1);
  // Minor axis: k(i) within [kmin, kmax].
  const wide kmin = sq > 0 ? wide(qlo) - q0 : wide(q0) - qhi, kmax = sq > 0 ? wide(qhi) - q0 : wide(q0) - qlo;
  // With no minor movement the line stays on its starting row or column: it is either wholly
  // within the minor range or wholly outside. The general formulas would divide by zero here.
  if (dq == 0) {
    if (kmin > 0 || kmax < 0) b = a - 1;
  } else {
    // k(i) >= kmin  <=>  2 dq i >= 2 dm kmin - dm + t
    a = std::max(a, ceildiv(2 * wide(dm) * kmin - dm + t, 2 * wide(dq)));
    // k(i) <= kmax  <=>  2 dq i < 2 dm (kmax + 1) - dm + t
    b = std::min(b, ceildiv(2 * wide(dm) * (kmax + 1) - dm + t, 2 * wide(dq)) - 1);
  }
  *first = a > b ? 1 : static_cast<int64_t>(a);
  *last = a > b ? 0 : static_cast<int64_t>(b);
}

}  // namespace

// Bresenham from a towards b; b itself is not drawn. A lone segment never
// meets itself, so it may draw at once instead of marking. Only the steps
// that can reach the clip rectangle are walked (a segment may run far off
// the surface); the dash position still counts every step.
void RasterDC::cosmeticline(dcpoint a, dcpoint b, uint64_t* dashpos, bool direct) {
  // Widened to 64 bits before subtracting, since two 32-bit coordinates can be further apart than
  // 32 bits hold.
  int64_t dx = std::llabs((int64_t)b.x - a.x), dy = std::llabs((int64_t)b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  const bool solid = (pen_.style & kPenKindMask) == kPenSolid;
  const colorref color = resolve(pen_.color);
  // The dash position advances for skipped pixels as well as drawn ones, because it measures
  // distance along the line.
  auto plot = [&](int64_t px, int64_t py) {
    if (!solid && !dashon((*dashpos)++)) return;
    if (direct) putpixel((int32_t)px, (int32_t)py, color);
    else mark((int32_t)px, (int32_t)py);
  };
  // One step for each pixel of the longer axis. Equal end points give zero steps, so the line
  // draws nothing.
  const int64_t steps = std::max(dx, dy);
  int64_t first = 0, last = steps - 1;
  // The clip is a rectangle, so when both ends lie in it every pixel between them does too.
  if (inclip(a.x, a.y) && inclip(b.x, b.y)) {
    // Wholly inside: every step (the common case needs no clipping).
  } else if (dx >= dy)
    clipsteps(dx, a.x, sx, clip_.left, (int64_t)clip_.right - 1, dx, a.y, sy, clip_.top, (int64_t)clip_.bottom - 1, dy,
              sy > 0 ? 0 : 1, &first, &last);
  else
    clipsteps(dy, a.y, sy, clip_.top, (int64_t)clip_.bottom - 1, dy, a.x, sx, clip_.left, (int64_t)clip_.right - 1, dx,
              sx > 0 ? 0 : 1, &first, &last);
  if (first > last) {
    // An invisible segment still uses up its length of the pattern, so the dashes of the next
    // segment start where they would have without clipping.
    if (!solid) *dashpos += (uint64_t)steps;
    return;
  }
  if (!solid) *dashpos += (uint64_t)first;
  if (dx >= dy) {
    // Restarts the walk at step first with the state it would have had after walking there from a.
    // The 0 or 1 matches the tie rule in the loop: an exact half moves on only when the minor axis
    // runs in the positive direction. For dx 10, dy 4, first 5 and sy positive, k is floor(50 /
    // 20) = 2 and err is 48 - 10 - 40 = -2, the same as five single steps produce.
    const int64_t k = first == 0 ? 0 : (int64_t)floordiv(2 * wide(dy) * first + dx - (sy > 0 ? 0 : 1), 2 * wide(dx));
    int64_t x = a.x + sx * first, y = a.y + sy * k;
    int64_t err = first == 0 ? 2 * dy - dx : (int64_t)(2 * wide(dy) * (first + 1) - dx - 2 * wide(dx) * k);
    for (int64_t i = first; i <= last; ++i) {
      plot(x, y);
      if (err > 0 || (err == 0 && sy > 0)) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    // The same restart with the axes exchanged, for lines that are taller than wide.
    const int64_t k = first == 0 ? 0 : (int64_t)floordiv(2 * wide(dx) * first + dy - (sx > 0 ? 0 : 1), 2 * wide(dy));
    int64_t x = a.x + sx * k, y = a.y + sy * first;
    int64_t err = first == 0 ? 2 * dx - dy : (int64_t)(2 * wide(dx) * (first + 1) - dy - 2 * wide(dy) * k);
    for (int64_t i = first; i <= last; ++i) {
      plot(x, y);
      if (err > 0 || (err == 0 && sx > 0)) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
  // Counts the steps beyond the last one walked. Together with the skipped start and the plotted
  // part, the position has then moved by exactly the full number of steps.
  if (!solid) *dashpos += (uint64_t)(steps - 1 - last);
}

// Pixels whose centres lie inside the rings.
void RasterDC::scanfill(const std::vector<std::vector<dcpoint>>& rings, dcfillmode mode) {
  // Marks, but does not colour; the caller applies the marks afterwards. All rings are scanned
  // together, so one ring can cut a hole in another, and each is closed implicitly from its last
  // point to its first.
  std::vector<std::vector<fpoint>> f;
  for (const auto& r : rings) {
    std::vector<fpoint> v;
    for (const auto& p : r) v.push_back({(double)p.x, (double)p.y});
    f.push_back(std::move(v));
  }
  double ymin = 1e300, ymax = -1e300;
  for (const auto& r : f)
    for (const auto& p : r) {
      ymin = std::min(ymin, p.y);
      ymax = std::max(ymax, p.y);
    }
  // No points at all leave the limits in their starting, inverted state.
  if (ymin > ymax) return;
  int32_t y0 = (int32_t)std::max<double>(clip_.top, std::floor(ymin));
  int32_t y1 = (int32_t)std::min<double>(clip_.bottom - 1, std::ceil(ymax));
  struct crossing {
    double x;
    int dir;
  };
  std::vector<crossing> xs;
  for (int32_t y = y0; y <= y1; ++y) {
    // Rows are sampled through their pixel centres. Ring points are whole numbers, so a sample
    // line never passes exactly through a vertex.
    double cy = y + 0.5;
    xs.clear();
    for (const auto& r : f) {
      size_t n = r.size();
      for (size_t i = 0; i < n; ++i) {
        fpoint a = r[i], b = r[(i + 1) % n];
        // Horizontal edges cannot cross a sample line, and their zero height would divide by zero
        // below.
        if (a.y == b.y) continue;
        bool up = a.y < b.y;
        double lo = up ? a.y : b.y, hi = up ? b.y : a.y;
        if (cy < lo || cy >= hi) continue;
        double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
        xs.push_back({x, up ? 1 : -1});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const crossing& l, const crossing& r) { return l.x < r.x; });
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // The running sum of edge directions is the winding number of the interval to the right of
      // this crossing. For two nested rings of the same direction it goes 1, 2, 1, so the centre
      // is filled by winding, while alternate mode skips the odd interval and leaves a hole.
      wind += xs[i].dir;
      bool inside = mode == dcfillmode::alternate ? ((i % 2) == 0) : (wind != 0);
      if (!inside) continue;
      // Pixel x is inside when x + 0.5 lies in [xs[i], xs[i+1]).
      int32_t xa = (int32_t)std::ceil(xs[i].x - 0.5);
      int32_t xb = (int32_t)std::ceil(xs[i + 1].x - 0.5);
      // Narrowing to the clip first keeps a shape that reaches far off the surface from looping
      // over pixels that mark would reject.
      xa = std::max(xa, clip_.left);
      xb = std::min(xb, clip_.right);
      for (int32_t x = xa; x < xb; ++x) mark(x, y);
    }
  }
}

// Marks the pixels whose centres lie strictly within r of the given centre. It can overlap
// segments and other discs freely, since a pixel already marked is not listed again.
void RasterDC::widedisc(double cx, double cy, double r) {
  int32_t x0 = (int32_t)std::floor(cx - r - 1), x1 = (int32_t)std::ceil(cx + r + 1);
  int32_t y0 = (int32_t)std::floor(cy - r - 1), y1 = (int32_t)std::ceil(cy + r + 1);
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy < r * r) mark(x, y);
    }
}

// A wide segment as the rectangle of the pen width around its centre line
// (pixel centres), with the pen's end caps.
void RasterDC::widesegment(dcpoint a, dcpoint b) {
  double h = pen_.width / 2.0;
  double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  double dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
  uint32_t cap = pen_.style & kPenCapMask;
  // A segment without length has no direction to normalise. It leaves a dot with round caps and
  // nothing with the others.
  if (len == 0) {
    if (cap == kPenCapRound) widedisc(ax, ay, h);
    return;
  }
  // (ux, uy) is the unit direction and (nx, ny) the perpendicular scaled to half the pen width, so
  // adding and subtracting the latter gives the two long sides.
  double ux = dx / len, uy = dy / len, nx = -uy * h, ny = ux * h;
  // Square caps lengthen the rectangle by half the pen width at both ends; otherwise it stops at
  // the end points' pixel centres.
  if (cap == kPenCapSquare) {
    ax -= ux * h;
    ay -= uy * h;
    bx += ux * h;
    by += uy * h;
  }
  // Corners in 1/256 pixel so that the scan fill works on integers.
  auto q = [](double v) { return (int32_t)std::lround(v * 256); };
  // Corners run in order round the rectangle, as the edge loop below needs. From (2, 5) to (6, 5)
  // with width 4, the rows span 3.5 to 7.5 and the columns 2.5 to 6.5, which marks rows 3 to 6 and
  // columns 2 to 5.
  std::vector<dcpoint> ring = {{q(ax + nx), q(ay + ny)},
                               {q(bx + nx), q(by + ny)},
                               {q(bx - nx), q(by - ny)},
                               {q(ax - nx), q(ay - ny)}};
  // Scan in the fine grid: mark pixels whose centres are inside.
  double ymin = 1e300, ymax = -1e300;
  for (auto& p : ring) {
    ymin = std::min(ymin, p.y / 256.0);
    ymax = std::max(ymax, p.y / 256.0);
  }
  for (int32_t y = (int32_t)std::floor(ymin); y <= (int32_t)std::ceil(ymax); ++y) {
    double cy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < 4; ++i) {
      double x0 = ring[i].x / 256.0, y0 = ring[i].y / 256.0;
      double x1 = ring[(i + 1) % 4].x / 256.0, y1 = ring[(i + 1) % 4].y / 256.0;
      if (y0 == y1) continue;
      double lo = std::min(y0, y1), hi = std::max(y0, y1);
      // The half-open range counts a corner shared by two edges once, so crossings come in pairs.
      if (cy < lo || cy >= hi) continue;
      xs.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int32_t xa = (int32_t)std::ceil(xs[i] - 0.5), xb = (int32_t)std::ceil(xs[i + 1] - 0.5);
      for (int32_t x = xa; x < xb; ++x) mark(x, y);
    }
  }
  if (cap == kPenCapRound) {
    // Uses the original points, not ax and bx, as the centres of the caps.
    widedisc(a.x + 0.5, a.y + 0.5, h);
    widedisc(b.x + 0.5, b.y + 0.5, h);
  }
}

// Strokes one figure with the current pen. A geometric pen wider than 1 is built from rectangles
// and discs, and other pens draw one-pixel lines. The marks are applied once at the end, so
// overlapping parts of the figure are combined with the background only once.
void RasterDC::strokefigure(const dcpoint* points, int count, bool closed) {
  if (count < 1 || (pen_.style & kPenKindMask) == kPenNull) return;
  bool geometric = (pen_.style & kPenGeometric) != 0 && pen_.width > 1;
  // Shared by all segments, so a dash pattern carries on round the corners instead of restarting
  // at each one.
  uint64_t dashpos = 0;
  int segs = closed ? count : count - 1;
  if (!geometric && segs == 1) {
    // The modulo keeps a closed figure of one point from reading past the array; it then yields a
    // line without length.
    cosmeticline(points[0], points[1 % count], &dashpos, true);
    return;
  }
  for (int i = 0; i < segs; ++i) {
    dcpoint a = points[i], b = points[(i + 1) % count];
    if (geometric) {
      widesegment(a, b);
      // A join belongs to the vertex where a segment starts. The first point of an open figure is
      // an end and not a join, so it gets no disc.
      bool inner = closed || i > 0;
      if (inner && (pen_.style & kPenJoinMask) == kPenJoinRound)
        widedisc(a.x + 0.5, a.y + 0.5, pen_.width / 2.0);
    } else {
      // Marks keep a pixel shared by two segments from being combined
      // twice; a plain copy gives the same pixel either way.
      cosmeticline(a, b, &dashpos, rop_ == dcrop::copy);
    }
  }
  applymarks(pen_.color);
}

// The common exit for outlines: stroked at once, or stored while a path is being recorded.
void RasterDC::emitfigure(const dcpoint* points, int count, bool closed) {
  if (count < 1) return;
  if (!inpath_) {
    strokefigure(points, count, closed);
    return;
  }
  // A figure that starts where the open figure ends continues it.
  if (!path_.empty() && !path_.back().closed && !path_.back().points.empty()) {
    const dcpoint& last = path_.back().points.back();
    if (last.x == points[0].x && last.y == points[0].y) {
      // The shared point is already stored, so it is skipped. After moveto(0, 0), lineto(5, 0) and
      // lineto(5, 5) the path holds one figure of three points, which lets joins and fills treat
      // it as connected.
      path_.back().points.insert(path_.back().points.end(), points + 1, points + count);
      path_.back().closed = closed;
      return;
    }
  }
  figure f;
  f.points.assign(points, points + count);
  f.closed = closed;
  path_.push_back(std::move(f));
}

void RasterDC::moveto(int32_t x, int32_t y) {
  cur_ = {x, y};
  // Begins a new figure of a single point, which a following lineto from the same position
  // extends.
  if (inpath_) path_.push_back(figure{{cur_}, false});
}

void RasterDC::lineto(int32_t x, int32_t y) {
  dcpoint pts[2] = {cur_, {x, y}};
  emitfigure(pts, 2, false);
  cur_ = {x, y};
}

// Starts at its own first point and neither uses nor moves the current position.
void RasterDC::polyline(const dcpoint* points, int count) {
  if (count < 2) return;
  emitfigure(points, count, false);
}

void RasterDC::fillpolygon(const dcpoint* points, int count, dcfillmode mode) {
  if (count < 2 || brush_.kind == dcbrushkind::hollow) return;
  scanfill({std::vector<dcpoint>(points, points + count)}, mode);
  applymarksfill();
}

void RasterDC::polygon(const dcpoint* points, int count, dcfillmode mode) {
  if (count < 2) return;
  if (inpath_) {
    emitfigure(points, count, true);
    return;
  }
  // The interior is applied before the outline is marked, so the pen lies on top and the two
  // colours stay separate.
  fillpolygon(points, count, mode);
  strokefigure(points, count, true);
}

void RasterDC::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return;
  // Right and bottom are exclusive. The fill takes them as they are because it tests pixel
  // centres: edges 2 and 6 fill columns 2 to 5. The outline below is drawn through pixels, so it
  // uses right - 1 and bottom - 1 to land on 2 and 5.
  dcpoint box[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  if (inpath_) {
    emitfigure(box, 4, true);
    return;
  }
  fillpolygon(box, 4, dcfillmode::alternate);
  if ((pen_.style & kPenKindMask) == kPenNull) return;
  dcpoint edge[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  // A box one pixel wide or high has no room for a loop of edges. In a 1 by 1 box all four edges
  // would have zero length and draw nothing, so its pixels are marked directly.
  if (right - left == 1 || bottom - top == 1) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) mark(x, y);
    applymarks(pen_.color);
    return;
  }
  strokefigure(edge, 4, true);
}

// Fills with the given colour and not the brush, using the current raster operation. Right and
// bottom are exclusive.
void RasterDC::fillrect(const dcrect& rect, colorref color) {
  const int32_t x0 = std::max(rect.left, clip_.left), x1 = std::min(rect.right, clip_.right);
  const int32_t y0 = std::max(rect.top, clip_.top), y1 = std::min(rect.bottom, clip_.bottom);
  if (!marked_.empty()) {
    // Marks of a figure still open: this fill joins them as before.
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) mark(x, y);
    applymarks(color);
    return;
  }
  // A rectangle holds each pixel once: no marks needed to draw it once.
  if (x0 >= x1 || y0 >= y1) return;
  // Only the direct route needs this, since applymarks resolves the colour by itself.
  color = resolve(color);
  touch(x0, y0);
  touch(x1 - 1, y1 - 1);
  rastersurface& s = surf();
  if (rop_ == dcrop::copy) {
    for (int32_t y = y0; y < y1; ++y) s.fillspan(x0, x1, y, color);
    return;
  }
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) s.put(x, y, combine(rop_, s.get(x, y), color));
}

void RasterDC::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  if (brush_.kind != dcbrushkind::hollow && !inpath_) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) {
        // Scales the pixel centre so that the ellipse becomes the unit circle. In a 4 by 4 box,
        // pixel (0, 0) gives 0.5625 + 0.5625 = 1.125 and stays out, while (1, 0) gives 0.625 and
        // is filled.
        double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy < 1.0) mark(x, y);
      }
    applymarksfill();
  }
  // Equal start and end points make arc go all the way round. While a path is recorded, this
  // outline is the only thing the ellipse adds.
  arc(left, top, right, bottom, right, (int32_t)cy, right, (int32_t)cy);
}

void RasterDC::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
                   int32_t xe, int32_t ye) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // The outline runs through pixels, so the exclusive right and bottom are moved in by one. A box
  // from 0 to 5 has centre 2 and radius 2 and touches columns 0 and 4.
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  if (rx < 0 || ry < 0) return;
  // Angles counter-clockwise on the screen (y down).
  double a0 = std::atan2(-(ys - cy), xs - cx), a1 = std::atan2(-(ye - cy), xe - cx);
  // Only the directions of the start and end points from the centre count, not their distance. A
  // difference of zero or less gains a full turn, so the arc always runs counter-clockwise: from
  // 90 to 0 degrees it covers 270.
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2 * kPi;
  std::vector<dcpoint> pts;
  arcpoints(cx, cy, rx, ry, a0, sweep, &pts);
  if (pts.size() >= 2) {
    bool full = sweep >= 2 * kPi - 1e-9;
    // A closed figure returns to its first point by itself, so the repeated last point would only
    // add an edge without length.
    if (full && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    emitfigure(pts.data(), (int)pts.size(), full);
  }
}

void RasterDC::anglearc(int32_t x, int32_t y, int32_t radius, float startdegrees, float sweepdegrees) {
  if (radius < 0) return;
  // A negative sweep is kept as it is and runs clockwise.
  const double a0 = startdegrees * kPi / 180.0, sweep = sweepdegrees * kPi / 180.0;
  std::vector<dcpoint> pts{cur_};
  arcpoints(x, y, radius, radius, a0, sweep, &pts);
  // arcpoints starts at the arc's start; the line from the current position
  // leads there (dropped when they coincide).
  emitfigure(pts.data(), (int)pts.size(), false);
  // The current position moves to the rounded end of the arc, so a following line joins it without
  // a gap.
  cur_ = pts.back();
}

// A cubic Bezier from p0 through ctrl[0], ctrl[1] to ctrl[2], flattened
// into segments of a few pixels; the points after p0 are appended.
void RasterDC::bezierpoints(dcpoint p0, const dcpoint* ctrl, std::vector<dcpoint>* out) const {
  const double x0 = p0.x, y0 = p0.y;
  const double x1 = ctrl[0].x, y1 = ctrl[0].y, x2 = ctrl[1].x, y2 = ctrl[1].y, x3 = ctrl[2].x, y3 = ctrl[2].y;
  const double len = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) + std::hypot(x3 - x2, y3 - y2);
  // The length of the control polygon is never less than that of the curve. The number of pieces
  // grows with its square root: a length of 100 gives 15 pieces, and the limits are 1 and 256.
  const int n = std::clamp((int)std::ceil(std::sqrt(len) * 1.5), 1, 256);
  for (int i = 1; i <= n; ++i) {
    const double t = (double)i / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    // The last point is taken directly and not computed, so chained curves meet exactly and the
    // caller can use it as the next start.
    dcpoint p = i == n ? ctrl[2]
                       : dcpoint{(int32_t)std::lround(a * x0 + b * x1 + c * x2 + d * x3),
                                 (int32_t)std::lround(a * y0 + b * y1 + c * y2 + d * y3)};
    if (out->empty() || out->back().x != p.x || out->back().y != p.y) out->push_back(p);
  }
}

void RasterDC::polybezier(const dcpoint* points, int count) {
  // One start point followed by three points for each curve, so 4, 7, 10 and so on. Any other
  // count draws nothing.
  if (count < 4 || (count - 1) % 3 != 0) return;
  std::vector<dcpoint> pts{points[0]};
  // The start is passed by value, so it stays valid when appending makes the vector move its
  // storage.
  for (int i = 1; i + 2 < count; i += 3) bezierpoints(pts.back(), points + i, &pts);
  emitfigure(pts.data(), (int)pts.size(), false);
}

void RasterDC::polybezierto(const dcpoint* points, int count) {
  // Like polybezier, but the first start is the current position, so the count is a plain multiple
  // of three. The current position ends on the last point.
  if (count < 3 || count % 3 != 0) return;
  std::vector<dcpoint> pts{cur_};
  for (int i = 0; i + 2 < count; i += 3) bezierpoints(pts.back(), points + i, &pts);
  emitfigure(pts.data(), (int)pts.size(), false);
  cur_ = points[count - 1];
}

void RasterDC::polydraw(const dcpoint* points, const uint8_t* kinds, int count) {
  std::vector<dcpoint> run{cur_};
  dcpoint start = cur_;
  // Emits the points gathered so far when they form at least one segment, then begins a new run at
  // the current position.
  auto flushrun = [&](bool closed) {
    if (run.size() >= 2) emitfigure(run.data(), (int)run.size(), closed);
    run.assign(1, cur_);
  };
  for (int i = 0; i < count; ++i) {
    // The close flag shares the byte with the kind, so it is removed before comparing.
    const uint8_t kind = kinds[i] & ~kPointCloseFigure;
    if (kind == kPointMoveTo) {
      flushrun(false);
      cur_ = start = points[i];
      run.assign(1, cur_);
      if (inpath_) path_.push_back(figure{{cur_}, false});
      continue;
    }
    if (kind == kPointLineTo) {
      run.push_back(points[i]);
      cur_ = points[i];
    } else if (kind == kPointBezierTo && i + 2 < count) {
      bezierpoints(run.back(), points + i, &run);
      cur_ = points[i + 2];
      // Moves on to the third point of the curve, so the close flag tested below is the one given
      // with the curve's end point.
      i += 2;
    } else {
      return;  // a malformed kind ends the drawing, as nothing after it can be trusted
    }
    if (kinds[i] & kPointCloseFigure) {
      flushrun(true);
      // Closing returns the current position to where the figure began. The run has to be
      // restarted after that, because flushrun began it at the old position.
      cur_ = start;
      run.assign(1, cur_);
    }
  }
  flushrun(false);
}

// ---------------------------------------------------------------- paths

void RasterDC::beginpath() {
  path_.clear();
  inpath_ = true;
}

void RasterDC::abortpath() {
  path_.clear();
  inpath_ = false;
}

void RasterDC::closefigure() {
  // Only sets the flag; the line back to the start appears when the path is stroked. Later figures
  // no longer extend this one.
  if (inpath_ && !path_.empty()) path_.back().closed = true;
}

// Ends recording and uses up the path, even when nothing is filled. Figures with fewer than three
// points enclose no area and are left out.
void RasterDC::fillpath() {
  inpath_ = false;
  std::vector<std::vector<dcpoint>> rings;
  for (const figure& f : path_)
    if (f.points.size() >= 3) rings.push_back(f.points);
  path_.clear();
  if (rings.empty() || brush_.kind == dcbrushkind::hollow) return;
  scanfill(rings, fillmode_);
  applymarksfill();
}

void RasterDC::strokepath() {
  inpath_ = false;
  std::vector<figure> figures;
  // The path is taken out as a whole, leaving path_ empty for the next recording. Figures are
  // stroked one after another, so a pixel shared by two figures is combined twice.
  figures.swap(path_);
  for (const figure& f : figures)
    if (f.points.size() >= 2) strokefigure(f.points.data(), (int)f.points.size(), f.closed);
}

void RasterDC::strokeandfillpath() {
  // fillpath empties the path, so a copy is kept for the outline, which has to be drawn second to
  // lie on top.
  std::vector<figure> figures = path_;
  fillpath();
  path_ = std::move(figures);
  strokepath();
}

// ---------------------------------------------------------------- blits

namespace {

// Copies count 32-bit pixels between two surfaces, each made opaque on the
// way, in one pass: a second pass over the row only for the alpha byte took
// as long again as the copy. Eight words at a time so that the compiler
// moves them as vectors.
void copyopaque(uint8_t* __restrict to, const uint8_t* __restrict from, int32_t count) {
  int32_t i = 0;
  // The two ranges must not overlap, as the restrict qualifiers promise the compiler. The caller
  // keeps to this by coming here only for two different surfaces.
  for (; i + 8 <= count; i += 8) {
    uint32_t w[8];
    std::memcpy(w, from + (size_t)i * 4, sizeof w);
    for (uint32_t& v : w) v |= 0xFF000000u;
    std::memcpy(to + (size_t)i * 4, w, sizeof w);
  }
  for (; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, from + (size_t)i * 4, 4);
    v |= 0xFF000000u;
    std::memcpy(to + (size_t)i * 4, &v, 4);
  }
}

}  // namespace

bool RasterDC::bitblt(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext* src, int32_t sx,
                      int32_t sy, uint32_t rop) {
  // Operations are sorted into those that need a source and those that do not. An unknown one
  // fails before anything is drawn. The operation given here is used instead of the device's own
  // raster operation.
  bool source = false;
  switch (rop) {
    case kBlitSrcCopy:
    case kBlitSrcPaint:
    case kBlitSrcAnd:
    case kBlitSrcInvert:
    case kBlitSrcErase:
    case kBlitNotSrcCopy:
      source = true;
      break;
    case kBlitDstInvert:
    case kBlitPatCopy:
    case kBlitPatInvert:
    case kBlitBlackness:
    case kBlitWhiteness:
      break;
    default:
      return false;
  }
  if (source && src == nullptr) return false;
  // An empty or fully clipped rectangle counts as success, as does a pattern operation with a
  // hollow brush.
  if (w <= 0 || h <= 0) return true;
  const int32_t x0 = std::max(x, clip_.left), x1 = std::min(x + w, clip_.right);
  const int32_t y0 = std::max(y, clip_.top), y1 = std::min(y + h, clip_.bottom);
  if (x0 >= x1 || y0 >= y1) return true;
  if ((rop == kBlitPatCopy || rop == kBlitPatInvert) && brush_.kind == dcbrushkind::hollow) return true;

  const int32_t bw = x1 - x0, bh = y1 - y0;
  // A plain copy from another surface of the same layout goes row by row.
  if (rop == kBlitSrcCopy) {
    const RasterDC* raster = dynamic_cast<const RasterDC*>(src);
    // Surfaces are compared and not devices, because two devices can share one surface; that case
    // needs the buffered route below.
    if (raster != nullptr && &raster->surf() != &surf() && raster->surf().format() == surf().format()) {
      const rastersurface& from = raster->surf();
      rastersurface& to = surf();
      // The part of the rectangle that lies inside the source.
      const int32_t i0 = std::max(0, -(sx + (x0 - x))), i1 = std::min(bw, from.width() - (sx + (x0 - x)));
      const bool wide = to.format() == pixelformat::xrgb32;
      const int32_t bpp = wide ? 4 : 3;
      for (int32_t j = 0; j < bh && i0 < i1; ++j) {
        const int32_t py = sy + (y0 - y) + j;
        if (py < 0 || py >= from.height()) continue;
        const uint8_t* a = from.bits() + (size_t)py * from.stride() + (size_t)(sx + (x0 - x) + i0) * bpp;
        uint8_t* b = to.bits() + (size_t)(y0 + j) * to.stride() + (size_t)(x0 + i0) * bpp;
        if (wide)
          copyopaque(b, a, i1 - i0);
        else
          std::memcpy(b, a, (size_t)(i1 - i0) * 3);
      }
      touch(x0, y0);
      touch(x1 - 1, y1 - 1);
      return true;
    }
  }
  // Source pixels are read before any is written, so that a blit within one
  // surface behaves as if through a scratch copy.
  std::vector<colorref> from;
  if (source) {
    // Cells that stay at this value have no source pixel, and the target keeps its colour there.
    from.assign((size_t)bw * bh, 0xFFFFFFFFu);
    const RasterDC* raster = dynamic_cast<const RasterDC*>(src);
    for (int32_t j = 0; j < bh; ++j)
      for (int32_t i = 0; i < bw; ++i) {
        // The source position shifts by as much as clipping cut from the target: with x = -5 and
        // clip left 0, reading starts at sx + 5.
        const int32_t px = sx + (x0 - x) + i, py = sy + (y0 - y) + j;
        if (px < 0 || py < 0 || px >= src->width() || py >= src->height()) continue;
        from[(size_t)j * bw + i] = raster != nullptr ? raster->surf().get(px, py) : src->getpixel(px, py);
      }
  }
  rastersurface& s = surf();
  for (int32_t j = 0; j < bh; ++j)
    for (int32_t i = 0; i < bw; ++i) {
      const int32_t px = x0 + i, py = y0 + j;
      // Without a source the value is 0, so the test for missing source pixels never skips
      // anything.
      const colorref S = source ? from[(size_t)j * bw + i] : 0;
      if (S == 0xFFFFFFFFu) continue;  // outside the source
      const colorref D = s.get(px, py);
      colorref P = 0;
      if (rop == kBlitPatCopy || rop == kBlitPatInvert)
        P = resolve(brush_.kind == dcbrushkind::pattern ? brush_.pattern[(py & 7) * 8 + (px & 7)] : brush_.color);
      colorref out = D;
      switch (rop) {
        case kBlitSrcCopy: out = S; break;
        case kBlitSrcPaint: out = S | D; break;
        case kBlitSrcAnd: out = S & D; break;
        case kBlitSrcInvert: out = S ^ D; break;
        case kBlitSrcErase: out = S & ~D & 0xFFFFFF; break;
        case kBlitNotSrcCopy: out = ~S & 0xFFFFFF; break;
        case kBlitDstInvert: out = ~D & 0xFFFFFF; break;
        case kBlitPatCopy: out = P; break;
        case kBlitPatInvert: out = P ^ D; break;
        case kBlitBlackness: out = 0; break;
        case kBlitWhiteness: out = 0xFFFFFF; break;
      }
      s.put(px, py, out);
    }
  touch(x0, y0);
  touch(x1 - 1, y1 - 1);
  return true;
}

// Accepts just the operations that need no source, which is why bitblt can be given a null device
// here.
bool RasterDC::patblt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop) {
  switch (rop) {
    case kBlitPatCopy:
    case kBlitPatInvert:
    case kBlitDstInvert:
    case kBlitBlackness:
    case kBlitWhiteness:
      return bitblt(x, y, w, h, nullptr, 0, 0, rop);
    default:
      return false;
  }
}

// The input holds three bytes per pixel in the order blue, green, red. Operations other than copy
// need the old pixel and go through putpixel.
void RasterDC::blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) {
  if (rop_ != dcrop::copy) {
    for (int i = 0; i < count; ++i)
      putpixel(x + i, y, rgbcolor(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]));
    return;
  }
  // A copied row (a 3D window's whole frame comes row by row) is written
  // as one clipped span rather than pixel by pixel.
  if (count <= 0 || y < clip_.top || y >= clip_.bottom) return;
  // Computed in 64 bits so that x + count cannot overflow.
  const int64_t from = std::max<int64_t>(x, clip_.left), to = std::min<int64_t>(int64_t{x} + count, clip_.right);
  if (from >= to) return;
  touch(static_cast<int32_t>(from), y);
  touch(static_cast<int32_t>(to - 1), y);
  rastersurface& s = surf();
  // Skips the input pixels cut off on the left: x = -2 with clip left 0 starts 6 bytes in.
  const uint8_t* p = bgr + 3 * (from - x);
  if (s.format() == pixelformat::xrgb32) {
    uint8_t* out = s.bits() + static_cast<size_t>(y) * s.stride() + static_cast<size_t>(from) * 4;
    for (int64_t i = from; i < to; ++i, p += 3, out += 4) {
      const uint32_t w = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
      std::memcpy(out, &w, 4);
    }
    return;
  }
  uint8_t* out = s.bits() + static_cast<size_t>(y) * s.stride() + static_cast<size_t>(from) * 3;
  for (int64_t i = from; i < to; ++i, p += 3, out += 3) {
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
  }
}

// The input holds four bytes per pixel in the order red, green, blue and one that is ignored. The
// stride is signed and counted from the first drawn row, so a negative one reads rows stored
// bottom up.
void RasterDC::blitrgbxrows(int32_t x, int32_t y, const uint8_t* rgbx, int count, int rows, ptrdiff_t stride) {
  if (count <= 0 || rows <= 0) return;
  if (rop_ != dcrop::copy) {
    for (int r = 0; r < rows; ++r) {
      const uint8_t* p = rgbx + r * stride;
      for (int i = 0; i < count; ++i) putpixel(x + i, y + r, rgbcolor(p[4 * i], p[4 * i + 1], p[4 * i + 2]));
    }
    return;
  }
  // A 3D window's whole frame comes this way, straight from its read-back:
  // each row in one pass, with no packed copy in between.
  const int64_t from = std::max<int64_t>(x, clip_.left), to = std::min<int64_t>(int64_t{x} + count, clip_.right);
  const int64_t top = std::max<int64_t>(y, clip_.top), bottom = std::min<int64_t>(int64_t{y} + rows, clip_.bottom);
  if (from >= to || top >= bottom) return;
  touch(static_cast<int32_t>(from), static_cast<int32_t>(top));
  touch(static_cast<int32_t>(to - 1), static_cast<int32_t>(bottom - 1));
  rastersurface& s = surf();
  const bool words = s.format() == pixelformat::xrgb32;
  const size_t n = static_cast<size_t>(to - from);
  for (int64_t r = top; r < bottom; ++r) {
    const uint8_t* p = rgbx + (r - y) * stride + 4 * (from - x);
    uint8_t* out = s.bits() + static_cast<size_t>(r) * s.stride() + static_cast<size_t>(from) * (words ? 4 : 3);
    if (words) {
      size_t i = 0;
#if defined(__SSE2__)
      // Four pixels at a time: the frame is over a million of them, every
      // frame. Little-endian, as every machine with these registers is.
      const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
      const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      for (; i + 4 <= n; i += 4) {
        // Each lane holds red in its low byte and blue in bits 16 to 23, the reverse of the
        // surface word. The two change places, green stays, and the top byte is replaced:
        // 0x00302010 becomes 0xFF102030.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(v, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(v, 16), low);
        const __m128i w = _mm_or_si128(_mm_or_si128(red, blue), _mm_or_si128(_mm_and_si128(v, green), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), w);
      }
#endif
      // Handles the one to three pixels left over, or the whole row when the vector loop is not
      // built.
      for (; i < n; ++i) {
        const uint32_t w =
            0xFF000000u | (uint32_t{p[4 * i]} << 16) | (uint32_t{p[4 * i + 1]} << 8) | uint32_t{p[4 * i + 2]};
        std::memcpy(out + 4 * i, &w, 4);
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        out[3 * i] = p[4 * i];
        out[3 * i + 1] = p[4 * i + 1];
        out[3 * i + 2] = p[4 * i + 2];
      }
    }
  }
}

void RasterDC::blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count,
                            const colorref* table, int tablecount) {
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    // An index beyond the table gives black instead of reading past its end.
    putpixel(x + i, y, k < tablecount ? (table[k] & 0xFFFFFF) : 0);
  }
}

// ---------------------------------------------------------------- text

std::vector<dcfont> RasterDC::enumfonts(const std::string&, int) const { return {}; }

// Draws no glyphs and only counts the calls.
void RasterDC::textout(int32_t, int32_t, const char*, int) { ++textouts_; }

// Every character takes one cell plus the extra spacing: five characters at height 20, no explicit
// width and spacing 1 measure 5 * (12 + 1) = 65. Both output pointers must be valid.
bool RasterDC::textextent(const char* text, int count, int32_t* width, int32_t* height) const {
  if (text == nullptr || count < 0) return false;
  *width = count * (cellwidthof(font_) + extraspacing_);
  *height = font_.height < 0 ? -font_.height : font_.height;
  return true;
}

dctextmetrics RasterDC::textmetrics() const {
  dctextmetrics m;
  m.height = font_.height < 0 ? -font_.height : font_.height;
  m.descent = (int32_t)std::lround(m.height * 0.25);
  // Derived by subtraction, so ascent and descent always add up to the height despite rounding.
  // Height 18 gives a descent of 5 and an ascent of 13.
  m.ascent = m.height - m.descent;
  m.avecharwidth = cellwidthof(font_);
  return m;
}

// Writes the surface as a binary PPM, three bytes per pixel, converting from either pixel format
// through get.
bool RasterDC::writeppm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const int32_t w = width(), h = height();
  std::fprintf(f, "P6\n%d %d\n255\n", (int)w, (int)h);
  bool ok = true;
  std::vector<uint8_t> row((size_t)w * 3);
  for (int32_t y = 0; y < h && ok; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      colorref c = surf().get(x, y);
      row[(size_t)x * 3] = (uint8_t)redof(c);
      row[(size_t)x * 3 + 1] = (uint8_t)greenof(c);
      row[(size_t)x * 3 + 2] = (uint8_t)blueof(c);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // The file is closed first, so this happens even after a failed write. Its result counts as
  // well, because buffered data may only reach the disk at that point.
  return std::fclose(f) == 0 && ok;
}

}  // namespace qb
