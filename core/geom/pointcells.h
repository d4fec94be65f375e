// Points filed on a grid of square cells, for finding the ends that meet a
// point within a tolerance: with cells twice the tolerance wide, every point
// within the tolerance of a query lies in one of the nine cells around it.
//
// The points are added first and the grid is then built once: each cell's
// entries lie side by side in the order they were added, and the cells are
// found through an open-addressed table, so a walk over many points stays
// in a few flat arrays.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

class zpointcells {
 public:
  explicit zpointcells(float width) : width_(static_cast<double>(width)) {}

  void reserve(size_t n) { entries_.reserve(n); }
  // Before build only.
  void add(zcoord_tag p, int index) {
    entries_.push_back({key(cell(p.x), cell(p.y)), static_cast<uint32_t>(entries_.size()), index});
  }
  void build() {
    std::sort(entries_.begin(), entries_.end(), [](const zentry& a, const zentry& b) {
      return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    runstart_.clear();
    runkey_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == 0 || entries_[i].key != entries_[i - 1].key) {
        runstart_.push_back(static_cast<uint32_t>(i));
        runkey_.push_back(entries_[i].key);
      }
    }
    runstart_.push_back(static_cast<uint32_t>(entries_.size()));
    size_t capacity = 16;
    shift_ = 60;
    while (capacity < 2 * runkey_.size()) {
      capacity *= 2;
      --shift_;
    }
    slots_.assign(capacity, -1);
    mask_ = capacity - 1;
    for (size_t r = 0; r < runkey_.size(); ++r) {
      size_t s = slot(runkey_[r]);
      while (slots_[s] >= 0) s = (s + 1) & mask_;
      slots_[s] = static_cast<int32_t>(r);
    }
  }
  size_t runs() const { return runkey_.size(); }
  // The runs of the nine cells around p (none: -1), into out[9].
  void nearruns(zcoord_tag p, int out[9]) const {
    const int64_t cx = cell(p.x), cy = cell(p.y);
    int n = 0;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) out[n++] = find(key(cx + dx, cy + dy));
  }
  // The indices of a run, in the order they were added.
  int index(size_t position) const { return entries_[position].index; }
  size_t first(int run) const { return runstart_[static_cast<size_t>(run)]; }
  size_t last(int run) const { return runstart_[static_cast<size_t>(run) + 1]; }
  // Calls visit(index) for every entry of the nine cells around p.
  template <typename F>
  void near(zcoord_tag p, F visit) const {
    int r[9];
    nearruns(p, r);
    for (int k = 0; k < 9; ++k) {
      if (r[k] < 0) continue;
      for (size_t i = first(r[k]); i < last(r[k]); ++i) visit(entries_[i].index);
    }
  }

 private:
  struct zentry {
    uint64_t key;
    uint32_t order;
    int index;
  };
  // Cells beyond the 32-bit range share the outermost cells; the callers
  // compare the points themselves.
  int64_t cell(float v) const {
    const double c = std::floor(static_cast<double>(v) / width_);
    if (!(c > -2147483647.0)) return -2147483647;
    if (c > 2147483646.0) return 2147483646;
    return static_cast<int64_t>(c);
  }
  static uint64_t key(int64_t x, int64_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
  }
  // The high bits of the product depend on every bit of the key.
  size_t slot(uint64_t k) const { return static_cast<size_t>((k * 0x9E3779B97F4A7C15ULL) >> shift_); }
  int find(uint64_t k) const {
    if (slots_.empty()) return -1;
    for (size_t s = slot(k);; s = (s + 1) & mask_) {
      const int32_t r = slots_[s];
      if (r < 0) return -1;
      if (runkey_[static_cast<size_t>(r)] == k) return r;
    }
  }

  double width_;
  std::vector<zentry> entries_;
  std::vector<uint32_t> runstart_;
  std::vector<uint64_t> runkey_;
  std::vector<int32_t> slots_;
  size_t mask_ = 0;
  int shift_ = 60;
};
