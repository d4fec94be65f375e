// Hand-built face meshes for the display tests: a mesh of given points with
// a display node whose vertices lie on the flat face, and edge-fold groups.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/meshgroups.h"
#include "foldfixture.h"

namespace displaytest {

// The face gets a mesh of the points and a node (second surface too when
// thick); the folds given are its adjacent folds.
inline void handmesh(zfoldface* face, const std::vector<float>& xy, bool thick, std::vector<zfold*> adjacent = {}) {
  zfacemesh* m = newfacemesh();
  const int n = static_cast<int>(xy.size() / 2);
  m->npoints = m->npoints2 = static_cast<uint16_t>(n);
  m->nvertices = static_cast<uint16_t>(thick ? 2 * n : n);
  m->points = static_cast<float*>(std::malloc(xy.size() * sizeof(float)));
  std::memcpy(m->points, xy.data(), xy.size() * sizeof(float));
  m->pointgroups = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
  for (int i = 0; i < n; ++i) m->pointgroups[i] = -1;
  m->nadjacent = static_cast<uint16_t>(adjacent.size());
  m->adjacent = static_cast<zfold**>(std::calloc(adjacent.size() + 1, sizeof(zfold*)));
  for (size_t i = 0; i < adjacent.size(); ++i) m->adjacent[i] = adjacent[i];
  m->seams = new zseamentry[adjacent.size() + 1]();
  zfacenode* node = newfacenode();
  node->mesh = m;
  const int nv = thick ? 2 * n : n;
  node->positions = static_cast<float*>(std::calloc(static_cast<size_t>(nv) * 3, sizeof(float)));
  node->normals = static_cast<float*>(std::calloc(static_cast<size_t>(nv) * 3, sizeof(float)));
  node->nallocated = nv;
  for (int i = 0; i < nv; ++i) {
    node->positions[3 * i] = xy[2 * (i % n)];
    node->positions[3 * i + 1] = xy[2 * (i % n) + 1];
    node->normals[3 * i + 2] = i < n ? -1.0f : 1.0f;
  }
  node->refs = 1;
  face->mesh = m;
  face->curnode = node;
  face->nodelist = node;
}

// Edge-fold groups of six consecutive points from first on.
inline void edgegroups(zfoldface* face, std::vector<zmeshgroup> groups) {
  zfacemesh* m = face->mesh;
  m->edgegroups = new zmeshgroup[groups.size()];
  for (size_t g = 0; g < groups.size(); ++g) {
    m->edgegroups[g] = groups[g];
    for (int k = 0; k < 6; ++k)
      if (groups[g].points[k] >= 0) m->pointgroups[groups[g].points[k]] = static_cast<int32_t>(g);
  }
  m->nedgegroups = static_cast<int32_t>(groups.size());
}

inline zmeshgroup group(int first, int fold, int fold2 = -1, float measure = 1.0f) {
  zmeshgroup g{};
  for (int k = 0; k < 6; ++k) g.points[k] = first + k;
  g.fold = static_cast<int16_t>(fold);
  g.fold2 = static_cast<int16_t>(fold2);
  g.rule = 2;
  g.dir[0] = 1;
  g.measure = measure;
  return g;
}

inline void freehand(zfoldface* face) {
  if (face->curnode != nullptr) freefacenode(face->curnode);
  if (face->mesh != nullptr) freefacemesh(face->mesh);
  face->curnode = nullptr;
  face->nodelist = nullptr;
  face->mesh = nullptr;
}

}  // namespace displaytest
