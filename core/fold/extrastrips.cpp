/*
 * Sorts a design's extra lines into groups by chaining them and measuring how the chains lie to
 * one another. pairstrips takes items out of the extra list and puts back what it cannot use;
 * joincutjunctions works on a copy and rebuilds the list; attachtorule13 empties one group list
 * into another. Ownership moves with the lists: chainsof, cornerchains and tidied use up the list
 * they are given, while appendchainitems empties groups so that only their shells are left to
 * free. In joincutjunctions a grid over the cut chains' extents picks the candidates, and its
 * indexes match the arrays filled by listgroups.
 */
#include "core/fold/extrastrips.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chainjunctions.h"
#include "core/fold/extralines.h"
#include "core/fold/itemgrid.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/overlaps.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kStripReach = 12.71f;
constexpr float kStripShortest = 5.0f;
constexpr float kStripRatio = 0.6f;
constexpr float kJunctionCorner = 0.87266451f;

int codeof(const zitem* i) {
  return i->type == ITEM_LINE || i->type == ITEM_BEZIER ? static_cast<const zitemhdr*>(i)->typecode : 0;
}
bool near2(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kTol && std::fabs(a.y - b.y) < kTol; }
zcoord_tag startof(const zitem* i) { return itemstartpoint(i); }
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}
zcoord_tag chainstart(const zitem* list) { return startof(list); }
zcoord_tag chainend(const zitem* list) {
  const zitem* last = list;
  while (last->next != nullptr) last = last->next;
  return endof(last);
}
zcoord_tag midof(const zitem* i) { return pointalonglist(i, itemlength(i) * 0.5f); }

zitemgroup* chainsof(zdoc_tag* doc, zitem* list) {
  if (list == nullptr) return nullptr;
  // The list is passed by value and deleted here, so the caller's pointer is dead after the call.
  zitemgroup* g = groupitemchains(doc, &list, 0, 0.0f, 0.0f);
  idelitemlist_impl(&list);
  return g;
}

// Every item's start, midpoint and end within the reach of the chain.
bool allwithin(const zitem* items, const zitem* chain) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    // Written as not within the reach, so that a distance that is not a number also fails.
    for (zcoord_tag p : {startof(i), midof(i), endof(i)})
      if (!(nearestonchain(chain, p, nullptr, nullptr) <= kStripReach)) return false;
  }
  return true;
}

zcoord_tag chord(const zitem* list) {
  zcoord_tag u{};
  float d = 0;
  unitvecdist(chainstart(list), chainend(list), &u, &d);
  return u;
}

// The last rule 205 line of the list joining a and b, turned to run from
// `from` to `to`, taken out; every such line met is turned in place.
zitem* takeconnector(zitem** extras, zcoord_tag from, zcoord_tag to) {
  zitem** found = nullptr;
  for (zitem** link = extras; *link != nullptr; link = &(*link)->next) {
    zitem* i = *link;
    if (codeof(i) != 205) continue;
    const zcoord_tag s = startof(i), e = endof(i);
    if (near2(s, from) && near2(e, to)) {
      found = link;
    } else if (near2(s, to) && near2(e, from)) {
      reverseitem(i);
      found = link;
    }
  }
  if (found == nullptr) return nullptr;
  zitem* c = *found;
  *found = c->next;
  c->next = nullptr;
  return c;
}

void appendchainitems(zitemgroup* chains, zitem** list) {
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    iappitemlist_impl(g->items, list);
    g->items = nullptr;
  }
}

zitem* copyof(const zitem* list) {
  zitem* t = nullptr;
  return icopyitemlist_impl(list, &t);
}

// With a slack above 0 a box of no size still matches: x from 0 to 1 and a point at 1.004 overlap
// with slack 0.005, since 1.004 - 0.005 < 1.
bool extentsoverlap(const zsize_tag& a, const zsize_tag& b, float slack) {
  return a.xmin - slack < b.xmax && b.xmin - slack < a.xmax && a.ymin - slack < b.ymax && b.ymin - slack < a.ymax;
}

bool lieson(const zitem* chain, zcoord_tag p) {
  zcoord_tag on{};
  nearestonchain(chain, p, &on, nullptr);
  return near2(on, p);
}

// Overlaps removed and the items chained again.
zitem* tidied(zdoc_tag* doc, zitem* list, float corner, bool breakcorners) {
  checkitemlistoverlap(kTol, &list);
  zitemgroup* chains = breakcorners ? cornerchains(doc, list, corner) : chainsof(doc, list);
  zitem* out = nullptr;
  appendchainitems(chains, &out);
  freeitemgroups(chains);
  return out;
}

}  // namespace

