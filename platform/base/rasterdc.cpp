#include "platform/base/rasterdc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qb {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct fpoint {
  double x, y;
};

int32_t cellwidthof(const dcfont& f) {
  if (f.width > 0) return f.width;
  int32_t h = f.height < 0 ? -f.height : f.height;
  return std::max<int32_t>(1, (int32_t)std::lround(h * 0.6));
}

}  // namespace

RasterDC::RasterDC(int32_t width, int32_t height, colorref fill)
    : width_(std::max<int32_t>(0, width)), height_(std::max<int32_t>(0, height)) {
  pixels_.assign((size_t)width_ * height_ * 3, 0);
  markbits_.assign((size_t)width_ * height_, 0);
  clip_ = {0, 0, width_, height_};
  clear(fill);
}

void RasterDC::clear(colorref color) {
  color = resolve(color);
  for (size_t i = 0; i + 2 < pixels_.size(); i += 3) {
    pixels_[i] = (uint8_t)redof(color);
    pixels_[i + 1] = (uint8_t)greenof(color);
    pixels_[i + 2] = (uint8_t)blueof(color);
  }
}

void RasterDC::setcliprect(const dcrect* rect) {
  if (rect == nullptr) {
    clip_ = {0, 0, width_, height_};
    return;
  }
  clip_.left = std::clamp(rect->left, 0, width_);
  clip_.top = std::clamp(rect->top, 0, height_);
  clip_.right = std::clamp(rect->right, clip_.left, width_);
  clip_.bottom = std::clamp(rect->bottom, clip_.top, height_);
}

colorref RasterDC::resolve(colorref c) const {
  if (ispaletteref(c)) {
    size_t i = c & 0xFFFF;
    return i < palette_.size() ? (palette_[i] & 0xFFFFFF) : 0;
  }
  return c & 0xFFFFFF;
}

void RasterDC::putpixel(int32_t x, int32_t y, colorref color) {
  if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  uint8_t* p = &pixels_[((size_t)y * width_ + x) * 3];
  if (rop_ == dcrop::exclusiveor) {
    p[0] ^= (uint8_t)redof(color);
    p[1] ^= (uint8_t)greenof(color);
    p[2] ^= (uint8_t)blueof(color);
  } else {
    p[0] = (uint8_t)redof(color);
    p[1] = (uint8_t)greenof(color);
    p[2] = (uint8_t)blueof(color);
  }
}

void RasterDC::mark(int32_t x, int32_t y) {
  if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  int32_t i = y * width_ + x;
  if (markbits_[i]) return;
  markbits_[i] = 1;
  marked_.push_back(i);
}

void RasterDC::applymarks(colorref color) {
  color = resolve(color);
  for (int32_t i : marked_) {
    markbits_[i] = 0;
    putpixel(i % width_, i / width_, color);
  }
  marked_.clear();
}

void RasterDC::applymarkspattern(const dcbrush& brush) {
  for (int32_t i : marked_) {
    markbits_[i] = 0;
    int32_t x = i % width_, y = i / width_;
    putpixel(x, y, resolve(brush.pattern[(y & 7) * 8 + (x & 7)]));
  }
  marked_.clear();
}

void RasterDC::setpixel(int32_t x, int32_t y, colorref color) { putpixel(x, y, resolve(color)); }

colorref RasterDC::getpixel(int32_t x, int32_t y) const {
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0xFFFFFFFFu;
  const uint8_t* p = &pixels_[((size_t)y * width_ + x) * 3];
  return rgbcolor(p[0], p[1], p[2]);
}

bool RasterDC::dashon(uint64_t pos) const {
  uint32_t kind = pen_.style & kPenKindMask;
  if (kind == kPenSolid) return true;
  std::vector<uint32_t> pattern;
  if (kind == kPenUserDash) pattern = pen_.dashes;
  else if (kind == kPenDash) pattern = {18, 6};
  else if (kind == kPenDot) pattern = {3, 3};
  uint64_t period = 0;
  for (uint32_t d : pattern) period += d;
  if (period == 0) return true;
  uint64_t p = pos % period;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (p < pattern[i]) return (i % 2) == 0;
    p -= pattern[i];
  }
  return true;
}

