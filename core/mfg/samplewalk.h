// A walk over the line and arc leaves of a section tree that meet a box,
// skipping branches whose extent lies outside it (placed documents are not
// entered).
#pragma once

#include "core/geom/geomtypes.h"
#include "core/mfg/samplegeom.h"
#include "core/model/sectiontree.h"

template <typename F>
void walklinesinbox(zitemtree* n, const zsize_tag& box, F&& fn) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  const bool meets = n->extent.xmin <= box.xmax && box.xmin <= n->extent.xmax && n->extent.ymin <= box.ymax &&
                     box.ymin <= n->extent.ymax;
  if (n->kind == TREE_LEAF) {
    if (meets && samplegeom::isline(n->item)) fn(n->item);
    return;
  }
  if (n->extent.xmin <= n->extent.xmax && !meets) return;
  walklinesinbox(n->left, box, fn);
  walklinesinbox(n->right, box, fn);
}

// Every leaf below the node (placed documents not entered).
template <typename F>
void walkallleaves(zitemtree* n, F&& fn) {
  if (n == nullptr || n->kind == TREE_INCLUDE) return;
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr) fn(n->item);
    return;
  }
  walkallleaves(n->left, fn);
  walkallleaves(n->right, fn);
}

inline zsize_tag boxaround(zcoord_tag a, zcoord_tag b, float margin) {
  return {(a.x < b.x ? a.x : b.x) - margin, (a.x > b.x ? a.x : b.x) + margin, (a.y < b.y ? a.y : b.y) - margin,
          (a.y > b.y ? a.y : b.y) + margin};
}
