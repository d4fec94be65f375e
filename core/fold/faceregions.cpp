/*
 * Parts the faces of a fold design into closed areas by walking along copied geometry. For one
 * face, the tear chains near it are clipped to the outline, chained together with inside lines,
 * loops and cuts, and have their gaps closed; walks to both sides of the chains' end items then
 * yield the regions. The steps communicate through marks on line items: 1 is a tear, 2 the outline
 * reference, 3 geometry that cannot make a region by itself, 0 other inside lines. Marks must be
 * set before chains are merged, since afterwards they alone tell where a line came from.
 */
#include "core/fold/faceregions.h"

#include "core/fold/pointtree.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/fold/chainjunctions.h"
#include "core/fold/creasetrim.h"
#include "core/fold/extralines.h"
#include "core/fold/flapedges.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldscene.h"
#include "core/fold/groupcells.h"
#include "core/fold/groupgaps.h"
#include "core/fold/itemgroups.h"
#include "core/fold/pointtree.h"
#include "core/fold/tearregions.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kSame = 0.005f;
constexpr float kOnPath = 0.02f;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kMaxWalk = 1000000;
// Tear chains one face takes at most: the gap closing and chain joining
// grow with the cube of their number, and no drawn face holds more.
constexpr int kMaxFaceTears = 200;
// A walk that cannot close at the first of these gaps may close at another:
// drawn tear lines stop short of the outline by that much.
constexpr float kFollowGaps[4] = {0.127f, 0.0127f, 0.79375f, 1.5875f};

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int ruleof(const zitem* i) { return isline(i) ? asline(i)->typecode : 0; }
int markof(const zitem* i) { return isline(i) ? asline(i)->bridgeset : 0; }

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

// An empty list gives an inverted box (minimum 1e11, maximum -1e11), which overlapping() then
// rejects against any ordinary box.
zsize_tag extentof(const zitem* list) {
  zsize_tag b{1e11f, -1e11f, 1e11f, -1e11f};
  if (list != nullptr) itemlistextent(list, &b);
  return b;
}

bool overlapping(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmax + margin > b.xmin && b.xmax + margin > a.xmin && a.ymax + margin > b.ymin && b.ymax + margin > a.ymin;
}

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// The least distance from the point to the list's items, by coordinates
// (the larger of the two differences).
float gapto(const zitem* list, zcoord_tag p) {
  zcoord_tag q{};
  float pos = 0;
  if (list == nullptr || nearestlinepos(list, p, &q, &pos) == nullptr) return 1e11f;
  return std::fmax(std::fabs(q.x - p.x), std::fabs(q.y - p.y));
}

// Straight-line distance, unlike gapto. Items the point does not project onto are skipped, and
// with none left the result is 1e11, which callers read as far away.
float distanceto(const zitem* list, zcoord_tag p) {
  float best = 1e11f;
  int n = 0;
  for (const zitem* i = list; i != nullptr && n++ < kMaxWalk; i = i->next) {
    zcoord_tag q{};
    float pos = 0, d = 0;
    if (projpointitem(p, i, &q, &pos, &d)) best = std::fmin(best, std::hypot(q.x - p.x, q.y - p.y));
  }
  return best;
}

// Rule 0 leaves the typecodes alone and sets just the marks. With keepcreases, lines of rule 2 or
// 8 keep their code while the others get the new one. Items that are not lines are passed over, so
// they carry no mark for later tests.
void markitems(zitem* list, int rule, int mark, bool keepcreases) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    setextraclass(i, 0);
    setextramark(i, mark);
    if (rule > 0 && !(keepcreases && (ruleof(i) == 2 || ruleof(i) == 8))) asline(i)->typecode = static_cast<int16_t>(rule);
  }
}

bool holdsmark(const zitemgroup* g, int mark) {
  for (const zitem* i = g->items; i != nullptr; i = i->next)
    if (markof(i) == mark) return true;
  return false;
}