void listgroups(zitemgroup* list, std::vector<zitemgroup*>* groups, std::vector<zsize_tag>* boxes) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    groups->push_back(g);
    boxes->push_back(g->extent);
  }
}

zitemgroup* pairstrips(zdoc_tag* doc, zitem** extras) {
  zitem* rcopies = nullptr;
  zitem* rtail = nullptr;
  for (const zitem* i = *extras; i != nullptr; i = i->next) {
    if (codeof(i) != 4) continue;
    // Rule 4 lines are only measured against, so copies are chained and the originals stay in the
    // extra list.
    zitem* c = icopyitem_impl(i);
    setextraclass(c, 0);
    appenditemtail(c, &rcopies, &rtail);
  }
  zitem* nines = extractitemsbyrule(9, extras);
  zitemgroup* r = chainsof(doc, rcopies);
  zitemgroup* t = chainsof(doc, nines);
  if (r == nullptr || t == nullptr) {
    freeitemgroups(r);
    // Without both kinds there is nothing to pair; the rule 9 lines go back, now at the end of the
    // list.
    zitem* back = nullptr;
    appendchainitems(t, &back);
    freeitemgroups(t);
    iappitemlist_impl(back, extras);
    return nullptr;
  }
  zitemgroup* strips = nullptr;
  for (zitemgroup** link = &t; *link != nullptr;) {
    zitemgroup* a = *link;
    const float la = listlength(a->items);
    const zcoord_tag h = pointalonglist(a->items, la * 0.5f);
    zitemgroup* b = nullptr;
    float d = 1e10f;
    for (zitemgroup* c = r; c != nullptr; c = c->next) {
      const float e = nearestonchain(c->items, h, nullptr, nullptr);
      if (e < d) {
        d = e;
        b = c;
      }
    }
    bool strip = false;
    if (b != nullptr) {
      const float lb = listlength(b->items);
      // Both lengths must be above 5, the chain longer than its distance from the partner, and
      // each length over 0.6 of the other: with a length of 10 the partner must be between 6 and
      // 16.7.
      strip = d < kStripReach && la > kStripShortest && lb > kStripShortest && la > d && lb > kStripRatio * la &&
              la > kStripRatio * lb;
      if (strip) {
        // Both chains must run the same way before their starts and ends are paired below. The
        // partner is a copy, so turning it changes no extra line, and it stays in its list for
        // further rule 9 chains.
        if (dotprod(chord(a->items), chord(b->items)) < 0.0f) reverseitemlist(&b->items);
        strip = allwithin(a->items, b->items) && allwithin(b->items, a->items);
      }
    }
    if (!strip) {
      link = &a->next;
      continue;
    }
    *link = a->next;
    a->next = nullptr;
    const zcoord_tag as = chainstart(a->items), bs = chainstart(b->items);
    if (!near2(as, bs)) {
      // The joined path runs from the partner's start to the chain's start, along the chain and on
      // to the partner's end. A missing connector leaves that side open, but the strip is still
      // made.
      if (zitem* c = takeconnector(extras, bs, as)) {
        c->next = a->items;
        a->items = c;
      }
    }
    const zcoord_tag ae = chainend(a->items), be = chainend(b->items);
    if (!near2(ae, be)) {
      if (zitem* c = takeconnector(extras, ae, be)) iappitemlist_impl(c, &a->items);
    }
    // Done after the connectors are in, so that they take the strip's code as well.
    for (zitem* i = a->items; i != nullptr; i = i->next) ashdr(i)->typecode = 107;
    setgroupextent(a);
    appenditemgroup(a, &strips);
  }
  freeitemgroups(r);
  zitem* back = nullptr;
  appendchainitems(t, &back);
  freeitemgroups(t);
  iappitemlist_impl(back, extras);
  return strips;
}

