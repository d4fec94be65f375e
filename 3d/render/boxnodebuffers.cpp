/*
 * Turns the triangles boxnodearrays makes of a box tree node into a drawing buffer, releasing the
 * old contents first so that a node without triangles leaves nothing stale to draw.
 */
#include "3d/render/boxnodebuffers.h"

#include <cstddef>
#include <vector>

#include "3d/render/vertexbuffers.h"
#include "core/fold/boxarrays.h"

bool bindboxnodebuffers(const zmatrix3d& frame, const zboxtree* node, zvertexbuffer* target) {
  if (target == nullptr) return false;
  freevertexbuffer(target);
  zboxarrays arrays;
  boxnodearrays(frame, node, &arrays);
  const int nv = arrays.vertexcount();
  const int ni = static_cast<int>(arrays.indices.size());
  if (nv == 0 || ni < 3) return false;
  std::vector<zvertex> vertices(static_cast<size_t>(nv));
  for (int k = 0; k < nv; ++k) {
    // Six floats make one vertex: vertex 2 starts at 12 and its second triple at 15.
    const float* v = &arrays.vertices[6 * static_cast<size_t>(k)];
    vertices[static_cast<size_t>(k)] = scenevertex(v, v + 3);
  }
  setVertexBuffer2(target, vertices.data(), arrays.indices.data(), false, nv, ni);
  return true;
}
