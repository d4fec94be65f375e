// The closed loop of cut rules that stands for a design in the layout
// benchmarks, in a "GEOM" section of the design's top section.
#pragma once

#include <vector>

#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace benchlayout {

inline void addgeomloop(zdoc_tag* d, const std::vector<zcoord_tag>& corners) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (size_t k = 0; k < corners.size(); ++k) {
    zcoord_tag a = corners[k], b = corners[(k + 1) % corners.size()];
    zlineitem* l = newlineitem(&a, &b);
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  zitemtree* tree = nullptr;
  treeadditems(d, head, 0, &tree);
  zitemtree* geom = newnamedtreenode("GEOM");
  addsectionnode(geom, "GEOM", 100, d->rootsection);
  ijointree_impl(tree, geom);
  updateancestors(geom);
}

}  // namespace benchlayout