zitemgroup* joincutjunctions(zdoc_tag* doc, zitem** extras, zitemgroup* cutchains) {
  // Chained along agreeing tangents only, so that at a junction a chain
  // goes on into the line it runs on into rather than round a corner.
  zitemgroup* g = nullptr;
  if (zitem* copy = copyof(*extras)) {
    g = groupitemchains(doc, &copy, 1, kJunctionCorner, 0.0f);
    if (g == nullptr && copy != nullptr) {
      clearmsg();
      g = cornerchains(doc, copy, kJunctionCorner);
    } else {
      idelitemlist_impl(&copy);
    }
  }
  {
    // Only chains with an end inside a cut chain's extent can meet one: the
    // others are not walked against every cut chain.
    std::vector<zitemgroup*> cuts;
    std::vector<zsize_tag> boxes;
    listgroups(cutchains, &cuts, &boxes);
    zitemgrid grid(boxes);
    zitemgroup* others = cutchains;
    for (zitemgroup* p = g; p != nullptr; p = p->next) {
      if (p->items == nullptr) continue;
      bool meets = false;
      for (zcoord_tag end : {chainstart(p->items), chainend(p->items)}) {
        const zsize_tag at{end.x, end.x, end.y, end.y};
        // By the cut chains' first boxes: a chain split at a junction keeps
        // its parts within it, the part split off included.
        for (int k : grid.near(at, 2 * kTol))
          if (extentsoverlap(boxes[static_cast<size_t>(k)], at, 2 * kTol)) meets = true;
      }
      if (!meets) continue;
      zitemgroup* after = p->next;
      p->next = nullptr;
      extendatjunctions(p, &others);
      p->next = after;
    }
  }
  // The list is rebuilt after the chains were extended but before cut pieces are merged into them,
  // so it holds no copies from the joining below.
  idelitemlist_impl(extras);
  for (zitemgroup* p = g; p != nullptr; p = p->next) iappitemlist_impl(copyof(p->items), extras);
  // Filled in only now because extendatjunctions can split cut chains; the joining below compares
  // against these ends.
  for (zitemgroup* y = cutchains; y != nullptr; y = y->next) {
    if (y->items == nullptr) continue;
    y->startPt = chainstart(y->items);
    y->endPt = chainend(y->items);
  }
  zitemgroup* rule13 = nullptr;
  for (zitemgroup** link = &g; *link != nullptr;) {
    zitemgroup* p = *link;
    // The chain's first item decides. These chains skip the joining and are added back at the very
    // end.
    if (p->items != nullptr && codeof(p->items) == 13) {
      *link = p->next;
      p->next = nullptr;
      appenditemgroup(p, &rule13);
    } else {
      link = &p->next;
    }
  }
  std::vector<zitemgroup*> cuts;
  std::vector<zsize_tag> boxes;
  listgroups(cutchains, &cuts, &boxes);
  zitemgrid grid(boxes);
  for (zitemgroup* p = g; p != nullptr; p = p->next) {
    if (p->items == nullptr) continue;
    setgroupextent(p);
    const float f = listlength(p->items);
    const zcoord_tag s = chainstart(p->items), e = chainend(p->items);
    const float l = std::min(0.4f * f, 1.0f);
    // Second test points a little inside each end: 1 in for a length of 10 (at 1 and 9), 0.8 in
    // for a length of 2 (at 0.8 and 1.2), so they never pass each other.
    const zcoord_tag o = pointalonglist(p->items, l), q = pointalonglist(p->items, f - l);
    zitem* h = nullptr;
    int ns = 0, ne = 0, ks = 0, ke = 0;
    const zitemgroup* startcand = nullptr;
    const zitemgroup* endcand = nullptr;
    for (int k : grid.near(p->extent, 2 * kTol)) {
      zitemgroup* y = cuts[k];
      if (y->items == nullptr || !extentsoverlap(y->extent, p->extent, kTol)) continue;
      // End and inner point both on the cut chain means the two run along each other there; a
      // chain that merely ends on the cut has only its end on it.
      const bool fs = lieson(y->items, s) && lieson(y->items, o);
      const bool fe = lieson(y->items, e) && lieson(y->items, q);
      if (fs || fe) {
        // A point off the chain passes too when its nearest point is one of the chain's ends, so a
        // cut chain reaching past the ends qualifies.
        auto touches = [&](zcoord_tag pt) {
          if (lieson(p->items, pt)) return true;
          zcoord_tag on{};
          nearestonchain(p->items, pt, &on, nullptr);
          return near2(on, s) || near2(on, e);
        };
        if (touches(y->startPt) && touches(y->endPt)) iappitemlist_impl(copyof(y->items), &h);
        if (fs) ++ns;
        if (fe) ++ne;
        continue;
      }
      const float ly = listlength(y->items);
      // Only nearly straight cut chains can continue this one: with ends 10 apart the length must
      // stay below 10.5. A closed chain has no end distance and drops out.
      if (!(pointdistance(y->startPt, y->endPt) * 1.05f > ly)) continue;
      if ((near2(y->startPt, s) || near2(y->endPt, s)) && chainscontinue(y->items, p->items, 0.95f, s)) {
        ++ks;
        startcand = y;
      }
      if ((near2(y->startPt, e) || near2(y->endPt, e)) && chainscontinue(y->items, p->items, 0.95f, e)) {
        ++ke;
        endcand = y;
      }
    }
    // Joined only when a single cut chain runs on from this end and none lies along it; with two,
    // the choice would be open.
    if (ks == 1 && ns == 0) iappitemlist_impl(copyof(startcand->items), &h);
    if (ke == 1 && ne == 0) iappitemlist_impl(copyof(endcand->items), &h);
    if (h == nullptr) continue;
    iappitemlist_impl(copyof(p->items), &h);
    resetextraitems(h, 1);
    idelitemlist_impl(&p->items);
    p->items = tidied(doc, h, 0.0f, false);
    setgroupextent(p);
  }
  zitem* all = nullptr;
  appendchainitems(g, &all);
  freeitemgroups(g);
  resetextraitems(all, 0);
  zitemgroup* out = nullptr;
  if (all != nullptr) {
    // The same cut chain may have been copied into several extra chains, so overlaps are removed
    // once more over the whole.
    checkitemlistoverlap(kTol, &all);
    out = cornerchains(doc, all, kJunctionCorner);
  }
  appenditemgroup(rule13, &out);
  return out;
}

