// The 3D point and normal of a 2D point of a face: flat faces through their
// placement, faces with fold domains through their rulings with a smoothed
// zone along the edges between domains, bend faces through their curved
// panel, and faces joined to a linked design through the linked face.
#include <cmath>

#include "core/fold/closures.h"
#include "core/fold/conversion3d.h"
#include "core/fold/foldmechanisms.h"
#include "core/fold/designmoves.h"
#include "core/fold/facebends.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldsolver.h"
#include "core/fold/rangefault.h"
#include "core/mfg/insidepoints.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

using namespace vec3;

// The rotation part alone.
zpt3 turn(zpt3 v, const zmatrix3d& t) {
  // The images of the x, y and z axes lie one after another in m, so (1, 0, 0) turns into (m[0],
  // m[1], m[2]). The shift in m[9] to m[11] is left out, as a normal must not move.
  const float* m = t.m;
  return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
          m[2] * v.x + m[5] * v.y + m[8] * v.z};
}
// Multiplies by the transpose, which undoes turn as long as the matrix is a pure rotation without
// scaling.
zpt3 turnback(zpt3 v, const zmatrix3d& t) {
  const float* m = t.m;
  return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
          m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// A face of kind 4 is worked out on its curved panel; when there is none, the face itself is used.
zfoldface* panelof(zfolddesign* design, zfoldface* face) {
  if (face != nullptr && face->kind == 4) {
    zfoldface* p = curvepanelface(design, face);
    if (p != nullptr) return p;
  }
  return face;
}

}  // namespace

// w is the weight of a, not of b: 1 gives a, and 0.25 gives a quarter of a and three quarters of
// b.
void lerppoint3d(zpt3 a, zpt3 b, float w, zpt3* out) { *out = add(mul(a, w), mul(b, 1 - w)); }

void addpoint3d(zpt3 a, zpt3* b) { *b = add(*b, a); }

// Gives the last matching entry, or -1 when the table or the fold is missing.
int foldindexinface(const zfacebend* table, const zfold* fold) {
  if (table == nullptr || table->folds == nullptr) return -1;
  int found = -1;
  for (int i = 0; i < table->nentries; ++i)
    if (table->folds[i] == fold) found = i;
  return found;
}

zfoldface* masterface(zdoc_tag*, zfolddesign* design, zfoldface* face) {
  // A design without a master is its own, and then the face stands for itself. Otherwise the
  // partner is the master's face that holds the very same section node, and null means there is
  // none.
  zfolddesign* m = design->masterp != nullptr ? design->masterp : design;
  if (m == design) return face;
  for (zfoldface* f = m->facelist; f != nullptr; f = f->next)
    if (f->facesection == face->facesection) return f;
  return nullptr;
}

bool findlinkedface(zfolddesign* design, zfoldface* face, zfoldface* master, zfolddesign** linkeddesign,
                    zfoldface** linkedface) {
  *linkeddesign = nullptr;
  *linkedface = nullptr;
  const zfacelink* f = face->link;
  if (f == nullptr || f->mode != 1 || f->state != 1 || f->object == nullptr) return false;
  const zfacelink* m = master != nullptr ? master->link : nullptr;
  // An active link counts only once the master's link is ready or the linked fold is a closure of
  // the design.
  if ((m == nullptr || m->ready <= 0) && closurekind(design, 1, static_cast<const zfold*>(f->object)) <= 0)
    return false;
  if (f->target != nullptr) {
    *linkeddesign = f->target->design;
    *linkedface = f->target->face;
    return *linkedface != nullptr;
  }
  if (face == master) return false;
  // The master is linked within its own design, so this design uses its own counterpart of that
  // target face. Reached only when the face has no target itself and is not the master.
  if (m != nullptr && m->target != nullptr && m->target->design == m->design && m->design != nullptr) {
    *linkeddesign = design;
    *linkedface = parallelface(m->design, design, m->target->face);
    return *linkedface != nullptr;
  }
  return false;
}

