// The pieces that leave together when a piece is torn away whole: those
// lying face down on it (or on one already listed), joined to it or to a
// piece already moving by a tear edge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/helpers3d.h"
#include "core/fold/stackedfaces.h"
#include "core/fold/tearaway.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/model/sectiontree.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kSame = 0.005f;

bool ownmaster(const zfolddesign* d) { return d->masterp == nullptr || d->masterp == d; }

// The whole design, with tearpart 0, and designs that hang on another master are left out. The
// design asked about is in the result if it is such a piece itself.
std::vector<zfolddesign*> grouppieces(zdoc_tag* doc, const zfolddesign* design) {
  std::vector<zfolddesign*> out;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->teargroup == design->teargroup && d->tearpart > 0 && ownmaster(d)) out.push_back(d);
  return out;
}

bool contains(const std::vector<zfolddesign*>& list, const zfolddesign* d) {
  return std::find(list.begin(), list.end(), d) != list.end();
}

// The face's tear marks (rule 105) of its outline, copies.
zitem* tearmarks(const zfoldface* f) {
  // The caller owns the copies and has to delete them; a face without tear marks gives null.
  zitem* head = nullptr;
  zitem** tail = &head;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->typecode != 105) continue;
    zitem* c = icopyitem_impl(i);
    if (c == nullptr) continue;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

zsize_tag outlineextent(const zfoldface* f) {
  // The stored extent counts only when it is not inverted. Otherwise the extent is worked out from
  // the items, starting from an inverted box.
  if (f->outlinesection != nullptr && f->outlinesection->extent.xmin <= f->outlinesection->extent.xmax)
    return f->outlinesection->extent;
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(f->outlineitems, &e);
  return e;
}

float facearea(const zfoldface* f) {
  return f->outlineitems != nullptr ? std::fabs(calcchainarea(f->outlineitems)) : 0.0f;
}

int facecount(const zfolddesign* d) {
  int n = 0;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) ++n;
  return n;
}

zpt3 translation(const z3dchangedesign* e) { return {e->placement.m[9], e->placement.m[10], e->placement.m[11]}; }

}  // namespace

// Changes the items in place, using only the 2x2 part and the x and y offset. This fits the real
// outline only while the transform keeps the face nearly parallel to its plane, which liesonlisted
// checks before it calls.
void transformoutline2d(const zmatrix3d& t, zitem* outline) {
  const ztransform_tag flat{t.m[9], t.m[10], t.m[0], t.m[3], t.m[1], t.m[4]};
  for (zitem* i = outline; i != nullptr; i = i->next) itranspitem_impl(&flat, i);
}

// Both outlines are compared in flat coordinates without the face transforms, so the folded pose
// plays no part. Only the midpoint of B's mark is tested against A's marks, so swapping the
// designs can change the answer.
bool sharestearedge(const zfolddesign* a, const zfolddesign* b) {
  if (a == nullptr || b == nullptr) return false;
  for (const zfoldface* fa = a->facelist; fa != nullptr; fa = fa->next) {
    zitem* marks = tearmarks(fa);
    if (marks == nullptr) continue;
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    itemlistextent(marks, &box);
    // The box grows by the tolerance, so that a face just touching the marks is not ruled out
    // early.
    box = {box.xmin - kSame, box.xmax + kSame, box.ymin - kSame, box.ymax + kSame};
    // The loops end through this flag instead of a return, so the copied marks are deleted first.
    bool shared = false;
    for (const zfoldface* fb = b->facelist; fb != nullptr && !shared; fb = fb->next) {
      const zsize_tag e = outlineextent(fb);
      if (e.xmax < box.xmin || e.xmin > box.xmax || e.ymax < box.ymin || e.ymin > box.ymax) continue;
      for (const zitem* i = fb->outlineitems; i != nullptr && !shared; i = i->next) {
        if (i->type != ITEM_LINE || asline(i)->typecode != 105) continue;
        zcoord_tag mid{};
        igetmidpt_impl(i, &mid);
        for (const zitem* m = marks; m != nullptr && !shared; m = m->next) {
          zcoord_tag near{};
          nearestonitem(m, mid, &near, nullptr);
          shared = std::fabs(near.x - mid.x) <= kSame && std::fabs(near.y - mid.y) <= kSame;
        }
      }
    }
    idelitemlist_impl(&marks);
    if (shared) return true;
  }
  return false;
}

int movingtearpieces(zdoc_tag* doc, zfolddesign* design, z3danimation* anim, std::vector<zfolddesign*>* list) {
  list->clear();
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || anim == nullptr || design->teargroup == 0)
    return 0;
  const int start = findtearstart(doc, anim, true, design);
  if (start == 0) return 0;
  // Frames count from 1: with three frames behind, the current one is 4.
  int was = 1;
  for (const z3dchange* r = anim->behind; r != nullptr; r = r->next) ++was;
  // From the frame before the tear-away, the frames ahead hold the tear. The second jump below
  // brings the animation back, so no return may come between the two.
  jumpgroupframes(anim, doc, design, start);
  for (zfolddesign* p : grouppieces(doc, design)) {
    bool first = true, moved = false;
    zpt3 at{};
    for (const z3dchange* r = anim->ahead; r != nullptr && !moved; r = r->next)
      for (const z3dchangedesign* e = r->designs; e != nullptr && !moved; e = e->next) {
        if (e->design != p) continue;
        const zpt3 t = translation(e);
        // The first entry found is the reference, so a piece with a single entry does not count as
        // moving. Each axis is tested alone: a shift of 0.08 in both x and y is no move, nor is a
        // turn that leaves the translation unchanged.
        if (first) {
          at = t;
          first = false;
        } else {
          moved = std::fabs(t.x - at.x) > 0.1f || std::fabs(t.y - at.y) > 0.1f || std::fabs(t.z - at.z) > 0.1f;
        }
      }
    if (moved) list->push_back(p);
  }
  jumpgroupframes(anim, doc, design, was);
  return static_cast<int>(list->size());
}

