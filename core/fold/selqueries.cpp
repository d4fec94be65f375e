#include "core/fold/selqueries.h"

#include <cmath>

#include "core/fold/boxtree.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/toolrecords.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"

namespace {

// A solid design carries its points instead of faces.
bool hassolid(const zfolddesign* d) { return d->vertexdata != nullptr; }

float facesize(const zfolddesign* d, const zfoldface* f) {
  if (f == d->basefacep) return 1e10f;
  if (f->outlinesection == nullptr) return 0.0f;
  const zsize_tag& e = f->outlinesection->extent;
  return (e.xmax - e.xmin) + (e.ymax - e.ymin);
}

// Rotation of b seen from a: the transpose of a's rotation times b's.
zmatrix3d relativerotation(const zmatrix3d& a, const zmatrix3d& b) {
  zmatrix3d r = kIdentity3d;
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += a.m[row * 3 + k] * b.m[c * 3 + k];
      r.m[c * 3 + row] = s;
    }
  return r;
}

}  // namespace

bool isaxisaligned(const zmatrix3d& t) {
  for (int row = 0; row < 3; ++row) {
    bool found = false;
    for (int c = 0; c < 3; ++c)
      if (std::fabs(t.m[c * 3 + row]) > 0.9995f) found = true;
    if (!found) return false;
  }
  return true;
}

void orthoframe(const zfolddesign* d, zmatrix3d* frame) {
  if (d == nullptr || frame == nullptr) return;
  if (hassolid(d)) {
    *frame = d->transform;
    return;
  }
  const zfoldface* kept[5] = {};
  float sizes[5] = {};
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    const float s = facesize(d, f);
    // An equal face goes after the kept one.
    int at = n;
    while (at > 0 && sizes[at - 1] < s) --at;
    if (at >= 5) continue;
    for (int i = (n < 5 ? n : 4); i > at; --i) {
      kept[i] = kept[i - 1];
      sizes[i] = sizes[i - 1];
    }
    kept[at] = f;
    sizes[at] = s;
    if (n < 5) ++n;
  }
  if (n == 0) return;
  int best = 0, bestcount = 0;
  for (int i = 0; i < n; ++i) {
    int count = 1;
    for (int j = i + 1; j < n; ++j)
      if (isaxisaligned(relativerotation(kept[i]->facetransform, kept[j]->facetransform))) ++count;
    if (count > bestcount) {
      bestcount = count;
      best = i;
    }
  }
  *frame = kept[best]->facetransform;
}

bool partselected(const zselnode3d* first) {
  for (const zselnode3d* n = first; n != nullptr; n = n->next)
    if (n->second != nullptr) return true;
  return false;
}

int axisofvector(zpt3 v) {
  zpt3 axis = v;
  const int a = snaptoaxis(&axis);
  return std::fabs(vec3::dot(axis, v)) > 0.9995f ? a : -1;
}

void unitaxis(int axis, zpt3* v) {
  *v = axis == 0 ? zpt3{1, 0, 0} : axis == 1 ? zpt3{0, 1, 0} : zpt3{0, 0, 1};
}

float turnangle(bool negate, zpt3 a, zpt3 b) {
  const float t = 3.14159265f - std::atan2(vec3::len(vec3::cross(a, b)), vec3::dot(a, b));
  return negate ? -t : t;
}

int iGetSelectSize_impl(zdoc_tag* doc, float* w, float* h, float* d) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  const zarraycopy* a = s != nullptr ? s->arraycopydata : nullptr;
  const float x = a != nullptr ? a->boxsize[0] : 0.0f;
  if (w != nullptr) *w = x;
  if (h != nullptr) *h = a != nullptr ? a->boxsize[1] : 0.0f;
  if (d != nullptr) *d = a != nullptr ? a->boxsize[2] : 0.0f;
  return x > 0.0f ? 1 : 0;
}

int iIsSolidsSelected_impl(zdoc_tag* doc) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr) return 0;
  int kinds = 0;
  for (const zselnode3d* n = s->designselection; n != nullptr; n = n->next)
    if (n->design != nullptr) kinds |= hassolid(n->design) ? 2 : 1;
  return kinds;
}