// The angle of the item's direction at the point, in [0, 2 pi).
float seedangle(const zitem* i, zcoord_tag x) {
  float dx = 1, dy = 0;
  if (isline(i)) {
    const zgeomline& g = asline(i)->geom;
    dx = g.endx - g.startx;
    dy = g.endy - g.starty;
    // On an arc the direction is the tangent, the radius vector turned a quarter left, and
    // reversed for a negative sweep. With centre (0,0), radius 1 and point (1,0) this gives (0,1),
    // so pi/2; with a negative sweep it gives (0,-1), which ends as 3 pi/2.
    if (g.radius > 0.0f) {
      dx = (g.centrey - x.y) / g.radius;
      dy = (x.x - g.centrex) / g.radius;
      if (g.sweep < 0.0f) {
        dx = -dx;
        dy = -dy;
      }
    }
  } else {
    // A curve goes by its chord.
    zcoord_tag s{}, e{};
    zitem* next = i->next;
    // chainends follows next, so the item is cut loose for the call to get its own chord and
    // linked again right after. The list is broken in between, so nothing else may read it there.
    const_cast<zitem*>(i)->next = nullptr;
    chainends(i, &s, &e);
    const_cast<zitem*>(i)->next = next;
    dx = e.x - s.x;
    dy = e.y - s.y;
  }
  float a = std::hypot(dx, dy) < 1e-6f ? kPi / 2 : std::atan2(dy, dx);
  if (a < 0.0f) a += 2 * kPi;
  return a;
}

// The closed walk from the point along the direction, the area on its left.
zitem* followregion(zenviron env, zcoord_tag x, float angle) {
  zseldata all;
  iinitseldata_impl(&all);
  zitem* found = nullptr;
  for (float gap : kFollowGaps) {
    zcoord_tag start = x, end = x;
    zitem* path = followpath(env, &all, &start, angle, &end, 0, 4, gap);
    clearmsg();
    if (path == nullptr) continue;
    cleanfollowedpath(&path);
    if (path != nullptr && distanceto(path, x) <= kOnPath) {
      found = path;
      break;
    }
    idelitemlist_impl(&path);
  }
  idelseldata_impl(&all);
  return found;
}

// Items that are not lines do not count against the answer, so a path made of curves alone, or an
// empty one, also gives true.
bool allmarked3(const zitem* path) {
  for (const zitem* i = path; i != nullptr; i = i->next)
    if (isline(i) && markof(i) != 3) return false;
  return true;
}

// The same area is often reached from several seeds. Boxes that differ by more than 1.2 on a side
// rule a region out cheaply before mostlyalong compares the geometry.
bool repeatsregion(const zitem* path, const zregion* found) {
  const zsize_tag p = extentof(path);
  for (const zregion* r = found; r != nullptr; r = r->next) {
    const zsize_tag& q = r->extent;
    if (std::fabs(p.xmin - q.xmin) <= 1.2f && std::fabs(p.xmax - q.xmax) <= 1.2f &&
        std::fabs(p.ymin - q.ymin) <= 1.2f && std::fabs(p.ymax - q.ymax) <= 1.2f && mostlyalong(path, r->items, 0.05f))
      return true;
  }
  return false;
}

zitemgroup* copygroup(const zitemgroup* g) {
  zitemgroup* c = allocitemgroup();
  c->items = copyof(g->items);
  c->next = nullptr;
  refreshgroup(c);
  return c;
}

