#include "core/mfg/crossingscan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/mfg/cornercuts.h"
#include "core/model/item.h"

namespace {

// The scan's test of one pair, in its float operations and order.
inline bool crosses(const zgeomline& bg, float rx, float ry, const zscanseg& sg, zcoord_tag* joint) {
  const float sx = sg.sx, sy = sg.sy;
  const float den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-9f) return false;
  const float wx = sg.startx - bg.startx, wy = sg.starty - bg.starty;
  const float t = (wx * sy - wy * sx) / den, u = (wx * ry - wy * rx) / den;
  if (t < 0 || t > 1 || u < 0 || u > 1) return false;
  *joint = {bg.startx + t * rx, bg.starty + t * ry};
  return true;
}

// Why a pair can be skipped. Let R and S be the two runs' sums of absolute
// components. Pairs whose directions differ (mod pi) by more than a
// direction cell (pi / 1024) have |den| >= 1.5e-3 R S, so den's rounding
// is under 1e-4 of it; then a pair the test passes has w = t r - u s with
// t, u within 1.3e-4 (R + S) / R and / S of [0, 1], hence |w| <= 1.0005 (R + S),
// and the crossing lies within 2.6e-4 (R + S) of both segments' boxes. The
// boxes are widened by 1e-3 of their own run each, which covers it. Pairs
// with closer directions (near parallel: their t and u may be all
// rounding) are tried whatever their boxes, but for two runs that are both
// exactly horizontal or exactly vertical, whose den is exactly 0.
constexpr int kDirections = 1024;
// Coordinates up to this keep every product of the test finite.
constexpr float kLargest = 1e15f;

bool sound(float v) { return std::fabs(v) <= kLargest; }  // false for NaN too

int directionof(float x, float y) {
  double a = std::atan2(static_cast<double>(y), static_cast<double>(x));
  if (a < 0) a += std::numbers::pi;
  int d = static_cast<int>(a / (std::numbers::pi / kDirections));
  if (d >= kDirections) d -= kDirections;
  return std::clamp(d, 0, kDirections - 1);
}

struct zbox {
  float xmin, xmax, ymin, ymax;
};

// The box of the segment from (x, y) by (dx, dy) widened for the test's
// rounding (its own share, and the end's rounding).
zbox widened(float x, float y, float dx, float dy) {
  const float own = 1e-3f * (std::fabs(dx) + std::fabs(dy)) +
                    1e-6f * (std::fabs(x) + std::fabs(y) + std::fabs(dx) + std::fabs(dy)) + 1e-30f;
  const float ex = x + dx, ey = y + dy;
  return {std::min(x, ex) - own, std::max(x, ex) + own, std::min(y, ey) - own, std::max(y, ey) + own};
}

}  // namespace

