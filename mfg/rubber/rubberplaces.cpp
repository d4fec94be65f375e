// The congruent places of a rubber edit: the transforms that carry an
// outline drawn on one one-up onto the congruent one-ups of the die.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberedits.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "core/model/sectioncopy.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubbertree.h"

using laserpath::endof;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

zsize_tag extentof(const zitem* list) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  for (; list != nullptr; list = list->next) {
    zsize_tag i;
    iitemextent_impl(list, &i);
    e = {std::min(e.xmin, i.xmin), std::max(e.xmax, i.xmax), std::min(e.ymin, i.ymin), std::max(e.ymax, i.ymax)};
  }
  return e;
}

zitemgroup* placement(const ztransform_tag& t, const zsize_tag& extent) {
  zitemgroup* g = allocitemgroup();
  std::memset(g, 0, sizeof *g);
  g->transform = t;
  g->extent = extent;
  return g;
}

// Where the point lies against the loop: 1 inside, 0 on it, 2 outside.
int where(zcoord_tag p, zitemtree* loop) {
  const int16_t w = pointinloop(&p, loop, kTol);
  clearmsg();
  return w;
}

zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(items, nullptr), 1, &tree);
  return tree;
}

// The waste region holding the point, else the die loop round it.
zitem* regionat(zdoc_tag* doc, zcoord_tag p) {
  zitem* area = nullptr;
  zpathlist* regions = getwasteregions(doc, 4, -1.0f);
  clearmsg();
  for (zpathlist* r = regions; r != nullptr && area == nullptr; r = r->next) {
    zitem* items = regionitemscopy(r);
    zitemtree* tree = treeof(items);
    if (tree != nullptr && where(p, tree) != 2) area = items;
    else idelitemlist_impl(&items);
    ideletetree_impl(&tree);
  }
  freepathlist(&regions);
  return area != nullptr ? area : dieloopat(doc, nullptr, p);
}

// Copies of the rules lying inside the region or on its outline (start,
// end and midpoint): the region's own boundary belongs to it.
zitem* clipped(const zitem* rules, const zitem* region) {
  zitemtree* tree = treeof(region);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = rules; it != nullptr && tree != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zcoord_tag a = startof(it), b = endof(it);
    const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    if (where(a, tree) == 2 || where(b, tree) == 2 || where(m, tree) == 2) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditemtail(c, &out, &tail);
  }
  ideletetree_impl(&tree);
  return out;
}

}  // namespace

zitemgroup* getRubberElmtsInArea(zdoc_tag* doc, zitemtree* area) {
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr || area == nullptr) return nullptr;
  zitemgroup* out = nullptr;
  for (int n = 1; n <= maxrubbertype(rubber); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "RT%d", n);
    zitemtree* type = rubbertree::child(rubber, name);
    foreachsectionentry(type, [&](zitemtree* e) {
      if (e->header == nullptr || !boxesoverlap(&e->extent, &area->extent, 0.0f)) return;
      zcoord_tag q{};
      findinsidepoint(e, &q);
      if (!treesintersect(e, area) && where(q, area) != 1) return;
      zitem* items = nullptr;
      gettreeitems(e, &items);
      zitemgroup* g = placement(identitytrans, e->extent);
      g->items = icopyitemlist_impl(items, nullptr);
      g->uservals[0] = static_cast<int16_t>(n - 1);
      appenditemgroup(g, &out);
    });
  }
  clearmsg();
  return out;
}

