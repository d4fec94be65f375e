#include "core/fold/panelreform.h"

#include <algorithm>
#include <cmath>

#include "core/fold/editservices.h"
#include "core/fold/faceloops.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/holestofaces.h"
#include "core/fold/panelgeometry.h"
#include "core/fold/panelsidefaces.h"
#include "core/fold/unsharedcreases.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/congruence.h"
#include "core/mfg/crossings.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kOn = 0.005f;
constexpr float kFoldNear = 0.015f;
constexpr float kLoopTol = 0.01f;
constexpr int16_t kLoopCode = 9;

bool contains(const std::vector<zfoldface*>& v, const zfoldface* f) {
  return f != nullptr && std::find(v.begin(), v.end(), f) != v.end();
}

float distto(zitem* list, zcoord_tag p) {
  zcoord_tag near{};
  if (nearestitem(list, p, &near, nullptr) == nullptr) return 1e30f;
  return std::hypot(near.x - p.x, near.y - p.y);
}

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

void setpointage(zitem* list, int16_t code) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) static_cast<zlineitem*>(i)->pointage = code;
}

// How the loop stands against the face tree: its items' starts and middles
// inside or on the face, and the length of the items whose middles are.
struct zloopscore {
  int points = 0;
  float inlength = 0.0f;
  bool cutstartsonly = true;  // only the starts of its cuts touch the face
};
zloopscore scoreloop(const zitem* loop, zitemtree* facetree) {
  zloopscore s;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag a{}, m{};
    itemstartpt(i, &a);
    igetmidpt_impl(i, &m);
    const bool ain = pointinloop(&a, facetree, kLoopTol) != 2;
    const bool min = pointinloop(&m, facetree, kLoopTol) != 2;
    s.points += (ain ? 1 : 0) + (min ? 1 : 0);
    if (min) {
      s.inlength += itemlength(i);
      s.cutstartsonly = false;
    }
    const bool cut = i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode == 1;
    if (ain && !cut) s.cutstartsonly = false;
  }
  return s;
}

// Some of the loop's items have their middles inside or on the face, and
// none of those is a cut.
bool onlyuncutinside(const zitem* loop, zitemtree* facetree) {
  bool any = false;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    if (pointinloop(&m, facetree, kLoopTol) == 2) continue;
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode == 1) return false;
    any = true;
  }
  return any;
}

// The length of the loop's fold items lying along the face outline.
float foldlengthalong(const zitem* loop, zitem* outline, float reach) {
  float total = 0.0f;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || static_cast<const zlineitem*>(i)->typecode <= 1) continue;
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    if (distto(outline, m) < reach) total += itemlength(i);
  }
  return total;
}

// The face's outline replaced by the combination of the loop with it
// (mode 2 takes the face and the loop's part that joins it, mode 3 the
// two together), the largest piece kept, arcs segmented; the face's
// section and the copies sharing it take the new outline; split tells
// whether the combination gave several pieces. False when nothing was
// left.
bool combineintoface(zdoc_tag* doc, zfolddesign* master, zfoldface* face, const zitem* loop, int mode,
                     bool* split = nullptr) {
  if (face == nullptr || face->outlineitems == nullptr || loop == nullptr) return false;
  zitem* a = copyof(loop);
  zitem* b = copyof(face->outlineitems);
  zitemtree* at = nullptr;
  zitemtree* bt = nullptr;
  treeadditems(nullptr, a, 1, &at);
  treeadditems(nullptr, b, 1, &bt);
  if (at != nullptr && bt != nullptr) intersecttrees(at, bt, kOn);
  a = at != nullptr ? gettreeitems(at, nullptr) : nullptr;
  b = bt != nullptr ? gettreeitems(bt, nullptr) : nullptr;
  releasetree(&at);
  releasetree(&bt);
  unmarkitemtypes(a);
  unmarkitemtypes(b);
  setpointage(a, kLoopCode);
  zholesec* res = nullptr;
  combineloops(a, nullptr, b, nullptr, static_cast<int16_t>(mode), &res);
  const bool failed = !msgok();
  clearmsg();
  idelitemlist_impl(&a);
  if (failed || res == nullptr) {
    CleanUpHoleSecStruct_impl(&res);
    return false;
  }
  if (split != nullptr) *split = res->next != nullptr;
  if (res->next != nullptr) keeplargestloop(&res);
  if (res != nullptr && res->next != nullptr) keeplargestloop(&res);
  zitem* merged = loopstoitems(res);
  if (merged == nullptr) return false;
  if (zitem* seg = segmentcopy(merged, 0.0f, 0.5f)) {
    idelitemlist_impl(&merged);
    merged = seg;
  }
  idelitemlist_impl(&face->outlineitems);
  face->outlineitems = merged;
  if (face->outlinesection != nullptr) {
    cleartreenode(face->outlinesection);
    insertitems(doc, copyof(merged), face->outlinesection, 29900);
  }
  face->changed = 1;
  if (master != nullptr) shareoutlinewithcopies(doc, master, face);
  clearmsg();
  return true;
}

