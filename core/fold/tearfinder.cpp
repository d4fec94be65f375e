#include "core/fold/tearfinder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/extralines.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/itemgroups.h"
#include "core/fold/tearregions.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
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
// A walk that cannot close at the finest of these gaps may close at a
// coarser one: drawn tear lines stop short of the outline by that much.
constexpr float kFollowGaps[4] = {0.127f, 0.0127f, 0.79375f, 1.5875f};

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
int ruleof(const zitem* i) { return isline(i) ? asline(i)->typecode : 0; }

zitem* copyof(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

zsize_tag extentof(const zitem* list) {
  zsize_tag b{1e11f, -1e11f, 1e11f, -1e11f};
  if (list != nullptr) itemlistextent(list, &b);
  return b;
}

bool overlapping(const zsize_tag& a, const zsize_tag& b, float margin) {
  return a.xmax + margin > b.xmin && b.xmax + margin > a.xmin && a.ymax + margin > b.ymin && b.ymax + margin > a.ymin;
}

float distanceto(const zitem* list, zcoord_tag p) {
  float best = INFINITY;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (isline(i)) best = std::fmin(best, nearestonitem(i, p, nullptr, nullptr));
  return best;
}

zcoord_tag midof(const zitem* i) {
  zcoord_tag m{};
  igetmidpt_impl(i, &m);
  return m;
}

// The angle of the item's direction at its midpoint, in [0, 2 pi).
float seedangle(const zitem* i, zcoord_tag x) {
  const zgeomline& g = asline(i)->geom;
  float dx = g.endx - g.startx, dy = g.endy - g.starty;
  if (g.radius > 0.0f) {
    dx = (g.centrey - x.y) / g.radius;
    dy = (x.x - g.centrex) / g.radius;
    if (g.sweep < 0.0f) {
      dx = -dx;
      dy = -dy;
    }
  }
  float a = std::hypot(dx, dy) < 1e-6f ? kPi / 2 : std::atan2(dy, dx);
  if (a < 0.0f) a += 2 * kPi;
  return a;
}

// A section tree over a copy of the items, freed with its items.
struct zlooptree {
  zitem* items = nullptr;
  zitemtree* tree = nullptr;
  explicit zlooptree(const zitem* list) {
    items = copyof(list);
    if (items != nullptr) buildlooptree(&items, &tree);
  }
  ~zlooptree() {
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = items;
    rec->tree = tree;
    deleteloop(&rec);
  }
  zlooptree(const zlooptree&) = delete;
  zlooptree& operator=(const zlooptree&) = delete;
  int test(zcoord_tag p) { return tree != nullptr ? pointinloop(&p, tree, kSame) : 3; }
};

void cleanfollowedpath(zitem** p) {
  mergeandclose(p, 0.01f, 0);
  if (*p == nullptr || (*p)->next == nullptr) return;
  zitem* last = *p;
  while (last->next != nullptr) last = last->next;
  if (itemsretrace(last, *p)) {
    zitem* first = *p;
    *p = first->next;
    first->next = nullptr;
    ideleteitem_impl(&first);
    zitem** link = p;
    while (*link != nullptr && (*link)->next != nullptr) link = &(*link)->next;
    if (*link != nullptr) ideleteitem_impl(link);
    if (*p == nullptr) return;
  }
  removeretraces(p);
  mergeandclose(p, 0.01f, 0);
}

// The closed walk from the point along the direction, the area on its left.
zitem* followregion(zenviron env, zcoord_tag x, float angle) {
  zseldata all;
  iinitseldata_impl(&all);
  for (float gap : kFollowGaps) {
    zcoord_tag start = x, end = x;
    zitem* path = followpath(env, &all, &start, angle, &end, 0, 4, gap);
    clearmsg();
    if (path == nullptr) continue;
    cleanfollowedpath(&path);
    if (path != nullptr && distanceto(path, x) <= kOnPath) return path;
    idelitemlist_impl(&path);
  }
  return nullptr;
}

bool allon(const zitem* path, const zitem* holes) {
  if (holes == nullptr) return false;
  for (const zitem* i = path; i != nullptr; i = i->next)
    if (isline(i) && distanceto(holes, midof(i)) > kSame) return false;
  return true;
}

bool repeatsregion(const zitem* path, const std::vector<ztearregion>& found) {
  const zsize_tag p = extentof(path);
  for (const ztearregion& r : found) {
    const zsize_tag q = extentof(r.items);
    if (std::fabs(p.xmin - q.xmin) <= 1.2f && std::fabs(p.xmax - q.xmax) <= 1.2f &&
        std::fabs(p.ymin - q.ymin) <= 1.2f && std::fabs(p.ymax - q.ymax) <= 1.2f && mostlyalong(path, r.items, 0.05f))
      return true;
  }
  return false;
}

void faceregions(zdoc_tag* doc3d, zfoldface* face, const zitemgroup* chains, std::vector<ztearregion>* out) {
  zitem* outline = copyof(face->outlineitems);
  if (outline == nullptr) return;
  const zsize_tag box = extentof(outline);
  // The tear chains over the face, cut back to its inside.
  std::vector<zitem*> tears;
  for (const zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (!overlapping(extentof(g->items), box, kSame)) continue;
    zitem* c = copyof(g->items);
    clipitemsbyloops(outline, 1, &c);
    if (c == nullptr || listlength(c) < kSame) {
      idelitemlist_impl(&c);
      continue;
    }
    tears.push_back(c);
  }
  std::vector<ztearregion> found;
  if (!tears.empty()) {
    // Inside lines cut; hole edges are cuts the walks may run along.
    zitem* inside = copyof(face->insidelines);
    deleteitemsofclass(6, &inside);
    for (zitem* i = inside; i != nullptr; i = i->next)
      if (isline(i) && ruleof(i) != 2 && ruleof(i) != 8) asline(i)->typecode = 1;
    zitem* holes = nullptr;
    for (const zholesec* h = face->loops; h != nullptr; h = h->next) iappitemlist_impl(copyof(h->items), &holes);
    for (zitem* i = holes; i != nullptr; i = i->next)
      if (isline(i)) asline(i)->typecode = 1;
    zitem* search = copyof(outline);
    for (zitem* t : tears) iappitemlist_impl(copyof(t), &search);
    iappitemlist_impl(copyof(inside), &search);
    iappitemlist_impl(copyof(holes), &search);
    zitemtree* tree = treefromnumbered(doc3d, search);
    if (tree != nullptr) {
      zenviron env;
      initenviron(doc3d, tree, &env);
      for (zitem* t : tears) {
        std::vector<const zitem*> seeds{t};
        const zitem* last = t;
        while (last->next != nullptr) last = last->next;
        if (last != t) seeds.push_back(last);
        for (const zitem* s : seeds) {
          if (!isline(s)) continue;
          const zcoord_tag x = midof(s);
          int bounding = 0;
          for (const ztearregion& r : found)
            if (distanceto(r.items, x) <= kSame) ++bounding;
          if (bounding >= 2) continue;
          const float a = seedangle(s, x);
          for (float angle : {a, a + kPi}) {
            zitem* path = followregion(env, x, angle);
            if (path == nullptr) continue;
            // Clockwise or thinner than a tenth of its length: no area.
            if (0.1f * listlength(path) > calcchainarea(path)) {
              idelitemlist_impl(&path);
              continue;
            }
            mergeandclose(&path, 0.02f, 0);
            if (path == nullptr || allon(path, holes) || repeatsregion(path, found)) {
              idelitemlist_impl(&path);
              continue;
            }
            found.insert(found.begin(), ztearregion{face, path, {}, 0});
          }
        }
      }
      ideletetree_impl(&tree);
    } else {
      idelitemlist_impl(&search);
    }
    idelitemlist_impl(&inside);
    idelitemlist_impl(&holes);
  }
  for (zitem*& t : tears) idelitemlist_impl(&t);
  if (!found.empty()) {
    // No region reaches the outline: the face keeps an outer region
    // around the ones found.
    bool touches = false;
    for (const ztearregion& r : found)
      for (const zitem* i = r.items; i != nullptr && !touches; i = i->next)
        touches = isline(i) && distanceto(outline, midof(i)) <= kOnPath;
    if (!touches) {
      zitem* outer = copyof(outline);
      for (const ztearregion& r : found) iappitemlist_impl(copyof(r.items), &outer);
      rechainitems(&outer);
      found.insert(found.begin(), ztearregion{face, outer, {}, 0});
    }
    idelitemlist_impl(&outline);
  } else {
    found.push_back(ztearregion{face, outline, {}, 0});
  }
  out->insert(out->end(), found.begin(), found.end());
}

// The point at the distance along the item (an arc by angle from its start).
zcoord_tag pointalong(const zitem* item, float d) {
  const zgeomline& g = asline(item)->geom;
  if (g.radius > 0.0f) {
    float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const float t = d / g.radius;
    a0 += g.sweep < 0.0f ? -t : t;
    return {g.centrex + g.radius * std::cos(a0), g.centrey + g.radius * std::sin(a0)};
  }
  const float l = g.length > 0.0f ? g.length : 1.0f;
  return {g.startx + (g.endx - g.startx) * d / l, g.starty + (g.endy - g.starty) * d / l};
}

float regionwidth(const zitem* items) {
  const float l = listlength(items);
  return l > 0.0f ? calcchainarea(items) / l : 0.0f;
}

zfold* hingefold(zitem* items, int number) {
  zfold* f = newfold();
  f->items = items;
  zcoord_tag s{}, e{};
  chainends(items, &s, &e);
  f->start[0] = s.x;
  f->start[1] = s.y;
  f->end[0] = e.x;
  f->end[1] = e.y;
  f->number = static_cast<int16_t>(number);
  return f;
}

}  // namespace

