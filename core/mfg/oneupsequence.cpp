// The order in which the one-ups of a layout go to the output: row by row
// or column by column from a start corner, optionally alternating direction.
#include <cstdio>
#include <vector>

#include "core/mfg/tempoutput.h"
#include "core/model/item.h"

namespace {

constexpr float kTol = 0.005f;

const zsize_tag& extentof(const zitem* i) { return static_cast<const zsectionitem*>(i)->extent; }

}  // namespace

zitem* sequenceoneups(int corner, int pattern, zitem* oneups) {
  std::vector<zitem*> left;
  for (zitem* i = oneups; i != nullptr; i = i->next) left.push_back(i);
  if (left.size() < 2) return oneups;
  const bool rows = pattern != 2 && pattern != 4;
  const bool alternate = pattern == 3 || pattern == 4;
  // Sweep across the rows (columns): from the low side for the bottom
  // (left) corners, from the high side otherwise.
  const bool lowfirst = rows ? (corner == 1 || corner == 2) : (corner == 1 || corner == 3);
  // Direction along a row (column).
  bool forward = rows ? (corner == 1 || corner == 3) : (corner == 1 || corner == 2);
  auto lo = [&](const zitem* i) { return rows ? extentof(i).ymin : extentof(i).xmin; };
  auto hi = [&](const zitem* i) { return rows ? extentof(i).ymax : extentof(i).xmax; };
  auto along = [&](const zitem* i) {
    const zsize_tag& e = extentof(i);
    return rows ? (e.xmin + e.xmax) / 2 : (e.ymin + e.ymax) / 2;
  };
  std::vector<zitem*> result;
  result.reserve(left.size());
  while (!left.empty()) {
    size_t lead = 0;
    for (size_t k = 1; k < left.size(); ++k) {
      if (lowfirst ? hi(left[k]) < hi(left[lead]) : lo(left[k]) > lo(left[lead])) lead = k;
    }
    const float centre = (lo(left[lead]) + hi(left[lead])) / 2;
    std::vector<zitem*> row;
    std::vector<zitem*> rest;
    for (size_t k = 0; k < left.size(); ++k) {
      zitem* i = left[k];
      const bool inrow = k == lead || (lowfirst ? lo(i) <= centre + kTol : hi(i) >= centre - kTol);
      (inrow ? row : rest).push_back(i);
    }
    // Neighbours swap only when clearly in the wrong order, so that one-ups
    // side by side within the tolerance keep the list's order.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t k = 0; k + 1 < row.size(); ++k) {
        const float a = along(row[k]), b = along(row[k + 1]);
        if (forward ? a - b > kTol : b - a > kTol) {
          std::swap(row[k], row[k + 1]);
          swapped = true;
        }
      }
    }
    result.insert(result.end(), row.begin(), row.end());
    left.swap(rest);
    if (alternate) forward = !forward;
  }
  for (size_t k = 0; k + 1 < result.size(); ++k) result[k]->next = result[k + 1];
  result.back()->next = nullptr;
  return result.front();
}

int splitsectionname(int index, char* name) {
  if (name == nullptr) return 0;
  return std::snprintf(name, 16, "SPLIT%d", index);
}

int igetdiesplitsec_impl(int index, char* name) { return splitsectionname(index, name); }
