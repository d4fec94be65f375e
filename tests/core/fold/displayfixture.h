// Hand-built face meshes for the display tests: a mesh of given points with
// a display node whose vertices lie on the flat face, and edge-fold groups.
#pragma once

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/boardedges.h"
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


// The face gets a mesh of the points (both surfaces) whose runs are the
// given point index lists, each edge k-(k+1) a quad (k, k+1, n+k+1, n+k).
inline void runmesh(zfoldface* face, const std::vector<float>& xy, const std::vector<std::vector<int>>& runs) {
  handmesh(face, xy, true);
  zfacemesh* m = face->mesh;
  const int n = m->npoints;
  m->noutlinepoints = static_cast<uint16_t>(n);
  std::vector<int32_t> index, table;
  for (const auto& r : runs) {
    table.push_back(static_cast<int32_t>(index.size()));
    table.push_back(static_cast<int32_t>(r.size()));
    for (size_t k = 0; k + 1 < r.size(); ++k) {
      index.push_back(r[k]);
      index.push_back(r[k + 1]);
      index.push_back(n + r[k + 1]);
      index.push_back(n + r[k]);
    }
  }
  m->outlineindex = static_cast<int32_t*>(std::malloc((index.size() + 1) * sizeof(int32_t)));
  std::copy(index.begin(), index.end(), m->outlineindex);
  m->noutlineindex = static_cast<int32_t>(index.size());
  m->runs = static_cast<int32_t*>(std::malloc((table.size() + 1) * sizeof(int32_t)));
  std::copy(table.begin(), table.end(), m->runs);
  m->nruns = static_cast<int32_t>(runs.size());
}

// The corner kind of the first edge point of each case: a run of four
// points; two runs at a right angle; a sine of 0.2 between short edges,
// with the flute along x (both edges along it) and along y (one across).
inline std::vector<int> cornerkinds(zfolddesign* d, zfoldface* f) {
  const float s = 0.2f, c = std::sqrt(1 - s * s);
  struct probe {
    std::vector<float> xy;
    std::vector<std::vector<int>> runs;
    int16_t grain;
  } probes[] = {
      {{0, 0, 1, 0, 2, 0, 3, 0}, {{0, 1, 2, 3}}, 1},
      {{0, 0, 10, 0, 10, 10}, {{0, 1}, {1, 2}}, 1},
      {{0, 0, 1, 0, 1 + c, s}, {{0, 1}, {1, 2}}, 1},
      {{0, 0, 1, 0, 1 + c, s}, {{0, 1}, {1, 2}}, 2},
  };
  std::vector<int> kinds;
  for (const probe& p : probes) {
    d->grain = p.grain;
    runmesh(f, p.xy, p.runs);
    meshedgepoints(d, f->mesh);
    kinds.push_back(f->mesh->cornerkinds != nullptr ? f->mesh->cornerkinds[0] : 0);
    freehand(f);
  }
  return kinds;
}

}  // namespace displaytest
