// The item leaves of a section tree as the strip rule and component code
// walks them.
#pragma once

#include <vector>

#include "core/model/sectiontree.h"

// Calls fn(section, leaf) for every item leaf of the section and of its
// sub-sections, with the section the leaf lies in; placed (inserted)
// sub-sections are not entered, since their items stand in another
// document's coordinates.
template <typename F>
void foreachopenleaf(zitemtree* section, F&& fn) {
  std::vector<zitemtree*> stack{section};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF) {
        if (n->header != nullptr && n->header->placement == nullptr) stack.push_back(n);
        return;
      }
      fn(s, n);
    });
  }
}