class zsegindex {
 public:
  // False when the segments hold values the skipping cannot vouch for.
  bool build(const std::vector<zscanseg>& segs) {
    const uint32_t n = static_cast<uint32_t>(segs.size());
    boxes_.resize(n);
    bool any = false;
    zbox all{1e30f, -1e30f, 1e30f, -1e30f};
    for (auto& l : bydir_) l.clear();
    for (uint32_t m = 0; m < n; ++m) {
      const zscanseg& s = segs[m];
      if (!sound(s.startx) || !sound(s.starty) || !sound(s.sx) || !sound(s.sy)) return false;
      // A segment of no run makes den exactly 0: it crosses nothing.
      const bool none = s.sx == 0 && s.sy == 0;
      boxes_[m] = widened(s.startx, s.starty, s.sx, s.sy);
      if (none) continue;
      const int d = directionof(s.sx, s.sy);
      bydir_[3 * d + (s.sy == 0 ? 1 : s.sx == 0 ? 2 : 0)].push_back(m);
      all.xmin = std::min(all.xmin, boxes_[m].xmin);
      all.xmax = std::max(all.xmax, boxes_[m].xmax);
      all.ymin = std::min(all.ymin, boxes_[m].ymin);
      all.ymax = std::max(all.ymax, boxes_[m].ymax);
      any = true;
    }
    nx_ = ny_ = 0;
    if (!any) return true;
    const float w = std::max(all.xmax - all.xmin, 1e-3f), h = std::max(all.ymax - all.ymin, 1e-3f);
    size_ = std::max(std::sqrt(w * h / static_cast<float>(n)), std::max(w, h) / 1024);
    x0_ = all.xmin;
    y0_ = all.ymin;
    nx_ = std::max(1, static_cast<int>(std::ceil(w / size_)));
    ny_ = std::max(1, static_cast<int>(std::ceil(h / size_)));
    cells_.build(static_cast<size_t>(nx_) * ny_, n, [&](uint32_t m, auto add) {
      const zscanseg& s = segs[m];
      if (s.sx == 0 && s.sy == 0) return;
      const zbox& b = boxes_[m];
      for (int y = celly(b.ymin); y <= celly(b.ymax); ++y)
        for (int x = cellx(b.xmin); x <= cellx(b.xmax); ++x) add(static_cast<size_t>(y) * nx_ + x);
    });
    seen_.assign(n, 0);
    stamp_ = 0;
    return true;
  }
  // The segments that may cross the run from (x, y) by (dx, dy), in
  // increasing order.
  void candidates(float x, float y, float dx, float dy, std::vector<uint32_t>* out) {
    out->clear();
    if (nx_ == 0) return;
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
    auto take = [&](uint32_t m) {
      if (seen_[m] == stamp_) return;
      seen_[m] = stamp_;
      out->push_back(m);
    };
    const zbox b = widened(x, y, dx, dy);
    for (int cy = celly(b.ymin); cy <= celly(b.ymax); ++cy)
      for (int cx = cellx(b.xmin); cx <= cellx(b.xmax); ++cx)
        for (uint32_t m : cells_[static_cast<size_t>(cy) * nx_ + cx]) take(m);
    const int d = directionof(dx, dy);
    const bool flat = dy == 0, upright = dx == 0;
    for (int k = -1; k <= 1; ++k) {
      const int e = (d + k + kDirections) % kDirections;
      for (uint32_t m : bydir_[3 * e]) take(m);
      if (!flat)
        for (uint32_t m : bydir_[3 * e + 1]) take(m);
      if (!upright)
        for (uint32_t m : bydir_[3 * e + 2]) take(m);
    }
    std::sort(out->begin(), out->end());
  }

 private:
  int cellx(float v) const { return gridcell(v, x0_, size_, nx_); }
  int celly(float v) const { return gridcell(v, y0_, size_, ny_); }
  std::vector<zbox> boxes_;
  // By direction cell: runs of no exact axis, exactly horizontal, exactly
  // vertical.
  std::vector<uint32_t> bydir_[3 * kDirections];
  zcelllists cells_;
  std::vector<uint32_t> seen_;
  uint32_t stamp_ = 0;
  float x0_ = 0, y0_ = 0, size_ = 1;
  int nx_ = 0, ny_ = 0;
};

namespace {

bool itemsound(const zitem* b) {
  const zgeomline& g = asline(b)->geom;
  return sound(g.startx) && sound(g.starty) && sound(g.endx) && sound(g.endy) && sound(g.endx - g.startx) &&
         sound(g.endy - g.starty);
}

}  // namespace

zcrossingscan::zcrossingscan(const std::vector<zscanseg>& segs, bool indexed) : segs_(segs) {
  // Few segments are tried faster one by one.
  if (!indexed || segs.size() < 32) return;
  index_ = new zsegindex;
  if (!index_->build(segs)) {
    delete index_;
    index_ = nullptr;
  }
}

zcrossingscan::~zcrossingscan() { delete index_; }

bool zcrossingscan::first(const std::vector<const zitem*>& items, size_t from, size_t* place, zcoord_tag* joint) {
  for (size_t k = from; k < items.size(); ++k) {
    const zitem* b = items[k];
    if (b->type != ITEM_LINE) continue;
    const zgeomline& bg = asline(b)->geom;
    const float rx = bg.endx - bg.startx, ry = bg.endy - bg.starty;
    bool hit = false;
    if (index_ != nullptr && itemsound(b)) {
      // A run of nothing makes den exactly 0 with every segment.
      if (rx == 0 && ry == 0) continue;
      index_->candidates(bg.startx, bg.starty, rx, ry, &near_);
      for (uint32_t m : near_)
        if (crosses(bg, rx, ry, segs_[m], joint)) {
          hit = true;
          break;
        }
    } else {
      for (const zscanseg& s : segs_)
        if (crosses(bg, rx, ry, s, joint)) {
          hit = true;
          break;
        }
    }
    if (hit) {
      *place = k;
      return true;
    }
  }
  return false;
}
