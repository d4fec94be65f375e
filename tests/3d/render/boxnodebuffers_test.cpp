// A box tree node's polygons bound as drawing buffers.
#include "3d/render/boxnodebuffers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "3d/render/vertexbuffers.h"
#include "core/fold/boxtree.h"

namespace {

// The points are the corners in order round the outline, without repeating the first. The polygon
// lies in the plane z = 0, facing +z.
zboxtree* leaf(std::initializer_list<std::pair<float, float>> pts) {
  zboxtree* n = newboxnode();
  n->payload = newpolygonrecord();
  n->payload->normal = {0, 0, 1};
  n->payload->corners[0] = {0, 0, 0};
  std::vector<std::pair<float, float>> p(pts);
  // Points at the link to fill next, so the first edge needs no special case and the edges keep
  // their order.
  zpolyedge** slot = &n->payload->outline;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& a = p[k];
    // The modulo closes the outline: with four points, edge 3 runs from point 3 back to point 0.
    const auto& b = p[(k + 1) % p.size()];
    *slot = new zpolyedge{{a.first, a.second}, {b.first, b.second}, 0, 0, nullptr};
    slot = &(*slot)->next;
  }
  return n;
}

}  // namespace

TEST(BoxNodeBuffers, TrianglesOfTheSubtreeWithoutSlivers) {
  zboxtree* square = leaf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zboxtree* thin = leaf({{0, 0}, {10, 0}, {10, 0.001f}, {0, 0.001f}});
  zboxtree* leaves[2] = {square, thin};
  zboxtree* root = buildboxtree(leaves, 2);
  zmatrix3d frame = kIdentity3d;
  frame.m[11] = 5.0f;
  zvertexbuffer buffer;
  ASSERT_TRUE(bindboxnodebuffers(frame, root, &buffer));
  // Only the square counts: 4 corners, cut into 4 - 2 = 2 triangles. The strip 0.001 wide adds
  // nothing.
  EXPECT_EQ(buffer.nvertices, 4);
  EXPECT_EQ(buffer.ntriangles, 2);
  // The sliver alone still gives its triangles.
  ASSERT_TRUE(bindboxnodebuffers(frame, thin, &buffer));
  EXPECT_EQ(buffer.ntriangles, 2);
  // No node: nothing bound, the record emptied.
  EXPECT_FALSE(bindboxnodebuffers(frame, nullptr, &buffer));
  // The buffer held the sliver's counts until this call, so zero shows that they were reset.
  EXPECT_EQ(buffer.nvertices, 0);
  EXPECT_FALSE(bindboxnodebuffers(frame, root, nullptr));
  freevertexbuffer(&buffer);
  freeboxnode(root);
}