void linkedfacepoint(zfolddesign* design, zfoldface* face, zfoldface* master, zfolddesign* linkeddesign,
                     zfoldface* linkedface, float x, float y, zpt3* point, zpt3* normal) {
  // master->link is read without a test; facelocalpoint checks it before calling. x and y are
  // first carried into the linked face's flat coordinates.
  const ztransform_tag& t2 = master->link->transform;
  const float lx = t2.m11 * x + t2.m12 * y + t2.tx;
  const float ly = t2.m21 * x + t2.m22 * y + t2.ty;
  zpt3 p{lx, ly, 0}, n{0, 0, -1};
  if (linkedface->facebend != nullptr) {
    bentfacepoint(linkeddesign, linkedface, lx, ly, &p, &n);
    if (mechanismdimpleface(design, linkedface) != 0) {
      const float q[2] = {lx, ly};
      mechanismdimplepoint(design, linkedface, q, &p, &n);
    }
  }
  const zmatrix3d& r = face->facetransform;
  const zmatrix3d& r2 = linkedface->facetransform;
  const zpt3 t{r.m[9], r.m[10], r.m[11]};
  // The point goes out to 3D by the linked face's placement and back by this face's, so the result
  // is in this face's own frame, just as for an unlinked face.
  p = turnback(sub(xformpt3d(p, r2), t), r);
  n = turnback(turn(n, r2), r);
  const zfacelink* fl = face->link;
  const int16_t tside = fl->target != nullptr ? fl->target->side : 0;
  // Half of each board's thickness separates the two middle surfaces: calipers 0.5 and 0.3 give
  // 0.4.
  float offset = (design->caliper() + linkeddesign->caliper()) / 2;
  if (tside == 1) offset = -offset;
  addpoint3d(mul(n, offset), &p);
  // The normal is turned only after the offset has been applied; the other way round the point
  // would move to the wrong side.
  if (master->link->side == tside) n = mul(n, -1.0f);
  *point = p;
  *normal = n;
}

// The result is in the face's own frame, with its 3D placement not applied. Kind 4 faces go to
// their panel and skip the link, linked faces follow the link, bent ones the bend record, and the
// rest stay flat with normal (0, 0, -1).
void facelocalpoint(zdoc_tag* doc, zfolddesign* design, zfoldface* face, float x, float y, zpt3* point,
                    zpt3* normal) {
  if (face->kind == 4) {
    face = panelof(design, face);
  } else {
    zfoldface* master = masterface(doc, design, face);
    zfolddesign* ld = nullptr;
    zfoldface* lf = nullptr;
    // A face with no face of its section in the master maps as a plain face.
    if (master != nullptr && master->link != nullptr && findlinkedface(design, face, master, &ld, &lf)) {
      linkedfacepoint(design, face, master, ld, lf, x, y, point, normal);
      return;
    }
  }
  if (face->facebend != nullptr) {
    bentfacepoint(design, face, x, y, point, normal);
    return;
  }
  *point = {x, y, 0};
  *normal = {0, 0, -1};
}

void facepointfault() { limitcheck(false, "facepoint"); }

void getbentfacepoint3d(zfolddesign* design, zfoldface* face, const float p[2], zpt3* point, zpt3* normal) {
  // Checked on the way in and again on the result, so a bad number raises the fault here instead
  // of spreading into the scene.
  limitcheck(std::isfinite(p[0]) && std::isfinite(p[1]), "facepoint");
  zpt3 q{p[0], p[1], 0}, n{0, 0, -1};
  if (face->facebend != nullptr) bentfacepoint(design, face, p[0], p[1], &q, &n);
  const zmatrix3d& t = face->facetransform;
  *point = xformpt3d(q, t);
  *normal = turn(n, t);
  limitcheck(std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z) && std::isfinite(normal->x) &&
                 std::isfinite(normal->y) && std::isfinite(normal->z),
             "facepoint");
}

