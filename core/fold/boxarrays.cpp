/*
 * Turns the polygons stored in a box tree into one interleaved vertex list and a triangle index
 * list. A recursive walk hands each payload to a helper that triangulates it, carries it through
 * the frame and appends it. The top call clears the arrays and walks once, then again without the
 * sliver test when the first walk yields no triangle.
 */
#include "core/fold/boxarrays.h"

#include <cmath>
#include <cstdlib>

#include "core/fold/boxtree.h"
#include "core/fold/faceboxes.h"
#include "core/fold/helpers3d.h"
#include "core/fold/triangulate.h"

namespace {

void addpolygon(const zmatrix3d& frame, const zpolygonrec* poly, bool dropdegenerate, zboxarrays* out) {
  std::vector<float> flat;
  std::vector<zpt3> points;
  if (poly->outline != nullptr) {
    double area = 0.0, perimeter = 0.0;
    for (const zpolyedge* e = poly->outline; e != nullptr; e = e->next) {
      flat.push_back(e->start[0]);
      flat.push_back(e->start[1]);
      points.push_back({e->start[0], e->start[1], polygonzat(poly, e->start[0], e->start[1])});
      area += static_cast<double>(e->start[0]) * e->end[1] - static_cast<double>(e->end[0]) * e->start[1];
      perimeter += std::hypot(e->end[0] - e->start[0], e->end[1] - e->start[1]);
    }
    // The shoelace sum is twice the area, hence the half. A strip 100 by 0.001 has area 0.1
    // against a limit of about 0.2, so it is dropped.
    if (dropdegenerate && std::fabs(area * 0.5) < 0.001 * perimeter) return;
  } else {
    for (const zpt3& c : poly->corners) {
      flat.push_back(c.x);
      flat.push_back(c.y);
      points.push_back(c);
    }
  }
  const int32_t n = static_cast<int32_t>(points.size());
  // Checked before anything is appended, so a skipped polygon leaves both arrays as they were and
  // the indices still fit 16 bits.
  if (n < 3 || out->vertexcount() + n > 65535) return;
  int32_t ntri = 0;
  int32_t* tri = nullptr;
  if (n == 3) {
    ntri = 1;
  } else {
    tri = splitpa(flat.data(), n, 0, &ntri);
    if (tri == nullptr) return;
  }
  const zpt3 normal = vec3::rotateonly(poly->normal, frame);
  const int32_t base = out->vertexcount();
  for (const zpt3& p : points) {
    const zpt3 q = xformpt3d(p, frame);
    out->vertices.insert(out->vertices.end(), {q.x, q.y, q.z, normal.x, normal.y, normal.z});
  }
  for (int32_t k = 0; k < 3 * ntri; ++k) {
    // Three points need no split: tri stays null and k itself is the index.
    const int32_t i = tri != nullptr ? tri[k] : k;
    out->indices.push_back(static_cast<uint16_t>(base + i));
  }
  std::free(tri);
}

}  // namespace

void boxtreearrays(const zmatrix3d& frame, const zboxtree* node, bool dropdegenerate, zboxarrays* out) {
  if (node == nullptr || out == nullptr) return;
  boxtreearrays(frame, node->right, dropdegenerate, out);
  boxtreearrays(frame, node->left, dropdegenerate, out);
  if (node->payload != nullptr) addpolygon(frame, node->payload, dropdegenerate, out);
}

void boxnodearrays(const zmatrix3d& frame, const zboxtree* node, zboxarrays* out) {
  if (out == nullptr) return;
  out->vertices.clear();
  out->indices.clear();
  boxtreearrays(frame, node, true, out);
  if (!out->indices.empty()) return;
  out->vertices.clear();
  boxtreearrays(frame, node, false, out);
}
