// A grid of the extents of line and arc items, so that a pass over many
// items looks only at those near each one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/fold/unfolded.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"

// Items too large for the grid are in every answer.
class zitemgrid {
 public:
  explicit zitemgrid(const std::vector<zitem*>& items, float cell = 8.0f) : cell_(cell) {
    stamp_.assign(items.size(), 0);
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k] == nullptr || items[k]->type != ITEM_LINE) continue;
      zsize_tag b{};
      itemextent(nullptr, items[k], 0, &b);
      add(static_cast<int>(k), b);
    }
  }
  // The same over boxes given (the extents of item groups, say).
  explicit zitemgrid(const std::vector<zsize_tag>& boxes, float cell = 8.0f) : cell_(cell) {
    stamp_.assign(boxes.size(), 0);
    for (size_t k = 0; k < boxes.size(); ++k) add(static_cast<int>(k), boxes[k]);
  }
  // The indices of the items whose cells meet the box widened by pad.
  std::vector<int> near(const zsize_tag& b, float pad) {
    ++pass_;
    std::vector<int> out = large_;
    for (int k : large_) stamp_[k] = pass_;
    const bool gridded = forcells(b, pad, [&](int64_t key) {
      auto it = cells_.find(key);
      if (it == cells_.end()) return;
      for (int k : it->second)
        if (stamp_[k] != pass_) {
          stamp_[k] = pass_;
          out.push_back(k);
        }
    });
    // A query too large for the cells looks at every item.
    if (!gridded) {
      out.clear();
      for (size_t k = 0; k < stamp_.size(); ++k) out.push_back(static_cast<int>(k));
      return out;
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  void add(int k, const zsize_tag& b) {
    if (!forcells(b, 0.0f, [&](int64_t key) { cells_[key].push_back(k); }) && finite(b)) large_.push_back(k);
  }
  static bool finite(const zsize_tag& b) {
    return std::fabs(b.xmin) < 1e7f && std::fabs(b.xmax) < 1e7f && std::fabs(b.ymin) < 1e7f && std::fabs(b.ymax) < 1e7f;
  }
  // False when the box is damaged or covers too many cells.
  template <class F>
  bool forcells(const zsize_tag& b, float pad, F f) const {
    if (!finite(b) || !(pad < 1e6f)) return false;
    const int64_t x0 = static_cast<int64_t>(std::floor((b.xmin - pad) / cell_));
    const int64_t x1 = static_cast<int64_t>(std::floor((b.xmax + pad) / cell_));
    const int64_t y0 = static_cast<int64_t>(std::floor((b.ymin - pad) / cell_));
    const int64_t y1 = static_cast<int64_t>(std::floor((b.ymax + pad) / cell_));
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > (1 << 16)) return false;
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y) f((x << 32) ^ (y & 0xffffffff));
    return true;
  }
  float cell_;
  std::unordered_map<int64_t, std::vector<int>, zcellhash> cells_;
  std::vector<int> large_;
  std::vector<unsigned> stamp_;
  unsigned pass_ = 0;
};

