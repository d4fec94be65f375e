// The sides of a long closed ring filed by their boxes, for point and
// segment tests that would otherwise try every side. Each box is grown past
// the rounding of the tests made against its side (1e-5 of the side's
// largest coordinate); sides not finite or too large for that are kept
// aside and handed to every query. Short rings are not filed: their callers
// walk them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/geom/boxcells.h"
#include "core/geom/geomtypes.h"

class zringsides {
 public:
  static constexpr size_t kIndexed = 64;
  static constexpr float kFar = 1e15f;

  zringsides() : cells_(1.0f) {}
  // Side k runs from ring[k] to the next point (the last to the first); a
  // point is anything with float members x and y.
  template <class P>
  explicit zringsides(const std::vector<P>& ring) : cells_(1.0f) {
    const size_t n = ring.size();
    if (n < kIndexed) return;
    std::vector<zsize_tag> boxes(n);
    std::vector<uint8_t> wild(n, 0);
    for (size_t k = 0; k < n; ++k) {
      const P& a = ring[k];
      const P& b = ring[k + 1 < n ? k + 1 : 0];
      const float big = std::max(std::max(std::fabs(a.x), std::fabs(a.y)), std::max(std::fabs(b.x), std::fabs(b.y)));
      if (!(big < kFar)) {
        wild[k] = 1;
        continue;
      }
      const float m = 1e-5f * big + 1e-30f;
      boxes[k] = {std::min(a.x, b.x) - m, std::max(a.x, b.x) + m, std::min(a.y, b.y) - m, std::max(a.y, b.y) + m};
    }
    std::vector<zsize_tag> sized;
    for (size_t k = 0; k < n; ++k)
      if (!wild[k]) sized.push_back(boxes[k]);
    width_ = zboxcells::widthfor(sized);
    cells_ = zboxcells(width_);
    all_ = {1e30f, -1e30f, 1e30f, -1e30f};
    for (size_t k = 0; k < n; ++k) {
      if (wild[k]) {
        wild_.push_back(static_cast<int>(k));
        continue;
      }
      cells_.insert(static_cast<int>(k), boxes[k]);
      const zsize_tag& b = boxes[k];
      all_ = {std::min(all_.xmin, b.xmin), std::max(all_.xmax, b.xmax), std::min(all_.ymin, b.ymin),
              std::max(all_.ymax, b.ymax)};
    }
    indexed_ = true;
  }
  bool indexed() const { return indexed_; }
  // A cell's width: boxes of about this size are found cheaply.
  float width() const { return width_; }
  // The box of every filed side.
  const zsize_tag& all() const { return all_; }
  // A point the lookups can place (finite and not too far out).
  static bool placeable(float x, float y) { return std::fabs(x) < kFar && std::fabs(y) < kFar; }
  // The sides whose grown boxes meet the box grown by the margin, and the
  // sides kept aside, appended in no particular order.
  void meeting(const zsize_tag& b, float margin, std::vector<int>* out) const {
    cells_.meeting(b, margin, out);
    out->insert(out->end(), wild_.begin(), wild_.end());
  }
  // The same without the sides kept aside.
  void filed(const zsize_tag& b, float margin, std::vector<int>* out) const { cells_.meeting(b, margin, out); }
  // The sides that can count for a crossing test from (x, y) towards +x:
  // those level with the point reaching its right. A side wholly to its
  // left by more than its box's growth cannot pass such a test, whose
  // rounding stays far inside the growth.
  void levelright(float x, float y, std::vector<int>* out) const {
    meeting({x, std::max(all_.xmax, x), y, y}, 0, out);
  }

 private:
  zboxcells cells_;
  float width_ = 1.0f;
  zsize_tag all_{};
  std::vector<int> wild_;
  bool indexed_ = false;
};

// Whether (x, y) lies inside the ring, counting the sides crossed by the
// ray from it towards +x; with the ring's sides filed, only those that can
// count (the parity does not depend on their order).
template <class P>
bool ringcontains(const std::vector<P>& ring, float x, float y, const zringsides* sides = nullptr) {
  bool in = false;
  const size_t n = ring.size();
  if (n == 0) return false;
  // The side from ring[k] back to ring[l].
  auto cross = [&](size_t k, size_t l) {
    const P& a = ring[k];
    const P& b = ring[l];
    if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
  };
  if (sides != nullptr && sides->indexed() && zringsides::placeable(x, y)) {
    std::vector<int> found;
    sides->levelright(x, y, &found);
    for (int j : found) cross(static_cast<size_t>(j) + 1 < n ? static_cast<size_t>(j) + 1 : 0, static_cast<size_t>(j));
    return in;
  }
  for (size_t k = 0, l = n - 1; k < n; l = k++) cross(k, l);
  return in;
}
