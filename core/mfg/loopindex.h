// A uniform grid over the extents of many loops, so that the containment
// and nesting passes of the loop engine look only at loops whose extents can
// hold or meet the one in hand instead of at every pair.
#pragma once

#include <cstddef>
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
