/*
 * Checks smoothnormals on small hand-built meshes: a cube whose sharp edges must split vertices, a
 * fine cylinder whose points must stay shared, and degenerate, empty, null and badly indexed
 * input. The meshes hold flat arrays, three floats per vertex, with polygons as runs of indices
 * bounded by offsets. smoothnormals changes the mesh in place, so vertex counts and normals are
 * read from the same object after the call.
 */
#include "core/fold/smoothnormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "core/fold/foldscene.h"

namespace {

// Offsets start with a 0 and gain the running index count per polygon, so polygon p spans
// offsets[p] up to offsets[p + 1]; two quadrilaterals give 0, 4, 8.
void addpoly(z3dmesh* m, std::initializer_list<int32_t> corners) {
  if (m->offsets.empty()) m->offsets.push_back(0);
  for (int32_t c : corners) m->indices.push_back(c);
  m->offsets.push_back(static_cast<int32_t>(m->indices.size()));
}

// A unit cube as one part: eight corners, six quadrilaterals facing out.
z3dmesh cube() {
  z3dmesh m;
  for (int k = 0; k < 8; ++k) {
    // The bits of k are x, y and z, so corner 5 (binary 101) is (1, 0, 1).
    m.vertices.push_back(static_cast<float>(k & 1));
    m.vertices.push_back(static_cast<float>((k >> 1) & 1));
    m.vertices.push_back(static_cast<float>((k >> 2) & 1));
  }
  addpoly(&m, {0, 2, 3, 1});  // z = 0
  addpoly(&m, {4, 5, 7, 6});  // z = 1
  addpoly(&m, {0, 1, 5, 4});  // y = 0
  addpoly(&m, {2, 6, 7, 3});  // y = 1
  addpoly(&m, {0, 4, 6, 2});  // x = 0
  addpoly(&m, {1, 3, 7, 5});  // x = 1
  return m;
}

float lengthat(const z3dmesh& m, int v) {
  return std::hypot(m.vectors[3 * v], m.vectors[3 * v + 1], m.vectors[3 * v + 2]);
}

}  // namespace

TEST(SmoothNormals, CubeCornersSplitIntoThreeVerticesOfOneFaceNormalEach) {
  z3dmesh m = cube();
  smoothnormals(&m);
  ASSERT_EQ(m.hasvectors, 1);
  ASSERT_EQ(m.vertexcount(), 24);
  ASSERT_EQ(m.vectors.size(), m.vertices.size());
  std::set<std::tuple<float, float, float>> corners;
  for (int v = 0; v < m.vertexcount(); ++v) {
    corners.insert({m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]});
    EXPECT_NEAR(lengthat(m, v), 1.0f, 1e-5f);
  }
  // The 24 vertices are exact copies of the 8 corner positions, three to a corner, so the set
  // folds them back.
  EXPECT_EQ(corners.size(), 8u);
  // Every polygon's corners carry its own outward normal.
  for (size_t p = 0; p + 1 < m.offsets.size(); ++p) {
    const int first = m.indices[m.offsets[p]];
    for (int i = m.offsets[p]; i < m.offsets[p + 1]; ++i) {
      const int v = m.indices[i];
      for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m.vectors[3 * v + c], m.vectors[3 * first + c]);
    }
  }
  // Normals present: a second call leaves the part alone.
  smoothnormals(&m);
  EXPECT_EQ(m.vertexcount(), 24);
}

TEST(SmoothNormals, FineCylinderKeepsOneVertexPerPoint) {
  z3dmesh m;
  const int n = 64;
  for (int k = 0; k < n; ++k) {
    const float a = 2.0f * 3.14159265f * k / n;
    for (float z : {0.0f, 10.0f}) {
      m.vertices.push_back(std::cos(a));
      m.vertices.push_back(std::sin(a));
      m.vertices.push_back(z);
    }
    m.texcoords.push_back(static_cast<float>(k));
    m.texcoords.push_back(0.0f);
    m.texcoords.push_back(static_cast<float>(k));
    m.texcoords.push_back(1.0f);
  }
  for (int k = 0; k < n; ++k) {
    // Point k has its bottom at 2k and its top at 2k + 1; the modulo joins the last strip to the
    // first. Neighbouring strips turn by 360 / 64, about 5.6 degrees.
    const int a = 2 * k, b = 2 * ((k + 1) % n);
    addpoly(&m, {a, b, b + 1});
    addpoly(&m, {a, b + 1, a + 1});
  }
  smoothnormals(&m);
  ASSERT_EQ(m.vertexcount(), 2 * n);
  EXPECT_EQ(m.texcoords.size(), 4u * n);
  // Each normal points out from the axis.
  for (int v = 0; v < m.vertexcount(); ++v) {
    // The radius is 1, so for a unit normal this is the cosine of its angle to the radial
    // direction.
    const float r = m.vertices[3 * v] * m.vectors[3 * v] + m.vertices[3 * v + 1] * m.vectors[3 * v + 1];
    EXPECT_GT(r, 0.99f) << v;
  }
}

TEST(SmoothNormals, DegenerateTriangleGivesAZeroNormalAndEmptyPartsAreSafe) {
  z3dmesh m;
  // Three points on one line span no area, so there is no direction to normalise; a NaN would fail
  // the exact comparison with zero.
  m.vertices = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  addpoly(&m, {0, 1, 2});
  smoothnormals(&m);
  ASSERT_EQ(m.vertexcount(), 3);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(lengthat(m, v), 0.0f);

  z3dmesh empty;
  smoothnormals(&empty);
  EXPECT_EQ(empty.hasvectors, 0);
  smoothnormals(nullptr);

  // Indices beyond the points are not followed.
  z3dmesh bad;
  bad.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  addpoly(&bad, {0, 1, 7});
  smoothnormals(&bad);
  EXPECT_EQ(bad.vertexcount(), 3);
}