void bentfacepoint(zfolddesign* design, zfoldface* face, float x, float y, zpt3* point, zpt3* normal) {
  face = panelof(design, face);
  const zfacebend* t = face->facebend;
  if (t == nullptr) {
    *point = {x, y, 0};
    *normal = {0, 0, -1};
    return;
  }
  // Half the width of the smoothed zone: ten calipers, but at least 2 for thin board.
  float limit = 10 * std::fmax(design->caliper(), 0.2f);
  int best = -1;
  float nearest = 1e10f;
  float u[2] = {0, 0};
  for (int i = 0; i < t->nlinks && i < kMaxDomainLinks; ++i) {
    const zdomainlink& l = t->links[i];
    const float dx = l.end[0] - l.start[0], dy = l.end[1] - l.start[1];
    const float ll = std::sqrt(dx * dx + dy * dy);
    const float ux = ll < 0.005f ? 0.0f : dx / ll, uy = ll < 0.005f ? 0.0f : dy / ll;
    const float d = std::fabs(ux * (y - l.start[1]) - uy * (x - l.start[0]));
    if (d < nearest) {
      nearest = d;
      best = i;
      u[0] = ux, u[1] = uy;
    }
  }
  // Away from the edges between domains the plain mapping is already right.
  if (best < 0 || !(nearest < limit)) {
    ccgetfold(design, face, x, y, point, normal);
    return;
  }
  const zdomainlink& l = t->links[best];
  const float llen = std::hypot(l.end[0] - l.start[0], l.end[1] - l.start[1]);
  float alongd = u[0] * (x - l.start[0]) + u[1] * (y - l.start[1]);
  int16_t flag = l.flag1;
  // The flag of the nearer end applies, and the distance is then measured from that end: 15 along
  // an edge of 20 becomes 5 from the far end with flag2.
  if (!(alongd < 0.5f * llen)) {
    flag = l.flag2;
    alongd = llen - alongd;
  }
  bool blend = true;
  // With this flag the zone narrows towards the end. At 5 from the end it is 2.5 to either side,
  // so a point 1 off the edge is still smoothed and one 3 off is not.
  if (flag == 2) {
    const float half = 0.5f * alongd;
    if (half < limit) {
      limit = half;
      blend = half > nearest;
    }
  }
  if (blend && limit > 0) {
    // The two samples lie on the borders of the zone, straight across the edge. With limit 5 and
    // the point 1 to the positive side, a is 6 back, b is 4 ahead and w is 0.4. At a border the
    // weight is all on that sample, so the blend joins the plain mapping without a step.
    const float s = u[0] * (y - l.start[1]) - u[1] * (x - l.start[0]);
    const float nx = -u[1], ny = u[0];
    const float tt = s + limit, width = 2 * limit;
    const float ax = x - tt * nx, ay = y - tt * ny;
    const float bx = x + (width - tt) * nx, by = y + (width - tt) * ny;
    const float w = (width - tt) / width;
    zpt3 pa, na, pb, nb;
    ccgetfold(design, face, ax, ay, &pa, &na);
    ccgetfold(design, face, bx, by, &pb, &nb);
    zpt3 chord = sub(pb, pa);
    const float l3 = len(chord);
    if (l3 >= 1e-6f) chord = mul(chord, 1.0f / l3);
    // Samples that nearly coincide in 3D give no usable chord, so the plain mapping is taken.
    if (l3 > 0.2f * limit) {
      zpt3 pt, nn;
      lerppoint3d(pa, pb, w, &pt);
      lerppoint3d(na, nb, w, &nn);
      if (len(nn) > 1e-7f) nn = mul(nn, 1.0f / len(nn));
      // c is the sine of the angle between the chord and the surface at a. At 0.02 radians or less
      // the surface is almost flat there and blending is not needed. The fmax guards the root
      // against a c that rounding has pushed past 1.
      const float c = dot(na, chord);
      if (std::fabs(std::atan2(c, std::sqrt(std::fmax(0.0f, 1 - c * c)))) > 0.02f) {
        *point = pt;
        *normal = nn;
        return;
      }
    }
  }
  ccgetfold(design, face, x, y, point, normal);
}

