/*
 * Gives face polygons their normals and projected outline chains, and works out arc subdivision
 * and texture sizes. A polygon is a run of indices, end excluded, into x, y, z triples; the
 * indices are not range-checked here. No state is kept between calls, and a returned chain is the
 * caller's to free.
 */
#include "3d/scene/polygons.h"

#include <cmath>
#include <new>
#include <vector>

#include "3d/scene/projection.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

void polynormal(const float* points, const int32_t* indices, int start, int end, float normal[3]) {
  normal[0] = normal[1] = 0.0f;
  normal[2] = 1.0f;
  if (end - start < 3) return;
  const float* a = points + 3 * indices[start];
  const float* b = points + 3 * indices[start + 1];
  const float len = normal3pts(a, b, points + 3 * indices[start + 2], normal);
  // A triangle's last point is its third, so only longer polygons have a second plane to try.
  if (end > start + 3) {
    float other[3];
    if (normal3pts(a, b, points + 3 * indices[end - 1], other) > len)
      for (int k = 0; k < 3; ++k) normal[k] = other[k];
  }
}

void meshpolynormal(const float* points, int count, const int32_t* indices, int start, int end, float normal[3]) {
  if (count <= 1) {
    normal[0] = normal[1] = 0.0f;
    normal[2] = count == 0 ? -1.0f : 1.0f;
    return;
  }
  polynormal(points, indices, start, end, normal);
}

zitem* projectpolygonchain(z3dcamera* camera, const float* points, const int32_t* indices, const zmatrix3d& view,
                           int start, int end) {
  const int n = end - start;
  if (n < 1) return nullptr;
  std::vector<zcoord_tag> px;
  try {
    px.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int i = 0; i < n; ++i) {
    project3dpoint(camera, view, points + 3 * indices[start + i], &px[i].x, &px[i].y);
    px[i].y = -px[i].y;
  }
  zitem* head = nullptr;
  zitem** slot = &head;
  for (int i = 0; i < n; ++i) {
    // The modulo closes the chain; a single point yields one line from itself to itself.
    zlineitem* l = newlineitem(&px[i], &px[(i + 1) % n]);
    if (l == nullptr) {
      // Frees the lines linked so far, so a caller never gets an open outline.
      idelitemlist_impl(&head);
      return nullptr;
    }
    *slot = l;
    slot = &l->next;
  }
  return head;
}

int arcpieces(float sweep) {
  const float a = std::fabs(sweep);
  if (!std::isfinite(a)) return 1;
  constexpr float kPi = 3.14159265f;
  const int parts = a > kPi ? 2 : 1;
  // A sweep of 4.0 is halved to 2.0, which holds 6 whole steps of 0.3, giving 12 pieces.
  const int each = static_cast<int>(a / parts / 0.3f);
  return parts * (each > 0 ? each : 1);
}

bool faceimagetexturesize(int w, int h, int* outw, int* outh) {
  *outw = w;
  *outh = h;
  if (w < 2501 && h < 2501) return false;
  double d = std::sqrt(static_cast<double>(w) * h) / 1600.0;
  // A zero width or height ends here with the size unchanged, before any division by d.
  if (!(d > 0.0)) return false;
  // For 30000 x 100, d starts near 1.08 and becomes 3.75, giving 8000 x 26.
  if (w / d >= 8001.0) d = w / 8000.0;
  *outw = static_cast<int>(w / d);
  *outh = static_cast<int>(h / d);
  return true;
}
