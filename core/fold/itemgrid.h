// A grid of the extents of line and arc items, so that a pass over many
// items looks only at those near each one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/fold/unfolded.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"

// Items too large for the grid are in every answer.
//
// The cells are one sorted run of (cell, item) entries and an open-addressed
// table from a cell to its run: a few flat arrays instead of a hash node and
// a vector per cell. A conversion builds a grid for every step over its
// items; the arrays are taken from those of grids gone before, so a large
// design's passes neither allocate per cell nor have the kernel clear fresh
// pages for every grid.
class zitemgrid {
 public:
  explicit zitemgrid(const std::vector<zitem*>& items, float cell = 8.0f) : cell_(cell), s_(takestore()) {
    s_->stamp.assign(items.size(), 0);
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k] == nullptr || items[k]->type != ITEM_LINE) continue;
      zsize_tag b{};
      itemextent(nullptr, items[k], 0, &b);
      add(static_cast<int>(k), b);
    }
    index();
  }
  // The same over boxes given (the extents of item groups, say).
  explicit zitemgrid(const std::vector<zsize_tag>& boxes, float cell = 8.0f) : cell_(cell), s_(takestore()) {
    s_->stamp.assign(boxes.size(), 0);
    for (size_t k = 0; k < boxes.size(); ++k) add(static_cast<int>(k), boxes[k]);
    index();
  }
  ~zitemgrid() { givestore(std::move(s_)); }
  zitemgrid(const zitemgrid&) = delete;
  zitemgrid& operator=(const zitemgrid&) = delete;

  // The indices of the items whose cells meet the box widened by pad.
  std::vector<int> near(const zsize_tag& b, float pad) {
    ++pass_;
    std::vector<unsigned>& stamp = s_->stamp;
    std::vector<int> out = s_->large;
    for (int k : s_->large) stamp[k] = pass_;
    const bool gridded = forcells(b, pad, [&](int64_t key) {
      const zslot* slot = find(key);
      if (slot == nullptr) return;
      for (uint32_t i = slot->begin; i < slot->end; ++i) {
        const int k = s_->entries[i].second;
        if (stamp[k] != pass_) {
          stamp[k] = pass_;
          out.push_back(k);
        }
      }
    });
    // A query too large for the cells looks at every item.
    if (!gridded) {
      out.clear();
      for (size_t k = 0; k < stamp.size(); ++k) out.push_back(static_cast<int>(k));
      return out;
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  struct zslot {
    int64_t key = 0;
    uint32_t begin = 0;
    uint32_t end = 0;  // past the cell's last entry; 0 for a free slot
  };
  struct zstore {
    std::vector<std::pair<int64_t, int>> entries;  // by cell, then item
    std::vector<zslot> table;
    std::vector<int> large;
    std::vector<unsigned> stamp;
  };

  // Stores of grids gone, kept for the next ones (the core is single-threaded;
  // grids live one inside another's pass at most a few deep).
  static std::vector<std::unique_ptr<zstore>>& spare() {
    static std::vector<std::unique_ptr<zstore>> stores;
    return stores;
  }
  static std::unique_ptr<zstore> takestore() {
    std::vector<std::unique_ptr<zstore>>& stores = spare();
    if (stores.empty()) return std::make_unique<zstore>();
    std::unique_ptr<zstore> s = std::move(stores.back());
    stores.pop_back();
    return s;
  }
  static void givestore(std::unique_ptr<zstore> s) {
    if (s == nullptr) return;
    s->entries.clear();
    s->large.clear();
    spare().push_back(std::move(s));
  }

  void add(int k, const zsize_tag& b) {
    if (!forcells(b, 0.0f, [&](int64_t key) { s_->entries.emplace_back(key, k); }) && finite(b))
      s_->large.push_back(k);
  }
  // The entries sorted into runs per cell and the table over the runs.
  void index() {
    std::vector<std::pair<int64_t, int>>& e = s_->entries;
    std::sort(e.begin(), e.end());
    size_t cells = 0;
    for (size_t i = 0; i < e.size(); ++i)
      if (i == 0 || e[i].first != e[i - 1].first) ++cells;
    size_t size = 16;
    while (size < 2 * cells) size *= 2;
    mask_ = size - 1;
    s_->table.assign(size, zslot{});
    for (size_t i = 0; i < e.size();) {
      size_t j = i + 1;
      while (j < e.size() && e[j].first == e[i].first) ++j;
      size_t h = zcellhash{}(e[i].first) & mask_;
      while (s_->table[h].end != 0) h = (h + 1) & mask_;
      s_->table[h] = zslot{e[i].first, static_cast<uint32_t>(i), static_cast<uint32_t>(j)};
      i = j;
    }
  }
  const zslot* find(int64_t key) const {
    for (size_t h = zcellhash{}(key) & mask_;; h = (h + 1) & mask_) {
      const zslot& s = s_->table[h];
      if (s.end == 0) return nullptr;
      if (s.key == key) return &s;
    }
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
  std::unique_ptr<zstore> s_;
  size_t mask_ = 0;
  unsigned pass_ = 0;
};
