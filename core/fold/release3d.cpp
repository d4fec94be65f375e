#include "core/fold/release3d.h"

#include "core/fold/renderrecord.h"

#include <cmath>
#include <utility>

#include "core/fold/boardedges.h"
#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/gluegroups.h"
#include "core/fold/helpers3d.h"
#include "core/fold/sharedgroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/model/doc.h"
#include "core/model/item.h"

using namespace vec3;

namespace {

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

// The rule type of the chain's first item, whatever its kind.
int firstcode(const zitem* c) {
  if (c == nullptr || (c->type != ITEM_LINE && c->type != ITEM_BEZIER)) return -1;
  return static_cast<const zitemhdr*>(c)->typecode;
}

void localpoint(zfolddesign* design, zfoldface* g, zcoord_tag p, zpt3* P, zpt3* N) {
  if (g != nullptr && g->facebend != nullptr) {
    ccgetfold(design, g, p.x, p.y, P, N);
  } else {
    *P = {p.x, p.y, 0};
    *N = {0, 0, -1};
  }
}

}  // namespace

zfolddesign* freedesign3ddata(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return design;
  freesharedgroups(design);
  zfolddesign* master = masterof(design);
  z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  auto release = [&](zfolddesign* e) {
    for (zfoldface* f = e->facelist; f != nullptr; f = f->next) releasefacenode(doc, e, f);
    // The glued body is merged from the meshes that go now; the group
    // itself stays.
    leavegluegroup(doc, e, 0);
    leaveposebuffers(doc, e, true);
    freesharedgroups(e);
  };
  bool listed = false;
  if (state != nullptr)
    for (zfolddesign* e = state->designlist; e != nullptr; e = e->next) {
      if (e == design) listed = true;
      if (e == design || masterof(e) == master) release(e);
    }
  if (!listed) release(design);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next)
    if (f->mesh != nullptr && !f->mesh->inpool) freefacemesharrays(f->mesh);
  auto clearbends = [](zfolddesign* e) {
    for (zfoldface* f = e->facelist; f != nullptr; f = f->next) freefacebend(f);
    for (zfold* f = e->foldlist; f != nullptr; f = f->masterlink) freebend(f);
    // Mate folds are bent through the domains of their faces as well.
    for (zfold* f = e->matefolds; f != nullptr; f = f->masterlink) freebend(f);
    e->bendsvalid = 0;
  };
  // A design that is its own master clears its own bends with its copies'.
  bool own = false;
  if (state != nullptr)
    for (zfolddesign* e = state->designlist; e != nullptr; e = e->next)
      if (masterof(e) == design) {
        clearbends(e);
        if (e == design) own = true;
      }
  if (!own && masterof(design) == design) clearbends(design);
  // The prepared cartons were made for the fold state that goes with them.
  freecartons(doc, master);
  design->carton = nullptr;
  // So is the master's render record, whose indices are its meshes'.
  droprenderrecord(doc, master);
  return design;
}

void curvefoldframe(zfolddesign* design, zfoldface* face, zfold* fold, zmatrix3d* out) {
  *out = kIdentity3d;
  const zitem* c = fold->items2 != nullptr ? fold->items2 : fold->items;
  if (c == nullptr) return;
  const float L = listlength(c);
  zcoord_tag q{0, 0}, a{0, 0}, b{0, 0};
  zitem* chain = const_cast<zitem*>(c);
  if (pointalongchain(chain, L / 2, &q) == nullptr) return;
  const bool ends101 = firstcode(c) == 101;
  if (ends101) {
    chainends(c, &a, &b);
  } else {
    pointalongchain(chain, 0.25f * L, &a);
    pointalongchain(chain, 0.75f * L, &b);
  }
  // Positions of the samples along the chain.
  float sa = ends101 ? 0.0f : 0.25f * L, sb = ends101 ? L : 0.75f * L;
  if (fold->shape == 4) {
    // A joint-shaped fold's chain holds pieces of rule type 0 that are no
    // part of its line: a sample on one moves to the line's nearest point.
    for (auto [p, s] : {std::pair{&a, &sa}, std::pair{&b, &sb}}) {
      const zitem* near = nearestitem(chain, *p, nullptr, s);
      if (near == nullptr || static_cast<const zitemhdr*>(near)->typecode != 0) continue;
      zcoord_tag on{0, 0};
      float along = 0.0f;
      if (nearestlinepos(c, *p, &on, &along) == nullptr) continue;
      *p = on;
      nearestitem(chain, on, nullptr, s);
    }
  }
  float t[2] = {b.x - a.x, b.y - a.y};
  const float tl = std::hypot(t[0], t[1]);
  if (tl >= 0.005f) {
    t[0] /= tl;
    t[1] /= tl;
  } else {
    t[0] = t[1] = 0;
  }
  zfoldface* g = face->kind == 4 ? curvepanelface(design, face) : face;
  if (g == nullptr) g = face;
  zpt3 Pa, Na, Pb, Nb, P, N;
  localpoint(design, g, a, &Pa, &Na);
  localpoint(design, g, b, &Pb, &Nb);
  if (fold->shape == 4) {
    // The middle between the samples, weighted by where half the length falls.
    const float w = std::fabs(sa - sb) > 1e-6f ? (L / 2 - sb) / (sa - sb) : 0.5f;
    q = {(1 - w) * b.x + w * a.x, (1 - w) * b.y + w * a.y};
    P = add(mul(Pb, 1 - w), mul(Pa, w));
    N = unitover(add(mul(Na, 0.5f), mul(Nb, 0.5f)));
  } else {
    localpoint(design, g, q, &P, &N);
    if (ends101) N = unitover(add(Na, Nb));
  }
  const zpt3 d = unit(sub(Pb, Pa), 1e-6f);
  // The flat frame (t, z x t, z) goes onto (d, e3 x d, e3) with e3 = -N.
  const zpt3 f1{t[0], t[1], 0}, f3{0, 0, 1}, f2 = cross(f3, f1);
  zpt3 e3 = mul(N, -1.0f);
  e3 = unitover(sub(e3, mul(d, dot(e3, d))));
  const zpt3 e2 = cross(e3, d);
  if (len(f1) < 0.5f || len(d) < 0.5f) {
    // Without a direction only the point is carried.
    out->m[9] = P.x - q.x;
    out->m[10] = P.y - q.y;
    out->m[11] = P.z;
    return;
  }
  const zpt3 E[3] = {d, e2, e3}, F[3] = {f1, f2, f3};
  // R = E F^T: column j of R is the image of axis j.
  for (int j = 0; j < 3; ++j) {
    zpt3 col{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const float fk[3] = {F[k].x, F[k].y, F[k].z};
      col = add(col, mul(E[k], fk[j]));
    }
    out->m[3 * j] = col.x;
    out->m[3 * j + 1] = col.y;
    out->m[3 * j + 2] = col.z;
  }
  const zpt3 Rq = rotateonly({q.x, q.y, 0}, *out);
  out->m[9] = P.x - Rq.x;
  out->m[10] = P.y - Rq.y;
  out->m[11] = P.z - Rq.z;
}
