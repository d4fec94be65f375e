/*
 * Matches one panel edge against the other designs of the scene and gives a 2D transform into each
 * face that holds it. The counterpart face is picked by its position in the face list, so designs
 * of one master must list their faces in the same order. The edge's ends are carried into 3D and
 * tested there, then the face frame takes the same route to yield the transform.
 */
#include "core/fold/edgecopies.h"

#include <cmath>

#include "core/fold/faceedgealong.h"
#include "core/fold/facebends.h"
#include "core/fold/foldscene.h"
#include "core/geom/geomtypes.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

int faceposition(const zfolddesign* d, const zfoldface* face) {
  int k = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k)
    if (f == face) return k;
  return -1;
}

zfoldface* faceat(zfolddesign* d, int k) {
  zfoldface* f = d->facelist;
  while (f != nullptr && k-- > 0) f = f->next;
  return f;
}

// The normal is the cross product of the matrix's first two rows; a zero normal gives 1e30, which
// fails the caller's band test.
float offplane(const zfoldface* f, const float q[3]) {
  const float* m = f->facetransform.m;
  float n[3] = {m[1] * m[5] - m[2] * m[4], m[2] * m[3] - m[0] * m[5], m[0] * m[4] - m[1] * m[3]};
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (!(l > 0.0f)) return 1e30f;
  return std::fabs(((q[0] - m[9]) * n[0] + (q[1] - m[10]) * n[1] + (q[2] - m[11]) * n[2]) / l);
}

// The tree gets a copy of the outline, so deleting it leaves the face's items alone. No tree
// counts as outside.
bool inoron(zfoldface* f, const float p[2]) {
  zitem* tail = nullptr;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(f->outlineitems, &tail), 1, &tree);
  const int r = tree != nullptr ? pointinlooptest(zcoord_tag{p[0], p[1]}, tree, 0.005f) : 3;
  ideletetree_impl(&tree);
  return r == 0 || r == 1;
}

}  // namespace

int edgecopies(zdoc_tag* doc, const zpaneledge& e, ztransform_tag out[kMaxEdgeCopies]) {
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || e.design == nullptr || e.face == nullptr || e.face->facebend != nullptr) return 0;
  const zfolddesign* master = e.design->masterp != nullptr ? e.design->masterp : e.design;
  const int at = faceposition(e.design, e.face);
  // faceat would take -1 as the first face, so an unlisted face has to stop here.
  if (at < 0) return 0;
  // A caliper of 4 gives a band of 7.5.
  const float band = 1.5f * e.design->caliper() + 1.5f;
  zpt3 a{}, b{}, n{};
  getfacepoint3d(e.design, e.face, e.start, &a, &n);
  getfacepoint3d(e.design, e.face, e.end, &b, &n);
  const float ends[2][3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
  int count = 0;
  for (zfolddesign* c = s->designlist; c != nullptr && count < kMaxEdgeCopies; c = c->next) {
    if (c == e.design) continue;
    const zfolddesign* cm = c->masterp != nullptr ? c->masterp : c;
    if (cm != master) continue;
    zfoldface* f = faceat(c, at);
    if (f == nullptr || f->facebend != nullptr || f->outlineitems == nullptr) continue;
    float p[2][2];
    bool holds = true;
    // The order matters: flatfacepoint fills p[k] before inoron reads it.
    for (int k = 0; k < 2 && holds; ++k)
      holds = offplane(f, ends[k]) <= band && flatfacepoint(f, ends[k], p[k]) && inoron(f, p[k]);
    if (!holds) continue;
    // The edge's face frame carried into the copy's face.
    const float o2[2] = {0, 0}, x2[2] = {1, 0}, y2[2] = {0, 1};
    zpt3 o{}, x{}, y{};
    getfacepoint3d(e.design, e.face, o2, &o, &n);
    getfacepoint3d(e.design, e.face, x2, &x, &n);
    getfacepoint3d(e.design, e.face, y2, &y, &n);
    float po[2], px[2], py[2];
    const float ov[3] = {o.x, o.y, o.z}, xv[3] = {x.x, x.y, x.z}, yv[3] = {y.x, y.y, y.z};
    if (!flatfacepoint(f, ov, po) || !flatfacepoint(f, xv, px) || !flatfacepoint(f, yv, py)) continue;
    // Offset first, then the matrix by rows: po (10, 5), px (10, 6), py (9, 5) give {10, 5, 0, -1,
    // 1, 0}, a quarter turn.
    out[count++] = {po[0], po[1], px[0] - po[0], py[0] - po[0], px[1] - po[1], py[1] - po[1]};
  }
  return count;
}
