// Indexes of the loop engine: a uniform grid over the extents of many
// loops, so that the containment and nesting passes look only at loops whose
// extents can hold or meet the one in hand instead of at every pair; and the
// cells that end points are filed in, so that joining ends looks only near.
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

class zextentgrid {
 public:
  // Cells chosen for about one extent per cell over the union of extents.
  explicit zextentgrid(const std::vector<zsize_tag>& extents);
  // Entry ids whose extents reach into any cell the box meets, ascending,
  // each once; entries taken out are left out.
  void query(const zsize_tag& box, std::vector<int>* out);
  void remove(int id) { removed_[static_cast<size_t>(id)] = 1; }
  void restore(int id) { removed_[static_cast<size_t>(id)] = 0; }
  bool removed(int id) const { return removed_[static_cast<size_t>(id)] != 0; }
  // Adds an entry (its id is the next number) registered under its extent.
  int add(const zsize_tag& extent);

 private:
  void cellrange(const zsize_tag& box, int* x0, int* x1, int* y0, int* y1) const;
  void enter(int id, const zsize_tag& e);
  float x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  int nx_ = 1, ny_ = 1;
  std::vector<std::vector<int>> cells_;
  std::vector<uint8_t> removed_;
  std::vector<uint32_t> stamp_;
  uint32_t now_ = 0;
};

// Points filed in square cells a little wider than twice the join
// tolerance: a point within the tolerance of another lies in its cell or a
// neighbour.
struct zpointcells {
  // Cells are wider than the reach of a lookup (twice the tolerance and a
  // margin), so a lookup reads one cell mostly and never more than four;
  // the width is no round decimal, so that points of a decimal grid seldom
  // lie on cell borders.
  static constexpr double kCell = 0.0371;
  static constexpr double kReach = 0.0055;
  static int64_t key(int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffffLL); }
  static int64_t cellofd(double v) {
    const double c = std::floor(v / kCell);
    return std::isfinite(c) && std::fabs(c) < 1e15 ? static_cast<int64_t>(c) : 0;
  }
  static int64_t cellof(float v) { return cellofd(static_cast<double>(v)); }
  // The cells a point within the tolerance of p can lie in.
  static void cellspan(zcoord_tag p, int64_t* x0, int64_t* x1, int64_t* y0, int64_t* y1) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      *x0 = *y0 = -1;
      *x1 = *y1 = 1;
      return;
    }
    *x0 = cellofd(static_cast<double>(p.x) - kReach);
    *x1 = cellofd(static_cast<double>(p.x) + kReach);
    *y0 = cellofd(static_cast<double>(p.y) - kReach);
    *y1 = cellofd(static_cast<double>(p.y) + kReach);
    // Coordinates past the cell numbers' range fall back to their cell.
    if (*x1 - *x0 > 1 || *x1 < *x0) *x0 = *x1 = cellof(p.x);
    if (*y1 - *y0 > 1 || *y1 < *y0) *y0 = *y1 = cellof(p.y);
  }
};

// The end points of the gathered items, all filed before the first lookup:
// the entries of a slot lie side by side (a lookup reads the slot's bounds
// and then one run of entries, not a list linked through the table), and an
// entry holds no key or link, only its point (its cell follows from it) and
// item, so the table is half the size of the growing hash.
class zendindex : zpointcells {
 public:
  struct zentry {
    zcoord_tag p;
    int id;
  };
  // points[i] belongs to ids[i]; entries of one cell are handed out in this
  // order.
  void build(const std::vector<zcoord_tag>& points, const std::vector<int>& ids);
  void prefetch(zcoord_tag p) const {
    if (first_.empty()) return;
    int64_t x0, x1, y0, y1;
    cellspan(p, &x0, &x1, &y0, &y1);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) __builtin_prefetch(&first_[slot(key(x, y))]);
  }
  // f(id, point) for the entries of the cells near p, cell by cell, each
  // cell's in the order of filing.
  template <class F>
  void near(zcoord_tag p, F f) const {
    if (first_.empty()) return;
    int64_t x0, x1, y0, y1;
    cellspan(p, &x0, &x1, &y0, &y1);
    int64_t keys[9];
    size_t slots[9];
    int cells = 0;
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        keys[cells] = key(x, y);
        slots[cells] = slot(keys[cells]);
        __builtin_prefetch(&first_[slots[cells]]);
        ++cells;
      }
    for (int c = 0; c < cells; ++c) {
      const uint32_t a = first_[slots[c]], b = first_[slots[c] + 1];
      for (uint32_t i = a; i < b; ++i) {
        const zentry& en = entries_[i];
        if (key(cellof(en.p.x), cellof(en.p.y)) == keys[c]) f(en.id, en.p);
      }
    }
  }

 private:
  size_t slot(int64_t k) const { return static_cast<size_t>((static_cast<uint64_t>(k) * 0x9E3779B97F4A7C15ULL) >> 24) & mask_; }
  size_t mask_ = 0;
  std::vector<uint32_t> first_;
  std::vector<zentry> entries_;
};
