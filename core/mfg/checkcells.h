// Integer cells of the plane for the geometry checks, held in flat arrays.
// The checks file one cell per anomaly or item end, tens of thousands on a
// large sheet; a map node and a vector per cell cost an allocation each and
// scatter the cells over the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Cell keys to dense indices 0, 1, 2 ... in the order the keys were first
// met, by open addressing.
class zcellkeys {
 public:
  // The index of the key, made when new.
  int32_t intern(int64_t key) {
    if (2 * (keys_.size() + 1) > slots_.size()) grow();
    size_t s = slotof(key);
    while (slots_[s] >= 0) {
      if (keys_[static_cast<size_t>(slots_[s])] == key) return slots_[s];
      s = (s + 1) & (slots_.size() - 1);
    }
    slots_[s] = static_cast<int32_t>(keys_.size());
    keys_.push_back(key);
    return slots_[s];
  }
  // The index of the key, or -1.
  int32_t find(int64_t key) const {
    if (slots_.empty()) return -1;
    size_t s = slotof(key);
    while (slots_[s] >= 0) {
      if (keys_[static_cast<size_t>(slots_[s])] == key) return slots_[s];
      s = (s + 1) & (slots_.size() - 1);
    }
    return -1;
  }
  size_t size() const { return keys_.size(); }

 private:
  size_t slotof(int64_t key) const {
    uint64_t z = static_cast<uint64_t>(key) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<size_t>(z ^ (z >> 31)) & (slots_.size() - 1);
  }
  void grow() {
    const size_t n = slots_.empty() ? 64 : 2 * slots_.size();
    slots_.assign(n, -1);
    for (size_t k = 0; k < keys_.size(); ++k) {
      size_t s = slotof(keys_[k]);
      while (slots_[s] >= 0) s = (s + 1) & (n - 1);
      slots_[s] = static_cast<int32_t>(k);
    }
  }
  std::vector<int64_t> keys_;
  std::vector<int32_t> slots_;
};

// Ids filed by cell, every id added before the first look-up; each cell's
// ids stay in the order they were added, and an id taken out of a cell is
// replaced by the cell's last one (as a vector per cell would do it).
class zcellbins {
 public:
  void add(int64_t key, int32_t id) {
    pending_.emplace_back(cells_.intern(key), id);
    ready_ = false;
  }
  // The ids of a cell as a range [*first, *first + *count) of ids(); none
  // for a cell without ids.
  bool range(int64_t key, int32_t** first, int32_t** count) {
    if (!ready_) settle();
    const int32_t c = cells_.find(key);
    if (c < 0) return false;
    *first = &ids_[static_cast<size_t>(start_[static_cast<size_t>(c)])];
    *count = &live_[static_cast<size_t>(c)];
    return true;
  }

 private:
  void settle() {
    ready_ = true;
    const size_t n = cells_.size();
    start_.assign(n + 1, 0);
    for (const auto& p : pending_) ++start_[static_cast<size_t>(p.first) + 1];
    for (size_t c = 0; c < n; ++c) start_[c + 1] += start_[c];
    live_.assign(n, 0);
    ids_.assign(pending_.size(), 0);
    for (const auto& p : pending_) {
      const size_t c = static_cast<size_t>(p.first);
      ids_[static_cast<size_t>(start_[c] + live_[c]++)] = p.second;
    }
    pending_.clear();
    pending_.shrink_to_fit();
  }
  zcellkeys cells_;
  std::vector<std::pair<int32_t, int32_t>> pending_;
  std::vector<int32_t> start_, live_, ids_;
  bool ready_ = true;
};
