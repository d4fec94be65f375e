// Tubes whose panels belong to linked designs: the two driven fold angles
// are stepped until the glue points meet, re-posing both designs after
// every step.
#include <cmath>

#include "core/fold/bendpose.h"
#include "core/fold/facebends.h"
#include "core/fold/faceframe.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/linkrecords.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// Closes a loop of four fold slots by iteration: trial angles are written to the folds, the
// designs are posed and placed again, the offset between the two glue anchors is measured in 3D,
// and the angles are corrected from it. closetubejoint runs the loop and has applytubeangles set
// up each trial, which calls reposedesign and then placelinkeddesign. The trial pose lives in the
// designs themselves, so a measurement is valid only after a complete re-pose. A fold error set on
// the document ends an attempt.
constexpr float kPi = 3.14159265f;

zpt3 sub(zpt3 a, zpt3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
zpt3 add(zpt3 a, zpt3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
zpt3 scale(zpt3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(zpt3 a, zpt3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
zpt3 cross(zpt3 a, zpt3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(zpt3 a) { return std::sqrt(dot(a, a)); }
// A vector no longer than least comes back unscaled, which avoids dividing by zero; being tiny, it
// adds next to nothing to later dot products.
zpt3 unit(zpt3 a, float least = 1e-7f) {
  const float l = length(a);
  return l > least ? scale(a, 1.0f / l) : a;
}

// Halves the turn away from flat (pi or -pi), so that two folds together make the bend of one: pi
// / 2 gives 3 pi / 4, a turn of pi / 4 for each fold. The sign is kept, and zero takes the
// negative branch.
float halve(float a) { return a > 0 ? (a - kPi) / 2 + kPi : (a + kPi) / 2 - kPi; }

zpt3 facepoint(zfolddesign* design, zfoldface* face, const float p[2], zpt3* normal) {
  zpt3 q;
  getfacepoint3d(design, face, p, &q, normal);
  *normal = unit(*normal);
  return q;
}

struct zhinge {
  int slot = -1;
  zlinkentry* link = nullptr;
  zlinkentry* partner = nullptr;
  zfolddesign* hdesign = nullptr;
  zfolddesign* pdesign = nullptr;
  zlinkentry* placing = nullptr;
};

// The last linked slot becomes the hinge; slot stays -1 when there is none. The nearest linked
// slot before it, if any, supplies the placing link.
zhinge tubeclosurefaces(const zfourfoldslot* frame, zfolddesign* const* designs, int count) {
  zhinge h;
  for (int i = 0; i < 4; ++i)
    if (frame[i].link != nullptr) h.slot = i;
  if (h.slot < 0) return h;
  h.link = frame[h.slot].link;
  h.partner = h.link->partner;
  h.hdesign = h.link->design != nullptr ? h.link->design : frame[h.slot].design;
  h.pdesign = h.partner != nullptr && h.partner->design != nullptr ? h.partner->design : h.hdesign;
  for (int i = h.slot - 1; i >= 0 && h.placing == nullptr; --i)
    if (frame[i].link != nullptr) {
      // placelinkeddesign moves the far side of a link, so the side belonging to the first design
      // is preferred: that design then stays put.
      h.placing = frame[i].link;
      if (count > 0 && h.placing->design != designs[0] && h.placing->partner != nullptr)
        h.placing = h.placing->partner;
    }
  return h;
}

// A slot's fold axis in 3D and its reference point.
void slotaxis(const zfourfoldslot& s, zpt3* axis, zpt3* ref) {
  zfold* f = s.fold;
  zfolddesign* d = s.design;
  zpt3 n;
  // Both ends are read through the fold's first face, so the axis must be taken again after each
  // re-pose.
  const zpt3 a = facepoint(d, f->firstface, f->start, &n);
  const zpt3 b = facepoint(d, f->firstface, f->end, &n);
  *axis = unit(sub(b, a), 1e-6f);
  *ref = s.pair != nullptr ? scale(add(a, b), 0.5f) : facepoint(d, f->firstface, f->middle, &n);
}

void refreshfaceoutline(zfoldface* face) {
  if (face == nullptr || face->outlinesection == nullptr) return;
  // The face owns its chain (the section keeps its own items), so the
  // chain becomes a copy of what the section holds, in its order.
  zitem* flat[2] = {nullptr, nullptr};
  flattentree(face->outlinesection, flat);
  // The chain is cut after its last item so that the copy ends with the section.
  if (flat[1] != nullptr) flat[1]->next = nullptr;
  zitem* copy = flat[0] != nullptr ? icopyitemlist_impl(flat[0], nullptr) : nullptr;
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = copy;
}

}  // namespace

// Bends with a jointlink are handled in the first pass, the others in the second; unreached faces
// are skipped in both. A fold error leaves the remaining faces as they were.
void refreshbentfaces(zdoc_tag* doc, zfolddesign* design) {
  for (int pass = 1; pass <= 2; ++pass)
    for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
      if (f->facebend == nullptr || f->reached == 0) continue;
      if ((f->facebend->jointlink != nullptr) != (pass == 1)) continue;
      getfoldbt(doc, design, f);
      if (folderrorset(doc)) return;
      if (f == design->basefacep) placebendbaseface(doc, design, f);
    }
}

// The fold list is chained through masterlink. Bends are posed before linked ones are copied and
// bent faces rebuilt; an error there skips the orientations and calcft, leaving the design partly
// posed.
void reposedesign(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->shape >= 2) posebend(design, f);
  copylinkedbends(design);
  refreshbentfaces(doc, design);
  if (folderrorset(doc)) return;
  setfaceorientations(doc, design);
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->excluded != 1) calcft(doc, design, f, false);
}

void placelinkeddesign(zlinkentry* link) {
  if (suppressplacement || link == nullptr || link->face == nullptr) return;
  zfolddesign* own = link->design;
  zmatrix3d frame;
  facexformat(own, link->face, zcoord_tag{link->anchor[0], link->anchor[1]}, &frame);
  zlinkentry* p = link->partner;
  if (p == nullptr) {
    zfolddesign* other = link->otherdesign;
    if (other == nullptr) return;
    zmatrix3d t = multmatrix3d(link->transform, frame);
    orthonormalise3d(&t);
    // A design with faces is placed through its first face, one without faces through its own
    // transform.
    if (other->facelist != nullptr)
      other->facelist->facetransform = t;
    else
      other->transform = t;
    return;
  }
  if (p->face == nullptr || p->design == nullptr) return;
  const ztransform_tag& m = p->placement;
  zmatrix3d local = kIdentity3d;
  local.m[0] = m.m11, local.m[1] = m.m21, local.m[3] = m.m12, local.m[4] = m.m22;
  // A mirrored placement has a negative determinant; turning z over as well keeps the matrix a
  // rotation.
  if (m.m11 * m.m22 - m.m12 * m.m21 < 0) local.m[8] = -1;
  // The faces lie half of each thickness apart: calipers 0.4 and 0.6 give 0.5, negative for side
  // 2.
  const float caliper = (own != nullptr ? own->caliper() : 0) / 2 + p->design->caliper() / 2;
  local.m[9] = m.tx, local.m[10] = m.ty, local.m[11] = link->side == 2 ? -caliper : caliper;
  zmatrix3d pf;
  facexformat(p->design, p->face, zcoord_tag{p->anchor[0], p->anchor[1]}, &pf);
  // This is a move relative to where the partner stands now: if it is already in place, the result
  // is the identity.
  zmatrix3d t = multmatrix3d(multmatrix3d(inverse3d(pf), local), frame);
  orthonormalise3d(&t);
  transformdesign3d(t, p->design);
}

void applytubeangles(zdoc_tag* doc, zfourfoldslot* frame, const float* slots, zfolddesign* a, zfolddesign* b,
                     zlinkentry* placing) {
  for (int i = 0; i < 4; ++i) {
    const float angle = fourfoldconvention(slots[i], frame[i].convention);
    zfoldjoint* pj = frame[i].pair;
    if (pj != nullptr && pj->kind == 4 && pj->nfolds >= 2) {
      for (int k = 0; k < 2; ++k) {
        pj->folds[k]->selmark = 1;
        pj->folds[k]->angle = halve(angle);
      }
    } else if (pj != nullptr && pj->kind == 5 && pj->nfolds >= 3) {
      // The first fold takes the full angle, while the other two share it as halves.
      pj->folds[0]->angle = angle;
      pj->folds[1]->angle = pj->folds[2]->angle = halve(angle);
      pj->folds[2]->selmark = 1;
    } else if (frame[i].fold != nullptr) {
      frame[i].fold->angle = angle;
      frame[i].fold->selmark = 1;
      spreadjointangle(frame[i].design, frame[i].fold);
    }
  }
  // Both designs are posed first because the placement reads their face frames.
  reposedesign(doc, a);
  if (b != a) reposedesign(doc, b);
  if (placing != nullptr) placelinkeddesign(placing);
}

// Returns 1 with slots holding the angles found, or 0 with slots unchanged. After a failed search
// the folds still hold the last angles tried.
int closetubejoint(zdoc_tag* doc, zfourfoldslot* frame, zfolddesign* const* designs, int count, float* slots,
                   ztubeclosure* stats) {
  if (stats != nullptr) *stats = {};
  const zhinge hg = tubeclosurefaces(frame, designs, count);
  if (hg.slot < 0 || hg.partner == nullptr || hg.link->face == nullptr || hg.partner->face == nullptr) return 0;
  // The link faces' chains may lag behind their sections (an edit of the
  // flat design rewrites the sections): they are taken from the sections anew.
  refreshfaceoutline(hg.link->face);
  if (hg.partner->face != hg.link->face) refreshfaceoutline(hg.partner->face);
  for (int i = 0; i < 4; ++i)
    if (frame[i].fold == nullptr || frame[i].design == nullptr || frame[i].fold->firstface == nullptr) return 0;
  // Angles that are not numbers are refused before any fold takes them.
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(slots[i])) return 0;
  const int h = hg.slot;
  // Each row names the two slots that close the gap, never the hinge itself. With the hinge at 2,
  // slots 3 and 1 move and slot 0 keeps its given angle.
  static const int driven[4][2] = {{1, 3}, {2, 3}, {3, 1}, {1, 2}};
  const int e = driven[h][0], d = driven[h][1];
  const float off1 = hg.hdesign->caliper() / 2 * (hg.link->side == 1 ? -1 : 1);
  const float off2 = hg.pdesign->caliper() / 2 * (hg.partner->side == 1 ? -1 : 1);
  const float sgn = (hg.link->side == 1) != (hg.partner->side == 1) ? -1.0f : 1.0f;
  float start[4], best[4], angles[4];
  for (int i = 0; i < 4; ++i) start[i] = best[i] = slots[i];
  float bestgap = 1e10f, z0 = 0;
  int iterations = 0;
  // The second attempt starts from the same angles with both driven steps reversed, and runs only
  // if the first missed 0.005.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const float dir = attempt == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 4; ++i) angles[i] = start[i];
    float first = 0, res = 1e10f;
    bool flipped = false;
    for (int it = 0; it < 15; ++it) {
      ++iterations;
      applytubeangles(doc, frame, angles, hg.pdesign, hg.hdesign, hg.placing);
      if (folderrorset(doc)) break;
      zpt3 n1, n2;
      zpt3 p1 = facepoint(hg.hdesign, hg.link->face, hg.link->anchor, &n1);
      zpt3 p2 = facepoint(hg.pdesign, hg.partner->face, hg.partner->anchor, &n2);
      p1 = add(p1, scale(n1, off1));
      p2 = add(p2, scale(n2, off2));
      const zpt3 g = sub(p2, p1);
      const zpt3 mis = cross(n1, n2);
      const float l = length(mis);
      // c is 1 when the faces meet squarely: normals opposed for links on like sides, parallel
      // when just one is on side 1.
      const float c = -dot(n2, n1) * sgn;
      zpt3 ue, re, ud, rd;
      slotaxis(frame[e], &ue, &re);
      slotaxis(frame[d], &ud, &rd);
      // A fold's ends may run either way, so the axes are turned to agree before their steps are
      // combined.
      if (dot(ud, ue) < 0) ud = scale(ud, -1);
      // For a turn about u, t is the tangent at p2, r the direction straight out from the axis,
      // and the result the radius.
      auto motion = [&](zpt3 u, zpt3 ref, zpt3* t, zpt3* r) {
        const zpt3 v = sub(p2, ref);
        const zpt3 across = cross(v, u);
        *t = unit(across, 1e-6f);
        *r = unit(cross(u, across), 1e-6f);
        return dot(*r, v);
      };
      zpt3 te, rre, td, rrd;
      const float Re = motion(ue, re, &te, &rre);
      const float Rd = motion(ud, rd, &td, &rrd);
      // Solves g = a * td + b * te across the axis. rre is perpendicular to te, so projecting on
      // it leaves a alone; nearly parallel tangents give a = 0.
      const float den = dot(td, rre);
      const float a = std::fabs(den) > 1e-7f ? dot(rre, g) / den : 0.0f;
      const float b = dot(te, g) - dot(td, te) * a;
      res = std::sqrt(a * a + b * b);
      if (!std::isfinite(res)) break;
      // Arc over radius gives radians: 4 at radius 20 is 0.2. A point on the axis cannot be moved
      // by it and gets no step.
      float se = std::fabs(Re) >= 1e-6f ? b / Re : 0.0f;
      float sd = std::fabs(Rd) >= 1e-6f ? a / Rd : 0.0f;
      const float sum = std::fabs(se) + std::fabs(sd);
      // Limits the two steps together to 0.16 after damping: 0.3 and 0.1 become 0.15 and 0.05,
      // then 0.12 and 0.04.
      if (sum > 0.2f) se *= 0.2f / sum, sd *= 0.2f / sum;
      se *= 0.8f, sd *= 0.8f;
      float z = 0;
      if (l > 1e-5f) {
        zpt3 uh, rh;
        slotaxis(frame[h], &uh, &rh);
        if (dot(uh, ue) < 0) uh = scale(uh, -1);
        const float k = dot(uh, unit(mis));
        // The tilt between the faces counts only when its axis lies within about 45 degrees of the
        // hinge, since other tilts cannot be turned out there.
        if (std::fabs(k) >= 0.7f) z = std::atan2(k < 0 ? l * sgn : -l * sgn, c);
        if (z != 0 && z0 == 0) z0 = std::fabs(z);
      }
      if (it == 0) first = res;
      angles[e] += dir * se;
      angles[d] += dir * sd;
      float turn = z;
      if (flipped) {
        turn = -z;
      } else if (it >= 4 && std::fabs(z) > 2 * z0 + 0.02f) {
        // The tilt has grown well past its first value (over 0.22 for a z0 of 0.1), so the hinge
        // restarts and turns the other way for the rest of the attempt.
        angles[h] = start[h];
        turn = 0;
        flipped = true;
      }
      angles[h] += 0.45f * turn;
      if (res < 0.005f) break;
      // From the fourth round on, an offset this much larger than the first means the steps
      // diverge.
      if (it >= 3 && res > first + 5) break;
    }
    // A res that is not a number fails this test, so such an attempt is never kept.
    if (res < bestgap) {
      bestgap = res;
      for (int i = 0; i < 4; ++i) best[i] = angles[i];
    }
    if (bestgap < 0.005f) break;
  }
  if (stats != nullptr) *stats = {iterations, bestgap};
  if (!(bestgap < 0.5f)) return 0;
  for (int i = 0; i < 4; ++i) slots[i] = best[i];
  // The designs may still stand in another trial's pose, so the chosen angles are applied once
  // more.
  applytubeangles(doc, frame, slots, hg.pdesign, hg.hdesign, hg.placing);
  return 1;
}