void facelocalframe(zfolddesign* design, zfoldface* face, const float p[2], zpt3* normal, zpt3* mapped,
                    zpt3* xtangent) {
  zpt3 a, b, c, n0, n1, n2;
  ccgetfold(design, face, p[0], p[1], &a, &n0);
  ccgetfold(design, face, p[0] + 1, p[1], &b, &n1);
  ccgetfold(design, face, p[0], p[1] + 1, &c, &n2);
  // Tangents come from steps of one unit in x and y. The product is taken as v by u so that a flat
  // face gives (0, 0, -1), like the other mappings here. mapped receives the normal from ccgetfold
  // for comparison, not a point.
  const zpt3 u = unit(sub(b, a), 1e-6f), v = unit(sub(c, a), 1e-6f);
  zpt3 n = cross(v, u);
  if (len(n) > 1e-7f) n = mul(n, 1.0f / len(n));
  if (normal != nullptr) *normal = n;
  if (mapped != nullptr) *mapped = n0;
  if (xtangent != nullptr) *xtangent = u;
}

void facereferencenormal(zdoc_tag* doc, zfolddesign* design, zfoldface* face, float refpoint[2], zpt3* xtangent) {
  zfacebend* t = face->facebend;
  if (t == nullptr) return;
  // The inside point is searched once and kept in the record; later calls reuse it.
  if (!t->refknown) {
    zitemtree* tree = nullptr;
    zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
    if (copy != nullptr) treeadditems(doc != nullptr ? doc : getcurdoc(), copy, 0, &tree);
    t->refnormal[0] = t->refnormal[1] = t->refnormal[2] = 0;
    zcoord_tag q{0, 0};
    if (tree != nullptr) findinsidepointex(tree, false, &q);
    // Once in the tree the copied items belong to it, so only one of the two is freed.
    if (tree != nullptr) ideletetree_impl(&tree);
    else idelitemlist_impl(&copy);
    t->refknown = 1;
    t->refpoint[0] = q.x;
    t->refpoint[1] = q.y;
  }
  refpoint[0] = t->refpoint[0];
  refpoint[1] = t->refpoint[1];
  zfoldface* g = panelof(design, face);
  zfacebend* gt = g->facebend != nullptr ? g->facebend : t;
  gt->flipnormal = 0;
  float sample[2] = {refpoint[0], refpoint[1]};
  if (gt->bendface && gt->bendfold != nullptr) {
    float first[2], last[2];
    if (bendlineends(gt->bendfold, false, first, last)) {
      // Halfway between the reference point and the middle of the bend line: from (0, 0) with ends
      // (10, 0) and (10, 20) the sample is (5, 5).
      sample[0] = 0.5f * refpoint[0] + 0.25f * first[0] + 0.25f * last[0];
      sample[1] = 0.5f * refpoint[1] + 0.25f * first[1] + 0.25f * last[1];
    }
  }
  zpt3 n, mapped, xt{1, 0, 0};
  auto frame = [&]() {
    // While the normal is worked out the stored one is zero, so the mapping
    // orients nothing.
    gt->refnormal[0] = gt->refnormal[1] = gt->refnormal[2] = 0;
    facelocalframe(design, g, sample, &n, &mapped, &xt);
    gt->refnormal[0] = n.x, gt->refnormal[1] = n.y, gt->refnormal[2] = n.z;
    // Set when the normal worked out from the tangents points against the one the mapping
    // returned.
    gt->flipnormal = dot(n, mapped) < 0 ? 1 : 0;
  };
  frame();
  if (gt->bendface) {
    // The first frame was taken before the bend frame was updated, so normal and flip are worked
    // out again from the updated one, starting without a flip.
    updatebendframe(design, g);
    gt->flipnormal = 0;
    frame();
  }
  if (xtangent != nullptr) *xtangent = xt;
}