std::vector<ztearregion> facetearregions(zdoc_tag* doc3d, const zfolddesign* design, const zitemgroup* chains) {
  std::vector<ztearregion> regions;
  if (design == nullptr) return regions;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) faceregions(doc3d, f, chains, &regions);
  return regions;
}

bool regionsjoined(const zitemgroup* chains, const zfolddesign* design, ztearregion* a, ztearregion* b) {
  if (a == nullptr || b == nullptr || a->items == nullptr || b->items == nullptr) return false;
  const zsize_tag ba = extentof(a->items), bb = extentof(b->items);
  if (!overlapping(ba, bb, kSame)) return false;
  const bool same = a->face == b->face;
  const float w = std::fmin(7.0f, std::fmin(regionwidth(a->items), regionwidth(b->items)));
  bool joined = false;
  zitem* hinges = nullptr;
  for (const zitem* ia = a->items; ia != nullptr && !joined; ia = ia->next) {
    if (!isline(ia)) continue;
    const int rule = ruleof(ia);
    const float la = asline(ia)->geom.length;
    if (!(la > w) || !(same ? (rule == 2 || rule == 8) : isfoldtype(rule) != 0)) continue;
    zsize_tag box{};
    iitemextent_impl(ia, &box);
    if (!overlapping(box, bb, kSame)) continue;
    float best = -1.0f, from = 0.0f, to = 0.0f;
    for (const zitem* ib = b->items; ib != nullptr; ib = ib->next) {
      if (!isline(ib) || ruleof(ib) != rule) continue;
      const zgeomline& g = asline(ib)->geom;
      float se = 0.0f, ss = 0.0f;
      const float de = nearestonitem(ia, {g.endx, g.endy}, nullptr, &se);
      const float ds = nearestonitem(ia, {g.startx, g.starty}, nullptr, &ss);
      se = std::fmax(se, 0.0f);
      ss = std::fmin(ss, la);
      const float shared = ss - se;
      if (de < kSame && ds < kSame && shared > w && shared > best) {
        best = shared;
        from = se;
        to = ss;
      }
    }
    if (best < 0.0f) continue;
    if (same) {
      zitem* c = icopyitem_impl(ia);
      c->next = nullptr;
      iappitemlist_impl(c, &hinges);
    }
    if (!pointnearanygroup(pointalong(ia, (from + to) / 2), chains)) joined = true;
  }
  if (!joined && !same && design != nullptr) {
    zlooptree* ta = nullptr;
    zlooptree* tb = nullptr;
    for (const zfold* f = design->foldlist; f != nullptr && !joined; f = f->masterlink) {
      if (!((f->firstface == a->face && f->secondface == b->face) ||
            (f->firstface == b->face && f->secondface == a->face)))
        continue;
      if (ta == nullptr) {
        ta = new zlooptree(a->items);
        tb = new zlooptree(b->items);
      }
      for (const zitem* i = f->items; i != nullptr && !joined; i = i->next) {
        if (!isline(i)) continue;
        const zcoord_tag m = midof(i);
        if (ta->test(m) + tb->test(m) <= 1 && !pointnearanygroup(m, chains)) joined = true;
      }
    }
    delete ta;
    delete tb;
  }
  if (hinges != nullptr) {
    int nfolds = 0;
    for (const zfold* f = design != nullptr ? design->foldlist : nullptr; f != nullptr; f = f->masterlink) ++nfolds;
    zitemgroup* groups = groupitemchains(nullptr, &hinges, 1, 0.1f, kSame);
    idelitemlist_impl(&hinges);
    int k = 0;
    for (zitemgroup* g = groups; g != nullptr; g = g->next, ++k) {
      zitem* items = g->items;
      g->items = nullptr;
      a->folds.push_back(hingefold(copyof(items), nfolds + 10 + k));
      b->folds.push_back(hingefold(items, nfolds + 10 + k));
    }
    freeitemgroups(groups);
  }
  return joined;
}