namespace {

// Q lies face down on a face of the listed design d, over more than a
// twentieth of the smaller of the two faces.
bool liesonlisted(zfolddesign* d, zfolddesign* q, float tolerance) {
  for (zfoldface* lf = d->facelist; lf != nullptr; lf = lf->next) {
    if (lf->outlineitems == nullptr) continue;
    zcoord_tag inside{};
    findinsidepointchain(lf->outlineitems, &inside);
    const zpt3 p = xformflatpt(inside.x, inside.y, lf->facetransform);
    for (zfoldface* qf = q->facelist; qf != nullptr; qf = qf->next) {
      // A normal with z below -0.9 points down to within about 26 degrees.
      if (qf->outlineitems == nullptr || qf->facetransform.m[8] >= -0.9f) continue;
      // Takes the listed face's flat coordinates into those of Q's face. Above 0.99 the two
      // normals agree to within about 8 degrees, so the listed face has to be turned down as well.
      const zmatrix3d rel = followedby(lf->facetransform, inverse3d(qf->facetransform));
      if (rel.m[8] <= 0.99f) continue;
      // The distance to the plane of Q's face counts on either side, so it does not matter which
      // of the two lies above.
      if (std::fabs(invxformpt3d(p, qf->facetransform).z) > tolerance) continue;
      zitem* carried = icopyitemlist_impl(lf->outlineitems, nullptr);
      transformoutline2d(rel, carried);
      const float common = overlaparea(carried, qf->outlineitems);
      idelitemlist_impl(&carried);
      // For faces of 200 and 40 the common area must exceed 2, so contact along an edge alone is
      // not enough.
      if (common > 0.05f * std::fmin(facearea(lf), facearea(qf))) return true;
    }
  }
  return false;
}

}  // namespace

// The list starts with the design itself, so the result is at least 1 for a piece of a group.
// Pieces that the earlier tear-away already moves are not added, but they can supply the tear edge
// that lets another piece in.
int companionpieces(zdoc_tag* doc, zfolddesign* design, z3danimation* anim, std::vector<zfolddesign*>* list,
                    zpt3* direction) {
  list->clear();
  if (doc == nullptr || doc->foldmodel == nullptr || design == nullptr || design->teargroup == 0 ||
      design->tearpart == 0)
    return 0;
  list->push_back(design);
  // With a caliper of 0.4 the planes may be up to 0.8 apart.
  const float tolerance = 1.5f * design->caliper() + 0.2f;
  std::vector<zfolddesign*> moving;
  movingtearpieces(doc, design, anim, &moving);
  zfolddesign* leader = groupleader(doc, design);
  const float leaderarea = leader != nullptr ? upfacingarea(leader) : 0.0f;
  std::vector<zfolddesign*> pieces = grouppieces(doc, design);
  for (int pass = 0; pass < 2; ++pass) {
    const size_t before = list->size();
    // The size is read again on each turn, so a piece added here is searched for its own
    // companions in the same pass. An index is used because push_back may move the storage and end
    // the life of an iterator.
    for (size_t k = 0; k < list->size(); ++k) {
      zfolddesign* d = (*list)[k];
      for (zfolddesign* q : pieces) {
        if (contains(*list, q) || contains(moving, q) || !liesonlisted(d, q, tolerance)) continue;
        // A piece of several faces stays behind when its upward area is over three quarters of the
        // leader's, for instance above 300 against 400. A piece of one face is exempt, and without
        // a leader the limit is 0.
        if (facecount(q) > 1 && upfacingarea(q) > 0.75f * leaderarea) continue;
        bool edge = sharestearedge(d, q);
        for (size_t m = 0; m < moving.size() && !edge; ++m) edge = sharestearedge(moving[m], q);
        if (edge) list->push_back(q);
      }
    }
    if (list->size() == before) break;
  }
  if (direction != nullptr) {
    // Each face adds its normal reversed and weighted by area. A face of 30 turned straight down
    // and one of 10 turned straight up give z = 30 - 10 = 20, so the direction becomes (0, 0, 1).
    zpt3 sum{0, 0, 0};
    for (const zfolddesign* d : *list)
      for (const zfoldface* f = d->facelist; f != nullptr; f = f->next) {
        const float a = facearea(f);
        sum.x -= a * f->facetransform.m[6];
        sum.y -= a * f->facetransform.m[7];
        sum.z -= a * f->facetransform.m[8];
      }
    const float l = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // When the normals cancel out there is no direction to scale, and the caller's value stays as
    // it was.
    if (l > 1e-7f) *direction = {sum.x / l, sum.y / l, sum.z / l};
  }
  return static_cast<int>(list->size());
}