// Bresenham from a towards b; b itself is not drawn.
void RasterDC::cosmeticline(dcpoint a, dcpoint b, uint64_t* dashpos) {
  int64_t dx = std::llabs((int64_t)b.x - a.x), dy = std::llabs((int64_t)b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int64_t x = a.x, y = a.y;
  if (dx >= dy) {
    int64_t err = 2 * dy - dx;
    for (int64_t i = 0; i < dx; ++i) {
      if (dashon((*dashpos)++)) mark((int32_t)x, (int32_t)y);
      if (err > 0 || (err == 0 && sy > 0)) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    int64_t err = 2 * dx - dy;
    for (int64_t i = 0; i < dy; ++i) {
      if (dashon((*dashpos)++)) mark((int32_t)x, (int32_t)y);
      if (err > 0 || (err == 0 && sx > 0)) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
}

// Pixels whose centres lie inside the rings.
void RasterDC::scanfill(const std::vector<std::vector<dcpoint>>& rings, dcfillmode mode) {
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
  if (ymin > ymax) return;
  int32_t y0 = (int32_t)std::max<double>(clip_.top, std::floor(ymin));
  int32_t y1 = (int32_t)std::min<double>(clip_.bottom - 1, std::ceil(ymax));
  struct crossing {
    double x;
    int dir;
  };
  std::vector<crossing> xs;
  for (int32_t y = y0; y <= y1; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (const auto& r : f) {
      size_t n = r.size();
      for (size_t i = 0; i < n; ++i) {
        fpoint a = r[i], b = r[(i + 1) % n];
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
      wind += xs[i].dir;
      bool inside = mode == dcfillmode::alternate ? ((i % 2) == 0) : (wind != 0);
      if (!inside) continue;
      // Pixel x is inside when x + 0.5 lies in [xs[i], xs[i+1]).
      int32_t xa = (int32_t)std::ceil(xs[i].x - 0.5);
      int32_t xb = (int32_t)std::ceil(xs[i + 1].x - 0.5);
      xa = std::max(xa, clip_.left);
      xb = std::min(xb, clip_.right);
      for (int32_t x = xa; x < xb; ++x) mark(x, y);
    }
  }
}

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
  if (len == 0) {
    if (cap == kPenCapRound) widedisc(ax, ay, h);
    return;
  }
  double ux = dx / len, uy = dy / len, nx = -uy * h, ny = ux * h;
  if (cap == kPenCapSquare) {
    ax -= ux * h;
    ay -= uy * h;
    bx += ux * h;
    by += uy * h;
  }
  // Corners in 1/256 pixel so that the scan fill works on integers.
  auto q = [](double v) { return (int32_t)std::lround(v * 256); };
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
    widedisc(a.x + 0.5, a.y + 0.5, h);
    widedisc(b.x + 0.5, b.y + 0.5, h);
  }
}

void RasterDC::strokepath(const dcpoint* points, int count, bool closed) {
  if (count < 1 || (pen_.style & kPenKindMask) == kPenNull) return;
  bool geometric = (pen_.style & kPenGeometric) != 0 && pen_.width > 1;
  uint64_t dashpos = 0;
  int segs = closed ? count : count - 1;
  for (int i = 0; i < segs; ++i) {
    dcpoint a = points[i], b = points[(i + 1) % count];
    if (geometric) {
      widesegment(a, b);
      bool inner = closed || i > 0;
      if (inner && (pen_.style & kPenJoinMask) == kPenJoinRound)
        widedisc(a.x + 0.5, a.y + 0.5, pen_.width / 2.0);
    } else {
      cosmeticline(a, b, &dashpos);
    }
  }
  applymarks(pen_.color);
}

void RasterDC::lineto(int32_t x, int32_t y) {
  dcpoint pts[2] = {cur_, {x, y}};
  strokepath(pts, 2, false);
  cur_ = {x, y};
}

void RasterDC::polyline(const dcpoint* points, int count) {
  if (count < 2) return;
  strokepath(points, count, false);
}

void RasterDC::fillpolygon(const dcpoint* points, int count, dcfillmode mode) {
  if (count < 2 || brush_.kind == dcbrushkind::hollow) return;
  scanfill({std::vector<dcpoint>(points, points + count)}, mode);
  if (brush_.kind == dcbrushkind::pattern) applymarkspattern(brush_);
  else applymarks(brush_.color);
}

void RasterDC::polygon(const dcpoint* points, int count, dcfillmode mode) {
  if (count < 2) return;
  fillpolygon(points, count, mode);
  strokepath(points, count, true);
}

void RasterDC::rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return;
  dcpoint box[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  fillpolygon(box, 4, dcfillmode::alternate);
  if ((pen_.style & kPenKindMask) == kPenNull) return;
  dcpoint edge[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  if (right - left == 1 || bottom - top == 1) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) mark(x, y);
    applymarks(pen_.color);
    return;
  }
  strokepath(edge, 4, true);
}

void RasterDC::fillrect(const dcrect& rect, colorref color) {
  for (int32_t y = rect.top; y < rect.bottom; ++y)
    for (int32_t x = rect.left; x < rect.right; ++x) mark(x, y);
  applymarks(color);
}

void RasterDC::ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  if (brush_.kind != dcbrushkind::hollow) {
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) {
        double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy < 1.0) mark(x, y);
      }
    if (brush_.kind == dcbrushkind::pattern) applymarkspattern(brush_);
    else applymarks(brush_.color);
  }
  arc(left, top, right, bottom, right, (int32_t)cy, right, (int32_t)cy);
}

void RasterDC::arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
                   int32_t xe, int32_t ye) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  if (rx < 0 || ry < 0) return;
  // Angles counter-clockwise on the screen (y down).
  double a0 = std::atan2(-(ys - cy), xs - cx), a1 = std::atan2(-(ye - cy), xe - cx);
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 2 * kPi;
  int steps = std::max(8, (int)(std::max(rx, ry) * sweep));
  std::vector<dcpoint> pts;
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + sweep * i / steps;
    dcpoint p{(int32_t)std::lround(cx + rx * std::cos(a)), (int32_t)std::lround(cy - ry * std::sin(a))};
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
  }
  if (pts.size() >= 2) {
    bool full = sweep >= 2 * kPi - 1e-9;
    if (full && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    strokepath(pts.data(), (int)pts.size(), full);
  }
}

void RasterDC::blitbgrrow(int32_t x, int32_t y, const uint8_t* bgr, int count) {
  for (int i = 0; i < count; ++i)
    putpixel(x + i, y, rgbcolor(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]));
}

void RasterDC::blitindexrow(int32_t x, int32_t y, const uint8_t* indexes, int count,
                            const colorref* table, int tablecount) {
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    putpixel(x + i, y, k < tablecount ? (table[k] & 0xFFFFFF) : 0);
  }
}

std::vector<dcfont> RasterDC::enumfonts(const std::string&, int) const { return {}; }

void RasterDC::textout(int32_t, int32_t, const char*, int) { ++textouts_; }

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
  m.ascent = m.height - m.descent;
  m.avecharwidth = cellwidthof(font_);
  return m;
}

bool RasterDC::writeppm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", (int)width_, (int)height_);
  bool ok = std::fwrite(pixels_.data(), 1, pixels_.size(), f) == pixels_.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace qb