std::vector<std::vector<ztearregion>> groupregions(const zitemgroup* chains, const zfolddesign* design,
                                                   std::vector<ztearregion>* regions) {
  std::vector<std::vector<ztearregion>> pieces;
  if (regions == nullptr || regions->empty()) return pieces;
  std::vector<ztearregion>& r = *regions;
  for (size_t k = 0; k < r.size(); ++k) r[k].piecenum = static_cast<int>(k) + 1;
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t j = i + 1; j < r.size(); ++j) {
      if (r[i].piecenum == r[j].piecenum || !regionsjoined(chains, design, &r[i], &r[j])) continue;
      const int from = r[j].piecenum;
      for (ztearregion& q : r)
        if (q.piecenum == from) q.piecenum = r[i].piecenum;
    }
  // Numbers from 0 in the order of the numbers left.
  std::vector<int> numbers;
  for (const ztearregion& q : r) numbers.push_back(q.piecenum);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  pieces.resize(numbers.size());
  for (ztearregion& q : r) {
    const size_t n = static_cast<size_t>(std::lower_bound(numbers.begin(), numbers.end(), q.piecenum) - numbers.begin());
    q.piecenum = static_cast<int>(n);
    pieces[n].push_back(q);
  }
  r.clear();
  if (pieces.size() >= 2) {
    std::vector<float> area;
    for (const std::vector<ztearregion>& p : pieces) {
      float a = 0.0f;
      for (const ztearregion& q : p) a += calcchainarea(q.items);
      area.push_back(a);
    }
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t k = 0; k + 1 < pieces.size(); ++k)
        if (area[k + 1] > area[k]) {
          std::swap(area[k], area[k + 1]);
          std::swap(pieces[k], pieces[k + 1]);
          swapped = true;
        }
    }
  }
  return pieces;
}

