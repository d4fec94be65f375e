// Faces, folds and meshes for the face-mesh tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/facemeshbuild.h"
#include "core/geom/transform.h"
#include "foldfixture.h"

namespace meshtest {

inline std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.7g", v);
  return b;
}

inline std::string line(const std::string& name, const std::vector<double>& values) {
  std::string s = name;
  for (double v : values) s += " " + num(v);
  return s;
}

inline zfolddesign* design(z3dstate* state, std::initializer_list<zitem*> outlines, float caliper = 0.5f) {
  zfolddesign* d = newfolddesign();
  d->reals3[1] = caliper;
  zfoldface** slot = &d->facelist;
  for (zitem* o : outlines) {
    zfoldface* f = newfoldface();
    f->outlineitems = o;
    *slot = f;
    slot = &f->next;
  }
  appenddesign(state, d);
  countfoldsfaces(d);
  return d;
}

// A fold between the faces along the segment, its line one item of rule 2.
inline zfold* fold(zfolddesign* d, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey,
                   float angle = 3.14159265f) {
  zfold* f = newfold();
  f->firstface = a;
  f->secondface = b;
  f->start[0] = sx, f->start[1] = sy;
  f->end[0] = ex, f->end[1] = ey;
  f->angle = angle;
  zlineitem* l = newlinexy(sx, sy, ex, ey);
  l->typecode = 2;
  f->items = l;
  zfold** slot = &d->foldlist;
  while (*slot != nullptr) slot = &(*slot)->masterlink;
  *slot = f;
  linkfolds(d);
  return f;
}

// The face's mesh built from a copy of its outline; the node and mesh are
// the caller's to free.
struct zbuilt {
  zfacenode* node = nullptr;
  zfacemesh* mesh = nullptr;
  zitem* outline = nullptr;
  void release() {
    idelitemlist_impl(&outline);
    if (node != nullptr) freefacenode(node);
    if (mesh != nullptr) freefacemesh(mesh);
    node = nullptr;
    mesh = nullptr;
  }
};

inline zbuilt build(zdoc_tag* doc, zfolddesign* d, zfoldface* f) {
  zbuilt b;
  b.node = newfacenode();
  b.mesh = newfacemesh();
  b.node->mesh = b.mesh;
  b.outline = icopyitemlist_impl(f->outlineitems, nullptr);
  makefacemesh(doc, d, f, b.node, &b.outline);
  return b;
}

// An outline of the points with one rule code per side.
inline zitem* coded(std::initializer_list<zcoord_tag> pts, std::initializer_list<int> codes) {
  zitem* o = foldtest::outline(pts);
  const int* c = codes.begin();
  for (zitem* it = o; it != nullptr && c != codes.end(); it = it->next, ++c) static_cast<zitemhdr*>(it)->typecode = *c;
  return o;
}

// The number of regions a bend strip region of 12 items (its bend item of
// the rule code along the bottom) is split into.
inline int bendstripquads(zfolddesign* d, int code) {
  zitemlistnode* g = alloclistnode();
  g->items = coded({{0, 0}, {10, 0}, {10, 0.2f}, {10, 0.4f}, {10, 0.6f}, {10, 0.8f}, {10, 1}, {0, 1}, {0, 0.8f},
                    {0, 0.6f}, {0, 0.4f}, {0, 0.2f}},
                   {code, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14});
  g->value = 2;
  splitbendstripregions(d, g);
  int n = 0;
  for (const zitemlistnode* q = g; q != nullptr; q = q->next) ++n;
  freelistchain(&g);
  return n;
}

// The lines of the face-mesh showcase, each with the line it must read.
std::vector<std::pair<std::string, std::string>> meshshowcase(zdoc_tag* doc);

}  // namespace meshtest
