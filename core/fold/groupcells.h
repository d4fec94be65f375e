// The groups of an item-group list filed by their extents, so that the
// groups near a box are found without walking the whole list: what a face
// asks of its design's tear chains and extra groups, face after face.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/boxcells.h"
#include "core/model/itemlist.h"

class zgroupcells {
 public:
  explicit zgroupcells(const zitemgroup* list) : cells_(1.0f) {
    std::vector<zsize_tag> boxes;
    for (const zitemgroup* g = list; g != nullptr; g = g->next) {
      groups_.push_back(g);
      boxes.push_back(g->extent);
    }
    cells_ = zboxcells(zboxcells::widthfor(boxes));
    for (size_t k = 0; k < boxes.size(); ++k) {
      const zsize_tag& b = boxes[k];
      // An extent with a NaN meets nothing on the grid, yet a caller's test
      // may still let it through: it comes with every answer.
      if (std::isnan(b.xmin) || std::isnan(b.xmax) || std::isnan(b.ymin) || std::isnan(b.ymax))
        always_.push_back(static_cast<int>(k));
      else
        cells_.insert(static_cast<int>(k), b);
    }
  }

  // The groups whose extents meet the box grown by the margin (and any
  // whose extent holds a NaN; all of them for a box that does), in the
  // list's order; the caller's own test of each follows.
  void meeting(const zsize_tag& box, float margin, std::vector<const zitemgroup*>* out) const {
    out->clear();
    if (std::isnan(box.xmin) || std::isnan(box.xmax) || std::isnan(box.ymin) || std::isnan(box.ymax) ||
        std::isnan(margin)) {
      *out = groups_;
      return;
    }
    ids_.clear();
    cells_.meeting(box, margin, &ids_);
    ids_.insert(ids_.end(), always_.begin(), always_.end());
    std::sort(ids_.begin(), ids_.end());
    for (int id : ids_) out->push_back(groups_[static_cast<size_t>(id)]);
  }

 private:
  std::vector<const zitemgroup*> groups_;
  zboxcells cells_;
  std::vector<int> always_;
  mutable std::vector<int> ids_;
};