void freeregions(std::vector<ztearregion>* regions) {
  if (regions == nullptr) return;
  for (ztearregion& r : *regions) {
    idelitemlist_impl(&r.items);
    for (zfold*& f : r.folds) freefold(f);
    r.folds.clear();
  }
  regions->clear();
}

std::vector<std::vector<ztearpiecefaceentry>> findtearpieces(zdoc_tag* doc3d, zfolddesign* design,
                                                            const zitem* tearlist, zitem** tearlines) {
  std::vector<std::vector<ztearpiecefaceentry>> out;
  if (tearlines != nullptr) *tearlines = nullptr;
  if (design == nullptr) return out;
  design->tearparts = 0;
  if (tearlist == nullptr || design->facelist == nullptr) return out;
  zitem* list = copyof(tearlist);
  zitemgroup* chains = groupitemchains(doc3d, &list, 1, 0.8726645f, kSame);
  idelitemlist_impl(&list);
  clearmsg();
  if (chains == nullptr) return out;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) refreshgroup(g);
  droptearsatfolds(design, &chains);
  std::vector<ztearregion> regions = facetearregions(doc3d, design, chains);
  std::vector<std::vector<ztearregion>> pieces = groupregions(chains, design, &regions);
  freeitemgroups(chains);
  if (pieces.size() >= 2) {
    for (std::vector<ztearregion>& p : pieces) {
      std::vector<ztearpiecefaceentry> entries;
      for (ztearregion& r : p) {
        ztearpiecefaceentry e;
        e.source = r.face;
        e.outline = r.items;
        e.cutfolds = std::move(r.folds);
        r.items = nullptr;
        r.folds.clear();
        entries.push_back(std::move(e));
      }
      out.push_back(std::move(entries));
    }
    design->tearparts = static_cast<int16_t>(std::min<size_t>(out.size(), 32767));
    // The piece outlines follow the tear rules as drawn: their own rule
    // types, each followed by the cuts along it.
    if (tearlines != nullptr)
      for (const zitemgroup* g = design->extragroups; g != nullptr; g = g->next) {
        const zitem* t = g->items;
        if (!isline(t)) continue;
        const int r = ruleof(t), c = extraclass(t);
        if (r <= 0 || r == 107 || !(c == 3 || c == 4 || c == 5 || r == 205)) continue;
        iappitemlist_impl(copyof(g->items), tearlines);
      }
  }
  for (std::vector<ztearregion>& p : pieces) freeregions(&p);
  return out;
}

