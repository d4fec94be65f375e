// The polygons of a box tree as drawing arrays: one vertex (point and
// normal) per outline point, three 16-bit indices per triangle.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fold/matrix3d.h"

struct zboxtree;

struct zboxarrays {
  std::vector<float> vertices;    // x, y, z, then the normal, per vertex
  std::vector<uint16_t> indices;  // three per triangle
  int32_t vertexcount() const { return static_cast<int32_t>(vertices.size() / 6); }
};

// Appends the polygons below the node (second child first), carried out of
// the frame the tree was built in. With dropdegenerate, an outline whose
// area is under 0.001 of its length round is left out. Polygons that would
// take the vertices past 65,535 are left out.
void boxtreearrays(const zmatrix3d& frame, const zboxtree* node, bool dropdegenerate, zboxarrays* out);
// The arrays of the node's subtree for drawing: slivers left out, unless
// that leaves no triangle at all.
void boxnodearrays(const zmatrix3d& frame, const zboxtree* node, zboxarrays* out);
