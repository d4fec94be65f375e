#include "core/fold/facetest.h"

#include <cmath>

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/model/sectiontree.h"

int facetestface(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  const zfacenode* node = makerefnew(doc, design, face);
  const zfacemesh* mesh = face->mesh != nullptr ? face->mesh : (node != nullptr ? node->mesh : nullptr);
  int code = 0;
  if (mesh != nullptr && mesh->triangles != nullptr && mesh->points != nullptr) {
    float w = 0.0f, h = 0.0f;
    if (face->outlinesection != nullptr) {
      const zsize_tag& e = face->outlinesection->extent;
      w = e.xmax - e.xmin;
      h = e.ymax - e.ymin;
    } else {
      w = mesh->extent[1] - mesh->extent[0];
      h = mesh->extent[3] - mesh->extent[2];
    }
    const float t = 0.6f * design->caliper() + 0.1f;
    const float o = 3.3f * t + 1.2f;
    const int n = mesh->npoints;
    // A triangle spanning more than the face cannot belong to it.
    for (int k = 0; k < mesh->ntriangles && code == 0; ++k)
      for (int e = 0; e < 3; ++e) {
        const int a = mesh->triangles[3 * k + e], b = mesh->triangles[3 * k + (e + 1) % 3];
        if (a < 0 || b < 0 || a >= n || b >= n) continue;
        const float l = std::hypot(mesh->points[2 * b] - mesh->points[2 * a], mesh->points[2 * b + 1] - mesh->points[2 * a + 1]);
        if (l > w + h) {
          code = 1;
          break;
        }
      }
    if (code == 0 && node != nullptr && node->positions != nullptr) {
      for (int k = 0; k < mesh->ntriangles && code == 0; ++k)
        for (int e = 0; e < 3; ++e) {
          const int a = mesh->triangles[3 * k + e], b = mesh->triangles[3 * k + (e + 1) % 3];
          if (a < 0 || b < 0 || a >= n || b >= n) continue;
          const float flat =
              std::hypot(mesh->points[2 * b] - mesh->points[2 * a], mesh->points[2 * b + 1] - mesh->points[2 * a + 1]);
          const float* p = node->positions + 3 * a;
          const float* q = node->positions + 3 * b;
          const float folded = std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) +
                                         (q[2] - p[2]) * (q[2] - p[2]));
          const float d = std::fabs(folded - flat);
          if (d > 0.09f * flat + o && d > o) {
            code = 6;
            break;
          }
        }
    }
  }
  if (node == nullptr) code = 8;
  return code;
}

int facetestdesign(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    const int code = facetestface(doc, design, f);
    if (code > 0) return code;
  }
  return 0;
}