// The walks from the seeds of every chain of A through the search geometry.
void followchains(zdoc_tag* doc, zfoldface* face, const zitem* outline, const zitemgroup* a, const zitemgroup* d,
                  zregion** found) {
  zitem* search = copyof(outline);
  for (const zitemgroup* g : {a, d})
    for (; g != nullptr; g = g->next) iappitemlist_impl(copyof(g->items), &search);
  if (search == nullptr) return;
  // From here on the list lives in the tree: it is deleted by hand only when no tree was made,
  // otherwise the tree deletion at the end covers it.
  zitemtree* tree = treefromnumbered(doc, search);
  if (tree == nullptr) {
    idelitemlist_impl(&search);
    return;
  }
  // Tears and inside lines may lie on the outline or on one another. The overlaps are taken out
  // before walking, so that a walk does not meet the same line twice.
  checkoverlapdefault(tree, tree, kSame);
  clearmsg();
  zenviron env;
  initenviron(doc, tree, &env);
  int walks = 0;
  for (const zitemgroup* g = a; g != nullptr && walks < kMaxWalk; g = g->next) {
    if (g->items == nullptr) continue;
    const zitem* last = g->items;
    while (last->next != nullptr) last = last->next;
    const zitem* seeds[2] = {g->items, last};
    for (int k = 0; k < (last != g->items ? 2 : 1); ++k) {
      const zitem* s = seeds[k];
      const zcoord_tag x = midof(s);
      // A line has two sides. Once two found regions run through the seed's midpoint, both sides
      // are taken and further walks could only repeat them.
      int bounding = 0;
      for (const zregion* r = *found; r != nullptr; r = r->next)
        if (gapto(r->items, x) <= kSame) ++bounding;
      if (bounding >= 2) continue;
      const float angle = seedangle(s, x);
      // The walk keeps its area on the left, so the opposite direction gives the other side. For a
      // tear along +x, angle 0 looks for the area above it and pi for the one below.
      for (float dir : {angle, angle + kPi}) {
        ++walks;
        zitem* path = followregion(env, x, dir);
        if (path == nullptr) continue;
        // Clockwise, or thinner than a tenth of its length: no area.
        if (0.1f * listlength(path) > calcchainarea(path)) {
          // A strip of 10 by 0.15 has length 20.3 and area 1.5, which is below 2.03, so it goes; a
          // square of side 10 has 100 against 4 and stays.
          idelitemlist_impl(&path);
          continue;
        }
        mergeandclose(&path, 0.02f, 0);
        if (path == nullptr || allmarked3(path) || repeatsregion(path, *found)) {
          idelitemlist_impl(&path);
          continue;
        }
        // The region takes over the path. It is put in front, so the list runs from the latest
        // found to the first, and the counting and repeat tests above see it at once.
        zregion* r = newregion();
        r->face = face;
        r->items = path;
        setregionextent(r);
        r->next = *found;
        *found = r;
      }
    }
  }
  ideletetree_impl(&tree);
}

}  // namespace