zitemgroup* findCongruentPlacements(zdoc_tag* doc, int congruent, int kind, float margin, const zitem* outline) {
  (void)margin;
  const zsize_tag own = extentof(outline);
  if (congruent <= 0 || outline == nullptr) return placement(identitytrans, own);
  // The reference region: the waste area or die loop holding the outline.
  zitemtree* tree = treeof(outline);
  zcoord_tag inside{};
  if (tree != nullptr) findinsidepoint(tree, &inside);
  ideletetree_impl(&tree);
  clearmsg();
  zitem* region = regionat(doc, inside);
  if (region == nullptr) return placement(identitytrans, own);
  zitemtree* regiontree = treeof(region);
  zitem* rules = getdieedges(doc, nullptr, nullptr, nullptr, nullptr);
  zitem* local = clipped(rules, region);
  // The longest rule of the region is the reference.
  const zitem* reference = nullptr;
  for (const zitem* it = rules; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zcoord_tag a = startof(it), b = endof(it);
    const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    if (where(a, regiontree) == 2 || where(b, regiontree) == 2 || where(m, regiontree) == 2) continue;
    if (reference == nullptr ||
        static_cast<const zlineitem*>(it)->geom.length > static_cast<const zlineitem*>(reference)->geom.length)
      reference = it;
  }
  // Kind 0: the rubber in the region must be alike at every place too.
  zitemgroup* elements = kind == 0 ? getRubberElmtsInArea(doc, regiontree) : nullptr;
  auto sameelements = [&](const ztransform_tag& t, const zitem* moved) {
    if (kind != 0) return true;
    zitemtree* there = treeof(moved);
    zitemgroup* others = getRubberElmtsInArea(doc, there);
    ideletetree_impl(&there);
    bool same = countitemgroups(others) == countitemgroups(elements);
    for (const zitemgroup* e = elements; e != nullptr && same; e = e->next) {
      bool found = false;
      for (const zitemgroup* o = others; o != nullptr && !found; o = o->next)
        found = listsmatchdefault(e->items, &t, o->items);
      same = found;
    }
    freeitemgroups(others);
    return same;
  };
  zitemgroup* places = nullptr;
  if (reference != nullptr) {
    zsize_tag fe;
    iitemextent_impl(reference, &fe);
    const float fl = static_cast<const zlineitem*>(reference)->geom.length;
    const int code = static_cast<const zitemhdr*>(reference)->typecode;
    const int variants = congruent == 1 ? 1 : (congruent == 2 ? 2 : 4);
    const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const zitem* g = rules; g != nullptr; g = g->next) {
      if (g->type != ITEM_LINE || static_cast<const zitemhdr*>(g)->typecode != code) continue;
      if (std::fabs(static_cast<const zlineitem*>(g)->geom.length - fl) >= 0.01f) continue;
      zsize_tag ge;
      iitemextent_impl(g, &ge);
      if (std::fabs((ge.xmax - ge.xmin) - (fe.xmax - fe.xmin)) >= kTol ||
          std::fabs((ge.ymax - ge.ymin) - (fe.ymax - fe.ymin)) >= kTol)
        continue;
      for (int v = 0; v < variants; ++v) {
        // The variant's matrix, then the move of the reference's extent onto G's.
        const float sx = signs[v][0], sy = signs[v][1];
        const float minx = sx > 0 ? fe.xmin : -fe.xmax, miny = sy > 0 ? fe.ymin : -fe.ymax;
        const ztransform_tag t{ge.xmin - minx, ge.ymin - miny, sx, 0, 0, sy};
        bool seen = false;
        for (const zitemgroup* p = places; p != nullptr && !seen; p = p->next) seen = sametransform(&p->transform, &t);
        if (seen) break;
        zitem* moved = icopyitemlist_impl(region, nullptr);
        itransitemlist_impl(&t, moved);
        if (calcchainarea(moved) < 0) reverseitemlist(&moved);
        zitem* there = clipped(rules, moved);
        int a = 0, b = 0;
        for (const zitem* it = local; it != nullptr; it = it->next) ++a;
        for (const zitem* it = there; it != nullptr; it = it->next) ++b;
        const bool same = a == b && listsmatchdefault(local, &t, there) && sameelements(t, moved);
        idelitemlist_impl(&there);
        if (same) {
          zsize_tag e = own;
          zitem* placed = icopyitemlist_impl(outline, nullptr);
          itransitemlist_impl(&t, placed);
          e = extentof(placed);
          idelitemlist_impl(&placed);
          appenditemgroup(placement(t, e), &places);
          idelitemlist_impl(&moved);
          break;
        }
        idelitemlist_impl(&moved);
      }
    }
  }
  freeitemgroups(elements);
  idelitemlist_impl(&local);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&region);
  ideletetree_impl(&regiontree);
  clearmsg();
  return places != nullptr ? places : placement(identitytrans, own);
}

zitem* pushBorderItems(const zrubbercontext* layout, const zitem* items) {
  zitem* copy = icopyitemlist_impl(items, nullptr);
  if (layout == nullptr || copy == nullptr) return copy;
  const zsize_tag& s = layout->sheetextent;
  for (zitem* it = copy; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    const zcoord_tag a = startof(it), b = endof(it);
    const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    float dx = 0, dy = 0;
    if (m.x <= s.xmin + kTol) dx = -100;
    else if (m.x >= s.xmax - kTol) dx = 100;
    else if (m.y <= s.ymin + kTol) dy = -100;
    else if (m.y >= s.ymax - kTol) dy = layout->bandloweredge - s.ymax;
    else continue;
    ztransform_tag t = identitytrans;
    t.tx = dx;
    t.ty = dy;
    zitem* next = it->next;
    it->next = nullptr;
    itransitemlist_impl(&t, it);
    it->next = next;
  }
  closeoutlinegaps(&copy);
  return copy;
}

zitem* getDieRuleItems(zdoc_tag* doc) { return collectdierules(doc); }

void clipToLoop(const zitem* loop, zitem** items) {
  if (items == nullptr || *items == nullptr) return;
  if (loop == nullptr) {
    idelitemlist_impl(items);
    return;
  }
  clipitemsbyloops(loop, nullptr, true, false, 0, true, items);
  clearmsg();
  if (*items == nullptr) return;
  mergechainflag(*items, kTol, false);
  // Doubled items (the same ends either way round) go.
  std::vector<std::pair<zcoord_tag, zcoord_tag>> seen;
  for (zitem** slot = items; *slot != nullptr;) {
    zitem* it = *slot;
    const zcoord_tag a = startof(it), b = endof(it);
    bool twice = false;
    for (const auto& e : seen)
      if ((laserpath::same(a, e.first) && laserpath::same(b, e.second)) ||
          (laserpath::same(a, e.second) && laserpath::same(b, e.first)))
        twice = true;
    if (twice) {
      *slot = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
      continue;
    }
    seen.emplace_back(a, b);
    slot = &it->next;
  }
}