// The loop's extent grown by the margin meets the face's.
bool overlaps(const zitem* loop, const zfoldface* face) {
  if (face->outlineitems == nullptr) return false;
  zsize_tag a{}, b{};
  itemlistextent(loop, &a);
  itemlistextent(face->outlineitems, &b);
  return boxesoverlap(&a, &b, kOn);
}

bool itemscross(const zitem* loop, const zfoldface* face) {
  zitem* a = copyof(loop);
  zitem* b = copyof(face->outlineitems);
  zitemtree* at = nullptr;
  zitemtree* bt = nullptr;
  treeadditems(nullptr, a, 1, &at);
  treeadditems(nullptr, b, 1, &bt);
  int n = 0;
  if (at != nullptr && bt != nullptr) n = intersecttreeslimit(1000, at, bt);
  clearmsg();
  ideletetree_impl(&at);
  ideletetree_impl(&bt);
  return n > 0;
}

}  // namespace

zfoldface* joinatnearestcutedge(zfoldface* faces, const zitem* loop, zfoldface* winner, float tolerance) {
  zitem* edge = nullptr;
  zitem* probe = copyof(loop);
  zfoldface* near = nearestcutedgeface(faces, probe, &edge);
  if (near == nullptr || (winner != nullptr && near != winner)) near = nullptr;
  else if (edge != nullptr) {
    // The loop only touches the face, or misses it: the face's cut edge is
    // first carried over to the loop's nearest edge, so that the two have a
    // border to merge along.
    zfoldface* side = newfoldface();
    side->outlineitems = probe;
    replacecutedge(nullptr, side, near, edge, tolerance);
    side->outlineitems = nullptr;
    freefoldface(side);
  }
  idelitemlist_impl(&probe);
  return near;
}

namespace {

// The face of the master a loop of the far side of the new folds merges
// into: the one holding most of it, else the one whose cut edge lies
// nearest it.
zfoldface* facefornegativeloop(zfolddesign* master, const zitem* loop) {
  const float reach = 1.5f * master->caliper() + 1.5f;
  zcoord_tag inside{};
  findinsidepointchain(loop, &inside);
  zfoldface* best = nullptr;
  float bestscore = 0.0f;
  bool touchonly = false;
  for (zfoldface* f = master->facelist; f != nullptr; f = f->next) {
    if (!overlaps(loop, f)) continue;
    zitemtree* tree = nullptr;
    treeadditems(nullptr, copyof(f->outlineitems), 1, &tree);
    if (tree == nullptr) continue;
    float score = 0.0f;
    bool only = false;
    if (itemscross(loop, f)) {
      const zloopscore s = scoreloop(loop, tree);
      if (s.points >= 2) {
        score = std::max(s.inlength, foldlengthalong(loop, f->outlineitems, reach));
        only = s.cutstartsonly;
      }
    } else if (pointinloop(&inside, tree, kOn) == 1) {
      score = 0.1f;
    }
    ideletetree_impl(&tree);
    if (score > bestscore) {
      bestscore = score;
      best = f;
      touchonly = only;
    }
  }
  if (best == nullptr || touchonly)
    if (zfoldface* near = joinatnearestcutedge(master->facelist, loop, best, reach)) best = near;
  return best;
}

// A fold with a side left open takes the face whose outline passes its
// middle.
void pointopenfolds(const std::vector<zfold*>& folds, zfoldface* face, zfoldface* const refs[2]) {
  for (zfold* f : folds) {
    const zcoord_tag r{f->refpoint[0], f->refpoint[1]};
    zfoldface* to = face;
    for (int k = 0; k < 2 && refs != nullptr; ++k)
      if (refs[k] != nullptr && refs[k]->outlineitems != nullptr && distto(refs[k]->outlineitems, r) < kFoldNear)
        to = refs[k];
    if (to == nullptr || to->outlineitems == nullptr || !(distto(to->outlineitems, r) < kFoldNear)) continue;
    // The old face stands first, the new one across the fold second.
    if (f->firstface == nullptr) {
      f->firstface = to;
    } else if (f->secondface == nullptr && f->firstface != to) {
      f->secondface = f->firstface;
      f->firstface = to;
    }
  }
}

}  // namespace