void freetearpieces(std::vector<std::vector<ztearpiecefaceentry>>* pieces) {
  if (pieces == nullptr) return;
  for (std::vector<ztearpiecefaceentry>& p : *pieces)
    for (ztearpiecefaceentry& e : p) {
      idelitemlist_impl(&e.outline);
      idelitemlist_impl(&e.added);
      for (zfold*& f : e.cutfolds) freefold(f);
      e.cutfolds.clear();
    }
  pieces->clear();
}

void addtearpieces(zdoc_tag* doc3d, zdoc_tag* source, zfolddesign* first,
                   std::vector<std::pair<zfolddesign*, zitem*>>* tearlists) {
  struct zfound {
    zfolddesign* design;
    std::vector<std::vector<ztearpiecefaceentry>> pieces;
    zitem* tearlines;
  };
  std::vector<zfound> found;
  for (zfolddesign* d = first; d != nullptr && tearlists != nullptr; d = d->next) {
    const zitem* list = nullptr;
    for (const std::pair<zfolddesign*, zitem*>& t : *tearlists)
      if (t.first == d) list = t.second;
    if (list == nullptr) continue;
    zitem* lines = nullptr;
    std::vector<std::vector<ztearpiecefaceentry>> p = findtearpieces(doc3d, d, list, &lines);
    if (p.empty()) {
      idelitemlist_impl(&lines);
      continue;
    }
    found.push_back(zfound{d, std::move(p), lines});
  }
  if (tearlists != nullptr) {
    for (std::pair<zfolddesign*, zitem*>& t : *tearlists) idelitemlist_impl(&t.second);
    tearlists->clear();
  }
  if (found.empty()) return;
  buildtearpieces(doc3d, first, [&](zfolddesign* whole, int* maxdesignno) {
    for (zfound& f : found)
      if (f.design == whole) buildpiecedesigns(doc3d, source, whole, f.pieces, f.tearlines, maxdesignno);
  });
  for (zfound& f : found) {
    freetearpieces(&f.pieces);
    idelitemlist_impl(&f.tearlines);
  }
  clearmsg();
}