// Works on copies of the tears, outline and inside lines, so clipping and marking leave the given
// lists as they were. A null result means no region was made, whether the face has no outline, no
// tear comes near, or the walks fail; the caller then decides what stands for the face. A returned
// list belongs to the caller.
zregion* facetearregions(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitemgroup* tears,
                         zitemgroup* r4, const zitemgroup* r107, const zgroupcells* tearcells,
                         const zgroupcells* extracells) {
  if (face == nullptr || face->outlineitems == nullptr) return nullptr;
  zitem* e = copyof(face->outlineitems);
  const zsize_tag fbox = face->outlinesection != nullptr ? face->outlinesection->extent : extentof(e);
  zitemgroup* a = nullptr;
  zitemgroup** atail = &a;
  int taken = 0;
  auto take = [&](const zitemgroup* g) {
    if (g->items != nullptr && overlapping(g->extent, fbox, kSame)) {
      *atail = copygroup(g);
      atail = &(*atail)->next;
      ++taken;
    }
  };
  if (tearcells != nullptr) {
    std::vector<const zitemgroup*> near;
    // The cells are asked with twice the margin that take uses, so take's own box test has the
    // last word and both branches choose by the same rule.
    tearcells->meeting(fbox, 2.0f * kSame, &near);
    for (size_t k = 0; k < near.size() && taken < kMaxFaceTears; ++k) take(near[k]);
  } else {
    for (const zitemgroup* g = tears; g != nullptr && taken < kMaxFaceTears; g = g->next) take(g);
  }
  if (a == nullptr) {
    idelitemlist_impl(&e);
    return nullptr;
  }
  zitem* j = copyloopitems(face->loops);
  zitem* in = copyof(face->insidelines);
  deleteitemsofclass(6, &in);
  checkitemlistoverlap(kSame, &in);
  clearmsg();
  // Noted before items on the extra groups are dropped, so a face whose inside lines all go that
  // way still has its tears regrouped below.
  bool content = in != nullptr || j != nullptr;
  dropitemsonextras(design != nullptr ? design->extragroups : nullptr, &in, extracells);
  zitem* u = uncoveredcuts(doc, face->outlineitems, e, in, j);
  if (u != nullptr) {
    zitemgroup* groups = groupitemchains(doc, &u, 0, 0.0f, kSame);
    idelitemlist_impl(&u);
    clearmsg();
    // Cut chains stay as they are; the others are trimmed to the outline.
    zitemgroup* cuts = takechainsbytype(&groups, 1);
    if (groups != nullptr) trimcreasegroups(design, e, true, &groups);
    clearmsg();
    for (zitemgroup* g = cuts; g != nullptr;) {
      zitemgroup* next = g->next;
      g->next = nullptr;
      appenditemgroup(g, &groups);
      g = next;
    }
    u = mergeitemgroups(&groups);
    iappitemlist_impl(u, &in);
    if (in != nullptr) content = true;
    checkitemlistoverlap(kSame, &in);
    clearmsg();
  }
  // Walking by link rather than by group lets a chain be unhooked at the head as well as further
  // on. A tear outside the outline, or with less than kSame left of it, is freed here; the rest
  // get mark 1 and keep their typecodes.
  for (zitemgroup** link = &a; *link != nullptr;) {
    zitemgroup* g = *link;
    clipitemsbyloops(e, 1, &g->items);
    clearmsg();
    if (g->items == nullptr || listlength(g->items) < kSame) {
      *link = g->next;
      g->next = nullptr;
      freeitemgroups(g);
      continue;
    }
    markitems(g->items, 0, 1, false);
    refreshgroup(g);
    link = &g->next;
  }
  // Tears and inside geometry are poured into one list and chained anew, so a chain may now mix
  // both. Holding a single line with mark 1 is enough for it to count as a tear chain further
  // down.
  if (content && a != nullptr) {
    zitem* k = mergeitemgroups(&a);
    markitems(in, 1, 0, true);
    markitems(j, 1, 3, false);
    iappitemlist_impl(j, &in);
    // The items now belong to the inside list. Clearing the pointer keeps the shared deletion
    // below from freeing them a second time; the same holds for the inside list once it has joined
    // the tears.
    j = nullptr;
    dropshortoverlaps(k, &in, 0.04f, 0.1f);
    clearmsg();
    iappitemlist_impl(in, &k);
    in = nullptr;
    a = groupitemchains(nullptr, &k, 1, 0.8726645f, kSame);
    idelitemlist_impl(&k);
    clearmsg();
  }
  idelitemlist_impl(&in);
  idelitemlist_impl(&j);
  zitemgroup* d = nullptr;
  zregion* found = nullptr;
  if (a != nullptr) {
    // The outline goes in as a reference the gaps may close onto.
    zitemgroup* o = allocitemgroup();
    o->items = copyof(e);
    o->next = nullptr;
    for (zitem* i = o->items; i != nullptr; i = i->next) setextramark(i, 2);
    groupends(o, &o->startPt, &o->endPt);
    refreshgroup(o);
    appenditemgroup(o, &a);
    closegroupgaps(r107, &a, 4.0f);
    clearmsg();
    // Sorts the chains after the gap closing. Those with a tear line stay in a and will seed
    // walks, even if they have fused with the outline. An outline left on its own is freed, since
    // followchains adds its own copy. What remains goes to d, which is searched but never seeds.
    for (zitemgroup** link = &a; *link != nullptr;) {
      zitemgroup* g = *link;
      if (holdsmark(g, 1)) {
        link = &g->next;
        continue;
      }
      *link = g->next;
      g->next = nullptr;
      if (holdsmark(g, 2)) {
        freeitemgroups(g);
      } else {
        appenditemgroup(g, &d);
      }
    }
    // Inside chains clear of the outline get mark 3, so that a walk around nothing but such lines
    // is thrown away by allmarked3 instead of becoming a region.
    for (zitemgroup* g = d; g != nullptr; g = g->next)
      if (awayfrom(e, g->items))
        for (zitem* i = g->items; i != nullptr; i = i->next) setextramark(i, 3);
    if (a != nullptr) {
      connectopenchains(&d, &a);
      clearmsg();
      if (a != nullptr) followchains(doc, face, e, a, d, &found);
    }
  }
  freeitemgroups(a);
  freeitemgroups(d);
  if (found != nullptr) {
    // No region reaches the outline: the face keeps an outer region around
    // the ones found.
    bool touches = false;
    for (const zregion* r = found; r != nullptr && !touches; r = r->next)
      for (const zitem* i = r->items; i != nullptr && !touches; i = i->next)
        touches = distanceto(e, midof(i)) <= kOnPath;
    if (!touches) {
      // A closed tear ring in mid face yields just its inside, because the walk along its other
      // side runs clockwise and is dropped. The outline together with the found borders makes up
      // the area around it, placed first in the list.
      zitem* outer = copyof(e);
      for (const zregion* r = found; r != nullptr; r = r->next) iappitemlist_impl(copyof(r->items), &outer);
      rechainitems(&outer);
      zregion* r = newregion();
      r->face = face;
      r->items = outer;
      setregionextent(r);
      r->next = found;
      found = r;
    }
    buildflaps(design, e, r4, r107, &found);
    clearmsg();
  }
  idelitemlist_impl(&e);
  return found;
}

