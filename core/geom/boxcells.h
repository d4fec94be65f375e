// Boxes filed on a grid of square cells, for finding the boxes that meet a
// box without looking at all of them, while boxes come, go and change. A
// box is filed in every cell it covers; one that would cover too many cells
// (or is not finite) is kept aside and met by every query. The caller names
// its boxes by small non-negative numbers and compares the boxes that a
// query gives once more itself where its own test differs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geom/geomtypes.h"

class zboxcells {
 public:
  // Cells of the width (at least 1e-3).
  explicit zboxcells(float width) : width_(width > 1e-3f ? static_cast<double>(width) : 1e-3) {}

  // A width for boxes like these: their mean larger side, so that a box
  // covers a few cells and a cell holds a few boxes.
  static float widthfor(const std::vector<zsize_tag>& boxes) {
    double sum = 0;
    int n = 0;
    for (const zsize_tag& b : boxes) {
      const double s = std::fmax(b.xmax - b.xmin, b.ymax - b.ymin);
      if (std::isfinite(s) && s >= 0 && s < 1e7) {
        sum += s;
        ++n;
      }
    }
    return n > 0 ? static_cast<float>(std::fmax(sum / n, 1e-3)) : 1.0f;
  }

  bool has(int id) const { return id >= 0 && static_cast<size_t>(id) < filed_.size() && filed_[static_cast<size_t>(id)]; }
  const zsize_tag& box(int id) const { return boxes_[static_cast<size_t>(id)]; }

  void insert(int id, const zsize_tag& b) {
    if (id < 0) return;
    if (has(id)) erase(id);
    const size_t k = static_cast<size_t>(id);
    if (boxes_.size() <= k) {
      boxes_.resize(k + 1);
      filed_.resize(k + 1, false);
      aside_.resize(k + 1, false);
      seen_.resize(k + 1, 0);
    }
    boxes_[k] = b;
    filed_[k] = true;
    int64_t x0, x1, y0, y1;
    if (!range(b, 0.0, &x0, &x1, &y0, &y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCells) {
      aside_[k] = true;
      big_.push_back(id);
      return;
    }
    aside_[k] = false;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(id);
  }

  void erase(int id) {
    if (!has(id)) return;
    const size_t k = static_cast<size_t>(id);
    filed_[k] = false;
    if (aside_[k]) {
      for (size_t i = 0; i < big_.size(); ++i)
        if (big_[i] == id) {
          big_[i] = big_.back();
          big_.pop_back();
          break;
        }
      return;
    }
    int64_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!range(boxes_[k], 0.0, &x0, &x1, &y0, &y1)) return;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) {
        auto it = cells_.find(key(x, y));
        if (it == cells_.end()) continue;
        std::vector<int>& v = it->second;
        for (size_t i = 0; i < v.size(); ++i)
          if (v[i] == id) {
            v[i] = v.back();
            v.pop_back();
            break;
          }
        if (v.empty()) cells_.erase(it);
      }
  }

  // The filed boxes that meet the box grown by the margin, each once, in no
  // particular order, appended to out.
  void meeting(const zsize_tag& b, float margin, std::vector<int>* out) const {
    const double m = margin;
    auto meets = [&](const zsize_tag& o) {
      return o.xmin <= b.xmax + m && b.xmin - m <= o.xmax && o.ymin <= b.ymax + m && b.ymin - m <= o.ymax;
    };
    ++tick_;
    if (tick_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      tick_ = 1;
    }
    auto take = [&](int id) {
      const size_t k = static_cast<size_t>(id);
      if (seen_[k] == tick_) return;
      seen_[k] = tick_;
      if (meets(boxes_[k])) out->push_back(id);
    };
    int64_t x0, x1, y0, y1;
    if (!range(b, m, &x0, &x1, &y0, &y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<int64_t>(cells_.size())) {
      // A query over more cells than are filled reads the filled ones.
      for (const auto& [k, v] : cells_)
        for (int id : v) take(id);
    } else {
      for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y) {
          auto it = cells_.find(key(x, y));
          if (it == cells_.end()) continue;
          for (int id : it->second) take(id);
        }
    }
    for (int id : big_) take(id);
  }

 private:
  static constexpr int64_t kMaxCells = 1024;

  bool range(const zsize_tag& b, double m, int64_t* x0, int64_t* x1, int64_t* y0, int64_t* y1) const {
    const double v[4] = {(b.xmin - m) / width_, (b.xmax + m) / width_, (b.ymin - m) / width_, (b.ymax + m) / width_};
    for (double d : v)
      if (!(std::fabs(d) < 1e9)) return false;
    *x0 = static_cast<int64_t>(std::floor(v[0]));
    *x1 = static_cast<int64_t>(std::floor(v[1]));
    *y0 = static_cast<int64_t>(std::floor(v[2]));
    *y1 = static_cast<int64_t>(std::floor(v[3]));
    return *x1 >= *x0 && *y1 >= *y0;
  }
  static uint64_t key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }

  double width_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  std::vector<zsize_tag> boxes_;
  std::vector<bool> filed_;
  std::vector<bool> aside_;
  std::vector<int> big_;
  mutable std::vector<uint32_t> seen_;
  mutable uint32_t tick_ = 0;
};