void dropDoubleSplits(zitem** items) {
  if (items == nullptr) return;
  zitem* doubled = extractdoublesplits(items);
  idelitemlist_impl(&doubled);
}

namespace {

// An area's signature: its outline with arcs over half a turn split,
// followed by the stripping rules (93, 94) longer than 0.1 inside its
// pushed outline; and that pushed outline's width.
zitem* areasignature(const zrubbercontext* layout, const zitem* outline, const zitem* striprules, float* width) {
  zitem* sig = icopyitemlist_impl(outline, nullptr);
  splitlargearcs(sig);
  zitem* pushed = pushBorderItems(layout, outline);
  const zsize_tag pe = extentof(pushed);
  *width = pe.xmax - pe.xmin;
  zitemtree* tree = treeof(pushed);
  for (const zitem* it = striprules; it != nullptr && tree != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || static_cast<const zlineitem*>(it)->geom.length <= 0.1f) continue;
    const zcoord_tag a = startof(it), b = endof(it);
    const zcoord_tag m{(a.x + b.x) / 2, (a.y + b.y) / 2};
    if (where(m, tree) != 1) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&sig, c);
  }
  ideletetree_impl(&tree);
  idelitemlist_impl(&pushed);
  return sig;
}

}  // namespace

zitemgroup* findCongruentAreas(zdoc_tag* doc, int congruent, const zpathlist* area, const zrubbercontext* layout,
                               const zsize_tag* extent) {
  if (area == nullptr || layout == nullptr) return nullptr;
  const int variants = congruent > 2 ? 4 : (congruent <= 0 ? 1 : congruent);
  zitem* rules = getDieRuleItems(doc);
  zitem* strips = nullptr;
  for (zitem* it = rules; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    const int code = static_cast<zitemhdr*>(it)->typecode;
    if (code == 93 || code == 94) appenditem(&strips, it);
    else ideleteitem_impl(&it);
    it = next;
  }
  zitem* outline = regionitemscopy(area);
  float w = 0;
  zitem* sig = areasignature(layout, outline, strips, &w);
  const zsize_tag ae = area->extent;
  const float signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  zitemgroup* places = nullptr;
  auto add = [&](const zpathlist* b, const ztransform_tag& t) {
    zitemgroup* g = allocitemgroup();
    g->items = regionitemscopy(b);
    g->transform = t;
    g->uservals[0] = 0;
    g->user = const_cast<zpathlist*>(b);
    if (extent != nullptr) {
      zitem* box = nullptr;
      const zcoord_tag c[4] = {{extent->xmin, extent->ymin}, {extent->xmax, extent->ymin}, {extent->xmax, extent->ymax},
                               {extent->xmin, extent->ymax}};
      for (int k = 0; k < 4; ++k) appenditem(&box, laserpath::straightcopy(outline, c[k], c[(k + 1) % 4]));
      itransitemlist_impl(&t, box);
      g->extent = extentof(box);
      idelitemlist_impl(&box);
    } else {
      g->extent = b->extent;
    }
    g->next = nullptr;
    return g;
  };
  // The area's own place first.
  appenditemgroup(add(area, identitytrans), &places);
  for (const zpathlist* b = layout->wasteregions; b != nullptr; b = b->next) {
    if (b == area) continue;
    zitem* bo = regionitemscopy(b);
    float bw = 0;
    zitem* bsig = areasignature(layout, bo, strips, &bw);
    idelitemlist_impl(&bo);
    if (std::fabs(bw - w) <= 0.02f) {
      for (int v = 0; v < variants; ++v) {
        const float sx = signs[v][0], sy = signs[v][1];
        ztransform_tag t{0, 0, sx, 0, 0, sy};
        if (congruent > 0) {
          const float minx = sx > 0 ? ae.xmin : -ae.xmax, miny = sy > 0 ? ae.ymin : -ae.ymax;
          t.tx = b->extent.xmin - minx;
          t.ty = b->extent.ymin - miny;
        }
        if (!translistsequalset(sig, &t, bsig)) continue;
        zitemgroup* g = add(b, t);
        bool taken = false;
        for (const zitemgroup* p = places; p != nullptr && !taken; p = p->next)
          taken = p->extent.xmin < g->extent.xmax - kTol && g->extent.xmin < p->extent.xmax - kTol &&
                  p->extent.ymin < g->extent.ymax - kTol && g->extent.ymin < p->extent.ymax - kTol;
        if (taken) {
          freeitemgroup(&g);
          continue;
        }
        appenditemgroup(g, &places);
        break;
      }
    }
    idelitemlist_impl(&bsig);
  }
  idelitemlist_impl(&sig);
  idelitemlist_impl(&outline);
  idelitemlist_impl(&strips);
  return places;
}