// Returns regions in face order. The tear list is changed in place, while the partner groups are
// copied, used for all faces and freed at the end.
zregion* designtearregions(zdoc_tag* doc, zfolddesign* design, const zitemgroup* extragroups, zitemgroup** tears) {
  if (design == nullptr) return nullptr;
  // The flap-strip partners: rule-107 groups whole, rule-4 items chained.
  zitemgroup* r107 = nullptr;
  zitem* fours = nullptr;
  for (const zitemgroup* g = extragroups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // A group's rule is read from its first item, so a group of mixed rules counts as what it
    // starts with.
    if (ruleof(g->items) == 107) appenditemgroup(copygroup(g), &r107);
    if (ruleof(g->items) == 4) iappitemlist_impl(copyof(g->items), &fours);
  }
  for (zitem* i = fours; i != nullptr; i = i->next) setextraclass(i, 0);
  zitemgroup* r4 = fours != nullptr ? groupitemchains(nullptr, &fours, 0, 0.0f, kSame) : nullptr;
  idelitemlist_impl(&fours);
  clearmsg();
  // Must come before the cells are built: they are made from this list and would otherwise refer
  // to chains that have been dropped.
  if (tears != nullptr) droptearsatfolds(design, tears);
  zregion* all = nullptr;
  zregion** tail = &all;
  // Face after face looks at the chains and extra groups near it only.
  const zgroupcells tearcells(tears != nullptr ? *tears : nullptr);
  const zgroupcells extracells(design->extragroups);
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zregion* r = facetearregions(doc, design, f, tears != nullptr ? *tears : nullptr, r4, r107, &tearcells,
                                 &extracells);
    // Keeps a face without usable tears in the result. A face that has no outline adds nothing.
    if (r == nullptr && f->outlineitems != nullptr) {
      r = newregion();
      r->face = f;
      r->items = copyof(f->outlineitems);
      setregionextent(r);
    }
    *tail = r;
    while (*tail != nullptr) tail = &(*tail)->next;
  }
  freeitemgroups(r4);
  freeitemgroups(r107);
  return all;
}