void attachtorule13(zdoc_tag* doc, zitemgroup* rule13, zitemgroup** others) {
  if (rule13 == nullptr) return;
  while (*others != nullptr) {
    zitemgroup* g = *others;
    *others = g->next;
    g->next = nullptr;
    if (g->items != nullptr) {
      const float lg = listlength(g->items);
      const zcoord_tag pts[3] = {chainstart(g->items), chainend(g->items), pointalonglist(g->items, lg * 0.5f)};
      zitemgroup* best = nullptr;
      float bestd = 1e10f;
      for (zitemgroup* p = rule13; p != nullptr; p = p->next) {
        float d = 1e10f;
        for (const zitem* i = p->items; i != nullptr; i = i->next) {
          // Items with other codes, such as cuts attached in earlier rounds, are passed over, so
          // they do not draw further pieces to the group.
          if (codeof(i) != 13) continue;
          zitem* next = i->next;
          // Cut from its list for the moment, so the distance is to this one item and not to the
          // rest of the chain.
          const_cast<zitem*>(i)->next = nullptr;
          for (zcoord_tag pt : pts) d = std::min(d, nearestonchain(i, pt, nullptr, nullptr));
          const_cast<zitem*>(i)->next = next;
        }
        if (d < bestd) {
          bestd = d;
          best = p;
        }
      }
      if (best != nullptr) {
        iappitemlist_impl(g->items, &best->items);
        g->items = nullptr;
      }
    }
    freeitemgroups(g);
  }
  for (zitemgroup* p = rule13; p != nullptr; p = p->next) {
    zitem* cuts = extractitemsbyrule(1, &p->items);
    if (cuts == nullptr) continue;
    if (p->items == nullptr) {
      p->items = cuts;
      continue;
    }
    const zcoord_tag s = chainstart(p->items), e = chainend(p->items);
    const bool closed = near2(s, e);
    const float l = listlength(p->items);
    zitemgroup* chains = chainsof(doc, cuts);
    for (zitemgroup* c = chains; c != nullptr; c = c->next) {
      float a = 0, b = 0, m = 0;
      nearestonchain(p->items, chainstart(c->items), nullptr, &a);
      nearestonchain(p->items, chainend(c->items), nullptr, &b);
      // On a closed line the short way round counts. With a length of 100, a start at 95 and an
      // end at 5, the end becomes 105, so the piece runs forward and is not reversed.
      if (closed && std::fabs(b - a) > l * 0.5f) b += b - a < 0.0f ? l : -l;
      if (b < a) reverseitemlist(&c->items);
      nearestonchain(p->items, pointalonglist(c->items, listlength(c->items) * 0.5f), nullptr, &m);
      sortpos(c) = m;
    }
    sortgroups(&chains);
    zitem* joined = nullptr;
    appendchainitems(chains, &joined);
    freeitemgroups(chains);
    iappitemlist_impl(joined, &p->items);
  }
}