std::vector<zfoldface*> reformpanelfaces(zdoc_tag* doc, zfolddesign* design, zfolddesign* master,
                                         const zitem* outline, zitemgroup** groups, std::vector<zfold*>* folds,
                                         zfoldface* const refs[2]) {
  std::vector<zfoldface*> result;
  if (design == nullptr || folds == nullptr || outline == nullptr) return result;
  if (master == nullptr) master = design->masterp != nullptr ? design->masterp : design;
  countfoldsfaces(master);
  // The faces on the two sides of every new fold.
  zpanelsides sides;
  panelsidefaces(outline, *folds, &sides);
  // The groups of the outline that hold an accepted fold's crease go; the
  // rest close the loops that reach into the old faces.
  for (zfold* f : *folds) {
    if (groups == nullptr || !contains(sides.faces, f->firstface) || !contains(sides.faces, f->secondface)) continue;
    const zcoord_tag r{f->refpoint[0], f->refpoint[1]};
    for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
      if (!(distto(g->items, r) < kFoldNear)) continue;
      unlinkitemgroup(g, groups);
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
      break;
    }
  }
  zitem* rest = nullptr;
  zitem* resttail = nullptr;
  for (zitemgroup* g = groups != nullptr ? *groups : nullptr; g != nullptr; g = g->next) {
    for (const zitem* i = g->items; i != nullptr; i = i->next) appenditemtail(icopyitem_impl(i), &rest, &resttail);
  }
  zholesec* loops = nullptr;
  std::vector<zitem*> outers;
  if (rest != nullptr) {
    loops = loopsof(nullptr, rest, kOn, 8, 1);
    clearmsg();
    // Every loop stands outside until one is found inside another.
    for (zholesec* l = loops; l != nullptr; l = l->next)
      if (l->nesting == 0) l->nesting = 1;
    marknestedloops(loops);
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      if (l->nesting != 1 || l->items == nullptr) continue;
      bool isface = false;
      for (zfoldface* f : sides.faces) isface = isface || listsmatchdefault(l->items, nullptr, f->outlineitems);
      if (isface) continue;
      zitem* c = copyof(l->items);
      mergeandclose(&c, kOn, 0);
      outers.push_back(c);
    }
  }
  // Faces chained across the folds from the new faces outwards: a fold is
  // accepted once a face on one side of it is reached.
  std::vector<zfold*> remaining = *folds;
  std::vector<zfold*> accepted;
  std::vector<zfoldface*> pool = sides.faces;
  sides.faces.clear();
  const auto take = [&](zfoldface* f) {
    auto it = std::find(pool.begin(), pool.end(), f);
    if (it == pool.end()) return;
    pool.erase(it);
    result.push_back(f);
  };
  for (bool moved = true; moved;) {
    moved = false;
    for (auto it = remaining.begin(); it != remaining.end(); ++it) {
      zfold* f = *it;
      const bool a = contains(result, f->firstface), b = contains(result, f->secondface);
      const bool pa = contains(pool, f->firstface), pb = contains(pool, f->secondface);
      if (!(a || b || (result.empty() && (pa || pb)))) continue;
      if (pa) take(f->firstface);
      if (pb) take(f->secondface);
      accepted.push_back(f);
      remaining.erase(it);
      moved = true;
      break;
    }
  }
  for (zfoldface* f : pool) freefoldface(f);
  // Without loops on the far side the outer loops, reversed, stand for them.
  std::vector<zitem*> negatives;
  for (zfoldface* n : sides.negative) {
    zitem* c = copyof(n->outlineitems);
    reverseitemlist(&c);
    negatives.push_back(c);
  }
  if (negatives.empty())
    for (zitem* o : outers) negatives.push_back(copyof(o));
  freepanelsides(&sides);
  // Each far-side loop merges into the old face holding it; the folds
  // along it take that face.
  bool split = false;
  for (zitem* n : negatives) {
    zfoldface* face = facefornegativeloop(master, n);
    if (face != nullptr && combineintoface(doc, master, face, n, 2, &split)) pointopenfolds(accepted, face, refs);
    idelitemlist_impl(&n);
  }
  // The outer loops join the old faces they reach into.
  for (zitem* o : outers) {
    zcoord_tag inside{};
    findinsidepointchain(o, &inside);
    int k = 0;
    for (zfoldface* f = master->facelist; f != nullptr && k < master->nfaces; f = f->next, ++k) {
      if (!overlaps(o, f)) continue;
      zitemtree* tree = nullptr;
      treeadditems(nullptr, copyof(f->outlineitems), 1, &tree);
      if (tree == nullptr) continue;
      const bool insidept = pointinloop(&inside, tree, kOn) == 1;
      const bool cross = itemscross(o, f);
      const zloopscore s = scoreloop(o, tree);
      const bool merely = !split && allonfaceoutline(o, tree);
      if (!(cross || insidept) || s.points < 2 || merely) {
        ideletetree_impl(&tree);
        continue;
      }
      bool marked = false;
      for (zitem* i = o; i != nullptr; i = i->next) {
        if (i->type != ITEM_LINE) continue;
        zlineitem* l = static_cast<zlineitem*>(i);
        if (l->typecode == 180) {
          l->typecode = 1;
          marked = true;
        }
        zcoord_tag m{}, near{};
        igetmidpt_impl(i, &m);
        zitem* hit = nearestitem(f->outlineitems, m, &near, nullptr);
        if (hit != nullptr && hit->type == ITEM_LINE && std::hypot(near.x - m.x, near.y - m.y) < kLoopTol)
          static_cast<zlineitem*>(hit)->typecode = l->typecode;
      }
      // A loop reaching in with its creases only, its cuts staying out,
      // joins the face as a flap does.
      const bool uncutinside = onlyuncutinside(o, tree);
      ideletetree_impl(&tree);
      combineintoface(doc, master, f, o, marked || insidept || uncutinside ? 2 : 3);
    }
    idelitemlist_impl(&o);
  }
  for (zfoldface* f = master->facelist; f != nullptr; f = f->next) setpointage(f->outlineitems, 0);
  *folds = accepted;
  for (zfold* f : remaining) freefold(f);
  splitfoldsatcuts(master, result);
  // The loops still holding items are holes of the faces they lie in.
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if (l->nesting < 2) l->nesting = 0;
  for (int k = 0; k < 2 && refs != nullptr; ++k)
    if (refs[k] != nullptr) cutfaceholes(doc, loops, refs[k]);
  for (zfoldface* f : result) {
    cutfaceholes(doc, loops, f);
    if (zitem* seg = segmentcopy(f->outlineitems, 0.0f, 0.5f)) {
      idelitemlist_impl(&f->outlineitems);
      f->outlineitems = seg;
    }
  }
  clearmsg();
  CleanUpHoleSecStruct_impl(&loops);
  return result;
}
