/*
 * Checks how the polygons in a box tree turn into flat vertex and index arrays for drawing. The
 * leaf helper makes nodes with a closed outline, buildboxtree joins them, and boxtreearrays or
 * boxnodearrays fills the output. A vertex takes six floats, the point and then the normal, and a
 * four-sided outline gives two triangles.
 */
#include "core/fold/boxarrays.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "core/fold/boxtree.h"

namespace {

zboxtree* leaf(std::initializer_list<std::pair<float, float>> pts) {
  zboxtree* n = newboxnode();
  n->payload = newpolygonrecord();
  n->payload->normal = {0, 0, 1};
  n->payload->corners[0] = {0, 0, 0};
  std::vector<std::pair<float, float>> p(pts);
  zpolyedge** slot = &n->payload->outline;
  for (size_t k = 0; k < p.size(); ++k) {
    const auto& a = p[k];
    const auto& b = p[(k + 1) % p.size()];
    *slot = new zpolyedge{{a.first, a.second}, {b.first, b.second}, 0, 0, nullptr};
    // Moving the slot to the new edge's next pointer keeps the edges in the order of the points.
    slot = &(*slot)->next;
  }
  return n;
}

}  // namespace

TEST(BoxArrays, PolygonsBecomeTrianglesOutOfTheFrame) {
  zboxtree* a = leaf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  zboxtree* thin = leaf({{0, 0}, {10, 0}, {10, 0.001f}, {0, 0.001f}});
  zboxtree* leaves[2] = {a, thin};
  zboxtree* root = buildboxtree(leaves, 2);
  zmatrix3d frame = kIdentity3d;
  frame.m[11] = 5.0f;
  zboxarrays out;
  boxtreearrays(frame, root, true, &out);
  ASSERT_EQ(out.vertexcount(), 4);  // the sliver is left out
  EXPECT_EQ(out.indices.size(), 6u);
  EXPECT_EQ(out.vertices[2], 5.0f);
  EXPECT_EQ(out.vertices[5], 1.0f);
  for (uint16_t i : out.indices) EXPECT_LT(i, 4);
  zboxarrays all;
  boxtreearrays(frame, root, false, &all);
  EXPECT_EQ(all.vertexcount(), 8);
  // The second child comes first.
  EXPECT_NEAR(all.vertices[13], 0.001f, 1e-6f);  // the sliver's third point
  EXPECT_EQ(all.indices.size(), 12u);
  // A null tree leaves the earlier eight vertices in place, whereas boxnodearrays below empties
  // its output for a null node.
  boxtreearrays(frame, nullptr, false, &all);
  EXPECT_EQ(all.vertexcount(), 8);
  freeboxnode(root);
}

TEST(BoxArrays, SliversAloneAreStillDrawn) {
  zboxtree* thin = leaf({{0, 0}, {10, 0}, {10, 0.001f}, {0, 0.001f}});
  zboxarrays out;
  boxnodearrays(kIdentity3d, thin, &out);
  EXPECT_EQ(out.vertexcount(), 4);
  EXPECT_EQ(out.indices.size(), 6u);
  boxnodearrays(kIdentity3d, nullptr, &out);
  EXPECT_EQ(out.vertexcount(), 0);
  freeboxnode(thin);
}
